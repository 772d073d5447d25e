// The route monitor without a window: its statistics from made-up probes,
// and whole runs in the routed lab (loss behind a hop, delay on the way back
// from one, a route swapped mid-run, balanced next hops, Stop).
#include "MultiTest.h"
#include "LabGuard.h"

#include "platform/NameService.h"
#include "trace/RouteMonitor.h"
#include "trace/RouteMonitorFile.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

namespace {

constexpr uint8_t EchoReply = 0, TimeExceeded = 11;

TRouteProbe probe(int ttl, int distance, std::optional<double> rttMs, const char *from = "198.51.100.2",
                  uint8_t type = TimeExceeded)
{
    TRouteProbe p;
    p.Ttl = ttl;
    p.Distance = distance;
    if (rttMs) {
        p.Result.count = 1;
        p.Result.rttUs = uint32_t(*rttMs * 1000);
        p.Result.address = Platform::parseDotted(from).value_or(0);
        p.Result.type = type;
    } else {
        p.Result.status = 11010;
    }
    return p;
}

// Runs the monitor to the end and counts everything that came back.
TRouteStats run(const QString &host, TRouteOptions options, const std::function<void(int cycle)> &onCycle = {})
{
    const HostAddress::Resolved resolved = HostAddress::resolveHost(host, false);
    if (!resolved.ok)
        qFatal("lab name not found");
    TRouteMonitor monitor(resolved.address, options);
    if (!monitor.Failure().isEmpty())
        qFatal("%s", qPrintable(monitor.Failure()));
    TRouteStats stats;
    std::vector<TRouteProbe> probes;
    int lastCycle = 0;
    for (int guard = 0; !monitor.Done() && guard < 100000; ++guard) {
        monitor.TakeProbes(&probes, 50);
        for (const TRouteProbe &p : probes) {
            stats.Add(p);
            if (onCycle && p.Cycle > lastCycle)
                onCycle(lastCycle = p.Cycle);
        }
    }
    return stats;
}

double pingAverage(const QStringList &arguments)
{
    QProcess ping;
    ping.start(QStringLiteral("ping"), arguments);
    if (!ping.waitForFinished(30000))
        return -1;
    const auto m = QRegularExpression(QStringLiteral("= [\\d.]+/([\\d.]+)/")).match(QString::fromLatin1(ping.readAllStandardOutput()));
    return m.hasMatch() ? m.captured(1).toDouble() : -1;
}

} // namespace

class TestRouteMonitor : public QObject {
    Q_OBJECT

private slots:
    // Loss, times, jitter and the standard deviation of one hop, counted
    // from probes as they come back.
    void hopStatistics()
    {
        TRouteStats stats;
        for (const auto &rtt : {std::optional<double>(2.0), std::optional<double>(), std::optional<double>(4.0),
                                std::optional<double>(3.0)})
            stats.Add(probe(1, 2, rtt));
        const QList<THopStats> hops = stats.Hops();
        QCOMPARE(hops.size(), 1); // hop 2 has not come back yet
        const THopStats &h = hops.first();
        QCOMPARE(h.Hop, 1);
        QCOMPARE(h.Sent, 4);
        QCOMPARE(h.Received, 3);
        QCOMPARE(h.LossPercent(), 25.0);
        QCOMPARE(h.Last, 3.0);
        QCOMPARE(h.Best, 2.0);
        QCOMPARE(h.Worst, 4.0);
        QCOMPARE(h.Avg(), 3.0);
        QCOMPARE(h.StDev(), 1.0);
        QCOMPARE(h.Jitter(), 1.5); // |4-2| and |3-4|
        QCOMPARE(h.Addresses, QStringList{"198.51.100.2"});
        QVERIFY(!stats.Reached());
    }

