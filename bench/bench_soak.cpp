// A long run: the main window, shown on a real X display, monitors the lab's
// answering host (dest.orvik.test) at the 300 ms tick for MINUTES (default
// 120), its resident memory sampled every minute. Prints the samples and,
// last, the growth per hour: the slope of the samples after the first ten
// minutes (the panes fill up to their line limit and the allocator settles
// in those), or of all of them in a shorter run. Run inside the test rig
// with its Xvfb:
//   RIG_XVFB=1 bash scripts/testnet.sh build/bench/bench_soak [MINUTES]
#include "BenchCommon.h"
#include "BenchWindows.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>

namespace {

// The least-squares slope of the samples (one a minute), in MiB per hour.
double slopePerHour(const QList<long> &kib)
{
    const int n = int(kib.size());
    if (n < 2)
        return 0;
    double sx = 0, sy = 0, sxx = 0, sxy = 0;
    for (int i = 0; i < n; ++i) {
        sx += i;
        sy += kib[i];
        sxx += double(i) * i;
        sxy += double(i) * kib[i];
    }
    const double perMinute = (n * sxy - sx * sy) / (n * sxx - sx * sx);
    return perMinute * 60 / 1024.0;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const int minutes = argc > 1 ? std::max(2, atoi(argv[1])) : 120;
    if (!qEnvironmentVariableIsSet("ORVIK_LAB") || QGuiApplication::platformName() != QLatin1String("xcb")) {
        std::fprintf(stderr, "run inside the test rig on its X display: RIG_XVFB=1 bash scripts/testnet.sh %s [MINUTES]\n",
                     argv[0]);
        return 2;
    }
    QTemporaryDir config;
    ShowBenchWindowSet(config);

    int applied = 0;
    QObject::connect(MainMenuForm->Controller(), &TPingController::PingApplied, [&applied] { ++applied; });
    QAction *monitoring = MainMenuForm->findChild<QAction *>(QStringLiteral("AddressMonitoringAction"));
    QList<long> samples;
    QTimer sampler;
    QObject::connect(&sampler, &QTimer::timeout, [&] {
        samples << residentKiB();
        std::printf("minute %lld: %.1f MiB resident, %d pings\n", static_cast<long long>(samples.size()),
                    samples.last() / 1024.0, applied);
        std::fflush(stdout);
        if (samples.size() > minutes)
            monitoring->trigger();
    });
    QTimer::singleShot(500, [&] {
        MainMenuForm->findChild<QLineEdit *>(QStringLiteral("AddressEdit"))->setText(QStringLiteral("dest.orvik.test"));
        monitoring->trigger();
        samples << residentKiB();
        sampler.start(60000);
    });
    QObject::connect(MainMenuForm->Controller(), &TPingController::RunFinished, &app, &QApplication::quit);
    app.exec();
    DestroyWindowSet();
    const QList<long> settled = samples.size() > 20 ? samples.mid(10) : samples;
    std::printf("soak-rss-growth-mb-per-hour: %.1f (target <= 5)\n", slopePerHour(settled));
    return 0;
}
