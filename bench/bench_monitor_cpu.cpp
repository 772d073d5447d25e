// What monitoring costs in CPU: the main window, shown on a real X display,
// monitors the lab's answering host (dest.orvik.test) at the 300 ms tick for
// SECONDS (default 60), then `ping -i 0.3` sends the same number of pings to
// the same host. Prints both processes' CPU time (user + system, every
// thread) and, last, ours scaled to an hour; before that, the widgets that
// painted most and the timers that ticked while monitoring ran. BENCH_HIDE
// (object names, comma-separated: PingDBGrid,DebugMemo,...) hides those
// widgets first, to see what each costs. Run inside the test rig with its
// Xvfb:
//   RIG_XVFB=1 bash scripts/testnet.sh build/bench/bench_monitor_cpu [SECONDS]
#include "BenchCommon.h"
#include "BenchWindows.h"
#include "app/CharcoalStyle.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMap>
#include <QPaintEvent>
#include <QElapsedTimer>
#include <QProcess>
#include <QTableView>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <sys/resource.h>

namespace {

double cpuSeconds(int who)
{
    rusage u{};
    getrusage(who, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

const QString Host = QStringLiteral("dest.orvik.test");

// Counts the paint events of every widget while monitoring runs, so the
// figure comes with where the painting goes.
class TPaintCounter : public QObject {
public:
    bool Counting = false;
    struct TCount {
        int paints = 0;
        qint64 pixels = 0;
    };
    QMap<QString, TCount> Counts;
    QMap<QString, int> Timers;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (Counting && event->type() == QEvent::Paint) {
            auto *widget = static_cast<QWidget *>(watched);
            QString name = QString::fromLatin1(widget->metaObject()->className()) + QLatin1Char(' ') + widget->objectName();
            if (widget->objectName().isEmpty() || widget->objectName().startsWith(QLatin1String("qt_")))
                if (QWidget *p = widget->parentWidget())
                    name += QStringLiteral(" in ") + QString::fromLatin1(p->metaObject()->className()) + QLatin1Char(' ') + p->objectName();
            TCount &c = Counts[name];
            ++c.paints;
            for (const QRect &r : static_cast<QPaintEvent *>(event)->region())
                c.pixels += qint64(r.width()) * r.height();
        }
        if (Counting && event->type() == QEvent::Timer) {
            QString name = QString::fromLatin1(watched->metaObject()->className()) + QLatin1Char(' ') + watched->objectName();
            if (watched->parent())
                name += QStringLiteral(" in ") + QString::fromLatin1(watched->parent()->metaObject()->className()) + QLatin1Char(' ') + watched->parent()->objectName();
            ++Timers[name];
        }
        return false;
    }
};

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const int seconds = argc > 1 ? std::max(1, atoi(argv[1])) : 60;
    if (!qEnvironmentVariableIsSet("ORVIK_LAB") || QGuiApplication::platformName() != QLatin1String("xcb")) {
        std::fprintf(stderr, "run inside the test rig on its X display: RIG_XVFB=1 bash scripts/testnet.sh %s [SECONDS]\n",
                     argv[0]);
        return 2;
    }
    ApplyCharcoalDarkSlate(app); // the program's own look, as it paints for an operator
    QTemporaryDir config;
    ShowBenchWindowSet(config);

    TPaintCounter paints;
    app.installEventFilter(&paints);
    int applied = 0;
    QObject::connect(MainMenuForm->Controller(), &TPingController::PingApplied, [&applied] { ++applied; });
    QAction *monitoring = MainMenuForm->findChild<QAction *>(QStringLiteral("AddressMonitoringAction"));
    double cpuAtStart = 0;
    double gridRepaintMs = 0;
    QTimer::singleShot(500, [&] {
        MainMenuForm->findChild<QLineEdit *>(QStringLiteral("AddressEdit"))->setText(Host);
        for (const QString &name : qEnvironmentVariable("BENCH_HIDE").split(QLatin1Char(','), Qt::SkipEmptyParts))
            if (auto *w = MainMenuForm->findChild<QWidget *>(name))
                w->hide();
        cpuAtStart = cpuSeconds(RUSAGE_SELF);
        paints.Counting = true;
        monitoring->trigger();
        QTimer::singleShot(seconds * 1000, monitoring, &QAction::trigger);
        // What one repaint of the grid's rows costs, measured once halfway
        // (its CPU is taken out of the run's): the viewport painted again
        // and again as it is then.
        QTimer::singleShot(seconds * 500, [&] {
            auto *grid = MainMenuForm->findChild<QTableView *>(QStringLiteral("PingDBGrid"));
            if (!grid || !grid->isVisible())
                return;
            constexpr int Repaints = 200;
            const double cpu = cpuSeconds(RUSAGE_SELF);
            QElapsedTimer clock;
            clock.start();
            for (int i = 0; i < Repaints; ++i)
                grid->viewport()->repaint();
            gridRepaintMs = clock.nsecsElapsed() / 1e6 / Repaints;
            cpuAtStart += cpuSeconds(RUSAGE_SELF) - cpu;
        });
    });
    double ours = 0;
    QObject::connect(MainMenuForm->Controller(), &TPingController::RunFinished, [&] {
        ours = cpuSeconds(RUSAGE_SELF) - cpuAtStart;
        paints.Counting = false;
        app.quit();
    });
    app.exec();
    DestroyWindowSet();
    std::printf("ours: monitoring %s for %d s with the window shown: %d pings, %.2f s CPU\n", qPrintable(Host), seconds,
                applied, ours);
    QList<std::pair<QString, TPaintCounter::TCount>> counts;
    for (auto it = paints.Counts.cbegin(); it != paints.Counts.cend(); ++it)
        counts.append({it.key(), it.value()});
    std::sort(counts.begin(), counts.end(),
              [](const auto &a, const auto &b) { return a.second.pixels > b.second.pixels; });
    for (const auto &[widget, count] : counts.mid(0, 30))
        std::printf("  painted %-50s %6d times, %9.1f Mpixel\n", qPrintable(widget), count.paints,
                    double(count.pixels) / 1e6);

    for (auto it = paints.Timers.cbegin(); it != paints.Timers.cend(); ++it)
        std::printf("  timer %-60s %6d\n", qPrintable(it.key()), it.value());
    const QString ping = QStandardPaths::findExecutable(QStringLiteral("ping"));
    if (!ping.isEmpty() && applied > 0) {
        const double before = cpuSeconds(RUSAGE_CHILDREN);
        QProcess p;
        p.start(ping, {QStringLiteral("-n"), QStringLiteral("-q"), QStringLiteral("-i"), QStringLiteral("0.3"),
                       QStringLiteral("-c"), QString::number(applied), Host});
        p.waitForFinished(seconds * 2000 + 10000);
        const double theirs = cpuSeconds(RUSAGE_CHILDREN) - before;
        std::printf("ping -i 0.3 -c %d %s: %.3f s CPU (ours %.1f x)\n", applied, qPrintable(Host), theirs,
                    theirs > 0 ? ours / theirs : 0.0);
    } else {
        std::printf("ping: not run (iputils-ping missing or no ping answered)\n");
    }
    std::printf("grid repaint: %.3f ms\n", gridRepaintMs);
    std::printf("monitor-cpu-s-per-hour: %.1f (target <= 15)\n", ours * 3600.0 / seconds);
    return 0;
}
