// The network calculator stays responsive during a quick scan of 20,000
// addresses (10.2.0.0 on, reverse names from the rig's resolver) while a
// 10 ms timer measures how late the event loop runs it. Prints the scan's
// rows and time and, last, the largest stall. With a file name, a picture of
// the window after the scan is saved there; BENCH_COUNT=N scans N addresses
// instead (up to 65536). Run inside the test rig:
//   QT_QPA_PLATFORM=offscreen bash scripts/testnet.sh build/bench/bench_calculator [picture.png]
#include "BenchCommon.h"
#include "address/AddressCheckController.h"
#include "address/ScanAddressesUnit.h"
#include "data/ResultTable.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QTimer>
#include <cstdio>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (!qEnvironmentVariableIsSet("ORVIK_LAB")) {
        std::fprintf(stderr, "run inside the test rig: bash scripts/testnet.sh %s\n", argv[0]);
        return 2;
    }
    const QString picture = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    const int asked = qEnvironmentVariableIntValue("BENCH_COUNT");
    const int Count = asked > 0 ? asked : 20000;
    TAddressCheckForm form;
    form.ShowMessage = [](const QString &text) { std::fprintf(stderr, "message: %s\n", qPrintable(text)); };
    form.show();
    TAddressCheckController *controller = form.Controller();

    TLoopProbe probe;
    QTimer::singleShot(300, [&] {
        form.findChild<QLineEdit *>(QStringLiteral("AddressEdit"))->setText(QStringLiteral("10.2.0.0"));
        form.findChild<QLineEdit *>(QStringLiteral("AddressNoEdit"))->setText(QString::number(Count));
        probe.Start();
        form.findChild<QAction *>(QStringLiteral("GetIPInformationAction"))->trigger();
    });
    int rc = 0;
    QObject::connect(controller, &TAddressCheckController::BusyChanged, [&](bool busy) {
        if (busy)
            return;
        // A little longer: the grid settles its last rows and paints.
        QTimer::singleShot(200, [&] {
            probe.Stop();
            const int rows = controller->IPDataSet->RecordCount();
            std::printf("quick scan of %d addresses from 10.2.0.0: %d rows in %.1f s\n", Count, rows,
                        probe.Elapsed() / 1000.0);
            std::printf("resident memory after the scan: %ld MiB\n", residentKiB() / 1024);
            std::printf("largest stall ended %lld ms into the scan\n", static_cast<long long>(probe.WorstAt()));
            rc = rows == Count ? 0 : 1;
            if (!picture.isEmpty() && !form.grab().save(picture))
                rc = 1;
            std::printf("ui-stall-ms: %lld (target <= 50)\n", static_cast<long long>(probe.Worst()));
            app.quit();
        });
    });
    app.exec();
    return rc;
}
