/*
 * Qt Test cases for the address-check controller and its form. Most cases give the controller
 * fixed name and ping behaviour through standIns, route its pane signals into TLinePane objects
 * with showPanes, start a scan with ScanSubnet or through the form's edits, keys and actions, wait
 * with QTRY until Busy() is false and then read the result table by field name. Cases that call
 * ORVIK_REQUIRE_LAB use the real pinger and first write the ping timeout to PingSettingsStore.
 * Each _data slot declares columns and rows that its namesake fetches with QFETCH under the same
 * names and types.
 */
#include "ChartText.h"
#include "LabGuard.h"
#include "MultiTest.h"
#include "WindowControl.h"
#include "address/AddressCheckController.h"
#include "address/ScanAddressesUnit.h"
#include "data/DataSource.h"
#include "data/ResultTable.h"
#include "data/ResultTableModel.h"
#include "settings/PingSettingsStore.h"
#include "widgets/IndicatorLamp.h"
#include "widgets/RichTextPane.h"

#include <QLineEdit>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QAction>
#include <QChart>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineSeries>
#include <QScatterSeries>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QValueAxis>
#include <atomic>

namespace {

QString field(const TResultTable *t, int row, const char *name)
{
    // The column is looked up by name and the value turned to text, so numeric fields compare as
    // strings such as "0" or "11010".
    return t->Value(row, t->FieldIndex(QLatin1String(name))).toString();
}

// A controller whose name service and pinger are stand-ins: names resolve to
// themselves, no address has a reverse name, every ping answers in rtt ms.
// The controller's pane lines into panes, as the window wires them.
void showPanes(TAddressCheckController &s, TLinePane *debug, TLinePane *list = nullptr)
{
    // The controller is the context of each connection, so the lambdas stop with it. A null pane
    // drops that pane's lines, which lets callers pass only the debug pane.
    QObject::connect(&s, &TAddressCheckController::PaneLines, &s,
                     [debug, list](TScanPane which, const QList<TLinePane::Line> &lines, bool scroll) {
                         if (TLinePane *pane = which == TScanPane::Debug ? debug : list)
                             AddLines(*pane, lines, scroll);
                     });
    QObject::connect(&s, &TAddressCheckController::PaneCleared, &s, [debug, list](TScanPane which) {
        if (TLinePane *pane = which == TScanPane::Debug ? debug : list)
            pane->Clear();
    });
    // On release both panes, where given, are scrolled to their last line.
    QObject::connect(&s, &TAddressCheckController::PanesReleased, &s, [debug, list] {
        for (TLinePane *pane : {debug, list})
            if (pane)
                pane->ScrollToEnd();
    });
}

void standIns(TAddressCheckController &s, std::shared_ptr<std::atomic_int> rtt = std::make_shared<std::atomic_int>(0))
{
    s.ResolveName = [](const QString &text) { return text.contains(QLatin1Char('.')) ? text : QStringLiteral("0.0.0.0"); };
    s.ReverseName = [](const QString &) { return QStringLiteral("Local or wrong IP"); };
    s.Pinger = [rtt](const TPingRequest &r) {
        TPingAnswer a;
        a.Count = 1;
        a.HostIP = r.Address;
        a.ErrorString = QStringLiteral("Success");
        a.TTL = 64;
        a.RTT = rtt->load();
        return a;
    };
}

// Starts a scan of count addresses from start as the operator does: the
// count and the address typed, Enter.
void startScan(TAddressCheckForm &form, const QString &start, const QString &count)
{
    // The count goes in first because Return on the address edit is what starts the scan.
    FindControl<QLineEdit>(&form, "AddressNoEdit")->setText(count);
    auto *address = FindControl<QLineEdit>(&form, "AddressEdit");
    address->setText(start);
    QTest::keyClick(address, Qt::Key_Return);
}

} // namespace

class TestAddressCheck : public QObject {
    Q_OBJECT
private slots:
    // QtTest runs each _data slot before its namesake and runs the namesake once per row.
    void walk_data();
    void walk();
    void emptyAddressDoesNothing();
    void threePingCheck_data();
    void threePingCheck();
    void hiddenAddresses();
    void refreshRestoresConvertPanel();
    void loadWithMaskedFirstRow();
    void pacedLabScanStopped();
    void labPingRun();
    void fastSweep();
    void stopQuickScan_data();
    void stopQuickScan();
    void processLampDarkUntilRun();
    void columnsFitNewRows_data();
    void columnsFitNewRows();
    void pingRunMarks();
    void tickLabels_data();
    void tickLabels();
};

