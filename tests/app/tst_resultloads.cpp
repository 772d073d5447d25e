// Every window's load against a result file of every other kind, each file
// made by the program's own save of that table: the load is refused, the
// window's error display names the file, and the window's tables (fields
// and rows) stay as they were. The windows that load a pair (ping results,
// traffic results) refuse a foreign companion the same way.
#include "FileWindowAnswer.h"
#include "MultiTest.h"

#include "address/AddressCheckController.h"
#include "address/ScanAddressesUnit.h"
#include "app/MainMenuUnit.h"
#include "app/PingController.h"
#include "app/WindowSet.h"
#include "console/DOSConsoleController.h"
#include "console/DOSConsoleUnit.h"
#include "data/PingDataUnit.h"
#include "data/TraceDataUnit.h"
#include "netmon/NetController.h"
#include "netmon/NetUnit.h"
#include "support/RichPane.h"
#include "tcp/TCPMonitorController.h"
#include "tcp/TCPMonitorUnit.h"
#include "trace/TraceAddressUnit.h"

#include <QAction>
#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The order is only used through the switches below. The values travel through the data table as
// int and are cast back in foreignFilesRefused.
enum TWindow { Main, Trace, Calculator, Traffic, Console, Tcp };

// A table kind: the extension its window saves it under.
struct TKind {
    const char *Name;
    const char *Extension;
};
// Names here must match the Own and Companion names in Windows; extensionOf looks them up.
const TKind Kinds[] = {{"ping", ".prd"},      {"address", ".pra"},  {"trace", ".trd"},   {"calculator", ".asi"},
                       {"traffic", ".ita"},   {"interface", ".idi"}, {"console", ".cri"}, {"tcp", ".pcr"}};

// Companion is nullptr for windows that load a single file, and such windows get no companion
// rows.
struct TWindowKinds {
    TWindow Window;
    const char *Name;
    const char *Own;       // the kind of the file it loads
    const char *Companion; // the kind of its companion, if any
};
// Main and Traffic load a pair. Their second table, in tables(), belongs to the companion kind.
const TWindowKinds Windows[] = {
    {Main, "main window", "ping", "address"}, {Trace, "trace route", "trace", nullptr},
    {Calculator, "calculator", "calculator", nullptr}, {Traffic, "traffic monitor", "traffic", "interface"},
    {Console, "console", "console", nullptr}, {Tcp, "TCP monitor", "tcp", nullptr},
};

// Linear search by name, for example "trace" gives ".trd". An unknown or null kind gives "", so a
// file name built from it has no extension.
const char *extensionOf(const QString &kind)
{
    for (const TKind &k : Kinds)
        if (kind == QLatin1String(k.Name))
            return k.Extension;
    return "";
}

using TSnapshot = QList<ResultFile::TTableData>;

} // namespace

class TestResultLoads : public QObject {
    Q_OBJECT

    QTemporaryDir m_config;
    QTemporaryDir m_files;
    // The "address" and "interface" entries are not written through the path helper. They name the
    // companions expected beside the ping and traffic saves.
    QHash<QString, QString> m_saved; // kind -> the file its window saved
    // These are filled by the ShowMessage hooks set in initTestCase, because those two windows
    // report through messages rather than a pane.
    QStringList m_mainMessages, m_calculatorMessages;

    // The table order must stay fixed, because snapshots are compared index by index.
    static QList<TResultTable *> tables(TWindow w)
    {
        switch (w) {
        case Main: return {PingDataModule->PingDataSet, PingDataModule->AddressDataSet};
        case Trace: return {TraceDataModule->TraceData};
        case Calculator: return {AddressCheckForm->Controller()->IPDataSet};
        case Traffic: return {PingDataModule->NetDataSet, PingDataModule->InterfaceDataSet};
        case Console: return {DOSConsoleForm->Controller()->Results()};
        case Tcp: return {TCPMonitorForm->Controller()->Results()};
        }
        return {};
    }

    // Copies the fields and rows of each table of the window, to be taken before and after a load.
    static TSnapshot snapshot(TWindow w)
    {
        TSnapshot s;
        for (TResultTable *t : tables(w))
            s << ResultFile::TableData(*t);
        return s;
    }

    static QWidget *window(TWindow w)
    {
        switch (w) {
        case Main: return MainMenuForm;
        case Trace: return TraceAddressForm;
        case Calculator: return AddressCheckForm;
        case Traffic: return NetForm;
        case Console: return DOSConsoleForm;
        case Tcp: return TCPMonitorForm;
        }
        return nullptr;
    }

