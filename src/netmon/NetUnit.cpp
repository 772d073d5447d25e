#include "netmon/NetUnit.h"

TNetForm *NetForm = nullptr;

TNetForm::TNetForm(QWidget *parent)
    : TModalForm(parent)
{
    setObjectName(QStringLiteral("NetForm"));
    setWindowTitle(QStringLiteral("Zud Ivoravu"));
}
