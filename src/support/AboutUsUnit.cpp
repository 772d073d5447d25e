/*
 * Gives the about dialog its object name and caption, and defines its global.
 */
#include "support/AboutUsUnit.h"

TFirstUse<TAboutUsForm> AboutUsForm;

TAboutUsForm::TAboutUsForm(QWidget *parent)
    : TModalForm(parent)
{
    setObjectName(QStringLiteral("AboutUsForm"));
    setWindowTitle(QStringLiteral("About Us"));
}
