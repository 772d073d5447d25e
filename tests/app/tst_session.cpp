// The ping controller without a window: the order of a ping's effects, a
// monitoring run from its first tick to its summary, Stop dropping what is
// still out, and the status-record ping's steps. Blocking steps are scripted.
#include "MultiTest.h"
#include "app/PingController.h"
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
