// Status-record pings: transcript, statistics and sink calls over scripted
// status records, the queued sink across threads, and real runs in the lab.
#include "MultiTest.h"
#include "PingTestSupport.h"

#include "ping/Orvik_Ping.h"
#include "ping/QueuedStatusPingSink.h"
#include "ping/StandardPing.h"
#include "support/Orvik_Net.h"

#include <QRegularExpression>
#include <QTest>
#include <QThread>
#include <thread>

namespace {

// Every sink call as one line of text, in order; dates and times replaced by
// <date> and <time>.
class RecordingSink : public IStatusPingSink {
public:
    // Each line is recorded and also handed to Orvik_Net::WriteReport with Pane. Only the
    // transcript test sets Pane; the other tests leave it null.
    void TranscriptLine(const QString &Line) override
    {
        add(QStringLiteral("line ") + Line);
        Orvik_Net::WriteReport(Pane, Line);
    }
    void ClearTranscript() override { add(QStringLiteral("clear")); }
    void SetResultIPv4(const QString &Address) override { add(QStringLiteral("ipv4 ") + Address); }
    void AddReplyBar(int Value, const QString &Label, TColor Color) override
    {
        // The label is the reply's 1-based request number. In the transcript run, the third
        // request gives "bar 30 3 128,128,128". The colour is flattened to r,g,b so one string
        // comparison covers it.
        add(QStringLiteral("bar %1 %2 %3,%4,%5").arg(Value).arg(Label).arg(Color.r).arg(Color.g).arg(Color.b));
    }
    void SetPacketCounts(const QString &Sent, const QString &Received, const QString &Lost) override
    {
        // The multi-argument arg fills all three placeholders in one pass, so a value that holds
        // "%1" is not substituted again.
        add(QStringLiteral("labels %1 %2 %3").arg(Sent, Received, Lost));
    }
    void SetRoundTripResults(const QString &Min, const QString &Max, const QString &Averange, const QString &Date,
                             const QString &Time) override
    {
        // The fields are joined with '|' rather than spaces because each value carries its own
        // unit, for example "10 ms|30 ms|20 ms|<date>|<time> ms".
        add(QStringLiteral("results %1|%2|%3|%4|%5").arg(Min, Max, Averange, Date, Time));
    }
    void SetProbeBar(int Index, int Value) override { add(QStringLiteral("tracebar %1 %2").arg(Index).arg(Value)); }
    void AddAveragePoint(int X, int Y) override { add(QStringLiteral("point %1 %2").arg(X).arg(Y)); }

    // The calls of one kind ("line", "bar", ...) without their kind.
    QStringList of(const QString &kind) const
    {
        // Matching on the kind plus a space keeps the kinds apart: of("bar") skips "tracebar 0
        // 15". An empty transcript line, stored as "line ", comes back as an empty string.
        QStringList found;
        for (const QString &c : calls)
            if (c.startsWith(kind + u' '))
                found << c.mid(kind.size() + 1);
        return found;
    }

    // Every sink call, in the order it arrived, after add() has masked dates and times.
    QStringList calls;
    IRichPane *Pane = nullptr; // where the lines are also written
    // Set once any call arrives on a thread other than the application's. queuedSink checks that
    // it stays false.
    bool offMainThread = false;

private:
    void add(QString call)
    {
        // The patterns are dd.dd.dddd and dd:dd:dd.ddd, compiled once. Masking them keeps the
        // expected lists independent of when the test runs.
        static const QRegularExpression date(QStringLiteral(R"(\b\d\d\.\d\d\.\d{4}\b)"));
        static const QRegularExpression time(QStringLiteral(R"(\b\d\d:\d\d:\d\d\.\d{3}\b)"));
        call.replace(date, QStringLiteral("<date>")).replace(time, QStringLiteral("<time>"));
        // qApp->thread() is the thread the application object lives on; the test slots run there.
        if (QThread::currentThread() != qApp->thread())
            offMainThread = true;
        calls << call;
    }
};

// Status records from a script of words: a number is a reply after that
// many ms, T a time-out, U "host unreachable" from r2, X a code without a
// text, N a request without status, - no record at all.
struct ScriptedQuery {
    // One word per request, in request order.
    QStringList script;
    // One entry per call to the query, so its size is the number of requests actually sent.
    QStringList asked; // "<address> <size>" of each request
    // Called with the zero-based request index before the word is read. cancel uses it to raise
    // the stop flag while request 1 is in flight.
    std::function<void(int)> onRequest;

