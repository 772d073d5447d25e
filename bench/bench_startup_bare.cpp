// The yardstick of bench_startup: a bare Qt Widgets main window with a tab
// page, linked against Qt Widgets only. Prints "ready <resident KiB>" once the
// window has been shown, then ends.
#include "BenchCommon.h"
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QMainWindow>
#include <QTabWidget>
#include <QTimer>
#include <cstdio>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QMainWindow window;
    auto *tabs = new QTabWidget(&window);
    tabs->addTab(new QLabel(QStringLiteral("Ping Results")), QStringLiteral("Ping Results"));
    tabs->addTab(new QWidget, QStringLiteral("Web Sheet"));
    window.setCentralWidget(tabs);
    window.resize(1000, 700);
    window.show();
    QTimer::singleShot(0, [] {
        std::printf("ready %ld\n", residentKiB());
        std::fflush(stdout);
        std::_Exit(0);
    });
    return app.exec();
}
