// The route monitor against mtr on the same lab routes: 20 cycles, one a
// second, by TRouteMonitor and by `mtr -r -n -c 20` (Debian mtr-tiny), one
// after the other. Prints, per hop, both averages and their difference, the
// wall time of each; then the per-hop loss of both toward the destination
// with loss behind hop 1; last, the wall-time ratio. Run inside the test
// rig, as root (mtr needs a raw socket):
//   bash scripts/testnet.sh build/bench/bench_route
#include "platform/NameService.h"
#include "trace/RouteMonitor.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <cstdio>

namespace {

constexpr int Cycles = 20;

struct THop {
    double avg = 0;
    double loss = 0;
};

QList<THop> ours(const QString &host, double *wallMs)
{
    const HostAddress::Resolved entry = HostAddress::resolveHost(host, false);
    if (!entry.ok) {
        std::fprintf(stderr, "%s does not resolve (run inside scripts/testnet.sh)\n", qPrintable(host));
        std::exit(1);
    }
    QElapsedTimer t;
    t.start();
    TRouteOptions o;
    o.Cycles = Cycles;
    TRouteMonitor monitor(entry.address, o);
    if (!monitor.Failure().isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(monitor.Failure()));
        std::exit(1);
    }
    TRouteStats stats;
    std::vector<TRouteProbe> probes;
    while (!monitor.Done()) {
        monitor.TakeProbes(&probes, 100);
        for (const TRouteProbe &p : probes)
            stats.Add(p);
    }
    *wallMs = t.nsecsElapsed() / 1e6;
    QList<THop> hops;
    for (const THopStats &h : stats.Hops())
        hops << THop{h.Avg(), h.LossPercent()};
    return hops;
}

QList<THop> mtr(const QString &host, double *wallMs)
{
    QElapsedTimer t;
    t.start();
    QProcess p;
    p.start(QStringLiteral("mtr"), {"-r", "-n", "-c", QString::number(Cycles), "--json", host});
    if (!p.waitForFinished(120000) || p.exitCode() != 0) {
        std::fprintf(stderr, "mtr failed (apt install mtr-tiny): %s\n", p.readAllStandardError().constData());
        std::exit(1);
    }
    *wallMs = t.nsecsElapsed() / 1e6;
    QList<THop> hops;
    const QJsonArray hubs = QJsonDocument::fromJson(p.readAllStandardOutput()).object().value("report").toObject().value("hubs").toArray();
    for (const QJsonValue &hub : hubs)
        hops << THop{hub.toObject().value("Avg").toDouble(), hub.toObject().value("Loss%").toDouble()};
    return hops;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    double oursMs = 0, mtrMs = 0, ignored = 0;
    const QList<THop> a = ours(QStringLiteral("routedelay.orvik.test"), &oursMs);
    const QList<THop> b = mtr(QStringLiteral("routedelay.orvik.test"), &mtrMs);
    std::printf("%d cycles to routedelay.orvik.test (10 ms back from hop 2)\nhop  ours-avg-ms  mtr-avg-ms  difference\n", Cycles);
    for (int i = 0; i < std::max(a.size(), b.size()); ++i)
        std::printf("%3d  %11.3f  %10.3f  %10.3f\n", i + 1, a.value(i).avg, b.value(i).avg, a.value(i).avg - b.value(i).avg);
    std::printf("wall time: ours %.0f ms, mtr %.0f ms\n", oursMs, mtrMs);

    const QList<THop> la = ours(QStringLiteral("routeloss.orvik.test"), &ignored);
    const QList<THop> lb = mtr(QStringLiteral("routeloss.orvik.test"), &ignored);
    std::printf("%d cycles to routeloss.orvik.test (20 %% loss behind hop 1)\nhop  ours-loss-%%  mtr-loss-%%\n", Cycles);
    for (int i = 0; i < std::max(la.size(), lb.size()); ++i)
        std::printf("%3d  %11.1f  %10.1f\n", i + 1, la.value(i).loss, lb.value(i).loss);
    std::printf("route-ratio: %.2f (target <= 1.2)\n", oursMs / mtrMs);
    return 0;
}
