// The protocol tester's connections against the lab's real servers
// (scripts/testnet.d/proto-lab.sh): HTTP and HTTPS requests with their
// redirects, mail and FTP logins and commands on each TLS mode, certificates
// of an unknown authority refused, passwords masked, time-outs and cancelling.
#include "MultiTest.h"
#include "TcpTestSupport.h"

#include "tcp/ProtocolConnection.h"

#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QTest>
#include <QThread>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

int labPort(int offset)
{
    return qEnvironmentVariableIntValue("ORVIK_PROTO_PORT") + offset;
}

QString labUrl(const QString &path, bool tls = false, int offset = -1)
{
    return QStringLiteral("%1://127.0.0.1:%2%3")
        .arg(tls ? "https" : "http")
        .arg(labPort(offset >= 0 ? offset : tls ? 1 : 0))
        .arg(path);
}

struct TLines {
    QList<TTcpLine> all;
    TLineSink sink = [this](const TTcpLine &l) { all << l; };
    QString text(TTcpPane pane) const
    {
        QStringList out;
        for (const TTcpLine &l : all)
            if (l.Pane == pane)
                out << l.Text;
        return out.join(QLatin1Char('\n'));
    }
    QString everything() const { return text(TTcpPane::Console) + '\n' + text(TTcpPane::Debug); }
};

THttpExchangeRequest request(const QString &url)
{
    THttpExchangeRequest r;
    r.Url = url;
    r.Headers = HttpTesterHeaders();
    r.CaFile = qEnvironmentVariable("ORVIK_PROTO_CA");
    r.MaxRedirects = 5;
    return r;
}

TConnectionSettings smtp(TTlsMode tls, const QString &password)
{
    TConnectionSettings s;
    s.Protocol = TProtocol::SMTP;
    s.Host = QStringLiteral("127.0.0.1");
    s.Port = quint16(labPort(tls == TTlsMode::Implicit ? 5 : 4));
    s.User = qEnvironmentVariable("ORVIK_PROTO_USER");
    s.Password = password;
    s.Tls = tls;
    s.CaFile = qEnvironmentVariable("ORVIK_PROTO_CA");
    s.ReplyTimeoutMs = 5000;
    return s;
}

QString password()
{
    return qEnvironmentVariable("ORVIK_PROTO_PASSWORD");
}

// Every form in which a password could leak: as typed, and inside the
// base64 of the SASL PLAIN and LOGIN answers.
void verifyMasked(const QString &text, const QString &user, const QString &pass)
{
    QVERIFY2(!text.contains(pass), "password in the clear");
    for (const QByteArray &secret :
         {pass.toUtf8().toBase64(), ('\0' + user.toUtf8() + '\0' + pass.toUtf8()).toBase64()})
        QVERIFY2(!text.contains(QString::fromLatin1(secret)), "password in base64");
}

} // namespace

