// The network calculator's fast sweep of a /24 where half the addresses
// answer (198.18.0.0/24 of the lab: the even ones), probes waiting 1 s,
// against `fping -g -r 0 -t 1000` of the same range; a 10 ms timer measures
// how late the event loop runs it meanwhile. Prints both times, then the
// largest stall and, last, the ratio. With a file name, a picture of the
// window after the sweep is saved there. Run inside the test rig:
//   QT_QPA_PLATFORM=offscreen bash scripts/testnet.sh build/bench/bench_sweep [picture.png]
#include "BenchCommon.h"
#include "address/AddressCheckController.h"
#include "address/ScanAddressesUnit.h"
#include "data/ResultTable.h"
#include "settings/PingSettingsStore.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>

int main(int argc, char **argv)
{
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    QApplication app(argc, argv);
    if (!qEnvironmentVariableIsSet("ORVIK_LAB")) {
        std::fprintf(stderr, "run inside the test rig: bash scripts/testnet.sh %s\n", argv[0]);
        return 2;
    }
    const QString picture = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    TPingSettings settings = PingSettingsStore().Value();
    settings.TimeOut = 1000;
    PingSettingsStore().SetValue(settings);

    QElapsedTimer clock;
    clock.start();
    QProcess fping;
    fping.start(QStringLiteral("fping"), {"-g", "-r", "0", "-t", "1000", "198.18.0.0/24"});
    if (!fping.waitForFinished(60000)) {
        std::fprintf(stderr, "fping failed (apt install fping)\n");
        return 1;
    }
    const double fpingMs = clock.nsecsElapsed() / 1e6;
    const int fpingAlive = QString::fromLocal8Bit(fping.readAllStandardOutput()).count(QStringLiteral(" is alive"));

    TAddressCheckForm form;
    form.ShowMessage = [](QMessageBox::Icon, const QString &text) { std::fprintf(stderr, "message: %s\n", qPrintable(text)); };
    form.resize(1280, 900);
    form.show();
    TAddressCheckController *session = form.Controller();
    form.findChild<QAction *>(QStringLiteral("QuickAgregation"))->trigger();
    form.findChild<QAction *>(QStringLiteral("FastSweep"))->trigger();

    TLoopProbe probe;
    QTimer::singleShot(300, [&] {
        form.findChild<QLineEdit *>(QStringLiteral("AddressEdit"))->setText(QStringLiteral("198.18.0.0"));
        form.findChild<QLineEdit *>(QStringLiteral("AddressNoEdit"))->setText(QStringLiteral("256"));
        probe.Start();
        clock.restart();
        form.findChild<QAction *>(QStringLiteral("GetIPInformationAction"))->trigger();
    });
    int rc = 0;
    QObject::connect(session, &TAddressCheckController::BusyChanged, [&](bool busy) {
        if (busy)
            return;
        const double sweepMs = clock.nsecsElapsed() / 1e6;
        QTimer::singleShot(200, [&, sweepMs] {
            probe.Stop();
            const TResultTable *t = session->IPDataSet;
            int answered = 0;
            for (int row = 0; row < t->RecordCount(); ++row)
                answered += t->Value(row, t->FieldIndex(QStringLiteral("ErrorCode"))).toString() == QLatin1String("0");
            std::printf("fast sweep of 198.18.0.0/24: %d rows, %d answered, %.0f ms\n", t->RecordCount(), answered, sweepMs);
            std::printf("fping -g -r 0 -t 1000: %d alive, %.0f ms\n", fpingAlive, fpingMs);
            std::printf("ui-stall-ms: %lld (target <= 50)\n", static_cast<long long>(probe.Worst()));
            rc = t->RecordCount() == 256 ? 0 : 1;
            if (!picture.isEmpty() && !form.grab().save(picture))
                rc = 1;
            std::printf("sweep-ratio: %.2f (target <= 2)\n", sweepMs / fpingMs);
            app.quit();
        });
    });
    app.exec();
    return rc;
}
