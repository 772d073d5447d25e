// The ping controller without a window: the order of a ping's effects, a
// monitoring run from its first tick to its summary, Stop dropping what is
// still out, and the status-record ping's steps. Blocking steps are scripted.
#include "MultiTest.h"
#include "app/PingController.h"
#include "app/PingOutput.h"
#include "data/PingDataUnit.h"
#include "ping/Orvik_Ping.h"

#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <atomic>

namespace {

// A reply of 10 ms from 192.0.2.10 after `delay` ms.
std::function<TPingAnswer(const TPingRequest &)> replyAfter(int delay, std::atomic<int> *calls = nullptr)
{
    return [delay, calls](const TPingRequest &rq) {
        if (calls)
            ++*calls;
        QThread::msleep(delay);
        TPingAnswer a;
        a.Address = rq.Address;
        a.Count = 1;
        a.HostIP = QStringLiteral("192.0.2.10");
        a.ErrorString = QStringLiteral("Success");
        a.RTT = 10;
        a.TTL = qint32(rq.TTL);
        return a;
    };
}

// A ping table of n rows: times wander between 5 and 40 ms with a spike
// every 997th row, and every lostEvery-th ping is lost (0: none).
TRowStore pingRows(int n, int lostEvery)
{
    const TFieldDefs fields = TPingDataModule::PingFields();
    TRowStore rows(fields);
    for (int i = 0; i < n; ++i) {
        const bool lost = lostEvery > 0 && i % lostEvery == lostEvery - 1;
        const int rtt = lost ? 0 : i % 997 == 500 ? 900 + i % 7 : 5 + (i * 7919) % 36;
        rows.append({i + 1, QStringLiteral("lab-host.orvik.test"), QStringLiteral("192.0.2.10"), 64, rtt,
                     lost ? 11010 : 0, lost ? QStringLiteral("Request Timed Out") : QStringLiteral("N/A"),
                     QStringLiteral("09.03.2024"), QStringLiteral("07:05:%1 ms").arg(i)});
    }
    return rows;
}

} // namespace

class TestSession : public QObject {
    Q_OBJECT

    std::unique_ptr<TPingController> m_controller;
    QStringList m_events;

    TPingController *S() const { return m_controller.get(); }
    int rows() const { return PingDataModule->PingDataSet->RecordCount(); }

private slots:
    void initTestCase()
    {
        PingDataModule.SetFactory([] { return new TPingDataModule; });
        PingDataModule->CreateDataSets();
    }

    void cleanupTestCase()
    {
        delete PingDataModule.Created();
        PingDataModule.Reset();
    }

    void init()
    {
        m_controller = std::make_unique<TPingController>();
        S()->AddressText = [] { return QStringLiteral("lab-host.orvik.test"); };
        S()->NameLookup = [](const QString &) { return QStringLiteral("lab-host.orvik.test"); };
        S()->GeolocationRequest = [](const QString &) { return std::optional<TGeoAnswer>(); };
        S()->Clear();
        m_events.clear();
        connect(S(), &TPingController::PingStarted, this, [this] { m_events << "started"; });
        connect(S(), &TPingController::PaneLines, this, [this](const TPaneLines &) { m_events << "lines"; });
        connect(S(), &TPingController::ChartPoint, this, [this](QPointF p) { m_events << QStringLiteral("point %1").arg(p.y()); });
        connect(S(), &TPingController::Progress, this, [this](int, const QString &t) { m_events << "progress " + t; });
        connect(S(), &TPingController::PingApplied, this, [this] { m_events << "applied"; });
        connect(S(), &TPingController::RunFinished, this, [this] { m_events << "finished"; });
    }

    void cleanup() { m_controller.reset(); }