// Start text and count, and the rows the walk gives.
void TestAddressCheck::walk_data()
{
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("count");
    QTest::addColumn<QStringList>("ends"); // first and last IPv4 of the grid, none for no rows
    QTest::addColumn<int>("rows");
    QTest::addColumn<QStringList>("endOctets");
    QTest::addColumn<QString>("message");
    QTest::newRow("over an octet") << "10.0.0.250" << "10" << QStringList{"10.0.0.250", "10.0.1.3"} << 10
                                   << QStringList{"10", "0", "1", "3"} << "";
    // Only .250 to .255 remain before the top of the IPv4 space, so 6 rows are made and the
    // message reports the shortened range.
    QTest::newRow("ends at the last address")
        << "255.255.255.250" << "10" << QStringList{"255.255.255.250", "255.255.255.255"} << 6
        << QStringList{"255", "255", "255", "255"} << "The range ends at 255.255.255.255: 6 of 10 addresses are scanned.";
    // A count that is not a number gives 100 rows here.
    QTest::newRow("count not a number, name not resolved")
        << "no-such-name" << "many" << QStringList{"0.0.0.0", "0.0.0.99"} << 100 << QStringList{"0", "0", "0", "99"}
        << "";
    // The count must lie in 1 to 65536; outside it no row is made and the end octets stay "0".
    QTest::newRow("count 0 refused") << "10.0.0.1" << "0" << QStringList() << 0 << QStringList{"0", "0", "0", "0"}
                                     << "The number of addresses to scan must be from 1 to 65536 (a /16).";
    QTest::newRow("count over a /16 refused")
        << "10.0.0.1" << "65537" << QStringList() << 0 << QStringList{"0", "0", "0", "0"}
        << "The number of addresses to scan must be from 1 to 65536 (a /16).";
    // An IPv6 start is refused with the text as typed, brackets included.
    QTest::newRow("IPv6 start refused")
        << "2001:db8::1" << "10" << QStringList() << 0 << QStringList{"0", "0", "0", "0"}
        << "The network calculator works on IPv4 addresses only; 2001:db8::1 is an IPv6 address.";
    QTest::newRow("bracketed IPv6 start refused")
        << "[::1]" << "10" << QStringList() << 0 << QStringList{"0", "0", "0", "0"}
        << "The network calculator works on IPv4 addresses only; [::1] is an IPv6 address.";
}

void TestAddressCheck::walk()
{
    QFETCH(QString, start);
    QFETCH(QString, count);
    QFETCH(QStringList, ends);
    QFETCH(int, rows);
    QFETCH(QStringList, endOctets);
    QFETCH(QString, message);
    TAddressCheckController s;
    standIns(s);
    TLinePane debug;
    showPanes(s, &debug);
    QSignalSpy messages(&s, &TAddressCheckController::Failure);
    QSignalSpy status(&s, &TAddressCheckController::StatusChanged);
    // The scan runs from the event loop; QTRY_VERIFY spins it until Busy() is false or its default
    // timeout passes.
    s.ScanSubnet(start, count);
    QTRY_VERIFY(!s.Busy());
    const TResultTable *t = s.IPDataSet;
    QCOMPARE(t->RecordCount(), rows);
    if (rows > 0) {
        QCOMPARE(field(t, 0, "IPv4"), ends.first());
        QCOMPARE(field(t, rows - 1, "IPv4"), ends.last());
        // "No" counts rows from 1, so the last row's number equals the row count.
        QCOMPARE(field(t, rows - 1, "No"), QString::number(rows));
        QCOMPARE(status.last().first().toString(), QStringLiteral("Process complete ..."));
        // The quick scan pings nothing.
        QVERIFY(field(t, 0, "ReplayTime").isEmpty());
        // The convert panel ends on the last address of the range.
        QCOMPARE(s.Convert.Dotted, ends.last());
    }
    QCOMPARE(QStringList(s.EndOctets.begin(), s.EndOctets.end()), endOctets);
    // Only the first Failure is compared; with none the expected message is the empty string.
    QCOMPARE(messages.isEmpty() ? QString() : messages.first().first().toString(), message);
}