    // Probes beyond the destination's distance are left out; a shorter
    // distance drops the hops beyond it; while the distance is unknown the
    // hops shown end at the last one that answered.
    void distance()
    {
        TRouteStats stats;
        QVERIFY(stats.Add(probe(5, 0, 1.0, "203.0.113.10", EchoReply)));
        QVERIFY(stats.Add(probe(4, 0, {})));
        QCOMPARE(stats.Hops().size(), 5);
        QVERIFY(stats.Add(probe(3, 3, 1.0, "203.0.113.10", EchoReply)));
        QCOMPARE(stats.Hops().size(), 3);
        QVERIFY(!stats.Add(probe(4, 3, 1.0, "203.0.113.10", EchoReply)));
        QCOMPARE(stats.Hops().size(), 3);
        QCOMPARE(stats.Hops().at(2).Addresses, QStringList{"203.0.113.10"});
        QVERIFY(stats.Reached());
        // The path grew: unknown again, only hops that answered are shown.
        QVERIFY(stats.Add(probe(3, 0, 1.0, "198.51.100.18")));
        QVERIFY(stats.Add(probe(6, 0, {})));
        QCOMPARE(stats.Hops().size(), 3);
    }

    // A hop's alert: nothing before ten probes or for a hop that never
    // answered (a silent router), down once its loss over the last probes
    // passes the limit, up with how long it was down once the loss is back
    // at half the limit (at the limit itself it stays down).
    void hopAlerts()
    {
        TRouteAlerts alerts(20);
        THopStats silent, lossy;
        silent.Hop = 1;
        lossy.Hop = 2;
        lossy.Received = 1;
        lossy.Addresses = QStringList{QStringLiteral("198.51.100.18")};
        const QList<THopStats> hops{silent, lossy};
        std::vector<QList<QPointF>> timelines(2);
        const auto add = [&timelines](int hop, bool answered) {
            QList<QPointF> &t = timelines[size_t(hop - 1)];
            t << QPointF(t.size() + 1, answered ? 1.0 : -1.0);
        };
        const QDateTime start = QDateTime::fromString(QStringLiteral("2026-12-14T12:00:00"), Qt::ISODate);
        for (int i = 0; i < 9; ++i) {
            add(1, false);
            add(2, i == 0);
        }
        QVERIFY(alerts.Take(hops, timelines, start).isEmpty());
        add(1, false);
        add(2, false);
        QList<THostAlertEvent> events = alerts.Take(hops, timelines, start);
        QCOMPARE(events.size(), 1);
        QCOMPARE(events.at(0).Kind, THostAlertEvent::TKind::Down);
        QCOMPARE(events.at(0).Text, QStringLiteral("Hop 2 (198.51.100.18) lost 90 % of its last 10 probes at 12:00:00"));
        QVERIFY(alerts.Take(hops, timelines, start.addSecs(1)).isEmpty()); // told once
        // 9 of 45 lost is the limit itself, 9 of 60 (15 %) still over half
        // of it; 6 of the last 60 is half the limit.
        for (int i = 0; i < 35; ++i)
            add(2, true);
        QVERIFY(alerts.Take(hops, timelines, start.addSecs(2)).isEmpty());
        for (int i = 0; i < 15; ++i)
            add(2, true);
        QVERIFY(alerts.Take(hops, timelines, start.addSecs(3)).isEmpty());
        for (int i = 0; i < 4; ++i) // the oldest three losses age out
            add(2, true);
        events = alerts.Take(hops, timelines, start.addSecs(125));
        QCOMPARE(events.size(), 1);
        QCOMPARE(events.at(0).Kind, THostAlertEvent::TKind::Up);
        QCOMPARE(events.at(0).Text, QStringLiteral("Hop 2 (198.51.100.18) is back to 10 % loss after 2 min 5 s"));
    }

    void labLoss()
    {
        ORVIK_REQUIRE_LAB();
        TRouteOptions o;
        o.IntervalMs = 20;
        o.TimeoutMs = 300;
        o.Cycles = 100;
        const QList<THopStats> hops = run(QStringLiteral("routeloss.orvik.test"), o).Hops();
        QCOMPARE(hops.size(), 3);
        QCOMPARE(hops.at(0).Addresses, QStringList{"198.51.100.2"});
        QVERIFY2(hops.at(0).LossPercent() < 2, qPrintable(QString::number(hops.at(0).LossPercent())));
        for (int i : {1, 2}) {
            QVERIFY2(hops.at(i).Sent >= 99, qPrintable(QString::number(hops.at(i).Sent)));
            QVERIFY2(std::abs(hops.at(i).LossPercent() - 20) <= 7, qPrintable(QString::number(hops.at(i).LossPercent())));
        }
    }

