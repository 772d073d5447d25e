#include "support/HelpUnit.h"

THelpForm *HelpForm = nullptr;

THelpForm::THelpForm(QWidget *parent)
    : TModalForm(parent)
{
    setObjectName(QStringLiteral("HelpForm"));
    setWindowTitle(QStringLiteral("Help"));
}
