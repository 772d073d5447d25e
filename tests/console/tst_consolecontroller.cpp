// The console's runs without a window: the pane's lines and colours in
// order, the rows, Stop, the output limit, browsing, files and the
// terminal emulator.
#include "ConsoleTestSupport.h"
#include "MultiTest.h"

#include "console/DOSConsoleController.h"
#include "data/ResultTable.h"
#include "support/Orvik_Net.h"
#include "support/RichPane.h"

#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace ConsoleTest;
using Line = TLinePane::Line;

namespace {

// The expected colours are read from the controller's own constants. In the checks below, Olive
// marks header and end lines, Teal marks the command's output, and Grey is the text colour after
// Stop and for a previewed row.
const TColor Olive = TDOSConsoleController::HeaderColor;
const TColor Teal = TDOSConsoleController::ConsoleTextColor;
const TColor Grey = TDOSConsoleController::GreyTextColor;

// Keeps only the text of each pane line and drops its colour, for checks where colour does not
// matter. An empty pane gives an empty list.
QStringList texts(const TLinePane &pane)
{
    QStringList all;
    for (const Line &l : pane.lines)
        all << l.text;
    return all;
}

} // namespace

// Each test starts with a new controller and an empty pane. Cleanup waits up to five seconds for
// any command still alive before deleting the controller, so a run left by one test cannot reach
// the next.
class TestConsoleController : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Stands in for the window's pane: init connects the controller's signals to it as the window
    // does, so tests read lines and colours straight from it.
    TLinePane m_pane;
    TDOSConsoleController *m_c = nullptr;

    // Returns false at once if ExecuteCommand refuses to start. Otherwise it processes events for
    // up to 20 seconds until Running() turns false, so a hung command fails the verify instead of
    // stalling the test.
    bool runToEnd(const QString &command, const QString &params)
    {
        if (!m_c->ExecuteCommand(command, params))
            return false;
        return QTest::qWaitFor([this] { return !m_c->Running(); }, 20000);
    }

    // Reads one cell by field name. A QByteArray value, as blob fields give, is decoded as UTF-8;
    // any other type goes through QVariant::toString, so both can be compared with a QString.
    QString field(int row, const char *name) const
    {
        TResultTable *t = m_c->Results();
        const QVariant v = t->Value(row, t->FieldIndex(QLatin1String(name)));
        return v.typeId() == QMetaType::QByteArray ? QString::fromUtf8(v.toByteArray()) : v.toString();
    }

