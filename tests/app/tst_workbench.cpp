// The ping workbench without a window: bookkeeping, report and summary
// lines, table rows, the chart axis, ranges and the worker thread.
#include "MultiTest.h"
#include "support/BackgroundWorker.h"
#include "app/PingOutput.h"
#include "app/PingWorkbench.h"
#include "data/PingDataUnit.h"
#include "data/ResultTable.h"

#include <QLocale>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <atomic>

// Declaring these types as metatypes lets them be used as QTest data columns and read back with
// QFETCH.
Q_DECLARE_METATYPE(TPingAnswer)
Q_DECLARE_METATYPE(TPingViewOptions)
Q_DECLARE_METATYPE(TPaneLines)

namespace QTest {
// Used by QCOMPARE to print a mismatched pane line: its text in quotes with tabs written as \t,
// its colour as r,g,b and " bullet" when flagged; the qstrdup copy is freed by QTest.
template <>
inline char *toString(const TPaneLine &l)
{
    return qstrdup(QStringLiteral("\"%1\" (%2,%3,%4)%5")
                       .arg(QString(l.Text).replace('\t', "\\t"))
                       .arg(l.Color.r)
                       .arg(l.Color.g)
                       .arg(l.Color.b)
                       .arg(l.Bullet ? " bullet" : "")
                       .toUtf8()
                       .constData());
}
// A colour prints as its three components separated by commas.
template <>
inline char *toString(const TColor &c)
{
    return qstrdup(QByteArray::number(c.r) + ',' + QByteArray::number(c.g) + ',' + QByteArray::number(c.b));
}
} // namespace QTest

namespace {

// Distinct colours, so every line's role shows.
const TColor R(1, 1, 1), D(2, 2, 2), E(3, 3, 3), T(4, 4, 4), I(5, 5, 5);
const TPaneColors Colors{R, D, E, T, I};

// A one-packet answer from dest.orvik.test; a non-zero status changes only ErrorString and
// LastError, so the answer still has Count 1 and counts as received.
TPingAnswer reply(qint32 rtt, quint32 status = 0, const QString &ip = QStringLiteral("203.0.113.10"))
{
    TPingAnswer a;
    a.Count = 1;
    a.Address = QStringLiteral("dest.orvik.test");
    a.HostIP = ip;
    a.ErrorString = status == 0 ? QStringLiteral("Success") : QStringLiteral("Destination Host Unreachable");
    a.LastError = status;
    a.TTL = 128;
    a.RTT = rtt;
    return a;
}

// No packet came back: Count is 0, and HostIP and RTT keep their defaults, so nothing from this
// answer may replace the last reply's address or RTT.
TPingAnswer noReply(quint32 status, const QString &text)
{
    TPingAnswer a;
    a.Count = 0;
    a.Address = QStringLiteral("dest.orvik.test");
    a.ErrorString = text;
    a.LastError = status;
    a.TTL = 128;
    return a;
}

QStringList texts(const TPaneLines &lines)
{
    QStringList s;
    for (const TPaneLine &l : lines)
        s << l.Text;
    return s;
}

// Returns the colour of the first line with exactly this text; 99,99,99 is none of the five
// colours, so a missing line fails the comparison.
TColor colorOf(const TPaneLines &lines, const QString &text)
{
    for (const TPaneLine &l : lines)
        if (l.Text == text)
            return l.Color;
    return TColor(99, 99, 99);
}

// Run fields after one reply from dest, as the reports read them.
TPingRunFields afterReply()
{
    // Counters are reset, one ping begins at a fixed moment and a 12 ms reply is taken, so the
    // reports below can expect fixed date, time and RTT text.
    TPingRunFields f;
    f.ResetCounters();
    f.BeginPing(QDateTime(QDate(2024, 3, 9), QTime(7, 5, 3, 42)));
    f.TakeAnswer(reply(12));
    return f;
}

} // namespace

