/*
 * Defines the contact form's global and gives the form its object name.
 */
#include "support/ContactUnit.h"

TFirstUse<TContactForm> ContactForm;

TContactForm::TContactForm(QWidget *parent)
    : TModalForm(parent)
{
    setObjectName(QStringLiteral("ContactForm"));
}