    // The chart of a loaded table: the newest points as they are, the older
    // ones thinned to columns that keep their true smallest and largest time
    // and a loss mark for every column with a lost ping; axis and position
    // as the points one by one would leave them.
    void chartReplay_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("lostEvery");
        QTest::addColumn<int>("kept");
        QTest::addColumn<int>("columns");
        QTest::newRow("short run, nothing thinned") << 70 << 9 << 2000 << 2048;
        QTest::newRow("no loss") << 20000 << 0 << 500 << 64;
        QTest::newRow("2 % lost") << 20000 << 50 << 500 << 64;
        QTest::newRow("20 % lost, uneven last column") << 20011 << 5 << 300 << 100;
        QTest::newRow("every ping lost") << 3000 << 1 << 100 << 50;
        QTest::newRow("fewer rows than columns") << 120 << 3 << 50 << 1000;
    }

    void chartReplay()
    {
        QFETCH(int, rows);
        QFETCH(int, lostEvery);
        QFETCH(int, kept);
        QFETCH(int, columns);
        const TRowStore table = pingRows(rows, lostEvery);
        const TChartReplay r = PingChartReplay(TPingDataModule::PingFields(), table, kept, columns);
        const auto rtt = [&table](int row) { return double(table.Integer(row, 4)); };
        const auto lost = [&table](int row) { return table.Integer(row, 5) != 0; };

        double position = 0;
        TScrollingAxis axis;
        for (int i = 0; i < rows; ++i)
            PingProcessGraph(position, 0, axis);
        QCOMPARE(r.PositionX, position);
        QCOMPARE(r.Axis.Minimum, axis.Minimum);
        QCOMPARE(r.Axis.Maximum, axis.Maximum);

        QCOMPARE(r.Thinned, qMax(0, rows - kept));
        QVERIFY(r.Points.size() <= qMin(rows, kept + 2 * columns));
        for (qsizetype i = 1; i < r.Points.size(); ++i)
            QVERIFY(r.Points.at(i).x() > r.Points.at(i - 1).x());

        // Thinned columns: their true extremes, a mark where a ping was lost.
        const int w = r.ColumnWidth;
        QVERIFY(r.Thinned == 0 || (r.Thinned + w - 1) / w <= columns);
        qsizetype p = 0, m = 0;
        for (int from = 0; from < r.Thinned; from += w) {
            const int end = qMin(r.Thinned, from + w);
            double low = rtt(from), high = rtt(from);
            bool anyLost = false;
            for (int row = from; row < end; ++row) {
                low = qMin(low, rtt(row));
                high = qMax(high, rtt(row));
                anyLost = anyLost || lost(row);
            }
            QList<double> shown;
            for (; p < r.Points.size() && r.Points.at(p).x() < end; ++p) {
                const int row = int(r.Points.at(p).x());
                QCOMPARE(r.Points.at(p).y(), rtt(row));
                shown << r.Points.at(p).y();
            }
            QVERIFY2(!shown.isEmpty() && shown.size() <= 2, qPrintable(QString::number(from)));
            QCOMPARE(*std::min_element(shown.cbegin(), shown.cend()), low);
            QCOMPARE(*std::max_element(shown.cbegin(), shown.cend()), high);
            int marks = 0;
            for (; m < r.Losses.size() && r.Losses.at(m) < end; ++m) {
                QVERIFY(lost(int(r.Losses.at(m))));
                ++marks;
            }
            QCOMPARE(marks, anyLost ? 1 : 0);
        }
        // The newest points and their losses exactly.
        QList<QPointF> tail;
        QList<double> tailLosses;
        for (int row = r.Thinned; row < rows; ++row) {
            tail << QPointF(row, rtt(row));
            if (lost(row))
                tailLosses << row;
        }
        QCOMPARE(r.Points.mid(p), tail);
        QCOMPARE(r.Losses.mid(m), tailLosses);
    }

    // A ping's effects come in the run's order, after its answer, on this
    // thread; the row goes into the ping table.
    void onePing()
    {
        S()->Pinger = replyAfter(20);
        S()->Ping();
        QVERIFY(S()->PingOut());
        QCOMPARE(m_events, QStringList{"started"});
        QTRY_VERIFY(m_events.contains("applied"));
        QCOMPARE(m_events, (QStringList{"started", "lines", "point 10", "progress 0 of 100", "applied"}));
        QCOMPARE(rows(), 1);
        QCOMPARE(S()->Fields.ResultIPv4, QStringLiteral("192.0.2.10"));
        QCOMPARE(S()->RunState(), TPingController::TRunState::Idle);
    }

    // Monitoring: ticks while a ping is out are skipped; Stop drops that
    // ping, writes the summary and an address row, and ends the run.
    void monitoringToSummary()
    {
        std::atomic<int> calls{0};
        S()->Pinger = replyAfter(450, &calls);
        QList<TPingController::TRunState> states;
        connect(S(), &TPingController::StateChanged, this, [&](TPingController::TRunState s) { states << s; });
        QSignalSpy applied(S(), &TPingController::PingApplied);
        S()->ToggleMonitoring();
        QVERIFY(S()->PingTimer()->isActive());
        QTRY_COMPARE_WITH_TIMEOUT(applied.count(), 2, 5000);
        QTRY_VERIFY(S()->PingOut());
        const int addressRows = PingDataModule->AddressDataSet->RecordCount();
        QSignalSpy finished(S(), &TPingController::RunFinished);
        S()->ToggleMonitoring();
        QVERIFY(finished.count() == 1 || finished.wait(5000));
        QTest::qWait(600); // the dropped reply comes back meanwhile
        QCOMPARE(applied.count(), 2);
        QCOMPARE(calls.load(), 3);
        QCOMPARE(int(S()->Fields.SendPackets), 2);
        QCOMPARE(PingDataModule->AddressDataSet->RecordCount(), addressRows + 1);
        QCOMPARE(states, (QList<TPingController::TRunState>{TPingController::TRunState::Monitoring,
                                                         TPingController::TRunState::Summary,
                                                         TPingController::TRunState::Idle}));
        QVERIFY(!S()->PingTimer()->isActive());
    }

    // The status-record ping's effects arrive as steps of its job, before
    // it ends; a pinger that cannot start is reported once, as a failure.
    void statusPing()
    {
        int bars = 0;
        QString packets;
        connect(S(), &TPingController::PingChartBar, this, [&] { ++bars; });
        connect(S(), &TPingController::PacketLabels, this, [&](const QString &sent) { packets = sent; });
        S()->StatusQuery = [](const QString &address, quint16 size) -> std::optional<TPingStatus> {
            TPingStatus s;
            s.StatusCode = 0;
            s.ResponseTime = 5;
            s.ProtocolAddress = address;
            s.ReplySize = size;
            return s;
        };
        QSignalSpy states(S(), &TPingController::StateChanged);
        S()->StartStatusPing(QStringLiteral("192.0.2.10"));
        QCOMPARE(S()->RunState(), TPingController::TRunState::StatusPing);
        QTRY_COMPARE(S()->RunState(), TPingController::TRunState::Idle);
        QCOMPARE(bars, 4);
        QVERIFY(!packets.isEmpty());
        QCOMPARE(S()->Fields.ResultIPv4, QStringLiteral("192.0.2.10"));

        QStringList failures;
        connect(S(), &TPingController::Failure, this, [&](const QString &m) { failures << m; });
        S()->StatusQuery = [](const QString &, quint16) -> std::optional<TPingStatus> {
            throw TICMPException(QString::fromLatin1(Orvik_Ping::PingHandleError));
        };
        S()->StartStatusPing(QStringLiteral("192.0.2.10"));
        QTRY_COMPARE(S()->RunState(), TPingController::TRunState::Idle);
        QCOMPARE(failures, QStringList{QStringLiteral("Can not have the Ping handle.")});
    }
};

ORVIK_REGISTER_TEST(TestSession)
#include "tst_session.moc"