class TestWorkbench : public QObject {
    Q_OBJECT

private slots:
    // Each row gives the counters expected after one answer following ResetCounters, with an RTT
    // of 7 left by an earlier reply.
    void bookkeeping_data()
    {
        QTest::addColumn<TPingAnswer>("answer");
        QTest::addColumn<int>("received");
        QTest::addColumn<int>("errors");
        QTest::addColumn<int>("timeouts");
        QTest::addColumn<int>("rtt");
        QTest::addColumn<int>("minimum");
        QTest::addColumn<int>("maximum");
        QTest::addColumn<int>("errorCode");
        QTest::newRow("reply") << reply(20) << 1 << 0 << 0 << 20 << 20 << 20 << 0;
        // A 0 ms reply sets the RTT but leaves the extremes at their reset values, minimum 1000
        // and maximum 0.
        QTest::newRow("reply of 0 ms") << reply(0) << 1 << 0 << 0 << 0 << 1000 << 0 << 0;
        // A 1000 ms reply likewise leaves the maximum at 0, so only RTTs between those bounds move
        // the extremes.
        QTest::newRow("reply of 1000 ms") << reply(1000) << 1 << 0 << 0 << 1000 << 1000 << 0 << 0;
        // An error answer that still has a packet counts as received, with neither error nor
        // time-out, and its RTT of -1 is recorded as 0.
        QTest::newRow("error answer") << reply(-1, 11003) << 1 << 0 << 0 << 0 << 1000 << 0 << 0;
        // A time-out counts as an error and a time-out, keeps the earlier RTT of 7 and records its
        // status as the error code.
        QTest::newRow("time-out") << noReply(11010, "Request Timed Out") << 0 << 1 << 1 << 7 << 1000 << 0 << 11010;
        // Any other missing reply counts as an error but not as a time-out.
        QTest::newRow("bad destination") << noReply(11018, "Bad Destination") << 0 << 1 << 0 << 7 << 1000 << 0 << 11018;
    }

    void bookkeeping()
    {
        QFETCH(TPingAnswer, answer);
        TPingRunFields f;
        f.ResetCounters();
        // What the last reply before this ping left.
        f.ResultAddress = QStringLiteral("earlier.orvik.test");
        f.ResultIPv4 = QStringLiteral("192.0.2.7");
        f.ResultRTT = 7;
        f.BeginPing(QDateTime::currentDateTime());
        f.TakeAnswer(answer);

        QTEST(int(f.ReceivedPackets), "received");
        QTEST(int(f.TotalErrors), "errors");
        QTEST(int(f.TimeOutNo), "timeouts");
        QTEST(f.ResultRTT, "rtt");
        QTEST(f.MinTripTime, "minimum");
        QTEST(f.MaxTripTime, "maximum");
        QTEST(f.ErrorCode, "errorCode");
        // Every row expects exactly one sent packet, whatever the answer.
        QCOMPARE(f.SendPackets, 1u);
        QCOMPARE(f.ResultStatus, answer.ErrorString);
        // Count decides whether the answer's host IP is taken; without a packet the error message
        // is taken and the reply counter stays 0.
        if (answer.Count == 1) {
            QCOMPARE(f.ResultIPv4, answer.HostIP);
            QCOMPARE(f.TimeCount, 1);
        } else {
            // A ping without a reply keeps the last reply's values.
            QCOMPARE(f.ResultAddress, QStringLiteral("earlier.orvik.test"));
            QCOMPARE(f.ResultIPv4, QStringLiteral("192.0.2.7"));
            QCOMPARE(f.ErrorMsg, answer.ErrorString);
            QCOMPARE(f.TimeCount, 0);
        }
    }

    // An answer with an empty address records its address as "local"; ResetCounters is not needed
    // for this.
    void emptyAddressIsLocal()
    {
        TPingRunFields f;
        TPingAnswer a = reply(0, 0, QStringLiteral("127.0.0.1"));
        a.Address.clear();
        f.TakeAnswer(a);
        QCOMPARE(f.ResultAddress, QStringLiteral("local"));
    }

    void averageDropsFraction()
    {
        TPingRunFields f;
        f.ResetCounters();
        for (int rtt : {10, 11, 13})
            f.TakeAnswer(reply(rtt));
        // An error answer counts as a reply of 0 ms.
        f.ComputeAverage();
        // 10, 11 and 13 ms sum to 34, and 34 / 3 = 11.33 gives 11: the average drops the fraction.
        QCOMPARE(f.MidTripTime, 11);
        QVERIFY(texts(MonitoringSummaryTail(f, {}, Colors)).contains(QStringLiteral("RTT Average:\t11 ms")));
        f.TakeAnswer(reply(-1, 11003));
        f.ComputeAverage();
        // The error answer adds a reply of 0 ms, so 34 / 4 = 8.5 gives 8, while the minimum stays
        // 10 because the 0 ms reply never enters the extremes.
        QCOMPARE(f.MidTripTime, 8);
        QCOMPARE(f.MinTripTime, 10);

        // With no replies at all the average is 0 rather than a division by zero.
        TPingRunFields none;
        none.ResetCounters();
        none.ComputeAverage();
        QCOMPARE(none.MidTripTime, 0);
    }