void TestAddressCheck::emptyAddressDoesNothing()
{
    TAddressCheckController s;
    standIns(s);
    bool resolved = false;
    // Records any resolve call, to show an empty start never reaches name resolution.
    s.ResolveName = [&resolved](const QString &) {
        resolved = true;
        return QStringLiteral("0.0.0.0");
    };
    QSignalSpy status(&s, &TAddressCheckController::StatusChanged);
    s.ScanSubnet(QString(), QStringLiteral("10"));
    // Gives queued work 100 ms to run before checking that no status was sent and no row made.
    QTest::qWait(100);
    QVERIFY(!s.Busy());
    QVERIFY(status.isEmpty());
    QVERIFY(!resolved);
    QCOMPARE(s.IPDataSet->RecordCount(), 0);
}

// Round-trip times of the three pings and the statistics lines.
void TestAddressCheck::threePingCheck_data()
{
    QTest::addColumn<QList<int>>("rtts"); // -1: no answer
    QTest::addColumn<QStringList>("tail");
    // With all three at 0 the expected minimum line reads 1000 ms and the maximum 0 ms.
    QTest::newRow("under 1 ms") << QList<int>{0, 0, 0}
                                << QStringList{"RTT No1:\t\t0 ms", "RTT No2:\t\t0 ms", "RTT No3:\t\t0 ms", "",
                                               "RTT minimum:\t1000 ms", "RTT maximum:\t0 ms", "RTT average:\t0 ms", ""};
    // The average is (5 + 9 + 8) / 3 = 7.33, shown as 7.
    QTest::newRow("answers") << QList<int>{5, 9, 8}
                             << QStringList{"RTT No1:\t\t5 ms", "RTT No2:\t\t9 ms", "RTT No3:\t\t8 ms", "",
                                            "RTT minimum:\t5 ms", "RTT maximum:\t9 ms", "RTT average:\t7 ms", ""};
    // The lost third ping repeats 4; minimum and maximum are both 4, and the average (1200 + 4 +
    // 4) / 3 = 402.67 is shown as 402, cut and not rounded.
    QTest::newRow("a lost ping repeats the one before, 1000 ms is no maximum")
        << QList<int>{1200, 4, -1}
        << QStringList{"RTT No1:\t\t1200 ms", "RTT No2:\t\t4 ms", "RTT No3:\t\t4 ms", "",
                       "RTT minimum:\t4 ms", "RTT maximum:\t4 ms", "RTT average:\t402 ms", ""};
}

void TestAddressCheck::threePingCheck()
{
    QFETCH(QList<int>, rtts);
    QFETCH(QStringList, tail);
    TAddressCheckController s;
    standIns(s);
    TLinePane debug;
    showPanes(s, &debug);
    // Row 0 must exist before CheckRow(0); the pinger that follows is installed only after this
    // scan.
    s.ScanSubnet(QStringLiteral("192.0.2.10"), QStringLiteral("1"));
    QTRY_VERIFY(!s.Busy());
    // The lambda's captures are const, so the running index lives behind a shared pointer; the
    // first call reads rtts[0], and reads past the end give 0.
    auto next = std::make_shared<int>(0);
    s.Pinger = [rtts, next](const TPingRequest &r) {
        TPingAnswer a;
        const int rtt = rtts.value((*next)++);
        // A negative entry gives an unanswered ping: count 0, error 11010 and the timed-out text.
        a.Count = rtt >= 0 ? 1 : 0;
        a.HostIP = r.Address;
        a.RTT = rtt;
        a.LastError = rtt >= 0 ? 0 : 11010;
        a.ErrorString = rtt >= 0 ? QStringLiteral("Success") : QStringLiteral("Request Timed Out");
        return a;
    };
    QSignalSpy bars(&s, &TAddressCheckController::PingChartBar);
    s.CheckRow(0);
    QTRY_VERIFY(!s.Busy());
    QStringList got;
    for (const TLinePane::Line &l : debug.lines)
        got << l.text;
    // The debug pane must hold exactly the address line, a blank line, then the expected RTT and
    // statistics lines, nothing else.
    QCOMPARE(got, QStringList({"IPv4 address:\t192.0.2.10", ""}) + tail);
    // One chart bar per ping of the check.
    QCOMPARE(bars.size(), 3);
}

