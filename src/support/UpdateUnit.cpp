#include "support/UpdateUnit.h"

TUpgradeForm *UpgradeForm = nullptr;

TUpgradeForm::TUpgradeForm(QWidget *parent)
    : TModalForm(parent)
{
    setObjectName(QStringLiteral("UpgradeForm"));
}
