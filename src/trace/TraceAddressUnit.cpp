#include "trace/TraceAddressUnit.h"

TFirstUse<TTraceAddressForm> TraceAddressForm;

TTraceAddressForm::TTraceAddressForm(QWidget *parent)
    : TModalForm(parent)
{
    setObjectName(QStringLiteral("TraceAddressForm"));
    setWindowTitle(QStringLiteral("Тracert "));
}
