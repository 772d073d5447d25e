#pragma once
#include "widgets/OperatorDisplay.h"
#include "support/PaneColors.h"
#include <QColor>
#include <QDialog>
#include <functional>

class IRichPane;
class QAction;
class QMenu;
class QMenuBar;

inline QColor toQColor(TColor c) { return QColor(c.r, c.g, c.b); }
inline TColor toTColor(const QColor &c) { return TColor(c.red(), c.green(), c.blue()); }

// A tool window of the window set: created once, shown modally by Execute,
// hidden (not destroyed) when it closes, keeping its controls' state. It
// tells the operator through its one display (TOperatorDisplay), and the
// program wires its hooks to the other windows once.
class TModalForm : public QDialog, public TOperatorDisplay {
    Q_OBJECT
public:
    explicit TModalForm(QWidget *parent = nullptr);

    // Shows the window modally with the default cursor; true when it closed with OK.
    virtual bool Execute();

    // The colours of the lines the window and its controller write.
    const TPaneColors &PaneColors() const { return m_paneColors; }
    virtual void SetPaneColors(const TPaneColors &colors);

    // The main window's help, update, contact and about actions, offered in
    // the window's Help menu.
    void SetHelpActions(const QList<QAction *> &actions);

    // Asks the file window for a name of the kind (FunctionIndex); empty
    // when none was chosen. Set by the program; tests replace it.
    std::function<QString(int FunctionIndex)> ChooseFile;
    // Opens the report window with this window's report; set by the program.
    std::function<void()> OpenReport;

signals:
    // One of the window's text panes took the focus: the pane the main
    // window's pane menu saves.
    void PaneFocused(IRichPane *pane);

protected:
    // The window's Help menu, which SetHelpActions fills.
    QMenu *AddHelpMenu(QMenuBar *bar, const QString &title = QStringLiteral("&Help"));
    // ChooseFile's answer; empty when the window has no file chooser.
    QString chooseFile(int kind) const { return ChooseFile ? ChooseFile(kind) : QString(); }

private:
    TPaneColors m_paneColors;
    QMenu *m_helpMenu = nullptr;
};
