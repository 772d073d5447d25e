#include "address/ScanAddressesUnit.h"

TAddressCheckForm *AddressCheckForm = nullptr;

TAddressCheckForm::TAddressCheckForm(QWidget *parent)
    : TModalForm(parent)
{
    setObjectName(QStringLiteral("AddressCheckForm"));
    setWindowTitle(QStringLiteral("Net Calculator"));
}
