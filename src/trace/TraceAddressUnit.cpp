#include "trace/TraceAddressUnit.h"

TTraceAddressForm *TraceAddressForm = nullptr;

TTraceAddressForm::TTraceAddressForm(QWidget *parent)
    : TModalForm(parent)
{
    setObjectName(QStringLiteral("TraceAddressForm"));
    setWindowTitle(QStringLiteral("Тracert "));
}
