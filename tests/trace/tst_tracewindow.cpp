// The trace route window, offscreen: its controls and actions, what showing
// and closing do, hop selection, result files, the browser preview, and, in
// the routed lab, traces, pings and the address analysis through it.
#include "ChartText.h"
#include "MultiTest.h"
#include "WindowControl.h"
#include "TraceTestSupport.h"
#include "WhoisStub.h"

#include "address/Whois.h"
#include "data/TraceDataUnit.h"
#include "geo/GeolocationDataUnit.h"
#include "settings/PingSettingsStore.h"
#include "settings/ServiceSettings.h"
#include "widgets/IndicatorLamp.h"
#include "support/Orvik_Net.h"
#include "widgets/RichTextPane.h"
#include "trace/RouteMonitorPane.h"
#include "trace/TraceAddressUnit.h"
#include "trace/RouteMonitorController.h"
#include "trace/RouteMonitorFile.h"
#include "data/ResultFile.h"

#include <QAction>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QTableWidget>
#include <QLabel>
#include <QLineSeries>
#include <QProgressBar>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTableView>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QToolButton>
#include <QValueAxis>
#include <QWheelEvent>

using namespace TraceTest;

namespace {

// Returns the one window that every test drives through its holder, except destroyedWhileTracing,
// which makes its own.
TTraceAddressForm *F()
{
    return TraceAddressForm;
}

// Finds a child of the window by object name, typed as T. T defaults to QWidget, so visibility
// checks need no type.
template <class T = QWidget>
T *control(const char *name)
{
    return FindControl<T>(F(), name);
}

// Shortcut for the window's named actions, which tests trigger directly or compare by shortcut.
QAction *act(const char *name)
{
    return control<QAction>(name);
}

// The trace data module's hop table. The grid shows it and the charts read from it, so tests fill
// and inspect the window through it.
TResultTable *table()
{
    return TraceDataModule->TraceData;
}

// Reads the first three values of the first bar set of the ping chart as ints. These are the three
// probe times of whichever hop is current; {0, 0, 0} means no hop is shown.
QList<int> bars()
{
    auto *series = qobject_cast<QBarSeries *>(control<QChartView>("PingChart")->chart()->series().value(0));
    QBarSet *set = series->barSets().value(0);
    return {int(set->at(0)), int(set->at(1)), int(set->at(2))};
}

// The first series of the average trip time graph. Its point count is how many averages the window
// has plotted.
QLineSeries *averages()
{
    return qobject_cast<QLineSeries *>(control<QChartView>("ProcessGraph")->chart()->series().value(0));
}

// Text of the results pane (DebugMemo), where traces, pings, analyses and refusals write.
QString results()
{
    return control<TRichTextPane>("DebugMemo")->Text();
}

// A hop record with the given address fields and probe times.
void addHop(const QString &name, const QString &ipv4, int p1, int p2, int p3)
{
    // Appends one record to the shared hop table and posts it. A test that fills rows itself
    // therefore goes through the same path as a trace does.
    TResultTable *t = table();
    t->Append();
    // No and HopNo are both taken from the record count at this point, so successive calls number
    // their hops in order.
    t->SetField(QStringLiteral("No"), t->RecordCount() + 1);
    t->SetField(QStringLiteral("HopNo"), t->RecordCount() + 1);
    t->SetField(QStringLiteral("ResultAddress"), name);
    t->SetField(QStringLiteral("ResultIPv4"), ipv4);
    t->SetField(QStringLiteral("Ping01"), p1);
    t->SetField(QStringLiteral("Ping02"), p2);
    t->SetField(QStringLiteral("Ping03"), p3);
    t->Post();
}

// Moves the grid's current index to column 0 of the given row. Changing the current row is what
// puts that hop's probe times on the bars.
void selectRow(int row)
{
    auto *grid = control<QTableView>("AddressDBGrid");
    grid->setCurrentIndex(grid->model()->index(row, 0));
}

// A route monitor run of two hops, the second balanced over two nodes.
RouteMonitorFile::TRun madeRun()
{
    // Numbers are chosen so each hop's statistics agree. Hop 1 sent 4 and received 2, and 3² + 2²
    // = 13 is its SumSquares. Hop 2 received both, and its Sum of 14.5 over 2 gives the 7.250
    // average checked in routeMonitorFiles.
    RouteMonitorFile::TRun run;
    THopStats first;
    first.Hop = 1;
    first.Addresses = QStringList{QStringLiteral("198.51.100.2")};
    first.Sent = 4;
    first.Received = 2;
    first.Last = first.Best = 2.0;
    first.Worst = 3.0;
    first.Sum = 5.0;
    first.SumSquares = 13.0;
    first.JitterSum = 1.0;
    first.JitterCount = 1;
    THopStats second;
    second.Hop = 2;
    second.Addresses = QStringList{QStringLiteral("203.0.113.10"), QStringLiteral("203.0.113.11")};
    second.Sent = second.Received = 2;
    second.Last = second.Best = 7.0;
    second.Worst = 7.5;
    second.Sum = 14.5;
    second.SumSquares = 7.5 * 7.5 + 49.0;
    second.JitterSum = 0.5;
    second.JitterCount = 1;
    run.Hops = {first, second};
    // The second name ends in ", ", and routeMonitorFiles expects it to show as "dest.orvik.test"
    // followed by a line break.
    run.Names = QStringList{QStringLiteral("r1.orvik.test"), QStringLiteral("dest.orvik.test, ")};
    // One timeline per hop, as (cycle, time) points where -1 is a probe with no answer. Hop 1 has
    // four cycles with two -1 entries, matching its 2 received out of 4 sent.
    run.Timelines = {{{1, 3.0}, {2, -1}, {3, -1}, {4, 2.0}}, {{3, 7.5}, {4, 7.0}}};
    return run;
}

// Polls the status label until it reads "Complete", failing once timeout ms have passed. Lab
// traces run asynchronously, so this is how a test waits for one to end.
void waitComplete(int timeout)
{
    QTRY_COMPARE_WITH_TIMEOUT(control<QLabel>("StatusLabel")->text(), QStringLiteral("Complete"), timeout);
}

} // namespace

// Drives the trace route window offscreen. Its file dialog and browser are replaced by recorders,
// so no test opens a real dialog or starts a browser.
class TestTraceWindow : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir; // settings and result files
    QList<int> m_asked; // function indexes the file window was asked for
    QString m_answer;   // the name it answers
    // Every URL the window asked to open, in order.
    QList<QUrl> m_opened;
    // What the replaced browser opener reports back, so a test can make opening fail.
    bool m_openWorks = true;

