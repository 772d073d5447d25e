// The program run from the command line without any display: argument
// errors, result files, and what it reports of the routed test lab side by
// side with iputils ping and traceroute on the same routes.
#include "LabGuard.h"
#include "MultiTest.h"
#include "data/ResultFile.h"
#include "trace/RouteMonitorFile.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace {

// The program with no display, no Wayland and no platform plugin asked for.
void startHeadless(QProcess &p, const QStringList &arguments, const QString &config)
{
    // Without these variables no display or platform plugin is available, so a run that tried to
    // open a window would not get one. XDG_CONFIG_HOME sends config lookups to the test's
    // directory.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(QLatin1String(name));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), config);
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(ORVIK_PROGRAM), arguments);
}

// exitCode stays -1, with out and err empty, when the process did not end within the wait or did
// not exit normally.
struct TRun {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

TRun finish(QProcess &p)
{
    TRun r;
    // Each run gets up to two minutes, and its output is read only after it ends.
    if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit)
        return r;
    r.exitCode = p.exitCode();
    r.out = p.readAllStandardOutput();
    r.err = p.readAllStandardError();
    return r;
}

TRun runHeadless(const QStringList &arguments, const QString &config)
{
    QProcess p;
    startHeadless(p, arguments, config);
    return finish(p);
}

TRun runTool(const QString &tool, const QStringList &arguments)
{
    QProcess p;
    // Only the system directories are searched, whatever PATH holds. A tool that is not found
    // fails to start, so finish returns exitCode -1.
    p.start(QStandardPaths::findExecutable(tool, {"/usr/bin", "/bin", "/usr/sbin", "/sbin"}), arguments);
    return finish(p);
}

// What iputils ping reported.
struct TToolPing {
    // received and errors come from the summary line. ttls and times get one entry per reply line,
    // in order.
    int received = 0;
    int errors = 0;
    QList<int> ttls;
    QList<double> times;
    QStringList froms;    // the senders of error answers, in order
    QStringList texts;    // their texts
};

TToolPing parseToolPing(const QByteArray &out)
{
    TToolPing t;
    static const QRegularExpression reply(QStringLiteral("ttl=(\\d+) time=([\\d.]+) ms"));
    static const QRegularExpression error(QStringLiteral("^From (\\S+) icmp_seq=\\d+ (.+)$"));
    // For example, "2 packets transmitted, 0 received, +2 errors, 100% packet loss" gives received
    // 0 and errors 2. Without the errors part the third group is empty, so errors is 0.
    static const QRegularExpression counts(QStringLiteral("(\\d+) received(, \\+(\\d+) errors)?"));
    for (const QString &line : QString::fromUtf8(out).split(QLatin1Char('\n'))) {
        // The reply pattern is tried first, so a reply line is never taken as an error or a
        // summary.
        if (const auto m = reply.match(line); m.hasMatch()) {
            t.ttls << m.captured(1).toInt();
            t.times << m.captured(2).toDouble();
        } else if (const auto e = error.match(line); e.hasMatch()) {
            t.froms << e.captured(1);
            t.texts << e.captured(2);
        } else if (const auto c = counts.match(line); c.hasMatch()) {
            t.received = c.captured(1).toInt();
            t.errors = c.captured(3).toInt();
        }
    }
    return t;
}

// traceroute -n's hops as the address that answered each probe, or "*".
QList<QStringList> parseTraceroute(const QByteArray &out)
{
    // Matches an IPv4 dotted quad or a run of hex digits and colons containing a colon. Times such
    // as 0.412 match neither form.
    static const QRegularExpression address(QStringLiteral("^(\\d+\\.\\d+\\.\\d+\\.\\d+|[0-9a-f]*:[0-9a-f:]*)$"));
    QList<QStringList> hops;
    const QStringList lines = QString::fromUtf8(out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // The first line is traceroute's header and is skipped; each later line is one hop.
    for (int i = 1; i < lines.size(); ++i) {
        const QStringList tokens = lines.at(i).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        QStringList probes;
        QString current;
        for (int k = 1; k < tokens.size(); ++k) {
            const QString &token = tokens.at(k);
            if (token == QLatin1String("*"))
                probes << token;
            else if (address.match(token).hasMatch())
                current = token;
            else if (token == QLatin1String("ms"))
                probes << current;
        }
        hops << probes;
    }
    return hops;
}

// Gives the same shape from the program's JSON trace: per hop, its probes' addresses, with a null
// address written as "*". The result can then be compared directly with parseTraceroute's.
QList<QStringList> jsonHops(const QJsonObject &trace)
{
    QList<QStringList> hops;
    for (const QJsonValue &hop : trace.value("hops").toArray()) {
        QStringList probes;
        for (const QJsonValue &probe : hop.toObject().value("probes").toArray()) {
            const QJsonValue a = probe.toObject().value("address");
            probes << (a.isNull() ? QStringLiteral("*") : a.toString());
        }
        hops << probes;
    }
    return hops;
}

} // namespace

