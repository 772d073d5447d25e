// The trace controller and its engine in the routed test lab, without a
// window: answered, silent and black-holed hops, failures before the first
// probe, Stop, traces side by side, and the end of the controller while a
// trace runs.
#include "MultiTest.h"
#include "TraceTestSupport.h"

#include "inet/Classification.h"
#include "inet/HostAddress.h"
#include "data/TraceDataUnit.h"
#include "ping/StandardPing.h"
#include "platform/IcmpEcho.h"
#include "platform/NameService.h"
#include "support/Orvik_Net.h"

#include <QThread>
#include <QtEndian>
#include <QTimer>
#include <memory>

using namespace TraceTest;
using Platform::IcmpMethod;
Q_DECLARE_METATYPE(Platform::IcmpMethod)

namespace {

// Probe time-out of the traces that wait out many silent hops.
constexpr quint32 ShortTimeout = 100;

// The results with the date and time of the header masked.
QStringList masked(QStringList results)
{
    static const QRegularExpression date(QStringLiteral("^Trace date\\t\\d\\d\\.\\d\\d\\.\\d{4}$"));
    static const QRegularExpression time(QStringLiteral("^Trace time\\t\\d\\d:\\d\\d:\\d\\d\\.\\d{3} ms$"));
    for (QString &line : results) {
        if (date.match(line).hasMatch())
            line = QStringLiteral("Trace date\t<date>");
        else if (time.match(line).hasMatch())
            line = QStringLiteral("Trace time\t<time>");
    }
    return results;
}

QStringList header(const QString &address, const QString &ipv4)
{
    return {"Tracert address\t" + address,
            "IPv4 address\t" + ipv4,
            "IPv6 address\t" + GetIPV6(ipv4),
            "Max hops No\t30",
            "Pings No\t\t3",
            "Timeout\t\t5000 ms",
            "Trace date\t<date>",
            "Trace time\t<time>",
            ""};
}

QString hopLine(int hop, const QString &rest)
{
    return QString::asprintf("Router %3d\t", hop) + rest;
}

// The debug block of one hop, with its probe times.
QStringList debugBlock(int hop, const QString &address, const int pings[3], int average)
{
    QStringList block{"", "\t\t\t\tHop No" + QString::number(hop), "", "[ts]\tPing Address " + address};
    for (int j = 0; j < 3; ++j)
        block << QStringLiteral("[ts]\tPing %1 \t%2 ms").arg(j + 1).arg(pings[j]);
    block << QStringLiteral("[ts]\tResult \t%1 ms Averange Trip Time").arg(average);
    return block;
}

// A controller over a table of its own, with its recorder.
// Distinct colours, so that each pane's lines show whose they are.
const TPaneColors LabColors = [] {
    TPaneColors c;
    c.Results = TColor(1, 2, 3);
    c.Debug = TColor(4, 5, 6);
    return c;
}();

struct TLab {
    TResultTable table{QStringLiteral("TraceData"), TTraceDataModule::TraceFields()};
    TTraceController controller{&table};
    TRecorder rec{&controller};

    explicit TLab(quint32 probeTimeout = 5000)
    {
        controller.ProbeTimeout = probeTimeout;
        controller.Colors = LabColors;
    }

    void trace(const QString &address, int timeoutMs)
    {
        const int ended = rec.ended;
        controller.StartTrace(address);
        QTRY_VERIFY_WITH_TIMEOUT(rec.ended > ended, timeoutMs);
    }

    // Every record's address fields and probe times match the hop lines and
    // debug blocks written for it.
    void checkRecordsAgainstLines()
    {
        const int firstDebugLine = 4;
        for (int row = 0; row < table.RecordCount(); ++row) {
            const int pings[3] = {number(table, row, "Ping01"), number(table, row, "Ping02"),
                                  number(table, row, "Ping03")};
            const int average = int(Orvik_Ping::RoundHalfEven(qint64(pings[0]) + pings[1] + pings[2], 3));
            QCOMPARE(number(table, row, "No"), row + 1);
            QCOMPARE(number(table, row, "HopNo"), row + 1);
            // An IPv6 trace's records hold the real IPv6 address and no IPv4 one.
            if (!field(table, row, "ResultIPv4").isEmpty())
                QCOMPARE(field(table, row, "ResultIPv6"), GetIPV6(field(table, row, "ResultIPv4")));
            QCOMPARE(rec.points.at(row), QPoint(row, average));
            for (int j = 0; j < 3; ++j)
                QCOMPARE(rec.bars.at(3 * row + j), qMakePair(j, pings[j]));
            const QStringList block = rec.debug.mid(firstDebugLine + 8 * row, 8);
            const QString address = block.value(3).section(QStringLiteral("Ping Address "), 1);
            QCOMPARE(block, debugBlock(row + 1, address, pings, average));
        }
    }
};

} // namespace

