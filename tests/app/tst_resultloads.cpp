// Every window's load against a result file of every other kind, each file
// made by the program's own save of that table: the load is refused, the
// window's error display names the file, and the window's tables (fields
// and rows) stay as they were. The windows that load a pair (ping results,
// traffic results) refuse a foreign companion the same way.
//
// Files of hostile shapes (more rows than a window holds, an output field
// beyond the live cap, a pair beyond its joint bound), made at small scale
// with the bounds lowered: each is refused with the reason, or loaded within
// the bounds, read off the window's thread.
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
#include <QScopeGuard>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

enum TWindow { Main, Trace, Calculator, Traffic, Console, Tcp };

// A table kind: the extension its window saves it under.
struct TKind {
    const char *Name;
    const char *Extension;
};
const TKind Kinds[] = {{"ping", ".prd"},      {"address", ".pra"},  {"trace", ".trd"},   {"calculator", ".asi"},
                       {"traffic", ".ita"},   {"interface", ".idi"}, {"console", ".cri"}, {"tcp", ".pcr"}};

struct TWindowKinds {
    TWindow Window;
    const char *Name;
    const char *Own;       // the kind of the file it loads
    const char *Companion; // the kind of its companion, if any
};
const TWindowKinds Windows[] = {
    {Main, "main window", "ping", "address"}, {Trace, "trace route", "trace", nullptr},
    {Calculator, "calculator", "calculator", nullptr}, {Traffic, "traffic monitor", "traffic", "interface"},
    {Console, "console", "console", nullptr}, {Tcp, "TCP monitor", "tcp", nullptr},
};

const char *extensionOf(const QString &kind)
{
    for (const TKind &k : Kinds)
        if (kind == QLatin1String(k.Name))
            return k.Extension;
    return "";
}

// The kind of file a window loads.
const char *ownKind(TWindow w)
{
    for (const TWindowKinds &k : Windows)
        if (k.Window == w)
            return k.Own;
    return "";
}

using TSnapshot = QList<ResultFile::TTableData>;

// A file of the program's own format: rows rows of fields, each with its
// number in the first field, blobBytes of text lines in every blob field and
// "x" in every text field.
bool writeRows(const QString &file, const TFieldDefs &fields, int rows, int blobBytes = 0)
{
    ResultFile::TTableData data;
    data.Fields = fields;
    data.Rows = TRowStore(fields);
    QByteArray blob;
    for (int line = 0; blob.size() < blobBytes; ++line)
        blob += "output line " + QByteArray::number(line) + '\n';
    blob.truncate(blobBytes);
    for (int r = 0; r < rows; ++r) {
        TRecord row(fields.size());
        for (int f = 0; f < fields.size(); ++f) {
            const TFieldType t = fields.at(f).Type;
            row[f] = f == 0 ? QVariant(r + 1)
                     : t == TFieldType::Blob ? QVariant(blob)
                     : IsTextType(t) ? QVariant(QStringLiteral("x"))
                                     : QVariant();
        }
        data.Rows.append(row);
    }
    return ResultFile::Write(data, file);
}

} // namespace

class TestResultLoads : public QObject {
    Q_OBJECT