    void progress()
    {
        TPingRunFields f;
        f.Ping_No = 2;
        // The text shows one less than Ping_No, so Ping_No 2 reads "1 of 100", and the percentage
        // is capped at 100 when Ping_No passes 100.
        QCOMPARE(f.MonitoringProgressText(), QStringLiteral("1 of 100"));
        QCOMPARE(f.MonitoringPercent(), 1);
        f.Ping_No = 250;
        QCOMPARE(f.MonitoringPercent(), 100);
        // The expected values fit index × 100 / (count − 1), rounded half to even: 1 of 9 gives
        // 100 / 8 = 12.5, rounded to 12, and 3 of 9 gives 37.5, rounded to 38; a list of one item
        // gives 100.
        QCOMPARE(ListPercent(0, 1), 100);
        QCOMPARE(ListPercent(0, 3), 0);
        QCOMPARE(ListPercent(1, 3), 50);
        QCOMPARE(ListPercent(1, 9), 12); // 12.5, half to even
        QCOMPARE(ListPercent(3, 9), 38); // 37.5
    }

    // With a non-zero timeout, the Timeout line takes the timeout colour; the error code and
    // message lines, and the closing empty line, take the error colour. The ping number shown is
    // the one passed in, 6, not Ping_No.
    void detailedReport()
    {
        TPingRunFields f = afterReply();
        f.PingTimeOut = 1000;
        f.ErrorCode = 11010;
        f.ErrorMsg = QStringLiteral("Request Timed Out");
        const TPaneLines lines = OrvikPingReport(f, {}, Colors, 6, QStringLiteral("dest.orvik.test"));
        const TPaneLines expected = {
            {"Ping No\t\t6", D},
            {"Date\t\t09.03.2024", D},
            {"Time\t\t07:05:03.042 ms", D},
            {"Timeout\t\t1000 ms", T},
            {"Packet size\t32 Byte", D},
            {"Status\t\tSuccess", D},
            {"Address\t\tdest.orvik.test", D},
            {"Address IP\t203.0.113.10", D},
            {"DNS\t\tdest.orvik.test", D},
            {"TTL\t\t128", D},
            {"Replay Time\t12 ms", D},
            {"Error code:\t11010", E},
            {"Error message:\tRequest Timed Out", E},
            {"", E},
        };
        QCOMPARE(lines, expected);
    }

    // Each row turns one view option off and names lines that must and must not appear.
    void detailedReportOptions_data()
    {
        QTest::addColumn<TPingViewOptions>("options");
        QTest::addColumn<QStringList>("present");
        QTest::addColumn<QStringList>("absent");
        TPingViewOptions masked;
        masked.ViewIPAddress = false;
        // Masking changes the tab count as well: the masked line has two tabs, the shown one a
        // single tab.
        QTest::newRow("masked") << masked << QStringList{"Address IP\t\t****.****.****.****"}
                                << QStringList{"Address IP\t203.0.113.10"};
        TPingViewOptions noDateTime;
        noDateTime.CurrentDate = noDateTime.CurrentTime = false;
        QTest::newRow("no date, no time") << noDateTime << QStringList{"Ping No\t\t1"}
                                          << QStringList{"Date\t\t09.03.2024", "Time\t\t07:05:03.042 ms"};
        TPingViewOptions noDns;
        noDns.DNSInformation = false;
        QTest::newRow("no DNS") << noDns << QStringList{"TTL\t\t128"} << QStringList{"DNS\t\tdest.orvik.test"};
        TPingViewOptions noSystem;
        noSystem.SystemInformation = false;
        // Without system information the Timeout and Packet size lines go, while Status stays.
        QTest::newRow("no system information") << noSystem << QStringList{"Status\t\tSuccess"}
                                               << QStringList{"Timeout\t\t1000 ms", "Packet size\t32 Byte"};
    }

    void detailedReportOptions()
    {
        QFETCH(TPingViewOptions, options);
        QFETCH(QStringList, present);
        QFETCH(QStringList, absent);
        const QStringList lines = texts(OrvikPingReport(afterReply(), options, Colors, 1, QStringLiteral("dest.orvik.test")));
        for (const QString &p : present)
            QVERIFY2(lines.contains(p), qPrintable(p));
        for (const QString &a : absent)
            QVERIFY2(!lines.contains(a), qPrintable(a));
    }

