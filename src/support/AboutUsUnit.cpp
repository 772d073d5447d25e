#include "support/AboutUsUnit.h"

TAboutUsForm *AboutUsForm = nullptr;

TAboutUsForm::TAboutUsForm(QWidget *parent)
    : TModalForm(parent)
{
    setObjectName(QStringLiteral("AboutUsForm"));
    setWindowTitle(QStringLiteral("About Us"));
}
