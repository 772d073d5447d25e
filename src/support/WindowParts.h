#pragma once
// Pieces every window of the program builds the same way.
#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>

class QAction;
class QChart;
class QIcon;
class QToolButton;
class QLabel;
class QMenu;
class QScatterSeries;
class QValueAxis;
class QXYSeries;
class QWidget;

// The window background and panel text colours of the dark scheme.
inline const QColor WindowBackground(62, 62, 62);
inline const QColor PanelTextColor(160, 160, 164);

// A tool window's background and text in the dark scheme's colours.
void DarkWindowColors(QWidget *window);

// The dark strip under a tool window's menu that holds its tool buttons,
// laid out in a row.
QWidget *ToolPanel(QWidget *parent, const QString &objectName = QStringLiteral("ToolPanel"));

// A diamond of size pixels in color, the point mark of the line charts.
QImage DiamondMarker(int size, const QColor &color);

// The bold title bar above a pane or grid.
QLabel *PaneHeader(const QString &text, QWidget *parent);

// A tool-bar button that runs an action and follows its enabled state: its
// caption under the icon, or the icon alone when the caption is empty.
QToolButton *ActionButton(QWidget *parent, const char *name, const QString &caption, const QIcon &icon,
                          QAction *action);

// A chart in the dark scheme, without legend.
QChart *DarkChart(const QString &title);

// Grows a value axis so that y fits, with room above it, in round steps;
// never shrinks it.
void FitAxisHeight(QValueAxis *axis, double y);

// A bar chart's value axis from 0 to a round top above highest, with
// whole-number ticks at a round step (1, 2, 5, 10, 20, 50, ...: the first
// that needs at most six ticks). The axis places its ticks dynamically.
void FitBarAxis(QValueAxis *axis, double highest);

// Runs one of the standard edit commands ("EditUndo", "EditCut", "EditCopy",
// "EditPaste", "EditDelete", "EditSelectAll") on a line edit or a text pane;
// nothing on any other control.
void EditCommand(QWidget *w, const QByteArray &name);

// Marks on a line chart of pings: a red dot on the bottom axis for each lost
// ping, and a tooltip with the ping's text when the pointer rests on the line
// or a mark near one of its points.
class TChartMarks : public QObject {
    Q_OBJECT
public:
    // Adds the mark series to the chart of line, on line's axes.
    explicit TChartMarks(QXYSeries *line);
    QScatterSeries *LossSeries() const { return m_loss; }

    void Add(double x, bool lost, const QString &tip);
    // Drops the marks left of x.
    void DropBefore(double x);
    void Clear();
    // The tooltip of the point nearest x; empty when there is none.
    QString TipAt(double x) const;

private:
    void hovered(const QPointF &point, bool state);

    QScatterSeries *m_loss;
    QMap<double, QString> m_tips;
};

// Adds the standard edit commands to a window's Edit menu, in their usual
// order with a separator after "EditUndo" and "EditDelete": those of names
// (all six when empty). Each acts on the window's focused control, from the
// menu only: the focused control handles its own keys.
void AddEditMenu(QMenu *menu, QWidget *window, const QList<QByteArray> &names = {});

// Lets the operator drag a window without a title bar: the left button
// pressed on the window or on any of its panels, labels and pictures (not
// on buttons or edits) moves it, with the four-way move cursor shown while
// the button is down. Call after the window's children are made.
void MakeDraggable(QWidget *window);