    void timeoutLineColour()
    {
        TPingRunFields f = afterReply();
        f.PingTimeOut = 0;
        // A zero timeout is not coloured as a timeout; the line keeps the plain colour D.
        QCOMPARE(colorOf(OrvikPingReport(f, {}, Colors, 1, {}), QStringLiteral("Timeout\t\t0 ms")), D);
    }

    // Rows vary the date, time and IP options and the error code; date and time share one line
    // when both are shown.
    void oneLineReport_data()
    {
        QTest::addColumn<bool>("date");
        QTest::addColumn<bool>("time");
        QTest::addColumn<bool>("viewIP");
        QTest::addColumn<int>("errorCode");
        QTest::addColumn<TPaneLines>("expected");
        const QString pinging = "Pinging dest.orvik.test [ 203.0.113.10 ] width 32 Bytes of data";
        QTest::newRow("reply") << true << true << true << 0
                               << TPaneLines{{"Date: 09.03.2024\tTime: 07:05:03.042 ms", D},
                                             {pinging, D},
                                             {"Replay from 203.0.113.10  TTL = 128  Replay time 12 ms", D},
                                             {"", D}};
        QTest::newRow("masked, time only") << false << true << false << 0
                                           << TPaneLines{{"Time: 07:05:03.042 ms", D},
                                                         {pinging, D},
                                                         {"Replay from ****.****.****.****  TTL = 128  Replay time 12 ms", D},
                                                         {"", D}};
        // With an error code, the Pinging and Replay lines give way to one error line in the error
        // colour, and the closing empty line takes that colour too.
        QTest::newRow("time-out, no date or time")
            << false << false << true << 11010
            << TPaneLines{{"Ping error 11010 [ Request Timed Out ]", E}, {"", E}};
        // A date line shown before an error line keeps the plain colour.
        QTest::newRow("time-out, date only")
            << true << false << true << 11010
            << TPaneLines{{"Date: 09.03.2024", D}, {"Ping error 11010 [ Request Timed Out ]", E}, {"", E}};
    }

    void oneLineReport()
    {
        QFETCH(bool, date);
        QFETCH(bool, time);
        QFETCH(bool, viewIP);
        QFETCH(int, errorCode);
        QFETCH(TPaneLines, expected);
        TPingRunFields f = afterReply();
        if (errorCode) {
            f.ErrorCode = errorCode;
            f.ErrorMsg = QStringLiteral("Request Timed Out");
        }
        TPingViewOptions o;
        o.CurrentDate = date;
        o.CurrentTime = time;
        o.ViewIPAddress = viewIP;
        QCOMPARE(StandardPingReport(f, o, Colors), expected);
        // PingReport must give the same lines as StandardPingReport for these options.
        QCOMPARE(PingReport(f, o, Colors, 1, {}), expected);
    }

    void summary_data()
    {
        QTest::addColumn<bool>("viewIP");
        QTest::addColumn<QString>("ipv4Line");
        QTest::addColumn<QString>("ipv6Line");
        // The IPv6 line is the IPv4-mapped form: 203, 0, 113 and 10 in hex give cb00:710a. Masked,
        // it is written with capitals, FFFF, unlike the lower case in the table rows.
        QTest::newRow("shown") << true << "IPv4 Address:\t203.0.113.10" << "IPv6 Address:\t0:0:0:0:0:ffff:cb00:710a";
        QTest::newRow("masked") << false << "IPv4 Address:\t****.****.****.****"
                                << "IPv6 Address:\t0:0:0:0:0:FFFF:****:****";
    }

