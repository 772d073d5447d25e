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
    TWebBrowser::PrepareApplication();
    QApplication app(argc, argv);
    // "test_geo TestBrowser [args]" runs one class only.
    QStringList args = app.arguments();
    QString only;
    if (args.size() > 1 && args[1].startsWith(QLatin1String("Test"))) {
        only = args[1];
        args.removeAt(1);
    }
    int failures = 0;
    for (const auto &make : OrvikTest::registry()) {
        std::unique_ptr<QObject> test(make());
        if (only.isEmpty() || only == QLatin1String(test->metaObject()->className()))
            failures += QTest::qExec(test.get(), args);
    }
    return failures == 0 ? 0 : 1;
}