// Hidden addresses: rows and the report's address line are masked, the
// address report, the convert panel and the "Pinging" line are not.
void TestAddressCheck::hiddenAddresses()
{
    TAddressCheckController s;
    standIns(s);
    TLinePane debug;
    showPanes(s, &debug);
    // Masking is on and quick agregation off, so each row is pinged and gets a ReplayTime ("0"
    // from the RTT of 0) instead of the empty value a quick scan leaves.
    s.Options.ViewIPAddress = false;
    s.Options.QuickAgregation = false;
    s.ScanSubnet(QStringLiteral("10.1.2.3"), QStringLiteral("2"));
    QTRY_VERIFY_WITH_TIMEOUT(!s.Busy(), 10000);
    QCOMPARE(s.IPDataSet->RecordCount(), 2);
    for (int row = 0; row < 2; ++row) {
        QCOMPARE(field(s.IPDataSet, row, "IPv4"), QStringLiteral("****.****.****.****"));
        QCOMPARE(field(s.IPDataSet, row, "IPv6"), QStringLiteral("****************"));
        QCOMPARE(field(s.IPDataSet, row, "ReplayTime"), QStringLiteral("0"));
    }
    const QString text = debug.Text();
    QVERIFY(text.contains(QStringLiteral("Address IPv4\t10.1.2.4")));
    QVERIFY(text.contains(QStringLiteral("Address IP\t\t****.****.****.****")));
    QVERIFY(!text.contains(QStringLiteral("Address IP\t10.")));
    QCOMPARE(s.Convert.Dotted, QStringLiteral("10.1.2.4"));

    debug.Clear();
    // With standard information off, the same scan writes the "Pinging" line in clear and the
    // reply line masked.
    s.Options.StandardInformation = false;
    s.ScanSubnet(QStringLiteral("10.1.2.3"), QStringLiteral("1"));
    QTRY_VERIFY_WITH_TIMEOUT(!s.Busy(), 10000);
    QVERIFY(debug.Text().contains(QStringLiteral("Pinging 10.1.2.3 [ 10.1.2.3 ] width 32 Bytes of data")));
    QVERIFY(debug.Text().contains(QStringLiteral("Replay from ****.****.****.****  TTL = 64  Replay time 0 ms")));
}

void TestAddressCheck::refreshRestoresConvertPanel()
{
    TAddressCheckForm form;
    standIns(*form.Controller());
    form.findChild<QLineEdit *>(QStringLiteral("AddressEdit"))->setText(QStringLiteral("192.0.2.77"));
    form.findChild<QLineEdit *>(QStringLiteral("AddressNoEdit"))->setText(QStringLiteral("3"));
    form.findChild<QAction *>(QStringLiteral("GetIPInformationAction"))->trigger();
    QTRY_VERIFY(!form.Controller()->Busy());
    const auto text = [&form](const char *name) { return form.findChild<QLineEdit *>(QLatin1String(name))->text(); };
    QCOMPARE(text("CBStr"), QStringLiteral("192.0.2.79"));
    QCOMPARE(text("CB004"), QStringLiteral("79"));
    QCOMPARE(text("EB004"), QStringLiteral("79"));
    QVERIFY(!form.findChild<TRichTextPane *>(QStringLiteral("IPDebugMemo"))->Text().isEmpty());

    // Refresh is checked without waiting, so it must reset the panel, table and both panes before
    // trigger returns.
    form.findChild<QAction *>(QStringLiteral("RefreshAction"))->trigger();
    for (const char *name : {"CB001", "CB002", "CB003", "CB004", "SB001", "EB004", "CBDw", "CBv6"})
        QCOMPARE(text(name), QStringLiteral("0"));
    QCOMPARE(text("CBStr"), QStringLiteral("0.0.0.0"));
    QCOMPARE(text("CBBin"), QString(32, QLatin1Char('0')));
    QVERIFY(text("IPv6StartEdit").isEmpty());
    QCOMPARE(form.Controller()->IPDataSet->RecordCount(), 0);
    QVERIFY(form.findChild<TRichTextPane *>(QStringLiteral("IPDebugMemo"))->Text().isEmpty());
    QVERIFY(form.findChild<TRichTextPane *>(QStringLiteral("IPList"))->Text().isEmpty());
}

