// The port scanner without a window: connect probes against the port-scan
// lab (open, filtered, rejected and closed ports), the lines they write, the
// range scan in both modes, Stop, the settings and the result record.
#include "MultiTest.h"
#include "TcpTestSupport.h"

#include "data/ResultTable.h"
#include "platform/NameService.h"
#include "platform/TcpProbe.h"
#include "tcp/TCPMonitorController.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <QTimer>
#include <cerrno>

using namespace TcpTest;

namespace {

// Everything a controller writes and shows.
struct TRecorder {
    explicit TRecorder(TTCPMonitorController *c)
    {
        QObject::connect(c, &TTCPMonitorController::Line, [this](TTcpPane pane, const QString &t, TColor color) {
            (pane == TTcpPane::Debug ? debug : pane == TTcpPane::OpenPorts ? open : closed) << t;
            if (pane == TTcpPane::Debug)
                debugColors << color;
        });
        // Failures end in the debug pane through the window's error display.
        QObject::connect(c, &TTCPMonitorController::Failure, [this, c](const QString &t) {
            debug << t;
            debugColors << c->Colors.Error;
        });
        QObject::connect(c, &TTCPMonitorController::ProgressChanged, [this](int p) { progress << p; });
        QObject::connect(c, &TTCPMonitorController::TestResultChanged, [this](TTestResult r) { results << r; });
        QObject::connect(c, &TTCPMonitorController::LampChanged, [this](TTcpLamp l, bool lit) {
            (l == TTcpLamp::Connect ? connectLamp : processLamp) << lit;
        });
        QObject::connect(c, &TTCPMonitorController::StatusChanged, [this](const QString &s) { status = s; });
        QObject::connect(c, &TTCPMonitorController::PortShown, [this](const QString &p) { port = p; });
    }
    QStringList debug, open, closed;
    QList<TColor> debugColors;
    QList<int> progress;
    QList<TTestResult> results;
    QList<bool> connectLamp, processLamp;
    QString status, port;
};

TScanSettingsText settings(const QString &address, int start, int end, int timeout = 300, int interval = 100)
{
    TScanSettingsText t;
    t.Address = address;
    t.StartPort = QString::number(start);
    t.EndPort = QString::number(end);
    t.ConnectTimeout = QString::number(timeout);
    t.Interval = QString::number(interval);
    return t;
}

} // namespace

class TestPortScan : public QObject {
    Q_OBJECT

private slots:
    // One connect per kind of port, and all of them at once in one block.
    void probeOutcomes_data()
    {
        QTest::addColumn<QByteArray>("port");
        QTest::addColumn<bool>("open");
        QTest::addColumn<bool>("timedOut");
        QTest::addColumn<int>("error");
        QTest::newRow("listening") << QByteArray("22") << true << false << 0;
        QTest::newRow("dropped") << QByteArray("ORVIK_TCP_LAB_DROP") << false << true << int(ETIMEDOUT);
        QTest::newRow("rejected") << QByteArray("ORVIK_TCP_LAB_REJECT") << false << false << int(ECONNREFUSED);
        QTest::newRow("closed") << QByteArray("83") << false << false << int(ECONNREFUSED);
    }
    void probeOutcomes()
    {
        TCP_REQUIRE_LAB();
        QFETCH(QByteArray, port);
        QFETCH(bool, open);
        QFETCH(bool, timedOut);
        QFETCH(int, error);
        const quint16 p = quint16(port.toInt() ? port.toInt() : LabPort(port.constData()));
        const quint32 address = *Platform::parseIPv4(Lab());
        QElapsedTimer clock;
        clock.start();
        const Platform::TcpProbeResult r = Platform::tcpProbe(address, p, 300);
        QCOMPARE(r.open, open);
        QCOMPARE(r.timedOut, timedOut);
        QCOMPARE(r.error, error);
        // A filtered port takes the whole time-out; an answered one does not wait for it.
        QCOMPARE(clock.elapsed() >= 290, timedOut);

        const QVector<Platform::TcpProbeResult> block =
            Platform::tcpProbePorts(address, {83, p, 22, p}, 300);
        QCOMPARE(block.size(), 4);
        QVERIFY(block[2].open && !block[0].open);
        QCOMPARE(block[1].open, open);
        QCOMPARE(block[3].error, error);
    }

