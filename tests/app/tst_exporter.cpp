// The metrics exporter ("OrvikPing --serve"): what it serves of the lab's
// targets, a real Prometheus scraping it, the targets file read again on
// SIGHUP, and bad input (junk lines, a huge file, a port in use, hostile
// HTTP clients).
#include "LabGuard.h"
#include "MultiTest.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QUrl>
#include <QUrlQuery>

#include <csignal>

namespace {

// Answer of httpGet: status stays 0 when nothing could be connected or read, head holds everything
// before the blank line that ends the headers, and body holds everything after it.
struct THttpAnswer {
    int status = 0;
    QByteArray head;
    QByteArray body;
};

// One request with "Connection: close"; the whole answer.
THttpAnswer httpGet(quint16 port, const QByteArray &path, const QByteArray &extraHeaders = {})
{
    THttpAnswer a;
    QTcpSocket s;
    s.connectToHost(QStringLiteral("127.0.0.1"), port);
    if (!s.waitForConnected(5000))
        return a;
    // Each header in extraHeaders must end in "\r\n" itself; the final "\r\n" closes the header
    // block. "Connection: close" makes the server end the connection after its answer, so reading
    // to the close collects the whole answer without parsing Content-Length or chunks.
    s.write("GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n" + extraHeaders + "\r\n");
    QByteArray all;
    // Reads until the server closes or 5 s pass with no data.
    while (s.state() == QAbstractSocket::ConnectedState && s.waitForReadyRead(5000))
        all += s.readAll();
    // A last readAll picks up bytes that arrived together with the close.
    all += s.readAll();
    // Without a blank line indexOf gives -1, so left(-1) returns the whole data as head and body
    // stays empty.
    const qsizetype end = all.indexOf("\r\n\r\n");
    a.head = all.left(end);
    a.body = end < 0 ? QByteArray() : all.mid(end + 4);
    // The status code sits at offsets 9 to 11 of the status line. For example, "HTTP/1.1 404 Not
    // Found" gives 404, and an empty answer gives 0.
    a.status = a.head.mid(9, 3).toInt();
    return a;
}

// "name{labels}" -> value of every sample of an exposition.
QMap<QByteArray, double> samples(const QByteArray &exposition)
{
    QMap<QByteArray, double> m;
    for (const QByteArray &line : exposition.split('\n')) {
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        // Each sample is split at its last space, so `orvik_ping_up{target="a",address="b"} 1`
        // maps the text before the space to 1.0. A key that never appeared reads as 0 through
        // QMap::value, which the polling loops rely on before the first scrape.
        const qsizetype space = line.lastIndexOf(' ');
        m.insert(line.left(space), line.mid(space + 1).toDouble());
    }
    return m;
}

// Builds the key with its labels in a fixed order: target, then address, then any extra labels.
// For example, series("m", "t", "a", ",le=\"+Inf\"") gives m{target="t",address="a",le="+Inf"}.
// Keys are compared as bytes, so the exporter must print labels in this order and spacing.
QByteArray series(const char *name, const char *target, const char *address, const QByteArray &more = {})
{
    return QByteArray(name) + "{target=\"" + target + "\",address=\"" + address + '"' + more + '}';
}

// The system picks a free loopback port. The listener closes when s leaves scope, so the port is
// not held for the caller and is only free as of that moment.
quint16 freePort()
{
    QTcpServer s;
    s.listen(QHostAddress::LocalHost);
    return s.serverPort();
}

// Truncates an existing file, so rewriting the targets file replaces its whole content. A failed
// open fails the test through QVERIFY, which returns from this helper.
void writeFile(const QString &name, const QByteArray &data)
{
    QFile f(name);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(data);
}

// The exporter on a free loopback port; its port once it serves (0 when it
// did not start).
quint16 startExporter(QProcess &p, const QString &targets, const QStringList &more, const QString &config)
{
    // Without DISPLAY the program has no display to open a window on. XDG_CONFIG_HOME points
    // anything the program looks up or stores under the XDG config location at the test's
    // directory.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DISPLAY"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), config);
    p.setProcessEnvironment(env);
    // Port 0 lets the system choose, and the program must print the chosen port on the first line
    // of its standard output.
    p.start(QStringLiteral(ORVIK_PROGRAM), QStringList{"--serve", "127.0.0.1:0", "--targets", targets} + more);
    static const QRegularExpression serving(QStringLiteral("^Serving http://127\\.0\\.0\\.1:(\\d+)/metrics"));
    QByteArray out;
    // Reads until a whole line has arrived, or until 10 s pass without output. The pattern is
    // anchored at the start, so the Serving line has to come first.
    while (!out.contains('\n') && p.waitForReadyRead(10000))
        out += p.readAllStandardOutput();
    const QRegularExpressionMatch m = serving.match(QString::fromUtf8(out));
    return m.hasMatch() ? quint16(m.captured(1).toUInt()) : 0;
}

void stopExporter(QProcess &p)
{
    ::kill(pid_t(p.processId()), SIGTERM);
    // SIGTERM must end the program normally with exit code 0; a process killed by the signal would
    // show CrashExit here.
    QVERIFY(p.waitForFinished(10000));
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    QCOMPARE(p.exitCode(), 0);
}

} // namespace