// m_config is the XDG config directory shared by every run in this class.
class TestHeadless : public QObject {
    Q_OBJECT
    QTemporaryDir m_config;

private slots:
    // Whatever is wrong with the arguments: the usage on standard error,
    // nothing on standard output, exit 2, and never a window (there is no
    // display, so a window start would abort).
    void badArguments_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("message");
        QTest::newRow("unknown option") << QStringList{"--bogus"} << "Unknown option 'bogus'";
        // A single-dash long option is reported in the same words as a double-dash one.
        QTest::newRow("unknown single-dash option") << QStringList{"-bogus", "dest.orvik.test"} << "Unknown option 'bogus'";
        QTest::newRow("plain host, no option") << QStringList{"dest.orvik.test"} << "--ping HOST";
        // "-ping" with one dash is taken as --ping, so the error comes from the count value.
        QTest::newRow("count not a number") << QStringList{"-ping", "dest.orvik.test", "-c", "x"} << "--count";
        QTest::newRow("ttl out of range") << QStringList{"--ping", "dest.orvik.test", "-t", "0"} << "--ttl";
        QTest::newRow("interval not seconds") << QStringList{"--ping", "dest.orvik.test", "-i", "1s"} << "-i takes seconds";
        QTest::newRow("option without value") << QStringList{"--ping", "dest.orvik.test", "--timeout"} << "Missing value";
        QTest::newRow("no host") << QStringList{"--json"} << "--ping HOST";
        // Asking for a ping and a trace together gets the general usage error.
        QTest::newRow("both runs") << QStringList{"--ping", "a", "--trace", "b"} << "--ping HOST";
        QTest::newRow("second trace host") << QStringList{"--trace", "a", "b"} << "Unexpected argument: b";
        QTest::newRow("cycles without trace") << QStringList{"--ping", "a", "--cycles", "3"} << "--cycles goes with --trace";
        QTest::newRow("samples without json") << QStringList{"--trace", "a", "--cycles", "3", "--samples"} << "--samples goes with";
        QTest::newRow("no cycles") << QStringList{"--trace", "a", "--cycles", "0"} << "--cycles takes";
        QTest::newRow("both families") << QStringList{"-4", "-6", "--ping", "dest.orvik.test"} << "Give -4 or -6, not both.";
        // A targets file that cannot be read is named in the error.
        QTest::newRow("missing targets file") << QStringList{"--targets", "/nonexistent/targets"} << "--targets /nonexistent/targets";
    }

    void badArguments()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, message);
        const TRun r = runHeadless(arguments, m_config.path());
        QCOMPARE(r.exitCode, 2);
        const QString err = QString::fromUtf8(r.err);
        // Both the row's message and the usage text must appear. Standard output must stay empty.
        QVERIFY2(err.contains(message) && err.contains(QLatin1String("Usage:")), qPrintable(err));
        QVERIFY(r.out.isEmpty());
    }

    // A host the run cannot use: a malformed IPv6 literal says what is wrong
    // with it, an address of the family not asked for is refused; exit 2,
    // nothing sent (no lab needed) and nothing on standard output.
    void unusableHost_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("message");
        const auto row = [](const char *name, const QStringList &arguments, const QString &message) {
            QTest::newRow(name) << arguments << message;
        };
        // Each row names its host in the message, and none needs the lab because the run ends
        // before sending.
        row("two gaps", {"--ping", "2001:db8::1::2"}, "\"2001:db8::1::2\" is not a valid IPv6 address: \"::\" may stand only once.");
        row("no closing bracket", {"--trace", "[::1"}, "\"[::1\" is not a valid IPv6 address: the \"[\" has no closing \"]\".");
        row("unknown zone", {"--ping", "fe80::1%nosuchif"}, "this computer has no network interface \"nosuchif\".");
        row("mapped, bad IPv4", {"--ping", "::ffff:999.1.1.1"}, "its IPv4 part \"999.1.1.1\" is not an IPv4 address.");
        row("IPv4 address with -6", {"-6", "--ping", "127.0.0.1"}, "cannot resolve 127.0.0.1: no IPv6 address (-6)");
        row("IPv6 address with -4", {"-4", "--trace", "::1"}, "cannot resolve ::1: no IPv4 address (-4)");
    }

    void unusableHost()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, message);
        const TRun r = runHeadless(arguments, m_config.path());
        QCOMPARE(r.exitCode, 2);
        // The message must start standard error with the "OrvikPing: " prefix, so nothing is
        // printed before it.
        QVERIFY2(QString::fromUtf8(r.err).startsWith(QStringLiteral("OrvikPing: ")) && r.err.contains(message.toUtf8()),
                 r.err.constData());
        QVERIFY(r.out.isEmpty());
    }

    // A targets file: comments and blank lines skipped, a line that is no
    // host refused with its line number.
    void targetsFile()
    {
        QTemporaryDir dir;
        QFile file(dir.filePath(QStringLiteral("targets")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The lines are a comment, a blank line, and a host with a trailing comment. "not a host"
        // is the fourth line, which the error must cite as ":4:".
        file.write("# lab\n\n127.0.0.1  # loopback\nnot a host\n");
        file.close();
        const TRun r = runHeadless({"--targets", file.fileName()}, m_config.path());
        // One bad line refuses the whole file with exit 2, even though another line is a valid
        // host.
        QCOMPARE(r.exitCode, 2);
        QVERIFY2(r.err.contains(QFile::encodeName(file.fileName()) + ":4: not a host: not a host"), r.err.constData());
    }

    // An output that cannot be written is refused before the run: exit 2,
    // no ping, nothing written, the name's node left as it was.
    void unwritableOutput_data()
    {
        QTest::addColumn<QString>("what");
        QTest::newRow("device") << "device";
        QTest::newRow("pipe") << "pipe";
        QTest::newRow("folder") << "folder";
        QTest::newRow("companion a folder") << "companion";
        QTest::newRow("missing folder") << "missing";
    }

    void unwritableOutput()
    {
        QFETCH(QString, what);
        QTemporaryDir dir;
        // The output is run.prd, and run.pra beside it is the companion file the "companion" row
        // blocks with a folder.
        QString output = dir.filePath(QStringLiteral("run.prd"));
        if (what == QLatin1String("device")) {
            // A null device of our own, so a fault could only replace this one.
            ORVIK_REQUIRE(::mknod(QFile::encodeName(output).constData(), S_IFCHR | 0600, makedev(1, 3)) == 0,
                          "making a device node needs root");
        } else if (what == QLatin1String("pipe"))
            QCOMPARE(::mkfifo(QFile::encodeName(output).constData(), 0600), 0);
        else if (what == QLatin1String("folder"))
            QVERIFY(QDir().mkdir(output));
        else if (what == QLatin1String("companion"))
            QVERIFY(QDir().mkdir(dir.filePath(QStringLiteral("run.pra"))));
        else
            output = dir.filePath(QStringLiteral("no/such/folder/run.prd"));
        // The run is refused with exit 2 and an error naming --output.
        const TRun r = runHeadless({"--ping", "127.0.0.1", "--count", "1", "--output", output}, m_config.path());
        QCOMPARE(r.exitCode, 2);
        QVERIFY2(r.err.contains("--output"), r.err.constData());
        QVERIFY(r.out.isEmpty());
        // Lists every entry, hidden and system ones included, so any partial or temporary file
        // left by the run would show up.
        const QStringList left = QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        // Only what the test made may remain: the .pra folder for "companion", the .prd node for
        // device, pipe and folder, and nothing for "missing". In the "missing" case the program
        // must not create the folders.
        QCOMPARE(left, what == QLatin1String("companion") ? QStringList{"run.pra"}
                       : what == QLatin1String("missing")   ? QStringList()
                                                            : QStringList{"run.prd"});
        // For device, pipe and folder the node must not have been replaced by a regular file.
        QVERIFY(what == QLatin1String("companion") || what == QLatin1String("missing")
                || !QFileInfo(output).isFile());
    }

    void versionAndHelp()
    {
        TRun r = runHeadless({QStringLiteral("--version")}, m_config.path());
        QCOMPARE(r.exitCode, 0);
        // --version prints exactly this line and exits 0.
        QCOMPARE(r.out, QByteArray("Orvik Ping 1.0.0.1\n"));
        r = runHeadless({QStringLiteral("-h")}, m_config.path());
        QCOMPARE(r.exitCode, 0);
        // -h prints the usage on standard output with exit 0, unlike the argument errors above.
        QVERIFY(r.out.startsWith("Usage: OrvikPing --ping HOST"));
        // Wrapped for a terminal.
        for (const QByteArray &line : r.out.split('\n'))
            QVERIFY2(line.size() < 80, line.constData());
    }

    // The same ping options to iputils ping and to the program on the same
    // lab route: the same exit status, replies, errors with the router that
    // sent them, and the reply's TTL.
    void pingAgainstIputils_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<int>("exitCode");
        // Two requests 0.2 s apart with a 1 s wait for each. Exit codes follow iputils ping: 0
        // with a reply, 1 with none, 2 when the name does not resolve.
        const QStringList two{"-c", "2", "-i", "0.2", "-W", "1"};
        QTest::newRow("reply") << "dest.orvik.test" << two << 0;
        QTest::newRow("unreachable") << "unreachable.orvik.test" << two << 1;
        QTest::newRow("TTL exceeded") << "dest.orvik.test" << (two + QStringList{"-t", "1"}) << 1;
        QTest::newRow("behind a silent hop") << "silent.orvik.test" << two << 0;
        // The black hole rows shorten the wait to 0.3 s, since no answer ever comes.
        QTest::newRow("black hole") << "blackhole.orvik.test" << QStringList{"-c", "2", "-i", "0.2", "-W", "0.3"} << 1;
        QTest::newRow("unresolvable") << "nosuch.orvik.test" << two << 2;
        const QStringList six = two + QStringList{"-6"};
        QTest::newRow("IPv6 reply") << "dest6.orvik.test" << six << 0;
        QTest::newRow("IPv6 literal") << "2001:db8:113::10" << two << 0;
        QTest::newRow("both families, -6") << "dual.orvik.test" << six << 0;
        QTest::newRow("IPv6 address unreachable") << "unreachable6.orvik.test" << six << 1;
        QTest::newRow("IPv6 no route") << "2001:db8:113::201" << six << 1;
        QTest::newRow("IPv6 prohibited") << "2001:db8:113::202" << six << 1;
        QTest::newRow("IPv6 port unreachable") << "2001:db8:113::204" << six << 1;
        QTest::newRow("IPv6 unreachable, other code") << "2001:db8:113::205" << six << 1;
        QTest::newRow("IPv6 hop limit exceeded") << "dest6.orvik.test" << (six + QStringList{"-t", "1"}) << 1;
        QTest::newRow("IPv6 behind a silent hop") << "silent6.orvik.test" << six << 0;
        QTest::newRow("IPv6 black hole") << "blackhole6.orvik.test" << QStringList{"-6", "-c", "2", "-i", "0.2", "-W", "0.3"} << 1;
        // An IPv6-only name with -4 has no usable address, so it ends with exit 2.
        QTest::newRow("IPv6-only name, -4") << "dest6.orvik.test" << (two + QStringList{"-4"}) << 2;
    }

    void pingAgainstIputils()
    {
        ORVIK_REQUIRE_LAB();
        QFETCH(QString, host);
        QFETCH(QStringList, options);
        QFETCH(int, exitCode);
        // -n keeps iputils from printing names, so the senders of error answers are addresses,
        // comparable with the JSON "from". iputils must first show the row's exit code, which
        // checks the lab route itself.
        const TRun tool = runTool(QStringLiteral("ping"), QStringList{"-n"} + options + QStringList{host});
        QCOMPARE(tool.exitCode, exitCode);
        const TToolPing expected = parseToolPing(tool.out);

        const TRun ours = runHeadless(QStringList{"--ping", host, "--json"} + options, m_config.path());
        QCOMPARE(ours.exitCode, exitCode);
        if (exitCode == 2) {
            QVERIFY(ours.out.isEmpty());
            // For exit 2 the whole standard error must be this single line. With -4 it names the
            // missing IPv4 address, and otherwise it says Unknown host.
            QCOMPARE(ours.err, "OrvikPing: cannot resolve " + host.toUtf8()
                                   + (options.contains("-4") ? ": no IPv4 address (-4)\n" : ": Unknown host\n"));
            return;
        }
        QJsonParseError error;
        const QJsonObject doc = QJsonDocument::fromJson(ours.out, &error).object();
        QCOMPARE(error.error, QJsonParseError::NoError);
        // -6, an IPv6 literal or an IPv6-only name: the run is IPv6.
        const bool six = options.contains("-6") || host.contains(':') || host.endsWith("6.orvik.test");
        const QString family = six ? "ipv6" : "ipv4";
        // The destination address is stored under "ipv4" or "ipv6", as the run's family decides.
        QVERIFY2(doc.value(family).isString(), ours.out.constData());
        const QJsonObject stats = doc.value("statistics").toObject();
        // Always 2, because every row sends -c 2.
        QCOMPARE(stats.value("sent").toInt(), 2);
        QCOMPARE(stats.value("received").toInt(), expected.received);
        QCOMPARE(stats.value("errors").toInt(), expected.errors);
        QStringList froms, texts;
        for (const QJsonValue &v : doc.value("pings").toArray()) {
            const QJsonObject ping = v.toObject();
            if (ping.value("reply").toBool()) {
                // The TTL is compared with iputils' first reply. value(0) gives 0 if iputils got
                // no reply.
                QCOMPARE(ping.value("ttl").toInt(), expected.ttls.value(0));
                QCOMPARE(ping.value("from").toString(), doc.value(family).toString());
                QVERIFY(ping.value("rtt_ms").toDouble() > 0);
            } else if (!ping.value("from").isNull()) {
                froms << ping.value("from").toString();
                texts << ping.value("status").toString();
            }
        }
        // Senders and texts must match iputils in the same order, texts word for word.
        QCOMPARE(froms, expected.froms);
        QCOMPARE(texts, expected.texts);
    }

    // On the delayed lab link the round-trip times agree with iputils' to
    // within 0.3 ms, and the text prints them with decimals. Both run at the
    // same time and the fastest replies are compared: on a busy machine the
    // delaying program now and then holds a packet some ms longer.
    void roundTripOnDelayedLink()
    {
        ORVIK_REQUIRE_LAB();
        ORVIK_REQUIRE(qEnvironmentVariableIntValue("ORVIK_LAB_DELAY_MS") > 0, "needs the lab's delayed link");
        const QStringList options{"-c", "7", "-i", "0.2"};
        QProcess tool;
        // The tool is started without waiting, so it runs during the program's run. finish
        // collects it afterwards.
        tool.start(QStringLiteral("ping"), QStringList{"-n"} + options + QStringList{"slow.orvik.test"});
        const TRun ours = runHeadless(QStringList{"--ping", "slow.orvik.test"} + options, m_config.path());
        const TToolPing expected = parseToolPing(finish(tool).out);
        QCOMPARE(expected.received, 7);
        QCOMPARE(ours.exitCode, 0);
        // The program's text is parsed with the iputils parser, so its reply lines must follow the
        // same "ttl=... time=... ms" form.
        const TToolPing got = parseToolPing(ours.out);
        QCOMPARE(got.received, 7);
        QCOMPARE(got.ttls, expected.ttls);
        // The fastest replies are compared, since holding a packet only adds time. For example,
        // 10.412 against 10.250 passes, because 0.162 is at most 0.3.
        const double fastest = *std::min_element(got.times.begin(), got.times.end());
        const double expectedFastest = *std::min_element(expected.times.begin(), expected.times.end());
        QVERIFY2(qAbs(fastest - expectedFastest) <= 0.3, qPrintable(QStringLiteral("%1 against %2").arg(fastest).arg(expectedFastest)));
        // All seven times must be printed with decimals, not as whole milliseconds.
        QCOMPARE(QString::fromUtf8(ours.out).count(QRegularExpression(QStringLiteral("time=\\d+\\.\\d+ ms"))), 7);
    }

    // Hop by hop, the probes of a trace answered by the same addresses as
    // traceroute's (or lost, "*"), ending at the same hop; exit 0 exactly
    // when the destination answered.
    void traceAgainstTraceroute_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("maxHops");
        QTest::addColumn<int>("exitCode");
        QTest::newRow("reply") << "dest.orvik.test" << "30" << 0;
        QTest::newRow("silent hop") << "silent.orvik.test" << "30" << 0;
        QTest::newRow("unreachable") << "unreachable.orvik.test" << "30" << 1;
        QTest::newRow("delayed link") << "slow.orvik.test" << "30" << 0;
        // Small hop limits for the black hole and for dark bound how many silent hops both sides
        // try.
        QTest::newRow("black hole") << "blackhole.orvik.test" << "5" << 1;
        QTest::newRow("nothing answers") << "dark.orvik.test" << "3" << 1;
        QTest::newRow("IPv6 reply") << "dest6.orvik.test" << "30" << 0;
        QTest::newRow("IPv6 silent hop") << "silent6.orvik.test" << "30" << 0;
        QTest::newRow("IPv6 unreachable") << "unreachable6.orvik.test" << "30" << 1;
        QTest::newRow("IPv6 delayed link") << "slow6.orvik.test" << "30" << 0;
        QTest::newRow("IPv6 black hole") << "blackhole6.orvik.test" << "5" << 1;
    }

    void traceAgainstTraceroute()
    {
        ORVIK_REQUIRE_LAB();
        QFETCH(QString, host);
        QFETCH(QString, maxHops);
        QFETCH(int, exitCode);
        const QStringList family = host.endsWith("6.orvik.test") ? QStringList{"-6"} : QStringList();
        // -I sends ICMP echo probes, -n prints numeric addresses, -q 3 sends three probes per hop,
        // -w 1,0,0 gives a fixed 1 s wait, and -m sets the hop limit. traceroute must exit 0 on
        // every row, whether or not the destination was reached.
        const TRun tool = runTool(QStringLiteral("traceroute"), family + QStringList{"-I", "-n", "-q", "3", "-w", "1,0,0", "-m", maxHops, host});
        QCOMPARE(tool.exitCode, 0);
        const QList<QStringList> expected = parseTraceroute(tool.out);
        QVERIFY2(!expected.isEmpty(), tool.out.constData());

        const TRun ours = runHeadless(family + QStringList{"--trace", host, "--json", "-W", "0.5", "-m", maxHops}, m_config.path());
        QCOMPARE(ours.exitCode, exitCode);
        QJsonParseError error;
        const QJsonObject doc = QJsonDocument::fromJson(ours.out, &error).object();
        QCOMPARE(error.error, QJsonParseError::NoError);
        // The hop count and each probe's answering address must match exactly.
        QCOMPARE(jsonHops(doc), expected);
        QCOMPARE(doc.value("reached").toBool(), exitCode == 0);
        for (const QJsonValue &hop : doc.value("hops").toArray()) {
            for (const QJsonValue &v : hop.toObject().value("probes").toArray()) {
                const QJsonObject probe = v.toObject();
                // A probe has a time and an ICMP type exactly when it has an address.
                QCOMPARE(probe.value("rtt_ms").isNull(), probe.value("address").isNull());
                QCOMPARE(probe.value("icmp_type").isNull(), probe.value("address").isNull());
            }
        }
    }

    // The text of a trace marks lost probes and unreachable answers as
    // traceroute does.
    void traceText_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("lastLine");
        QTest::newRow("unreachable") << "unreachable.orvik.test"
                                     << " 3  198.51.100.10  T ms !H  T ms !H  T ms !H";
        QTest::newRow("silent hop") << "silent.orvik.test" << " 3  203.0.113.30  T ms  T ms  T ms";
    }

    void traceText()
    {
        ORVIK_REQUIRE_LAB();
        QFETCH(QString, host);
        QFETCH(QString, lastLine);
        const TRun r = runHeadless({"--trace", host, "-W", "0.5"}, m_config.path());
        const QStringList lines = QString::fromUtf8(r.out).trimmed().split(QLatin1Char('\n'));
        // One header line and three hops, as both routes are three hops long.
        QCOMPARE(lines.size(), 4);
        // Times with three decimals become "T" before comparing, so only the layout, the addresses
        // and the !H marks are checked.
        QCOMPARE(QString(lines.last()).replace(QRegularExpression(QStringLiteral("\\d+\\.\\d{3} ms")), QStringLiteral("T ms")),
                 lastLine);
        if (host == QLatin1String("silent.orvik.test"))
            QCOMPARE(lines.at(2), QStringLiteral(" 2  * * *"));
    }

    // The route monitor: one row per hop, both next hops of a balanced
    // path at hop 2, every probe in the samples and counted once; the text
    // gives the same rows. Exit 1 when the host never answered.
    void routeMonitor()
    {
        ORVIK_REQUIRE_LAB();
        // Ten cycles, 0.02 s apart. --samples adds every single probe to the JSON.
        const TRun json = runHeadless({"--trace", "ecmp.orvik.test", "--cycles", "10", "-i", "0.02", "-W", "0.5", "--json",
                                       "--samples"},
                                      m_config.path());
        QCOMPARE(json.exitCode, 0);
        const QJsonObject doc = QJsonDocument::fromJson(json.out).object();
        QVERIFY(doc.value("reached").toBool());
        const QJsonArray hops = doc.value("hops").toArray();
        QCOMPARE(hops.size(), 3);
        QStringList hop2;
        for (const QJsonValue &a : hops.at(1).toObject().value("addresses").toArray())
            hop2 << a.toObject().value("address").toString();
        hop2.sort();
        // Sorted, so the order in which the two next hops were found does not matter.
        QCOMPARE(hop2, QStringList({"198.51.100.10", "198.51.100.18"}));
        // The first hop's address carries its reverse name.
        QCOMPARE(hops.at(0).toObject().value("addresses").toArray().at(0).toObject().value("name").toString(),
                 QStringLiteral("r1.orvik.test"));
        int sent = 0;
        for (const QJsonValue &h : hops) {
            const QJsonObject hop = h.toObject();
            // No probe is lost on this path, and each hop's times must be ordered best, average,
            // worst.
            QCOMPARE(hop.value("received").toInt(), hop.value("sent").toInt());
            QVERIFY(hop.value("best_ms").toDouble() <= hop.value("avg_ms").toDouble());
            QVERIFY(hop.value("avg_ms").toDouble() <= hop.value("worst_ms").toDouble());
            sent += hop.value("sent").toInt();
        }
        // 3 hops × 10 cycles gives at least 30 probes.
        QVERIFY(sent >= 30);
        // Exactly one sample per probe sent.
        QCOMPARE(doc.value("samples").toArray().size(), sent);

        // --output: the hop rows and every cycle's times, both files or none;
        // a samples file that cannot be written is refused before the run.
        QTemporaryDir files;
        const QString saved = files.filePath(QStringLiteral("route.rmd"));
        // route.rmd's samples file, named route.rms in the error, is made a folder so it cannot be
        // written. The run must stop with exit 2 before writing route.rmd. rmdir afterwards lets
        // the next run write both files.
        QVERIFY(QDir().mkdir(RouteMonitorFile::SamplesFileName(saved)));
        const TRun refused = runHeadless({"--trace", "dest.orvik.test", "--cycles", "3", "--output", saved},
                                         m_config.path());
        QCOMPARE(refused.exitCode, 2);
        QVERIFY2(refused.err.contains("route.rms"), refused.err.constData());
        QVERIFY(refused.out.isEmpty() && !QFile::exists(saved));
        QVERIFY(QDir().rmdir(RouteMonitorFile::SamplesFileName(saved)));

        const TRun text = runHeadless({"--trace", "dest.orvik.test", "--cycles", "3", "-i", "0.05", "--output", saved},
                                      m_config.path());
        RouteMonitorFile::TRun run;
        QString error;
        // Reads the saved run back: 3 hops, the last one answered only by the destination under
        // its name, with one timeline entry for each of the 3 cycles.
        QVERIFY2(RouteMonitorFile::Read(saved, &run, &error), qPrintable(error));
        QCOMPARE(run.Hops.size(), 3);
        QCOMPARE(run.Hops.at(2).Addresses, QStringList{"203.0.113.10"});
        QCOMPARE(run.Names.at(2), QStringLiteral("dest.orvik.test"));
        QCOMPARE(run.Timelines.at(2).size(), 3);
        QCOMPARE(text.exitCode, 0);
        const QStringList lines = QString::fromUtf8(text.out).trimmed().split(QLatin1Char('\n'));
        // Five lines: a first line, the column header, then the three hop rows.
        QCOMPARE(lines.size(), 5);
        QVERIFY2(lines.at(1).contains(QRegularExpression("^Hop  Address +Name +Loss% +Sent +Recv +Last +Avg +Best +Worst +StDev +Jitter$")),
                 qPrintable(lines.at(1)));
        // The last row shows "3.", the address and name, 0.0% loss, 3 sent and 3 received, then
        // six times with three decimals for Last through Jitter.
        QVERIFY2(lines.at(4).contains(QRegularExpression("^ 3\\. 203\\.0\\.113\\.10 +dest\\.orvik\\.test +0\\.0% +3 +3( +\\d+\\.\\d{3}){6}$")),
                 qPrintable(lines.at(4)));

        // Nothing answers within 3 hops and short waits, so the exit code is 1.
        const TRun dark = runHeadless({"--trace", "dark.orvik.test", "--cycles", "2", "-W", "0.2", "-m", "3"}, m_config.path());
        QCOMPARE(dark.exitCode, 1);

        // Over IPv6: the destination under its family's key, the routers' IPv6 addresses.
        const TRun six = runHeadless({"--trace", "dest6.orvik.test", "--cycles", "2", "-i", "0.05", "-W", "0.5", "--json"},
                                     m_config.path());
        QCOMPARE(six.exitCode, 0);
        const QJsonObject sixDoc = QJsonDocument::fromJson(six.out).object();
        // The IPv6 destination appears under "ipv6", and the routers along the path under their
        // IPv6 addresses.
        QCOMPARE(sixDoc.value("ipv6").toString(), QStringLiteral("2001:db8:113::10"));
        const QJsonArray sixHops = sixDoc.value("hops").toArray();
        QCOMPARE(sixHops.size(), 3);
        QCOMPARE(sixHops.at(1).toObject().value("addresses").toArray().at(0).toObject().value("address").toString(),
                 QStringLiteral("2001:db8:2::2"));
    }

    // Several hosts at once: one document per host in the order given, each
    // host's pings in order, a name that does not resolve reported in its
    // place and with exit 2; IPv4 and IPv6 hosts mixed. The result file holds
    // every host's rows.
    void manyHostsJson()
    {
        ORVIK_REQUIRE_LAB();
        QTemporaryDir files;
        const QString output = files.filePath(QStringLiteral("run.prd"));
        const QStringList hosts{"dest.orvik.test", "unreachable.orvik.test", "nosuch.orvik.test", "blackhole.orvik.test",
                                "dest6.orvik.test"};
        const TRun r = runHeadless(QStringList{"--ping"} + hosts + QStringList{"-c", "3", "-i", "0.1", "-W", "0.3", "--json", "--output", output},
                                   m_config.path());
        // The unresolvable name makes the exit code 2, yet every other host still runs and is
        // reported.
        QCOMPARE(r.exitCode, 2);
        QVERIFY2(r.err.contains("cannot resolve nosuch.orvik.test"), r.err.constData());
        const QJsonArray docs = QJsonDocument::fromJson(r.out).array();
        QCOMPARE(docs.size(), 5);
        // -1 marks the unresolvable host, which has an error text instead of pings. The
        // unreachable host gets 3 errors, and the black hole gets 0 received and 0 errors.
        const int received[] = {3, 0, -1, 0, 3};
        const int errors[] = {0, 3, -1, 0, 0};
        for (int i = 0; i < 5; ++i) {
            const QJsonObject doc = docs.at(i).toObject();
            QCOMPARE(doc.value("host").toString(), hosts.at(i));
            if (received[i] < 0) {
                QVERIFY(doc.value("error").toString().startsWith(QLatin1String("cannot resolve")));
                continue;
            }
            const QJsonArray pings = doc.value("pings").toArray();
            QCOMPARE(pings.size(), 3);
            for (int k = 0; k < 3; ++k)
                QCOMPARE(pings.at(k).toObject().value("no").toInt(), k + 1);
            QCOMPARE(doc.value("statistics").toObject().value("received").toInt(), received[i]);
            QCOMPARE(doc.value("statistics").toObject().value("errors").toInt(), errors[i]);
        }
        QCOMPARE(docs.at(4).toObject().value("ipv6").toString(), QStringLiteral("2001:db8:113::10"));
        ResultFile::TTableData rows;
        QVERIFY(ResultFile::Read(output, &rows));
        // 12 rows come from the four resolved hosts × 3 pings; the unresolvable host adds none.
        QCOMPARE(rows.Rows.size(), 12);
        QVERIFY(ResultFile::Read(ResultFile::CompanionFileName(output, QStringLiteral(".pra")), &rows));
        // The companion file holds one summary row for each of the four resolved hosts.
        QCOMPARE(rows.Rows.size(), 4);
        // The IPv6 host's summary row: its address in the IPv6 field, the IPv4
        // one empty, no IPv4 class.
        const auto field = [&rows](const QString &name) {
            // Returns the column index whose field has this name, or -1 when there is none.
            for (int i = 0; i < rows.Fields.size(); ++i) {
                if (rows.Fields.at(i).Name == name)
                    return i;
            }
            return -1;
        };
        // Row 3 is the fourth summary row, the IPv6 host's.
        QCOMPARE(rows.Rows.Text(3, field("IPv6Address")), QStringLiteral("2001:db8:113::10"));
        QCOMPARE(rows.Rows.Text(3, field("IPv4Address")), QString());
        QCOMPARE(rows.Rows.Text(3, field("NetworkClass")), QStringLiteral("N/A"));
    }

    // As text, from a targets file: each line prefixed by its host, a host's
    // sequence numbers in order, one summary per host.
    void manyHostsText()
    {
        ORVIK_REQUIRE_LAB();
        QTemporaryDir dir;
        QFile file(dir.filePath(QStringLiteral("targets")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The file mixes a comment line, a blank line, and a host indented with a trailing
        // comment, all of which must be handled.
        file.write("# the lab\ndest.orvik.test\n\n  slow.orvik.test   # delayed\n");
        file.close();
        // Four requests per host, 0.05 s apart.
        const TRun r = runHeadless({"--targets", file.fileName(), "-c", "4", "-i", "0.05"}, m_config.path());
        QCOMPARE(r.exitCode, 0);
        for (const char *host : {"dest.orvik.test", "slow.orvik.test"}) {
            const QString prefix = QString::fromLatin1(host) + QStringLiteral(": ");
            QList<int> sequence;
            int summaries = 0;
            // Lines of both hosts can interleave, so each host's lines are picked out by their
            // prefix.
            for (const QString &line : QString::fromUtf8(r.out).split(QLatin1Char('\n'))) {
                if (!line.startsWith(prefix))
                    continue;
                // Sequence numbers are gathered from reply lines with ttl 62 only. They must come
                // out 1 to 4 in order.
                if (const auto m = QRegularExpression(QStringLiteral("icmp_seq=(\\d+) ttl=62 time=")).match(line); m.hasMatch())
                    sequence << m.captured(1).toInt();
                // The statistics header must appear exactly once per host, behind that host's
                // prefix.
                if (line == prefix + QStringLiteral("--- %1 ping statistics ---").arg(QLatin1String(host)))
                    ++summaries;
            }
            QCOMPARE(sequence, QList<int>({1, 2, 3, 4}));
            QCOMPARE(summaries, 1);
        }
    }

    void interruptPrintsSummary()
    {
        ORVIK_REQUIRE_LAB();
        QProcess p;
        // 1000 pings 100 s apart would outlast the test by far, so the run is interrupted after
        // the first reply.
        startHeadless(p, {"--ping", "dest.orvik.test", "--count", "1000", "--interval", "100"}, m_config.path());
        QVERIFY(p.waitForStarted());
        QByteArray out;
        // Waits for the first reply line, or until 10 s pass without output.
        while (!out.contains("bytes from") && p.waitForReadyRead(10000))
            out += p.readAllStandardOutput();
        QVERIFY(out.contains("bytes from"));
        ::kill(pid_t(p.processId()), SIGINT);
        // SIGINT must end the run normally with exit 0, since a reply came. The summary, including
        // jitter, must still be printed.
        QVERIFY(p.waitForFinished(10000));
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.exitCode(), 0);
        out += p.readAllStandardOutput();
        QVERIFY(out.contains("--- dest.orvik.test ping statistics ---"));
        QVERIFY(out.contains(", jitter "));
    }
};

ORVIK_REGISTER_TEST(TestHeadless)
#include "tst_headless.moc"
