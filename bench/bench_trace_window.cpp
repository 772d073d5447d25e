// The trace window never freezes: it traces the lab's silent hop
// (silent.orvik.test: hop 2 waits out three 5000 ms probes) while a 10 ms
// timer measures how late the event loop runs it. Prints the trace's hop
// lines and, last, the largest stall. Run inside the test rig:
//   QT_QPA_PLATFORM=offscreen bash scripts/testnet.sh build/bench/bench_trace_window
#include "BenchCommon.h"
#include "data/TraceDataUnit.h"
#include "trace/TraceAddressUnit.h"
#include "trace/TraceController.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <algorithm>
#include <cstdio>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (!qEnvironmentVariableIsSet("ORVIK_LAB")) {
        std::fprintf(stderr, "run inside the test rig: bash scripts/testnet.sh %s\n", argv[0]);
        return 2;
    }
    TraceDataModule.SetFactory([] { return new TTraceDataModule; });
    TraceDataModule->CreateDataSets();
    TraceAddressForm.SetFactory([] { return new TTraceAddressForm; });
    TraceAddressForm->show();

    QStringList hops;
    QObject::connect(TraceAddressForm->Controller(), &TTraceController::ResultLine, [&hops](const QString &line) {
        if (line.startsWith(QLatin1String("Router ")))
            hops << line;
    });

    TLoopProbe probe;

    QTimer::singleShot(200, [&] {
        TraceAddressForm->SetAddress(QStringLiteral("silent.orvik.test"));
        probe.Start();
        TraceAddressForm->findChild<QAction *>(QStringLiteral("StartTraceAction"))->trigger();
    });
    int rc = 0;
    QObject::connect(TraceAddressForm->Controller(), &TTraceController::TraceEnded, [&] {
        QTimer::singleShot(100, [&] {
            probe.Stop();
            std::printf("tracing silent.orvik.test, probe time-out 5000 ms, %.1f s\n", probe.Elapsed() / 1000.0);
            for (const QString &hop : std::as_const(hops))
                std::printf("%s\n", qPrintable(QString(hop).replace('\t', "  ")));
            rc = hops.size() == 3 ? 0 : 1;
            std::printf("ui-stall-ms: %lld (target <= 50)\n", static_cast<long long>(probe.Worst()));
            app.quit();
        });
    });
    app.exec();
    delete TraceAddressForm.Created();
    delete TraceDataModule.Created();
    return rc;
}
