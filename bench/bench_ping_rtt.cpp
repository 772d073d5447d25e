// Round-trip times of TOrvikPing next to iputils ping, both pinging the lab's
// delayed destination (slow.orvik.test, and slow6.orvik.test over IPv6 next
// to `ping -6`) at the same time, once for each family and way of sending.
// Prints the medians and their difference, then the largest difference per
// family and, last, over both; the target is a difference within 1 ms. Run
// inside the test rig:
//   bash scripts/testnet.sh build/bench/bench_ping_rtt [COUNT]
#include "ping/Orvik_Ping.h"

#include <QCoreApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QStringList>
#include <QThread>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

struct TFamily {
    const char *name;
    const char *destination;
    const char *pingOption;
};
const TFamily Families[] = {{"IPv4", "203.0.113.40", "-4"},       // slow.orvik.test
                            {"IPv6", "2001:db8:113::40", "-6"}}; // slow6.orvik.test

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int count = argc > 1 ? std::max(1, atoi(argv[1])) : 30;
    if (!qEnvironmentVariableIsSet("ORVIK_LAB")) {
        std::fprintf(stderr, "run inside the test rig: bash scripts/testnet.sh %s [COUNT]\n", argv[0]);
        return 2;
    }
    const QString pingProgram = QStandardPaths::findExecutable("ping");
    if (pingProgram.isEmpty()) {
        std::fprintf(stderr, "iputils ping is not installed\n");
        return 2;
    }
    std::printf("%d pings to each destination (link delay %s ms each way)\n", count,
                qgetenv("ORVIK_LAB_DELAY_MS").constData());
    std::printf("%-5s %-9s %12s %12s %12s\n", "", "way", "ours (ms)", "ping (ms)", "difference");

    bool allWithin = true;
    double worst = 0;
    QStringList perFamily;
    for (const TFamily &family : Families) {
        double familyWorst = 0;
        for (auto method : {Platform::IcmpMethod::Datagram, Platform::IcmpMethod::Raw, Platform::IcmpMethod::Helper}) {
            std::unique_ptr<TOrvikPing> ping;
            try {
                ping = std::make_unique<TOrvikPing>(method, 2000);
            } catch (const TICMPException &) {
                std::printf("%-5s %-9s not available here\n", family.name, Platform::icmpMethodName(method));
                continue;
            }
            ping->SetAddress(family.destination);

            QProcess other;
            other.start(pingProgram, {family.pingOption, "-n", "-i", "0.2", "-c", QString::number(count), family.destination});
            other.waitForStarted();
            std::vector<double> ours;
            for (int i = 0; i < count; ++i) {
                if (ping->Ping() == 1 && ping->ErrorCode() == 0)
                    ours.push_back(ping->RTT());
                QThread::msleep(200);
            }
            other.waitForFinished(count * 400 + 5000);

            std::vector<double> theirs;
            const QRegularExpression time(QStringLiteral("time=([0-9.]+) ms"));
            auto it = time.globalMatch(QString::fromLatin1(other.readAllStandardOutput()));
            while (it.hasNext())
                theirs.push_back(it.next().captured(1).toDouble());

            const double a = median(ours), b = median(theirs);
            std::printf("%-5s %-9s %12.2f %12.2f %+12.2f   (%zu and %zu replies)\n", family.name,
                        Platform::icmpMethodName(method), a, b, a - b, ours.size(), theirs.size());
            allWithin = allWithin && !ours.empty() && !theirs.empty() && std::abs(a - b) <= 1.0;
            familyWorst = std::max(familyWorst, std::abs(a - b));
        }
        std::printf("rtt-diff-ms %s: %.2f\n", family.name, familyWorst);
        worst = std::max(worst, familyWorst);
    }
    std::printf("rtt-diff-ms: %.2f (target <= 1%s)\n", worst, allWithin ? "" : "; some way missed it or had no replies");
    return allWithin ? 0 : 1;
}
