// The main window's runs, driven through its actions offscreen: monitoring,
// single pings, list and range runs, result and list files, the pane save.
// A scripted pinger stands in for the network (nothing leaves the process);
// the lab tests at the end ping the routed test lab for real.
#include "WindowControl.h"
#include "FileWindowAnswer.h"
#include "LabGuard.h"
#include "MultiTest.h"
#include "app/MainMenuUnit.h"
#include "app/PingOutput.h"
#include "app/WindowSet.h"
#include "data/FileManagerUnit.h"
#include "data/PingDataUnit.h"
#include "report/ReportPreview.h"
#include "report/ReportUnit.h"
#include "report/RtfWriter.h"
#include "settings/PingSettingsStore.h"
#include "widgets/IndicatorLamp.h"
#include "support/Orvik_Edit.h"
#include "support/Orvik_Net.h"
#include "widgets/RichTextPane.h"

#include <QAction>
#include <QBarSeries>
#include <QTextCursor>
#include <QApplication>
#include <QHeaderView>
#include <QTableView>
#include <QScrollBar>
#include <QBarCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QBarSet>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QLineSeries>
#include <QMutex>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextList>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <QValueAxis>
#include <QScatterSeries>

namespace {

// The scripted pinger: the address text says what comes back.
//   "late"          a reply of 5 ms after 700 ms
//   "timeout"       no reply, "Request Timed Out"
//   "unreachable"   an error answer without a time
//   "broken"        the pinger cannot start
//   a dotted text   a reply of (last octet) ms from that address
//   anything else   a reply of 10 ms from 192.0.2.10 ("" answers as local)
struct TScript {
    // Guards every field: scriptedPing updates them from whatever thread the controller calls it
    // on, and the tests read them while a ping may still be running.
    QMutex lock;
    // Number of scriptedPing calls under way; raised at entry and lowered just before the answer
    // is returned.
    int inside = 0;
    // Highest value inside has reached since reset, so 1 means no two pings overlapped.
    int most = 0;
    int calls = 0;
    // Entry time of each call, read by ticksWhileAPingIsOut to check the spacing between starts.
    QList<qint64> starts; // ms since the script was reset

    QElapsedTimer clock;
    // Clears the counters and restarts clock, so starts is measured from here; useScript calls it
    // before each test.
    void reset()
    {
        QMutexLocker l(&lock);
        inside = most = calls = 0;
        starts.clear();
        clock.start();
    }
    // For a wait while the pinger may still run.
    int Calls()
    {
        QMutexLocker l(&lock);
        return calls;
    }
};
// The one script state shared by scriptedPing and the tests. scriptedPing is installed as a plain
// function, so it reaches its counters through this global.
TScript Script;

TPingAnswer scriptedPing(const TPingRequest &rq)
{
    {
        QMutexLocker l(&Script.lock);
        Script.most = qMax(Script.most, ++Script.inside);
        ++Script.calls;
        Script.starts << Script.clock.elapsed();
    }
    TPingAnswer a;
    a.Address = rq.Address;
    a.TTL = qint32(rq.TTL);
    const QString t = rq.Address;
    // Failed with a FailureMessage stands for a pinger that could not start; no Count, RTT or
    // HostIP is set.
    if (t == QLatin1String("broken")) {
        a.Failed = true;
        a.FailureMessage = QStringLiteral("Can not have the Ping handle.");
    } else if (t == QLatin1String("timeout")) {
        QThread::msleep(20);
        // Error 11010 with "Request Timed Out" and Count left at 0 is a ping without any answer.
        a.LastError = 11010;
        a.ErrorString = QStringLiteral("Request Timed Out");
    } else if (t == QLatin1String("unreachable")) {
        // Count 1 and a HostIP but no RTT: an answer did arrive, and it carries the 11003 error
        // text.
        a.Count = 1;
        a.HostIP = QStringLiteral("192.0.2.200");
        a.LastError = 11003;
        a.ErrorString = QStringLiteral("Destination Host Unreachable");
    } else {
        if (t == QLatin1String("late"))
            QThread::msleep(700);
        a.Count = 1;
        a.ErrorString = QStringLiteral("Success");
        quint32 ip = 0;
        if (TIPv4Address::Parse(t, &ip)) {
            a.HostIP = t;
            a.RTT = qint32(ip & 0xFF);
        } else {
            a.HostIP = t.isEmpty() ? QStringLiteral("127.0.0.1") : QStringLiteral("192.0.2.10");
            a.RTT = t == QLatin1String("late") ? 5 : 10;
        }
    }
    QMutexLocker l(&Script.lock);
    --Script.inside;
    return a;
}

} // namespace

class TestRuns : public QObject {
    Q_OBJECT

    QTemporaryDir m_config;
    // Folder that answerFileWindow answers the file window from; the result, list, CSV and RTF
    // files of the tests are written here.
    QTemporaryDir m_files;
    // Texts passed to the window's ShowMessage hook; init clears them.
    QStringList m_messages;
    // Texts passed to the Ask hook; init clears them.
    QStringList m_questions;
    // Button that the Ask hook returns. largeRanges sets it for each row, and init does not reset
    // it.
    QMessageBox::StandardButton m_answer = QMessageBox::No;

    TMainMenuForm *M() const { return MainMenuForm; }
    TPingController *S() const { return MainMenuForm->Controller(); }
    TPingRunFields &F() const { return MainMenuForm->Controller()->Fields; }
    template <class T>
    T *w(const char *name) const
    {
        T *found = M()->findChild<T *>(QLatin1String(name));
        // On failure QVERIFY returns from the enclosing function, which cannot compile in a
        // function returning T*. Inside a void lambda the failure is still recorded, and found is
        // returned, null if the child is missing.
        [&] { QVERIFY2(found, name); }();
        return found;
    }
    TRichTextPane *pane(const char *name) const { return w<TRichTextPane>(name); }
    QChart *chart(const char *name) const { return w<QChartView>(name)->chart(); }
    // Null if the round-trip chart has no series or its first series is not a line series.
    QLineSeries *trip() const { return qobject_cast<QLineSeries *>(chart("ProcessGraph")->series().value(0)); }
    // The tooltip the round-trip chart shows near x.
    QString tipAt(double x) const
    {
        QString tip;
        // Looks up the child named ProcessSeriesMarks of the line series and calls its TipAt
        // method by name; tip stays empty when that child is missing or the call fails.
        QObject *marks = trip()->findChild<QObject *>(QStringLiteral("ProcessSeriesMarks"));
        if (marks)
            QMetaObject::invokeMethod(marks, "TipAt", Q_RETURN_ARG(QString, tip), Q_ARG(double, x));
        return tip;
    }
    QValueAxis *tripAxisX() const { return qobject_cast<QValueAxis *>(chart("ProcessGraph")->axes(Qt::Horizontal).value(0)); }
    QBarSeries *bars() const { return qobject_cast<QBarSeries *>(chart("PingChart")->series().value(0)); }
    QAction *act(const char *name) const { return M()->findChild<QAction *>(QLatin1String(name)); }
    TResultTable *pings() const { return PingDataModule->PingDataSet; }
    TResultTable *addresses() const { return PingDataModule->AddressDataSet; }
    QVariant pingValue(int row, const char *field) const { return pings()->Value(row, pings()->FieldIndex(QLatin1String(field))); }
    QVariant addressValue(int row, const char *field) const
    {
        return addresses()->Value(row, addresses()->FieldIndex(QLatin1String(field)));
    }
    // Empty lines stay as empty entries, so indexes match the pane's lines.
    QStringList paneLines() const { return pane("DebugMemo")->Text().split(QLatin1Char('\n')); }

    void useScript()
    {
        Script.reset();
        // Replaces the pinger and the name lookup for every test that does not set its own; the
        // lab tests install ExchangeEcho after init.
        S()->Pinger = scriptedPing;
        S()->NameLookup = [](const QString &ip) {
            return ip == QLatin1String("192.0.2.10") ? QStringLiteral("lab-host.orvik.test") : QString();
        };
    }

