#pragma once
#include "support/PaneColors.h"
#include <QColor>
#include <QDialog>

class IRichPane;

inline QColor toQColor(TColor c) { return QColor(c.r, c.g, c.b); }
inline TColor toTColor(const QColor &c) { return TColor(c.red(), c.green(), c.blue()); }

// A tool window of the window set: created once, shown modally by Execute,
// hidden (not destroyed) when it closes, keeping its controls' state.
class TModalForm : public QDialog {
    Q_OBJECT
public:
    explicit TModalForm(QWidget *parent = nullptr);

    // Shows the window modally with the default cursor; true when it closed with OK.
    virtual bool Execute();

    // The colours of the lines the window and its controller write.
    const TPaneColors &PaneColors() const { return m_paneColors; }
    virtual void SetPaneColors(const TPaneColors &colors) { m_paneColors = colors; }

    // The window's one error display, wired once: failures become lines in
    // the error colour at the end of pane.
    void SetErrorPane(IRichPane *pane) { m_errorPane = pane; }
    // Tells a failure through the window's error display.
    void ShowFailure(const QString &text);

signals:
    // One of the window's text panes took the focus: the pane the main
    // window's pane menu saves.
    void PaneFocused(IRichPane *pane);

private:
    TPaneColors m_paneColors;
    IRichPane *m_errorPane = nullptr;
};
