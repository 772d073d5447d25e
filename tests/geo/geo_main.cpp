// Test program of the geolocation subsystem. The browser's URL scheme must be
// registered and the settings folder chosen before the application object
// exists, so this program has a main of its own.
#include "MultiTest.h"
#include "geo/WebBrowser.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

int main(int argc, char **argv)
{
    QTemporaryDir config;
    if (!config.isValid())
        return 2;
    qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    TWebBrowser::RegisterScheme();
    QApplication app(argc, argv);
    int failures = 0;
    for (const auto &make : OrvikTest::registry()) {
        std::unique_ptr<QObject> test(make());
        failures += QTest::qExec(test.get(), argc, argv);
    }
    return failures == 0 ? 0 : 1;
}