    // Over IPv6: the routers' hop-limit answers, the destination's distance
    // learnt from its echo replies, and a silent router counted as lost.
    void labIPv6_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<QStringList>("hops"); // empty: the hop never answers
        QTest::newRow("answering") << "dest6.orvik.test" << QStringList{"2001:db8:1::2", "2001:db8:2::2", "2001:db8:113::10"};
        QTest::newRow("silent router") << "silent6.orvik.test" << QStringList{"2001:db8:1::2", "", "2001:db8:113::30"};
    }
    void labIPv6()
    {
        ORVIK_REQUIRE_LAB();
        QFETCH(QString, host);
        QFETCH(QStringList, hops);
        TRouteOptions o;
        o.IntervalMs = 20;
        o.TimeoutMs = 300;
        o.Cycles = 5;
        const TRouteStats stats = run(host, o);
        QVERIFY(stats.Reached());
        const QList<THopStats> counted = stats.Hops();
        QCOMPARE(counted.size(), hops.size());
        for (int i = 0; i < hops.size(); ++i) {
            const THopStats &hop = counted.at(i);
            QCOMPARE(hop.Addresses, hops.at(i).isEmpty() ? QStringList() : QStringList{hops.at(i)});
            QCOMPARE(hop.Sent, 5);
            QCOMPARE(hop.Received, hops.at(i).isEmpty() ? 0 : 5);
        }
    }

    void labDelay()
    {
        ORVIK_REQUIRE_LAB();
        TRouteOptions o;
        o.IntervalMs = 50;
        o.Cycles = 20;
        const QList<THopStats> hops = run(QStringLiteral("routedelay.orvik.test"), o).Hops();
        QCOMPARE(hops.size(), 3);
        const double ping = pingAverage({"-n", "-q", "-c", "20", "-i", "0.05", "-I", "198.51.100.5", "198.51.100.10"});
        QVERIFY(ping >= 10);
        QCOMPARE(hops.at(1).Addresses, QStringList{"198.51.100.10"});
        QVERIFY2(std::abs(hops.at(1).Avg() - ping) <= 1,
                 qPrintable(QStringLiteral("hop 2 %1 ms, ping %2 ms").arg(hops.at(1).Avg()).arg(ping)));
        QVERIFY(hops.at(0).Avg() < 5);
    }

    // The route is swapped from r2 to r3 after cycle 5: hop 2 shows both.
    void labRouteSwap()
    {
        ORVIK_REQUIRE_LAB();
        const QString r1 = qEnvironmentVariable("ORVIK_LAB_R1_NS");
        auto setRoute = [&](const char *via) {
            return QProcess::execute(QStringLiteral("ip"), {"-n", r1, "route", "replace", "203.0.113.100/32", "via", via});
        };
        TRouteOptions o;
        o.IntervalMs = 50;
        o.Cycles = 12;
        const TRouteStats stats = run(QStringLiteral("swap.orvik.test"), o, [&](int cycle) {
            if (cycle == 5)
                QCOMPARE(setRoute("198.51.100.18"), 0);
        });
        setRoute("198.51.100.10");
        const QList<THopStats> hops = stats.Hops();
        QCOMPARE(hops.size(), 3);
        QCOMPARE(hops.at(1).Addresses, QStringList({"198.51.100.10", "198.51.100.18"}));
        QCOMPARE(hops.at(2).Addresses, QStringList{"203.0.113.100"});
    }

    void labBalancedPaths()
    {
        ORVIK_REQUIRE_LAB();
        TRouteOptions o;
        o.IntervalMs = 20;
        o.Cycles = 10;
        const QList<THopStats> hops = run(QStringLiteral("ecmp.orvik.test"), o).Hops();
        QCOMPARE(hops.size(), 3);
        QStringList both = hops.at(1).Addresses;
        both.sort();
        QCOMPARE(both, QStringList({"198.51.100.10", "198.51.100.18"}));
    }

    // Stop ends a run of silent probes at once, once those out are back.
    // A saved run reads back with the same statistics (the sums rebuilt
    // from the columns shown), names and every hop's timeline, lost probes
    // and cycles a hop was not probed in included.
    void fileRoundTrip()
    {
        TRouteStats stats;
        for (const auto &rtt : {std::optional<double>(2.0), std::optional<double>(), std::optional<double>(4.25),
                                std::optional<double>(3.0)})
            stats.Add(probe(1, 2, rtt));
        stats.Add(probe(2, 2, 7.5, "203.0.113.10", EchoReply));
        stats.Add(probe(2, 2, 7.0, "203.0.113.11", EchoReply));
        RouteMonitorFile::TRun run;
        run.Hops = stats.Hops();
        run.Names = QStringList{QStringLiteral("r1.orvik.test"), QStringLiteral("dest.orvik.test, ")};
        run.Timelines = {{{1, 2.0}, {2, -1}, {3, 4.25}, {4, 3.0}}, {{1, 7.5}, {4, 7.0}}};

        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("run.rmd"));
        QString error;
        QVERIFY2(RouteMonitorFile::Write(run, file, &error), qPrintable(error));
        QVERIFY(QFile::exists(dir.filePath(QStringLiteral("run.rms"))));
        RouteMonitorFile::TRun back;
        QVERIFY2(RouteMonitorFile::Read(file, &back, &error), qPrintable(error));
        QCOMPARE(back.Names, run.Names);
        QCOMPARE(back.Timelines, run.Timelines);
        QCOMPARE(back.Hops.size(), 2);
        for (int i = 0; i < 2; ++i) {
            const THopStats &a = run.Hops.at(i), &b = back.Hops.at(i);
            QCOMPARE(b.Hop, a.Hop);
            QCOMPARE(b.Addresses, a.Addresses);
            QCOMPARE(b.Sent, a.Sent);
            QCOMPARE(b.Received, a.Received);
            for (auto [x, y] : {std::pair{a.Last, b.Last}, {a.Best, b.Best}, {a.Worst, b.Worst}, {a.Avg(), b.Avg()},
                                {a.StDev(), b.StDev()}, {a.Jitter(), b.Jitter()}})
                QVERIFY2(std::abs(x - y) < 0.001, qPrintable(QStringLiteral("%1 %2").arg(x).arg(y)));
        }
        // Counting goes on from the restored sums as it would have.
        TRouteStats restored = TRouteStats::Restored(back.Hops);
        stats.Add(probe(1, 2, 5.0));
        restored.Add(probe(1, 2, 5.0));
        QVERIFY(std::abs(restored.Hops().at(0).StDev() - stats.Hops().at(0).StDev()) < 0.001);
        QVERIFY(restored.Reached());
    }

    void labStop()
    {
        ORVIK_REQUIRE_LAB();
        const HostAddress::Resolved entry = HostAddress::resolveHost(QStringLiteral("dark.orvik.test"), false);
        QVERIFY(entry.ok);
        TRouteOptions o;
        o.TimeoutMs = 300;
        o.MaxInFlight = 4;
        TRouteMonitor monitor(entry.address, o);
        QTest::qWait(100);
        QElapsedTimer t;
        t.start();
        monitor.Stop();
        std::vector<TRouteProbe> probes;
        while (!monitor.Done() && t.elapsed() < 5000)
            monitor.TakeProbes(&probes, 50);
        QVERIFY(monitor.Done());
        QVERIFY2(t.elapsed() < 500, qPrintable(QString::number(t.elapsed())));
    }
};

ORVIK_REGISTER_TEST(TestRouteMonitor)
#include "tst_routemonitor.moc"
