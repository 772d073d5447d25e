#include "support/ContactUnit.h"

TContactForm *ContactForm = nullptr;

TContactForm::TContactForm(QWidget *parent)
    : TModalForm(parent)
{
    setObjectName(QStringLiteral("ContactForm"));
}
