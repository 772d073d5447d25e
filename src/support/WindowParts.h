#pragma once
// Pieces every window of the program builds the same way.
#include <QByteArray>
#include <QColor>
#include <QString>

class QChart;
class QMenu;
class QLabel;
class QValueAxis;
class QWidget;

// The window background and panel text colours of the dark scheme.
inline const QColor WindowBackground(62, 62, 62);
inline const QColor PanelTextColor(160, 160, 164);

// The bold title bar above a pane or grid.
QLabel *PaneHeader(const QString &text, QWidget *parent);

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

// Fills a tool window's Edit menu with the six standard edit actions (same
// object names), run on the window's focused control. Their keys work from
// the menu only: the focused control handles its own.
void AddEditMenu(QMenu *edit, QWidget *window);
