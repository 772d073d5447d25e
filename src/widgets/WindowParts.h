#pragma once
// Pieces every window of the program builds the same way.
#include <QByteArray>
#include <QColor>
#include <QList>
#include <QObject>
#include <QString>
#include <functional>

class QAbstractButton;
class QAction;
class QHBoxLayout;
class QKeySequence;
class QIcon;
class QToolButton;
class QLabel;
class QMenu;
class QWidget;

// The window background and panel text colours of the dark scheme.
inline const QColor WindowBackground(62, 62, 62);
inline const QColor PanelTextColor(160, 160, 164);

// A tool window's background and text in the dark scheme's colours.
void DarkWindowColors(QWidget *window);

// The dark strip under a tool window's menu that holds its tool buttons,
// laid out in a row.
QWidget *ToolPanel(QWidget *parent, const QString &objectName = QStringLiteral("ToolPanel"));

// Moves a window to the middle of the primary screen.
void CentreOnScreen(QWidget *window);

// An action of window, found by its object name, reached by its key (none
// when empty) while the window has the focus, running slot when triggered.
QAction *WindowAction(QWidget *window, const char *name, const QString &text, const QKeySequence &key,
                      std::function<void()> slot);

// The row of a tool window's status panel: "Status:" and the status label
// ("StatusLabel", showing "N/A"), which takes the spare width. The caller adds
// the rest of the row.
QHBoxLayout *StatusRow(QWidget *panel, QLabel *&status);

// The bold title bar above a pane or grid.
QLabel *PaneHeader(const QString &text, QWidget *parent);

// Makes a button run an action when clicked and follow its enabled state.
void FollowAction(QAbstractButton *button, QAction *action);

// A tool-bar button that runs an action and follows its enabled state, with
// the action's tool tip: its caption under the icon, or the icon alone when
// the caption is empty.
QToolButton *ActionButton(QWidget *parent, const char *name, const QString &caption, const QIcon &icon,
                          QAction *action);

// Runs one of the standard edit commands ("EditUndo", "EditCut", "EditCopy",
// "EditPaste", "EditDelete", "EditSelectAll") on a line edit or a text pane;
// nothing on any other control.
void EditCommand(QWidget *w, const QByteArray &name);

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