    // Answers the next file window with a file of the folder m_files.
    void answerFileWindow(const QString &name, int passes = 1) { AnswerFileWindow(m_files.path(), name, passes); }

    // The spy exists before the trigger, so no early PingApplied is missed. The state is checked
    // right after the trigger, and the wait allows 20 s. With replies 0 the method returns at
    // once.
    void monitor(const QString &address, int replies)
    {
        w<QLineEdit>("AddressEdit")->setText(address);
        QSignalSpy applied(S(), &TPingController::PingApplied);
        act("AddressMonitoringAction")->trigger();
        QCOMPARE(S()->RunState(), TPingController::TRunState::Monitoring);
        QTRY_VERIFY_WITH_TIMEOUT(applied.count() >= replies, 20000);
    }

    void stopAndWait()
    {
        QSignalSpy finished(S(), &TPingController::RunFinished);
        act("AddressMonitoringAction")->trigger();
        // The same action toggles monitoring off. RunFinished may already have come inside
        // trigger, so a count of 1 is accepted; wait alone only sees signals sent after it starts.
        QVERIFY(finished.count() == 1 || finished.wait(20000));
        QCOMPARE(S()->RunState(), TPingController::TRunState::Idle);
    }

    void runList(const QString &list)
    {
        // Follows the same pattern as stopAndWait: even an empty list must end with RunFinished,
        // or the 20 s wait fails.
        pane("AddressesMemo")->setPlainText(list);
        QSignalSpy finished(S(), &TPingController::RunFinished);
        act("AddressesListPingAction")->trigger();
        QVERIFY(finished.count() == 1 || finished.wait(20000));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_config.isValid() && m_files.isValid());
        // Points the configuration folder at a temporary one before the windows are created, so
        // settings the tests write, such as the time-out, land there.
        qputenv("XDG_CONFIG_HOME", m_config.path().toLocal8Bit());
        CreateWindowSet();
        M()->show();
        QVERIFY(QTest::qWaitForWindowExposed(M()));
        // Messages and questions are recorded instead of shown; Ask answers with m_answer.
        M()->ShowMessage = [this](QMessageBox::Icon, const QString &text) { m_messages << text; };
        M()->Ask = [this](QMessageBox::Icon, const QString &text, QMessageBox::StandardButtons) {
            m_questions << text;
            return m_answer;
        };
        // No geolocation service in tests: the request brings nothing back.
        S()->GeolocationRequest = [](const QString &) { return std::nullopt; };
    }

    void cleanupTestCase() { DestroyWindowSet(); }

    void init()
    {
        useScript();
        // Set again for each test because monitoring and labMonitoring install requests of their
        // own.
        S()->GeolocationRequest = [](const QString &) { return std::nullopt; };
        m_messages.clear();
        m_questions.clear();
        // Each test starts from emptied ping results.
        act("NewPingAction")->trigger();
    }

    void cleanup()
    {
        // Without this, a test that failed during monitoring would leave the run going into the
        // next test.
        if (S()->RunState() == TPingController::TRunState::Monitoring)
            stopAndWait();
        // The lab tests shorten the time-out to 300 ms; it goes back to 4000 after every test.
        PingSettingsStore().SetValue(TPingValue::TimeOut, 4000);
    }

    // First reply of a monitoring: progress, row, report; stop: summary,
    // address row, lamps and buttons back.
    void monitoring()
    {
        // The location service's answer, as the data module reads it.
        QStringList asked;
        // Of these eight values the summary shows index 0 as country code, 1 as country name, 4 as
        // city, and 6 and 7 as latitude and longitude. The empty ones give no line, so the six
        // lines checked below follow one another.
        S()->GeolocationRequest = [&asked](const QString &ip) {
            asked << ip;
            TGeoAnswer answer;
            answer.Values = QStringList{"XX", "Testland", "", "", "Labtown", "", "1.5", "-2.25"};
            return answer;
        };
        monitor(QStringLiteral("http://lab-host.orvik.test"), 1);
        QCOMPARE(w<QLabel>("RemaningLabel")->text(), QStringLiteral("1 of 100"));
        QCOMPARE(w<QProgressBar>("PingProgressBar")->value(), 1);
        QVERIFY(w<TIndicatorLamp>("ProcessIndicator")->isLit());
        QVERIFY(w<QPushButton>("StopPingButton")->isVisible() && !w<QPushButton>("StartPingButton")->isVisible());
        QVERIFY(!act("AddressesListPingAction")->isEnabled());
        QCOMPARE(pingValue(0, "URL").toString(), QStringLiteral("lab-host.orvik.test"));
        QCOMPARE(pingValue(0, "No").toInt(), 1);
        // The "Pinging" line comes second in the pane, with the name and the replying address in
        // brackets.
        QCOMPARE(paneLines().at(1), QStringLiteral("Pinging lab-host.orvik.test [ 192.0.2.10 ] width 32 Bytes of data"));
        QCOMPARE(trip()->count(), 1);

        stopAndWait();
        const QStringList lines = paneLines();
        QVERIFY(lines.contains(QStringLiteral("ORVIK-PING ANALYZE RESULTS")));
        QVERIFY(lines.contains(QStringLiteral("DNS:\t\tlab-host.orvik.test")));
        // Geolocation is asked exactly once, for the replying address, and not once per ping.
        QCOMPARE(asked, QStringList{QStringLiteral("192.0.2.10")});
        const qsizetype geo = lines.indexOf(QStringLiteral("Country code:\tXX"));
        QVERIFY(geo > 0);
        QCOMPARE(lines.mid(geo - 1, 6), (QStringList{"DNS:\t\tlab-host.orvik.test", "Country code:\tXX",
                                                     "Country name:\tTestland", "City:\t\tLabtown",
                                                     "Latitude:\t\t1.5", "Longitude:\t-2.25"}));
        QVERIFY(lines.contains(QStringLiteral("RTT Average:\t10 ms")));
        QVERIFY(lines.contains(QStringLiteral("Send Packets:\t%1").arg(F().SendPackets)));
        QCOMPARE(F().SendPackets, F().ReceivedPackets);
        QCOMPARE(int(F().SendPackets), pings()->RecordCount());
        QCOMPARE(addresses()->RecordCount(), 1);
        QCOMPARE(addressValue(0, "IPv4Address").toString(), QStringLiteral("192.0.2.10"));
        // A first octet of 192 lies in the class C range, 192 to 223.
        QCOMPARE(addressValue(0, "NetworkClass").toString(), QStringLiteral("C"));
        QCOMPARE(addressValue(0, "DNS").toString(), QStringLiteral("lab-host.orvik.test"));
        QCOMPARE(addressValue(0, "City").toString(), QStringLiteral("Labtown"));
        QCOMPARE(addressValue(0, "AddressLongitude").toString(), QStringLiteral("-2.25"));
        QVERIFY(!w<TIndicatorLamp>("ProcessIndicator")->isLit());
        QVERIFY(w<QPushButton>("StartPingButton")->isVisible());
        QCOMPARE(w<QProgressBar>("PingProgressBar")->value(), 0);
        QVERIFY(act("AddressesListPingAction")->isEnabled());
        // The summary's class lines are a bulleted list.
        int bullets = 0;
        pane("DebugMemo")->Flush();
        // Counts the blocks that belong to a list, those whose textList() is set.
        for (QTextBlock b = pane("DebugMemo")->document()->begin(); b.isValid(); b = b.next())
            bullets += b.textList() ? 1 : 0;
        QCOMPARE(bullets, 10);
    }

    // One ping at a time: ticks that fall due while a ping is out are
    // skipped, pings start at least a tick apart, and a ping still out at
    // Stop is dropped.
    void ticksWhileAPingIsOut()
    {
        // Each "late" ping sleeps 700 ms before answering; after two replies the check that a ping
        // is out catches the third one in flight.
        monitor(QStringLiteral("late"), 2);
        QTRY_VERIFY(S()->PingOut());
        stopAndWait();
        const int rows = pings()->RecordCount();
        // Only the two applied replies made rows; the third, out at Stop, made none.
        QCOMPARE(rows, 2);
        QTest::qWait(900); // the dropped reply comes back meanwhile
        QCOMPARE(pings()->RecordCount(), rows);
        QCOMPARE(int(F().SendPackets), rows);
        QMutexLocker l(&Script.lock);
        // No two scriptedPing calls ran at once.
        QCOMPARE(Script.most, 1);
        // Two applied pings plus the one dropped at Stop.
        QCOMPARE(Script.calls, 3);
        // Consecutive starts lie at least the 700 ms sleep apart, so no ping began while the
        // previous one was out.
        for (int i = 1; i < Script.starts.size(); ++i)
            QVERIFY2(Script.starts[i] - Script.starts[i - 1] >= 700, qPrintable(QString::number(Script.starts[i] - Script.starts[i - 1])));
    }

    void pingerFailureShownOncePerRun()
    {
        // With 0 replies, monitor only checks that monitoring began, since "broken" never produces
        // a PingApplied.
        monitor(QStringLiteral("broken"), 0);
        // At least three failed starts, yet only one message.
        QTRY_VERIFY(Script.Calls() >= 3);
        QCOMPARE(m_messages, QStringList{QStringLiteral("Can not have the Ping handle.")});
        QCOMPARE(pings()->RecordCount(), 0);
        // Monitoring goes on, and stops.
        QCOMPARE(S()->RunState(), TPingController::TRunState::Monitoring);
        QTest::keyClick(M(), Qt::Key_Escape);
        QTRY_COMPARE(S()->RunState(), TPingController::TRunState::Idle);
        // Failed starts are not counted as errors in the summary.
        QVERIFY(paneLines().contains(QStringLiteral("Total errors:\t0")));
        // A new run shows it again.
        w<QLineEdit>("AddressEdit")->setText(QStringLiteral("broken"));
        act("PingAction")->trigger();
        // A new run reports the failure once more.
        QTRY_COMPARE(m_messages.size(), 2);
    }

    // A list run: one ping, the geolocation block and an address row per
    // line, with statistics of its own for each address.
    void listRun()
    {
        QSignalSpy started(S(), &TPingController::PingStarted);
        // The first line gets no answer and the second replies in 7 ms, its last octet, so each
        // address row carries its own figures.
        pane("AddressesMemo")->setPlainText(QStringLiteral("timeout\n192.0.2.7\n"));
        act("AddressesListPingAction")->trigger();
        QCOMPARE(S()->RunState(), TPingController::TRunState::ListRun);
        // Checked right after the trigger, while the run is still going.
        for (const char *name : {"AddressMonitoringAction", "PingAction", "AddressesListPingAction", "ProcessAction",
                                 "LoadResultsAddressesAction", "NewPingAction"})
            QVERIFY2(!act(name)->isEnabled(), name);
        QVERIFY(!w<QPushButton>("StartPingButton")->isEnabled());
        QTRY_COMPARE_WITH_TIMEOUT(S()->RunState(), TPingController::TRunState::Idle, 20000);

        // One ping per list line.
        QCOMPARE(started.count(), 2);
        QCOMPARE(addresses()->RecordCount(), 2);
        QCOMPARE(addressValue(0, "TotalTimeout").toInt(), 1);
        QCOMPARE(addressValue(0, "SendPackets").toInt(), 1);
        QCOMPARE(addressValue(0, "ReceivedPackets").toInt(), 0);
        QCOMPARE(addressValue(1, "TotalTimeout").toInt(), 0);
        QCOMPARE(addressValue(1, "ReceivedPackets").toInt(), 1);
        QCOMPARE(addressValue(1, "Averange").toInt(), 7);
        QCOMPARE(addressValue(1, "MinimumTime").toInt(), 7);
        QCOMPARE(addressValue(1, "IPv4Address").toString(), QStringLiteral("192.0.2.7"));
        const QStringList lines = paneLines();
        // The pane opens with the first address's heading. Each address then gets one GEOLOCATION
        // block and one rule of 61 dashes.
        QCOMPARE(lines.first(), QStringLiteral("Address No: 1"));
        QVERIFY(lines.contains(QStringLiteral("Address No: 2")));
        QCOMPARE(lines.count(QStringLiteral("GEOLOCATION")), 2);
        QCOMPARE(lines.count(QString(61, QLatin1Char('-'))), 2);
        // The label ends at "2 of 2" while the bar returns to 0.
        QCOMPARE(w<QLabel>("RemaningLabel")->text(), QStringLiteral("2 of 2"));
        QCOMPARE(w<QProgressBar>("PingProgressBar")->value(), 0);
        QVERIFY(act("AddressesListPingAction")->isEnabled());
    }

    void emptyListRun()
    {
        QSignalSpy started(S(), &TPingController::PingStarted);
        runList(QString());
        // runList's wait passed, so an empty list ends with RunFinished and no ping.
        QCOMPARE(started.count(), 0);
        QCOMPARE(S()->RunState(), TPingController::TRunState::Idle);
    }

    void stopEndsAListRun()
    {
        pane("AddressesMemo")->setPlainText(QStringLiteral("late\nlate\nlate\n"));
        act("AddressesListPingAction")->trigger();
        // Stop comes while the first "late" ping is out.
        QTRY_VERIFY(S()->PingOut());
        act("StopProcessAction")->trigger();
        // Stop reaches Idle at once, inside the trigger.
        QCOMPARE(S()->RunState(), TPingController::TRunState::Idle);
        // 900 ms outlasts the 700 ms sleep, so the reply that was out at Stop has come back before
        // the checks. Neither it nor the remaining list lines add rows.
        QTest::qWait(900);
        QCOMPARE(addresses()->RecordCount(), 0);
        QCOMPARE(pings()->RecordCount(), 0);
        QVERIFY(!w<TIndicatorLamp>("ProcessIndicator")->isLit());
    }

    void rangeRun_data()
    {
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("end");
        QTest::addColumn<QStringList>("list");
        QTest::newRow("three") << "192.0.2.1" << "192.0.2.3" << QStringList{"192.0.2.1", "192.0.2.2", "192.0.2.3"};
        // As 32-bit numbers the ends are 0x7FFFFFFF and 0x80000000, on either side of the top bit;
        // this row expects an empty list and no address rows.
        QTest::newRow("across the sign") << "127.255.255.255" << "128.0.0.0" << QStringList();
    }

    void rangeRun()
    {
        QFETCH(QString, start);
        QFETCH(QString, end);
        QFETCH(QStringList, list);
        // The range bar takes the address bar's place.
        act("AddressRange")->trigger();
        QVERIFY(w<QWidget>("AddressPanel")->isVisible() && !w<QWidget>("PingAddressPanel")->isVisible());
        QCOMPARE(act("AddressRange")->text(), QStringLiteral("Address range [ ON ] ... "));
        w<QLineEdit>("StartIPEdit")->setText(start);
        w<QLineEdit>("EndIPEdit")->setText(end);
        QSignalSpy finished(S(), &TPingController::RunFinished);
        act("ProcessAction")->trigger();
        QVERIFY(finished.count() == 1 || finished.wait(20000));
        // Range mode is switched off again before the results are checked.
        act("AddressRange")->trigger();
        QVERIFY(!w<QWidget>("AddressPanel")->isVisible() && w<QWidget>("PingAddressPanel")->isVisible());
        QCOMPARE(act("AddressRange")->text(), QStringLiteral("Address range [ OFF ] ... "));

        // The range's addresses are written into AddressesMemo one per line, and each gets an
        // address row in the same order.
        QCOMPARE(ListLines(pane("AddressesMemo")->Text()), list);
        QCOMPARE(addresses()->RecordCount(), list.size());
        for (int i = 0; i < list.size(); ++i)
            QCOMPARE(addressValue(i, "IPv4Address").toString(), list[i]);
        // Off range mode, "Process" does nothing.
        QSignalSpy started(S(), &TPingController::PingStarted);
        act("ProcessAction")->trigger();
        QCOMPARE(started.count(), 0);
    }

    void largeRanges_data()
    {
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("end");
        QTest::addColumn<int>("answer");
        QTest::addColumn<int>("questions");
        QTest::addColumn<QString>("message");
        QTest::newRow("refused") << "10.0.0.0" << "11.0.0.0" << int(QMessageBox::Yes) << 0
                                 << "The range 10.0.0.0 to 11.0.0.0 holds 16777217 addresses; a range run takes at most 16777216.";
        QTest::newRow("not confirmed") << "10.0.0.0" << "10.1.0.0" << int(QMessageBox::No) << 1 << "";
        QTest::newRow("not an address") << "10.0.0.0" << "10.0.0.x" << int(QMessageBox::Yes) << 0
                                        << "The string 10.0.0.x does not translate into a valid IP.";
        QTest::newRow("IPv6 start") << "2001:db8::1" << "2001:db8::10" << int(QMessageBox::Yes) << 0
                                    << "A range run pings IPv4 addresses only; 2001:db8::1 is an IPv6 address.";
        QTest::newRow("IPv6 end") << "10.0.0.0" << "[::1]" << int(QMessageBox::Yes) << 0
                                  << "A range run pings IPv4 addresses only; [::1] is an IPv6 address.";
    }

    void largeRanges()
    {
        QFETCH(QString, start);
        QFETCH(QString, end);
        QFETCH(int, answer);
        QFETCH(int, questions);
        QFETCH(QString, message);
        m_answer = QMessageBox::StandardButton(answer);
        w<QLineEdit>("StartIPEdit")->setText(start);
        w<QLineEdit>("EndIPEdit")->setText(end);
        QSignalSpy started(S(), &TPingController::PingStarted);
        act("ScanIntervalAction")->trigger();
        QCOMPARE(m_questions.size(), questions);
        if (questions)
            QCOMPARE(m_questions[0], QStringLiteral("The range 10.0.0.0 to 10.1.0.0 holds 65537 addresses.\nDo you want to ping them all?"));
        QCOMPARE(m_messages, message.isEmpty() ? QStringList() : QStringList{message});
        QCOMPARE(started.count(), 0);
        QCOMPARE(S()->RunState(), TPingController::TRunState::Idle);
        // No row writes the address list: each one stops before any address is filled in.
        QVERIFY(pane("AddressesMemo")->Text().isEmpty());
    }

    // Saved results load back with the chart rebuilt; the next row goes on
    // from the loaded ones.
    void resultFiles_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<double>("axisMin");
        QTest::addColumn<double>("axisMax");
        // With fewer points than 60 the axis runs from 0 to 60. With 70 rows the last point is at
        // x 69 and PositionX is 70, so the axis shows 70 − 60 = 10 to 70.
        QTest::newRow("5 rows") << 5 << 0.0 << 60.0;
        QTest::newRow("70 rows") << 70 << 10.0 << 70.0;
    }

    void resultFiles()
    {
        QFETCH(int, rows);
        // The RTT column is i % 17, so the last loaded point is (rows − 1, rows % 17), for 70 rows
        // (69, 2).
        for (int i = 1; i <= rows; ++i)
            QVERIFY(pings()->AppendRow({i, "lab-host.orvik.test", "192.0.2.10", 128, i % 17, 0, "N/A", "09.03.2024",
                                        "07:05:03.042 ms"}));
        // A single answer names "run", and the save writes both run.prd and run.pra.
        answerFileWindow(QStringLiteral("run"));
        act("SaveResultsAction")->trigger();
        // Saved and loaded off the window thread.
        QCOMPARE(S()->RunState(), TPingController::TRunState::Files);
        QTRY_COMPARE(S()->RunState(), TPingController::TRunState::Idle);
        QVERIFY(QFile::exists(m_files.filePath(QStringLiteral("run.prd"))));
        QVERIFY(QFile::exists(m_files.filePath(QStringLiteral("run.pra"))));

        act("NewPingAction")->trigger();
        QCOMPARE(pings()->RecordCount(), 0);
        answerFileWindow(QStringLiteral("run.prd"));
        act("LoadResultsAddressesAction")->trigger();
        QTRY_COMPARE(S()->RunState(), TPingController::TRunState::Idle);
        QCOMPARE(pings()->RecordCount(), rows);
        QCOMPARE(trip()->count(), rows);
        QCOMPARE(trip()->at(rows - 1), QPointF(rows - 1, rows % 17));
        // The next point goes at x = rows.
        QCOMPARE(F().PositionX, double(rows));
        QTEST(tripAxisX()->min(), "axisMin");
        QTEST(tripAxisX()->max(), "axisMax");
        QCOMPARE(pings()->RecNo(), 0);

        w<QLineEdit>("AddressEdit")->setText(QStringLiteral("192.0.2.4"));
        QSignalSpy applied(S(), &TPingController::PingApplied);
        act("PingAction")->trigger();
        QVERIFY(applied.wait(5000));
        // The next ping's number continues from the loaded rows.
        QCOMPARE(pingValue(rows, "No").toInt(), rows + 1);

        // A cancelled file window loads nothing.
        QTimer::singleShot(0, this, [] { FindControl<QAction>(LocalFile.get(), "CancelAction")->trigger(); });
        act("LoadResultsAddressesAction")->trigger();
        QCOMPARE(pings()->RecordCount(), rows + 1);
    }

    // A long run's files load with the window answering throughout: the
    // tables take every row as saved, the chart holds a bounded number of
    // points with a loss mark beside every lost ping, and a tooltip tells
    // the row under the pointer, also in the thinned part.
    void dayLikeFile()
    {
        // 20001 rows, every third one (i % 3 == 1) lost.
        const int rows = 20001, lostEvery = 3;
        const TFieldDefs fields = TPingDataModule::PingFields();
        TResultFiles files;
        files.First.Fields = fields;
        files.First.Rows = TRowStore(fields);
        for (int i = 0; i < rows; ++i) {
            const bool lost = i % lostEvery == 1;
            // A lost ping has RTT 0 and error 11010. Every 500th row from row 7 has a 950 ms
            // spike, and the rest take 5 to 34 ms by i % 30.
            files.First.Rows.append({i + 1, "lab-host.orvik.test", "192.0.2.10", 64, lost ? 0 : i % 500 == 7 ? 950 : 5 + i % 30,
                                     lost ? 11010 : 0, lost ? "Request Timed Out" : "N/A", "09.03.2024",
                                     QStringLiteral("07:%1 ms").arg(i)});
        }
        // The second table takes the address table's layout and gets one summary row.
        files.Second = ResultFile::TableData(*addresses());
        TRecord summary(addresses()->FieldCount());
        summary[0] = 1;
        summary[addresses()->FieldIndex(QStringLiteral("URL"))] = QStringLiteral("lab-host.orvik.test");
        summary[addresses()->FieldIndex(QStringLiteral("SendPackets"))] = rows;
        // 20001 / 3 = 6667 time-outs, one for each lost row i = 1, 4, …, 19999.
        summary[addresses()->FieldIndex(QStringLiteral("TotalTimeout"))] = rows / lostEvery;
        files.Second.Rows.append(summary);
        const QString name = m_files.filePath(QStringLiteral("day.prd"));
        QString error;
        QVERIFY2(TPingDataModule::WritePingResults(files, name, &error), qPrintable(error));

        int ticks = 0;
        // Counts 5 ms ticks during the load; a count above 0 means the event loop ran while the
        // files were read.
        QTimer ticker;
        connect(&ticker, &QTimer::timeout, this, [&ticks] { ++ticks; });
        ticker.start(5);
        answerFileWindow(QStringLiteral("day.prd"));
        act("LoadResultsAddressesAction")->trigger();
        QTRY_COMPARE(S()->RunState(), TPingController::TRunState::Idle);
        ticker.stop();
        QVERIFY(ticks > 0);
        QVERIFY(m_messages.isEmpty());

        QCOMPARE(pings()->Rows(), files.First.Rows);
        QCOMPARE(addresses()->Rows(), files.Second.Rows);
        QCOMPARE(F().PositionX, double(rows));
        QCOMPARE(tripAxisX()->max(), double(rows));
        // The chart holds fewer than 10000 points, yet the 950 ms spike survives the thinning, as
        // the check of top shows.
        QVERIFY(trip()->count() < rows / 2);
        // The last row has index 20000. 20000 % 3 is 2, so it is not lost, and 20000 % 30 is 20,
        // so its RTT is 25.
        QCOMPARE(trip()->points().last(), QPointF(rows - 1, 5 + (rows - 1) % 30));
        double top = 0;
        for (const QPointF &p : trip()->points())
            top = qMax(top, p.y());
        QCOMPARE(top, 950.0);

        auto *losses = qobject_cast<QScatterSeries *>(chart("ProcessGraph")->series().value(1));
        QVERIFY(losses);
        const QList<QPointF> marks = losses->points();
        // There are fewer marks than the 6667 lost pings, since the pings of a thinned column
        // share a mark.
        QVERIFY(marks.size() < rows / lostEvery);
        // Pings per column where the chart is thinned: a lost one has a mark
        // in its own column, at it or before it.
        const int width = (rows - ReplayKeptPoints + ReplayColumns - 1) / ReplayColumns;
        qsizetype m = 0;
        // Walks every lost row (1, 4, 7, …), advancing m to the last mark at or before that row;
        // that mark must lie less than one column width back.
        for (int row = 1; row < rows; row += lostEvery) {
            while (m + 1 < marks.size() && marks.at(m + 1).x() <= row)
                ++m;
            QVERIFY2(marks.at(m).x() <= row && row - marks.at(m).x() < width, qPrintable(QString::number(row)));
        }
        // x 1003.2 picks row index 1003, numbered 1004, with time "07:1003 ms". 1003 % 3 is 1, so
        // that ping is lost, and row 1002 replied in 5 + 1002 % 30 = 17 ms.
        QVERIFY2(tipAt(1003.2).startsWith(QLatin1String("No 1004\nTime 07:1003 ms\n")), qPrintable(tipAt(1003.2)));
        QVERIFY(tipAt(1003).contains(QLatin1String("Request Timed Out")));
        QVERIFY(tipAt(1002).endsWith(QLatin1String("Reply in 17 ms")));
    }

    // A lost ping is a red mark on the axis at its position; every point
    // has its tooltip.
    void lossMarks()
    {
        QSignalSpy applied(S(), &TPingController::PingApplied);
        // The second ping, to "timeout", is the lost one, at x 1.
        for (const char *address : {"192.0.2.4", "timeout", "192.0.2.6"}) {
            w<QLineEdit>("AddressEdit")->setText(QLatin1String(address));
            act("PingAction")->trigger();
            QVERIFY(applied.wait(5000));
        }
        QCOMPARE(trip()->count(), 3);
        auto *losses = qobject_cast<QScatterSeries *>(chart("ProcessGraph")->series().value(1));
        QVERIFY(losses);
        QCOMPARE(losses->points(), QList<QPointF>{QPointF(1, 0)});
        QCOMPARE(losses->color(), QColor(230, 40, 40));
        const QString lost = tipAt(1.2);
        QVERIFY2(lost.startsWith(QLatin1String("No 2\n")) && lost.contains(QLatin1String("Request Timed Out")), qPrintable(lost));
        QVERIFY(tipAt(2).endsWith(QLatin1String("Reply in 6 ms")));
    }

    // Export of the ping table through the file window, off the window thread
    // (the file appears in one piece: it is renamed into place).
    void exportPings()
    {
        // The IPv4 cell must come out exactly as it was stored.
        QVERIFY(pings()->AppendRow({1, "lab-host.orvik.test", "****.****.****.****", 128, 7, 0, "N/A", "09.03.2024",
                                    "07:05:03.042 ms"}));
        answerFileWindow(QStringLiteral("pings"));
        act("ExportPingsCsvAction")->trigger();
        QFile csv(m_files.filePath(QStringLiteral("pings.csv")));
        // Polled, since the export runs off the window thread.
        QTRY_VERIFY(csv.exists());
        QVERIFY(csv.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = csv.readAll().split('\n');
        // The header comes first, and its columns start No, URL, IPv4Address.
        QVERIFY(lines.at(0).startsWith("No,URL,IPv4Address,"));
        QVERIFY(lines.at(1).startsWith("1,lab-host.orvik.test,****.****.****.****,128,7,"));
    }

    void addressListFile()
    {
        QFile f(m_files.filePath(QStringLiteral("hosts.txt")));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("http://www.Lab-Host.orvik.test\r\nHTTPS://192.0.2.1\nwww.dest.orvik.test\n");
        f.close();
        pane("AddressesMemo")->setPlainText(QStringLiteral("old"));
        answerFileWindow(QStringLiteral("hosts.txt"), 2);
        act("LoadAddressesListAction")->trigger();
        QTRY_COMPARE(ListLines(pane("AddressesMemo")->Text()),
                     (QStringList{"Lab-Host.orvik.test", "192.0.2.1", "dest.orvik.test"}));
        // After the load the editing pane is TempMemo, and the file window's filter puts text
        // files first, then all files.
        QCOMPARE(M()->EditingPane(), static_cast<IRichPane *>(pane("TempMemo")));
        QCOMPARE(FindControl<TFileListView>(LocalFile.get(), "LocalFileList")->Filter(), QStringLiteral("*.txt;*"));
    }

    // The selected pane is saved as rich text with its lines' colours.
    void savePaneText()
    {
        // One timed-out ping gives both an error line and a summary.
        monitor(QStringLiteral("timeout"), 1);
        stopAndWait();
        M()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(M()));
        pane("DebugMemo")->setFocus();
        // Save Text saves the editing pane, which must be DebugMemo here.
        QCOMPARE(M()->EditingPane(), static_cast<IRichPane *>(pane("DebugMemo")));
        answerFileWindow(QStringLiteral("pane"));
        act("SaveTextAction")->trigger();
        QFile f(m_files.filePath(QStringLiteral("pane.rtf")));
        QVERIFY(f.open(QIODevice::ReadOnly));
        bool ok = false;
        const QList<TRtfLine> lines = ReadRtfLines(f.readAll(), &ok);
        QVERIFY(ok);
        QStringList texts;
        for (const TRtfLine &l : lines)
            texts << l.Text;
        // Every pane line, empty ones included, comes back in order.
        QCOMPARE(texts, paneLines());
        // Returns the first line with that text, or a default line when none matches.
        const auto line = [&lines](const QString &text) {
            for (const TRtfLine &l : lines)
                if (l.Text == text)
                    return l;
            return TRtfLine{};
        };
        QCOMPARE(line(QStringLiteral("Ping error 11010 [ Request Timed Out ]")).Color, S()->Colors.Error);
        QCOMPARE(line(QStringLiteral("Total Timeout:\t1")).Color, S()->Colors.TimeOut);
        // The summary's class lines are bulleted; Send Packets is not one of them.
        QVERIFY(line(QStringLiteral("RTT Average:\t0 ms")).Bullet);
        QVERIFY(!line(QStringLiteral("Send Packets:\t1")).Bullet);
    }

    // A result file that is not one of ours loads nothing, leaves the tables
    // as they were and says why.
    void unreadableResultFile()
    {
        QFile junk(m_files.filePath(QStringLiteral("junk.prd")));
        QVERIFY(junk.open(QIODevice::WriteOnly));
        junk.write("not a result file");
        junk.close();
        // A row added before the load shows whether the failed load left the tables alone.
        QVERIFY(pings()->AppendRow({1, "lab-host.orvik.test", "192.0.2.10", 128, 5, 0, "N/A", "09.03.2024",
                                    "07:05:03.042 ms"}));
        answerFileWindow(QStringLiteral("junk.prd"));
        act("LoadResultsAddressesAction")->trigger();
        QTRY_COMPARE(S()->RunState(), TPingController::TRunState::Idle);
        QCOMPARE(pings()->RecordCount(), 1);
        QCOMPARE(m_messages.size(), 1);
        // The message names the file that could not be read.
        QVERIFY2(m_messages[0].contains(QLatin1String("junk.prd")), qPrintable(m_messages[0]));
    }

    void refreshClears()
    {
        monitor(QStringLiteral("192.0.2.9"), 1);
        stopAndWait();
        // SendPackets survives the refresh, unlike the tables, panes and chart.
        const quint32 sent = F().SendPackets;
        pane("AddressesMemo")->setPlainText(QStringLiteral("192.0.2.1"));
        act("RefreshAction")->trigger();
        QVERIFY(pane("DebugMemo")->Text().isEmpty());
        QVERIFY(pane("AddressesMemo")->Text().isEmpty());
        QCOMPARE(pings()->RecordCount(), 0);
        QCOMPARE(addresses()->RecordCount(), 0);
        QCOMPARE(trip()->count(), 0);
        QCOMPARE(F().PositionX, 0.0);
        QCOMPARE(F().SendPackets, sent);
        // The chart starts over, so the next points are in sight.
        QCOMPARE(tripAxisX()->min(), 0.0);
        QCOMPARE(tripAxisX()->max(), 60.0);
    }

    // "Ping address ...": the status-record ping runs off the window thread
    // and fills the "Ping Chart" page.
    void statusPing()
    {
        int calls = 0;
        // Call n runs from 0 to 3. The third call, n = 2, times out; the others reply in 10 × (n +
        // 1) ms, that is 10, 20 and 40 ms.
        S()->StatusQuery = [&calls](const QString &address, quint16 size) -> std::optional<TPingStatus> {
            const int n = calls++;
            QThread::msleep(20);
            TPingStatus s;
            s.ProtocolAddress = address;
            s.ReplySize = size;
            s.TimeToLive = 80;
            if (n == 2)
                s.StatusCode = 11010; // timed out
            else {
                s.StatusCode = 0;
                s.ResponseTime = 10 * (n + 1);
            }
            return s;
        };
        w<QLineEdit>("AddressEdit")->setText(QStringLiteral("192.0.2.10"));
        act("StandardPingAction")->trigger();
        // Checked right after the trigger, along with the switch to the second results page.
        QCOMPARE(S()->RunState(), TPingController::TRunState::StatusPing);
        QVERIFY(!act("AddressesListPingAction")->isEnabled());
        QCOMPARE(w<QTabWidget>("ResultsPageControl")->currentIndex(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(S()->RunState(), TPingController::TRunState::Idle, 10000);
        QTRY_VERIFY(act("StandardPingAction")->isEnabled());

        QCOMPARE(calls, 4);
        const QString text = pane("AddressPingMemo")->Text();
        QVERIFY2(text.contains(QStringLiteral("Reply from 192.0.2.10: Bytes = 32 Time = 40 ms TTL = 80")), qPrintable(text));
        // 4 sent and 3 received: 1 lost out of 4 is 25%.
        QVERIFY(text.contains(QStringLiteral("Packets: Sent = 4, Received = 3, Lost = 1 [ 25% loss ]")));
        QCOMPARE(w<QLabel>("LostLabel")->text().isEmpty(), false);
        QCOMPARE(F().ResultIPv4, QStringLiteral("192.0.2.10"));
        QCOMPARE(bars()->count(), 1);
        // One bar per reply.
        QCOMPARE(bars()->barSets().constFirst()->count(), 3);
        // Whole-number ticks at a round step, the top a step above the bars.
        auto *axis = qobject_cast<QValueAxis *>(chart("PingChart")->axes(Qt::Vertical).value(0));
        QCOMPARE(axis->tickType(), QValueAxis::TicksDynamic);
        QCOMPARE(axis->tickInterval(), 10.0);
        // The highest bar is 40 ms; at a step of 10 the top is one step above it, at 50.
        QCOMPARE(axis->max(), 50.0);
        // Refresh leaves an empty chart: no bars, no labels of earlier ones.
        act("NewPingAction")->trigger();
        QCOMPARE(bars()->count(), 0);
        auto *categories = qobject_cast<QBarCategoryAxis *>(chart("PingChart")->axes(Qt::Horizontal).value(0));
        QVERIFY(categories && categories->categories().isEmpty());
        QCOMPARE(categories->titleText(), QStringLiteral("Pings"));
        // The query captures calls, a local of this test, by reference, so it is removed before
        // the test returns.
        S()->StatusQuery = {};
    }

    // The grid keeps the newest row in view unless the operator scrolled
    // away; no row-number header; columns as wide as what they show.
    void gridFollowsNewRows()
    {
        auto *grid = w<QTableView>("PingDBGrid");
        QVERIFY(grid->verticalHeader()->isHidden());
        const auto addRow = [this](int i) {
            QVERIFY(pings()->AppendRow({i, "lab-host.orvik.test", "192.0.2.10", 128, 10, 0, "N/A", "09.03.2024",
                                        "07:05:03.042 ms"}));
        };
        // 70 rows are more than the grid shows at once, so it must scroll.
        for (int i = 1; i <= 70; ++i)
            addRow(i);
        QApplication::processEvents();
        QScrollBar *bar = grid->verticalScrollBar();
        QVERIFY(bar->maximum() > 0);
        QCOMPARE(bar->value(), bar->maximum());
        for (int c = 0; c < grid->model()->columnCount(); ++c) {
            const QString shown = grid->model()->index(0, c).data().toString();
            if (!grid->isColumnHidden(c))
                QVERIFY2(grid->columnWidth(c) > grid->fontMetrics().horizontalAdvance(shown), qPrintable(shown));
        }
        // Scrolled to the top, the grid must stay there when a row is added.
        bar->setValue(0);
        addRow(71);
        QApplication::processEvents();
        QCOMPARE(bar->value(), 0);
    }

    // The summary's values stand in one column.
    void summaryColumns()
    {
        monitor(QStringLiteral("192.0.2.9"), 1);
        stopAndWait();
        TRichTextPane *memo = pane("DebugMemo");
        memo->Flush();
        QList<int> columns;
        QStringList labels;
        for (QTextBlock b = memo->document()->begin(); b.isValid(); b = b.next()) {
            const QString text = b.text();
            // The value starts after the last tab; the label is the text before the first tab.
            const int tab = int(text.lastIndexOf(QLatin1Char('\t')));
            const QString label = text.left(text.indexOf(QLatin1Char('\t')));
            // Only lines whose label is one of the summary labels are measured.
            if (tab < 0 || !(SummaryLabels(1) + SummaryLabels(2)).contains(label))
                continue;
            QTextCursor cursor(b);
            // A cursor placed after the last tab gives, through cursorRect, the x at which the
            // value is drawn.
            cursor.setPosition(b.position() + tab + 1);
            columns << memo->cursorRect(cursor).x();
            labels << label;
        }
        QVERIFY2(labels.contains("RTT Average:") && labels.contains("Total errors:") && labels.contains("End Time:"),
                 qPrintable(labels.join(',')));
        // Every value must start within 1 pixel of the first one.
        for (int i = 1; i < columns.size(); ++i)
            QVERIFY2(qAbs(columns[i] - columns[0]) <= 1, qPrintable(labels[i] + ": " + QString::number(columns[i]) + " vs " + labels[0] + ": " + QString::number(columns[0])));
    }

    // Putting the address table on the map ends what a preview left in the pane.
    void addressMapResetsWebPageInfo()
    {
        F().WebPageInfo = true;
        act("ResultsGeolocationAction")->trigger();
        QVERIFY(!F().WebPageInfo);
    }

    // Stop ends the status-record ping at once; what it still sends is dropped.
    void statusPingStop()
    {
        // Each query takes 150 ms.
        S()->StatusQuery = [](const QString &address, quint16) -> std::optional<TPingStatus> {
            QThread::msleep(150);
            TPingStatus s;
            s.StatusCode = 0;
            s.ResponseTime = 5;
            s.ProtocolAddress = address;
            return s;
        };
        w<QLineEdit>("AddressEdit")->setText(QStringLiteral("192.0.2.10"));
        act("StandardPingAction")->trigger();
        QTRY_VERIFY(pane("AddressPingMemo")->Text().contains(QStringLiteral("Reply from")));
        act("StopProcessAction")->trigger();
        QCOMPARE(S()->RunState(), TPingController::TRunState::Idle);
        const QString atStop = pane("AddressPingMemo")->Text();
        QTRY_VERIFY(act("StandardPingAction")->isEnabled());
        // 200 ms exceeds one query's 150 ms, so any query under way at Stop has returned by now;
        // its answer must not change the pane.
        QTest::qWait(200);
        QCOMPARE(pane("AddressPingMemo")->Text(), atStop);
        // No "Packets:" totals are written after Stop.
        QVERIFY(!atStop.contains(QStringLiteral("Packets:")));
        S()->StatusQuery = {};
    }

    // ---- In the lab: real echo requests and reverse names. ----

    void labSinglePing_data()
    {
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("ipv4");
        QTest::addColumn<int>("errorCode");
        QTest::addColumn<QString>("report");
        QTest::addColumn<QString>("reason"); // the line after a bad destination's
        // The columns are the address box text, then the row's expected URL, IPv4 address and
        // error code, the pane's second line and, for a bad destination, the line after it.
        QTest::newRow("https stripped") << "https://dest.orvik.test" << "dest.orvik.test" << "203.0.113.10" << 0
                                        << "Pinging dest.orvik.test [ 203.0.113.10 ] width 32 Bytes of data" << QString();
        // An upper-case scheme is not stripped from the address box, so the box holds a bad
        // destination, error 11018.
        QTest::newRow("capital scheme") << "HTTPS://dest.orvik.test" << "" << "" << 11018
                                        << "Ping error 11018 [ Bad Destination ]" << QString();
        // An empty box pings the local host.
        QTest::newRow("empty box") << "" << "local" << "127.0.0.1" << 0
                                   << "Pinging local [ 127.0.0.1 ] width 32 Bytes of data" << QString();
        // An IPv6 host: its address is no IPv4 address.
        QTest::newRow("IPv6 literal") << "2001:db8:113::10" << "2001:db8:113::10" << "" << 0
                                      << "Pinging 2001:db8:113::10 [ 2001:db8:113::10 ] width 32 Bytes of data" << QString();
        QTest::newRow("AAAA-only name") << "dest6.orvik.test" << "dest6.orvik.test" << "" << 0
                                        << "Pinging dest6.orvik.test [ 2001:db8:113::10 ] width 32 Bytes of data" << QString();
        const QString bad = "Ping error 11018 [ Bad Destination ]";
        QTest::newRow("malformed IPv6 literal") << "2001:db8::1::2" << "" << "" << 11018 << bad
                                                << "\"2001:db8::1::2\" is not a valid IPv6 address: \"::\" may stand only once.";
        QTest::newRow("no closing bracket") << "[::1" << "" << "" << 11018 << bad
                                            << "\"[::1\" is not a valid IPv6 address: the \"[\" has no closing \"]\".";
        QTest::newRow("unknown zone") << "fe80::1%nosuchif" << "" << "" << 11018 << bad
                                      << "\"fe80::1%nosuchif\" is not a valid IPv6 address: this computer has no "
                                         "network interface \"nosuchif\".";
        QTest::newRow("mapped, bad IPv4") << "::ffff:999.1.1.1" << "" << "" << 11018 << bad
                                          << "\"::ffff:999.1.1.1\" is not a valid IPv6 address: its IPv4 part "
                                             "\"999.1.1.1\" is not an IPv4 address.";
    }

    void labSinglePing()
    {
        ORVIK_REQUIRE_LAB();
        QFETCH(QString, box);
        // The real pinger and reverse lookup replace the script; init installs the script again
        // for the next test.
        S()->Pinger = ExchangeEcho;
        S()->NameLookup = IPAddrToName;
        // Fresh run fields: no earlier reply to carry over.
        F() = TPingRunFields();
        w<QLineEdit>("AddressEdit")->setText(box);
        QSignalSpy applied(S(), &TPingController::PingApplied);
        act("PingAction")->trigger();
        QVERIFY(applied.wait(10000));
        QTEST(pingValue(0, "URL").toString(), "url");
        QTEST(pingValue(0, "IPv4Address").toString(), "ipv4");
        QTEST(pingValue(0, "ErrorCode").toInt(), "errorCode");
        QTEST(paneLines().at(1), "report");
        QFETCH(QString, reason);
        if (!reason.isEmpty())
            QCOMPARE(paneLines().at(2), reason);
        QFETCH(int, errorCode);
        // TotalErrors is 1 exactly for the rows with an error code, and none of these rows counts
        // as a time-out.
        QCOMPARE(F().TotalErrors, errorCode ? 1u : 0u);
        QCOMPARE(F().TimeOutNo, 0u);
    }

    // A list may mix families: each address row holds its address in the
    // field of its family, the other one empty.
    void labListMixedFamilies()
    {
        ORVIK_REQUIRE_LAB();
        S()->Pinger = ExchangeEcho;
        S()->NameLookup = IPAddrToName;
        pane("AddressesMemo")->setPlainText(QStringLiteral("dest.orvik.test\ndest6.orvik.test\n[2001:db8:113::30]\n"));
        act("AddressesListPingAction")->trigger();
        QTRY_COMPARE_WITH_TIMEOUT(S()->RunState(), TPingController::TRunState::Idle, 20000);
        QCOMPARE(addresses()->RecordCount(), 3);
        const QStringList ipv4{"203.0.113.10", "", ""};
        // The first host's IPv6 field holds its IPv4 address in mapped form: cb00:710a is 203.0
        // and 113.10 in hex.
        const QStringList ipv6{"0:0:0:0:0:ffff:cb00:710a", "2001:db8:113::10", "2001:db8:113::30"};
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(addressValue(i, "ReceivedPackets").toInt(), 1);
            QCOMPARE(addressValue(i, "IPv4Address").toString(), ipv4.at(i));
            QCOMPARE(addressValue(i, "IPv6Address").toString(), ipv6.at(i));
        }
    }

    void labMonitoring_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("received");
        QTest::addColumn<int>("timeouts");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("ipv4");
        QTest::newRow("reply") << "dest.orvik.test" << 1 << 0 << "Success" << "203.0.113.10";
        QTest::newRow("time-out") << "blackhole.orvik.test" << 0 << 1 << "Request Timed Out" << "";
        QTest::newRow("error answer") << "unreachable.orvik.test" << 1 << 0 << "Destination Host Unreachable"
                                      << "203.0.113.200";
        QTest::newRow("IPv6 reply") << "dest6.orvik.test" << 1 << 0 << "Success" << "";
        QTest::newRow("IPv6 time-out") << "blackhole6.orvik.test" << 0 << 1 << "Request Timed Out" << "";
        QTest::newRow("IPv6 error answer") << "unreachable6.orvik.test" << 1 << 0 << "Destination Host Unreachable" << "";
    }

    void labMonitoring()
    {
        ORVIK_REQUIRE_LAB();
        QFETCH(QString, host);
        QFETCH(int, received);
        QFETCH(int, timeouts);
        S()->Pinger = ExchangeEcho;
        S()->NameLookup = IPAddrToName;
        // The list is held through a shared pointer, so every copy of the callable stays valid.
        // The scope guard puts back the empty request when the test ends.
        auto located = std::make_shared<QStringList>();
        S()->GeolocationRequest = [located](const QString &address) {
            *located << address;
            return std::optional<TGeoAnswer>();
        };
        const auto noGeolocation = qScopeGuard([this] { S()->GeolocationRequest = [](const QString &) { return std::nullopt; }; });
        // A 300 ms time-out keeps time-out rows short; cleanup restores 4000.
        PingSettingsStore().SetValue(TPingValue::TimeOut, 300);
        monitor(host, 1);
        QCOMPARE(w<QLabel>("RemaningLabel")->text(), QStringLiteral("1 of 100"));
        QCOMPARE(w<QProgressBar>("PingProgressBar")->value(), 1);
        QCOMPARE(int(F().ReceivedPackets), received);
        QCOMPARE(int(F().TimeOutNo), timeouts);
        // Only time-outs count as errors; an error answer counts as received.
        QCOMPARE(int(F().TotalErrors), timeouts);
        QTEST(F().ResultStatus, "status");
        if (received) {
            QTEST(F().ResultIPv4, "ipv4");
            // Hosts whose names contain "6" are the IPv6 ones.
            if (host.contains(u'6'))
                QCOMPARE(F().ResultIPv6, host.startsWith(QLatin1String("dest")) ? QStringLiteral("2001:db8:113::10")
                                                                                : QStringLiteral("2001:db8:113::200"));
            if (host.startsWith(QLatin1String("unreachable"))) {
                // An error answer has no round-trip time, so both the row and the chart point show
                // 0.
                QCOMPARE(F().ResultRTT, 0);
                QCOMPARE(pingValue(0, "ReplayTime").toInt(), 0);
                QCOMPARE(trip()->at(0).y(), 0.0);
            }
        } else {
            QCOMPARE(pingValue(0, "ErrorCode").toInt(), 11010);
            QVERIFY(paneLines().contains(QStringLiteral("Ping error 11010 [ Request Timed Out ]")));
        }
        stopAndWait();
        // Without a reply the row names the last address that answered.
        if (received)
            QCOMPARE(addressValue(0, "URL").toString(), host);
        if (host == QLatin1String("dest.orvik.test"))
            QVERIFY(paneLines().contains(QStringLiteral("DNS:\t\tdest.orvik.test")));
        // The summary locates the address that answered, in its own family.
        if (received)
            QCOMPARE(located->value(0), host.contains(u'6') ? F().ResultIPv6 : F().ResultIPv4);
        // The summary of an IPv6 host: its kind, no IPv4 address.
        if (received && host.contains(u'6')) {
            // An IPv6 host's summary gives its address type and leaves the IPv4 line empty.
            QCOMPARE(F().ResultAddressType, QStringLiteral("Documentation"));
            QVERIFY(paneLines().contains(QStringLiteral("IPv4 Address:\t")));
            QVERIFY(paneLines().contains(QStringLiteral("IPv6 Address:\t") + F().ResultIPv6));
        }
    }

    // The picture: a monitoring in the lab whose address box changes on the
    // way (each tick reads it anew), so replies, time-outs and error answers
    // all show in the pane, the tables, the chart and the summary.
    void labPicture()
    {
        ORVIK_REQUIRE_LAB();
        S()->Pinger = ExchangeEcho;
        S()->NameLookup = IPAddrToName;
        PingSettingsStore().SetValue(TPingValue::TimeOut, 300);
        S()->Colors.Results = TColor(110, 190, 240);
        M()->resize(1280, 800);
        // 26 pings over five addresses, with the box changed while monitoring runs.
        const struct { const char *host; int pings; } steps[] = {
            {"slow.orvik.test", 8}, {"blackhole.orvik.test", 2}, {"dest.orvik.test", 6},
            {"unreachable.orvik.test", 2}, {"slow.orvik.test", 8},
        };
        QSignalSpy applied(S(), &TPingController::PingApplied);
        int total = 0;
        for (const auto &step : steps) {
            w<QLineEdit>("AddressEdit")->setText(QLatin1String(step.host));
            // Only the first step starts monitoring; later steps just change the box.
            if (S()->RunState() == TPingController::TRunState::Idle)
                act("AddressMonitoringAction")->trigger();
            total += step.pings;
            // The count is cumulative across steps.
            QTRY_VERIFY_WITH_TIMEOUT(applied.count() >= total, 20000);
        }
        stopAndWait();
        // A tick may still go out to the previous address after the box changed.
        QVERIFY(F().TimeOutNo >= 2u && F().TimeOutNo <= 3u);
        QTest::qWait(200);
        // The screenshot path comes from ORVIK_PICTURE, with a default path otherwise.
        const QString file = qEnvironmentVariable("ORVIK_PICTURE", QStringLiteral("/tmp/workbench.png"));
        QVERIFY(M()->grab().save(file));
    }

    // Report 1 after a monitoring: Ctrl+P and the tool bar's "Report" button
    // open the report window on the address table, whose row the preview
    // prints.
    void reportAfterMonitoring()
    {
        monitor(QStringLiteral("lab-host.orvik.test"), 2);
        stopAndWait();
        const struct {
            const char *how;
            std::function<void()> press;
        } ways[] = {
            {"Ctrl+P", [this] { QTest::keyClick(M(), Qt::Key_P, Qt::ControlModifier); }},
            {"Report button", [this] { QTest::mouseClick(w<QToolButton>("RzBmpButton1"), Qt::LeftButton); }},
        };
        for (const auto &way : ways) {
            // Offscreen, a hidden dialog can stay the active window; the
            // keys go to the main window as they do on a desktop.
            QApplication::setActiveWindow(M());
            QCOMPARE(QApplication::activeWindow(), M());
            QStringList texts;
            int key = 0;
            // The window prepares the report on showing; look once it is done.
            QTimer::singleShot(0, this, [&] {
                const bool prepared = QTest::qWaitFor(
                    [] { return !ReportForm->Busy() && ReportForm->Preview()->PageCount() > 0; }, 10000);
                key = prepared && ReportForm->isVisible() ? ReportForm->ReportKey : -1;
                for (const TPreparedPage &page : ReportForm->Preview()->Report().Pages)
                    for (const TPreparedItem &item : page.Items)
                        texts << item.Lines;
                if (const QString file = qEnvironmentVariable("ORVIK_REPORT_PICTURE"); !file.isEmpty())
                    ReportForm->grab().save(file);
                // Closes the report window so the next way starts without it.
                ReportForm->reject();
            });
            way.press();
            // Report 1 is the one expected after a monitoring.
            QTRY_VERIFY2(key == 1, qPrintable(QString::number(key)));
            QVERIFY2(texts.contains(QStringLiteral("ADDRESS ANALYSIS RESULTS")), way.how);
            QVERIFY2(texts.contains(QStringLiteral("192.0.2.10")), qPrintable(texts.join(QLatin1Char('|'))));
        }
    }

    // Closing during monitoring ends it without a summary.
    void closingStopsMonitoring()
    {
        monitor(QStringLiteral("late"), 1);
        const int rows = addresses()->RecordCount();
        // Closing ends monitoring right away and stops the tick timer.
        M()->close();
        QCOMPARE(S()->RunState(), TPingController::TRunState::Idle);
        QVERIFY(!S()->PingTimer()->isActive());
        // 900 ms outlasts the 700 ms ping that was out at closing; its reply must add no address
        // row and no summary.
        QTest::qWait(900);
        QCOMPARE(addresses()->RecordCount(), rows);
        QVERIFY(!paneLines().contains(QStringLiteral("ORVIK-PING ANALYZE RESULTS")));
    }
};

ORVIK_REGISTER_TEST(TestRuns)
#include "tst_runs.moc"