    // Two pings, a 12 ms reply then a time-out, give 2 sent, 1 received, 1 error and 1 time-out;
    // the time-out leaves minimum, maximum and average at 12. ClassifyResult must run before the
    // head is built, since the class lines come from it.
    void summary()
    {
        QFETCH(bool, viewIP);
        QFETCH(QString, ipv4Line);
        QFETCH(QString, ipv6Line);
        TPingRunFields f = afterReply();
        f.BeginPing(QDateTime::currentDateTime());
        f.TakeAnswer(noReply(11010, QStringLiteral("Request Timed Out")));
        f.StartTime = QStringLiteral("07:05:03.042 ms");
        f.EndTime = QStringLiteral("07:06:00.001 ms");
        TPingViewOptions o;
        o.ViewIPAddress = viewIP;
        ClassifyResult(f);
        f.ComputeAverage();
        // The test date is formatted with the system locale's short format, so the expected line
        // is built the same way rather than fixed.
        const QDate today(2024, 3, 9);
        const TPaneLines lines = MonitoringSummaryHead(f, o, Colors, today, QStringLiteral("dest.orvik.test"))
                                 + ResultLines({QStringLiteral("Country code:\tXX")}, Colors)
                                 + MonitoringSummaryTail(f, o, Colors);
        const QStringList expected = {
            "", "ORVIK-PING ANALYZE RESULTS", "(version 1.00.00.02)", "",
            "Test Date:\t" + QLocale::system().toString(today, QLocale::ShortFormat),
            "Start Time:\t07:05:03.042 ms", "End Time:\t\t07:06:00.001 ms", "Host:\t\tdest.orvik.test",
            ipv4Line, ipv6Line, "", "ADDRESS CLASS INFORMATION:", "",
            "Network class:\tC", "Size of network:\t24", "Size of rest:\t8",
            "Start address:\t192.0.0.0", "End address:\t223.255.255.255", "Subnet mask:\t255.255.255.0",
            "CIDR notation:\t/24", "", "DNS:\t\tdest.orvik.test", "Country code:\tXX",
            "Timeout:\t\t1000 ms", "Packet size:\t32 Byte", "", "Approximate Trip Time Results:", "",
            "RTT Minimum:\t12 ms", "RTT Maximum:\t12 ms", "RTT Average:\t12 ms", "",
            "Send Packets:\t2", "Received Packets:\t1", "", "Total errors:\t1", "Total Timeout:\t1",
            "Jitter Average:\t0 ms", "RTT Deviation:\t0 ms",
        };
        QCOMPARE(texts(lines), expected);
        // Only the address class lines and the RTT minimum, maximum and average lines are
        // bulleted; "RTT M" matches both Minimum and Maximum.
        for (const TPaneLine &l : lines) {
            const bool bullet = l.Text.startsWith(QLatin1String("Network class")) || l.Text.startsWith(QLatin1String("Size of"))
                                || l.Text.startsWith(QLatin1String("Start address")) || l.Text.startsWith(QLatin1String("End address"))
                                || l.Text.startsWith(QLatin1String("Subnet mask")) || l.Text.startsWith(QLatin1String("CIDR"))
                                || l.Text.startsWith(QLatin1String("RTT M")) || l.Text.startsWith(QLatin1String("RTT A"));
            QVERIFY2(l.Bullet == bullet, qPrintable(l.Text));
        }
        QCOMPARE(colorOf(lines, QStringLiteral("Total errors:\t1")), E);
        QCOMPARE(colorOf(lines, QStringLiteral("Total Timeout:\t1")), T);
        QCOMPARE(colorOf(lines, QStringLiteral("Host:\t\tdest.orvik.test")), R);
    }

    // Each row lists RTTs in order, and the expected jitter and deviation follow from them.
    void spread_data()
    {
        QTest::addColumn<QList<int>>("rtts"); // -1: a time-out
        QTest::addColumn<QString>("jitter");
        QTest::addColumn<QString>("deviation");
        // Jitter is the mean of successive differences, (2 + 1) / 2 = 1.5; deviation around the
        // mean of 11 is √((1 + 1 + 0) / 3) ≈ 0.816.
        QTest::newRow("three replies") << QList<int>{10, 12, 11} << "1.5" << "0.816";
        // The time-out is skipped, so 10 and 14 differ by 4; around their mean of 12, the
        // deviation is √((4 + 4) / 2) = 2.
        QTest::newRow("time-out between") << QList<int>{10, -1, 14} << "4" << "2";
        QTest::newRow("one reply") << QList<int>{7} << "0" << "0";
        QTest::newRow("none") << QList<int>{-1, -1} << "0" << "0";
    }

    void spread()
    {
        QFETCH(QList<int>, rtts);
        QFETCH(QString, jitter);
        QFETCH(QString, deviation);
        TPingRunFields f;
        f.ResetCounters();
        for (int rtt : rtts)
            f.TakeAnswer(rtt < 0 ? noReply(11010, QStringLiteral("Request Timed Out")) : reply(rtt));
        f.ComputeAverage();
        const TPaneLines tail = MonitoringSummaryTail(f, {}, Colors);
        // Jitter is the second-to-last line of the tail and deviation the last, in the info
        // colour.
        QCOMPARE(tail.at(tail.size() - 2).Text, "Jitter Average:\t" + jitter + " ms");
        QCOMPARE(tail.last().Text, "RTT Deviation:\t" + deviation + " ms");
        QCOMPARE(tail.last().Color, Colors.Info);
    }