private slots:
    // Sets up the shared data module and window once for all tests. The data module gets its
    // factory and its data sets before the window is made, and the window's file chooser and URL
    // opener are swapped for lambdas that record their calls.
    void initTestCase()
    {
        // Settings files of this run only.
        qputenv("XDG_CONFIG_HOME", m_dir.path().toLocal8Bit());
        // The data sets must exist before the window is first reached through F(), since the
        // window's grid and charts read the hop table.
        TraceDataModule.SetFactory([] { return new TTraceDataModule; });
        TraceDataModule->CreateDataSets();
        TraceAddressForm.SetFactory([] { return new TTraceAddressForm; });
        // Every file the window asks for is answered with m_answer and logged in m_asked. An empty
        // m_answer stands for the operator cancelling the dialog.
        F()->ChooseFile = [this](int index) {
            m_asked << index;
            return m_answer;
        };
        F()->OpenUrl = [this](const QUrl &url) {
            m_opened << url;
            return m_openWorks;
        };
    }

    // Deletes the window before the data module whose table it shows, and resets each holder so
    // nothing keeps a deleted pointer.
    void cleanupTestCase()
    {
        delete TraceAddressForm.Created();
        TraceAddressForm.Reset();
        delete TraceDataModule.Created();
        TraceDataModule.Reset();
    }

    // Runs before each test. showingClears shows that showing the window empties it, so show()
    // here gives every test an empty hop table, empty panes and charts at zero.
    void init()
    {
        // Several tests shorten the probe timeout. Restoring 5000 ms here keeps one test's value
        // out of the next; picture relies on it for its ≥ 5000 bar.
        F()->Controller()->ProbeTimeout = 5000;
        F()->show();
        m_asked.clear();
        m_opened.clear();
        m_answer.clear();
        m_openWorks = true;
    }

    // Route monitor mode is switched off after each test, so a test that failed midway in that
    // mode does not leave later tests in it. Hiding the window lets the next init's show() clear
    // it again.
    void cleanup()
    {
        act("RouteMonitorAction")->setChecked(false);
        F()->hide();
    }

    // The window as it is first made: caption, controls, grid columns.
    void controls()
    {
        QCOMPARE(F()->windowTitle(), QStringLiteral("\u0422racert "));
        // Checks a minimum size rather than an exact one, so platform decorations cannot break it.
        QVERIFY(F()->width() >= 900 && F()->height() >= 600);
        QVERIFY(!control("StartTraceBtn")->isHidden());
        QVERIFY(control("StopTraceBtn")->isHidden());
        QVERIFY(control("TempMemo")->isHidden());
        QCOMPARE(bars(), QList<int>({0, 0, 0}));
        QCOMPARE(control<QChartView>("PingChart")->chart()->title(), QStringLiteral("Trip Time [ms]"));
        QCOMPARE(control<QChartView>("ProcessGraph")->chart()->title(), QStringLiteral("Averange Trip Time [ms]"));
        // The average graph's horizontal axis starts at 0..60 before any averages exist.
        auto *x = qobject_cast<QValueAxis *>(control<QChartView>("ProcessGraph")->chart()->axes(Qt::Horizontal).value(0));
        QVERIFY(x);
        QCOMPARE(x->titleText(), QStringLiteral("Averange Ping No"));
        QCOMPARE(x->min(), 0.0);
        QCOMPARE(x->max(), 60.0);
        QVERIFY(!control<TIndicatorLamp>("ProcessIndicator")->isLit());
        QCOMPARE(control<QProgressBar>("TraceProgressBar")->value(), 0);

        // Walks every grid column. The only column allowed to be hidden is TraceIPv4; the rest
        // must show these titles in this order.
        auto *grid = control<QTableView>("AddressDBGrid");
        QStringList shown;
        for (int c = 0; c < grid->model()->columnCount(); ++c) {
            const QString title = grid->model()->headerData(c, Qt::Horizontal).toString();
            if (grid->isColumnHidden(c))
                QCOMPARE(title, QStringLiteral("TraceIPv4"));
            else
                shown << title;
        }
        QCOMPARE(shown, QStringList({"No", "Address", "IPv4", "IPv6", "Ping 1", "Ping 2", "Ping 3", "Latitude",
                                     "Longitude", "Country Code", "Country", "Date", "Time", "Note"}));
        // One row is needed before item flags can be read. Only the Note column may be editable.
        addHop("r1.orvik.test", "198.51.100.2", 1, 2, 3);
        for (int c = 0; c < grid->model()->columnCount(); ++c) {
            const bool editable = grid->model()->flags(grid->model()->index(0, c)) & Qt::ItemIsEditable;
            QCOMPARE(editable, grid->model()->headerData(c, Qt::Horizontal).toString() == QLatin1String("Note"));
        }
    }

    // The average line's axis from 0 to 10 has ticks at 2.5 and 7.5, labelled so.
    void tickLabels()
    {
        // With no data, the average graph's vertical axis is expected to run from 0 to 10.
        auto *view = control<QChartView>("ProcessGraph");
        auto *axis = qobject_cast<QValueAxis *>(view->chart()->axes(Qt::Vertical).value(0));
        QVERIFY(axis);
        QCOMPARE(axis->max(), 10.0);
        // Axis labels are laid out after the chart paints, so the first check polls. Once one
        // label is present, the other is read directly.
        QTRY_VERIFY(ChartTexts(view).contains(QStringLiteral("7.5")));
        QVERIFY(ChartTexts(view).contains(QStringLiteral("2.5")));
    }

    // One row per action: its object name, its shortcut and whether it is enabled when the window
    // first opens.
    void actions_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QKeySequence>("key");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("load") << "LoadTraceResultsAction" << QKeySequence(Qt::CTRL | Qt::Key_L) << true;
        QTest::newRow("save") << "SaveResultsAction" << QKeySequence(Qt::CTRL | Qt::Key_S) << true;
        QTest::newRow("refresh") << "RefreshTraceAction" << QKeySequence(Qt::Key_F5) << true;
        QTest::newRow("report") << "ReportAction" << QKeySequence(Qt::CTRL | Qt::Key_P) << true;
        QTest::newRow("exit") << "ExitAction" << QKeySequence(Qt::ALT | Qt::Key_X) << true;
        QTest::newRow("clear") << "ClearAllAction" << QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_Delete) << true;
        QTest::newRow("start") << "StartTraceAction" << QKeySequence(Qt::Key_F9) << true;
        QTest::newRow("stop") << "StopTraceAction" << QKeySequence(Qt::Key_Escape) << true;
        QTest::newRow("whois") << "GetAddressInfoAction" << QKeySequence(Qt::ALT | Qt::Key_I) << true;
        QTest::newRow("geolocation") << "AddressGeolocationAction" << QKeySequence(Qt::ALT | Qt::Key_G) << true;
        QTest::newRow("ping") << "PingAction" << QKeySequence(Qt::ALT | Qt::Key_P) << true;
        QTest::newRow("analysis") << "SubnetAction" << QKeySequence(Qt::ALT | Qt::Key_A) << true;
        QTest::newRow("preview") << "PreviewAction" << QKeySequence(Qt::ALT | Qt::Key_V) << true;
    }
    // An action missing from the window fails at the null check, before its shortcut or enabled
    // state is compared.
    void actions()
    {
        QFETCH(QString, name);
        QFETCH(QKeySequence, key);
        QFETCH(bool, enabled);
        QAction *a = act(qPrintable(name));
        QVERIFY(a);
        QCOMPARE(a->shortcut(), key);
        QCOMPARE(a->isEnabled(), enabled);
    }

    // Every showing starts empty; the status text stays.
    void showingClears()
    {
        // Runs twice to prove the clearing happens on every showing, not only the first.
        for (int showing = 0; showing < 2; ++showing) {
            // Hiding first makes the following show() a real showing; showing a window already
            // visible would not run the clearing.
            F()->hide();
            addHop("r1.orvik.test", "198.51.100.2", 7, 8, 9);
            // Selecting the hop and checking {7, 8, 9} before show() proves the bars held data.
            // The zeros afterwards then come from the showing, not from an empty selection.
            F()->Controller()->SelectHop(0);
            F()->Controller()->PingNo = 5;
            F()->Controller()->StartPing = true;
            control<TRichTextPane>("DebugMemo")->AddLine(QStringLiteral("old"), TColor());
            control<TRichTextPane>("ProcessInfoMemo")->AddLine(QStringLiteral("old"), TColor());
            control<QLabel>("StatusLabel")->setText(QStringLiteral("Complete"));
            QCOMPARE(bars(), QList<int>({7, 8, 9}));
            F()->show();
            QCOMPARE(table()->RecordCount(), 0);
            QCOMPARE(bars(), QList<int>({0, 0, 0}));
            QCOMPARE(averages()->count(), 0);
            QVERIFY(results().isEmpty());
            QVERIFY(control<TRichTextPane>("ProcessInfoMemo")->Text().isEmpty());
            QCOMPARE(F()->Controller()->PingNo, 0);
            QVERIFY(!F()->Controller()->StartPing);
            // After showing, the connection indicator is lit and the status label keeps its
            // "Complete" text, while every other piece of state set above is reset.
            QVERIFY(control<TIndicatorLamp>("ConnectIndicator")->isLit());
            QCOMPARE(control<QLabel>("StatusLabel")->text(), QStringLiteral("Complete"));
        }
    }

    // What other windows put in the address box survives the showing;
    // the operator entering the box empties it.
    void addressBox()
    {
        // The address is set while the window is hidden, as another window would do before opening
        // this one.
        F()->hide();
        F()->SetAddress(QStringLiteral("dest.orvik.test"));
        F()->show();
        // The window must be active before the click, or the click may not reach the address box.
        QVERIFY(QTest::qWaitForWindowActive(F()));
        QCOMPARE(F()->Address(), QStringLiteral("dest.orvik.test"));
        QTest::mouseClick(control("AddressEdit"), Qt::LeftButton);
        QCOMPARE(F()->Address(), QString());
    }

    // Clicking a hop, the arrow keys and the wheel put its probe times on the bars.
    void hopSelection()
    {
        // Three hops whose probe times differ by row, so each set of bars identifies exactly one
        // row.
        addHop("a", "198.51.100.2", 11, 12, 13);
        addHop("b", "198.51.100.10", 21, 22, 23);
        addHop("c", "203.0.113.10", 31, 32, 33);
        auto *grid = control<QTableView>("AddressDBGrid");
        const QRect cell = grid->visualRect(grid->model()->index(1, 0));
        // Clicks the centre of row 1's first cell so the click lands on a row, not on a header or
        // gap.
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
        QCOMPARE(bars(), QList<int>({21, 22, 23}));
        QTest::keyClick(grid, Qt::Key_Up);
        QCOMPARE(bars(), QList<int>({11, 12, 13}));
        // A vertical angle delta of -120 is one wheel notch downward. From row 0 it moves the
        // current row to 1, as the checks below expect.
        QWheelEvent down(QPointF(cell.center()), grid->viewport()->mapToGlobal(QPointF(cell.center())), QPoint(),
                         QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(grid->viewport(), &down);
        QCOMPARE(grid->currentIndex().row(), 1);
        QCOMPARE(bars(), QList<int>({21, 22, 23}));
    }

    // Save and load go through the file window's trace kinds; no name, no change.
    void resultFiles()
    {
        // The first pass saves and then loads with a file name; the second pass checks what an
        // empty name does.
        addHop("r1.orvik.test", "198.51.100.2", 4, 5, 6);
        // The recorded chooser returns this path for both the save and the load below.
        m_answer = m_dir.filePath(QStringLiteral("hops.trd"));
        act("SaveResultsAction")->trigger();
        QVERIFY(QFile::exists(m_answer));
        // Clearing first makes the later count of 1 come from the loaded file, not from the hop
        // added above.
        act("ClearAllAction")->trigger();
        act("LoadTraceResultsAction")->trigger();
        // The save asked the chooser with index 4 and the load with index 3, in that order.
        QCOMPARE(m_asked, QList<int>({4, 3}));
        // Loading is polled, as the table may fill after the action returns.
        QTRY_COMPARE(table()->RecordCount(), 1);
        QCOMPARE(field(*table(), 0, "ResultAddress"), QStringLiteral("r1.orvik.test"));
        selectRow(0);
        QCOMPARE(bars(), QList<int>({4, 5, 6}));

        // An empty answer stands for a cancelled dialog. Below, loading must not replace the two
        // rows in the table and saving must not touch the file, which the unchanged modification
        // time shows.
        m_answer.clear();
        const QDateTime written = QFileInfo(m_dir.filePath(QStringLiteral("hops.trd"))).lastModified();
        addHop("r2.orvik.test", "198.51.100.10", 1, 1, 1);
        act("LoadTraceResultsAction")->trigger();
        act("SaveResultsAction")->trigger();
        QCOMPARE(table()->RecordCount(), 2);
        QCOMPARE(QFileInfo(m_dir.filePath(QStringLiteral("hops.trd"))).lastModified(), written);
    }

    // In route monitor mode Ctrl+L and Ctrl+S load and save the route
    // monitor's file: a saved run loads back into the hop table and the
    // timeline, and the export menu writes its hops as CSV.
    void routeMonitorFiles()
    {
        // Hop table of the route monitor pane, filled from a run file written directly with
        // RouteMonitorFile::Write.
        auto *hops = control<QTableWidget>("RouteHopTable");
        // Ctrl+M and the other window shortcuts only reach the window once it is the active one.
        QApplication::setActiveWindow(F());
        QTest::keyClick(F(), Qt::Key_M, Qt::ControlModifier);
        QVERIFY(act("RouteMonitorAction")->isChecked());

        m_answer = m_dir.filePath(QStringLiteral("made.rmd"));
        QVERIFY(RouteMonitorFile::Write(madeRun(), m_answer));
        QTest::keyClick(F(), Qt::Key_L, Qt::ControlModifier);
        // The run loads asynchronously, so the row count is polled.
        QTRY_COMPARE(hops->rowCount(), 2);
        // Hop 2's two addresses share one cell, one address per line.
        QCOMPARE(hops->item(1, 1)->text(), QStringLiteral("203.0.113.10\n203.0.113.11"));
        QCOMPARE(hops->item(1, 2)->text(), QStringLiteral("dest.orvik.test\n"));
        // Column 3 shows hop 1's loss: 2 of 4 probes lost is 50.0. Column 7 shows hop 2's mean:
        // 14.5 / 2 = 7.250.
        QCOMPARE(hops->item(0, 3)->text(), QStringLiteral("50.0"));
        QCOMPARE(hops->item(1, 7)->text(), QStringLiteral("7.250"));
        // Hop 1's timeline has four samples, two of them -1, and the timeline chart holds 2 points
        // for it.
        hops->selectRow(0);
        QCOMPARE(qobject_cast<QLineSeries *>(control<QChartView>("RouteTimelineChart")->chart()->series().value(0))
                     ->points().size(),
                 2);

        // Ctrl+S in route monitor mode saves the loaded run to a new path. Reading it back must
        // give the same timelines and names as the run that was written.
        m_answer = m_dir.filePath(QStringLiteral("again.rmd"));
        QTest::keyClick(F(), Qt::Key_S, Qt::ControlModifier);
        RouteMonitorFile::TRun back;
        QString error;
        QVERIFY2(RouteMonitorFile::Read(m_answer, &back, &error), qPrintable(error));
        QCOMPARE(back.Timelines, madeRun().Timelines);
        QCOMPARE(back.Names, madeRun().Names);

        // The export action is also answered through the chooser, and the file is polled because
        // it may be written after the action returns.
        m_answer = m_dir.filePath(QStringLiteral("hops.csv"));
        act("ExportRouteHopsCsvAction")->trigger();
        QTRY_VERIFY(QFile::exists(m_answer));
        QFile csv(m_answer);
        QVERIFY(csv.open(QIODevice::ReadOnly));
        const QByteArray text = csv.readAll();
        QVERIFY2(text.contains("198.51.100.2") && text.contains("r1.orvik.test"), text.constData());
        // The three chooser calls of this test were load, save and export, asked with 19, 20 and
        // 17.
        QCOMPARE(m_asked, QList<int>({19, 20, 17}));
        // Switches route monitor mode back off so the next test starts in trace mode.
        QTest::keyClick(F(), Qt::Key_M, Qt::ControlModifier);
    }

    // The tool-bar button shows whether the route monitor mode is on,
    // switched by the button itself or by the key.
    void routeMonitorButton()
    {
        auto *button = control<QToolButton>("RouteMonitorButton");
        QVERIFY(!button->isChecked());
        // Clicking the button checks the action and shows the route monitor pane. Ctrl+M unchecks
        // both the action and the button, so the two stay in step whichever one is used.
        QTest::mouseClick(button, Qt::LeftButton);
        QVERIFY(act("RouteMonitorAction")->isChecked());
        QVERIFY(button->isChecked());
        QVERIFY(!control<TRouteMonitorPane>("RouteMonitorPane")->isHidden());
        QApplication::setActiveWindow(F());
        QTest::keyClick(F(), Qt::Key_M, Qt::ControlModifier);
        QVERIFY(!act("RouteMonitorAction")->isChecked());
        QVERIFY(!button->isChecked());
        // Leaves the mode on; cleanup unchecks the action afterwards.
        QTest::mouseClick(button, Qt::LeftButton);
        QVERIFY(button->isChecked());
    }

    // A file that is not a route monitor run, or holds more than the
    // window takes, is refused with its reason and the run shown stays.
    void routeMonitorRefusals_data()
    {
        // Each row is a fault number for the switch below and a piece of text that must appear in
        // both the results pane and the status label.
        QTest::addColumn<int>("fault");
        QTest::addColumn<QString>("why");
        QTest::newRow("trace file") << 0 << "another kind of table";
        QTest::newRow("not a result file") << 1 << "not a result file";
        QTest::newRow("no cycles file") << 2 << "no such file";
        QTest::newRow("oversized cycle") << 3 << "bytes in a row";
        QTest::newRow("hop out of order") << 4 << "does not fit";
    }

    void routeMonitorRefusals()
    {
        QFETCH(int, fault);
        QFETCH(QString, why);
        auto *hops = control<QTableWidget>("RouteHopTable");
        QApplication::setActiveWindow(F());
        QTest::keyClick(F(), Qt::Key_M, Qt::ControlModifier);
        // A good run is loaded first, so the refusal can be shown to leave it in place.
        m_answer = m_dir.filePath(QStringLiteral("good.rmd"));
        QVERIFY(RouteMonitorFile::Write(madeRun(), m_answer));
        QTest::keyClick(F(), Qt::Key_L, Qt::ControlModifier);
        QTRY_VERIFY(!control<TRouteMonitorPane>("RouteMonitorPane")->Controller()->Loading());
        QCOMPARE(hops->rowCount(), 2);

        m_answer = m_dir.filePath(QStringLiteral("bad.rmd"));
        // A run is a main file plus a cycles file whose name is derived from it. Both are removed
        // first so files left by an earlier row cannot hide the fault of this one.
        const QString cycles = RouteMonitorFile::SamplesFileName(m_answer);
        QFile::remove(m_answer);
        QFile::remove(cycles);
        RouteMonitorFile::TRun run = madeRun();
        switch (fault) {
        case 0:
            // A trace result table saved where the run's main file belongs, with a valid cycles
            // file beside it. The refusal must come from the main file's kind.
            QVERIFY(ResultFile::Save(*table(), m_answer));
            QVERIFY(ResultFile::Write(RouteMonitorFile::SampleTable(run), cycles));
            break;
        case 1: {
            // 4096 'x' bytes are not a result file at all.
            QFile f(m_answer);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(QByteArray(4096, 'x'));
            break;
        }
        case 2:
            // A valid hop table, but the cycles file removed above is never written.
            QVERIFY(ResultFile::Write(RouteMonitorFile::HopTable(run), m_answer));
            break;
        case 3: {
            QVERIFY(ResultFile::Write(RouteMonitorFile::HopTable(run), m_answer));
            // A cycles file whose only row holds 4096 zero bytes, more than the window accepts in
            // one row.
            ResultFile::TTableData big{RouteMonitorFile::SampleFields(), TRowStore(RouteMonitorFile::SampleFields())};
            big.Rows.append(TRecord{1, QByteArray(4096, '\0')});
            QVERIFY(ResultFile::Write(big, cycles));
            break;
        }
        case 4:
            // Hop 1 renumbered as 5, so it comes before hop 2 and breaks the hop order.
            run.Hops[0].Hop = 5;
            QVERIFY(RouteMonitorFile::Write(run, m_answer));
            break;
        }
        QTest::keyClick(F(), Qt::Key_L, Qt::ControlModifier);
        // The last 300 characters of the pane are printed on failure so the actual reason can be
        // seen.
        QTRY_VERIFY2(results().contains(why), qPrintable(results().right(300)));
        QVERIFY2(control<QLabel>("StatusLabel")->text().contains(why), qPrintable(control<QLabel>("StatusLabel")->text()));
        // After the refusal, the earlier good run still shows, with its two hops and its first
        // hop's address.
        QCOMPARE(hops->rowCount(), 2);
        QCOMPARE(hops->item(0, 1)->text(), QStringLiteral("198.51.100.2"));
        QTest::keyClick(F(), Qt::Key_M, Qt::ControlModifier);
    }

    // A long route monitor run loads with the progress bar moving and back
    // at 0 at the end; Escape pressed while one loads ends it and leaves the
    // run shown as it was.
    void routeMonitorLoadProgressAndStop()
    {
        auto *hops = control<QTableWidget>("RouteHopTable");
        auto *controller = control<TRouteMonitorPane>("RouteMonitorPane")->Controller();
        auto *bar = control<QProgressBar>("TraceProgressBar");
        QApplication::setActiveWindow(F());
        QTest::keyClick(F(), Qt::Key_M, Qt::ControlModifier);
        RouteMonitorFile::TRun run = madeRun();
        // Extends each timeline to 20000 cycles so loading lasts long enough to move the progress
        // bar and be stopped midway. Every cycle divisible by 7 is lost: cycle 7 gives -1, cycle 8
        // gives 2.5.
        for (QList<QPointF> &timeline : run.Timelines)
            for (int cycle = timeline.size() + 1; cycle <= 20000; ++cycle)
                timeline << QPointF(cycle, cycle % 7 ? 2.5 : -1);
        m_answer = m_dir.filePath(QStringLiteral("long.rmd"));
        QVERIFY(RouteMonitorFile::Write(run, m_answer));
        // The highest progress value seen while loading. A final bar value of 0 alone cannot show
        // the bar ever moved.
        int highest = 0;
        const QMetaObject::Connection watch =
            connect(bar, &QProgressBar::valueChanged, this, [&highest](int v) { highest = std::max(highest, v); });
        // The long run loads in full: the bar must have gone above 0 and be back at 0 at the end.
        QTest::keyClick(F(), Qt::Key_L, Qt::ControlModifier);
        QTRY_VERIFY(!controller->Loading());
        QCOMPARE(hops->rowCount(), 2);
        QVERIFY2(highest > 0, qPrintable(QString::number(highest)));
        QCOMPARE(bar->value(), 0);

        // A short run is loaded first so there is a known cycle count to compare after the
        // interrupted load.
        m_answer = m_dir.filePath(QStringLiteral("good.rmd"));
        QVERIFY(RouteMonitorFile::Write(madeRun(), m_answer));
        QTest::keyClick(F(), Qt::Key_L, Qt::ControlModifier);
        QTRY_VERIFY(!controller->Loading());
        const int cycles = controller->Cycles();
        m_answer = m_dir.filePath(QStringLiteral("long.rmd"));
        QTest::keyClick(F(), Qt::Key_L, Qt::ControlModifier);
        // The long load must still be running right after Ctrl+L for Escape to interrupt it.
        QVERIFY(controller->Loading());
        QTest::keyClick(F(), Qt::Key_Escape);
        // Escape ends the loading at once, checked without polling.
        QVERIFY(!controller->Loading());
        QCOMPARE(bar->value(), 0);
        // The short run's cycle count must still stand after the worker has had time to deliver.
        QTest::qWait(500); // what the worker still brings back is dropped
        QCOMPARE(controller->Cycles(), cycles);
        // The lambda captures the local `highest` by reference, so the connection is cut before
        // this function returns.
        disconnect(watch);
        QTest::keyClick(F(), Qt::Key_M, Qt::ControlModifier);
    }

    void previewUrl_data()
    {
        QTest::addColumn<QString>("host");
        // An empty url column means PreviewUrl must refuse the host.
        QTest::addColumn<QString>("url"); // empty: refused
        QTest::newRow("host name") << "r1.orvik.test" << "http://r1.orvik.test";
        QTest::newRow("trailing dot") << "r1.orvik.test." << "http://r1.orvik.test.";
        QTest::newRow("dotted address") << "198.51.100.2" << "http://198.51.100.2";
        QTest::newRow("no reverse name") << "Local or wrong IP" << "";
        QTest::newRow("empty") << "" << "";
        QTest::newRow("option") << "-private-window" << "";
        QTest::newRow("file url") << "file:///etc/passwd" << "";
        QTest::newRow("script") << "javascript:alert(1)" << "";
        QTest::newRow("path") << "host/../x" << "";
        QTest::newRow("empty label") << "a..b" << "";
        QTest::newRow("user part") << "evil@host" << "";
        // A label of 64 characters is refused and one of 63 is accepted, so 63 is the longest
        // label allowed.
        QTest::newRow("label of 64") << QString(64, 'a') + ".test" << "";
        QTest::newRow("label of 63") << QString(63, 'a') + ".test" << "http://" + QString(63, 'a') + ".test";
        QTest::newRow("line break") << "host\nname" << "";
    }
    void previewUrl()
    {
        QFETCH(QString, host);
        QFETCH(QString, url);
        // PreviewUrl is static, so every host can be checked without the window or a hop.
        QCOMPARE(TTraceController::PreviewUrl(host).toString(), url);
    }

    // The preview opens the current hop's host; a host that cannot be one,
    // or a browser that does not start, is told in the results pane.
    void preview()
    {
        // Row 0 has a usable host; row 1 holds the text shown for a hop with no reverse name.
        addHop("r1.orvik.test", "198.51.100.2", 1, 1, 1);
        addHop("Local or wrong IP", "198.51.100.10", 1, 1, 1);
        selectRow(0);
        act("PreviewAction")->trigger();
        QCOMPARE(m_opened, QList<QUrl>({QUrl(QStringLiteral("http://r1.orvik.test"))}));
        // A successful open writes nothing to the results pane.
        QVERIFY(results().isEmpty());

        // The refused host opens nothing, so m_opened keeps its single entry, and the pane says
        // why.
        selectRow(1);
        act("PreviewAction")->trigger();
        QCOMPARE(m_opened.size(), 1);
        QVERIFY(results().contains(QStringLiteral("\"Local or wrong IP\" is not a host name")));

        // The opener now reports failure, so even a valid host ends in a message naming the URL.
        m_openWorks = false;
        selectRow(0);
        act("PreviewAction")->trigger();
        QVERIFY(results().contains(QStringLiteral("No web browser could be started for http://r1.orvik.test")));
    }

    void addressReport_data()
    {
        // Each row gives the IPv4 text passed in, the expected URL line, the IPv4 the report shows
        // and the address type.
        QTest::addColumn<QString>("ipv4");
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("shownIPv4");
        QTest::addColumn<QString>("type");
        QTest::newRow("internet host") << "8.8.4.4" << "named 8.8.4.4" << "8.8.4.4" << "Internet Host";
        QTest::newRow("private") << "10.1.2.3" << "N/A" << "10.1.2.3" << "Private Network";
        QTest::newRow("not an address") << "r1.orvik.test" << "N/A" << "0.0.0.0" << "Local Host";
        QTest::newRow("empty") << "" << "N/A" << "0.0.0.0" << "Local Host";
    }
    void addressReport()
    {
        QFETCH(QString, ipv4);
        QFETCH(QString, url);
        QFETCH(QString, shownIPv4);
        QFETCH(QString, type);
        QStringList asked;
        // The lookup lambda records every address it is asked for and answers "named " plus that
        // address, so the URL line shows whether a lookup happened.
        const QStringList lines = AddressReport(ipv4, [&asked](const QString &a) {
            asked << a;
            return "named " + a;
        });
        // A report is always 11 lines, ending in an empty line, whatever the input.
        QCOMPARE(lines.size(), 11);
        QCOMPARE(lines.at(0), "Address URL\t" + url);
        QCOMPARE(lines.at(1), "Address IPv4\t" + shownIPv4);
        QCOMPARE(lines.at(2), "Address IPv6\t" + GetIPV6(shownIPv4));
        QCOMPARE(lines.at(3), "Address type\t" + type);
        QVERIFY(lines.at(9).startsWith(QLatin1String("CIDR notation\t")));
        QCOMPARE(lines.at(10), QString());
        // Only the internet host is looked up; private and invalid inputs report N/A without
        // calling the lookup.
        QCOMPARE(asked.size(), url == QLatin1String("N/A") ? 0 : 1);
    }

    // On an empty hop table the analysis only empties the results pane.
    void analysisOfNoHops()
    {
        // Puts a line in the pane first, so an empty pane afterwards proves the analysis cleared
        // it.
        control<TRichTextPane>("DebugMemo")->AddLine(QStringLiteral("old"), TColor());
        act("SubnetAction")->trigger();
        // Gives any queued work time to write before the pane is checked.
        QTest::qWait(100);
        QVERIFY(results().isEmpty());
    }

    // Alt+I asks about the hop selected in the grid, not the last one
    // written; with no hop, the pane says so.
    void whoisOfTheSelectedHop()
    {
        QVERIFY(QTest::qWaitForWindowActive(F()));
        QTest::keyClick(F(), Qt::Key_I, Qt::AltModifier);
        QVERIFY2(results().contains(QStringLiteral("the hop table is empty")), qPrintable(results()));

        TWhoisStub stub;
        // A local whois stub answers every query with the contents of the test data file. Pointing
        // WhoIsServer at it keeps the query off the network.
        QVERIFY(stub.Start(QStringLiteral("answer"), QStringLiteral(ORVIK_ADDRESS_TEST_DATA "/ripe.txt")));
        WhoIsServer = stub.Server();
        addHop("r1", "198.51.100.2", 1, 1, 1);
        addHop("r2", "198.51.100.10", 2, 2, 2);
        addHop("dest", "203.0.113.10", 3, 3, 3);
        auto *grid = control<QTableView>("AddressDBGrid");
        // Selects hop 2 of 3, so the query must name the selected hop's IPv4 rather than the last
        // hop written.
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(grid->model()->index(1, 0)).center());
        QTest::keyClick(F(), Qt::Key_I, Qt::AltModifier);
        QTRY_VERIFY_WITH_TIMEOUT(results().contains(QStringLiteral("NET INFORMATION:")), 10000);
        // Exactly one query reached the stub: hop 2's IPv4 with " -B" and a CRLF line end.
        QCOMPARE(stub.Queries(), QList<QByteArray>{"198.51.100.10 -B\r\n"});
        QVERIFY(results().startsWith(QStringLiteral("Whois of 198.51.100.10 at ")));
        // WhoIsServer is shared beyond this test, so it is reset before the stub goes out of
        // scope.
        WhoIsServer.clear();
    }

    // The geolocation of the hops ends when the window closes. The services
    // are a local listener that never answers.
    void closingStopsTheGeolocation()
    {
        // Accepts connections but never answers, so the geolocation of the hop stays in progress
        // until something ends it.
        QTcpServer silent;
        QVERIFY(silent.listen(QHostAddress::LocalHost));
        const QString host = QStringLiteral("http://127.0.0.1:%1").arg(silent.serverPort());
        TServiceSettings services;
        // All four geolocation services point at the silent listener. The settings land in this
        // run's temporary configuration folder.
        services.IpApiHost = services.IpLookupHost = services.GeopluginHost = services.FreegeoipHost = host;
        QVERIFY(SaveServiceSettings(services));
        // Gives the geolocation holder a factory so the action can create it; it is deleted and
        // reset at the end.
        GeolocationData.SetFactory([] { return new TGeolocationData; });
        addHop("r1.orvik.test", "198.51.100.2", 1, 1, 1);

        act("AddressGeolocationAction")->trigger();
        QVERIFY(GeolocationData->TraceGeolocationRunning());
        // Waits until a request has actually reached the listener, so the close below interrupts a
        // request in progress.
        QVERIFY(silent.waitForNewConnection(10000));
        // Closing the window must stop the geolocation at once, and the hop gets no latitude.
        F()->reject();
        QVERIFY(!GeolocationData->TraceGeolocationRunning());
        QVERIFY(field(*table(), 0, "Latitude").isEmpty());
        delete GeolocationData.Created();
        GeolocationData.Reset();
    }

    void viewMenu()
    {
        // Each view action is toggled twice, hiding and then restoring its panel, so the window is
        // left as it was.
        act("PingGraphView")->toggle();
        QVERIFY(control("LeftPanel")->isHidden());
        act("PingGraphView")->toggle();
        QVERIFY(!control("LeftPanel")->isHidden());
        act("TracertResultsView")->toggle();
        QVERIFY(control("StatusPanel")->isHidden());
        act("TracertResultsView")->toggle();
        QVERIFY(!control("StatusPanel")->isHidden());
    }

    // ---- In the lab -----------------------------------------------------

    // A trace started with Enter in the address box fills the window; a name
    // with A and AAAA records is traced over IPv6 when the ping settings
    // prefer it.
    void labTrace_data()
    {
        // Each row gives the name to trace, whether the ping settings prefer IPv6, and the address
        // the last hop must reach.
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("preferIPv6");
        QTest::addColumn<QString>("destination");
        QTest::newRow("IPv4") << "dest.orvik.test" << false << "203.0.113.10";
        QTest::newRow("A and AAAA: IPv4") << "dual.orvik.test" << false << "203.0.113.10";
        QTest::newRow("A and AAAA, Prefer IPv6") << "dual.orvik.test" << true << "2001:db8:113::10";
    }
    void labTrace()
    {
        // Skips the test unless the lab network is there.
        ORVIK_REQUIRE_LAB();
        QFETCH(QString, name);
        QFETCH(bool, preferIPv6);
        QFETCH(QString, destination);
        TPingSettings settings = PingSettingsStore().Value();
        settings.PreferIPv6 = preferIPv6;
        PingSettingsStore().SetValue(settings);
        // Puts PreferIPv6 back to false when the function exits, including early exits from a
        // failed check, so later tests trace over IPv4.
        const auto restore = qScopeGuard([] {
            TPingSettings s = PingSettingsStore().Value();
            s.PreferIPv6 = false;
            PingSettingsStore().SetValue(s);
        });
        F()->SetAddress(name);
        // Enter in the address box starts the trace. While it runs, Stop replaces Start, the
        // process lamp is lit and the status names the address.
        QTest::keyClick(control("AddressEdit"), Qt::Key_Return);
        QVERIFY(control("StartTraceBtn")->isHidden());
        QVERIFY(!control("StopTraceBtn")->isHidden());
        QVERIFY(control<TIndicatorLamp>("ProcessIndicator")->isLit());
        QCOMPARE(control<QLabel>("StatusLabel")->text(), QStringLiteral("Tracert address ") + name);
        waitComplete(20000);
        // The lab route has three hops, each with one average point.
        QCOMPARE(control<QTableView>("AddressDBGrid")->model()->rowCount(), 3);
        QCOMPARE(averages()->count(), 3);
        // When the trace ends, the bars show the probe times of the last hop, row 2.
        QCOMPARE(bars(), QList<int>({number(*table(), 2, "Ping01"), number(*table(), 2, "Ping02"),
                                     number(*table(), 2, "Ping03")}));
        QVERIFY2(results().contains(QStringLiteral("Router   3\t") + destination), qPrintable(results()));
        QVERIFY(results().endsWith(QStringLiteral("\nTrace completed.")));
        QVERIFY(control<TRichTextPane>("ProcessInfoMemo")->Text().contains(QStringLiteral("START TRACE ADDRESS ") + destination));
        QVERIFY(!control("StartTraceBtn")->isHidden());
        QVERIFY(control("StopTraceBtn")->isHidden());
        QVERIFY(!control<TIndicatorLamp>("ProcessIndicator")->isLit());
    }

    // A trace clears ping output first, a ping clears trace output first,
    // pings after pings and traces after traces append.
    void pingsAndTraces()
    {
        ORVIK_REQUIRE_LAB();
        // A ping disables the action while it runs and enables it again when done, which is what
        // this waits for.
        const auto ping = [] {
            act("PingAction")->trigger();
            QVERIFY(!act("PingAction")->isEnabled());
            QTRY_VERIFY_WITH_TIMEOUT(act("PingAction")->isEnabled(), 10000);
        };
        const auto trace = [] {
            // Counts the completion lines already in the pane and waits for exactly one more,
            // which also works when earlier traces are kept.
            const int completed = int(results().count(QStringLiteral("Trace completed.")));
            act("StartTraceAction")->trigger();
            QTRY_COMPARE_WITH_TIMEOUT(int(results().count(QStringLiteral("Trace completed."))), completed + 1, 20000);
        };
        // Each step below checks whether the pane was cleared or appended to. A ping clears trace
        // output, a trace clears ping output, and runs of the same kind append.
        F()->SetAddress(QStringLiteral("dest.orvik.test"));
        ping();
        QVERIFY(results().startsWith(QStringLiteral("Date: ")));
        // One ping run gives three replies from the destination and three average points.
        QCOMPARE(results().count(QStringLiteral("Reply from 203.0.113.10: Bytes = 32 Time")), 3);
        QCOMPARE(averages()->count(), 3);
        ping();
        QCOMPARE(results().count(QStringLiteral("Date: ")), 2);
        trace();
        QVERIFY(results().startsWith(QStringLiteral("Tracert address\tdest.orvik.test")));
        trace();
        QCOMPARE(results().count(QStringLiteral("Tracert address\t")), 2);
        ping();
        QVERIFY(results().startsWith(QStringLiteral("Date: ")));
        QVERIFY(!results().contains(QStringLiteral("Tracert address")));
    }

    // An address report for every hop, in hop order.
    void addressAnalysis()
    {
        ORVIK_REQUIRE_LAB();
        addHop("r1.orvik.test", "198.51.100.2", 1, 1, 1);
        addHop("x", "not an address", 1, 1, 1);
        act("SubnetAction")->trigger();
        // The expected pane text is each hop's report built with the real host lookup, each
        // followed by an empty line, joined with line breaks in hop order.
        const QStringList expected = QStringList() << AddressReport("198.51.100.2", Orvik_Net::GetHost) << ""
                                                   << AddressReport("not an address", Orvik_Net::GetHost) << "";
        QTRY_COMPARE_WITH_TIMEOUT(results(), expected.join('\n'), 10000);
        QVERIFY(results().startsWith(QStringLiteral("Address URL\tr1.orvik.test\nAddress IPv4\t198.51.100.2")));
    }

    // Closing the window lets the trace go on to its end.
    void closingLetsTheTraceGoOn()
    {
        ORVIK_REQUIRE_LAB();
        // Probes wait only 100 ms, so a route that never answers runs through all its hops in
        // reasonable time.
        F()->Controller()->ProbeTimeout = 100;
        F()->SetAddress(QStringLiteral("blackhole.orvik.test"));
        act("StartTraceAction")->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(table()->RecordCount() >= 3, 10000);
        // The window is closed after three records. The trace keeps running while hidden until it
        // ends with 30 records.
        F()->reject();
        QVERIFY(F()->isHidden());
        waitComplete(30000);
        QCOMPARE(table()->RecordCount(), 30);
    }

    // The window destroyed while its trace waits for a probe (the program
    // quitting): the trace ends with it, and no thread is left.
    void destroyedWhileTracing()
    {
        ORVIK_REQUIRE_LAB();
        // Waits for any thread left by an earlier test, so the counts below belong to this window
        // alone.
        QTRY_COMPARE(traceThreads(), 0);
        // A second window, not the shared one, so deleting it leaves F() intact. Its trace still
        // writes into the shared hop table, which is what is polled.
        auto *other = new TTraceAddressForm;
        other->Controller()->ProbeTimeout = 1000;
        other->SetAddress(QStringLiteral("blackhole.orvik.test"));
        other->show();
        other->findChild<QAction *>(QStringLiteral("StartTraceAction"))->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(table()->RecordCount() >= 3, 20000);
        QCOMPARE(traceThreads(), 1);
        // Deleting the window mid-trace must leave no trace thread, checked at once after the
        // delete.
        delete other;
        QCOMPARE(traceThreads(), 0);
    }

    // The window after a trace with a silent hop, the silent hop selected;
    // saved as a picture when ORVIK_PICTURE_DIR names a folder.
    void picture()
    {
        ORVIK_REQUIRE_LAB();
        // A fixed size makes the saved picture the same from run to run.
        F()->resize(1280, 800);
        F()->SetAddress(QStringLiteral("dest.orvik.test"));
        act("StartTraceAction")->trigger();
        waitComplete(20000);
        F()->SetAddress(QStringLiteral("silent.orvik.test"));
        // The second trace reaches the silent hop; with init's 5000 ms wait it needs the longer
        // timeouts below.
        act("StartTraceAction")->trigger();
        QTRY_COMPARE_WITH_TIMEOUT(control<QLabel>("StatusLabel")->text(), QStringLiteral("Complete"), 60000);
        // Six records, three from each trace, so row 4 is the silent trace's second hop.
        QTRY_COMPARE_WITH_TIMEOUT(table()->RecordCount(), 6, 60000);
        selectRow(4);
        // A silent hop's probe time is at least the whole 5000 ms wait.
        QVERIFY(bars().at(0) >= 5000);
        QCOMPARE(averages()->count(), 6);
        // Lets the window paint before it is grabbed.
        QTest::qWait(200);
        const QByteArray dir = qgetenv("ORVIK_PICTURE_DIR");
        if (!dir.isEmpty())
            QVERIFY(F()->grab().save(QString::fromLocal8Bit(dir) + QStringLiteral("/trace.png")));
    }

    // Fast trace, ticked in the window, through a silent hop over each
    // family: the same hop lines and records as one probe at a time, the
    // silent hop's probes each with their whole wait, but the trace over in
    // about one wait instead of three.
    void fastTrace_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("destination");
        QTest::newRow("IPv4") << "silent.orvik.test" << "ResultIPv4" << "203.0.113.30";
        QTest::newRow("IPv6") << "silent6.orvik.test" << "ResultIPv6" << "2001:db8:113::30";
    }
    void fastTrace()
    {
        ORVIK_REQUIRE_LAB();
        QFETCH(QString, name);
        QFETCH(QString, column);
        QFETCH(QString, destination);
        // With a 1000 ms wait, one-at-a-time probing of the silent hop takes at least 3000 ms,
        // while fast probing waits for the three at once.
        F()->Controller()->ProbeTimeout = 1000;
        QApplication::setActiveWindow(F());
        // Clears the table, starts with F9 and returns the time to completion, so both modes are
        // timed the same way.
        const auto trace = [name] {
            act("ClearAllAction")->trigger();
            F()->SetAddress(name);
            QElapsedTimer t;
            t.start();
            QTest::keyClick(F(), Qt::Key_F9);
            waitComplete(20000);
            return t.elapsed();
        };
        QVERIFY(!control<QCheckBox>("FastTraceCheck")->isChecked());
        const qint64 slow = trace();
        // The slow run's three hop lines are the reference the fast run must match exactly.
        const QStringList slowLines = hopLines(results().split(QLatin1Char('\n')));
        QCOMPARE(slowLines.size(), 3);
        QTest::mouseClick(control<QCheckBox>("FastTraceCheck"), Qt::LeftButton);
        QVERIFY(control<QCheckBox>("FastTraceCheck")->isChecked());
        const qint64 fast = trace();
        QCOMPARE(hopLines(results().split(QLatin1Char('\n'))), slowLines);
        QCOMPARE(table()->RecordCount(), 3);
        // Each of the silent hop's probes in row 1 is recorded with at least its whole 1000 ms
        // wait, even when they run together.
        for (const char *ping : {"Ping01", "Ping02", "Ping03"})
            QVERIFY2(number(*table(), 1, ping) >= 1000, ping);
        QCOMPARE(field(*table(), 2, qPrintable(column)), destination);
        // Slow must take at least three waits and fast less than two. Both times are printed on
        // failure.
        QVERIFY2(slow >= 3000 && fast < 2000, qPrintable(QStringLiteral("%1 ms one at a time, %2 ms fast").arg(slow).arg(fast)));
        // Unticks fast trace so later traces probe one at a time again.
        QTest::mouseClick(control<QCheckBox>("FastTraceCheck"), Qt::LeftButton);
    }

    // The route monitor mode, driven as an operator does: Ctrl+M swaps the
    // trace's panes for the monitor's, F9 starts it toward a path with loss
    // behind hop 1, the loss cell of the lossy hops is coloured and that of
    // hop 1 is not, the chart has a bar per hop, and Escape stops the run
    // at once. Ctrl+M again brings the trace's panes back. With the View
    // menu's alert on and a limit of 10 %, the lossy hops raise an alert
    // (notification, status line and pane) and hop 1 none.
    void routeMonitorMode()
    {
        ORVIK_REQUIRE_LAB();
        auto *pane = control<TRouteMonitorPane>("RouteMonitorPane");
        // A 20 ms interval and 300 ms timeout make the monitor collect enough probes within the
        // test's timeouts.
        pane->Controller()->Options.IntervalMs = 20;
        pane->Controller()->Options.TimeoutMs = 300;
        // Records each alert body and reports it as shown, so alerts are checked without a desktop
        // notification.
        struct TRecorder : TAlertNotifier {
            QStringList *Texts;
            explicit TRecorder(QStringList *texts) : Texts(texts) {}
            void Notify(const QString &, const QString &body, std::function<void(bool)> shown) override
            {
                *Texts << body;
                shown(true);
            }
        };
        QStringList notified;
        pane->Controller()->Notifier = std::make_unique<TRecorder>(&notified);
        TPingSettings settings = PingSettingsStore().Value();
        // A hop losing more than 10 % of its probes should raise an alert; the route alert view is
        // switched on for this run.
        settings.AlertHopLoss = 10;
        PingSettingsStore().SetValue(settings);
        QVERIFY(!act("RouteAlertView")->isChecked());
        act("RouteAlertView")->trigger();
        QApplication::setActiveWindow(F());
        QVERIFY(pane->isHidden());
        QTest::keyClick(F(), Qt::Key_M, Qt::ControlModifier);
        QVERIFY(act("RouteMonitorAction")->isChecked());
        QVERIFY(!pane->isHidden());
        // Route mode hides the trace's work splitter and shows the monitor pane in its place.
        QVERIFY(control("WorkSplitter")->isHidden());

        F()->SetAddress(QStringLiteral("routeloss.orvik.test"));
        QTest::keyClick(F(), Qt::Key_F9);
        auto *hops = control<QTableWidget>("RouteHopTable");
        const auto cell = [hops](int row, int column) {
            QTableWidgetItem *item = hops->item(row, column);
            return item ? item->text() : QString();
        };
        // Waits for all three hops and for at least 100 probes sent to hop 2, so the loss figures
        // and alerts have enough samples.
        QTRY_VERIFY_WITH_TIMEOUT(hops->rowCount() == 3 && cell(1, 4).toInt() >= 100, 20000);
        // While the monitor runs, the mode cannot be switched and Start stays hidden.
        QVERIFY(!act("RouteMonitorAction")->isEnabled());
        QVERIFY(control("StartTraceBtn")->isHidden());
        QCOMPARE(cell(0, 1), QStringLiteral("198.51.100.2"));
        // The first hop's name is polled because it can show up after the hop itself.
        QTRY_COMPARE(cell(0, 2), QStringLiteral("r1.orvik.test"));
        QCOMPARE(cell(2, 1), QStringLiteral("203.0.113.80"));
        // Hops 2 and 3 show more than 5 % loss, and their loss cells carry exactly the colour
        // LossColor gives for the shown value.
        for (int row : {1, 2}) {
            QVERIFY2(cell(row, 3).toDouble() > 5, qPrintable(cell(row, 3)));
            QCOMPARE(hops->item(row, 3)->background().color(), TRouteMonitorPane::LossColor(cell(row, 3).toDouble()));
            QVERIFY(TRouteMonitorPane::LossColor(cell(row, 3).toDouble()).isValid());
        }
        // Hop 1's cell is checked for no background only when its loss really reads 0.
        if (cell(0, 3).toDouble() == 0)
            QCOMPARE(hops->item(0, 3)->background().style(), Qt::NoBrush);
        auto *bars = qobject_cast<QBarSeries *>(control<QChartView>("RouteHopChart")->chart()->series().value(0));
        QCOMPARE(bars->barSets().value(0)->count(), 3);
        QVERIFY(!qobject_cast<QLineSeries *>(control<QChartView>("RouteTimelineChart")->chart()->series().value(0))->points().isEmpty());
        // At least two alerts, each one matching the pattern for hop 2 or 3, so hop 1 never raises
        // one. The first also appears in the results pane.
        QTRY_VERIFY_WITH_TIMEOUT(notified.size() >= 2, 5000);
        for (const QString &text : std::as_const(notified))
            QVERIFY2(QRegularExpression(QStringLiteral("^Hop [23] \\(.*\\) lost \\d+ % of its last \\d+ probes at ")).match(text).hasMatch(),
                     qPrintable(text));
        QVERIFY(control<TRichTextPane>("DebugMemo")->Text().contains(notified.first()));

        QElapsedTimer stop;
        stop.start();
        // Escape must bring the Start button back within 500 ms.
        QTest::keyClick(F(), Qt::Key_Escape);
        QTRY_VERIFY_WITH_TIMEOUT(!control("StartTraceBtn")->isHidden(), 500);
        QVERIFY(stop.elapsed() < 500);
        // After a pause, the sent count of hop 2 must not change over another 200 ms, showing that
        // no probes continue after the stop.
        QTest::qWait(400);
        const int sent = cell(1, 4).toInt();
        QTest::qWait(200);
        QCOMPARE(cell(1, 4).toInt(), sent);
        QVERIFY(act("RouteMonitorAction")->isEnabled());
        const QByteArray dir = qgetenv("ORVIK_PICTURE_DIR");
        if (!dir.isEmpty())
            QVERIFY(F()->grab().save(QString::fromLocal8Bit(dir) + QStringLiteral("/route.png")));

        // Back to trace mode: the pane hides and the splitter returns. The alert view is switched
        // off and the ping settings go back to their defaults.
        QTest::keyClick(F(), Qt::Key_M, Qt::ControlModifier);
        QVERIFY(pane->isHidden());
        QVERIFY(!control("WorkSplitter")->isHidden());
        act("RouteAlertView")->trigger();
        PingSettingsStore().SetValue(TPingSettings());
    }
};

// Registers this class with the test runner.
ORVIK_REGISTER_TEST(TestTraceWindow)
#include "tst_tracewindow.moc"
