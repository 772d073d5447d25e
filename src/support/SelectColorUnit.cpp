#include "support/SelectColorUnit.h"

TFirstUse<TColorForm> ColorForm;

TColorForm::TColorForm(QWidget *parent)
    : TModalForm(parent)
{
    setObjectName(QStringLiteral("ColorForm"));
    setWindowTitle(QStringLiteral("ColorForm"));
}