    // The returned query captures this, so the ScriptedQuery must outlive every ping that uses the
    // query.
    TPingStatusQuery query()
    {
        return [this](const QString &address, quint16 size) -> std::optional<TPingStatus> {
            // The index is taken before appending, so the first request reads word 0.
            const int i = int(asked.size());
            asked << QStringLiteral("%1 %2").arg(address).arg(size);
            if (onRequest)
                onRequest(i);
            // QStringList::value gives an empty string past the end of the script. An empty word
            // falls through to the reply branch, and toInt gives 0.
            const QString word = script.value(i);
            TPingStatus s;
            // This default source address applies to every word except N, which returns a fresh
            // status without it. That is why the "no status" row expects the host name after
            // "Reply from".
            s.ProtocolAddress = QStringLiteral("203.0.113.10");
            if (word == u'-')
                return std::nullopt;
            if (word == u'N')
                return TPingStatus{};
            if (word == u'T') {
                s.StatusCode = 11010;
            } else if (word == u'U') {
                s.StatusCode = 11003;
                s.ProtocolAddress = QStringLiteral("198.51.100.10");
            } else if (word == u'X') {
                s.StatusCode = 11019;
            } else {
                // A reply echoes the requested size, so the transcript's "Bytes =" value follows
                // the size argument. The fixed TTL of 62 is the one every expected reply line
                // shows.
                s.StatusCode = 0;
                s.ResponseTime = word.toInt();
                s.ReplySize = size;
                s.TimeToLive = 62;
            }
            return s;
        };
    }
};

// Skipping empty parts makes an empty text give an empty script.
QStringList words(const char *text) { return QString::fromLatin1(text).split(u' ', Qt::SkipEmptyParts); }

// The lines between the heading and the statistics.
QStringList replyLines(const RecordingSink &sink)
{
    // The first three transcript lines are the date line, the "Pinging" line and a blank.
    QStringList lines = sink.of(QStringLiteral("line"));
    lines = lines.mid(3);
    const qsizetype end = lines.indexOf(QStringLiteral("Ping statistics for dest.orvik.test:"));
    // The cut stops before the blank line that precedes the statistics heading. With one reply,
    // the lines after the drop are [reply, "", heading, ...], end is 2, and mid(0, 1) keeps just
    // the reply. With no record, end is 1 and nothing is kept.
    return end < 0 ? lines : lines.mid(0, end - 1);
}

} // namespace

