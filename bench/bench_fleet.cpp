// Many hosts pinged at once, as "OrvikPing --ping HOST HOST ..." does: HOSTS
// loopback addresses (127.0.x.y, all answered by the namespace's own lo) at
// a 1 s interval for SECONDS. Prints how far each host's pings stray from
// their interval (the 99th percentile and the worst, in ms), the replies,
// and last the 99th percentile against its target. Run inside the test rig:
//   bash scripts/testnet.sh build/bench/bench_fleet [HOSTS] [SECONDS]
#include "BenchCommon.h"

#include "app/PingFleet.h"

#include <QCoreApplication>
#include <cmath>
#include <cstdio>
#include <vector>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int hosts = argc > 1 ? std::atoi(argv[1]) : 1000;
    const int seconds = argc > 2 ? std::atoi(argv[2]) : 10;
    QList<HostAddress::Address> addresses;
    for (int i = 0; i < hosts; ++i)
        addresses << HostAddress::Address{HostAddress::Family::IPv4, 0x7F000000u | quint32(1 + i / 250) << 8 | quint32(1 + i % 250)};
    TFleetOptions options;
    options.Count = seconds;
    options.IntervalMs = 1000;
    options.TimeoutMs = 1000;
    TPingFleet fleet(addresses, options);
    if (!fleet.Failure().isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(fleet.Failure()));
        return 1;
    }
    std::vector<qint64> last(size_t(hosts), -1);
    QList<double> stray;
    int replies = 0;
    int probes = 0;
    while (!fleet.Done()) {
        std::vector<TFleetProbe> answers;
        fleet.TakeAnswers(&answers, 100);
        for (const TFleetProbe &p : answers) {
        ++probes;
        if (p.Result.count == 1 && p.Result.status == 0)
            ++replies;
        const qint64 sent = p.Sent.toMSecsSinceEpoch();
        qint64 &previous = last[size_t(p.Host)];
        if (previous >= 0)
            stray << std::abs(double(sent - previous - options.IntervalMs));
        previous = sent;
        }
    }
    std::sort(stray.begin(), stray.end());
    const double p99 = stray.isEmpty() ? 0 : stray.at(int(stray.size() * 0.99));
    std::printf("hosts: %d, probes: %d, replies: %d, rss-kib: %ld\n", hosts, probes, replies, residentKiB());
    std::printf("interval stray worst: %.0f ms\n", stray.isEmpty() ? 0.0 : stray.last());
    std::printf("fleet-interval-stray-ms: %.0f (target <= 50)\n", p99);
    return replies == probes ? 0 : 1;
}