// A list saved with hidden addresses: the last row's address fills the end
// of the range, the first row's mask is reported and the start keeps its values.
void TestAddressCheck::loadWithMaskedFirstRow()
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("list.asi"));
    {
        TAddressCheckController s;
        standIns(s);
        s.ScanSubnet(QStringLiteral("192.0.2.9"), QStringLiteral("1"));
        QTRY_VERIFY(!s.Busy());
        // A masked first row before it.
        TResultTable &t = *s.IPDataSet;
        QVariantList masked;
        // Copies row 0 field by field, masks its IPv4, and puts that masked row ahead of the real
        // one under the same field definitions.
        for (int f = 0; f < t.FieldCount(); ++f)
            masked << t.Value(0, f);
        masked[t.FieldIndex(QStringLiteral("IPv4"))] = QStringLiteral("****.****.****.****");
        QVector<TRecord> rows{TRecord(masked.begin(), masked.end()), t.Row(0)};
        t.Replace(t.FieldDefs(), rows);
        QVERIFY(s.Save(file));
    }
    TAddressCheckController s;
    // Start octets are preset to 7s to show that loading leaves them as they were.
    s.StartOctets = {"7", "7", "7", "7"};
    QSignalSpy messages(&s, &TAddressCheckController::Failure);
    QSignalSpy loaded(&s, &TAddressCheckController::Loaded);
    QVERIFY(s.Load(file));
    // Load returns first and Loaded comes later; wait spins the event loop up to 5 s for it.
    QVERIFY(loaded.wait());
    QCOMPARE(s.IPDataSet->RecordCount(), 2);
    QCOMPARE(messages.size(), 1);
    QCOMPARE(messages.first().first().toString(),
             QStringLiteral("The string ****.****.****.**** does not translate into a valid IP."));
    QCOMPARE(QStringList(s.EndOctets.begin(), s.EndOctets.end()), (QStringList{"192", "0", "2", "9"}));
    QCOMPARE(s.IPv6End, QStringLiteral("0:0:0:0:0:ffff:c000:0209"));
    QCOMPARE(QStringList(s.StartOctets.begin(), s.StartOctets.end()), (QStringList{"7", "7", "7", "7"}));
}

// A paced scan of 20 lab addresses with real pings and reverse names,
// stopped in the middle: only the rows done stay, nothing comes after Stop.
void TestAddressCheck::pacedLabScanStopped()
{
    ORVIK_REQUIRE_LAB();
    TPingSettings settings = PingSettingsStore().Value();
    settings.TimeOut = 200;
    // The timeout is stored before the scan starts, so every silent address waits 200 ms.
    PingSettingsStore().SetValue(settings);
    TAddressCheckController s;
    TLinePane debug, list;
    showPanes(s, &debug, &list);
    s.Options.QuickAgregation = false;
    s.ScanSubnet(QStringLiteral("203.0.113.1"), QStringLiteral("20"));
    // Waits up to 30 s for at least 4 rows, so the stop falls mid-scan.
    QTRY_VERIFY_WITH_TIMEOUT(s.IPDataSet->RecordCount() >= 4, 30000);
    s.Stop();
    const int rows = s.IPDataSet->RecordCount();
    QVERIFY(rows < 20);
    // The count read right after Stop must not change over the next 1.5 s, and the paced scan's
    // timer must be off.
    QTest::qWait(1500);
    QCOMPARE(s.IPDataSet->RecordCount(), rows);
    QVERIFY(!s.Busy());
    QVERIFY(!s.AgregateTimer()->isActive());
    for (int row = 0; row < rows; ++row) {
        QCOMPARE(field(s.IPDataSet, row, "IPv4"), QStringLiteral("203.0.113.%1").arg(row + 1));
        // Nothing answers below .10: each of these timed out.
        QCOMPARE(field(s.IPDataSet, row, "ErrorCode"), QStringLiteral("11010"));
    }
}

