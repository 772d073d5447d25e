// The traffic monitor window, offscreen, over a scripted interface: its
// controls and actions, a run as the operator sees it, closing, files and
// the report action.
#include "MultiTest.h"
#include "WindowControl.h"
#include "NetTestSupport.h"

#include "data/PingDataUnit.h"
#include "data/ResultTable.h"
#include "netmon/NetUnit.h"
#include "widgets/IndicatorLamp.h"
#include "widgets/RichTextPane.h"

#include <QAction>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QLabel>
#include <QProgressBar>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>
#include <QToolButton>
#include <QValueAxis>
#include <QXYSeries>

using namespace NetTest;

namespace {

// Every helper below reaches the window through this, so all test functions share the one form
// that NetForm hands out until cleanupTestCase deletes it and resets NetForm.
TNetForm *F()
{
    return NetForm;
}

template <class T = QWidget>
T *control(const char *name)
{
    // Finds a child of the window by object name as type T (QWidget by default), so tests address
    // controls the way the form names them.
    return FindControl<T>(F(), name);
}

QXYSeries *series(const char *chart)
{
    // Takes the first series of the named chart view. value(0) yields null when the chart has no
    // series, and the cast yields null when that series is not an XY series.
    return qobject_cast<QXYSeries *>(control<QChartView>(chart)->chart()->series().value(0));
}

QValueAxis *bottomAxis(const char *chart)
{
    // Takes the first horizontal axis of the named chart. It is null when there is no such axis or
    // when the axis is not a QValueAxis.
    return qobject_cast<QValueAxis *>(control<QChartView>(chart)->chart()->axes(Qt::Horizontal).value(0));
}

} // namespace

// QtTest calls initTestCase once, then init and cleanup around every test function and every data
// row, and cleanupTestCase at the end.
class TestNetWindow : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // The interface the controller reads. Tests raise its Row octet counters between Measure calls
    // to stand for traffic.
    TScriptedInterface m_if;
    // Indexes passed to ChooseFile, in call order, so filesAndReport can check which file requests
    // were made.
    QList<int> m_asked;

    TNetController *c() { return F()->Controller(); }