class TestExporter : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;

private slots:
    // Lab targets as the exposition shows them: replies, unreachable
    // answers and time-outs counted as such, the histogram over the
    // replies, in both formats; a junk line and an unknown name reported
    // and skipped; the page at / lists the targets.
    void metricsOfTheLab()
    {
        ORVIK_REQUIRE_LAB();
        const QString targets = m_dir.filePath(QStringLiteral("lab"));
        // The file's third line, "not a host", is the junk line the later standard error check
        // cites as ":3:". nosuch does not resolve, and the black hole line carries a trailing
        // comment that must be ignored.
        writeFile(targets, "# lab\ndest.orvik.test\nnot a host\nunreachable.orvik.test\nnosuch.orvik.test\n"
                           "blackhole.orvik.test  # drops everything\n");
        QProcess p;
        // As with iputils ping, -i 0.1 sends a request every 0.1 s, and -W 0.3 waits 0.3 s for
        // each answer.
        const quint16 port = startExporter(p, targets, {"-i", "0.1", "-W", "0.3"}, m_dir.path());
        QVERIFY(port);
        const QByteArray dest = series("orvik_ping_sent_total", "dest.orvik.test", "203.0.113.10");
        const QByteArray hole = series("orvik_ping_sent_total", "blackhole.orvik.test", "203.0.113.20");
        THttpAnswer a;
        // Polls up to 100 times, 100 ms apart, until dest has sent at least 5 requests and the
        // black hole at least 2. The empty first answer reads as 0, so at least one scrape always
        // happens.
        for (int i = 0; i < 100 && (samples(a.body).value(dest) < 5 || samples(a.body).value(hole) < 2); ++i) {
            QThread::msleep(100);
            a = httpGet(port, "/metrics");
        }
        QCOMPARE(a.status, 200);
        QVERIFY(a.head.contains("Content-Type: text/plain; version=0.0.4"));
        const QMap<QByteArray, double> m = samples(a.body);
        const double sent = m.value(dest);
        QVERIFY(sent >= 5);
        // dest loses nothing, so its replies, histogram count and +Inf bucket must all equal its
        // sent counter from the same scrape.
        QCOMPARE(m.value(series("orvik_ping_replies_total", "dest.orvik.test", "203.0.113.10")), sent);
        QCOMPARE(m.value(series("orvik_ping_rtt_seconds_count", "dest.orvik.test", "203.0.113.10")), sent);
        QCOMPARE(m.value(series("orvik_ping_rtt_seconds_bucket", "dest.orvik.test", "203.0.113.10", ",le=\"+Inf\"")), sent);
        // The smallest bucket may hold any number of replies up to sent.
        QCOMPARE(m.value(series("orvik_ping_rtt_seconds_bucket", "dest.orvik.test", "203.0.113.10", ",le=\"0.0001\"")) <= sent, true);
        QCOMPARE(m.value(series("orvik_ping_up", "dest.orvik.test", "203.0.113.10")), 1.0);
        // Every request to this target is answered with destination unreachable. So its error
        // counter of that type equals its sent counter, it has no replies, and up is 0.
        const double unreachableSent = m.value(series("orvik_ping_sent_total", "unreachable.orvik.test", "203.0.113.200"));
        QVERIFY(unreachableSent >= 1);
        QCOMPARE(m.value(series("orvik_ping_errors_total", "unreachable.orvik.test", "203.0.113.200", ",type=\"destination_unreachable\"")),
                 unreachableSent);
        QCOMPARE(m.value(series("orvik_ping_replies_total", "unreachable.orvik.test", "203.0.113.200")), 0.0);
        QCOMPARE(m.value(series("orvik_ping_up", "unreachable.orvik.test", "203.0.113.200")), 0.0);
        // The black hole's timeout counter must equal its sent counter from the same scrape.
        QCOMPARE(m.value(series("orvik_ping_errors_total", "blackhole.orvik.test", "203.0.113.20", ",type=\"timeout\"")),
                 m.value(hole));
        // A name that does not resolve gets no series at all.
        QVERIFY(!a.body.contains("nosuch"));

        // With an OpenMetrics Accept header the same data comes in that format. Counter families
        // are typed without the _total suffix, and the exposition must end with "# EOF".
        const THttpAnswer om = httpGet(port, "/metrics", "Accept: application/openmetrics-text; version=1.0.0\r\n");
        QVERIFY(om.head.contains("Content-Type: application/openmetrics-text; version=1.0.0"));
        QVERIFY(om.body.contains("\n# TYPE orvik_ping_sent counter\n"));
        QVERIFY(om.body.endsWith("\n# EOF\n"));

        const THttpAnswer page = httpGet(port, "/");
        QCOMPARE(page.status, 200);
        QVERIFY(page.body.contains("<li>dest.orvik.test</li>") && page.body.contains("<li>blackhole.orvik.test</li>"));
        // Paths other than / and /metrics, such as /other, get 404.
        QCOMPARE(httpGet(port, "/other").status, 404);

        stopExporter(p);
        // Standard error is read only after the process ended, so it holds everything the process
        // wrote.
        const QByteArray err = p.readAllStandardError();
        QVERIFY2(err.contains(QFile::encodeName(targets) + ":3: not a host: not a host (skipped)"), err.constData());
        QVERIFY2(err.contains("cannot resolve nosuch.orvik.test"), err.constData());

        const QString promtool = QStandardPaths::findExecutable(QStringLiteral("promtool"));
        ORVIK_REQUIRE(!promtool.isEmpty(), "needs promtool (Debian package prometheus)");
        QProcess check;
        // promtool check metrics reads an exposition from standard input and exits nonzero on
        // format problems. Here it checks the text-format answer of the polling loop.
        check.start(promtool, {"check", "metrics"});
        check.write(a.body);
        check.closeWriteChannel();
        QVERIFY(check.waitForFinished(30000));
        QVERIFY2(check.exitCode() == 0, check.readAllStandardError().constData());
    }

    // SIGHUP reads the targets file again: a target that went is no longer
    // served, a new one is.
    void reloadOnHangup()
    {
        // Only loopback addresses are used, so this test works without the lab.
        const QString targets = m_dir.filePath(QStringLiteral("reload"));
        writeFile(targets, "127.0.0.1\n");
        QProcess p;
        const quint16 port = startExporter(p, targets, {"-i", "0.1"}, m_dir.path());
        QVERIFY(port);
        QVERIFY(httpGet(port, "/").body.contains("<li>127.0.0.1</li>"));
        writeFile(targets, "127.0.0.2\n");
        ::kill(pid_t(p.processId()), SIGHUP);
        // After the file is rewritten and SIGHUP is sent, the page is polled up to 50 times, 100
        // ms apart. The old target must be gone, not only the new one added.
        QByteArray page;
        for (int i = 0; i < 50 && !page.contains("<li>127.0.0.2</li>"); ++i) {
            QThread::msleep(100);
            page = httpGet(port, "/").body;
        }
        QVERIFY(page.contains("<li>127.0.0.2</li>"));
        QVERIFY(!page.contains("<li>127.0.0.1</li>"));
        stopExporter(p);
    }

    // Refused at the start with a message and exit 2.
    void refused_data()
    {
        QTest::addColumn<QString>("what");
        QTest::addColumn<QString>("message");
        QTest::newRow("targets file past the limit") << "huge" << "larger than";
        QTest::newRow("port in use") << "port" << "Address already in use";
        QTest::newRow("no port") << "address" << "--serve takes [ADDRESS:]PORT";
    }

    void refused()
    {
        QFETCH(QString, what);
        QFETCH(QString, message);
        const QString targets = m_dir.filePath(QStringLiteral("refused"));
        writeFile(targets, "127.0.0.1\n");
        // taken holds a loopback port for the whole row, so the "port" row gets a port that is
        // certainly in use.
        QTcpServer taken;
        QVERIFY(taken.listen(QHostAddress::LocalHost));
        // The other rows use a port that was free a moment before.
        QString serve = QStringLiteral("127.0.0.1:%1").arg(freePort());
        if (what == QLatin1String("huge")) {
            // Opening ReadWrite keeps the one-line content, and resize then extends the file to
            // 100 MiB.
            QFile f(targets);
            QVERIFY(f.open(QIODevice::ReadWrite));
            QVERIFY(f.resize(100 * 1024 * 1024)); // sparse: no 100 MB written
        } else if (what == QLatin1String("port")) {
            serve = QStringLiteral("127.0.0.1:%1").arg(taken.serverPort());
        } else {
            // An address with no port after the colon.
            serve = QStringLiteral("localhost:");
        }
        QProcess p;
        p.start(QStringLiteral(ORVIK_PROGRAM), {"--serve", serve, "--targets", targets});
        QVERIFY(p.waitForFinished(30000));
        // All three rows must be refused at start with exit 2 and the row's text on standard
        // error.
        QCOMPARE(p.exitCode(), 2);
        const QByteArray err = p.readAllStandardError();
        QVERIFY2(err.contains(message.toUtf8()), err.constData());
        // Removes the file so the 100 MiB file does not stay in m_dir; the next row writes its
        // own.
        QFile::remove(targets);
    }

    // A client sending 10 MB of headers and one holding its connection
    // open cost a bounded amount: others are served meanwhile, the first
    // gets an error answer or is closed, the second is closed by the
    // server's time-out.
    void hostileClients()
    {
        const QString targets = m_dir.filePath(QStringLiteral("hostile"));
        writeFile(targets, "127.0.0.1\n");
        QProcess p;
        // No -i or -W here, so the program's own defaults apply.
        const quint16 port = startExporter(p, targets, {}, m_dir.path());
        QVERIFY(port);

        QTcpSocket holder;
        holder.connectToHost(QStringLiteral("127.0.0.1"), port);
        QVERIFY(holder.waitForConnected(5000));
        // The holder sends a request line and one header but never the empty line that ends the
        // headers, so its request stays incomplete. Meanwhile a plain GET from another client must
        // still get 200.
        holder.write("GET /metrics HTTP/1.1\r\nHost: 127.0.0.1\r\n");
        holder.flush();
        QCOMPARE(httpGet(port, "/metrics").status, 200);

        QTcpSocket flooder;
        flooder.connectToHost(QStringLiteral("127.0.0.1"), port);
        QVERIFY(flooder.waitForConnected(5000));
        flooder.write("GET /metrics HTTP/1.1\r\nHost: 127.0.0.1\r\n");
        // Each header line is 1013 bytes (11 + 1000 + 2). The loop writes about 10,350 of them to
        // reach 10 MiB, unless the server closes the connection first.
        const QByteArray header = "X-Padding: " + QByteArray(1000, 'a') + "\r\n";
        QByteArray answer;
        for (int sent = 0; sent < 10 * 1024 * 1024 && flooder.state() == QAbstractSocket::ConnectedState;
             sent += header.size()) {
            flooder.write(header);
            // Waits for the socket to drain when more than 256 KiB are queued. This keeps the
            // local buffer from growing toward 10 MiB and lets the server see the flood as it is
            // written.
            if (flooder.bytesToWrite() > 256 * 1024)
                flooder.waitForBytesWritten(1000);
            // Collects any answer the server sends before closing.
            if (flooder.isOpen())
                answer += flooder.readAll();
        }
        // Drains what is left until the server closes or 5 s pass in silence.
        while (flooder.state() == QAbstractSocket::ConnectedState && flooder.waitForReadyRead(5000))
            answer += flooder.readAll();
        // Passes if the server closed the connection or answered 431. The first 100 bytes of the
        // answer go into the failure message.
        QVERIFY2(flooder.state() != QAbstractSocket::ConnectedState || answer.startsWith("HTTP/1.1 431"),
                 answer.left(100).constData());

        // The server must still answer other clients after the flood.
        QCOMPARE(httpGet(port, "/metrics").status, 200);
        // Closed by the server once idle long enough.
        QVERIFY(holder.state() == QAbstractSocket::UnconnectedState || holder.waitForDisconnected(15000));
        stopExporter(p);
    }

    // A real Prometheus, scraping every second, sees the loss of the lab's
    // lossy link (20 % of the echo requests dropped) through the exporter.
    void prometheusScrapes()
    {
        ORVIK_REQUIRE_LAB();
        const QString prometheus = QStandardPaths::findExecutable(QStringLiteral("prometheus"));
        ORVIK_REQUIRE(!prometheus.isEmpty(), "needs prometheus (Debian package prometheus)");
        const QString targets = m_dir.filePath(QStringLiteral("lossy"));
        writeFile(targets, "lossy.orvik.test\n");
        QProcess exporter;
        // -i 0.05 sends 20 requests a second, about 600 in the 30 s window. So the measured loss
        // of the link's 20 % drop should land near 0.2, and the check allows 0.07 either way.
        const quint16 port = startExporter(exporter, targets, {"-i", "0.05", "-W", "0.5"}, m_dir.path());
        QVERIFY(port);

        QTemporaryDir data;
        const QString config = data.filePath(QStringLiteral("prometheus.yml"));
        // Prometheus scrapes the exporter's chosen port and evaluates every second.
        writeFile(config, QStringLiteral("global:\n  scrape_interval: 1s\n  evaluation_interval: 1s\n"
                                         "scrape_configs:\n  - job_name: orvik\n    static_configs:\n"
                                         "      - targets: ['127.0.0.1:%1']\n")
                              .arg(port)
                              .toUtf8());
        // Prometheus's own HTTP API gets a separate free port, which the query is sent to.
        const quint16 apiPort = freePort();
        QProcess server;
        server.setProcessChannelMode(QProcess::MergedChannels);
        server.start(prometheus, {"--config.file=" + config, "--storage.tsdb.path=" + data.filePath(QStringLiteral("tsdb")),
                                  QStringLiteral("--web.listen-address=127.0.0.1:%1").arg(apiPort)});
        QVERIFY(server.waitForStarted());

        // toEncoded below drops scheme and host, leaving only the path and encoded query that
        // httpGet sends.
        QUrl url(QStringLiteral("http://127.0.0.1/api/v1/query"));
        QUrlQuery query;
        query.addQueryItem(QStringLiteral("query"),
                           QStringLiteral("1 - rate(orvik_ping_replies_total[30s]) / rate(orvik_ping_sent_total[30s])"));
        url.setQuery(query);
        const QByteArray path = url.toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority);
        // 30 s of scrapes fill the rate's window.
        QThread::sleep(33);
        const THttpAnswer a = httpGet(apiPort, path);
        // Both processes are stopped before the checks, so a failing check does not leave them
        // running.
        server.terminate();
        server.waitForFinished(10000);
        stopExporter(exporter);
        QCOMPARE(a.status, 200);
        const QJsonArray result = QJsonDocument::fromJson(a.body).object().value("data").toObject().value("result").toArray();
        // One target and one job give exactly one series.
        QCOMPARE(result.size(), 1);
        const double loss = result.at(0).toObject().value("value").toArray().at(1).toString().toDouble();
        QVERIFY2(qAbs(loss - 0.2) <= 0.07, qPrintable(QString::number(loss)));
    }
};

ORVIK_REGISTER_TEST(TestExporter)
#include "tst_exporter.moc"
