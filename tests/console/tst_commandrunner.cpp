// Command lines without a shell: what they resolve to, how output comes in
// (chunks, zero bytes, characters split between chunks, merged streams), the
// output limit, and ending a command's whole process group.
#include "ConsoleTestSupport.h"
#include "MultiTest.h"

#include "console/CommandRunner.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <thread>

using namespace ConsoleTest;

namespace {

struct TRun {
    TCommandResult result;
    QStringList chunks;
    QString Text() const { return chunks.join(QString()); }
};

TRun run(const QString &line, const TCommandLimits &limits = {})
{
    TRun r;
    r.result = SendCommand(ResolveCommand(line), [&r](const QString &text) { r.chunks << text; }, nullptr, limits);
    return r;
}

} // namespace

class TestCommandRunner : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_all;     // every stand-in program
    QString m_noMtr;   // every one but mtr
    QString m_empty;   // none

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_all = m_dir.filePath(QStringLiteral("all"));
        m_noMtr = m_dir.filePath(QStringLiteral("nomtr"));
        m_empty = m_dir.filePath(QStringLiteral("empty"));
        for (const QString &d : {m_all, m_noMtr, m_empty})
            QVERIFY(QDir().mkpath(d));
        const QStringList common = {"ip", "tracepath", "traceroute", "id", "ping", "Route"};
        QVERIFY(MakePrograms(m_all, common + QStringList{"mtr"}));
        QVERIFY(MakePrograms(m_noMtr, common));
    }

    void resolve_data()
    {
        QTest::addColumn<QString>("paths");
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("program");
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("console name") << m_all << "ipConfig" << "ip" << QStringList{"address"};
        QTest::newRow("any case, own arguments after") << m_all << "IPCONFIG dev lo" << "ip"
                                                       << QStringList{"address", "dev", "lo"};
        QTest::newRow("preset with its trailing blank") << m_all << "GPResult  " << "id" << QStringList{};
        QTest::newRow("first counterpart") << m_all << "PathPing 192.0.2.1" << "mtr"
                                           << QStringList{"--report", "192.0.2.1"};
        QTest::newRow("second counterpart") << m_noMtr << "PathPing 192.0.2.1" << "tracepath"
                                            << QStringList{"192.0.2.1"};
        QTest::newRow("ping ends by itself") << m_all << "Ping 192.0.2.1" << "ping"
                                             << QStringList{"-c", "4", "192.0.2.1"};
        QTest::newRow("a program of that name wins") << m_all << "Route -n" << "Route" << QStringList{"-n"};
        QTest::newRow("quotes group, nothing else is special")
            << m_all << "ip a;reboot \"x y\" $(id) `id` | > f && $HOME" << "ip"
            << QStringList{"a;reboot", "x y", "$(id)", "`id`", "|", ">", "f", "&&", "$HOME"};
    }

    void resolve()
    {
        QFETCH(QString, paths);
        QFETCH(QString, line);
        QFETCH(QString, program);
        QFETCH(QStringList, arguments);
        const TResolvedCommand r = ResolveCommand(line, {paths});
        QCOMPARE(r.Error, QString());
        QCOMPARE(r.Program, paths + QLatin1Char('/') + program);
        QCOMPARE(r.Arguments, arguments);
    }

    void missing_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QStringList>("told");
        QTest::newRow("counterpart") << "Tracert 192.0.2.1"
                                     << QStringList{"\"traceroute\"", "package \"traceroute\"", "apt-get install traceroute"};
        QTest::newRow("two counterparts") << "PathPing 192.0.2.1"
                                          << QStringList{"\"mtr --report\" or \"tracepath\"", "\"mtr-tiny\" and \"iputils-tracepath\""};
        QTest::newRow("unknown name") << "orvik-no-such-program" << QStringList{"no such program on the search path"};
        QTest::newRow("metacharacters in the name") << "true;touch${IFS}x" << QStringList{"no such program"};
        QTest::newRow("path") << "./no/such/program" << QStringList{"no such program file"};
        QTest::newRow("nothing") << "   " << QStringList{"No command"};
    }

    void missing()
    {
        QFETCH(QString, line);
        QFETCH(QStringList, told);
        const TResolvedCommand r = ResolveCommand(line, {m_empty});
        QCOMPARE(r.Program, QString());
        for (const QString &part : told)
            QVERIFY2(r.Error.contains(part), qPrintable(r.Error));
        // Nothing starts for it.
        const TCommandResult result = SendCommand(r, [](const QString &) { QFAIL("output"); });
        QCOMPARE(result.End, TCommandResult::NotStarted);
        QCOMPARE(result.Error, r.Error);
    }

    // Every preset runs something here, or tells which package brings it.
    void everyPresetHasACounterpart()
    {
        for (const QString &preset : ConsolePresets()) {
            const TResolvedCommand r = ResolveCommand(preset, {m_empty});
            QVERIFY2(r.Error.contains(QLatin1String("apt-get install")), qPrintable(preset + ": " + r.Error));
        }
        QCOMPARE(ConsolePresets().size(), 20);
    }

    // Chunks are at most 2400 bytes; together they are the output exactly,
    // also when a character's bytes fall into two chunks.
    void chunks()
    {
        QByteArray bytes(2399, 'a');
        bytes += "\xc3\xa9\n"; // é across the first chunk's end
        for (int i = 0; i < 300; ++i)
            bytes += QByteArray::number(i) + " \xd0\x96\xd0\xb6 line of output\n";
        QFile file(m_dir.filePath(QStringLiteral("out.txt")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        file.close();

        const TRun r = run(QStringLiteral("cat ") + file.fileName());
        QCOMPARE(r.result.End, TCommandResult::Finished);
        QCOMPARE(r.result.ExitCode, 0);
        QCOMPARE(r.result.OutputBytes, bytes.size());
        QVERIFY(r.chunks.size() >= 2);
        // At most 2400 bytes read at a time; a chunk's text may start with
        // the rest of a character begun in the chunk before.
        for (const QString &chunk : r.chunks)
            QVERIFY(chunk.toUtf8().size() <= 2400 + 3);
        QCOMPARE(r.Text(), QString::fromUtf8(bytes));
    }

    // Characters cut short, across chunks or by the end of the output: the
    // text is that of the bytes decoded whole (U+FFFD for each byte of a cut
    // character), with nothing after them lost.
    void cutCharacters_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("cut across chunks") << QByteArray("ok\xe2\x82ok\n");
        QTest::newRow("cut by the end") << QByteArray("ok\xe2\x82");
        QTest::newRow("invalid bytes") << QByteArray("\xff\xfe\xc3\x28\xf0\x9f\x98x\xe2\x82\xac");
    }

    void cutCharacters()
    {
        QFETCH(QByteArray, bytes);
        QFile file(m_dir.filePath(QStringLiteral("cut.txt")));
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
        file.close();
        TCommandLimits limits;
        limits.ChunkBytes = 3;
        const TRun r = run(QStringLiteral("cat ") + file.fileName(), limits);
        QCOMPARE(r.result.End, TCommandResult::Finished);
        QCOMPARE(r.Text(), QString::fromUtf8(bytes));
    }

    void streams_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("whole"); // text is the whole output, else a part of it
        QTest::addColumn<int>("exitCode");
        // The chunk's text ends at its first zero byte.
        QTest::newRow("zero byte") << "printf abc\\000def\\n" << "abc" << true << 0;
        // Standard input is empty: a command reading it ends at once.
        QTest::newRow("no input") << "cat" << "" << true << 0;
        QTest::newRow("errors merged") << "ls /orvik-no-such-folder"
                                       << "cannot access '/orvik-no-such-folder'" << false << 2;
    }

    void streams()
    {
        QFETCH(QString, line);
        QFETCH(QString, text);
        QFETCH(bool, whole);
        QFETCH(int, exitCode);
        const TRun r = run(line);
        QCOMPARE(r.result.End, TCommandResult::Finished);
        QCOMPARE(r.result.ExitCode, exitCode);
        if (whole)
            QCOMPARE(r.Text(), text);
        else
            QVERIFY2(r.Text().contains(text), qPrintable(r.Text()));
    }

    // A command that writes far more than the limit is ended there.
    void outputLimit()
    {
        TCommandLimits limits;
        limits.OutputBytes = 300 * 1024;
        std::atomic<qint64> group{0};
        qint64 seen = 0;
        QString text;
        const TCommandResult r = SendCommand(
            ResolveCommand(QStringLiteral("seq 7000000")), // about 54 MB
            [&](const QString &chunk) {
                text += chunk;
                seen = std::max(seen, group.load());
            },
            nullptr, limits, &group);
        QCOMPARE(r.End, TCommandResult::Capped);
        QCOMPARE(r.OutputBytes, limits.OutputBytes);
        QCOMPARE(text.size(), limits.OutputBytes);
        QVERIFY(text.startsWith(QLatin1String("1\n2\n3\n")));
        QVERIFY(seen > 0);
        QCOMPARE(group.load(), 0);
        QTRY_COMPARE_WITH_TIMEOUT(GroupMembers(seen), QList<int>(), 5000);
    }

    // Stop ends every process of the command's group, also those that
    // ignore SIGTERM.
    void stopEndsGroup_data()
    {
        QTest::addColumn<QString>("line");
        QTest::newRow("background child") << "sh -c \"sleep 300 & sleep 300\"";
        QTest::newRow("SIGTERM ignored") << "sh -c \"trap '' TERM; sleep 300 & sleep 300\"";
    }

    void stopEndsGroup()
    {
        QFETCH(QString, line);
        std::atomic_bool stop{false};
        std::atomic<qint64> group{0};
        TCommandResult result;
        std::thread runner([&] { result = SendCommand(ResolveCommand(line), [](const QString &) {}, &stop, {}, &group); });
        qint64 pgid = 0;
        QTRY_VERIFY_WITH_TIMEOUT((pgid = group.load()) > 0 && GroupMembers(pgid).size() >= 2, 10000);
        stop = true;
        runner.join();
        QCOMPARE(result.End, TCommandResult::Stopped);
        // SIGKILL is sent; the processes are gone once the kernel has ended them.
        QTRY_COMPARE_WITH_TIMEOUT(GroupMembers(pgid), QList<int>(), 5000);
    }

    // What a command leaves behind ends with it: background children when
    // it ends by itself, and on Stop also a child in a session of its own,
    // which the process group does not reach. Each sleep's odd length marks
    // it among the machine's processes.
    void leftBehindEndsWithTheCommand_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("marker");
        QTest::addColumn<bool>("stopped");
        QTest::newRow("background child after the end") << "sh -c \"sleep 62.125 & echo bg\"" << "62.125" << false;
        QTest::newRow("own session after the end") << "sh -c \"setsid sleep 61.125 & echo bg\"" << "61.125" << false;
        QTest::newRow("own session on Stop") << "sh -c \"setsid sleep 63.125 & sleep 300\"" << "63.125" << true;
    }

    void leftBehindEndsWithTheCommand()
    {
        QFETCH(QString, line);
        QFETCH(QString, marker);
        QFETCH(bool, stopped);
        std::atomic_bool stop{false};
        TCommandResult result;
        QString text;
        std::thread runner([&] {
            result = SendCommand(ResolveCommand(line), [&text](const QString &t) { text += t; }, &stop);
        });
        if (stopped) {
            QTRY_VERIFY_WITH_TIMEOUT(!ProcessesRunning(marker).isEmpty(), 10000);
            stop = true;
        }
        runner.join();
        QCOMPARE(result.End, stopped ? TCommandResult::Stopped : TCommandResult::Finished);
        if (!stopped)
            QCOMPARE(text, QStringLiteral("bg\n"));
        QTRY_COMPARE_WITH_TIMEOUT(ProcessesRunning(marker), QList<int>(), 3000);
    }
};

ORVIK_REGISTER_TEST(TestCommandRunner)
#include "tst_commandrunner.moc"
