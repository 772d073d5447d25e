#include "support/UpdateUnit.h"

TFirstUse<TUpgradeForm> UpgradeForm;

TUpgradeForm::TUpgradeForm(QWidget *parent)
    : TModalForm(parent)
{
    setObjectName(QStringLiteral("UpgradeForm"));
}
