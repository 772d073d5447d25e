#include "netmon/NetUnit.h"

TFirstUse<TNetForm> NetForm;

TNetForm::TNetForm(QWidget *parent)
    : TModalForm(parent)
{
    setObjectName(QStringLiteral("NetForm"));
    setWindowTitle(QStringLiteral("Zud Ivoravu"));
}
