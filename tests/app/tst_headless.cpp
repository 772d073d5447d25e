// The program run from the command line without any display: argument
// errors, a ping run as text and as JSON with its result file, no reply, and
// Ctrl+C ending a run with its summary. Pings go to the routed test lab.
#include "LabGuard.h"
#include "MultiTest.h"
#include "data/ResultFile.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace {

// The program with no display, no Wayland and no platform plugin asked for.
void startHeadless(QProcess &p, const QStringList &arguments, const QString &config)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(QLatin1String(name));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), config);
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(ORVIK_PROGRAM), arguments);
}

} // namespace

class TestHeadless : public QObject {
    Q_OBJECT
    QTemporaryDir m_config;

private slots:
    void badArguments_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("message");
        QTest::newRow("unknown option") << QStringList{"--bogus"} << "Unknown option";
        QTest::newRow("count not a number") << QStringList{"--ping", "dest.orvik.test", "--count", "x"} << "--count";
        QTest::newRow("ttl out of range") << QStringList{"--ping", "dest.orvik.test", "--ttl", "0"} << "--ttl";
        QTest::newRow("no host") << QStringList{"--json"} << "--ping HOST";
        QTest::newRow("both runs") << QStringList{"--ping", "a", "--trace", "b"} << "--ping HOST";
    }

    void badArguments()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, message);
        QProcess p;
        startHeadless(p, arguments, m_config.path());
        QVERIFY(p.waitForFinished(30000));
        QCOMPARE(p.exitCode(), 2);
        const QString err = QString::fromUtf8(p.readAllStandardError());
        QVERIFY2(err.contains(message) && err.contains(QLatin1String("Usage:")), qPrintable(err));
        QVERIFY(p.readAllStandardOutput().isEmpty());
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
        QProcess p;
        startHeadless(p, {"--ping", "127.0.0.1", "--count", "1", "--output", output}, m_config.path());
        QVERIFY(p.waitForFinished(30000));
        QCOMPARE(p.exitCode(), 2);
        const QString err = QString::fromUtf8(p.readAllStandardError());
        QVERIFY2(err.contains(QLatin1String("--output")), qPrintable(err));
        QVERIFY(p.readAllStandardOutput().isEmpty());
        const QStringList left = QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        QCOMPARE(left, what == QLatin1String("companion") ? QStringList{"run.pra"}
                       : what == QLatin1String("missing")   ? QStringList()
                                                            : QStringList{"run.prd"});
        QVERIFY(what == QLatin1String("companion") || what == QLatin1String("missing")
                || !QFileInfo(output).isFile());
    }

    void versionAndHelp()
    {
        QProcess p;
        startHeadless(p, {QStringLiteral("--version")}, m_config.path());
        QVERIFY(p.waitForFinished(30000));
        QCOMPARE(p.exitCode(), 0);
        QCOMPARE(p.readAllStandardOutput(), QByteArray("Orvik Ping 1.0.0.1\n"));
        startHeadless(p, {QStringLiteral("--help")}, m_config.path());
        QVERIFY(p.waitForFinished(30000));
        QCOMPARE(p.exitCode(), 0);
        QVERIFY(p.readAllStandardOutput().startsWith("Usage: OrvikPing --ping HOST"));
    }

    void jsonPing()
    {
        ORVIK_REQUIRE_LAB();
        QTemporaryDir files;
        const QString output = files.filePath(QStringLiteral("run.prd"));
        QProcess p;
        startHeadless(p, {"--ping", "dest.orvik.test", "--count", "3", "--interval", "50", "--json", "--output", output},
                      m_config.path());
        QVERIFY(p.waitForFinished(30000));
        QCOMPARE(p.exitCode(), 0);
        QJsonParseError error;
        const QJsonObject doc = QJsonDocument::fromJson(p.readAllStandardOutput(), &error).object();
        QCOMPARE(error.error, QJsonParseError::NoError);
        QCOMPARE(doc.value("ipv4").toString(), QStringLiteral("203.0.113.10"));
        QCOMPARE(doc.value("dns").toString(), QStringLiteral("dest.orvik.test"));
        const QJsonArray pings = doc.value("pings").toArray();
        QCOMPARE(pings.size(), 3);
        for (int i = 0; i < 3; ++i) {
            const QJsonObject ping = pings.at(i).toObject();
            QCOMPARE(ping.value("no").toInt(), i + 1);
            QVERIFY(ping.value("reply").toBool());
            QVERIFY(ping.value("rtt_ms").isDouble());
        }
        const QJsonObject stats = doc.value("statistics").toObject();
        QCOMPARE(stats.value("sent").toInt(), 3);
        QCOMPARE(stats.value("received").toInt(), 3);
        QVERIFY(stats.value("jitter_ms").isDouble() && stats.value("deviation_ms").isDouble());
        QVERIFY(stats.value("min_ms").toDouble() <= stats.value("avg_ms").toDouble());
        QVERIFY(stats.value("avg_ms").toDouble() <= stats.value("max_ms").toDouble());

        ResultFile::TTableData rows;
        QVERIFY(ResultFile::Read(output, &rows));
        QCOMPARE(rows.Rows.size(), 3);
        QVERIFY(ResultFile::Read(ResultFile::CompanionFileName(output, QStringLiteral(".pra")), &rows));
        QCOMPARE(rows.Rows.size(), 1);
    }

    void noReply()
    {
        ORVIK_REQUIRE_LAB();
        QProcess p;
        startHeadless(p, {"--ping", "blackhole.orvik.test", "--count", "2", "--interval", "0", "--timeout", "200"},
                      m_config.path());
        QVERIFY(p.waitForFinished(30000));
        QCOMPARE(p.exitCode(), 1);
        const QString out = QString::fromUtf8(p.readAllStandardOutput());
        QVERIFY2(out.contains(QLatin1String("Received Packets:\t0")) && out.contains(QLatin1String("Total Timeout:\t2")),
                 qPrintable(out));
    }

    void jsonTrace()
    {
        ORVIK_REQUIRE_LAB();
        QProcess p;
        startHeadless(p, {"--trace", "dest.orvik.test", "--json", "--timeout", "1000"}, m_config.path());
        QVERIFY(p.waitForFinished(120000));
        QCOMPARE(p.exitCode(), 0);
        const QJsonArray hops = QJsonDocument::fromJson(p.readAllStandardOutput()).object().value("hops").toArray();
        QVERIFY(hops.size() >= 3);
        const QJsonObject last = hops.last().toObject();
        QCOMPARE(last.value("ipv4").toString(), QStringLiteral("203.0.113.10"));
        QCOMPARE(last.value("times_ms").toArray().size(), 3);
    }

    void interruptPrintsSummary()
    {
        ORVIK_REQUIRE_LAB();
        QProcess p;
        startHeadless(p, {"--ping", "dest.orvik.test", "--count", "1000", "--interval", "100"}, m_config.path());
        QVERIFY(p.waitForStarted());
        QByteArray out;
        while (!out.contains("Replay from") && p.waitForReadyRead(10000))
            out += p.readAllStandardOutput();
        QVERIFY(out.contains("Replay from"));
        ::kill(pid_t(p.processId()), SIGINT);
        QVERIFY(p.waitForFinished(10000));
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.exitCode(), 0);
        out += p.readAllStandardOutput();
        QVERIFY(out.contains("ORVIK-PING ANALYZE RESULTS"));
        QVERIFY(out.contains("Jitter Average:\t"));
    }
};

ORVIK_REGISTER_TEST(TestHeadless)
#include "tst_headless.moc"