class TestTraceLab : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        ORVIK_REQUIRE_LAB();
    }

    // Three answered hops, through each way of sending: every line, record,
    // bar and point of the trace.
    void answeredTrace_data()
    {
        QTest::addColumn<IcmpMethod>("method");
        QTest::newRow("datagram socket") << IcmpMethod::Datagram;
        QTest::newRow("raw socket") << IcmpMethod::Raw;
        QTest::newRow("helper") << IcmpMethod::Helper;
    }
    void answeredTrace()
    {
        QFETCH(IcmpMethod, method);
        ORVIK_REQUIRE(Platform::IcmpEcho::open(method) != nullptr, "this way of sending ICMP is not available here");
        TLab lab;
        lab.controller.OpenEcho = [method] { return Platform::IcmpEcho::open(method); };
        lab.trace(QStringLiteral("dest.orvik.test"), 30000);

        QCOMPARE(masked(lab.rec.results),
                 header("dest.orvik.test", "203.0.113.10")
                     << hopLine(1, "198.51.100.2\tr1.orvik.test") << hopLine(2, "198.51.100.10\tr2.orvik.test")
                     << hopLine(3, "203.0.113.10\tdest.orvik.test") << "" << "Trace completed.");
        for (const TColor &c : std::as_const(lab.rec.resultColors))
            QCOMPARE(c, LabColors.Results);
        for (const TColor &c : std::as_const(lab.rec.debugColors))
            QCOMPARE(c, LabColors.Debug);
        QCOMPARE(lab.rec.debug.mid(0, 4), QStringList({"", "", "[ts]\tSTART TRACE ADDRESS 203.0.113.10",
                                                       "\t\t\t\t" + QString(51, '-')}));
        QCOMPARE(lab.rec.debug.size(), 4 + 3 * 8);
        const char *const addresses[] = {"198.51.100.2", "198.51.100.10", "203.0.113.10"};
        const char *const names[] = {"r1.orvik.test", "r2.orvik.test", "dest.orvik.test"};
        QCOMPARE(lab.table.RecordCount(), 3);
        for (int row = 0; row < 3; ++row) {
            QCOMPARE(lab.rec.debug.at(4 + 8 * row + 3), QStringLiteral("[ts]\tPing Address ") + addresses[row]);
            QCOMPARE(field(lab.table, row, "ResultIPv4"), QLatin1String(addresses[row]));
            QCOMPARE(field(lab.table, row, "ResultAddress"), QLatin1String(names[row]));
            QVERIFY(QRegularExpression("^\\d\\d\\.\\d\\d\\.\\d{4}$").match(field(lab.table, row, "ResultDate")).hasMatch());
            QVERIFY(QRegularExpression("^\\d\\d:\\d\\d:\\d\\d\\.\\d{3} ms$").match(field(lab.table, row, "ResultTime")).hasMatch());
            // Left for the geolocation and the operator.
            for (const char *empty : {"TraceIPv4", "Error", "Latitude", "Longitude", "CountryCode", "Note"})
                QVERIFY2(field(lab.table, row, empty).isEmpty(), empty);
        }
        lab.checkRecordsAgainstLines();
        QCOMPARE(lab.controller.PingNo, 3);
        QCOMPARE(lab.rec.statuses, QStringList({"Tracert address dest.orvik.test", "Complete"}));
        // The closing step comes last, then the thread ends.
        QCOMPARE(lab.rec.events.mid(lab.rec.events.size() - 4),
                 QStringList({"running 0", "lamp 0", "status Complete", "ended"}));
        QCOMPARE(lab.controller.RunningTraces(), 0);
        QVERIFY(!lab.controller.TraceAddress());
    }

    // An IPv6 destination through each way of sending: routers' hop-limit
    // answers with their ip6.arpa names, a silent router, the header's and
    // records' IPv6 fields filled and the IPv4 ones empty.
    void ipv6Trace_data()
    {
        QTest::addColumn<IcmpMethod>("method");
        QTest::addColumn<QString>("address");
        QTest::addColumn<QStringList>("hops");
        const QString r1 = "2001:db8:1::2\tr1.orvik.test";
        const QString r2 = "2001:db8:2::2\tr2.orvik.test";
        const QStringList toDest{r1, r2, "2001:db8:113::10\t" + HostAddress::reverseName(HostAddress::parseHost("2001:db8:113::10").address)};
        QTest::newRow("datagram socket") << IcmpMethod::Datagram << "dest6.orvik.test" << toDest;
        QTest::newRow("raw socket") << IcmpMethod::Raw << "dest6.orvik.test" << toDest;
        QTest::newRow("helper") << IcmpMethod::Helper << "dest6.orvik.test" << toDest;
        QTest::newRow("silent hop") << IcmpMethod::Datagram << "silent6.orvik.test"
                                    << QStringList{r1, "Query interval exceeded.", "2001:db8:113::30\tsilent6.orvik.test"};
    }
    void ipv6Trace()
    {
        QFETCH(IcmpMethod, method);
        QFETCH(QString, address);
        QFETCH(QStringList, hops);
        ORVIK_REQUIRE(Platform::IcmpEcho::open(method) != nullptr, "this way of sending ICMP is not available here");
        TLab lab(ShortTimeout);
        lab.controller.OpenEcho = [method] { return Platform::IcmpEcho::open(method); };
        lab.trace(address, 30000);

        const QString destination = hops.constLast().section('\t', 0, 0);
        QStringList expected = header(address, QString());
        expected[2] = "IPv6 address\t" + destination;
        for (int hop = 1; hop <= hops.size(); ++hop)
            expected << hopLine(hop, hops.at(hop - 1));
        expected << "" << "Trace completed.";
        QCOMPARE(masked(lab.rec.results), expected);
        QCOMPARE(lab.rec.debug.value(2), "[ts]\tSTART TRACE ADDRESS " + destination);
        QCOMPARE(lab.table.RecordCount(), int(hops.size()));
        for (int row = 0; row < hops.size(); ++row) {
            // A silent hop keeps the previous hop's address.
            const QString answered = hops.at(row).contains('\t') ? hops.at(row) : hops.at(row - 1);
            QCOMPARE(field(lab.table, row, "ResultIPv6"), answered.section('\t', 0, 0));
            QCOMPARE(field(lab.table, row, "ResultAddress"), answered.section('\t', 1));
            QCOMPARE(field(lab.table, row, "ResultIPv4"), QString());
        }
        lab.checkRecordsAgainstLines();
    }

    // Hop 2 does not answer: its probes wait the whole 5000 ms, its line
    // says so, and its record and debug block repeat hop 1's address.
    void silentHop()
    {
        TLab lab;
        lab.trace(QStringLiteral("silent.orvik.test"), 60000);
        QCOMPARE(hopLines(lab.rec.results),
                 QStringList({hopLine(1, "198.51.100.2\tr1.orvik.test"), hopLine(2, "Query interval exceeded."),
                              hopLine(3, "203.0.113.30\tsilent.orvik.test")}));
        QCOMPARE(lab.table.RecordCount(), 3);
        QCOMPARE(field(lab.table, 1, "ResultIPv4"), QStringLiteral("198.51.100.2"));
        QCOMPARE(field(lab.table, 1, "ResultAddress"), QStringLiteral("r1.orvik.test"));
        for (const char *ping : {"Ping01", "Ping02", "Ping03"})
            QVERIFY2(number(lab.table, 1, ping) >= 5000, ping);
        QVERIFY(lab.rec.points.at(1).y() >= 5000);
        QCOMPARE(lab.rec.debug.at(4 + 8 + 3), QStringLiteral("[ts]\tPing Address 198.51.100.2"));
        lab.checkRecordsAgainstLines();
        QCOMPARE(lab.rec.results.constLast(), QStringLiteral("Trace completed."));
    }

    // Destinations that never answer: the trace runs to hop 30, silent hops
    // keep the last answer's address fields (the destination's own address
    // before any answer), and the hop numbers stay aligned.
    void runsToHopLimit_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("ipv4");
        QTest::addColumn<QStringList>("answers"); // "address\tname" of the hops that answer, from hop 1
        QTest::addColumn<QString>("lastIPv4");    // of the silent hops' records
        QTest::addColumn<QString>("lastName");
        QTest::addColumn<QString>("debugAddress"); // after "Ping Address " in a silent hop's block
        QTest::newRow("black hole") << "blackhole.orvik.test" << "203.0.113.20"
                                    << QStringList({"198.51.100.2\tr1.orvik.test", "198.51.100.10\tr2.orvik.test"})
                                    << "198.51.100.10" << "r2.orvik.test" << "198.51.100.10";
        QTest::newRow("nothing answers") << "dark.orvik.test" << "203.0.113.60" << QStringList() << "203.0.113.60"
                                         << "" << "0.0.0.0";
    }
    void runsToHopLimit()
    {
        QFETCH(QString, address);
        QFETCH(QString, ipv4);
        QFETCH(QStringList, answers);
        QFETCH(QString, lastIPv4);
        QFETCH(QString, lastName);
        QFETCH(QString, debugAddress);
        TLab lab(ShortTimeout);
        lab.trace(address, 60000);

        QStringList expected = header(address, ipv4);
        for (int hop = 1; hop <= 30; ++hop)
            expected << hopLine(hop, hop <= answers.size() ? answers.at(hop - 1) : QStringLiteral("Query interval exceeded."));
        expected << "" << "Trace completed.";
        QCOMPARE(masked(lab.rec.results), expected);
        QVERIFY(lab.rec.results.contains(QStringLiteral("Router   9\tQuery interval exceeded.")));
        QVERIFY(lab.rec.results.contains(QStringLiteral("Router  10\tQuery interval exceeded.")));
        QCOMPARE(lab.table.RecordCount(), 30);
        for (int row = int(answers.size()); row < 30; ++row) {
            QCOMPARE(field(lab.table, row, "ResultIPv4"), lastIPv4);
            QCOMPARE(field(lab.table, row, "ResultAddress"), lastName);
            QCOMPARE(lab.rec.debug.at(4 + 8 * row + 3), "[ts]\tPing Address " + debugAddress);
            for (const char *ping : {"Ping01", "Ping02", "Ping03"})
                QVERIFY(number(lab.table, row, ping) >= int(ShortTimeout));
        }
        lab.checkRecordsAgainstLines();
        QCOMPARE(lab.controller.PingNo, 30);
    }

    // The destination answers probes 1 and 2 of hop 3 but not probe 3: the
    // trace goes on, and ends when all of hop 4's probes are answered.
    void endsOnlyWhenTheThirdProbeIsAnswered()
    {
        // The destination drops the third of every six echo requests it gets,
        // counted over every test of the rig: bring the count to the start of
        // a cycle first (one request dropped, then the three after it).
        const std::unique_ptr<Platform::IcmpEcho> echo = Platform::IcmpEcho::open();
        QVERIFY(echo != nullptr);
        Platform::IcmpRequest request;
        request.destination = qToBigEndian(*Platform::parseIPv4("203.0.113.50"));
        request.timeoutMs = 300;
        int sent = 0;
        while (echo->sendEcho(request).count == 1)
            QVERIFY2(++sent < 6, "no request to the flaky destination was dropped");
        for (int i = 0; i < 3; ++i)
            QCOMPARE(echo->sendEcho(request).count, 1u);

        TLab lab(300);
        lab.trace(QStringLiteral("flaky.orvik.test"), 30000);
        QCOMPARE(hopLines(lab.rec.results),
                 QStringList({hopLine(1, "198.51.100.2\tr1.orvik.test"), hopLine(2, "198.51.100.10\tr2.orvik.test"),
                              hopLine(3, "203.0.113.50\tflaky.orvik.test"),
                              hopLine(4, "203.0.113.50\tflaky.orvik.test")}));
        QVERIFY(number(lab.table, 2, "Ping03") >= 300);
        QCOMPARE(lab.rec.results.constLast(), QStringLiteral("Trace completed."));
    }

    // Nothing to trace: one error line, no header, records, bars or debug
    // lines, and the closing step.
    void failsBeforeTheFirstProbe_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("icmp");
        QTest::addColumn<QString>("message");
        QTest::newRow("unresolvable name") << "nowhere.orvik.test" << true
                                           << Platform::lookupHost(QStringLiteral("nowhere.orvik.test")).errorText();
        QTest::newRow("empty address") << "" << true << Platform::lookupHost(QString()).errorText();
        QTest::newRow("no ICMP") << "dest.orvik.test" << false << qt_error_string(EPERM);
    }
    void failsBeforeTheFirstProbe()
    {
        QFETCH(QString, address);
        QFETCH(bool, icmp);
        QFETCH(QString, message);
        QVERIFY(!message.isEmpty());
        TLab lab;
        if (!icmp)
            lab.controller.OpenEcho = [] { return std::unique_ptr<Platform::IcmpEcho>(); };
        lab.trace(address, 20000);
        QCOMPARE(lab.rec.events, QStringList({"lamp 1", "status Tracert address " + address, "running 1", "R " + message,
                                              "running 0", "lamp 0", "status Complete", "ended"}));
        QCOMPARE(lab.table.RecordCount(), 0);
    }

    // Stop in the middle, while the engine's next hand-over waits in the
    // queue (the window's thread is held past the next probe): neither it
    // nor anything after it shows; the interruption lines come last.
    void stopInTheMiddle()
    {
        TLab lab(ShortTimeout);
        QObject::connect(&lab.controller, &TTraceController::HopRecorded, &lab.controller, [&lab](int row) {
            if (row != 2)
                return;
            QTimer::singleShot(0, &lab.controller, [&lab] {
                QThread::msleep(4 * ShortTimeout);
                lab.controller.StopTrace();
            });
        });
        lab.trace(QStringLiteral("blackhole.orvik.test"), 20000);
        QTest::qWait(3 * int(ShortTimeout)); // what a late hand-over would need to show
        const QStringList events = lab.rec.events;
        const int hop = int(events.indexOf(QStringLiteral("hop 2")));
        QVERIFY(hop > 0);
        QCOMPARE(events.mid(hop), QStringList({"hop 2", "lamp 0", "R ", "R - Interruption by the operator - ", "R ",
                                               "status Interruption by the operator", "running 0", "ended"}));
        QCOMPARE(lab.table.RecordCount(), 3);
        QCOMPARE(lab.controller.RunningTraces(), 0);
    }

    // Stop before any trace does nothing; after a trace has ended by itself
    // it writes the interruption lines and touches nothing else.
    void stopWithoutARunningTrace()
    {
        TLab lab;
        lab.controller.StopTrace();
        QVERIFY(lab.rec.events.isEmpty());
        lab.trace(QStringLiteral("dest.orvik.test"), 20000);
        const int before = int(lab.rec.events.size());
        lab.controller.StopTrace();
        QCOMPARE(lab.rec.events.mid(before),
                 QStringList({"lamp 0", "R ", "R - Interruption by the operator - ", "R ",
                              "status Interruption by the operator", "running 0"}));
        for (int i = 0; i < 3; ++i)
            QCOMPARE(lab.rec.resultColors.at(lab.rec.resultColors.size() - 1 - i), TColor(166, 112, 11));
        QCOMPARE(lab.table.RecordCount(), 3);
    }

    // A second trace started while one runs goes on beside it; both finish.
    // Stop then acts on the newer one only.
    void tracesSideBySide()
    {
        TLab lab(ShortTimeout);
        lab.controller.StartTrace(QStringLiteral("blackhole.orvik.test"));
        QTRY_VERIFY_WITH_TIMEOUT(lab.table.RecordCount() >= 2, 10000);
        lab.controller.StartTrace(QStringLiteral("dest.orvik.test"));
        QCOMPARE(lab.controller.RunningTraces(), 2);
        QTRY_COMPARE_WITH_TIMEOUT(lab.rec.ended, 2, 60000);
        QCOMPARE(lab.rec.results.count(QStringLiteral("Trace completed.")), 2);
        QCOMPARE(lab.table.RecordCount(), 33);
        QCOMPARE(lab.rec.statuses.count(QStringLiteral("Complete")), 2);

        lab.controller.StartTrace(QStringLiteral("blackhole.orvik.test"));
        lab.controller.StartTrace(QStringLiteral("dark.orvik.test"));
        const auto darkRows = [&lab] {
            int n = 0;
            for (int row = 0; row < lab.table.RecordCount(); ++row)
                n += field(lab.table, row, "ResultIPv4") == QLatin1String("203.0.113.60");
            return n;
        };
        QTRY_VERIFY_WITH_TIMEOUT(darkRows() >= 2, 10000);
        lab.controller.StopTrace();
        const int darkAtStop = darkRows();
        QTRY_COMPARE_WITH_TIMEOUT(lab.rec.ended, 4, 60000);
        QCOMPARE(darkRows(), darkAtStop);
        QCOMPARE(lab.rec.results.count(QStringLiteral("Trace completed.")), 3);
        QCOMPARE(lab.rec.results.constLast(), QStringLiteral("Trace completed."));
        QCOMPARE(lab.rec.statuses.constLast(), QStringLiteral("Complete"));
    }

    // The controller goes away while a probe is out (the program quits): its
    // destructor ends the trace, and no thread is left behind.
    void endsWithTheController()
    {
        {
            TLab lab(1000);
            lab.controller.StartTrace(QStringLiteral("blackhole.orvik.test"));
            QTRY_VERIFY_WITH_TIMEOUT(lab.table.RecordCount() >= 3, 20000);
            QCOMPARE(lab.controller.RunningTraces(), 1);
            QCOMPARE(traceThreads(), 1);
        }
        QCOMPARE(traceThreads(), 0);
    }
};

ORVIK_REGISTER_TEST(TestTraceLab)
#include "tst_tracelab.moc"