    // 0.0.0.0 (an unresolved host) would reach this machine's own services:
    // it is never connected to.
    void unresolvedAddressIsNeverConnected()
    {
        const Platform::TcpProbeResult r = Platform::tcpProbe(0, 22, 300);
        QVERIFY(!r.open);
        QCOMPARE(r.error, int(EADDRNOTAVAIL));
    }

    // A probe without a time-out of its own ends when its cancel flag rises.
    void cancelEndsAWaitingProbe()
    {
        TCP_REQUIRE_LAB();
        std::atomic_bool cancel{false};
        QElapsedTimer clock;
        clock.start();
        std::unique_ptr<QThread> raiser(QThread::create([&cancel] {
            QThread::msleep(200);
            cancel = true;
        }));
        raiser->start();
        const QVector<Platform::TcpProbeResult> r = Platform::tcpProbePorts(
            *Platform::parseIPv4(Lab()), {quint16(LabPort("ORVIK_TCP_LAB_DROP")), 2001, 2002}, 0, &cancel);
        raiser->wait();
        for (const auto &one : r)
            QVERIFY(one.cancelled && !one.open);
        QVERIFY(clock.elapsed() < 5000);
    }

    // The single-port check: status, result and port lines of each kind of
    // port, with the name as typed and resolved.
    void check_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("host");
        QTest::addColumn<QByteArray>("port");
        QTest::addColumn<bool>("open");
        QTest::newRow("open") << "192.0.2.162" << "192.0.2.162" << QByteArray("80") << true;
        QTest::newRow("filtered") << "tcplab.orvik.test" << "tcplab.orvik.test" << QByteArray("ORVIK_TCP_LAB_DROP") << false;
        QTest::newRow("reset") << "http://tcplab.orvik.test" << "tcplab.orvik.test" << QByteArray("ORVIK_TCP_LAB_REJECT")
                               << false;
    }
    void check()
    {
        TCP_REQUIRE_LAB();
        QFETCH(QString, typed);
        QFETCH(QString, host);
        QFETCH(QByteArray, port);
        QFETCH(bool, open);
        const int p = port.toInt() ? port.toInt() : LabPort(port.constData());
        TTCPMonitorController c;
        TRecorder r(&c);
        QString text = typed;
        c.CheckTCPPort(text, QString::number(p));
        QCOMPARE(text, host);
        QTRY_COMPARE(r.results.size(), 2);
        QCOMPARE(r.results, QList<TTestResult>({TTestResult::Dark, open ? TTestResult::Open : TTestResult::Closed}));
        bool stamped = false;
        QCOMPARE(Masked(r.debug, &stamped), DebugLines(host, Lab(), p, open));
        QVERIFY(stamped);
        QCOMPARE(Masked(open ? r.open : r.closed), QStringList{PortLine(Lab(), p, open)});
        QVERIFY((open ? r.closed : r.open).isEmpty());
        QCOMPARE(r.debugColors.first(), ClientStatusColor);
        QCOMPARE(r.port, QString::number(p));
        // The single check leaves the Connect lamp alone.
        QVERIFY(r.connectLamp.isEmpty());
    }

    // A check that cannot be made writes why and probes nothing.
    void checkRefused_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("port");
        QTest::addColumn<bool>("message");
        QTest::newRow("empty host") << "" << "80" << false;
        QTest::newRow("port 0") << "192.0.2.162" << "0" << true;
        QTest::newRow("port 65536") << "192.0.2.162" << "65536" << true;
        QTest::newRow("negative") << "192.0.2.162" << "-5" << true;
    }
    void checkRefused()
    {
        QFETCH(QString, host);
        QFETCH(QString, port);
        QFETCH(bool, message);
        TTCPMonitorController c;
        TRecorder r(&c);
        c.CheckTCPPort(host, port);
        QCOMPARE(c.Outstanding(), 0);
        QCOMPARE(r.debug.size(), message ? 1 : 0);
        if (message)
            QVERIFY(r.debug.first().contains("is not a TCP port"));
    }

    // A range outside the TCP ports is refused before anything starts.
    void scanRefused_data()
    {
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("end");
        QTest::newRow("start 0") << 0 << 10;
        QTest::newRow("end 65536") << 65000 << 65536;
    }
    void scanRefused()
    {
        QFETCH(int, start);
        QFETCH(int, end);
        TTCPMonitorController c;
        TRecorder r(&c);
        TScanSettingsText t = settings(QStringLiteral("192.0.2.162"), start, end);
        c.ScanTCPPorts(t);
        QVERIFY(!c.IsScanning());
        QCOMPARE(c.Outstanding(), 0);
        QVERIFY(r.processLamp.isEmpty());
        QCOMPARE(r.debug.size(), 1);
        QVERIFY(r.debug.first().contains("is not a TCP port"));
    }

    // An unresolvable name gets CLOSE with 0.0.0.0 from the check; a scan of
    // it says so and does not start.
    void unresolvable()
    {
        TCP_REQUIRE_LAB(); // the rig's resolver answers for orvik.test
        TTCPMonitorController c;
        TRecorder r(&c);
        QString host = QStringLiteral("nowhere.orvik.test");
        c.CheckTCPPort(host, QStringLiteral("abc"));
        QTRY_COMPARE(r.closed.size(), 1);
        QCOMPARE(Masked(r.closed), QStringList{PortLine("0.0.0.0", 23, false)});

        TScanSettingsText t = settings(QStringLiteral("nowhere.orvik.test"), 1, 10);
        c.ScanTCPPorts(t);
        QTRY_VERIFY(!c.IsScanning());
        QVERIFY(r.debug.last().contains("does not resolve"));
        QCOMPARE(r.closed.size(), 1);
        QCOMPARE(r.processLamp, QList<bool>({true, false}));
    }

    // An IPv6 host, typed as a literal with or without brackets: the check
    // and both kinds of scan probe it over IPv6 and say so in their lines.
    void ipv6Host_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("fast");
        QTest::newRow("literal, one per tick") << "::1" << false;
        QTest::newRow("brackets, fast") << "[::1]" << true;
    }
    void ipv6Host()
    {
        QFETCH(QString, typed);
        QFETCH(bool, fast);
        QTcpServer server;
        if (!server.listen(QHostAddress::LocalHostIPv6))
            QSKIP("no IPv6 loopback here");
        const int open = server.serverPort();
        // The next port, or the one before: taken, then let go, so nobody listens there.
        int closed = 0;
        for (const int candidate : {open + 1, open - 1}) {
            QTcpServer gone;
            if (candidate > 0 && candidate < 65536 && gone.listen(QHostAddress::LocalHostIPv6, quint16(candidate))) {
                closed = candidate;
                break;
            }
        }
        QVERIFY(closed);
        const QString ip = QStringLiteral("::1");

        TTCPMonitorController c;
        c.FastScan = fast;
        TRecorder r(&c);
        QString host = typed;
        c.CheckTCPPort(host, QString::number(open));
        QTRY_COMPARE(r.results.size(), 2);
        QCOMPARE(r.results.last(), TTestResult::Open);
        QCOMPARE(Masked(r.debug), DebugLines(typed, ip, open, true));
        QCOMPARE(Masked(r.open), QStringList{PortLine(ip, open, true)});

        TRecorder scan(&c);
        TScanSettingsText t = settings(typed, std::min(open, closed), std::max(open, closed));
        c.ScanTCPPorts(t);
        QTRY_VERIFY_WITH_TIMEOUT(!c.IsScanning(), 10000);
        QCOMPARE(c.Address, ip);
        QCOMPARE(Masked(scan.open), QStringList{PortLine(ip, open, true)});
        QCOMPARE(Masked(scan.closed), QStringList{PortLine(ip, closed, false)});
    }

    // A range scan in both modes: every port once, in order, the same lines,
    // progress to 100 and then back to 0 with the lamps dark.
    void scan_data()
    {
        QTest::addColumn<bool>("fast");
        QTest::newRow("one per tick") << false;
        QTest::newRow("fast") << true;
    }
    void scan()
    {
        TCP_REQUIRE_LAB();
        QFETCH(bool, fast);
        TTCPMonitorController c;
        c.FastScan = fast;
        TRecorder r(&c);
        // Given backwards: swapped and written back.
        TScanSettingsText t = settings(QStringLiteral("tcplab.orvik.test"), 84, 79);
        c.ScanTCPPorts(t);
        QCOMPARE(t.StartPort, QStringLiteral("79"));
        QCOMPARE(t.EndPort, QStringLiteral("84"));
        QVERIFY(c.IsScanning());
        QTRY_VERIFY_WITH_TIMEOUT(!c.IsScanning(), 10000);

        const QString ip = Lab();
        QStringList debug, closed;
        for (int port = 79; port <= 84; ++port) {
            const bool open = port == 80;
            debug << DebugLines(ip, ip, port, open);
            if (!open)
                closed << PortLine(ip, port, false);
        }
        QCOMPARE(Masked(r.debug), debug);
        QCOMPARE(Masked(r.open), QStringList{PortLine(ip, 80, true)});
        QCOMPARE(Masked(r.closed), closed);
        if (fast) {
            // Shown once per frame of outcomes: rising to 100, then 0.
            QVERIFY(std::is_sorted(r.progress.begin(), r.progress.end() - 1));
            QCOMPARE(r.progress.first(), 0);
            QCOMPARE(r.progress.mid(r.progress.size() - 2), QList<int>({100, 0}));
            QCOMPARE(r.connectLamp.last(), false);
        } else {
            // (port - start) / (end - start): 20, 40, 60, 80, 100, 100 (capped), then 0.
            QCOMPARE(r.progress, QList<int>({0, 20, 40, 60, 80, 100, 100, 0}));
            QCOMPARE(r.connectLamp, QList<bool>({false, true, false, false, false, false, false}));
        }
        QCOMPARE(r.processLamp, QList<bool>({true, false}));
        QCOMPARE(r.results.last(), TTestResult::Dark);
        QCOMPARE(r.status, QStringLiteral("Scan ports ..."));
        QCOMPARE(int(c.PortNo), 85);
        QCOMPARE(c.Address, ip);
        QCOMPARE(c.Outstanding(), 0);
    }

    // The lab host scanned by name over each family agrees port by port with
    // nmap's connect scan of the same range: its open ports are the ones we
    // find OPEN, and every other port of the range is written CLOSE once.
    void agreesWithNmap_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("ip");
        QTest::addColumn<QStringList>("nmapFamily");
        QTest::newRow("IPv4") << "tcplab.orvik.test" << Lab() << QStringList();
        QTest::newRow("IPv6 (AAAA only)") << "tcplab6.orvik.test" << qEnvironmentVariable("ORVIK_TCP_LAB6")
                                         << QStringList{"-6"};
    }
    void agreesWithNmap()
    {
        TCP_REQUIRE_LAB();
        QFETCH(QString, name);
        QFETCH(QString, ip);
        QFETCH(QStringList, nmapFamily);
        constexpr int First = 19, Last = 84; // open 21, 22, 80; dropped 81, rejected 82; closed the rest
        ORVIK_REQUIRE(!QStandardPaths::findExecutable(QStringLiteral("nmap")).isEmpty(), "needs nmap");
        QProcess nmap;
        nmap.start(QStringLiteral("nmap"), nmapFamily + QStringList{"-sT", "-Pn", "-n", "--max-retries", "1",
                                                                    "-p", QStringLiteral("%1-%2").arg(First).arg(Last),
                                                                    "-oG", "-", ip});
        QVERIFY(nmap.waitForFinished(60000));
        QCOMPARE(nmap.exitCode(), 0);
        const QString grepable = QString::fromUtf8(nmap.readAllStandardOutput());
        QVERIFY2(grepable.contains(QStringLiteral("Host: ") + ip), qPrintable(grepable));
        QList<int> nmapOpen;
        static const QRegularExpression openPort(QStringLiteral("(\\d+)/open/tcp"));
        for (auto m = openPort.globalMatch(grepable); m.hasNext();)
            nmapOpen << m.next().captured(1).toInt();
        QCOMPARE(nmapOpen, QList<int>({21, 22, 80}));

        TTCPMonitorController c;
        c.FastScan = true;
        TRecorder r(&c);
        TScanSettingsText t = settings(name, First, Last);
        c.ScanTCPPorts(t);
        QTRY_VERIFY_WITH_TIMEOUT(!c.IsScanning(), 20000);
        QCOMPARE(c.Address, ip);
        QStringList open, closed;
        for (int port = First; port <= Last; ++port)
            (nmapOpen.contains(port) ? open : closed) << PortLine(ip, port, nmapOpen.contains(port));
        QCOMPARE(Masked(r.open), open);
        QCOMPARE(Masked(r.closed), closed);
    }

    // Fast scan over several blocks (the next one probed while the last one
    // is written): every port once, in port order, across block boundaries.
    void fastScanAcrossBlocks()
    {
        TCP_REQUIRE_LAB();
        TTCPMonitorController c;
        c.FastScan = true;
        TRecorder r(&c);
        TScanSettingsText t = settings(Lab(), 1, 600);
        c.ScanTCPPorts(t);
        QTRY_VERIFY_WITH_TIMEOUT(!c.IsScanning(), 30000);
        static const QRegularExpression checked(QStringLiteral("Check IPv4 [\\d.]+, TCP Port No (\\d+) - (OPEN|CLOSE)$"));
        QList<int> ports, open;
        for (const QString &line : std::as_const(r.debug)) {
            const QRegularExpressionMatch m = checked.match(line);
            if (m.hasMatch()) {
                ports << m.captured(1).toInt();
                if (m.captured(2) == QLatin1String("OPEN"))
                    open << m.captured(1).toInt();
            }
        }
        QList<int> all;
        for (int p = 1; p <= 600; ++p)
            all << p;
        QCOMPARE(ports, all);
        QCOMPARE(open, QList<int>({21, 22, 80, 443}));
        QCOMPARE(r.open.size(), 4);
        QCOMPARE(r.closed.size(), 596);
        QVERIFY(std::is_sorted(r.progress.begin() + 1, r.progress.end() - 1));
        QCOMPARE(r.progress.last(), 0);
        QCOMPARE(int(c.PortNo), 601);
    }

    // A range of one port: one probe, then the end.
    void singlePortRange()
    {
        TCP_REQUIRE_LAB();
        TTCPMonitorController c;
        TRecorder r(&c);
        TScanSettingsText t = settings(Lab(), 22, 22);
        c.ScanTCPPorts(t);
        QTRY_VERIFY(!c.IsScanning());
        QCOMPARE(r.open.size() + r.closed.size(), 1);
        QCOMPARE(r.progress, QList<int>({0, 100, 0}));
    }

    // Stop in the middle of a scan of filtered ports: at once, nothing more
    // is written and no connect stays out.
    void stop_data()
    {
        QTest::addColumn<bool>("fast");
        QTest::newRow("one per tick") << false;
        QTest::newRow("fast") << true;
    }
    void stop()
    {
        TCP_REQUIRE_LAB();
        QFETCH(bool, fast);
        TTCPMonitorController c;
        c.FastScan = fast;
        TRecorder r(&c);
        TScanSettingsText t = settings(Lab(), 2001, 3000, 10000);
        c.ScanTCPPorts(t);
        QTRY_COMPARE(c.Outstanding(), 1);
        // Let the first connect wait a moment.
        QTest::qWait(300);
        const int written = r.debug.size();
        c.StopProcess();
        QVERIFY(!c.IsScanning());
        QCOMPARE(r.status, QStringLiteral("Scanning is terminated ..."));
        QCOMPARE(r.port, QStringLiteral("1"));
        QCOMPARE(r.progress.last(), 0);
        QCOMPARE(r.processLamp.last(), false);
        QTRY_COMPARE_WITH_TIMEOUT(c.Outstanding(), 0, 1000);
        QTest::qWait(300);
        QCOMPARE(r.debug.size(), written);
        QVERIFY(r.open.isEmpty() && r.closed.isEmpty());
    }

    // The scan's settings from the edits' texts.
    void setParams_data()
    {
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("end");
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("startShown");
        QTest::addColumn<QString>("endShown");
        QTest::addColumn<QString>("addressShown");
        QTest::addColumn<int>("checkNo");
        QTest::newRow("defaults") << "x" << "" << "" << "1" << "1000" << "192.168.1.1" << 999;
        QTest::newRow("swapped") << "2000" << "1500" << "192.0.2.162" << "1500" << "2000" << "192.0.2.162" << 500;
        QTest::newRow("one port") << "7" << "7" << "http://192.0.2.162" << "7" << "7" << "192.0.2.162" << 0;
        QTest::newRow("https") << "1" << "2" << "https://192.0.2.162" << "1" << "2" << "192.0.2.162" << 1;
    }
    void setParams()
    {
        QFETCH(QString, start);
        QFETCH(QString, end);
        QFETCH(QString, address);
        TTCPMonitorController c;
        TScanSettingsText t;
        t.StartPort = start;
        t.EndPort = end;
        t.Address = address;
        t.Interval = QStringLiteral("250");
        c.SetParams(t);
        QTEST(t.StartPort, "startShown");
        QTEST(t.EndPort, "endShown");
        QTEST(t.Address, "addressShown");
        QTEST(c.CheckNo, "checkNo");
        QCOMPARE(int(c.PortNo), c.StartPortNo);
        QCOMPARE(c.Timer()->interval(), 250);
        QCOMPARE(c.Timer()->isActive(), false);
    }

    // The [-]/[+] buttons: the field moves by the step and stops at its limit.
    void stepButtons_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<bool>("up");
        QTest::addColumn<int>("value");
        QTest::addColumn<QString>("step");
        QTest::addColumn<int>("expected");
        QTest::newRow("start up to the top") << int(TScanValue::StartPort) << true << 4990 << "50" << 5000;
        QTest::newRow("start down") << int(TScanValue::StartPort) << false << 100 << "50" << 50;
        QTest::newRow("end not below 2") << int(TScanValue::EndPort) << false << 30 << "50" << 2;
        QTest::newRow("read not below 300") << int(TScanValue::ReadTimeout) << false << 320 << "50" << 300;
        QTest::newRow("connect down to 0") << int(TScanValue::ConnectTimeout) << false << 30 << "50" << 0;
        QTest::newRow("interval not above 5000") << int(TScanValue::Interval) << true << 4999 << "x" << 5000;
        QTest::newRow("step by one") << int(TScanValue::Step) << true << 999 << "50" << 1000;
        QTest::newRow("step not above 1000") << int(TScanValue::Step) << true << 1000 << "50" << 1000;
    }
    void stepButtons()
    {
        QFETCH(int, row);
        QFETCH(bool, up);
        QFETCH(int, value);
        QFETCH(QString, step);
        QFETCH(int, expected);
        TTCPMonitorController c;
        const auto which = TScanValue(row);
        switch (which) {
        case TScanValue::StartPort: c.StartPortNo = value; break;
        case TScanValue::EndPort: c.EndPortNo = value; break;
        case TScanValue::ReadTimeout: c.ReadTimeout = value; break;
        case TScanValue::ConnectTimeout: c.ConnectTimeout = value; break;
        case TScanValue::Interval: c.TimeInterval = value; break;
        case TScanValue::Step: c.StepNo = value; break;
        }
        QCOMPARE(c.StepValue(which, up, step), expected);
        QCOMPARE(c.Value(which), expected);
    }

    // The result record: one row, saved and loaded back whole; a file that
    // is not one leaves the record out.
    void record()
    {
        QTemporaryDir dir;
        TTCPMonitorController c;
        c.Address = QStringLiteral("192.0.2.162");
        c.PortNo = 81;
        c.AddRTFToDB(QStringLiteral("console"), QByteArray("{\\rtf1 x}"));
        c.AddRTFToDB(QStringLiteral("console \u00e9"), QByteArray("{\\rtf1 y}"));
        TResultTable *t = c.Results();
        QCOMPARE(t->objectName(), QStringLiteral("TCPDataSet"));
        QCOMPARE(t->RecordCount(), 1);
        QCOMPARE(t->AsInteger("No"), 1);
        QCOMPARE(t->AsString("URLAddress"), QStringLiteral("192.0.2.162"));
        QCOMPARE(t->AsInteger("PortNo"), 81);
        const QString file = dir.filePath("TCPInfo.pcr");
        QVERIFY(c.SaveResults(file));

        TTCPMonitorController other;
        QSignalSpy loaded(&other, &TTCPMonitorController::Loaded);
        other.LoadResults(file);
        QVERIFY(loaded.wait());
        QCOMPARE(loaded.at(0).at(0).toBool(), true);
        QCOMPARE(loaded.at(0).at(1).toString(), QStringLiteral("console \u00e9"));
        QCOMPARE(loaded.at(0).at(2).toByteArray(), QByteArray("{\\rtf1 y}"));

        QFile junk(dir.filePath("junk.pcr"));
        QVERIFY(junk.open(QIODevice::WriteOnly));
        junk.write("not a result file");
        junk.close();
        loaded.clear();
        other.LoadResults(junk.fileName());
        QVERIFY(loaded.wait());
        QCOMPARE(loaded.at(0).at(0).toBool(), false);
        QVERIFY(loaded.at(0).at(1).toString().isEmpty());
        QCOMPARE(loaded.at(0).at(3).toString(), junk.fileName() + QStringLiteral(": not a result file"));
    }
};

ORVIK_REGISTER_TEST(TestPortScan)
#include "tst_portscan.moc"