    // With only a failed ping, the extremes keep their reset values, 1000 and 0, and the average
    // is 0.
    void summaryWithoutReplies()
    {
        TPingRunFields f;
        f.ResetCounters();
        f.TakeAnswer(noReply(11018, QStringLiteral("Bad Destination")));
        f.ComputeAverage();
        TPingViewOptions o;
        o.SystemInformation = false;
        o.DNSInformation = false;
        const TPaneLines tail = MonitoringSummaryTail(f, o, Colors);
        const QStringList t = texts(tail);
        QVERIFY(t.contains(QStringLiteral("RTT Minimum:\t1000 ms")));
        QVERIFY(t.contains(QStringLiteral("RTT Maximum:\t0 ms")));
        QVERIFY(t.contains(QStringLiteral("RTT Average:\t0 ms")));
        // With system information off, the tail has no Timeout line.
        QVERIFY(!t.join('\n').contains(QLatin1String("Timeout:\t\t")));
        // A time-out count of 0 keeps the plain colour; the summary above shows a count of 1 in
        // the timeout colour.
        QCOMPARE(colorOf(tail, QStringLiteral("Total Timeout:\t0")), D);
        QCOMPARE(colorOf(tail, QStringLiteral("Total errors:\t1")), E);
        // With DNS information off, the head has no DNS line.
        QVERIFY(!texts(MonitoringSummaryHead(f, o, Colors, QDate::currentDate(), {})).join('\n').contains(QLatin1String("DNS:")));
    }

    void rows_data()
    {
        QTest::addColumn<bool>("viewIP");
        QTest::addColumn<QString>("ipv4");
        QTest::addColumn<QString>("ipv6");
        QTest::newRow("shown") << true << "203.0.113.10" << "0:0:0:0:0:ffff:cb00:710a";
        QTest::newRow("masked") << false << "****.****.****.****" << "0:0:0:0:0:ffff:****:****";
    }

    // Each AddPingResultsToDatabase call appends a row and then advances the fields: Ping_No goes
    // from 1 to 3 after two rows, and the error code and message are reset to 0 and "N/A", so the
    // second row's error comes only from the TakeAnswer in between.
    void rows()
    {
        QFETCH(bool, viewIP);
        QFETCH(QString, ipv4);
        QFETCH(QString, ipv6);
        TPingViewOptions o;
        o.ViewIPAddress = viewIP;
        TResultTable pings(QStringLiteral("PingDataSet"), TPingDataModule::PingFields());
        TPingRunFields f = afterReply();
        f.Ping_No = 1;
        const QDateTime now(QDate(2024, 3, 9), QTime(8, 0, 0, 5));
        QVERIFY(AddPingResultsToDatabase(pings, f, o, now));
        f.BeginPing(now);
        f.TakeAnswer(noReply(11010, QStringLiteral("Request Timed Out")));
        QVERIFY(AddPingResultsToDatabase(pings, f, o, now));
        QCOMPARE(pings.RecordCount(), 2);
        QCOMPARE(f.Ping_No, 3);
        QCOMPARE(f.ErrorCode, 0);
        QCOMPARE(f.ErrorMsg, QStringLiteral("N/A"));
        const auto ping = [&pings](int row, const char *field) {
            return pings.Value(row, pings.FieldIndex(QLatin1String(field)));
        };
        QCOMPARE(ping(0, "No").toInt(), 1);
        QCOMPARE(ping(1, "No").toInt(), 2);
        // The table's IPv4 column follows the view option, so the masked row stores stars.
        QCOMPARE(ping(0, "IPv4Address").toString(), ipv4);
        QCOMPARE(ping(0, "ErrorMsg").toString(), QStringLiteral("N/A"));
        QCOMPARE(ping(1, "ErrorCode").toInt(), 11010);
        QCOMPARE(ping(1, "ErrorMsg").toString(), QStringLiteral("Request Timed Out"));
        // The time-out keeps the last RTT, so the second row still stores 12.
        QCOMPARE(ping(1, "ReplayTime").toInt(), 12);
        QCOMPARE(ping(1, "Date").toString(), QStringLiteral("09.03.2024"));
        QCOMPARE(ping(1, "Time").toString(), QStringLiteral("08:00:00.005 ms"));

        // The address row sums the whole run: two sent, one received, one error, one time-out, and
        // an average of 12 in the field named "Averange".
        TResultTable addresses(QStringLiteral("AddressDataSet"), TPingDataModule::AddressFields());
        ClassifyResult(f);
        f.ComputeAverage();
        TGeoFields geo;
        geo.CountryCode = QStringLiteral("XX");
        geo.Latitude = QStringLiteral("1.5");
        QVERIFY(AddAddressToDatabase(addresses, f, o, QStringLiteral("dest.orvik.test"), geo, now));
        const auto address = [&addresses](const char *field) {
            return addresses.Value(0, addresses.FieldIndex(QLatin1String(field)));
        };
        QCOMPARE(address("No").toInt(), 1);
        QCOMPARE(address("URL").toString(), QStringLiteral("dest.orvik.test"));
        QCOMPARE(address("IPv4Address").toString(), ipv4);
        QCOMPARE(address("IPv6Address").toString(), ipv6);
        QCOMPARE(address("NetworkClass").toString(), QStringLiteral("C"));
        QCOMPARE(address("DNS").toString(), QStringLiteral("dest.orvik.test"));
        QCOMPARE(address("SendPackets").toInt(), 2);
        QCOMPARE(address("ReceivedPackets").toInt(), 1);
        QCOMPARE(address("TotalErrors").toInt(), 1);
        QCOMPARE(address("TotalTimeout").toInt(), 1);
        QCOMPARE(address("Averange").toInt(), 12);
        QCOMPARE(address("CountryCode").toString(), QStringLiteral("XX"));
        QCOMPARE(address("AddressLatitude").toString(), QStringLiteral("1.5"));
        // Note is set by nothing here and stays null.
        QVERIFY(address("Note").isNull());
    }