private slots:
    void init()
    {
        // Assigning a fresh TLinePane drops any lines a previous test left.
        m_pane = TLinePane();
        m_c = new TDOSConsoleController;
        // The pane as the window wires it.
        connect(m_c, &TDOSConsoleController::Line, this,
                [this](const QString &text, TColor color) { m_pane.AddLine(text, color); });
        // Failure text goes into the pane in the controller's Error colour; missingProgram checks
        // that colour.
        connect(m_c, &TDOSConsoleController::Failure, this,
                [this](const QString &text) { m_pane.AddLine(text, m_c->Colors.Error); });
        connect(m_c, &TDOSConsoleController::PaneCleared, this, [this] { m_pane.Clear(); });
        connect(m_c, &TDOSConsoleController::PaneScrolled, this, [this] { m_pane.ScrollToEnd(); });
    }

    void cleanup()
    {
        // A stopped command is ended on the worker; its thread then quits.
        QTRY_VERIFY_WITH_TIMEOUT(!m_c->CommandAlive(), 5000);
        delete m_c;
        m_c = nullptr;
    }

    // Header, output and end in their colours and order; then the row.
    void runWritesLinesThenRow()
    {
        // ProcessLit is expected once per started run. CounterChanged carries the "n of m" text
        // checked after the row is made.
        QSignalSpy lit(m_c, &TDOSConsoleController::ProcessLit);
        QSignalSpy counter(m_c, &TDOSConsoleController::CounterChanged);
        // This earlier line must be gone afterwards: the seven lines counted below all belong to
        // the run, so starting a run clears the pane.
        m_pane.AddLine(QStringLiteral("left from before"), Teal);
        // The one-millisecond margin lets the row's CmdDate match or slightly precede this reading
        // without failing the range check below.
        const QDateTime before = QDateTime::currentDateTime().addMSecs(-1);
        QVERIFY(runToEnd(QStringLiteral("echo"), QStringLiteral("hello   world")));
        QCOMPARE(lit.size(), 1);
        // DOSCommand is the command, one space, then the parameters with their spacing kept.
        // Echo's output shows "hello world" with a single space, so the parameters reach the
        // program as separate arguments.
        QCOMPARE(m_c->DOSCommand, QStringLiteral("echo hello   world"));

        // Seven lines: a timestamp header, a blank, the prompt, a blank, the output, a blank and
        // the completion line. The header is a date, the time to the millisecond and "ms", inside
        // brackets.
        QCOMPARE(m_pane.lines.size(), 7);
        QVERIFY(QRegularExpression(QStringLiteral(R"(^\[ \d\d/\d\d/\d{4}  \d\d:\d\d:\d\d:\d{3} ms \]$)"))
                    .match(m_pane.lines[0].text).hasMatch());
        // Compared as Line values, so each text and its colour must both match.
        const QList<Line> rest = m_pane.lines.mid(1);
        QCOMPARE(rest, (QList<Line>{{"", Olive},
                                    {"> echo hello   world", Olive},
                                    {"", Olive},
                                    {"hello world", Teal},
                                    {"", Olive},
                                    {"> Process complete", Olive}}));

        TResultTable *t = m_c->Results();
        QCOMPARE(t->objectName(), QStringLiteral("CmdDataSet"));
        QCOMPARE(t->RecordCount(), 1);
        QCOMPARE(field(0, "No"), QStringLiteral("1"));
        QCOMPARE(field(0, "Command"), QStringLiteral("echo hello   world"));
        // The Results field holds the whole pane text, header included, which is what a later
        // preview puts back.
        QCOMPARE(field(0, "Results"), m_pane.Text());
        const QDateTime at = t->Value(0, t->FieldIndex(QStringLiteral("CmdDate"))).toDateTime();
        QVERIFY(at >= before && at <= QDateTime::currentDateTime());
        QCOMPARE(counter.last().at(0).toString(), QStringLiteral("1 of 1"));

        // The next run starts on an empty pane.
        QVERIFY(runToEnd(QStringLiteral("echo"), QString()));
        QCOMPARE(m_pane.lines.at(2).text, QStringLiteral("> echo "));
        QCOMPARE(counter.last().at(0).toString(), QStringLiteral("2 of 2"));
    }

    void nothingRuns()
    {
        m_pane.AddLine(QStringLiteral("kept"), Teal);
        // Without a command name nothing runs, even with parameters, and the pane keeps its line
        // because it is not cleared.
        QVERIFY(!m_c->ExecuteCommand(QString(), QStringLiteral("params alone")));
        QCOMPARE(texts(m_pane), QStringList{"kept"});
        // One run at a time.
        QVERIFY(m_c->ExecuteCommand(QStringLiteral("sleep"), QStringLiteral("5")));
        QVERIFY(!m_c->ExecuteCommand(QStringLiteral("echo"), QString()));
        m_c->StopProcess();
    }

    // A help request shows its text and makes no row; the counter stays on
    // the row that was current.
    void helpRequestMakesNoRow()
    {
        QVERIFY(runToEnd(QStringLiteral("echo"), QStringLiteral("one")));
        // The spy is made after the first run, so it sees only what the help run emits.
        QSignalSpy counter(m_c, &TDOSConsoleController::CounterChanged);
        // "/?" reaches echo as its argument, so it appears in the output. The controller adds no
        // row for it but still emits the counter, unchanged at "1 of 1".
        QVERIFY(runToEnd(QStringLiteral("echo"), QStringLiteral("/?")));
        QVERIFY(texts(m_pane).contains(QStringLiteral("/?")));
        QCOMPARE(m_c->Results()->RecordCount(), 1);
        QCOMPARE(counter.last().at(0).toString(), QStringLiteral("1 of 1"));
    }

    // Shell syntax reaches the program as plain text and runs nothing else.
    void noShell_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("params");
        QTest::addColumn<QString>("shown");
        // Every target file of the injected commands lies in this temporary folder, so any file
        // found there afterwards means a shell interpreted the text.
        const QString d = m_dir.path();
        // Echo gets the whole string as words separated by single spaces, so its output line shows
        // the string back unchanged.
        QTest::newRow("in the parameters")
            << "echo" << QStringLiteral("a; touch %1/a $(touch %1/b) `touch %1/c` && touch %1/d | touch %1/e > %1/f").arg(d)
            << QStringLiteral("a; touch %1/a $(touch %1/b) `touch %1/c` && touch %1/d | touch %1/e > %1/f").arg(d);
        // If a shell ran this name, it would create a folder in the working directory. Instead,
        // the whole name is looked up as one program and reported as missing.
        QTest::newRow("in the command name") << QStringLiteral("true;mkdir${IFS}orvik-shell-ran") << QString()
                                             << QStringLiteral("\"true;mkdir${IFS}orvik-shell-ran\": no such program on the search path (PATH).");
    }

    void noShell()
    {
        QFETCH(QString, command);
        QFETCH(QString, params);
        QFETCH(QString, shown);
        QVERIFY(runToEnd(command, params));
        // Index 4 is the first line after the prompt block: the output, or the failure reason.
        QCOMPARE(m_pane.lines.at(4).text, shown);
        QCOMPARE(QDir(m_dir.path()).entryList(QDir::Files), QStringList());
        QVERIFY(!QDir::current().exists(QStringLiteral("orvik-shell-ran")));
    }

    // A program that is not there: the reason, then the run ends as usual.
    void missingProgram()
    {
        QVERIFY(runToEnd(QStringLiteral("orvik-no-such-program"), QStringLiteral("-x")));
        // The reason takes the place of the output line, so the run still has seven lines and
        // makes its row.
        QCOMPARE(m_pane.lines.size(), 7);
        QCOMPARE(m_pane.lines.at(4), (Line{"\"orvik-no-such-program\": no such program on the search path (PATH).",
                                           TPaneColors().Error}));
        QCOMPARE(m_pane.lines.at(6).text, QStringLiteral("> Process complete"));
        QCOMPARE(m_c->Results()->RecordCount(), 1);
    }

    // Stop acts at once: the terminated line and a row, then the run's own
    // end and a second row; the command's whole group is ended.
    void stopEndsRunAndGroup()
    {
        // sh starts one sleep in the background and one in the foreground, so the process group
        // holds several processes that Stop must end together.
        QVERIFY(m_c->ExecuteCommand(QStringLiteral("sh"), QStringLiteral("-c \"echo started; sleep 300 & sleep 300\"")));
        qint64 group = 0;
        // The group id is assigned inside the polled condition, so it is kept once the group has
        // at least two members.
        QTRY_VERIFY_WITH_TIMEOUT((group = m_c->ProcessGroup()) > 0 && GroupMembers(group).size() >= 2, 10000);
        QTRY_VERIFY(texts(m_pane).contains(QStringLiteral("started")));
        m_c->StopProcess();
        // StopProcess acts before returning: Running() is already false with no wait.
        QVERIFY(!m_c->Running());
        // From index 5: the terminated notice and the run's own completion, each after a blank
        // line. Both are present when StopProcess returns, and they give two rows.
        QCOMPARE(texts(m_pane).mid(5), (QStringList{"", "> Process terminated ... ", "", "> Process complete"}));
        QCOMPARE(m_pane.lines.at(6).color, Olive);
        QCOMPARE(m_c->Results()->RecordCount(), 2);
        QCOMPARE(m_c->TextColor, Grey);
        // Polls until the recorded group has no members, which proves the background sleep was
        // ended too.
        QTRY_COMPARE_WITH_TIMEOUT(GroupMembers(group), QList<int>(), 5000);
        // Nothing of the stopped run comes later.
        const int lines = m_pane.lines.size();
        // After 300 ms the line count is unchanged: no late output or second end from the stopped
        // run reaches the pane.
        QTest::qWait(300);
        QCOMPARE(m_pane.lines.size(), lines);
    }

    void stopWithoutRun()
    {
        // Even with no run, Stop writes a blank line and the terminated notice and adds one row.
        m_c->StopProcess();
        QCOMPARE(texts(m_pane), (QStringList{"", "> Process terminated ... "}));
        QCOMPARE(m_c->Results()->RecordCount(), 1);
    }

    // A flood of output ends at the limit, with the reason.
    void outputLimit()
    {
        // seq 7000000 writes tens of megabytes, so this 256 KiB limit must end it.
        m_c->Limits.OutputBytes = 256 * 1024;
        QVERIFY(runToEnd(QStringLiteral("seq"), QStringLiteral("7000000")));
        qint64 output = 0;
        for (const Line &l : std::as_const(m_pane.lines))
            if (l.color == Teal)
                output += l.text.size() + 1; // each chunk's own line break
        // Each counted line adds one byte for its line break, so the upper bound allows the limit
        // plus the line count. The lower bound allows up to 4800 characters short of the limit.
        QVERIFY(output <= 256 * 1024 + m_pane.lines.size());
        QVERIFY(output >= 256 * 1024 - 2 * 2400);
        QVERIFY(texts(m_pane).contains(QStringLiteral("> Output limit of 256 KiB reached: the command was ended.")));
        // Ending the command at the limit still closes the run normally, with its completion line
        // and one row.
        QCOMPARE(texts(m_pane).last(), QStringLiteral("> Process complete"));
        QCOMPARE(m_c->Results()->RecordCount(), 1);
    }

    // Prior and Next preview rows, staying at the ends; nothing on an empty table.
    void browse()
    {
        // Three runs make rows 1 to 3, and the counter stands at "3 of 3".
        for (const char *word : {"one", "two", "three"})
            QVERIFY(runToEnd(QStringLiteral("echo"), QLatin1String(word)));
        QSignalSpy counter(m_c, &TDOSConsoleController::CounterChanged);
        QSignalSpy previewed(m_c, &TDOSConsoleController::Previewed);
        // Prior moves to row 2 and previews it. Previewed carries that row's command, and the pane
        // is replaced by a single Grey line holding the row's stored Results text.
        m_c->Prior();
        QCOMPARE(previewed.last().at(0).toString(), QStringLiteral("echo two"));
        QCOMPARE(counter.last().at(0).toString(), QStringLiteral("2 of 3"));
        QCOMPARE(m_pane.lines.size(), 1);
        QCOMPARE(m_pane.lines.at(0).color, Grey);
        QCOMPARE(m_pane.Text(), field(1, "Results"));
        // Two more Priors: the first reaches row 1, and the second stays there.
        m_c->Prior();
        m_c->Prior();
        QCOMPARE(counter.last().at(0).toString(), QStringLiteral("1 of 3"));
        // From row 1, two Nexts reach row 3 and the other two leave it there.
        for (int i = 0; i < 4; ++i)
            m_c->Next();
        QCOMPARE(counter.last().at(0).toString(), QStringLiteral("3 of 3"));
        QCOMPARE(previewed.last().at(0).toString(), QStringLiteral("echo three"));

        // Refresh empties both the table and the pane and sets the text colour back to Teal.
        m_c->Refresh();
        QCOMPARE(m_c->Results()->RecordCount(), 0);
        QCOMPARE(m_pane.lines.size(), 0);
        QCOMPARE(m_c->TextColor, Teal);
        // The signal counts are kept so the next check proves that Prior and Next emit nothing on
        // an empty table.
        const int signals_ = counter.size() + previewed.size();
        m_c->Prior();
        m_c->Next();
        QCOMPARE(counter.size() + previewed.size(), signals_);
        QCOMPARE(m_pane.lines.size(), 0);
    }

    void saveAndLoad()
    {
        QVERIFY(runToEnd(QStringLiteral("echo"), QStringLiteral("first")));
        // The "é" checks that non-ASCII text survives saving and loading.
        QVERIFY(runToEnd(QStringLiteral("echo"), QStringLiteral("second é")));
        const QString first = field(0, "Results");
        const QString file = m_dir.filePath(QStringLiteral("runs.cri"));
        // SaveResults reports its result directly. LoadResults reports through the Loaded signal,
        // so the test waits on that signal.
        QVERIFY(m_c->SaveResults(file));
        m_c->Refresh();
        QSignalSpy loaded(m_c, &TDOSConsoleController::Loaded);
        m_c->LoadResults(file);
        QVERIFY(loaded.wait());
        QCOMPARE(loaded.takeFirst().at(0).toBool(), true);
        QCOMPARE(m_c->Results()->RecordCount(), 2);
        QCOMPARE(field(1, "Command"), QStringLiteral("echo second é"));
        // After loading, the pane shows the first row's results, not the last row's.
        QCOMPARE(m_pane.Text(), first);

        // Not a result file: nothing loads, the table stays, the pane says why.
        QFile junk(m_dir.filePath(QStringLiteral("junk.cri")));
        QVERIFY(junk.open(QIODevice::WriteOnly));
        junk.write("not a result file");
        junk.close();
        m_c->LoadResults(junk.fileName());
        QVERIFY(loaded.wait());
        QCOMPARE(loaded.takeFirst().at(0).toBool(), false);
        QCOMPARE(m_c->Results()->RecordCount(), 2);
        // The failure appends one line, the file name and the reason, under the first row's text,
        // which is still shown.
        QCOMPARE(m_pane.Text(), first + QLatin1Char('\n') + junk.fileName() + QStringLiteral(": not a result file"));
    }

    void interpreter_data()
    {
        QTest::addColumn<QStringList>("installed");
        QTest::addColumn<QString>("started");
        // With both programs installed, x-terminal-emulator is the one started. With only xterm,
        // xterm is started. With neither, nothing starts.
        QTest::newRow("the desktop's choice") << QStringList{"x-terminal-emulator", "xterm"} << "x-terminal-emulator";
        QTest::newRow("xterm") << QStringList{"xterm"} << "xterm";
        QTest::newRow("none") << QStringList{} << "";
    }

    void interpreter()
    {
        QFETCH(QStringList, installed);
        QFETCH(QString, started);
        QTemporaryDir bin;
        QVERIFY(MakePrograms(bin.path(), installed));
        // The search is limited to the temporary bin folder, so only the programs made here can be
        // found, whatever the machine has installed.
        m_c->SearchPaths = {bin.path()};
        QStringList calls;
        // With StartDetached replaced, no terminal really opens. The lambda records the program's
        // file name, then its arguments, then its working folder.
        m_c->StartDetached = [&calls](const QString &program, const QStringList &args, const QString &folder) {
            calls << QFileInfo(program).fileName() << args << folder;
            return true;
        };
        m_c->OpenInterpreter(QStringLiteral("ping"));
        QCOMPARE(m_c->DOSCommand, QStringLiteral("ping"));
        if (started.isEmpty()) {
            QCOMPARE(calls, QStringList());
            QCOMPARE(m_pane.lines.size(), 1);
            // With no terminal found, the single pane line suggests installing xterm with apt-get.
            QVERIFY(m_pane.lines.at(0).text.contains(QLatin1String("apt-get install xterm")));
        } else {
            // The arguments add no entries, so the terminal starts with no arguments, in the home
            // folder.
            QCOMPARE(calls, (QStringList{started, QDir::homePath()}));
            QCOMPARE(m_pane.lines.size(), 0);
        }
    }
};

ORVIK_REGISTER_TEST(TestConsoleController)
#include "tst_consolecontroller.moc"
