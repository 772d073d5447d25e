/*
 * Runs the tool window modally and writes its failures to the wired error pane.
 */
#include "widgets/ModalForm.h"
#include "support/RichPane.h"

#include <QApplication>

TModalForm::TModalForm(QWidget *parent)
    : QDialog(parent)
{
}

bool TModalForm::Execute()
{
    // Override cursors stack, so every one pushed is popped before the modal loop.
    while (QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
    return exec() == QDialog::Accepted;
}

void TModalForm::ShowFailure(const QString &text)
{
    if (m_errorPane)
        m_errorPane->AddLine(text, m_paneColors.Error);
}
