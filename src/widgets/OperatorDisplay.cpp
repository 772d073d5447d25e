/*
 * Builds a window's default question and notice boxes from two lambdas. It routes failures to the
 * first error display wired, and makes modal and modeless message boxes.
 */
#include "widgets/OperatorDisplay.h"
#include "support/RichPane.h"

#include <QLabel>
#include <QWidget>

TOperatorDisplay::TOperatorDisplay(QWidget *owner)
    : Ask([owner](QMessageBox::Icon icon, const QString &text, QMessageBox::StandardButtons buttons) {
          return AskBox(owner, icon, owner->windowTitle(), text, buttons);
      })
    , ShowMessage([owner](QMessageBox::Icon icon, const QString &text) {
          AskBox(owner, icon, owner->windowTitle(), text, QMessageBox::Ok);
      })
    , m_errorColor(TColor(255, 0, 0))
{
}

void TOperatorDisplay::ShowFailure(const QString &text)
{
    if (m_errorPane) {
        m_errorPane->AddLine(text, m_errorColor);
        // The pane scrolls to its end so the new line is in view.
        m_errorPane->ScrollToEnd();
    } else if (m_errorLabel) {
        m_errorLabel->setStyleSheet(QStringLiteral("color: rgb(255, 96, 96);"));
        m_errorLabel->setText(text);
    } else if (ShowMessage) {
        ShowMessage(m_failureIcon, text);
    }
}

QMessageBox::StandardButton TOperatorDisplay::AskBox(QWidget *parent, QMessageBox::Icon icon, const QString &title,
                                                     const QString &text, QMessageBox::StandardButtons buttons)
{
    QMessageBox box(icon, title, text, buttons, parent);
    // exec returns the pressed button as an int, which is cast back to the enum.
    return QMessageBox::StandardButton(box.exec());
}

void TOperatorDisplay::ShowModelessBox(QWidget *parent, QMessageBox::Icon icon, const QString &title,
                                       const QString &text)
{
    auto *box = new QMessageBox(icon, title, text, QMessageBox::Ok, parent);
    // The box is on the heap and show returns at once, so closing it frees it.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::NonModal);
    box->show();
}
