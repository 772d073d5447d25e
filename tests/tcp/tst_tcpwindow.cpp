// The TCP monitor window, offscreen: its frame (caption, actions, keys,
// lamps, edits), Refresh, the tabs, a check and a scan through it in the
// port-scan lab, closing during a scan, and the result file round trip.
#include "ExportReadBack.h"
#include "FileWindowAnswer.h"
#include "MultiTest.h"
#include "WindowControl.h"
#include "TcpTestSupport.h"

#include "data/ResultTable.h"
#include "report/RtfWriter.h"
#include "widgets/IndicatorLamp.h"
#include "widgets/RichTextPane.h"
#include "tcp/TCPMonitorUnit.h"

#include <QAction>
#include <QCheckBox>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextEdit>
#include <QToolButton>

using namespace TcpTest;

namespace {

TTCPMonitorForm *F()
{
    return TCPMonitorForm;
}

template <class T = QWidget>
T *control(const char *name)
{
    return FindControl<T>(F(), name);
}

QLineEdit *edit(const char *name)
{
    return control<QLineEdit>(name);
}

TRichTextPane *memo(const char *name)
{
    return control<TRichTextPane>(name);
}

QStringList lines(const char *name)
{
    const QString text = memo(name)->Text();
    return text.isEmpty() ? QStringList() : text.split('\n');
}

// The colour of each line of a pane.
QList<QColor> colors(const char *name)
{
    QList<QColor> out;
    for (QTextBlock b = memo(name)->document()->begin(); b.isValid(); b = b.next())
        out << b.begin().fragment().charFormat().foreground().color();
    return out;
}

} // namespace

class TestTcpWindow : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QList<int> m_asked;
    QString m_answer;
    int m_reports = 0;

