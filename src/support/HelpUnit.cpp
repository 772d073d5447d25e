/*
 * Defines the help window, which HelpForm makes on first use.
 */
#include "support/HelpUnit.h"

TFirstUse<THelpForm> HelpForm;

THelpForm::THelpForm(QWidget *parent)
    : TModalForm(parent)
{
    setObjectName(QStringLiteral("HelpForm"));
    setWindowTitle(QStringLiteral("Help"));
}
