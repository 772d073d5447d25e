#include "console/DOSConsoleUnit.h"

TDOSConsoleForm *DOSConsoleForm = nullptr;

TDOSConsoleForm::TDOSConsoleForm(QWidget *parent)
    : TModalForm(parent)
{
    setObjectName(QStringLiteral("DOSConsoleForm"));
    setWindowTitle(QStringLiteral("Cmd Monitor"));
}
