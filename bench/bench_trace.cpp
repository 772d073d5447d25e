// The answered lab trace (dest.orvik.test, three hops) by the program's
// command line (`OrvikPing --trace`) and by `traceroute -I -q 3`, side by
// side, each a whole process started RUNS times in turn; both look the hop
// names up through the rig's name server. Prints the median
// wall time of each and, last, their ratio. Run inside the test rig, as root
// (traceroute -I needs a raw socket):
//   bash scripts/testnet.sh build/bench/bench_trace [RUNS]
#include "data/TraceDataUnit.h"
#include "trace/TraceController.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>
#include <QEventLoop>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

const QString Destination = QStringLiteral("dest.orvik.test");

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// One trace by the program's command line (`OrvikPing --trace HOST --json`),
// a whole process as traceroute is; ms, or -1 when it did not reach the
// destination as the third hop.
double programTrace()
{
    QProcess process;
    QElapsedTimer clock;
    clock.start();
    process.start(QStringLiteral(ORVIK_PING_PROGRAM), {QStringLiteral("--trace"), Destination, QStringLiteral("--json")});
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit)
        return -1;
    const double ms = clock.nsecsElapsed() / 1e6;
    const QJsonObject trace = QJsonDocument::fromJson(process.readAllStandardOutput()).object();
    const QJsonArray hops = trace.value(QStringLiteral("hops")).toArray();
    const QJsonArray last = hops.last().toObject().value(QStringLiteral("probes")).toArray();
    return trace.value(QStringLiteral("reached")).toBool() && hops.size() == 3
                   && last.first().toObject().value(QStringLiteral("address")).toString() == QLatin1String("203.0.113.10")
               ? ms
               : -1;
}

// One trace by traceroute; ms, or -1 when it failed.
double tracerouteTrace(const QString &program)
{
    QProcess process;
    QElapsedTimer clock;
    clock.start();
    process.start(program, {QStringLiteral("-I"), QStringLiteral("-q"), QStringLiteral("3"), Destination});
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        return -1;
    const double ms = clock.nsecsElapsed() / 1e6;
    // The last hop is the destination, third.
    const QStringList lines = QString::fromLocal8Bit(process.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    return !lines.isEmpty() && lines.last().startsWith(QLatin1String(" 3 "))
            && lines.last().contains(QLatin1String("dest.orvik.test"))
        ? ms
        : -1;
}

// The fast trace toward hidden.orvik.test (two silent hops, then the
// destination) against `traceroute -I -n -q 3 -w 5`, each runs times;
// prints the medians and, last, their ratio.
int benchFastTrace(const QString &traceroute, int runs)
{
    const QString host = QStringLiteral("hidden.orvik.test");
    std::vector<double> fast, reference;
    for (int i = 0; i < runs; ++i) {
        TResultTable table(QStringLiteral("TraceData"), TTraceDataModule::TraceFields());
        TTraceController controller(&table);
        controller.FastTrace = true;
        QEventLoop loop;
        QObject::connect(&controller, &TTraceController::TraceEnded, &loop, &QEventLoop::quit);
        QTimer::singleShot(120000, &loop, &QEventLoop::quit);
        QElapsedTimer clock;
        clock.start();
        controller.StartTrace(host);
        loop.exec();
        fast.push_back(clock.nsecsElapsed() / 1e6);
        if (table.RecordCount() != 3) {
            std::fprintf(stderr, "fast trace: %d hops instead of 3\n", table.RecordCount());
            return 1;
        }
        QProcess process;
        clock.restart();
        process.start(traceroute, {"-I", "-n", "-q", "3", "-w", "5", host});
        if (!process.waitForFinished(120000) || process.exitCode() != 0)
            return 1;
        reference.push_back(clock.nsecsElapsed() / 1e6);
    }
    const double f = median(fast), r = median(reference);
    std::printf("fast trace of %s (two silent hops), %d runs each (medians)\n", qPrintable(host), runs);
    std::printf("fast trace: %.1f ms\n", f);
    std::printf("traceroute -I -n -q 3 -w 5: %.1f ms\n", r);
    std::printf("fast-trace-ratio: %.2f (target <= 2)\n", f / r);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 9;
    if (!qEnvironmentVariableIsSet("ORVIK_LAB")) {
        std::fprintf(stderr, "run inside the test rig: bash scripts/testnet.sh %s [RUNS]\n", argv[0]);
        return 2;
    }
    const QString traceroute = QStandardPaths::findExecutable(QStringLiteral("traceroute"));
    if (traceroute.isEmpty()) {
        std::fprintf(stderr, "traceroute is not installed (Debian package traceroute)\n");
        return 2;
    }

    std::vector<double> engine, reference;
    for (int i = 0; i < runs; ++i) {
        const double a = programTrace();
        const double b = tracerouteTrace(traceroute);
        if (a < 0 || b < 0) {
            std::fprintf(stderr, "run %d: a trace did not complete (OrvikPing %.1f ms, traceroute %.1f ms)\n", i + 1, a, b);
            return 1;
        }
        engine.push_back(a);
        reference.push_back(b);
    }
    const double e = median(engine), r = median(reference);
    std::printf("answered lab trace of %s, three hops, %d runs each (medians)\n", qPrintable(Destination), runs);
    std::printf("OrvikPing --trace: %.1f ms\n", e);
    std::printf("traceroute -I -q 3: %.1f ms\n", r);
    std::printf("trace-ratio: %.2f (target <= 2)\n", e / r);
    return benchFastTrace(traceroute, std::max(1, runs / 3));
}
