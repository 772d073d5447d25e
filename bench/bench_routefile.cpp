// A day of the route monitor at one cycle a second toward a destination 30
// hops away (86,400 cycles, 2,592,000 probes, 5 % of them lost) written as
// the route monitor's result file pair and read back as the trace window
// reads it. Prints the size of the pair and the median time of a read.
//   build/bench/bench_routefile [CYCLES]
#include "BenchCommon.h"
#include "trace/RouteMonitorFile.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int cycles = argc > 1 ? std::atoi(argv[1]) : 86400;
    constexpr int Hops = 30;

    RouteMonitorFile::TRun run;
    run.Timelines.resize(Hops);
    for (int hop = 1; hop <= Hops; ++hop) {
        THopStats h;
        h.Hop = hop;
        h.Addresses = QStringList{QStringLiteral("198.51.100.%1").arg(hop)};
        h.Sent = cycles;
        h.Received = cycles - cycles / 20;
        h.Last = h.Best = 1.0 + hop;
        h.Worst = 10.0 + hop;
        h.Sum = h.Received * (2.0 + hop);
        h.SumSquares = h.Received * (2.0 + hop) * (2.0 + hop);
        run.Hops << h;
        run.Names << QStringLiteral("r%1.orvik.test").arg(hop);
        QList<QPointF> &points = run.Timelines[size_t(hop - 1)];
        points.reserve(cycles);
        for (int c = 1; c <= cycles; ++c)
            points.append(QPointF(c, (c * 7919 + hop) % 20 == 0 ? -1.0 : hop + (c % 97) / 10.0));
    }

    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("day.rmd"));
    QString error;
    if (!RouteMonitorFile::Write(run, file, &error)) {
        std::printf("write failed: %s\n", qPrintable(error));
        return 1;
    }
    const double mb = (QFileInfo(file).size() + QFileInfo(RouteMonitorFile::SamplesFileName(file)).size()) / 1e6;
    std::printf("route-file-size-mb: %.1f (target <= 200)\n", mb);
    const double ms = medianMs([&] {
        RouteMonitorFile::TRun back;
        return RouteMonitorFile::Read(file, &back, &error) && back.Timelines.size() == size_t(Hops);
    });
    std::printf("route-file-load-ms: %.0f (target <= 1000)\n", ms);
    return 0;
}