// Each private slot is a QtTest case. A slot ending in _data supplies the rows for the slot of the
// same name.
class TestStandardPing : public QObject {
    Q_OBJECT
private slots:
    void transcript()
    {
        TLinePane pane;
        ScriptedQuery q{words("10 20 30 T"), {}, {}};
        RecordingSink sink;
        sink.Pane = &pane;
        // Options are a cancel flag (none here) and the status query. The scripted query stands in
        // for the network.
        QVERIFY(StandardPing(QStringLiteral("dest.orvik.test"), 4, 32, sink, {nullptr, q.query()}));

        // The time-out gets a line but no ipv4 or bar call. Loss is 1 of 4, shown as 25%. The
        // average is (10+20+30)/3 = 20. The labels call follows the Packets line, and the results
        // call comes last, after two blank lines.
        const QStringList expected = {
            "clear",
            "line Date: <date>\tTime: <time> ms",
            "line Pinging dest.orvik.test with 32 bytes of data:",
            "line ",
            "line Reply from 203.0.113.10: Bytes = 32 Time = 10 ms TTL = 62",
            "ipv4 203.0.113.10",
            "bar 10 1 128,128,128",
            "line Reply from 203.0.113.10: Bytes = 32 Time = 20 ms TTL = 62",
            "ipv4 203.0.113.10",
            "bar 20 2 128,128,128",
            "line Reply from 203.0.113.10: Bytes = 32 Time = 30 ms TTL = 62",
            "ipv4 203.0.113.10",
            "bar 30 3 128,128,128",
            "line Reply from 203.0.113.10: Request Timed Out",
            "line ",
            "line Ping statistics for dest.orvik.test:",
            "line Packets: Sent = 4, Received = 3, Lost = 1 [ 25% loss ]",
            "labels 4 3 25%",
            "line ",
            "line Approximate round trip times in milli-seconds:",
            "line Minimum = 10 ms, Maximum = 30 ms, Average = 20 ms",
            "line ",
            "line ",
            "results 10 ms|30 ms|20 ms|<date>|<time> ms",
        };
        QCOMPARE(sink.calls, expected);
        // Each of the four requests went to the host name with the requested size.
        QCOMPARE(q.asked, QStringList(4, QStringLiteral("dest.orvik.test 32")));

        // The lines as the main window writes them into its pane: grey, each
        // followed by a scroll to the end.
        QCOMPARE(pane.lines.size(), sink.of(QStringLiteral("line")).size());
        // One scroll to the end per written line.
        QCOMPARE(pane.scrolls, pane.lines.size());
        for (const TLinePane::Line &l : pane.lines)
            QCOMPARE(l.color, TColor(128, 128, 128));
    }

    // The record is one script word. Received is 0 or 1 and drives the expected Packets line.
    void replyLine_data()
    {
        QTest::addColumn<QString>("record");
        QTest::addColumn<QString>("line"); // empty: no line
        QTest::addColumn<int>("received");

        QTest::newRow("reply") << "25" << "Reply from 203.0.113.10: Bytes = 32 Time = 25 ms TTL = 62" << 1;
        // A 0 ms reply is written as "Time =< 1 ms".
        QTest::newRow("under 1 ms") << "0" << "Reply from 203.0.113.10: Bytes = 32 Time =< 1 ms TTL = 62" << 1;
        QTest::newRow("time-out") << "T" << "Reply from 203.0.113.10: Request Timed Out" << 0;
        QTest::newRow("error answer") << "U" << "Reply from 198.51.100.10: Destination Host Unreachable" << 0;
        QTest::newRow("code without text") << "X" << "Reply from 203.0.113.10: Unknow" << 0;
        QTest::newRow("no status") << "N" << "Reply from dest.orvik.test: Error processing request" << 0;
        // With no record at all, no reply line is written, yet the request still counts as sent
        // and lost.
        QTest::newRow("no record") << "-" << "" << 0;
    }

    void replyLine()
    {
        QFETCH(QString, record);
        QFETCH(QString, line);
        QFETCH(int, received);

        ScriptedQuery q{{record}, {}, {}};
        RecordingSink sink;
        // The return value is not checked here; only the transcript is.
        StandardPing(QStringLiteral("dest.orvik.test"), 1, 32, sink, {nullptr, q.query()});
        QCOMPARE(replyLines(sink), line.isEmpty() ? QStringList() : QStringList{line});
        // For received 1 the expected line reads "Received = 1, Lost = 0 [ 0% loss ]". For 0 it
        // reads "Received = 0, Lost = 1 [ 100% loss ]".
        QVERIFY(sink.of(QStringLiteral("line")).contains(QStringLiteral("Packets: Sent = 1, Received = %1, Lost = %2 [ %3% loss ]")
                                                             .arg(received)
                                                             .arg(1 - received)
                                                             .arg(100 * (1 - received))));
    }

    // The rows pin rounding to the even neighbour for halves: 12.5% becomes 12, 37.5% becomes 38,
    // an average of 12.5 becomes 12, and 13.5 becomes 14.
    void statistics_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("packets");
        QTest::addColumn<QString>("labels");
        QTest::addColumn<QString>("roundTrip"); // min max average; empty: no round-trip block
        QTest::addColumn<QStringList>("bars");  // "value label"

