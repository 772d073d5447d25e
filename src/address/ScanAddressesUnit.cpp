#include "address/ScanAddressesUnit.h"

TFirstUse<TAddressCheckForm> AddressCheckForm;

TAddressCheckForm::TAddressCheckForm(QWidget *parent)
    : TModalForm(parent)
{
    setObjectName(QStringLiteral("AddressCheckForm"));
    setWindowTitle(QStringLiteral("Net Calculator"));
}