private slots:
    void initTestCase()
    {
        // Points the XDG configuration directory at the temporary directory, so settings the
        // window stores land there and not in the user's configuration.
        qputenv("XDG_CONFIG_HOME", m_dir.path().toLocal8Bit());
        // Both factories are installed before F() is first called below, because that call makes
        // the form. Each data module is returned with its data sets already created.
        PingDataModule.SetFactory([] {
            auto *m = new TPingDataModule;
            m->CreateDataSets();
            return m;
        });
        NetForm.SetFactory([] { return new TNetForm; });
        // This replaces the file dialog. Every request is recorded and answered with the same path
        // in the temporary directory, so a save followed by a load uses one file.
        F()->ChooseFile = [this](int index) {
            m_asked << index;
            return m_dir.filePath(QStringLiteral("AddressInfo.ita"));
        };
    }

    void cleanupTestCase()
    {
        // The form is deleted before the data module. Each holder is reset so that a later use
        // makes a new object and does not reuse a deleted one.
        delete NetForm.Created();
        NetForm.Reset();
        delete PingDataModule.Created();
        PingDataModule.Reset();
    }

    void init()
    {
        // Each test starts from one scripted row with ID 3 and name eth0. run expects that ID in
        // the debug memo. Attaching it again drops the octet changes an earlier test made.
        m_if = {row(3, QStringLiteral("eth0"), 1000, 2000)};
        m_if.Attach(c());
        F()->show();
        F()->activateWindow();
        // Key clicks and shortcuts only reach an active window, so every test waits for activation
        // before it sends keys.
        QVERIFY(QTest::qWaitForWindowActive(F()));
    }

    void cleanup()
    {
        // Closes the window, which also stops any run (see closeStops), so each test begins with
        // no monitoring running.
        F()->reject();
        c()->Refresh();
    }

    void actions_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QKeySequence>("key");
        // Texts are compared exactly, including the trailing spaces and dots some of them carry.
        QTest::newRow("load") << "LoadAction" << "Load results ... " << QKeySequence(Qt::CTRL | Qt::Key_L);
        QTest::newRow("save") << "SaveAction" << "Save results ..." << QKeySequence(Qt::CTRL | Qt::Key_S);
        QTest::newRow("refresh") << "RefreshAction" << "Refresh ... " << QKeySequence(Qt::Key_F5);
        QTest::newRow("report") << "ReportAction" << "Report ... " << QKeySequence(Qt::CTRL | Qt::Key_P);
        QTest::newRow("exit") << "ExitAction" << "Exit ..." << QKeySequence(Qt::CTRL | Qt::Key_X);
        QTest::newRow("start") << "StartMonitoringAction" << "Start" << QKeySequence(Qt::Key_F9);
        QTest::newRow("stop") << "StopMonitoringAction" << "Stop" << QKeySequence(Qt::Key_Escape);
    }
    // Each action must exist under its object name, have exactly the listed text and shortcut, and
    // start out enabled.
    void actions()
    {
        QFETCH(QString, name);
        QFETCH(QString, text);
        QFETCH(QKeySequence, key);
        auto *a = F()->findChild<QAction *>(name);
        QVERIFY(a);
        QCOMPARE(a->text(), text);
        QCOMPARE(a->shortcut(), key);
        QVERIFY(a->isEnabled());
    }

    // The tool bar's buttons: caption under the icon, no hint, each running
    // its action and following its enabled state.
    void toolBar_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("action");
        QTest::newRow("load") << "LoadButton" << "Load" << "LoadAction";
        QTest::newRow("save") << "SaveButton" << "Save" << "SaveAction";
        QTest::newRow("refresh") << "RefreshButton" << "Refresh" << "RefreshAction";
        QTest::newRow("report") << "ReportButton" << "Report" << "ReportAction";
        QTest::newRow("start") << "StartButton" << "Start" << "StartMonitoringAction";
        QTest::newRow("stop") << "StopButton" << "Stop" << "StopMonitoringAction";
    }
    // Only Refresh is clicked while enabled. The other actions start a run, close the window, ask
    // for files or open a report, as the other tests show. The click on a disabled button must
    // leave the trigger count at 0.
    void toolBar()
    {
        QFETCH(QString, button);
        QFETCH(QString, caption);
        QFETCH(QString, action);
        auto *b = control<QToolButton>(qPrintable(button));
        auto *a = F()->findChild<QAction *>(action);
        QVERIFY(a);
        QCOMPARE(b->text(), caption);
        QCOMPARE(b->toolTip(), QString());
        QCOMPARE(b->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
        QVERIFY(b->isEnabled());
        QSignalSpy triggered(a, &QAction::triggered);
        a->setEnabled(false);
        QVERIFY(!b->isEnabled());
        QTest::mouseClick(b, Qt::LeftButton);
        a->setEnabled(true);
        QVERIFY(b->isEnabled());
        QCOMPARE(triggered.size(), 0);
        if (button == QLatin1String("RefreshButton")) {
            QTest::mouseClick(b, Qt::LeftButton);
            QCOMPARE(triggered.size(), 1);
        }
    }

    // Select, start, two measurements and stop, as the operator sees them.
    void run()
    {
        // The title is compared byte for byte with the string as it stands.
        QCOMPARE(F()->windowTitle(), QStringLiteral("Zud Ivoravu"));
        auto *list = control<QComboBox>("NetInterface");
        QCOMPARE(list->count(), 1);
        QCOMPARE(list->itemText(0), QStringLiteral("eth0"));
        QVERIFY(!list->isEditable());
        // Emitting activated stands for the operator picking the only entry. The memo then shows
        // the configuration of the interface with ID 3 from init.
        emit list->activated(0);
        auto *memo = control<TRichTextPane>("DebugMemo");
        QVERIFY(memo->toPlainText().startsWith(QStringLiteral("LOCAL INTERFACE CONFIGURATION - [ ID 3 ]")));
        QCOMPARE(control<QTableView>("InterfaceDBGrid")->model()->rowCount(), 1);

        // F9 is StartMonitoringAction's shortcut. Starting a run lights the lamp and swaps the
        // Start button for Stop.
        QTest::keyClick(F(), Qt::Key_F9);
        QVERIFY(c()->Monitoring());
        QVERIFY(control<TIndicatorLamp>("ProcessIndicator")->isLit());
        QVERIFY(!control<QToolButton>("StartPingBtn")->isVisible());
        QVERIFY(control<QToolButton>("StopPingBtn")->isVisible());
        QCOMPARE(control<QLabel>("StatusLabel")->text(), QStringLiteral("Processing"));

        // First Measure: +1536 in, +500 out. Second Measure: +512 in, +0 out. The labels show the
        // last step (512 and 0) and the totals since the start (1536+512=2048, and 500). The
        // series hold one point per measurement at x = 0 and x = 1.
        m_if.Row.InOctets += 1536;
        m_if.Row.OutOctets += 500;
        c()->Measure();
        m_if.Row.InOctets += 512;
        c()->Measure();
        QCOMPARE(control<QLabel>("RXLabel")->text(), Convert_Octets(512));
        QCOMPARE(control<QLabel>("TXLabel")->text(), QStringLiteral("0 Byte"));
        QCOMPARE(control<QLabel>("RXTotalLabel")->text(), Convert_Octets(2048));
        QCOMPARE(control<QLabel>("TXTotalLabel")->text(), QStringLiteral("500 Byte"));
        QCOMPARE(series("Graph_Download")->points(), QList<QPointF>({{0, 1536}, {1, 512}}));
        QCOMPARE(series("Graph_Upload")->points(), QList<QPointF>({{0, 500}, {1, 0}}));
        // The gauge rose to the first value and keeps that top.
        QCOMPARE(control<QProgressBar>("Progress_Download")->maximum(), 1536);
        QCOMPARE(control<QProgressBar>("Progress_Download")->value(), 512);
        // The grid gets one row per measurement. Its column 1 is hidden and column 2 is headed
        // Download.
        auto *grid = control<QTableView>("NetDBGrid");
        QCOMPARE(grid->model()->rowCount(), 2);
        QCOMPARE(grid->model()->headerData(2, Qt::Horizontal).toString(), QStringLiteral("Download"));
        QVERIFY(grid->isColumnHidden(1));

        QTest::keyClick(F(), Qt::Key_Escape);
        QVERIFY(!c()->Monitoring());
        QVERIFY(F()->isVisible()); // Esc stops; it does not close the window
        QVERIFY(!control<TIndicatorLamp>("ProcessIndicator")->isLit());
        QVERIFY(control<QToolButton>("StartPingBtn")->isVisible());
    }

    // With 70 measurements the bottom axes of both charts run from 10 to 70.
    void axesScroll()
    {
        // Selecting the interface first gives a fresh chart for this test, since the select step
        // resets the series, as shown below.
        emit control<QComboBox>("NetInterface")->activated(0);
        control<QToolButton>("StartPingBtn")->click();
        // The 70 measurements carry no traffic change. The axes end at x = 70 with a span of 60,
        // so the minimum is 70 - 60 = 10.
        for (int i = 0; i < 70; ++i)
            c()->Measure();
        for (const char *chart : {"Graph_Download", "Graph_Upload"}) {
            QCOMPARE(bottomAxis(chart)->min(), 10.0);
            QCOMPARE(bottomAxis(chart)->max(), 70.0);
        }
        // Values are labelled on every 10th point: 0, 10, ... 60.
        auto *labels = qobject_cast<QXYSeries *>(control<QChartView>("Graph_Download")->chart()->series().value(1));
        QVERIFY(labels);
        QCOMPARE(labels->count(), 7);
        QCOMPARE(labels->at(6).x(), 60.0);
        // Selecting again resets them.
        emit control<QComboBox>("NetInterface")->activated(0);
        QCOMPARE(bottomAxis("Graph_Download")->min(), 0.0);
        QCOMPARE(series("Graph_Download")->count(), 0);
    }

    // Closing stops a run and empties the log; the tables keep their rows.
    void closeStops()
    {
        emit control<QComboBox>("NetInterface")->activated(0);
        QTest::keyClick(F(), Qt::Key_F9);
        QVERIFY(c()->Monitoring());
        // One measurement is taken before closing, so the record that remains afterwards can be
        // counted.
        c()->Measure();
        F()->findChild<QAction *>(QStringLiteral("ExitAction"))->trigger();
        QVERIFY(!F()->isVisible());
        QVERIFY(!c()->Monitoring());
        QVERIFY(control<TRichTextPane>("DebugMemo")->toPlainText().isEmpty());
        QVERIFY(!control<TIndicatorLamp>("ProcessIndicator")->isLit());
        // Closing clears the log but keeps the traffic table's one record.
        QCOMPARE(c()->Results()->RecordCount(), 1);
    }

    void filesAndReport()
    {
        emit control<QComboBox>("NetInterface")->activated(0);
        m_asked.clear();
        // Save asks with index 12 and then Load with index 11. Both get the same path, so Load
        // reads back what Save wrote, and the interface table again holds its one row.
        F()->findChild<QAction *>(QStringLiteral("SaveAction"))->trigger();
        F()->findChild<QAction *>(QStringLiteral("LoadAction"))->trigger();
        QCOMPARE(m_asked, QList<int>({12, 11}));
        QCOMPARE(c()->InterfaceResults()->RecordCount(), 1);

        // The report reads the traffic table by its name.
        QCOMPARE(c()->Results()->objectName(), QStringLiteral("NetDataSet"));
        int reports = 0;
        // The report hook only counts calls. Ctrl+P has to reach ReportAction through its shortcut
        // for the count to become 1.
        F()->OpenReport = [&reports] { ++reports; };
        QTest::keySequence(F(), QKeySequence(Qt::CTRL | Qt::Key_P));
        QCOMPARE(reports, 1);
        // With the hook cleared, the action is triggered once more. The test only requires that
        // this returns.
        F()->OpenReport = nullptr;
        F()->findChild<QAction *>(QStringLiteral("ReportAction"))->trigger(); // nothing to open yet
    }
};

ORVIK_REGISTER_TEST(TestNetWindow)
#include "tst_netwindow.moc"