        QTest::newRow("8, one lost: 12.5 % to 12")
            << 8 << "5 5 5 5 5 5 5 T" << "Sent = 8, Received = 7, Lost = 1 [ 12% loss ]" << "8 7 12%" << "5 5 5"
            << QStringList{"5 1", "5 2", "5 3", "5 4", "5 5", "5 6", "5 7"};
        // Bar labels are request numbers, not reply numbers. Replies at requests 1, 3, 5, 6 and 8
        // give labels 1, 3, 5, 6 and 8.
        QTest::newRow("8, three lost: 37.5 % to 38")
            << 8 << "5 T 5 T 5 5 T 5" << "Sent = 8, Received = 5, Lost = 3 [ 38% loss ]" << "8 5 38%" << "5 5 5"
            << QStringList{"5 1", "5 3", "5 5", "5 6", "5 8"};
        // N and - both count as lost: 2 of 3 is 66.7%, shown as 67%. The only reply is request 3,
        // hence bar "10 3".
        QTest::newRow("no status and no record are lost")
            << 3 << "N - 10" << "Sent = 3, Received = 1, Lost = 2 [ 67% loss ]" << "3 1 67%" << "10 10 10"
            << QStringList{"10 3"};
        // The 0 ms reply gets no bar and does not set the minimum, so the minimum is 10. It still
        // counts toward the average: (0+10+20)/3 = 10.
        QTest::newRow("first under 1 ms: minimum not yet set")
            << 3 << "0 10 20" << "Sent = 3, Received = 3, Lost = 0 [ 0% loss ]" << "3 3 0%" << "10 20 10"
            << QStringList{"10 2", "20 3"};
        // When every reply is under 1 ms, the round-trip block is still written, with all zeros
        // and no bars.
        QTest::newRow("all under 1 ms") << 3 << "0 0 0" << "Sent = 3, Received = 3, Lost = 0 [ 0% loss ]"
                                        << "3 3 0%" << "0 0 0" << QStringList();
        QTest::newRow("average 12.5 to 12") << 2 << "10 15" << "Sent = 2, Received = 2, Lost = 0 [ 0% loss ]"
                                            << "2 2 0%" << "10 15 12" << QStringList{"10 1", "15 2"};
        QTest::newRow("average 13.5 to 14") << 2 << "13 14" << "Sent = 2, Received = 2, Lost = 0 [ 0% loss ]"
                                            << "2 2 0%" << "13 14 14" << QStringList{"13 1", "14 2"};
        // With no reply, the round-trip block and the results call are both left out.
        QTest::newRow("all time out") << 3 << "T T T" << "Sent = 3, Received = 0, Lost = 3 [ 100% loss ]"
                                      << "3 0 100%" << "" << QStringList();
        QTest::newRow("count 0 sends nothing") << 0 << "" << "Sent = 0, Received = 0, Lost = 0 [ 0% loss ]"
                                               << "0 0 0%" << "" << QStringList();
    }

    void statistics()
    {
        QFETCH(int, count);
        QFETCH(QString, script);
        QFETCH(QString, packets);
        QFETCH(QString, labels);
        QFETCH(QString, roundTrip);
        QFETCH(QStringList, bars);

        ScriptedQuery q{script.split(u' ', Qt::SkipEmptyParts), {}, {}};
        RecordingSink sink;
        QVERIFY(StandardPing(QStringLiteral("dest.orvik.test"), quint16(count), 32, sink, {nullptr, q.query()}));
        // Exactly one query per requested packet, and none for count 0.
        QCOMPARE(q.asked.size(), count);

        // The expected end of the transcript: a blank line, the heading and the Packets line, then
        // the round-trip block when replies arrived.
        QStringList tail = {QString(), QStringLiteral("Ping statistics for dest.orvik.test:"),
                            QStringLiteral("Packets: ") + packets};
        QString results;
        if (!roundTrip.isEmpty()) {
            const QStringList v = roundTrip.split(u' ');
            tail << QString() << QStringLiteral("Approximate round trip times in milli-seconds:")
                 << QStringLiteral("Minimum = %1 ms, Maximum = %2 ms, Average = %3 ms").arg(v[0], v[1], v[2])
                 << QString() << QString();
            results = QStringLiteral("%1 ms|%2 ms|%3 ms|<date>|<time> ms").arg(v[0], v[1], v[2]);
        }
        const QStringList lines = sink.of(QStringLiteral("line"));
        // Only the last lines are compared, so the reply lines before them do not matter here.
        QCOMPARE(lines.mid(lines.size() - tail.size()), tail);
        QCOMPARE(sink.of(QStringLiteral("labels")), QStringList{labels});
        QCOMPARE(sink.of(QStringLiteral("results")), results.isEmpty() ? QStringList() : QStringList{results});

        QStringList barsSeen;
        for (const QString &b : sink.of(QStringLiteral("bar")))
            barsSeen << b.section(u' ', 0, 1);
        QCOMPARE(barsSeen, bars);
        // A standard ping never uses the trace-only calls.
        QVERIFY(sink.of(QStringLiteral("tracebar")).isEmpty());
        QVERIFY(sink.of(QStringLiteral("point")).isEmpty());
    }

    void tracePing()
    {
        ScriptedQuery q{words("15 0 25 35 T 5"), {}, {}};
        RecordingSink sink;
        // Xpos is shared across runs, so the expected points are built relative to its value
        // before this run.
        const int x = Orvik_Ping::Xpos.load();
        // The script has six words but only five requests. The sixth word, 5, is left for the
        // second run below.
        QVERIFY(TracePing(QStringLiteral("dest.orvik.test"), 5, 32, sink, {nullptr, q.query()}));

        // Points are added for every reply, including the 0 ms one, but not for the time-out.
        // Tracebar indexes are zero-based request indexes. The reply at index 3 (35 ms) gets ipv4
        // and a point but no tracebar. No statistics lines or labels follow.
        const QStringList expected = {
            "clear",
            "line Date: <date>\tTime: <time> ms",
            "line Pinging dest.orvik.test with 32 bytes of data:",
            "line ",
            "line Reply from 203.0.113.10: Bytes = 32 Time = 15 ms TTL = 62",
            "ipv4 203.0.113.10",
            "tracebar 0 15",
            QStringLiteral("point %1 15").arg(x),
            "line Reply from 203.0.113.10: Bytes = 32 Time =< 1 ms TTL = 62",
            QStringLiteral("point %1 0").arg(x + 1),
            "line Reply from 203.0.113.10: Bytes = 32 Time = 25 ms TTL = 62",
            "ipv4 203.0.113.10",
            "tracebar 2 25",
            QStringLiteral("point %1 25").arg(x + 2),
            "line Reply from 203.0.113.10: Bytes = 32 Time = 35 ms TTL = 62",
            "ipv4 203.0.113.10",
            QStringLiteral("point %1 35").arg(x + 3),
            "line Reply from 203.0.113.10: Request Timed Out",
        };
        QCOMPARE(sink.calls, expected);

        // The x position runs on from one trace ping to the next.
        RecordingSink next;
        // Reusing q means this run's single request reads the sixth word. Its point lands at x+4,
        // after the four points of the first run.
        TracePing(QStringLiteral("dest.orvik.test"), 1, 32, next, {nullptr, q.query()});
        QCOMPARE(next.of(QStringLiteral("point")), QStringList{QStringLiteral("%1 5").arg(x + 4)});
        // Xpos now stands one past the last point drawn.
        QCOMPARE(Orvik_Ping::Xpos.load(), x + 5);
    }

    void cancel_data()
    {
        QTest::addColumn<bool>("trace");
        QTest::newRow("standard") << false;
        QTest::newRow("trace") << true;
    }

    void cancel()
    {
        QFETCH(bool, trace);
        std::atomic_bool stop{false};
        // The flag is raised while request 1 (the second) is being answered, so the ping sees it
        // only after that request returns.
        ScriptedQuery q{words("10 20 30 40"), {}, [&](int i) {
                            if (i == 1)
                                stop = true;
                        }};
        RecordingSink sink;
        const TStatusPingOptions options{&stop, q.query()};
        const bool done = trace ? TracePing(QStringLiteral("dest.orvik.test"), 4, 32, sink, options)
                                : StandardPing(QStringLiteral("dest.orvik.test"), 4, 32, sink, options);
        // A cancelled ping reports false. Only two requests went out, the second reply was still
        // written, and no statistics (labels) followed.
        QVERIFY(!done);
        // The request in flight is reported; nothing is sent or written after it.
        QCOMPARE(q.asked.size(), 2);
        QCOMPARE(sink.of(QStringLiteral("line")).last(),
                 QStringLiteral("Reply from 203.0.113.10: Bytes = 32 Time = 20 ms TTL = 62"));
        QVERIFY(sink.of(QStringLiteral("labels")).isEmpty());
    }

    void queuedSink()
    {
        // A direct run for comparison.
        ScriptedQuery direct{words("10 0 T 20"), {}, {}};
        RecordingSink expected;
        // A synchronous run with the same script gives the call list the queued run must
        // reproduce.
        StandardPing(QStringLiteral("dest.orvik.test"), 4, 32, expected, {nullptr, direct.query()});

        // The same run as a worker job: every call applied on this thread,
        // in order, before the job's answer.
        TBackgroundWorker worker;
        RecordingSink applied;
        ScriptedQuery q{words("10 0 T 20"), {}, {}};
        bool answered = false;
        worker.Run<bool>(
            [&](const TWorkerJob &job) {
                // The ping runs on the worker thread and writes to the queued sink. Its calls are
                // expected to reach applied on this thread.
                TQueuedStatusPingSink queued(job, &applied);
                return StandardPing(QStringLiteral("dest.orvik.test"), 4, 32, queued, {job.CancelFlag(), q.query()});
            },
            [&](bool) {
                // This check runs inside the answer, so it proves every call was applied before
                // the answer.
                QCOMPARE(applied.calls, expected.calls);
                answered = true;
            });
        // Run returns before the event loop turns, so nothing can have been applied yet.
        // QTRY_VERIFY then spins the loop until the answer arrives.
        QVERIFY(applied.calls.isEmpty()); // nothing applied before the event loop runs
        QTRY_VERIFY(answered);
        QVERIFY(!applied.offMainThread);

        // Calls still queued when the job is cancelled are not applied, and
        // a job started after the cancel runs as usual.
        RecordingSink late;
        ScriptedQuery q2{words("10"), {}, {}};
        // Atomic because the worker thread sets it while this thread polls it.
        std::atomic_bool sent{false};
        worker.Run<bool>(
            [&](const TWorkerJob &job) {
                TQueuedStatusPingSink queued(job, &late);
                const bool done = StandardPing(QStringLiteral("dest.orvik.test"), 1, 32, queued, {job.CancelFlag(), q2.query()});
                sent = true;
                return done;
            },
            [](bool) { QFAIL("a cancelled job's answer was applied"); });
        // Waits without running the event loop, so nothing is applied yet.
        for (int i = 0; i < 500 && !sent; ++i)
            QThread::msleep(10);
        // The job finished sending, but its calls and answer are still waiting for the event loop.
        QVERIFY(sent.load());
        // After the cancel, the pending calls and the answer, which would fail the test, must be
        // dropped.
        worker.Cancel();
        worker.Run<bool>(
            [&](const TWorkerJob &job) {
                // A third job writes one marker to the same sink. Seeing only the marker shows
                // that none of the cancelled job's calls reached late, and that a later job is
                // applied.
                TQueuedStatusPingSink(job, &late).SetResultIPv4(QStringLiteral("marker"));
                return true;
            },
            [](bool) {});
        QTRY_COMPARE(late.calls, QStringList{QStringLiteral("ipv4 marker")});
        // The worker settles with no job left running.
        QTRY_COMPARE(worker.Running(), 0);
    }

    void lab_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("size");
        QTest::addColumn<QString>("reply"); // pattern of every reply line
        QTest::addColumn<QString>("packets");
        QTest::addColumn<bool>("roundTrip");

        // Lab replies may be under 1 ms or timed. %1 is the requested size.
        const QString fast = QStringLiteral(R"(Bytes = %1 Time (=< 1|= \d+) ms TTL = 62)");
        QTest::newRow("dest, 4") << "dest.orvik.test" << 4 << 32
                                 << R"(Reply from 203\.0\.113\.10: )" + fast.arg(32)
                                 << "Sent = 4, Received = 4, Lost = 0 [ 0% loss ]" << true;
        QTest::newRow("dest, 8 of 0 bytes")
            << "dest.orvik.test" << 8 << 0 << R"(Reply from 203\.0\.113\.10: )" + fast.arg(0)
            << "Sent = 8, Received = 8, Lost = 0 [ 0% loss ]" << true;
        // With the delay, every reply must take at least 1 ms, so the "=< 1" form is rejected.
        QTest::newRow("delayed") << "slow.orvik.test" << 2 << 100
                                 << R"(Reply from 203\.0\.113\.40: Bytes = 100 Time = [1-9]\d* ms TTL = 62)"
                                 << "Sent = 2, Received = 2, Lost = 0 [ 0% loss ]" << true;
        QTest::newRow("black hole") << "blackhole.orvik.test" << 3 << 32
                                    << R"(Reply from 203\.0\.113\.20: Request Timed Out)"
                                    << "Sent = 3, Received = 0, Lost = 3 [ 100% loss ]" << false;
        QTest::newRow("unreachable") << "unreachable.orvik.test" << 2 << 32
                                     << R"(Reply from 198\.51\.100\.10: Destination Host Unreachable)"
                                     << "Sent = 2, Received = 0, Lost = 2 [ 100% loss ]" << false;
        // An unknown name gives no address, so the host name appears after "Reply from".
        QTest::newRow("unknown name") << "nowhere.orvik.test" << 1 << 32
                                      << R"(Reply from nowhere\.orvik\.test: Error processing request)"
                                      << "Sent = 1, Received = 0, Lost = 1 [ 100% loss ]" << false;
    }

    void lab()
    {
        ORVIK_REQUIRE_LAB();
        QFETCH(QString, address);
        QFETCH(int, count);
        QFETCH(int, size);
        QFETCH(QString, reply);
        QFETCH(QString, packets);
        QFETCH(bool, roundTrip);
        // qEnvironmentVariableIntValue gives 0 when the variable is unset or not a number, so this
        // row runs only with a positive delay.
        if (address.startsWith(QLatin1String("slow")) && qEnvironmentVariableIntValue("ORVIK_LAB_DELAY_MS") <= 0)
            QSKIP("the lab's link is not delayed");

        RecordingSink sink;
        // No options are passed, so no scripted query is supplied; the requests go to the lab
        // hosts.
        QVERIFY(StandardPing(address, quint16(count), quint16(size), sink));

        const QStringList lines = sink.of(QStringLiteral("line"));
        // Index 0 is the date line, and index 1 is the "Pinging" line.
        QCOMPARE(lines.value(1), QStringLiteral("Pinging %1 with %2 bytes of data:").arg(address).arg(size));
        // Anchored, so each whole reply line must match, not just part of it.
        const QRegularExpression pattern(QRegularExpression::anchoredPattern(reply));
        const QStringList replies = lines.filter(QStringLiteral("Reply from "));
        QCOMPARE(replies.size(), count);
        for (const QString &line : replies)
            QVERIFY2(pattern.match(line).hasMatch(), qPrintable(line));
        QVERIFY(lines.contains(QStringLiteral("Packets: ") + packets));
        QCOMPARE(lines.contains(QStringLiteral("Approximate round trip times in milli-seconds:")), roundTrip);
        // A bar and the result address for every reply that took a measurable time.
        const int timed = int(replies.filter(QRegularExpression(QStringLiteral(R"(Time = \d+ ms)"))).size());
        QCOMPARE(sink.of(QStringLiteral("bar")).size(), timed);
        QCOMPARE(sink.of(QStringLiteral("ipv4")).size(), timed);
    }
};

ORVIK_REGISTER_TEST(TestStandardPing)
#include "tst_standardping.moc"
