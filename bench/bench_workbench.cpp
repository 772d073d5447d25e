// The window never freezes: the main window monitors the lab's black-holed
// host (blackhole.orvik.test) with a 4000 ms time-out for 30 s while a 10 ms
// timer measures how late the event loop runs it. Prints the pings started
// (one per time-out, as the ticks that fall due meanwhile are skipped) and,
// last, the largest stall. Run inside the test rig:
//   QT_QPA_PLATFORM=offscreen bash scripts/testnet.sh build/bench/bench_workbench [SECONDS]
#include "BenchCommon.h"
#include "BenchWindows.h"
#include "settings/PingSettingsStore.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const int seconds = argc > 1 ? std::max(1, atoi(argv[1])) : 30;
    if (!qEnvironmentVariableIsSet("ORVIK_LAB")) {
        std::fprintf(stderr, "run inside the test rig: bash scripts/testnet.sh %s [SECONDS]\n", argv[0]);
        return 2;
    }
    QTemporaryDir config;
    ShowBenchWindowSet(config);

    int started = 0;
    QObject::connect(MainMenuForm->Controller(), &TPingController::PingStarted, [&started] { ++started; });

    TLoopProbe probe;

    QTimer::singleShot(200, [&] {
        PingSettingsStore().SetValue(TPingValue::TimeOut, 4000);
        MainMenuForm->findChild<QLineEdit *>(QStringLiteral("AddressEdit"))->setText(QStringLiteral("blackhole.orvik.test"));
        probe.Start();
        MainMenuForm->findChild<QAction *>(QStringLiteral("AddressMonitoringAction"))->trigger();
        QTimer::singleShot(seconds * 1000, [&] {
            // Stop writes the summary; the ping still out is dropped.
            MainMenuForm->findChild<QAction *>(QStringLiteral("AddressMonitoringAction"))->trigger();
        });
    });
    QObject::connect(MainMenuForm->Controller(), &TPingController::RunFinished, [&] {
        QTimer::singleShot(100, [&] {
            probe.Stop();
            std::printf("monitoring blackhole.orvik.test, time-out 4000 ms, %d s\n", seconds);
            std::printf("pings started: %d (summary: sent %u, time-outs %u)\n", started, MainMenuForm->Controller()->Fields.SendPackets,
                        MainMenuForm->Controller()->Fields.TimeOutNo);
            std::printf("largest stall ended %lld ms after the start\n", static_cast<long long>(probe.WorstAt()));
            std::printf("ui-stall-ms: %lld (target <= 16)\n", static_cast<long long>(probe.Worst()));
            app.quit();
        });
    });
    const int rc = app.exec();
    DestroyWindowSet();
    return rc;
}
