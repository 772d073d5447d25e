// Middle step of bench_startup: the bare window of bench_startup_bare with a
// browser on its hidden "Web Sheet" tab and the map window made but not
// shown, linked against the geolocation windows only. Prints
// "ready <resident KiB>" once the window has been shown, then ends.
#include "BenchCommon.h"
#include "geo/GeolocationUnit.h"
#include "geo/WebBrowser.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QMainWindow>
#include <QTabWidget>
#include <QTimer>
#include <cstdio>

int main(int argc, char **argv)
{
    TWebBrowser::PrepareApplication();
    QApplication app(argc, argv);
    QMainWindow window;
    auto *tabs = new QTabWidget(&window);
    tabs->addTab(new QLabel(QStringLiteral("Ping Results")), QStringLiteral("Ping Results"));
    tabs->addTab(new TWebBrowser, QStringLiteral("Web Sheet"));
    window.setCentralWidget(tabs);
    window.resize(1000, 700);
    new TGeolocationForm(&window); // made, not shown, as the program makes it
    window.show();
    QTimer::singleShot(0, [] {
        std::printf("ready %ld\n", residentKiB());
        std::fflush(stdout);
        std::_Exit(0);
    });
    return app.exec();
}
