/*
 * Runs a dialog modally, returning true when it is accepted, after popping every stacked override
 * cursor.
 */
#include "support/ModalForm.h"

#include <QApplication>

TModalForm::TModalForm(QWidget *parent)
    : QDialog(parent)
{
}

bool TModalForm::Execute()
{
    while (QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
    return exec() == QDialog::Accepted;
}
