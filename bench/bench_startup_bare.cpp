// The yardstick of bench_startup: a bare Qt Widgets main window with a tab
// page, linked against Qt Widgets only. Prints "ready <resident KiB>" once the
// window has been shown, then ends.
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QMainWindow>
#include <QTabWidget>
#include <QTimer>
#include <cstdio>

static long residentKiB()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return -1;
}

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