// The fast sweep, chosen in the window's Tools menu beside quick
// agregation: 120 lab addresses whose silent ones each wait 500 ms, done in
// far less than one at a time would take (60 s), every row in address order
// with its own answer; a second sweep stopped at once leaves the rows done.
void TestAddressCheck::fastSweep()
{
    ORVIK_REQUIRE_LAB();
    TPingSettings settings = PingSettingsStore().Value();
    settings.TimeOut = 500;
    PingSettingsStore().SetValue(settings);
    TAddressCheckForm form;
    form.show();
    TAddressCheckController &s = *form.Controller();
    auto *fast = FindControl<QAction>(&form, "FastSweep");
    // The fast sweep starts unchecked and quick agregation starts checked; triggering both flips
    // them, which the next check confirms.
    QVERIFY(!fast->isChecked());
    FindControl<QAction>(&form, "QuickAgregation")->trigger();
    fast->trigger();
    QVERIFY(s.Options.FastSweep && !s.Options.QuickAgregation);

    QElapsedTimer clock;
    clock.start();
    startScan(form, QStringLiteral("203.0.113.1"), QStringLiteral("120"));
    QTRY_VERIFY_WITH_TIMEOUT(s.IPDataSet->RecordCount() > 0, 5000);
    QTRY_VERIFY_WITH_TIMEOUT(!s.Busy(), 10000);
    // 120 addresses at up to 500 ms each one after another would take about 60 s; under 5 s shows
    // the pings overlap.
    QVERIFY2(clock.elapsed() < 5000, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(s.IPDataSet->RecordCount(), 120);
    for (int row = 0; row < 120; ++row)
        QCOMPARE(field(s.IPDataSet, row, "IPv4"), QStringLiteral("203.0.113.%1").arg(row + 1));
    // Row index is the last octet minus 1, as the sweep starts at .1.
    for (int answered : {10, 30, 40, 100, 110, 120})
        QCOMPARE(field(s.IPDataSet, answered - 1, "ErrorCode"), QStringLiteral("0"));
    for (int silent : {1, 9, 11, 20, 60, 119})
        QCOMPARE(field(s.IPDataSet, silent - 1, "ErrorCode"), QStringLiteral("11010"));

    // A longer timeout and 250 addresses keep the second sweep running when Stop arrives.
    settings.TimeOut = 3000;
    PingSettingsStore().SetValue(settings);
    startScan(form, QStringLiteral("203.0.113.1"), QStringLiteral("250"));
    QTRY_VERIFY_WITH_TIMEOUT(s.IPDataSet->RecordCount() > 0 || s.Busy(), 5000);
    clock.restart();
    FindControl<QAction>(&form, "StopProcessAction")->trigger();
    // Busy() must be false as soon as the action returns, and the stop itself must take under 500
    // ms.
    QVERIFY(!s.Busy());
    QVERIFY(clock.elapsed() < 500);
    const int rows = s.IPDataSet->RecordCount();
    QVERIFY(rows < 250);
    QTest::qWait(1000);
    QCOMPARE(s.IPDataSet->RecordCount(), rows);
}

// Quick scan, then the ping run over the grid and a three-ping check, in
// the window: each row keeps its ping.
void TestAddressCheck::labPingRun()
{
    ORVIK_REQUIRE_LAB();
    TPingSettings settings = PingSettingsStore().Value();
    settings.TimeOut = 300;
    PingSettingsStore().SetValue(settings);
    TAddressCheckForm form;
    form.show();
    TAddressCheckController &s = *form.Controller();
    const auto plain = [&form](const char *name) {
        return form.findChild<TRichTextPane *>(QLatin1String(name))->Text().trimmed();
    };
    form.findChild<QLineEdit *>(QStringLiteral("AddressEdit"))->setText(QStringLiteral("203.0.113.9"));
    form.findChild<QLineEdit *>(QStringLiteral("AddressNoEdit"))->setText(QStringLiteral("3"));
    form.findChild<QAction *>(QStringLiteral("GetIPInformationAction"))->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(!s.Busy(), 20000);
    QCOMPARE(s.IPDataSet->RecordCount(), 3);
    // dest.orvik.test has a reverse name: it alone is listed.
    QCOMPARE(plain("IPList"), QStringLiteral("[ 203.0.113.10 ]\tdest.orvik.test"));
    QSignalSpy series(&s, &TAddressCheckController::GraphSeriesAdded);
    QSignalSpy points(&s, &TAddressCheckController::GraphPoint);
    // The ping run adds one graph series and one point per row: 3.
    form.findChild<QAction *>(QStringLiteral("ScanAction"))->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(!s.Busy(), 20000);
    QCOMPARE(series.size(), 1);
    QCOMPARE(points.size(), 3);
    QCOMPARE(field(s.IPDataSet, 0, "ErrorCode"), QStringLiteral("11010"));
    QCOMPARE(field(s.IPDataSet, 1, "ErrorCode"), QStringLiteral("0"));
    // The answering row's TTL must equal the TTL in the stored ping settings.
    QCOMPARE(field(s.IPDataSet, 1, "TTL"), QString::number(PingSettingsStore().Value().TTL));
    QCOMPARE(field(s.IPDataSet, 2, "ErrorCode"), QStringLiteral("11010"));

    s.CheckRow(1);
    QTRY_VERIFY_WITH_TIMEOUT(!s.Busy(), 20000);
    QVERIFY(plain("IPDebugMemo").startsWith(QStringLiteral("IPv4 address:\t203.0.113.10")));
    QVERIFY(plain("IPDebugMemo").contains(QStringLiteral("RTT average:")));
    const QByteArray dir = qgetenv("ORVIK_PICTURE_DIR");
    // A picture of the window is saved only when ORVIK_PICTURE_DIR is set; the 300 ms wait lets it
    // repaint first.
    if (!dir.isEmpty()) {
        QTest::qWait(300);
        QVERIFY(form.grab().save(QString::fromLocal8Bit(dir) + QStringLiteral("/net-calculator.png")));
    }
}

void TestAddressCheck::stopQuickScan_data()
{
    QTest::addColumn<bool>("escape"); // else the Stop button
    QTest::newRow("Esc") << true;
    QTest::newRow("Stop button") << false;
}

// The operator stops a quick scan of 20,000 addresses half a second in: the
// press is served within 500 ms of when it was made, the scan ends at once
// and no row comes after it.
void TestAddressCheck::stopQuickScan()
{
    QFETCH(bool, escape);
    TAddressCheckForm form;
    // Message boxes are dropped so no modal dialog blocks the event loop during the run.
    form.ShowMessage = [](QMessageBox::Icon, const QString &) {};
    standIns(*form.Controller());
    form.show();
    // Waits until the window is on screen, so the key and click reach it.
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    const TResultTable *t = form.Controller()->IPDataSet;
    QElapsedTimer clock;
    qint64 served = -1;
    int rowsAtStop = -1;
    startScan(form, QStringLiteral("10.2.0.0"), QStringLiteral("20000"));
    clock.start();
    // A timer stands in for the operator's hand: like a key press it waits
    // until the window takes input again.
    QTimer::singleShot(500, &form, [&] {
        served = clock.elapsed();
        if (escape)
            QTest::keyClick(&form, Qt::Key_Escape);
        else
            QTest::mouseClick(FindControl<QToolButton>(&form, "StopProcessActionButton"), Qt::LeftButton);
        // The row count is read right after the stop was delivered.
        rowsAtStop = t->RecordCount();
    });
    QTRY_VERIFY_WITH_TIMEOUT(served >= 0, 20000);
    // served is counted from the scan start and the timer was due at 500 ms, so 1000 ms means the
    // stop came at most 500 ms late; the message reports that delay.
    QVERIFY2(served <= 1000, qPrintable(QStringLiteral("Stop served %1 ms after it was pressed").arg(served - 500)));
    QVERIFY(!form.Controller()->Busy());
    QVERIFY(form.isVisible());
    QCOMPARE(FindControl<QLabel>(&form, "StatusLabel")->text(), QStringLiteral("The process has been terminated ... "));
    QVERIFY(rowsAtStop < 20000);
    QTest::qWait(1000);
    QCOMPARE(t->RecordCount(), rowsAtStop);
}

// The busy lamp is dark when the window first shows, lit while a scan runs.
void TestAddressCheck::processLampDarkUntilRun()
{
    TAddressCheckForm form;
    standIns(*form.Controller());
    form.show();
    auto *lamp = FindControl<TIndicatorLamp>(&form, "ProcessIndicator");
    QVERIFY(!lamp->isLit());
    startScan(form, QStringLiteral("192.0.2.1"), QStringLiteral("3"));
    // Checked right after Enter without waiting, so the lamp must light as the scan starts.
    QVERIFY(lamp->isLit());
    QTRY_VERIFY(!form.Controller()->Busy());
    QVERIFY(!lamp->isLit());
}

void TestAddressCheck::columnsFitNewRows_data()
{
    QTest::addColumn<QString>("fieldName");
    QTest::addColumn<int>("rows");
    // Row 1000's "1000" is wider than the title "No", so the column must grow past the title's
    // width.
    QTest::newRow("No: 1 to 1000, wider than its title") << "No" << 1000;
    QTest::newRow("IPv4: 10.0.0.1 to 10.0.0.20") << "IPv4" << 20;
}

// After a scan whose values grow wider than the first row's, a column is as
// wide as its widest cell.
void TestAddressCheck::columnsFitNewRows()
{
    QFETCH(QString, fieldName);
    QFETCH(int, rows);
    TAddressCheckForm form;
    standIns(*form.Controller());
    form.show();
    startScan(form, QStringLiteral("10.0.0.1"), QString::number(rows));
    QTRY_VERIFY_WITH_TIMEOUT(!form.Controller()->Busy(), 20000);
    QTest::qWait(50); // the grid settles its new rows after they came
    auto *grid = FindControl<QTableView>(&form, "RzDBGrid1");
    const int column = form.Controller()->IPDataSource->Model()->ColumnOf(fieldName);
    // The option is set up from the grid's viewport and font so the delegate measures cells as the
    // grid would draw them.
    QStyleOptionViewItem option;
    option.initFrom(grid->viewport());
    option.font = grid->font();
    int widest = 0;
    for (int row = 0; row < grid->model()->rowCount(); ++row) {
        const QModelIndex index = grid->model()->index(row, column);
        widest = std::max(widest, grid->itemDelegateForIndex(index)->sizeHint(option, index).width());
    }
    QCOMPARE(grid->model()->rowCount(), rows);
    // The column may be wider than its widest cell, never narrower.
    QVERIFY2(grid->columnWidth(column) >= widest,
             qPrintable(QStringLiteral("column %1 px, widest cell %2 px").arg(grid->columnWidth(column)).arg(widest)));
}

// A ping run's line has the value of every 10th point, from the first,
// written on it in the line's colour.
void TestAddressCheck::pingRunMarks()
{
    TAddressCheckForm form;
    TAddressCheckController &s = *form.Controller();
    standIns(s);
    form.show();
    startScan(form, QStringLiteral("192.0.2.1"), QStringLiteral("12"));
    QTRY_VERIFY(!s.Busy());
    // A 1 ms interval makes the ping run over the 12 rows finish quickly.
    s.IPTimer()->setInterval(1);
    QSignalSpy series(&s, &TAddressCheckController::GraphSeriesAdded);
    // F9 starts the ping run from the window.
    QTest::keyClick(&form, Qt::Key_F9);
    QTRY_VERIFY_WITH_TIMEOUT(!s.Busy(), 10000);
    QTest::keyClick(&form, Qt::Key_Escape); // the busy cursor goes
    QCOMPARE(series.size(), 1);
    // The line's colour is taken from the series signal, so the chart must use the colour that was
    // announced.
    const QColor color = toQColor(series.first().first().value<TColor>());
    QChart *chart = FindControl<QChartView>(&form, "ProcessGraph")->chart();
    QLineSeries *line = nullptr;
    QScatterSeries *labels = nullptr;
    for (QAbstractSeries *a : chart->series()) {
        if (a->objectName() == QLatin1String("Series1"))
            line = qobject_cast<QLineSeries *>(a);
        if (a->objectName() == QLatin1String("Series1Labels"))
            labels = qobject_cast<QScatterSeries *>(a);
    }
    QVERIFY(line && labels);
    QCOMPARE(line->color(), color);
    QCOMPARE(line->count(), 12);
    QVERIFY(labels->pointLabelsVisible());
    QCOMPARE(labels->pointLabelsColor(), color);
    // With 12 points, every 10th from the first means points 0 and 10 only.
    QCOMPARE(labels->points(), (QList<QPointF>{line->at(0), line->at(10)}));
}

void TestAddressCheck::tickLabels_data()
{
    QTest::addColumn<QString>("chart");
    QTest::newRow("process graph") << "ProcessGraph";
    QTest::newRow("three-ping bars") << "PingChart";
}

// A value axis from 0 to 10 has ticks at 2.5 and 7.5, labelled so.
void TestAddressCheck::tickLabels()
{
    QFETCH(QString, chart);
    TAddressCheckForm form;
    form.show();
    // Tab index 2 is shown so the charts are laid out and paint their axes.
    FindControl<QTabWidget>(&form, "ResultsPageControl")->setCurrentIndex(2);
    auto *view = FindControl<QChartView>(&form, qPrintable(chart));
    auto *axis = qobject_cast<QValueAxis *>(view->chart()->axes(Qt::Vertical).value(0));
    QVERIFY(axis);
    QCOMPARE(axis->max(), 10.0);
    // Axis labels appear only after the chart has laid out, so the check polls until 7.5 shows.
    QTRY_VERIFY(ChartTexts(view).contains(QStringLiteral("7.5")));
    const QStringList texts = ChartTexts(view);
    QVERIFY2(texts.contains(QStringLiteral("2.5")) && texts.contains(QStringLiteral("10")), qPrintable(texts.join(u'|')));
}

ORVIK_REGISTER_TEST(TestAddressCheck)
#include "tst_addresscheck.moc"