    // The axis starts at 0 to 60 and scrolls one point at a time.
    void chartAxis()
    {
        // x is the next point's position, advanced by each call; the axis starts at 0 to 60.
        TScrollingAxis axis;
        double x = 0;
        for (int i = 0; i < 60; ++i)
            PingProcessGraph(x, i, axis);
        QCOMPARE(axis.Minimum, 0.0);
        QCOMPARE(axis.Maximum, 60.0);
        QPointF last;
        for (int i = 60; i < 70; ++i)
            last = PingProcessGraph(x, 5, axis);
        // Each call returns the point at the current x before advancing it, so the tenth extra
        // point is (69, 5) and x ends at 70, while both ends of the axis have moved up by one per
        // extra point, to 10 and 70.
        QCOMPARE(last, QPointF(69, 5));
        QCOMPARE(x, 70.0);
        QCOMPARE(axis.Minimum, 10.0);
        QCOMPARE(axis.Maximum, 70.0);
    }

    void stripScheme_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("pinged");
        QTest::newRow("http") << "http://dest.orvik.test" << "dest.orvik.test";
        QTest::newRow("https") << "https://dest.orvik.test" << "dest.orvik.test";
        // Only lower-case schemes are removed.
        QTest::newRow("capitals stay") << "HTTPS://dest.orvik.test" << "HTTPS://dest.orvik.test";
        QTest::newRow("both, in order") << "http://https://dest.orvik.test" << "dest.orvik.test";
        QTest::newRow("only at the start") << "dest.orvik.test/http://" << "dest.orvik.test/http://";
        QTest::newRow("empty") << "" << "";
    }

    void stripScheme()
    {
        QFETCH(QString, text);
        QTEST(StripScheme(text), "pinged");
    }

    void addressLists()
    {
        QCOMPARE(CleanAddressList(QStringLiteral("HTTP://www.Lab-Host.orvik.test\r\nhttps://WWW.dest.orvik.test\n")),
                 QStringLiteral("Lab-Host.orvik.test\ndest.orvik.test\n"));
        QCOMPARE(ListLines(QString()), QStringList());
        // One trailing newline gives no empty last item, but an empty line inside is kept, and an
        // empty text gives an empty list.
        QCOMPARE(ListLines(QStringLiteral("a\nb\n")), (QStringList{"a", "b"}));
        QCOMPARE(ListLines(QStringLiteral("a\n\nb")), (QStringList{"a", "", "b"}));
    }

    void ranges_data()
    {
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("end");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<qint64>("count");
        QTest::addColumn<QStringList>("first");
        // The count includes both ends.
        QTest::newRow("three") << "192.0.2.1" << "192.0.2.3" << true << qint64(3)
                               << QStringList{"192.0.2.1", "192.0.2.2", "192.0.2.3"};
        // Spaces around an address are trimmed.
        QTest::newRow("one") << "192.0.2.9" << " 192.0.2.9 " << true << qint64(1) << QStringList{"192.0.2.9"};
        // An end below the start is still valid but counts nothing.
        QTest::newRow("end below start") << "192.0.2.3" << "192.0.2.1" << true << qint64(0) << QStringList();
        QTest::newRow("across the sign") << "127.255.255.255" << "128.0.0.0" << true << qint64(0) << QStringList();
        QTest::newRow("above the sign") << "128.0.0.0" << "128.0.0.1" << true << qint64(2)
                                        << QStringList{"128.0.0.0", "128.0.0.1"};
        QTest::newRow("over an octet") << "192.0.2.255" << "192.0.3.0" << true << qint64(2)
                                       << QStringList{"192.0.2.255", "192.0.3.0"};
        QTest::newRow("not an address") << "192.0.2.1" << "dest.orvik.test" << false << qint64(0) << QStringList();
        QTest::newRow("largest allowed") << "10.0.0.0" << "10.255.255.255" << true << qint64(RangeRefuseLimit)
                                         << QStringList();
        QTest::newRow("whole positive half") << "0.0.0.0" << "127.255.255.255" << true << qint64(0x80000000LL)
                                             << QStringList();
    }

    void ranges()
    {
        QFETCH(QString, start);
        QFETCH(QString, end);
        QFETCH(qint64, count);
        QFETCH(QStringList, first);
        const TAddressRange r = ParseAddressRange(start, end);
        QTEST(r.Valid, "valid");
        QCOMPARE(r.Count, count);
        if (!r.Valid)
            QVERIFY(r.Error.contains(QLatin1String("does not translate into a valid IP")));
        // Expansion is checked only for small counts, where it also gives an empty list for the
        // invalid and empty ranges.
        if (count <= 3)
            QCOMPARE(ExpandRange(r), first);
    }

    // Jobs run one at a time off the calling thread, results come back in
    // order on it, and Cancel drops what is still out.
    void backgroundWorker()
    {
        // inside counts the jobs running at once and most the highest count reached, so a peak of
        // 1 shows the jobs ran one at a time; offMain stays true only if every job ran off the
        // main thread.
        TBackgroundWorker worker;
        std::atomic<int> inside{0};
        std::atomic<int> most{0};
        QList<int> applied;
        QThread *const main = QThread::currentThread();
        bool offMain = true;
        const auto job = [&](int n) {
            return std::function<int()>([&, n] {
                const int now = ++inside;
                most = qMax(most.load(), now);
                offMain = offMain && QThread::currentThread() != main;
                QThread::msleep(30);
                --inside;
                return n;
            });
        };
        const std::function<void(int)> apply = [&](int n) {
            // Each result is applied on the thread that called Run.
            QCOMPARE(QThread::currentThread(), main);
            applied << n;
        };
        for (int n = 1; n <= 3; ++n)
            worker.Run<int>(job(n), apply);
        // All three jobs are still pending right after the calls, because results come back only
        // through the event loop.
        QCOMPARE(worker.Pending(), 3);
        QTRY_COMPARE(applied, (QList<int>{1, 2, 3}));
        QCOMPARE(most.load(), 1);
        QVERIFY(offMain);

        worker.Run<int>(job(4), apply);
        // Cancel drops job 4, so its result never shows in applied, while job 5, queued after
        // Cancel, runs and is applied.
        worker.Cancel();
        worker.Run<int>(job(5), apply);
        QTRY_COMPARE(worker.Running(), 0);
        QCOMPARE(applied, (QList<int>{1, 2, 3, 5}));
    }

    // A detached job runs after the jobs before it, even when Cancel and the
    // worker's end come first: its owner may go before a connection is closed.
    void detachedJobOutlivesTheWorker()
    {
        // closed is set by the detached job; cancelledRan would be set only if the cancelled job
        // ran.
        std::atomic<bool> closed{false};
        std::atomic<bool> cancelledRan{false};
        {
            TBackgroundWorker worker;
            // The first job sleeps 100 ms, so the detached job queued after it still has to wait
            // when Cancel and the end of this scope come first.
            worker.Run<int>([] { QThread::msleep(100); return 1; }, [](int) {});
            worker.Run<int>([&] { cancelledRan = true; return 2; }, [](int) {});
            worker.RunDetached([&] { QThread::msleep(100); closed = true; });
            worker.Cancel();
        }
        QTRY_VERIFY(closed.load());
        // The job queued before Cancel and still waiting never ran, while the detached one ran
        // after the worker was gone.
        QVERIFY(!cancelledRan.load());
        QTest::qWait(100); // the thread object is deleted from the event loop once its thread ended
    }
};

ORVIK_REGISTER_TEST(TestWorkbench)
#include "tst_workbench.moc"
