#include "console/DOSConsoleUnit.h"

TFirstUse<TDOSConsoleForm> DOSConsoleForm;

TDOSConsoleForm::TDOSConsoleForm(QWidget *parent)
    : TModalForm(parent)
{
    setObjectName(QStringLiteral("DOSConsoleForm"));
    setWindowTitle(QStringLiteral("Cmd Monitor"));
}