private slots:
    void initTestCase()
    {
        TCPMonitorForm.SetFactory([] { return new TTCPMonitorForm; });
        F()->ChooseFile = [this](int index) {
            m_asked << index;
            return m_answer;
        };
        F()->OpenReport = [this] { ++m_reports; };
    }

    void cleanupTestCase()
    {
        delete TCPMonitorForm.Created();
        TCPMonitorForm.Reset();
    }

    void init()
    {
        F()->show();
        m_asked.clear();
        m_answer.clear();
    }

    void cleanup() { F()->hide(); }

    void frame()
    {
        QCOMPARE(F()->windowTitle(), QStringLiteral("TCP Monitor"));
        QCOMPARE(F()->minimumSize(), QSize(940, 500));
        for (const char *lamp : {"ConnectIndicator", "ProcessIndicator", "TestResult"})
            QVERIFY(!control<TIndicatorLamp>(lamp)->isLit());
        QCOMPARE(control<QLabel>("StatusLabel")->text(), QStringLiteral("N/A"));
        auto *pages = control<QTabWidget>("ResultsPageControl");
        QCOMPARE(pages->tabPosition(), QTabWidget::South);
        QCOMPARE(pages->tabText(0), QStringLiteral("Port Information"));
        QCOMPARE(pages->tabText(1), QStringLiteral("Console Sheet"));
        for (const char *e : {"StartPortEdit", "EndPortEdit", "ReadTimeOutEdit", "ConnectTimeoutEdit",
                              "TimeIntervalEdit", "StepEdit"})
            QVERIFY(edit(e)->isReadOnly());
        QVERIFY(!control<QCheckBox>("FastScanCheck")->isChecked());
        QVERIFY(!control<QCheckBox>("FastScanCheck")->whatsThis().isEmpty());
        QCOMPARE(control<QToolButton>("StartPortDownButton")->toolTip(), QStringLiteral("Interval [-]"));
        QCOMPARE(control<QToolButton>("StepUpButton")->toolTip(), QStringLiteral("Interval [+]"));
        // The scan settings show with the port information only.
        QVERIFY(control("SetParamsPanel")->isVisible());
        pages->setCurrentIndex(1);
        QVERIFY(!control("SetParamsPanel")->isVisible());
        pages->setCurrentIndex(0);
        QVERIFY(control("SetParamsPanel")->isVisible());
    }

    void actions_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QKeySequence>("key");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("load") << "LoadAction" << "Load ... " << QKeySequence(Qt::CTRL | Qt::Key_L) << true;
        QTest::newRow("save") << "SaveAction" << "Save ... " << QKeySequence(Qt::CTRL | Qt::Key_S) << true;
        QTest::newRow("refresh") << "RefreshAction" << "Refresh ... " << QKeySequence(Qt::Key_F5) << true;
        QTest::newRow("report") << "ReportAction" << "Report ... " << QKeySequence(Qt::CTRL | Qt::Key_P) << true;
        QTest::newRow("exit") << "ExitAction" << "Exit ... " << QKeySequence(Qt::ALT | Qt::Key_X) << true;
        QTest::newRow("check") << "CheckTCPPortAction" << "Check TCP port ... " << QKeySequence(Qt::Key_F8) << true;
        QTest::newRow("scan") << "ScanTCPPortsAction" << "Scan ports ... " << QKeySequence(Qt::Key_F9) << true;
        QTest::newRow("stop") << "StopProcessAction" << "Stop scan ..." << QKeySequence(Qt::Key_Escape) << true;
        QTest::newRow("connect") << "ConnectAction" << "Connect ... " << QKeySequence(Qt::ALT | Qt::Key_C) << true;
        QTest::newRow("disconnect") << "DisconnectAction" << "Disconnect ... " << QKeySequence(Qt::ALT | Qt::Key_D)
                                    << true;
        QTest::newRow("send") << "SendCmdAction" << "Send command ... " << QKeySequence(Qt::ALT | Qt::Key_R) << true;
        QTest::newRow("http get") << "HTTPprotocolGET" << "HTTP protocol [ GET mode ]" << QKeySequence() << true;
        QTest::newRow("dict") << "DICTprotocol" << "DICT protocol" << QKeySequence() << true;
    }
    void actions()
    {
        QFETCH(QString, name);
        auto *a = F()->findChild<QAction *>(name);
        QVERIFY(a);
        QTEST(a->text(), "text");
        QTEST(a->shortcut(), "key");
        QTEST(a->isEnabled(), "enabled");
    }

    // Refresh (also every show) resets five settings, keeps the connect
    // time-out, clears the memos and empties the address edit.
    void refresh()
    {
        control<QToolButton>("ConnectTimeoutDownButton")->click();
        control<QToolButton>("StepUpButton")->click();
        control<QToolButton>("StartPortUpButton")->click();
        QCOMPARE(edit("StepEdit")->text(), QStringLiteral("2"));
        QCOMPARE(edit("StartPortEdit")->text(), QStringLiteral("3"));
        QCOMPARE(edit("TCPPortEdit")->text(), QStringLiteral("3"));
        QCOMPARE(edit("ConnectTimeoutEdit")->text(), QStringLiteral("299"));
        memo("DebugMemo")->AddLine("x", TColor(1, 2, 3));
        edit("TCPAddressEdit")->setText("192.0.2.162");
        control<QTabWidget>("ResultsPageControl")->setCurrentIndex(1);
        F()->findChild<QAction *>("RefreshAction")->trigger();
        QCOMPARE(edit("StartPortEdit")->text(), QStringLiteral("1"));
        QCOMPARE(edit("EndPortEdit")->text(), QStringLiteral("1000"));
        QCOMPARE(edit("StepEdit")->text(), QStringLiteral("1"));
        QCOMPARE(edit("TCPPortEdit")->text(), QStringLiteral("1"));
        QCOMPARE(edit("ConnectTimeoutEdit")->text(), QStringLiteral("299"));
        QCOMPARE(F()->Controller()->ConnectTimeout, 299);
        QCOMPARE(F()->Controller()->StartPortNo, 1);
        QVERIFY(memo("DebugMemo")->Text().isEmpty());
        QVERIFY(edit("TCPAddressEdit")->text().isEmpty());
        QCOMPARE(control<QTabWidget>("ResultsPageControl")->currentIndex(), 0);
        control<QToolButton>("ConnectTimeoutUpButton")->click();
        QCOMPARE(edit("ConnectTimeoutEdit")->text(), QStringLiteral("300"));
    }

    // Enter in the port edit checks the port; the lamp shows the outcome.
    void checkThroughTheWindow_data()
    {
        QTest::addColumn<int>("port");
        QTest::addColumn<bool>("open");
        QTest::newRow("open") << 443 << true;
        QTest::newRow("reset") << LabPort("ORVIK_TCP_LAB_REJECT") << false;
    }
    void checkThroughTheWindow()
    {
        TCP_REQUIRE_LAB();
        QFETCH(int, port);
        QFETCH(bool, open);
        edit("TCPAddressEdit")->setText("http://" + Lab());
        edit("TCPPortEdit")->setText(QString::number(port));
        QTest::keyClick(edit("TCPPortEdit"), Qt::Key_Return);
        QCOMPARE(edit("TCPAddressEdit")->text(), Lab());
        auto *lamp = control<TIndicatorLamp>("TestResult");
        QTRY_VERIFY(lamp->isLit());
        QCOMPARE(lamp->isDimmed(), !open);
        QCOMPARE(Masked(lines(open ? "OpenPortsMemo" : "ClosePortsMemo")), QStringList{PortLine(Lab(), port, open)});
        QCOMPARE(Masked(lines("DebugMemo")), DebugLines(Lab(), Lab(), port, open));
    }

    // A lab range scan through the window, then Save and Load: the debug
    // memo comes back with its colours, the console sheet is shown.
    void scanSaveLoad()
    {
        TCP_REQUIRE_LAB();
        edit("TCPAddressEdit")->setText(Lab());
        for (int i = 0; i < 19; ++i)
            control<QToolButton>("StartPortUpButton")->click(); // 20
        control<QToolButton>("StepUpButton")->click();
        for (int i = 0; i < 4; ++i)
            control<QToolButton>("TimeIntervalDownButton")->click(); // 500 - 4 * 2 ... not below 100
        F()->Controller()->TimeInterval = 100;
        edit("TimeIntervalEdit")->setText("100");
        F()->Controller()->EndPortNo = 24;
        edit("EndPortEdit")->setText("24");
        F()->findChild<QAction *>("ScanTCPPortsAction")->trigger();
        QCOMPARE(control<QLabel>("StatusLabel")->text(), QStringLiteral("Scan ports ..."));
        QVERIFY(control<TIndicatorLamp>("ProcessIndicator")->isLit());
        QVERIFY(!F()->findChild<QAction *>("CheckTCPPortAction")->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(!F()->Controller()->IsScanning(), 10000);
        QVERIFY(F()->findChild<QAction *>("CheckTCPPortAction")->isEnabled());
        QCOMPARE(Masked(lines("OpenPortsMemo")), QStringList({PortLine(Lab(), 21, true), PortLine(Lab(), 22, true)}));
        QCOMPARE(lines("ClosePortsMemo").size(), 3);
        QCOMPARE(control<QProgressBar>("TCPProgressBar")->value(), 0);
        for (const char *lamp : {"ConnectIndicator", "ProcessIndicator", "TestResult"})
            QVERIFY(!control<TIndicatorLamp>(lamp)->isLit());

        control<QTextEdit>("ConsoleMemo")->setPlainText("console text\nline 2");
        const QStringList debug = lines("DebugMemo");
        const QList<QColor> debugColors = colors("DebugMemo");
        QVERIFY(debugColors.contains(QColor(0x00, 0x80, 0x80)) && debugColors.contains(QColor(0xA0, 0xA0, 0xA4)));
        m_answer = m_dir.filePath("TCPInfo.pcr");
        F()->findChild<QAction *>("SaveAction")->trigger();
        QCOMPARE(m_asked, QList<int>{16});

        F()->findChild<QAction *>("RefreshAction")->trigger();
        QVERIFY(lines("DebugMemo").isEmpty());
        F()->findChild<QAction *>("LoadAction")->trigger();
        QCOMPARE(m_asked, QList<int>({16, 15}));
        QCOMPARE(lines("DebugMemo"), debug);
        QCOMPARE(colors("DebugMemo"), debugColors);
        QCOMPARE(control<QTextEdit>("ConsoleMemo")->toPlainText(), QStringLiteral("console text\nline 2"));
        QCOMPARE(control<QTabWidget>("ResultsPageControl")->currentIndex(), 1);

        // A cancelled choice or a file that is not ours loads nothing.
        m_answer.clear();
        F()->findChild<QAction *>("LoadAction")->trigger();
        QCOMPARE(lines("DebugMemo"), debug);
    }

    // The exports of the File menu hold the console text and the debug pane
    // as the plain text a reader sees, non-ASCII included (neither base64
    // nor RTF), and the debug pane says where each file was written.
    void exportsHoldPlainText()
    {
        UseFileWindow();
        F()->ChooseFile = AskFileName;
        F()->findChild<QAction *>("RefreshAction")->trigger();
        const QString console = QStringLiteral("220 Größe 東京 ready\nQUIT, \"bye\"");
        control<QTextEdit>("ConsoleMemo")->setPlainText(console);
        memo("DebugMemo")->AddLine(QStringLiteral("Connected to dest.orvik.test — ✓"), TColor(0, 128, 128));
        memo("DebugMemo")->AddLine(QStringLiteral("Ångström\tµs"), TColor(160, 160, 164));
        const QString debug = QStringLiteral("Connected to dest.orvik.test — ✓\nÅngström\tµs");
        F()->findChild<QAction *>("ReportAction")->trigger(); // makes the record
        QCOMPARE(F()->Controller()->Results()->RecordCount(), 1);

        for (const char *kind : {"Csv", "Json"}) {
            const QString name = QStringLiteral("tcp.") + QString::fromLatin1(kind).toLower();
            AnswerFileWindow(m_dir.path(), name);
            F()->findChild<QAction *>(QStringLiteral("ExportTcp%1Action").arg(QLatin1String(kind)))->trigger();
            const QString told = QStringLiteral("TCP results written to ") + m_dir.filePath(name);
            QTRY_VERIFY2(lines("DebugMemo").contains(told), qPrintable(lines("DebugMemo").join('\n')));
        }
        const QJsonObject back = ReadExportsBack(m_dir.filePath(QStringLiteral("tcp.csv")), m_dir.filePath(QStringLiteral("tcp.json")));
        QVERIFY(!back.isEmpty());
        const QJsonArray csv = back.value(QStringLiteral("csv")).toArray();
        QCOMPARE(csv.size(), 2);
        QCOMPARE(csv.at(0).toArray().at(3).toString(), QStringLiteral("Results"));
        QCOMPARE(csv.at(1).toArray().at(3).toString(), console);
        QCOMPARE(csv.at(1).toArray().at(4).toString(), debug);
        const QJsonObject row = back.value(QStringLiteral("json")).toArray().at(0).toObject();
        QCOMPARE(row.value(QStringLiteral("Results")).toString(), console);
        QCOMPARE(row.value(QStringLiteral("DebugInfo")).toString(), debug);
    }

    // Report makes the record, then opens the report window.
    void report()
    {
        m_reports = 0;
        memo("DebugMemo")->AddLine("line", TColor(0, 128, 128));
        F()->findChild<QAction *>("ReportAction")->trigger();
        QCOMPARE(m_reports, 1);
        TResultTable *t = F()->Controller()->Results();
        QCOMPARE(t->RecordCount(), 1);
        bool ok = false;
        const QList<TRtfLine> rtf = ReadRtfLines(t->FieldValue("DebugInfo").toByteArray(), &ok);
        QVERIFY(ok);
        QCOMPARE(rtf.value(0).Text, QStringLiteral("line"));
        QCOMPARE(rtf.value(0).Color, TColor(0, 128, 128));
    }

    // Closing the window stops a scan: nothing stays out, nothing more is written.
    void closeStopsTheScan()
    {
        TCP_REQUIRE_LAB();
        edit("TCPAddressEdit")->setText(Lab());
        F()->Controller()->TimeInterval = 100;
        edit("TimeIntervalEdit")->setText("100");
        edit("StartPortEdit")->setText("2001");
        edit("EndPortEdit")->setText("3000");
        control<QCheckBox>("FastScanCheck")->setChecked(true);
        F()->findChild<QAction *>("ScanTCPPortsAction")->trigger();
        QTRY_COMPARE(F()->Controller()->Outstanding(), 1);
        F()->findChild<QAction *>("ExitAction")->trigger();
        QVERIFY(!F()->isVisible());
        QVERIFY(!F()->Controller()->IsScanning());
        QTRY_COMPARE_WITH_TIMEOUT(F()->Controller()->Outstanding(), 0, 1000);
        QVERIFY(lines("ClosePortsMemo").isEmpty());
        control<QCheckBox>("FastScanCheck")->setChecked(false);
    }
};

ORVIK_REGISTER_TEST(TestTcpWindow)
#include "tst_tcpwindow.moc"
