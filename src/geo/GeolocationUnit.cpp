#include "geo/GeolocationUnit.h"

TGeolocationForm *GeolocationForm = nullptr;

TGeolocationForm::TGeolocationForm(QWidget *parent)
    : TModalForm(parent)
{
    setObjectName(QStringLiteral("GeolocationForm"));
    setWindowTitle(QStringLiteral("SGL"));
}