    // What the window's error display has shown so far.
    QString shown(TWindow w) const
    {
        // Finds the pane by object name and reads it through IRichPane. A missing pane yields a
        // placeholder naming it, so the later contains check fails with readable text.
        const auto pane = [w](const char *name) {
            auto *p = dynamic_cast<IRichPane *>(window(w)->findChild<QObject *>(QLatin1String(name)));
            return p ? p->Text() : QStringLiteral("<no pane %1>").arg(QLatin1String(name));
        };
        // Main and Calculator show their collected messages. Console shows ConsoleMemo, and Trace,
        // Traffic and Tcp show DebugMemo.
        switch (w) {
        case Main: return m_mainMessages.join(QLatin1Char('\n'));
        case Calculator: return m_calculatorMessages.join(QLatin1Char('\n'));
        case Console: return pane("ConsoleMemo");
        default: return pane("DebugMemo");
        }
    }

    // Loads folder/name through the window's load action, as the operator
    // does, and waits until the load is over.
    static void load(TWindow w, const QString &folder, const QString &name)
    {
        const QString file = folder + QLatin1Char('/') + name;
        // The hook ignores its int argument and always returns the same full path.
        const auto choose = [file](int) { return file; };
        // LoadAction is the default, and Main and Trace override it with their own action names.
        const char *action = "LoadAction";
        switch (w) {
        case Main:
            AnswerFileWindow(folder, name);
            action = "LoadResultsAddressesAction";
            break;
        case Calculator: AnswerFileWindow(folder, name); break;
        case Trace:
            TraceAddressForm->ChooseFile = choose;
            action = "LoadTraceResultsAction";
            break;
        case Traffic: NetForm->ChooseFile = choose; break;
        case Console: DOSConsoleForm->ChooseFile = choose; break;
        case Tcp: TCPMonitorForm->ChooseFile = choose; break;
        }
        auto *a = window(w)->findChild<QAction *>(QLatin1String(action));
        QVERIFY2(a && a->isEnabled(), action);
        a->trigger();
        // Only the main window's load is awaited, by polling until its controller's run state is
        // Idle again.
        if (w == Main)
            QTRY_COMPARE(MainMenuForm->Controller()->RunState(), TPingController::TRunState::Idle);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_config.isValid() && m_files.isValid());
        // Set before CreateWindowSet so the windows' XDG-based configuration lands in the
        // temporary directory.
        qputenv("XDG_CONFIG_HOME", m_config.path().toLocal8Bit());
        CreateWindowSet();
        // The hooks replace the message display with collection, so that shown() can read what was
        // reported.
        MainMenuForm->ShowMessage = [this](QMessageBox::Icon, const QString &text) { m_mainMessages << text; };
        AddressCheckForm->ShowMessage = [this](const QString &text) { m_calculatorMessages << text; };

