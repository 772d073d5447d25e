#include "support/SelectColorUnit.h"

TColorForm *ColorForm = nullptr;

TColorForm::TColorForm(QWidget *parent)
    : TModalForm(parent)
{
    setObjectName(QStringLiteral("ColorForm"));
    setWindowTitle(QStringLiteral("ColorForm"));
}