class TestProtocolConnection : public QObject {
    Q_OBJECT
private slots:
    void masking_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("masked");
        QTest::newRow("ftp pass") << "PASS hunter2" << "PASS ****";
        QTest::newRow("pop3 apop") << "APOP tester 0123abcd" << "APOP tester ****";
        QTest::newRow("imap login") << "A002 LOGIN tester hunter2" << "A002 LOGIN tester ****";
        QTest::newRow("imap sasl ir") << "A003 AUTHENTICATE PLAIN AHRlc3Rlcg==" << "A003 AUTHENTICATE PLAIN ****";
        QTest::newRow("smtp sasl ir") << "AUTH PLAIN AHRlc3Rlcg==" << "AUTH PLAIN ****";
        QTest::newRow("http basic") << "GET / HTTP/1.1\nAuthorization: Basic dTpw\nHost: x"
                                    << "GET / HTTP/1.1\nAuthorization: Basic ****\nHost: x";
        QTest::newRow("typed anywhere") << "NOOP my-Secret here" << "NOOP **** here";
        QTest::newRow("ordinary command") << "NOOP" << "NOOP";
    }
    void masking()
    {
        QFETCH(QString, line);
        QTEST(ProtocolLog::Masked(line, QStringLiteral("my-Secret")), "masked");
    }

    // What a server sends is shown and saved as text that cannot act on a
    // terminal or reorder what follows: controls as visible symbols, bidi
    // overrides and invalid UTF-8 as U+FFFD; line breaks and tabs stay.
    void serverTextMadeVisible()
    {
        static const char bytes[] = "220 a\x1b[2Jb\x08" "c\0d\te \xe2\x80\xae" "f\xff\r\n230 next\r\n";
        const QByteArray hostile(bytes, sizeof bytes - 1);
        QCOMPARE(ProtocolLog::Received(hostile, QString()).Text,
                 QStringLiteral("\n<< SERVER RECEIVED ...\n") + QString::fromUtf8("220 a\u241b[2Jb\u2408c\u2400d\te \ufffdf\ufffd\n230 next"));
    }

    // Where a reply ends, fed in pieces as they may come: the piece after
    // which the reply is complete (-1: not yet after the last).
    void replyFraming_data()
    {
        QTest::addColumn<int>("protocol");
        QTest::addColumn<QString>("command");
        QTest::addColumn<QList<QByteArray>>("pieces");
        QTest::addColumn<int>("completeAfter");
        const auto P = [](TProtocol p) { return int(p); };
        QTest::newRow("ftp one line") << P(TProtocol::FTP) << "NOOP" << QList<QByteArray>{"200 OK\r\n"} << 0;
        QTest::newRow("ftp multi-line, line cut between pieces")
            << P(TProtocol::FTP) << "FEAT" << QList<QByteArray>{"211-Features:\r\n MDTM\r", "\n 21", "1 End\r\n"} << 2;
        QTest::newRow("ftp continuation never ends") << P(TProtocol::FTP) << "HELP"
                                                     << QList<QByteArray>{"211-a\r\n", "211-b\r\n", "211 c"} << -1;
        QTest::newRow("smtp final line with nothing after the code")
            << P(TProtocol::SMTP) << "NOOP" << QList<QByteArray>{"250\r\n"} << 0;
        QTest::newRow("smtp blank lines after the final line")
            << P(TProtocol::SMTP) << "NOOP" << QList<QByteArray>{"250 OK\r\n\r\n"} << 0;
        QTest::newRow("imap tagged status") << P(TProtocol::IMAP) << "NOOP"
                                            << QList<QByteArray>{"* 1 EXISTS\r\n", "T1 OK done\r\n"} << 1;
        QTest::newRow("imap other tag") << P(TProtocol::IMAP) << "NOOP" << QList<QByteArray>{"T9 OK done\r\n"} << -1;
        QTest::newRow("imap continuation") << P(TProtocol::IMAP) << "APPEND" << QList<QByteArray>{"+ go ahead\r\n"} << 0;
        QTest::newRow("pop3 one line") << P(TProtocol::POP3) << "STAT" << QList<QByteArray>{"+OK 2 320\r\n"} << 0;
        QTest::newRow("pop3 error to a multi-line command")
            << P(TProtocol::POP3) << "LIST" << QList<QByteArray>{"-ERR no\r\n"} << 0;
        QTest::newRow("pop3 list") << P(TProtocol::POP3) << "LIST"
                                   << QList<QByteArray>{"+OK 2\r\n1 120\r\n", "2 200\r\n.", "\r\n"} << 2;
        QTest::newRow("pop3 list of one message is one line")
            << P(TProtocol::POP3) << "LIST 1" << QList<QByteArray>{"+OK 1 120\r\n"} << 0;
        QTest::newRow("dict text then final status")
            << P(TProtocol::DICT) << "SHOW INFO"
            << QList<QByteArray>{"112 information\r\n250 not final: in text\r\n", ".\r\n250 ok\r\n"} << 1;
    }

    void replyFraming()
    {
        QFETCH(int, protocol);
        QFETCH(QString, command);
        QFETCH(QList<QByteArray>, pieces);
        QFETCH(int, completeAfter);
        TReplyFramer framer(TProtocol(protocol), command, "T1");
        int completed = -1;
        for (int i = 0; i < pieces.size() && completed < 0; ++i)
            if (framer.Add(pieces.at(i)))
                completed = i;
        QCOMPARE(completed, completeAfter);
    }

    // A flood of continuation lines in 16 KiB pieces never ends the reply;
    // its final line does.
    void replyFloodThenEnd()
    {
        TReplyFramer framer(TProtocol::FTP, QStringLiteral("HELP"), QByteArray());
        const QByteArray piece = QByteArray("211-flooding line of an endless reply\r\n").repeated(400);
        for (int i = 0; i < (4 << 20) / piece.size(); ++i)
            QVERIFY(!framer.Add(piece));
        QVERIFY(framer.Add("211 end\r\n"));
    }

    void httpGetPage()
    {
        PROTO_REQUIRE("http");
        TLines lines;
        const THttpExchangeAnswer a = HttpExchange(request(labUrl("/page.html")), lines.sink, nullptr);
        QCOMPARE(a.Error, QString());
        QCOMPARE(a.Status, 200L);
        QVERIFY(a.Body.contains("<p>Lab page</p>"));
        const QString console = lines.text(TTcpPane::Console);
        // Traffic first, then the header block of the answer.
        const int sent = console.indexOf(">> CLIENT SEND ... GET /page.html HTTP/1.1");
        const int received = console.indexOf("<< SERVER RECEIVED ...\nHTTP/1.1 200 OK");
        const int header = console.indexOf(BlockTitle("HEADER INFORMATION").join('\n') + "\n\nHTTP/1.1 200 OK");
        QVERIFY2(sent >= 0 && received > sent && header > received, qPrintable(console));
        QVERIFY(console.contains("User-Agent: Mozilla/5.0 (Windows NT 6.1; WOW64)"));
        QVERIFY(lines.text(TTcpPane::Debug).contains("Connected to 127.0.0.1"));
    }

    // An IPv6 literal in the address: the request goes over IPv6 (a one-shot
    // server on ::1 answers it).
    void httpGetOverIPv6()
    {
        const int listener = socket(AF_INET6, SOCK_STREAM | SOCK_CLOEXEC, 0);
        QVERIFY(listener >= 0);
        sockaddr_in6 local{};
        local.sin6_family = AF_INET6;
        local.sin6_addr = in6addr_loopback;
        if (bind(listener, reinterpret_cast<sockaddr *>(&local), sizeof local) != 0 || listen(listener, 1) != 0) {
            close(listener);
            QSKIP("no IPv6 loopback here");
        }
        socklen_t length = sizeof local;
        getsockname(listener, reinterpret_cast<sockaddr *>(&local), &length);
        QByteArray asked;
        std::thread server([listener, &asked] {
            const int peer = accept(listener, nullptr, nullptr);
            if (peer < 0)
                return;
            char buffer[4096];
            while (!asked.contains("\r\n\r\n")) {
                const ssize_t n = recv(peer, buffer, sizeof buffer, 0);
                if (n <= 0)
                    break;
                asked.append(buffer, n);
            }
            const char answer[] = "HTTP/1.1 200 OK\r\nContent-Length: 4\r\nConnection: close\r\n\r\nsix!";
            send(peer, answer, sizeof answer - 1, MSG_NOSIGNAL);
            close(peer);
        });
        TLines lines;
        const THttpExchangeAnswer a =
            HttpExchange(request(QStringLiteral("http://[::1]:%1/six").arg(ntohs(local.sin6_port))), lines.sink, nullptr);
        server.join();
        close(listener);
        QCOMPARE(a.Error, QString());
        QCOMPARE(a.Status, 200L);
        QCOMPARE(a.Body, QByteArray("six!"));
        QVERIFY2(asked.startsWith("GET /six HTTP/1.1\r\nHost: [::1]:"), asked.constData());
    }

    // The lab's HTTP and HTTPS servers reached over IPv6: a redirect chain
    // followed, and the certificate checked against the address in brackets.
    void labHttpOverIPv6_data()
    {
        QTest::addColumn<bool>("tls");
        QTest::newRow("http") << false;
        QTest::newRow("https") << true;
    }
    void labHttpOverIPv6()
    {
        PROTO_REQUIRE("https");
        QFETCH(bool, tls);
        TLines lines;
        const QString url = QStringLiteral("%1://[::1]:%2/hop/2").arg(tls ? "https" : "http").arg(labPort(tls ? 1 : 0));
        const THttpExchangeAnswer a = HttpExchange(request(url), lines.sink, nullptr);
        QVERIFY2(a.Error.isEmpty(), qPrintable(a.Error));
        QCOMPARE(a.Status, 200L);
        QVERIFY(a.Body.contains("Lab page"));
        QVERIFY2(lines.everything().contains(QStringLiteral("Host: [::1]:%1").arg(labPort(tls ? 1 : 0))),
                 qPrintable(lines.everything()));
    }

    void httpRedirects_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("post");
        QTest::addColumn<int>("redirects");
        QTest::addColumn<QString>("lastMethod");
        QTest::addColumn<bool>("stopped");
        QTest::newRow("three hops") << "/hop/3" << false << 3 << "GET" << false;
        QTest::newRow("303") << "/see-other" << false << 1 << "GET" << false;
        QTest::newRow("post then 302 is a GET") << "/post-moved" << true << 1 << "GET" << false;
        QTest::newRow("loop stopped by the limit") << "/loop" << false << 5 << "GET" << true;
    }
    void httpRedirects()
    {
        PROTO_REQUIRE("http");
        QFETCH(QString, path);
        QFETCH(bool, post);
        QFETCH(int, redirects);
        QFETCH(bool, stopped);
        TLines lines;
        THttpExchangeRequest r = request(labUrl(path));
        r.Post = post;
        const THttpExchangeAnswer a = HttpExchange(r, lines.sink, nullptr);
        QCOMPARE(a.Redirects, redirects);
        const QString console = lines.text(TTcpPane::Console);
        QCOMPARE(console.count("REDIRECT INFORMATION"), redirects);
        for (int i = 1; i <= redirects; ++i)
            QVERIFY(console.contains(QStringLiteral("Redirect No: \t%1\nDestination: \thttp://127.0.0.1:").arg(i)));
        QFETCH(QString, lastMethod);
        QVERIFY(console.lastIndexOf("Method: \t" + lastMethod) > console.lastIndexOf("REDIRECT INFORMATION"));
        if (stopped) {
            QVERIFY2(a.Error.contains("Stopped after 5 redirects"), qPrintable(a.Error));
        } else {
            QCOMPARE(a.Error, QString());
            QVERIFY(a.Body.contains("Lab page"));
            QVERIFY(a.FinalUrl.endsWith("/page.html"));
        }
    }

    void httpPostEcho_data()
    {
        QTest::addColumn<QStringList>("fields");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("fields") << QStringList{"name=Orvik Ping", "q=a&b=c"} << QByteArray("name=Orvik%20Ping&q=a%26b%3Dc");
        QTest::newRow("empty form") << QStringList{} << QByteArray();
    }
    void httpPostEcho()
    {
        PROTO_REQUIRE("http");
        QFETCH(QStringList, fields);
        QFETCH(QByteArray, body);
        THttpExchangeRequest r = request(labUrl("/echo"));
        r.Post = true;
        r.Fields = fields;
        TLines lines;
        const THttpExchangeAnswer a = HttpExchange(r, lines.sink, nullptr);
        QCOMPARE(a.Error, QString());
        QVERIFY2(a.Body.contains("content-type: application/x-www-form-urlencoded\nbody: " + body + "\n"), a.Body);
    }

    void https_data()
    {
        QTest::addColumn<int>("port");
        QTest::addColumn<bool>("verify");
        QTest::addColumn<QString>("error");
        QTest::newRow("test authority") << 1 << true << "";
        QTest::newRow("unknown authority refused") << 2 << true << "SSL peer certificate or SSH remote key was not OK";
        QTest::newRow("unknown authority, verification off") << 2 << false << "";
    }
    void https()
    {
        PROTO_REQUIRE("https");
        QFETCH(int, port);
        QFETCH(bool, verify);
        QFETCH(QString, error);
        THttpExchangeRequest r = request(labUrl("/page.html", true, port));
        r.VerifyPeer = verify;
        TLines lines;
        const THttpExchangeAnswer a = HttpExchange(r, lines.sink, nullptr);
        const QString debug = lines.text(TTcpPane::Debug);
        QVERIFY2(debug.contains("Type: TLSv1.3 (OUT), TLS handshake >> Message: Client hello (1)"), qPrintable(debug));
        if (error.isEmpty()) {
            QCOMPARE(a.Error, QString());
            QVERIFY(a.Body.contains("Lab page"));
        } else {
            // The operator is told why: the certificate problem itself.
            QVERIFY2(a.Error.startsWith(error) && a.Error.contains("unable to get local issuer certificate"),
                     qPrintable(a.Error));
        }
        QCOMPARE(debug.contains("WARNING: TLS certificate verification is off"), !verify);
    }

    void httpLargeBody()
    {
        PROTO_REQUIRE("http");
        THttpExchangeRequest r = request(labUrl("/big"));
        TLines lines;
        const THttpExchangeAnswer a = HttpExchange(r, lines.sink, nullptr);
        QCOMPARE(a.Error, QString());
        QVERIFY(a.BodySize >= 10 * 1024 * 1024);
        QCOMPARE(a.Body.size(), r.MaxBodyShown);
        // The console log echoes a bounded part of the data and says so.
        QVERIFY(lines.text(TTcpPane::Console).size() < 2 * r.MaxTrafficShown);
        QVERIFY(lines.text(TTcpPane::Debug).contains("more bytes of data passed without being echoed"));
    }

    void httpTimeoutAndCancel()
    {
        PROTO_REQUIRE("http");
        TLines lines;
        THttpExchangeRequest r = request(labUrl("/slow/3000"));
        r.TotalTimeoutMs = 300;
        QVERIFY2(HttpExchange(r, lines.sink, nullptr).Error.startsWith("Timeout was reached"), "time-out not told");

        std::atomic_bool cancel{false};
        r.TotalTimeoutMs = 10000;
        std::thread stopper([&cancel] {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            cancel = true;
        });
        const THttpExchangeAnswer a = HttpExchange(r, lines.sink, &cancel);
        stopper.join();
        QCOMPARE(a.Error, QStringLiteral("Cancelled."));
        QVERIFY(a.Body.isEmpty());
    }

    void smtpLogin_data()
    {
        QTest::addColumn<int>("tls");
        QTest::addColumn<bool>("rightPassword");
        QTest::addColumn<bool>("handshake");
        QTest::newRow("plain") << int(TTlsMode::None) << true << false;
        QTest::newRow("plain, wrong password") << int(TTlsMode::None) << false << false;
        QTest::newRow("explicit") << int(TTlsMode::Explicit) << true << true;
        QTest::newRow("required") << int(TTlsMode::Require) << true << true;
        QTest::newRow("implicit") << int(TTlsMode::Implicit) << true << true;
        QTest::newRow("implicit, wrong password") << int(TTlsMode::Implicit) << false << true;
    }
    void smtpLogin()
    {
        PROTO_REQUIRE("smtp");
        QFETCH(int, tls);
        QFETCH(bool, rightPassword);
        QFETCH(bool, handshake);
        const QString pass = rightPassword ? password() : QStringLiteral("Wrong-Pass-77");
        TProtocolConnection connection(smtp(TTlsMode(tls), pass));
        TLines lines;
        const QString error = connection.Connect(lines.sink, nullptr);
        QCOMPARE(error.isEmpty(), rightPassword);
        QCOMPARE(connection.Connected(), rightPassword);
        const QString console = lines.text(TTcpPane::Console);
        QVERIFY2(console.contains("<< SERVER RECEIVED ...\n220 "), qPrintable(console));
        QVERIFY(console.contains(">> CLIENT SEND ... EHLO"));
        QVERIFY(console.contains(">> CLIENT SEND ... AUTH "));
        QCOMPARE(lines.text(TTcpPane::Debug).contains("TLS handshake >> Message: Client hello (1)"), handshake);
        if (TTlsMode(tls) == TTlsMode::Explicit || TTlsMode(tls) == TTlsMode::Require)
            QVERIFY(console.contains(">> CLIENT SEND ... STARTTLS"));
        verifyMasked(lines.everything(), qEnvironmentVariable("ORVIK_PROTO_USER"), pass);
        if (!rightPassword)
            return;

        // One command and its whole reply, multi-line included.
        lines.all.clear();
        QCOMPARE(connection.SendCommand(QStringLiteral("EHLO orvik.test"), lines.sink, nullptr), QString());
        const QString reply = lines.text(TTcpPane::Console);
        QVERIFY2(reply.startsWith(">> CLIENT SEND ... EHLO orvik.test\n\n<< SERVER RECEIVED ...\n250-"), qPrintable(reply));
        QVERIFY(reply.contains("\n250 HELP"));
        QCOMPARE(connection.SendCommand(QStringLiteral("NOOP"), lines.sink, nullptr), QString());
        QVERIFY(lines.text(TTcpPane::Console).endsWith("<< SERVER RECEIVED ...\n250 OK"));
        connection.Disconnect();
        QVERIFY(!connection.Connected());
        QCOMPARE(connection.SendCommand(QStringLiteral("NOOP"), lines.sink, nullptr), QStringLiteral("Not connected."));
    }

    void mailLogin_data()
    {
        QTest::addColumn<QString>("server");
        QTest::addColumn<int>("protocol");
        QTest::addColumn<int>("port");
        QTest::addColumn<int>("tls");
        QTest::addColumn<int>("auth");
        QTest::addColumn<bool>("right");
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("replyEnd");
        QTest::addColumn<QString>("host"); // empty: the lab's IPv4 address
        const int imap = int(TProtocol::IMAP), pop3 = int(TProtocol::POP3);
        const int none = int(TTlsMode::None), expl = int(TTlsMode::Explicit), impl = int(TTlsMode::Implicit);
        const int user = int(TMailAuth::UserPassword), sasl = int(TMailAuth::Sasl), apop = int(TMailAuth::Apop);
        QTest::newRow("imap plain login") << "imap" << imap << 7 << none << user << true << "CAPABILITY" << "T1 OK Capability completed" << QString();
        QTest::newRow("imap wrong password") << "imap" << imap << 7 << none << user << false << "" << "" << QString();
        QTest::newRow("imap starttls sasl") << "imap" << imap << 7 << expl << sasl << true << "NOOP" << "T1 OK NOOP completed" << QString();
        QTest::newRow("imaps") << "imap" << imap << 8 << impl << user << true << "LIST \"\" *" << "T1 OK List completed" << QString();
        QTest::newRow("imaps over IPv6") << "imap" << imap << 8 << impl << user << true << "NOOP" << "T1 OK NOOP completed"
                                         << "::1";
        QTest::newRow("pop3 user/pass") << "pop3" << pop3 << 9 << none << user << true << "CAPA" << "." << QString();
        QTest::newRow("pop3 apop") << "pop3" << pop3 << 9 << none << apop << true << "STAT" << "+OK 0 0" << QString();
        QTest::newRow("pop3 apop wrong") << "pop3" << pop3 << 9 << none << apop << false << "" << "" << QString();
        QTest::newRow("pop3 stls sasl") << "pop3" << pop3 << 9 << expl << sasl << true << "LIST" << "." << QString();
        QTest::newRow("pop3s") << "pop3" << pop3 << 10 << impl << user << true << "NOOP" << "+OK" << QString();
    }
    void mailLogin()
    {
        QFETCH(QString, server);
        ORVIK_REQUIRE(TcpTest::ProtoUp(server), "needs the lab's mail server (run inside scripts/testnet.sh)");
        QFETCH(int, protocol);
        QFETCH(int, port);
        QFETCH(int, tls);
        QFETCH(int, auth);
        QFETCH(bool, right);
        TConnectionSettings s = smtp(TTlsMode(tls), right ? password() : QStringLiteral("Wrong-Pass-77"));
        s.Protocol = TProtocol(protocol);
        s.Port = quint16(labPort(port));
        s.Auth = TMailAuth(auth);
        QFETCH(QString, host);
        if (!host.isEmpty())
            s.Host = host;
        TProtocolConnection connection(s);
        TLines lines;
        const QString error = connection.Connect(lines.sink, nullptr);
        QVERIFY2(error.isEmpty() == right, qPrintable(error));
        QCOMPARE(lines.text(TTcpPane::Debug).contains("TLS handshake >> Message: Client hello (1)"),
                 TTlsMode(tls) != TTlsMode::None);
        if (TMailAuth(auth) == TMailAuth::Apop)
            QVERIFY(lines.text(TTcpPane::Console).contains(">> CLIENT SEND ... APOP tester ****"));
        verifyMasked(lines.everything(), s.User, s.Password);
        if (!right)
            return;
        lines.all.clear();
        QFETCH(QString, command);
        QCOMPARE(connection.SendCommand(command, lines.sink, nullptr), QString());
        const QString console = lines.text(TTcpPane::Console);
        QFETCH(QString, replyEnd);
        QVERIFY2(console.section('\n', -1).startsWith(replyEnd), qPrintable(console));
    }

    void ftp_data()
    {
        QTest::addColumn<int>("port");
        QTest::addColumn<int>("tls");
        QTest::addColumn<QString>("user");
        QTest::addColumn<bool>("right");
        QTest::newRow("anonymous, plain") << 12 << int(TTlsMode::None) << "anonymous" << true;
        QTest::newRow("anonymous, explicit") << 12 << int(TTlsMode::Require) << "anonymous" << true;
        QTest::newRow("anonymous, implicit") << 13 << int(TTlsMode::Implicit) << "anonymous" << true;
        QTest::newRow("user, plain") << 12 << int(TTlsMode::None) << "tester" << true;
        QTest::newRow("user, plain, wrong password") << 12 << int(TTlsMode::None) << "tester" << false;
        QTest::newRow("user, explicit") << 12 << int(TTlsMode::Require) << "tester" << true;
        QTest::newRow("user, implicit, wrong password") << 13 << int(TTlsMode::Implicit) << "tester" << false;
    }
    void ftp()
    {
        PROTO_REQUIRE("ftp");
        QFETCH(int, port);
        QFETCH(int, tls);
        QFETCH(QString, user);
        QFETCH(bool, right);
        const QString pass = right ? password() : QStringLiteral("Wrong-Pass-77");
        TConnectionSettings s = smtp(TTlsMode(tls), pass);
        s.Protocol = TProtocol::FTP;
        s.Port = quint16(labPort(port));
        s.User = user;
        TProtocolConnection connection(s);
        TLines lines;
        const QString error = connection.Connect(lines.sink, nullptr);
        QVERIFY2(error.isEmpty() == right, qPrintable(error));
        QCOMPARE(connection.Connected(), right);
        const QString console = lines.text(TTcpPane::Console);
        QVERIFY2(console.contains(">> CLIENT SEND ... USER " + user + "\n\n<< SERVER RECEIVED ...\n331 "), qPrintable(console));
        QVERIFY(console.contains(">> CLIENT SEND ... PASS ****"));
        QCOMPARE(lines.text(TTcpPane::Debug).contains("TLS handshake >> Message: Client hello (1)"),
                 TTlsMode(tls) != TTlsMode::None);
        verifyMasked(lines.everything(), user, pass);
        if (!right) {
            QVERIFY2(console.contains("<< SERVER RECEIVED ...\n530 Login incorrect."), qPrintable(console));
            QVERIFY2(error.contains("530"), qPrintable(error)); // the operator sees the server's refusal
            return;
        }
        QVERIFY(console.contains("\n230 Login successful."));
        lines.all.clear();
        QCOMPARE(connection.SendCommand(QStringLiteral("CWD pub"), lines.sink, nullptr), QString());
        QVERIFY(lines.text(TTcpPane::Console).endsWith("250 Directory successfully changed."));
        QStringList listing;
        QString folder;
        QCOMPARE(connection.List(false, &listing, &folder, lines.sink, nullptr), QString());
        QCOMPARE(folder, QStringLiteral("/"));
        QCOMPARE(listing.size(), 2);
        QVERIFY(listing.at(0).endsWith(" pub") && listing.at(1).endsWith(" welcome.txt"));
        verifyMasked(lines.everything(), user, pass);
    }

    void dict()
    {
        PROTO_REQUIRE("dict");
        TConnectionSettings s;
        s.Protocol = TProtocol::DICT;
        s.Host = QStringLiteral("127.0.0.1");
        s.Port = quint16(labPort(11));
        s.User = QStringLiteral("Orvik Project"); // the client's name
        TProtocolConnection connection(s);
        TLines lines;
        QCOMPARE(connection.Connect(lines.sink, nullptr), QString());
        QVERIFY2(lines.text(TTcpPane::Console).contains(QRegularExpression(
                     "<< SERVER RECEIVED ...\n220 [^\n]*\n>> CLIENT SEND ... CLIENT Orvik Project\n\n<< SERVER RECEIVED ...\n"
                     "250 ok\n>> CLIENT SEND ... SHOW SERVER\n\n<< SERVER RECEIVED ...\n114 server information\n[\\s\\S]*\n250 ok$")),
                 qPrintable(lines.everything()));
        lines.all.clear();
        QCOMPARE(connection.SendCommand(QStringLiteral("lab"), lines.sink, nullptr), QString());
        const QString console = lines.text(TTcpPane::Console);
        QVERIFY2(console.startsWith(">> CLIENT SEND ... SHOW INFO lab\n\n<< SERVER RECEIVED ...\n112 information for lab"),
                 qPrintable(console));
        lines.all.clear();
        connection.SendCommand(QStringLiteral("nosuchdb"), lines.sink, nullptr);
        QVERIFY(lines.text(TTcpPane::Console).contains("\n550 invalid database"));
    }

    void unknownAuthority_data()
    {
        QTest::addColumn<QString>("server");
        QTest::addColumn<int>("protocol");
        QTest::addColumn<int>("port");
        QTest::addColumn<int>("tls");
        const int smtp = int(TProtocol::SMTP), imap = int(TProtocol::IMAP), pop3 = int(TProtocol::POP3),
                  ftp = int(TProtocol::FTP);
        const int expl = int(TTlsMode::Explicit), impl = int(TTlsMode::Implicit);
        QTest::newRow("smtp starttls") << "smtp" << smtp << 4 << expl;
        QTest::newRow("smtps") << "smtp" << smtp << 5 << impl;
        QTest::newRow("imap starttls") << "imap" << imap << 7 << expl;
        QTest::newRow("imaps") << "imap" << imap << 8 << impl;
        QTest::newRow("pop3 stls") << "pop3" << pop3 << 9 << expl;
        QTest::newRow("pop3s") << "pop3" << pop3 << 10 << impl;
        QTest::newRow("ftp auth tls") << "ftp" << ftp << 12 << expl;
        QTest::newRow("ftps") << "ftp" << ftp << 13 << impl;
    }
    void unknownAuthority()
    {
        // The trusted authorities are another one than the lab's: the
        // server's certificate is refused, the operator is told why, and the
        // login is never sent (an explicit upgrade that fails does not go on
        // in the clear).
        QFETCH(QString, server);
        ORVIK_REQUIRE(TcpTest::ProtoUp(server), "needs the lab's server (run inside scripts/testnet.sh)");
        QFETCH(int, protocol);
        QFETCH(int, port);
        QFETCH(int, tls);
        TConnectionSettings s = smtp(TTlsMode(tls), password());
        s.Protocol = TProtocol(protocol);
        s.Port = quint16(labPort(port));
        s.CaFile = qEnvironmentVariable("ORVIK_PROTO_CA").replace("ca.crt", "stranger-ca.crt");
        QVERIFY(QFile::exists(s.CaFile));
        TProtocolConnection connection(s);
        TLines lines;
        const QString error = connection.Connect(lines.sink, nullptr);
        QVERIFY2(error.contains("SSL certificate problem: unable to get local issuer certificate"), qPrintable(error));
        QVERIFY(!connection.Connected());
        QVERIFY(lines.text(TTcpPane::Debug).contains("TLS handshake >> Message: Client hello (1)"));
        static const QRegularExpression login(QStringLiteral(">> CLIENT SEND ... (\\S+ )?(USER|PASS|AUTH(ENTICATE)? (?!TLS|SSL)|LOGIN|APOP)"));
        QVERIFY2(!lines.text(TTcpPane::Console).contains(login), qPrintable(lines.text(TTcpPane::Console)));
        verifyMasked(lines.everything(), s.User, s.Password);
    }

    void silentServer()
    {
        // The server accepts and never greets: the login wait ends by its
        // time-out, and a raised cancel flag ends it at once.
        PROTO_REQUIRE("http");
        TConnectionSettings s = smtp(TTlsMode::None, password());
        s.Port = quint16(labPort(3));
        s.ReplyTimeoutMs = 400;
        TProtocolConnection connection(s);
        TLines lines;
        QVERIFY2(connection.Connect(lines.sink, nullptr).startsWith("Timeout was reached"), "time-out not told");

        s.ReplyTimeoutMs = 20000;
        TProtocolConnection waiting(s);
        std::atomic_bool cancel{false};
        std::thread stopper([&cancel] {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            cancel = true;
        });
        QCOMPARE(waiting.Connect(lines.sink, &cancel), QStringLiteral("Cancelled."));
        stopper.join();
    }

    void dictDatabaseRefused_data()
    {
        QTest::addColumn<QString>("database");
        QTest::newRow("colon") << "wn:x";
        QTest::newRow("line break") << "wn\r\nQUIT";
        QTest::newRow("space") << "wn all";
        QTest::newRow("empty") << "";
    }
    void dictDatabaseRefused()
    {
        QFETCH(QString, database);
        TConnectionSettings s;
        s.Protocol = TProtocol::DICT;
        s.Host = QStringLiteral("127.0.0.1");
        s.Port = 9; // nothing may be sent at all
        TProtocolConnection connection(s);
        TLines lines;
        QVERIFY(connection.SendCommand(database, lines.sink, nullptr).startsWith("Not a database name"));
        QVERIFY(lines.all.isEmpty());
    }
};

ORVIK_REGISTER_TEST(TestProtocolConnection)
#include "tst_protocolconnection.moc"
