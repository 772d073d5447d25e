#include "address/RegionUnit.h"

TRegionForm *RegionForm = nullptr;

TRegionForm::TRegionForm(QWidget *parent)
    : TModalForm(parent)
{
    setObjectName(QStringLiteral("RegionForm"));
}
