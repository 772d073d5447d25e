#pragma once
#include "support/OrvikColor.h"

#include <QMessageBox>
#include <functional>

class IRichPane;
class QLabel;
class QWidget;

// How a window tells the operator something and asks a question: the one
// place the program's message boxes are made. A failure goes to the window's
// error pane as a line in the error colour (scrolled into view), else to its
// status label in red, else to a message box.
class TOperatorDisplay {
public:
    explicit TOperatorDisplay(QWidget *owner);
    virtual ~TOperatorDisplay() = default;

    // Asks a question in a modal box; the button pressed. Tests replace it.
    using AskFunction = std::function<QMessageBox::StandardButton(
        QMessageBox::Icon icon, const QString &text, QMessageBox::StandardButtons buttons)>;
    AskFunction Ask;
    // Shows a notice in a box with an OK button. Tests replace it.
    using ShowFunction = std::function<void(QMessageBox::Icon icon, const QString &text)>;
    ShowFunction ShowMessage;

    // Where failures go, wired once by the window.
    void SetErrorPane(IRichPane *pane) { m_errorPane = pane; }
    void SetErrorColor(TColor color) { m_errorColor = color; }
    void SetErrorLabel(QLabel *label) { m_errorLabel = label; }
    // The icon of a failure told in a box.
    void SetFailureIcon(QMessageBox::Icon icon) { m_failureIcon = icon; }
    // Tells a failure through the window's error display.
    void ShowFailure(const QString &text);

    // A box over parent with the title; modeless ones delete themselves
    // when closed, so work behind them goes on.
    static QMessageBox::StandardButton AskBox(QWidget *parent, QMessageBox::Icon icon, const QString &title,
                                              const QString &text, QMessageBox::StandardButtons buttons);
    static void ShowModelessBox(QWidget *parent, QMessageBox::Icon icon, const QString &title, const QString &text);

private:
    IRichPane *m_errorPane = nullptr;
    QLabel *m_errorLabel = nullptr;
    TColor m_errorColor;
    QMessageBox::Icon m_failureIcon = QMessageBox::Critical;
};