    QTemporaryDir m_config;
    QTemporaryDir m_files;
    QHash<QString, QString> m_saved; // kind -> the file its window saved
    QStringList m_mainMessages, m_calculatorMessages;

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
        const auto pane = [w](const char *name) {
            auto *p = dynamic_cast<IRichPane *>(window(w)->findChild<QObject *>(QLatin1String(name)));
            return p ? p->Text() : QStringLiteral("<no pane %1>").arg(QLatin1String(name));
        };
        switch (w) {
        case Main: return m_mainMessages.join(QLatin1Char('\n'));
        case Calculator: return m_calculatorMessages.join(QLatin1Char('\n'));
        case Console: return pane("ConsoleMemo");
        default: return pane("DebugMemo");
        }
    }

    // Loads folder/name through the window's load action, as the operator
    // does, and waits until the load is over. *offThread tells whether the
    // action came back with the load still on its way (read on a worker,
    // the window free meanwhile).
    static void load(TWindow w, const QString &folder, const QString &name, bool *offThread = nullptr)
    {
        startLoad(w, folder, name);
        if (offThread)
            *offThread = loading(w);
        QTRY_VERIFY(!loading(w));
    }

    // Triggers the window's load action for folder/name.
    static void startLoad(TWindow w, const QString &folder, const QString &name)
    {
        const QString file = folder + QLatin1Char('/') + name;
        const auto choose = [file](int) { return file; };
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
    }

    // The window's load is still on its way (read or applied).
    static bool loading(TWindow w)
    {
        switch (w) {
        case Main: return MainMenuForm->Controller()->RunState() != TPingController::TRunState::Idle;
        case Trace: return TraceAddressForm->Loading();
        case Calculator: return AddressCheckForm->Controller()->Busy();
        case Traffic: return NetForm->Controller()->Loading();
        case Console: return DOSConsoleForm->Controller()->Loading();
        case Tcp: return TCPMonitorForm->Controller()->Loading() || TCPMonitorForm->LoadingPanes();
        }
        return false;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_config.isValid() && m_files.isValid());
        qputenv("XDG_CONFIG_HOME", m_config.path().toLocal8Bit());
        CreateWindowSet();
        MainMenuForm->ShowMessage = [this](QMessageBox::Icon, const QString &text) { m_mainMessages << text; };
        AddressCheckForm->ShowMessage = [this](QMessageBox::Icon, const QString &text) { m_calculatorMessages << text; };

        // A row in every table, then each kind saved by its own window's save.
        const QDateTime now = QDateTime::currentDateTime();
        QVERIFY(PingDataModule->PingDataSet->AppendRow({1, "dest.orvik.test", "203.0.113.10", 64, 12}));
        QVERIFY(PingDataModule->AddressDataSet->AppendRow({1, "dest.orvik.test", "203.0.113.10"}));
        QVERIFY(PingDataModule->NetDataSet->AppendRow({1, 2048, "2 KB", 1024, "1 KB"}));
        QVERIFY(PingDataModule->InterfaceDataSet->AppendRow({1, "veth-lab", 1500}));
        QVERIFY(TraceDataModule->TraceData->AppendRow({1, "203.0.113.10", 1, 4, 5, 6}));
        QVERIFY(AddressCheckForm->Controller()->IPDataSet->AppendRow({1, "C", "Yes", "dest.orvik.test", "203.0.113.10"}));
        QVERIFY(DOSConsoleForm->Controller()->Results()->AppendRow({1, "echo Größe", QByteArray("Größe\n"), now}));
        QVERIFY(TCPMonitorForm->Controller()->Results()->AppendRow({1, "dest.orvik.test", 21, QByteArray("220"),
                                                                    QByteArray("{\\rtf1 x}"), now}));
        const auto path = [this](const char *kind) {
            return m_saved[QLatin1String(kind)] = m_files.filePath(QLatin1String(kind) + extensionOf(QLatin1String(kind)));
        };
        QVERIFY(PingDataModule->SavePingResults(path("ping")));
        m_saved[QStringLiteral("address")] = m_files.filePath(QStringLiteral("ping.pra"));
        QVERIFY(TraceDataModule->SaveTraceResults(path("trace")));
        QVERIFY(AddressCheckForm->Controller()->Save(path("calculator")));
        QVERIFY(PingDataModule->SaveNetResults(path("traffic")));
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
        for (const TWindowKinds &w : Windows) {
            for (const TKind &k : Kinds) {
                if (qstrcmp(k.Name, w.Own) != 0)
                    QTest::addRow("%s loads %s", w.Name, k.Name)
                        << int(w.Window) << w.Own << w.Companion << k.Name << false;
            }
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
        QTemporaryDir dir(m_files.filePath(QStringLiteral("row-XXXXXX")));
        const QString name = QStringLiteral("foreign") + extensionOf(own);
        const QString refused = asCompanion ? QStringLiteral("foreign") + extensionOf(companion) : name;
        QVERIFY(QFile::copy(m_saved.value(asCompanion ? own : foreign), dir.filePath(name)));
        if (asCompanion)
            QVERIFY(QFile::copy(m_saved.value(foreign), dir.filePath(refused)));

        const TSnapshot before = snapshot(w);
        QVERIFY(!before.isEmpty() && !before.first().Rows.isEmpty());
        const QString shownBefore = shown(w);
        load(w, dir.path(), name);

        const QString told = shown(w).mid(shownBefore.size());
        QVERIFY2(told.contains(dir.filePath(refused) + QStringLiteral(": the file holds another kind of table")),
                 qPrintable(told));
        const TSnapshot after = snapshot(w);
        QCOMPARE(after.size(), before.size());
        for (qsizetype i = 0; i < after.size(); ++i) {
            QCOMPARE(after.at(i).Fields, before.at(i).Fields);
            QCOMPARE(after.at(i).Rows, before.at(i).Rows);
        }
    }

    void hostileFiles_data()
    {
        QTest::addColumn<int>("window");
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("blobBytes");
        QTest::addColumn<int>("companionRows"); // -1: no companion
        QTest::addColumn<QString>("refusal");   // empty: the file loads
        QTest::newRow("main window: pair beyond its joint bound") << int(Main) << 8000 << 0 << 1500
                                                                  << "with hostile.pra the rows would take more than 1 MiB";
        QTest::newRow("main window: pair within it") << int(Main) << 4000 << 0 << 500 << "";
        QTest::newRow("traffic monitor: more measurements than a run") << int(Traffic) << 200 << 0 << 1 << "too many rows";
        QTest::newRow("traffic monitor: a run") << int(Traffic) << 100 << 0 << 1 << "";
        QTest::newRow("console: output beyond the live cap") << int(Console) << 1 << 100'000 << -1 << "more than the 65536 bytes";
        QTest::newRow("console: many lines up to the cap") << int(Console) << 1 << 60'000 << -1 << "";
        QTest::newRow("TCP monitor: text beyond the bound") << int(Tcp) << 1 << 100'000 << -1 << "more than the 65536 bytes";
        QTest::newRow("TCP monitor: more records than it holds") << int(Tcp) << 20 << 10 << -1 << "too many rows";
        QTest::newRow("TCP monitor: a record up to the bound") << int(Tcp) << 1 << 60'000 << -1 << "";
        QTest::newRow("trace route: empty hops beyond its traces") << int(Trace) << 500 << 0 << -1 << "too many rows";
        QTest::newRow("trace route: a trace") << int(Trace) << 60 << 0 << -1 << "";
        QTest::newRow("calculator: more rows than a scan") << int(Calculator) << 500 << 0 << -1 << "too many rows";
        QTest::newRow("calculator: a scan") << int(Calculator) << 90 << 0 << -1 << "";
    }

    void hostileFiles()
    {
        QFETCH(int, window);
        QFETCH(int, rows);
        QFETCH(int, blobBytes);
        QFETCH(int, companionRows);
        QFETCH(QString, refusal);
        const auto w = TWindow(window);

        // The bounds at small scale, restored afterwards.
        const TPairLimits ping = TPingDataModule::PingResultLimits;
        const ResultFile::TLimits trace = TTraceDataModule::LoadLimits, calculator = AddressCheckForm->Controller()->LoadLimits,
                                  console = DOSConsoleForm->Controller()->LoadLimits,
                                  tcp = TCPMonitorForm->Controller()->LoadLimits;
        const auto restore = qScopeGuard([=] {
            TPingDataModule::PingResultLimits = ping;
            TTraceDataModule::LoadLimits = trace;
            AddressCheckForm->Controller()->LoadLimits = calculator;
            DOSConsoleForm->Controller()->LoadLimits = console;
            TCPMonitorForm->Controller()->LoadLimits = tcp;
        });
        TPingDataModule::PingResultLimits.First.MaxDecodedBytes = 1 << 20;
        TTraceDataModule::LoadLimits.MaxRows = 100;
        AddressCheckForm->Controller()->LoadLimits.MaxRows = 100;
        DOSConsoleForm->Controller()->LoadLimits.MaxBlobBytes = 64 << 10;
        TCPMonitorForm->Controller()->LoadLimits.MaxBlobBytes = 64 << 10;

        QTemporaryDir dir;
        const QList<TResultTable *> own = tables(w);
        const QString name = QStringLiteral("hostile") + extensionOf(QLatin1String(ownKind(w)));
        QVERIFY(writeRows(dir.filePath(name), own.first()->FieldDefs(), rows, blobBytes));
        if (companionRows >= 0)
            QVERIFY(writeRows(ResultFile::CompanionFileName(dir.filePath(name), w == Main ? ".pra" : ".idi"),
                              own.at(1)->FieldDefs(), companionRows));

        const TSnapshot before = snapshot(w);
        const QString shownBefore = shown(w);
        bool offThread = false;
        load(w, dir.path(), name, &offThread);
        QVERIFY(offThread);

        const QString told = shown(w).mid(shownBefore.size());
        const TSnapshot after = snapshot(w);
        if (!refusal.isEmpty()) {
            QVERIFY2(told.contains(dir.filePath(name)) && told.contains(refusal), qPrintable(told));
            for (qsizetype i = 0; i < after.size(); ++i)
                QCOMPARE(after.at(i).Rows, before.at(i).Rows);
            return;
        }
        QVERIFY2(!told.contains(dir.filePath(name)), qPrintable(told));
        QCOMPARE(after.first().Rows.size(), rows);
        if (w == Console) // the output, every line of it, in the pane
            QVERIFY(shown(w).endsWith(QString::fromUtf8(after.first().Rows.value(0, 2).toByteArray()).right(40)));
    }

    // Stop pressed while a file loads ends the load: the window's tables stay
    // as they were and the window is free again.
    void stopEndsLoad_data()
    {
        QTest::addColumn<int>("window");
        QTest::addColumn<QString>("stop");
        QTest::newRow("main window") << int(Main) << "StopProcessAction";
        QTest::newRow("trace route") << int(Trace) << "StopTraceAction";
        QTest::newRow("calculator") << int(Calculator) << "StopProcessAction";
        QTest::newRow("traffic monitor") << int(Traffic) << "StopMonitoringAction";
        QTest::newRow("console") << int(Console) << "StopProcessAction";
        QTest::newRow("TCP monitor") << int(Tcp) << "StopProcessAction";
    }

    void stopEndsLoad()
    {
        QFETCH(int, window);
        QFETCH(QString, stop);
        const auto w = TWindow(window);
        QTemporaryDir dir;
        const QList<TResultTable *> own = tables(w);
        const QString name = QStringLiteral("stopped") + extensionOf(QLatin1String(ownKind(w)));
        QVERIFY(writeRows(dir.filePath(name), own.first()->FieldDefs(), 5, 100));
        if (own.size() > 1)
            QVERIFY(writeRows(ResultFile::CompanionFileName(dir.filePath(name), w == Main ? ".pra" : ".idi"),
                              own.at(1)->FieldDefs(), 2));
        const TSnapshot before = snapshot(w);

        startLoad(w, dir.path(), name);
        QVERIFY(loading(w));
        auto *a = TestResultLoads::window(w)->findChild<QAction *>(stop);
        QVERIFY2(a && a->isEnabled(), qPrintable(stop));
        a->trigger();
        QVERIFY(!loading(w));
        QTest::qWait(100); // what the worker still brings back is dropped
        const TSnapshot after = snapshot(w);
        for (qsizetype i = 0; i < after.size(); ++i)
            QCOMPARE(after.at(i).Rows, before.at(i).Rows);
    }
};

ORVIK_REGISTER_TEST(TestResultLoads)
#include "tst_resultloads.moc"
