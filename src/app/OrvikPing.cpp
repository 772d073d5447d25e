#include "app/CharcoalStyle.h"
#include "app/MainMenuUnit.h"
#include "app/SplashUnit.h"
#include "app/WindowSet.h"
#include "geo/WebBrowser.h"

#include <QApplication>
#include <QMessageBox>

int main(int argc, char **argv)
{
    TWebBrowser::PrepareApplication();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("OrvikPing"));
    QApplication::setOrganizationName(QStringLiteral("Telmar"));
    QApplication::setApplicationVersion(QStringLiteral("1.0.0.1"));
    QApplication::setDesktopFileName(QStringLiteral("orvik-ping"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/orvik-ping.svg")));

    auto *splash = new TSplashForm;
    splash->show();
    splash->repaint();
    QApplication::processEvents();

    if (!ApplyCharcoalDarkSlate(app))
        QMessageBox::warning(nullptr, QStringLiteral("Orvik Ping"),
                             QStringLiteral("The style \"Charcoal Dark Slate\" could not be applied."));

    CreateWindowSet();
    delete splash;

    MainMenuForm->show();
    const int rc = QApplication::exec();
    DestroyWindowSet();
    return rc;
}
