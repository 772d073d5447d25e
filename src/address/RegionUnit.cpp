#include "address/RegionUnit.h"

TFirstUse<TRegionForm> RegionForm;

TRegionForm::TRegionForm(QWidget *parent)
    : TModalForm(parent)
{
    setObjectName(QStringLiteral("RegionForm"));
}
