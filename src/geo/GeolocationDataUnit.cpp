#include "geo/GeolocationDataUnit.h"

TGeolocationData *GeolocationData = nullptr;

TGeolocationData::TGeolocationData(QObject *parent)
    : QObject(parent)
{
    setObjectName(QStringLiteral("GeolocationData"));
}