        // A row in every table, then each kind saved by its own window's save.
        const QDateTime now = QDateTime::currentDateTime();
        // One row per table. foreignFilesRefused requires the first table of each window to hold
        // rows, so an unchanged snapshot cannot pass by being empty.
        QVERIFY(PingDataModule->PingDataSet->AppendRow({1, "dest.orvik.test", "203.0.113.10", 64, 12}));
        QVERIFY(PingDataModule->AddressDataSet->AppendRow({1, "dest.orvik.test", "203.0.113.10"}));
        QVERIFY(PingDataModule->NetDataSet->AppendRow({1, 2048, "2 KB", 1024, "1 KB"}));
        QVERIFY(PingDataModule->InterfaceDataSet->AppendRow({1, "veth-lab", 1500}));
        QVERIFY(TraceDataModule->TraceData->AppendRow({1, "203.0.113.10", 1, 4, 5, 6}));
        QVERIFY(AddressCheckForm->Controller()->IPDataSet->AppendRow({1, "C", "Yes", "dest.orvik.test", "203.0.113.10"}));
        QVERIFY(DOSConsoleForm->Controller()->Results()->AppendRow({1, "echo Größe", QByteArray("Größe\n"), now}));
        QVERIFY(TCPMonitorForm->Controller()->Results()->AppendRow({1, "dest.orvik.test", 21, QByteArray("220"),
                                                                    QByteArray("{\\rtf1 x}"), now}));
        // Records and returns the save path, for example "trace" gives m_files/trace.trd.
        const auto path = [this](const char *kind) {
            return m_saved[QLatin1String(kind)] = m_files.filePath(QLatin1String(kind) + extensionOf(QLatin1String(kind)));
        };
        QVERIFY(PingDataModule->SavePingResults(path("ping")));
        // The address file is expected as ping.pra beside ping.prd, and the existence loop below
        // confirms that the save wrote it.
        m_saved[QStringLiteral("address")] = m_files.filePath(QStringLiteral("ping.pra"));
        QVERIFY(TraceDataModule->SaveTraceResults(path("trace")));
        QVERIFY(AddressCheckForm->Controller()->Save(path("calculator")));
        QVERIFY(PingDataModule->SaveNetResults(path("traffic")));
        // Likewise, traffic.idi is expected beside traffic.ita.
        m_saved[QStringLiteral("interface")] = m_files.filePath(QStringLiteral("traffic.idi"));
        QVERIFY(DOSConsoleForm->Controller()->SaveResults(path("console")));
        QVERIFY(TCPMonitorForm->Controller()->SaveResults(path("tcp")));
        for (const QString &file : std::as_const(m_saved))
            QVERIFY2(QFile::exists(file), qPrintable(file));
    }

    void cleanupTestCase() { DestroyWindowSet(); }

    void foreignFilesRefused_data()
    {
        QTest::addColumn<int>("window");
        QTest::addColumn<QString>("own");       // the kind the window loads
        QTest::addColumn<QString>("companion"); // the companion kind, empty if none
        QTest::addColumn<QString>("foreign");   // the kind put in its place
        QTest::addColumn<bool>("asCompanion");  // the foreign file is the companion
        // Each window gets a row for every kind but its own loaded as its main file: 6 windows
        // times 7 kinds.
        for (const TWindowKinds &w : Windows) {
            for (const TKind &k : Kinds) {
                if (qstrcmp(k.Name, w.Own) != 0)
                    QTest::addRow("%s loads %s", w.Name, k.Name)
                        << int(w.Window) << w.Own << w.Companion << k.Name << false;
            }
            // Each pair window also gets a companion row for every kind but its companion's, its
            // own kind included, for example ping as the main window's companion. That gives 14
            // more rows, 56 in all.
            for (const TKind &k : Kinds) {
                if (w.Companion && qstrcmp(k.Name, w.Companion) != 0)
                    QTest::addRow("%s loads its own file with %s as companion", w.Name, k.Name)
                        << int(w.Window) << w.Own << w.Companion << k.Name << true;
            }
        }
    }

    void foreignFilesRefused()
    {
        QFETCH(int, window);
        QFETCH(QString, own);
        QFETCH(QString, companion);
        QFETCH(QString, foreign);
        QFETCH(bool, asCompanion);
        const auto w = TWindow(window);
        // Each row copies into its own subdirectory, which is removed when dir goes out of scope.
        QTemporaryDir dir(m_files.filePath(QStringLiteral("row-XXXXXX")));
        // The loaded file always carries the own extension. For example, for Traffic with ping as
        // companion, name is foreign.ita, a copy of traffic.ita, and refused is foreign.idi, a
        // copy of ping.prd.
        const QString name = QStringLiteral("foreign") + extensionOf(own);
        const QString refused = asCompanion ? QStringLiteral("foreign") + extensionOf(companion) : name;
        // Without a companion, the foreign save itself is copied under the own extension. For
        // example, for Trace with tcp, tcp.pcr becomes foreign.trd.
        QVERIFY(QFile::copy(m_saved.value(asCompanion ? own : foreign), dir.filePath(name)));
        if (asCompanion)
            QVERIFY(QFile::copy(m_saved.value(foreign), dir.filePath(refused)));

        const TSnapshot before = snapshot(w);
        QVERIFY(!before.isEmpty() && !before.first().Rows.isEmpty());
        const QString shownBefore = shown(w);
        load(w, dir.path(), name);

        // Only text that appeared after the load is examined.
        const QString told = shown(w).mid(shownBefore.size());
        // The message must carry the full path of the refused file, the companion's path in
        // companion rows.
        QVERIFY2(told.contains(dir.filePath(refused) + QStringLiteral(": the file holds another kind of table")),
                 qPrintable(told));
        const TSnapshot after = snapshot(w);
        // Fields and rows are compared table by table in tables() order, so a refused load must
        // leave every table of the window unchanged.
        QCOMPARE(after.size(), before.size());
        for (qsizetype i = 0; i < after.size(); ++i) {
            QCOMPARE(after.at(i).Fields, before.at(i).Fields);
            QCOMPARE(after.at(i).Rows, before.at(i).Rows);
        }
    }
};

ORVIK_REGISTER_TEST(TestResultLoads)
#include "tst_resultloads.moc"
