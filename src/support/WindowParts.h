#pragma once
// Pieces every window of the program builds the same way.
#include <QByteArray>
#include <QColor>
#include <QString>

class QAction;
class QChart;
class QIcon;
class QToolButton;
class QLabel;
class QValueAxis;
class QWidget;

// The window background and panel text colours of the dark scheme.
inline const QColor WindowBackground(62, 62, 62);
inline const QColor PanelTextColor(160, 160, 164);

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
