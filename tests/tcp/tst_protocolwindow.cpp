// The protocol tester through the TCP monitor window, offscreen: the mode
// menu and its panels, HTTP GET and POST into the console and their
// verdicts, SMTP, POP3, IMAP and DICT sessions against the lab's servers
// (login types, an SMTP message, commands typed while one runs), Disconnect
// in the middle of a login and of a reply, and the result record.
#include "MultiTest.h"
#include "TcpTestSupport.h"
#include "WindowControl.h"

#include "data/ResultTable.h"
#include "widgets/IndicatorLamp.h"
#include "widgets/RichTextPane.h"
#include "tcp/ProtocolTester.h"
#include "tcp/TCPMonitorUnit.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QRegularExpression>
#include <QTest>
#include <QTextBlock>
#include <QElapsedTimer>
#include <QTimer>
#include <QToolButton>
#include <arpa/inet.h>
#include <atomic>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

// The window under test; every helper below reaches its controls through it, so they all act on
// whichever form the TCPMonitorForm holder currently yields.
TTCPMonitorForm *F()
{
    return TCPMonitorForm;
}

// Looks up a control of the window by its object name, cast to T; the typed helpers below are thin
// wrappers over this one lookup.
template <class T = QWidget>
T *control(const char *name)
{
    return FindControl<T>(F(), name);
}

QLineEdit *edit(const char *name)
{
    return control<QLineEdit>(name);
}

// The whole text of a rich-text pane, so a check can search the console or debug output as plain
// text.
QString text(const char *memo)
{
    return control<TRichTextPane>(memo)->Text();
}

// Triggering a checkable menu action flips its checked state as a click on the item would, so
// choosing an item that is already checked unchecks it; the modes test relies on this to reset
// every mode.
void choose(const char *item)
{
    control<QAction>(item)->trigger();
}

// The list order is fixed, so the result can be compared with an exact QStringList no matter in
// which order the items were checked.
QStringList checkedItems()
{
    QStringList out;
    for (const char *name : {"HTTPprotocolGET", "HTTPProtocolPOST", "FTPprotocol", "SMTPprotocol", "POP3protocol",
                             "IMAPprotocol", "DICTprotocol"})
        if (control<QAction>(name)->isChecked())
            out << name;
    return out;
}

// Each lab server listens at the base port from ORVIK_PROTO_PORT plus an offset; with a base of
// 20000, offset 5 gives "20005". qEnvironmentVariableIntValue yields 0 when the variable is unset
// or not a number.
QString lab(int offset)
{
    return QString::number(qEnvironmentVariableIntValue("ORVIK_PROTO_PORT") + offset);
}

// An entry of a list chosen with the arrow keys, as the operator does (the
// list is moved off the entry first, so that choosing it always counts).
void pick(const char *list, int index)
{
    auto *c = control<QComboBox>(list);
    // The neighbour entry the list is first moved to: for index 2 it is 1, so the keys bring the
    // list to 1 and a final Down lands on 2; for index 0 it is 1 and a final Up lands on 0. The
    // list therefore needs an entry next to the one wanted.
    const int away = index > 0 ? index - 1 : index + 1;
    while (c->currentIndex() > away)
        QTest::keyClick(c, Qt::Key_Up);
    while (c->currentIndex() < away)
        QTest::keyClick(c, Qt::Key_Down);
    // The last key always changes the current index, so the change is reported even when the list
    // already sat on the wanted entry; the compare proves that the keys landed where intended.
    QTest::keyClick(c, index > away ? Qt::Key_Down : Qt::Key_Up);
    QCOMPARE(c->currentIndex(), index);
}

// A real mouse click, so the button's own signal path runs instead of a direct call of the
// action's slot.
void click(const char *button)
{
    QTest::mouseClick(control<QToolButton>(button), Qt::LeftButton);
}

// The colour of the first line holding text in the memo.
QColor colorOf(const char *memo, const QString &needle)
{
    // Flushed first so that text still waiting in the pane is in the document before its blocks
    // are searched.
    control<TRichTextPane>(memo)->Flush();
    for (QTextBlock b = control<TRichTextPane>(memo)->document()->begin(); b.isValid(); b = b.next())
        if (b.text().contains(needle))
            return b.begin().fragment().charFormat().foreground().color();
    // An invalid QColor when no block holds the needle, which fails any QCOMPARE against a real
    // colour.
    return {};
}

// An FTP server on the loopback that logs anyone in and answers STAT with
// "211-" lines that never end, until the client goes; other commands get
// "200". It serves one connection, on a thread of its own.
class TFloodServer {
public:
    TFloodServer()
    {
        // Bound to port 0 on the loopback so the system picks a free port; getsockname then reads
        // the chosen port back.
        m_listen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof a;
        // On any failure the constructor returns with m_port still 0 and no thread started, which
        // the flood test checks through Port().
        if (::bind(m_listen, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0 || ::listen(m_listen, 1) != 0
            || ::getsockname(m_listen, reinterpret_cast<sockaddr *>(&a), &size) != 0)
            return;
        m_port = ntohs(a.sin_port);
        // The thread is started last, after m_listen and m_port are set, because serve reads the
        // listening socket at once.
        m_thread = std::thread([this] { serve(); });
    }
    // The shutdowns come before the join: they make a blocked accept4, recv or send on the serving
    // thread return, so the join can finish even while the endless reply is still being sent.
    ~TFloodServer()
    {
        ::shutdown(m_listen, SHUT_RDWR);
        // m_client is read once into c, since the serving thread may set it back to -1 at any
        // moment.
        if (const int c = m_client; c >= 0)
            ::shutdown(c, SHUT_RDWR);
        if (m_thread.joinable())
            m_thread.join();
        ::close(m_listen);
    }
    quint16 Port() const { return m_port; }
    // Bytes of the endless reply handed to send so far, read by the test thread while the server
    // thread adds to it, hence the atomic.
    qint64 Sent() const { return m_sent; }

private:
    void serve()
    {
        // Only one connection is ever accepted; if accept4 fails, for example because the
        // destructor shut the socket down, the thread just ends.
        const int c = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
        if (c < 0)
            return;
        // Published so the destructor can shut the client socket down and wake a blocking send or
        // recv.
        m_client = c;
        // MSG_NOSIGNAL keeps a send to a peer that has gone from raising SIGPIPE; the lambda
        // reports false once a send fails, which is what ends the flood.
        const auto say = [c](const QByteArray &line) { return ::send(c, line.constData(), line.size(), MSG_NOSIGNAL) > 0; };
        say("220 flood lab\r\n");
        QByteArray in;
        char buffer[512];
        // Received bytes pile up in the buffer, and each complete CRLF-terminated line is handled
        // and then removed, so a command split across two recv calls is still seen whole.
        for (qint64 n; (n = ::recv(c, buffer, sizeof buffer, 0)) > 0;) {
            in.append(buffer, n);
            for (qsizetype end; (end = in.indexOf("\r\n")) >= 0; in.remove(0, end + 2)) {
                // Only the first space-separated word counts, upper-cased, so "stat" and "STAT
                // now" both start the flood.
                const QByteArray verb = in.left(end).split(' ').first().toUpper();
                if (verb == "USER")
                    say("331 password please\r\n");
                else if (verb == "PASS")
                    say("230 logged in\r\n");
                else if (verb == "PWD")
                    say("257 \"/\"\r\n");
                else if (verb != "STAT")
                    say("200 ok\r\n");
                else
                    for (const QByteArray flood = QByteArray("211-flooding line of an endless reply\r\n").repeated(1600);
                         say(flood);)
                        m_sent += flood.size();
            }
        }
        // Cleared before the close so the destructor no longer shuts down a descriptor number that
        // may be reused.
        m_client = -1;
        ::close(c);
    }

    int m_listen = -1;
    // Written by the serving thread and read by the destructor on the test thread, hence atomic.
    std::atomic_int m_client{-1};
    quint16 m_port = 0;
    std::atomic<qint64> m_sent{0};
    std::thread m_thread;
};

} // namespace

// Each slot drives the window as an operator would and checks the panels, memos, lamps, labels and
// saved record; init and cleanup bracket every slot so each starts with the window shown and no
// connection open.
class TestProtocolWindow : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // The window is built only through this factory, and cleanupTestCase deletes the instance
        // it created.
        TCPMonitorForm.SetFactory([] { return new TTCPMonitorForm; });
        // The CA file the protocol tester trusts; mailVerdicts changes this same field for one row
        // and puts it back.
        F()->Controller()->Protocols()->CaFile = qEnvironmentVariable("ORVIK_PROTO_CA");
        // A reply time-out of 5 s for every session here; smtpMessage checks that its lines finish
        // well inside this time.
        F()->Controller()->Protocols()->ReplyTimeoutMs = 5000;
    }
    void cleanupTestCase()
    {
        delete TCPMonitorForm.Created();
        TCPMonitorForm.Reset();
    }
    void init() { F()->show(); }
    // Disconnecting and unticking "Clear results" after every slot keeps one test's session and
    // clearing from leaking into the next.
    void cleanup()
    {
        F()->DisconnectActionExecute();
        control<QCheckBox>("ClearTCPResults")->setChecked(false);
        // Hidden here and shown again by init, and each show resets the modes, which the modes
        // test expects on entry.
        F()->hide();
    }

    void modes()
    {
        // Hidden until a mode is chosen (every show resets the modes).
        for (const char *panel : {"HttpGetPanel", "ConnectPanel", "CommandPanel", "TLSPanel", "HttpPostPanel"})
            QVERIFY2(control(panel)->isHidden(), panel);
        // With no mode chosen the status label reads "N/A".
        QCOMPARE(control<QLabel>("StatusLabel")->text(), QStringLiteral("N/A"));

        // POP3 with "Using SSL": 995, unticked 110, ticked again 995.
        choose("POP3protocol");
        // Choosing POP3 comes with "Using SSL" ticked, so the port edit starts at 995; each click
        // on the box switches between 110 and 995.
        QCOMPARE(edit("ConsolePortEdit")->text(), QStringLiteral("995"));
        control<QCheckBox>("UsingSSL")->click();
        QCOMPARE(edit("ConsolePortEdit")->text(), QStringLiteral("110"));
        control<QCheckBox>("UsingSSL")->click();
        QCOMPARE(edit("ConsolePortEdit")->text(), QStringLiteral("995"));

        // SMTP then POP3: only POP3 checked, the mail panel with POP3's entries.
        choose("SMTPprotocol");
        // The authentication list is shared by the mail modes and refilled on each switch: under
        // SMTP its current entry is " Default identification", and after POP3 it holds three
        // entries starting from " Using a user password".
        QCOMPARE(control<QComboBox>("POP3AuthType")->currentText(), QStringLiteral(" Default identification"));
        choose("POP3protocol");
        // Choosing another mode unchecks the previous one, so only one protocol item is ever
        // checked at a time.
        QCOMPARE(checkedItems(), QStringList{"POP3protocol"});
        QVERIFY(control("TLSPanel")->isVisible());
        QCOMPARE(control<QComboBox>("POP3AuthType")->count(), 3);
        QCOMPARE(control<QComboBox>("POP3AuthType")->currentText(), QStringLiteral(" Using a user password"));
        QCOMPARE(control<QComboBox>("POP3TLSList")->currentText(), QStringLiteral(" Use Implicit TLS"));
        QCOMPARE(control<QLabel>("StatusLabel")->text(), QStringLiteral("POP3 mode ... "));

        // The checked FTP item clicked again: every mode reset.
        choose("FTPprotocol");
        QCOMPARE(edit("ConsolePortEdit")->text(), QStringLiteral("21"));
        QVERIFY(control("ConnectPanel")->isVisible() && control("TLSPanel")->isHidden());
        // A second trigger of the checked FTP item unchecks it and hides the connect and command
        // panels, leaving no mode checked.
        choose("FTPprotocol");
        QVERIFY(checkedItems().isEmpty());
        QVERIFY(control("ConnectPanel")->isHidden() && control("CommandPanel")->isHidden());

        // POST mode: address bar and body editor; an address without "http" is not requested.
        choose("HTTPProtocolPOST");
        QVERIFY(control("HttpGetPanel")->isVisible() && control("HttpPostPanel")->isVisible());
        QCOMPARE(edit("AddressEdit")->text(), QStringLiteral("http://"));
        QCOMPARE(edit("PortEdit")->text(), QStringLiteral("80"));
        edit("AddressEdit")->setText("example.test/page");
        F()->HtmlGetActionExecute();
        QCOMPARE(edit("AddressEdit")->text(), QStringLiteral("http://"));
        QVERIFY(!F()->Controller()->Protocols()->Busy());

        // Connect with an empty host does nothing at all.
        choose("SMTPprotocol");
        // With an empty host edit Connect starts nothing: the tester is not busy and the process
        // lamp stays dark.
        F()->ConnectActionExecute();
        QVERIFY(!F()->Controller()->Protocols()->Busy());
        QVERIFY(!control<TIndicatorLamp>("ProcessIndicator")->isLit());
    }

    void httpGetRedirects()
    {
        // Skips the test when the lab's HTTP server is not reachable.
        PROTO_REQUIRE("http");
        choose("HTTPprotocolGET");
        edit("AddressEdit")->setText("http://127.0.0.1:" + lab(0) + "/hop/3");
        // The port edit is set to a different value on purpose: the request follows the port in
        // the URL, while the saved record takes the edit's 8080.
        edit("PortEdit")->setText("8080"); // the URL decides the port
        F()->HtmlGetActionExecute();
        // The request over, and everything it wrote in the console.
        QTRY_VERIFY_WITH_TIMEOUT(!F()->Controller()->Protocols()->Busy() && text("ConsoleMemo").contains("</html>"),
                                 10000);
        // The path /hop/3 makes the lab server redirect three times before the final page, so the
        // console holds exactly three redirect blocks, and the result block comes after the third
        // one.
        const QString console = text("ConsoleMemo");
        QCOMPARE(console.count("REDIRECT INFORMATION"), 3);
        const int lastRedirect = console.indexOf("Redirect No: \t3");
        const int result = console.indexOf("SERVER HTTP PROTOCOL GET RESULT");
        QVERIFY2(lastRedirect > 0 && result > lastRedirect,
                 qPrintable(QStringLiteral("%1 %2\n").arg(lastRedirect).arg(result) + console.right(2500)));
        // Headers are printed for the final answer, between the last redirect and the result
        // block.
        QVERIFY(console.indexOf("HEADER INFORMATION", lastRedirect) < result);
        QCOMPARE(colorOf("ConsoleMemo", "SERVER HTTP PROTOCOL GET RESULT"), QColor(0x80, 0x80, 0x00));
        QCOMPARE(colorOf("ConsoleMemo", "REDIRECT INFORMATION"), QColor(0x80, 0x80, 0xC0));
        QCOMPARE(colorOf("ConsoleMemo", "HEADER INFORMATION"), QColor(0xA0, 0xA0, 0xA4));
        QCOMPARE(colorOf("ConsoleMemo", ">> CLIENT SEND ... GET /hop/3"), QColor(0x00, 0x80, 0x80));
        // Each debug line starts with a bracketed timestamp in the form "[ dd/mm/yyyy  time ms ]"
        // followed by a tab.
        QVERIFY(text("DebugMemo").contains(QRegularExpression("\\[ \\d\\d/\\d\\d/\\d{4}  [\\d:]+ ms \\]\\tConnected to 127.0.0.1")));

        // The record carries the URL and the port edit's number.
        F()->AddRTFToDBActionExecute();
        TResultTable *t = F()->Controller()->Results();
        QCOMPARE(t->FieldValue("URLAddress").toString(), "http://127.0.0.1:" + lab(0) + "/hop/3");
        QCOMPARE(t->FieldValue("PortNo").toInt(), 8080);
        QVERIFY(QString::fromUtf8(t->FieldValue("Results").toByteArray()).contains("SERVER HTTP PROTOCOL GET RESULT"));
    }

    void httpPostAndLargeBody()
    {
        PROTO_REQUIRE("http");
        choose("HTTPProtocolPOST");
        edit("AddressEdit")->setText("http://127.0.0.1:" + lab(0) + "/echo");
        // A body with a tab and a line break: the echo shows it sent as form fields, the break
        // turning into "&" and the tab into "%09".
        control<QTextEdit>("PostCommandEdit")->setPlainText("name=Orvik\ttab\nmode=test");
        // F9 pressed inside the post editor sends the POST; the check after the reply makes sure
        // it did not start a scan as well.
        QTest::keyClick(control<QTextEdit>("PostCommandEdit"), Qt::Key_F9);
        QTRY_VERIFY_WITH_TIMEOUT(text("ConsoleMemo").contains("SERVER HTTP PROTOCOL POST RESULT"), 10000);
        QVERIFY(text("ConsoleMemo").contains("body: name=Orvik%09tab&mode=test"));
        QVERIFY(!F()->Controller()->IsScanning()); // F9 here posts; it does not scan

        choose("HTTPprotocolGET");
        edit("AddressEdit")->setText("http://127.0.0.1:" + lab(0) + "/big");
        F()->HtmlGetActionExecute();
        // The /big answer is longer than the console keeps, so the console ends with a note on the
        // bytes not shown; the pane then holds exactly LineLimit lines, and count('\n') + 1 counts
        // them.
        QTRY_VERIFY_WITH_TIMEOUT(text("ConsoleMemo").contains("more bytes of the answer not shown"), 20000);
        // The answer is longer than the console keeps: its newest lines stay.
        QCOMPARE(text("ConsoleMemo").count('\n') + 1, control<TRichTextPane>("ConsoleMemo")->LineLimit());
    }

    void httpVerdict_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("status"); // StatusLabel, a pattern
        QTest::addColumn<bool>("open");
        QTest::addColumn<QString>("caption");
        // Each row gives the URL, a pattern for the status label, whether the page opened, and the
        // caption the result label must show; lab ports 0, 2 and 1 serve plain HTTP, HTTPS with an
        // unknown authority, and HTTPS with a redirect.
        QTest::newRow("not found") << "http://127.0.0.1:" + lab(0) + "/missing"
                                   << "^Request failed: HTTP error 404 from http://127.0.0.1:\\d+/missing$" << false << "HTTP Error";
        QTest::newRow("unknown authority") << "https://127.0.0.1:" + lab(2) + "/page.html"
                                           << "^Request failed: .*SSL certificate problem: unable to get local issuer certificate"
                                           << false << "HTTP Error";
        QTest::newRow("found, after a redirect") << "https://127.0.0.1:" + lab(1) + "/hop/1"
                                                 << "^HTTP 200 from https://127.0.0.1:\\d+/page.html$" << true << "Test result";
    }
    void httpVerdict()
    {
        // The outcome of a request shows where those of the connections do:
        // the status line, the "Test result" lamp and its caption.
        PROTO_REQUIRE("https");
        QFETCH(QString, url);
        QFETCH(QString, status);
        QFETCH(bool, open);
        QFETCH(QString, caption);
        choose("HTTPprotocolGET");
        edit("AddressEdit")->setText(url);
        click("HtmlGetButton");
        QTRY_VERIFY_WITH_TIMEOUT(!F()->Controller()->Protocols()->Busy(), 10000);
        const QString shown = control<QLabel>("StatusLabel")->text();
        QVERIFY2(shown.contains(QRegularExpression(status)), qPrintable(shown));
        auto *lamp = control<TIndicatorLamp>("TestResult");
        // The result lamp is lit in every row; it is dimmed when the request failed and bright
        // when it succeeded.
        QVERIFY(lamp->isLit());
        QCOMPARE(lamp->isDimmed(), !open);
        QCOMPARE(control<QLabel>("TestResultsLabel")->text(), caption);
        QCOMPARE(text("ConsoleMemo").contains("SERVER HTTP PROTOCOL GET RESULT"), open);
        const QString pictures = qEnvironmentVariable("ORVIK_PICTURES");
        // When ORVIK_PICTURES names a folder, failing rows are saved as pictures named from the
        // data tag with spaces turned into hyphens, e.g. "tcp-protocol-http-not-found.png".
        if (!pictures.isEmpty() && !open)
            F()->grab().save(pictures + "/tcp-protocol-http-" + QString(QTest::currentDataTag()).replace(' ', '-') + ".png");
    }

    void smtpSession_data()
    {
        QTest::addColumn<bool>("right");
        QTest::newRow("right password") << true;
        QTest::newRow("wrong password") << false;
    }
    void smtpSession()
    {
        PROTO_REQUIRE("smtp");
        QFETCH(bool, right);
        choose("SMTPprotocol");
        // With "Clear results" ticked, the console is emptied before each command, which the NOOP
        // check below uses.
        control<QCheckBox>("ClearTCPResults")->setChecked(true);
        const QString password = right ? qEnvironmentVariable("ORVIK_PROTO_PASSWORD") : QStringLiteral("Wrong-Pass-77");
        edit("ConsoleHostEdit")->setText("127.0.0.1");
        // Lab port 5 is the SMTP server with implicit TLS, matching the port "Using SSL" would
        // pick.
        edit("ConsolePortEdit")->setText(lab(5)); // implicit TLS, as "Using SSL" chose
        edit("ConsoleUserEdit")->setText(qEnvironmentVariable("ORVIK_PROTO_USER"));
        edit("ConsolePasswordEdit")->setText(password);
        F()->ConnectActionExecute();
        // The process lamp lights as soon as Connect starts the login, before any reply arrives.
        QVERIFY(control<TIndicatorLamp>("ProcessIndicator")->isLit());
        QTRY_VERIFY_WITH_TIMEOUT(!F()->Controller()->Protocols()->Busy(), 10000);
        const QString debug = text("DebugMemo");
        QVERIFY(text("ConsoleMemo").startsWith("Host: \t127.0.0.1\nPort: \t" + lab(5)));
        QVERIFY(debug.contains("TLS handshake >> Message: Client hello (1)"));
        // The password must not appear in clear text in either memo, for the right password or the
        // wrong one.
        QVERIFY(!debug.contains(password) && !text("ConsoleMemo").contains(password));
        // A refused login leaves the Connect button shown and ends this row after checking the red
        // verdict and the "SMTP Error" caption.
        if (!right) {
            QCOMPARE(colorOf("DebugMemo", ">> Check the SMTP server settings."), QColor(0xFF, 0x42, 0x42));
            QCOMPARE(control<QLabel>("TestResultsLabel")->text(), QStringLiteral("SMTP Error"));
            QVERIFY(control("ConnectButton")->isVisible());
            return;
        }
        QCOMPARE(colorOf("DebugMemo", ">> SMTP server is configured correctly."), QColor(0x00, 0xB3, 0x2D));
        QCOMPARE(control<QLabel>("TestResultsLabel")->text(), QStringLiteral("SMTP is active"));
        QCOMPARE(control<QLabel>("StatusLabel")->text(), QStringLiteral("Connected to 127.0.0.1"));
        QVERIFY(control("DisconnectButton")->isVisible() && control("ConnectButton")->isHidden());
        QVERIFY(control<TIndicatorLamp>("ConnectIndicator")->isLit());

        edit("CommandEdit")->setText("NOOP");
        QTest::keyClick(edit("CommandEdit"), Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(text("ConsoleMemo").contains("<< SERVER RECEIVED ...\n250 OK"), 5000);
        // The console begins with the NOOP line, because "Clear results" emptied it when the
        // command was sent.
        QVERIFY(text("ConsoleMemo").startsWith(">> CLIENT SEND ... NOOP")); // "Clear results" emptied it first

        F()->DisconnectActionExecute();
        // Disconnect changes the status to "Disconnect from" the host, shows Connect again and
        // turns the connect lamp off.
        QCOMPARE(control<QLabel>("StatusLabel")->text(), QStringLiteral("Disconnect from 127.0.0.1"));
        QVERIFY(control("ConnectButton")->isVisible());
        QVERIFY(!control<TIndicatorLamp>("ConnectIndicator")->isLit());
    }

    void mailVerdicts_data()
    {
        QTest::addColumn<QString>("server");
        QTest::addColumn<QString>("item");
        QTest::addColumn<int>("port");
        QTest::addColumn<bool>("right");
        QTest::addColumn<QString>("verdict");
        QTest::addColumn<QColor>("color");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<bool>("labAuthority");
        QTest::addColumn<QString>("why");
        // The two verdict colours used below: good for a working server, bad for a failed login or
        // a failed certificate check.
        const QColor good(0x00, 0xB3, 0x2D), bad(0xFF, 0x42, 0x42);
        // Lab port 10 is POP3 over TLS and port 8 is IMAP over TLS; the last row keeps the right
        // password but trusts another CA, so only the certificate check can fail.
        QTest::newRow("pop3s") << "pop3" << "POP3protocol" << 10 << true << "<< POP3 server is configured correctly." << good << "POP3 server" << true << "";
        QTest::newRow("pop3s wrong") << "pop3" << "POP3protocol" << 10 << false << "<< Check the POP3 server settings." << bad << "POP3 Error" << true << "";
        QTest::newRow("imaps") << "imap" << "IMAPprotocol" << 8 << true << ">> IMAP server is configured correctly." << good << "IMAP server" << true << "";
        QTest::newRow("imaps wrong") << "imap" << "IMAPprotocol" << 8 << false << ">> Check the IMAP server settings." << bad << "Test result" << true << "";
        QTest::newRow("imaps, unknown authority") << "imap" << "IMAPprotocol" << 8 << false << ">> Check the IMAP server settings." << bad
                                                  << "Test result" << false
                                                  << "not OK: SSL certificate problem: unable to get local issuer certificate";
    }
    void mailVerdicts()
    {
        QFETCH(QString, server);
        ORVIK_REQUIRE(TcpTest::ProtoUp(server), "needs the lab's mail server (run inside scripts/testnet.sh)");
        QFETCH(QString, item);
        QFETCH(int, port);
        QFETCH(bool, right);
        QFETCH(bool, labAuthority);
        // A reference to the tester's own CA setting, so the replace below changes what the
        // session trusts, and labCa keeps the value to put back.
        QString &trusted = F()->Controller()->Protocols()->CaFile;
        const QString labCa = trusted;
        if (!labAuthority)
            trusted.replace("ca.crt", "stranger-ca.crt");
        choose(qPrintable(item));
        control<QCheckBox>("ClearTCPResults")->setChecked(true);
        edit("ConsoleHostEdit")->setText("127.0.0.1");
        edit("ConsolePortEdit")->setText(lab(port));
        edit("ConsoleUserEdit")->setText(qEnvironmentVariable("ORVIK_PROTO_USER"));
        edit("ConsolePasswordEdit")->setText(right ? qEnvironmentVariable("ORVIK_PROTO_PASSWORD") : "Wrong-Pass-77");
        F()->ConnectActionExecute();
        QTRY_VERIFY_WITH_TIMEOUT(!F()->Controller()->Protocols()->Busy(), 10000);
        // Put back as soon as the session ends, before the checks below, so a failing compare
        // cannot leave later rows trusting the wrong CA.
        trusted = labCa;
        QFETCH(QString, verdict);
        QFETCH(QColor, color);
        QFETCH(QString, caption);
        QFETCH(QString, why);
        QCOMPARE(colorOf("DebugMemo", verdict), color);
        // Only the unknown-authority row gives a reason, and it must be in the same red as the
        // verdict under it.
        if (!why.isEmpty()) // the operator is told why, in red, above the verdict
            QCOMPARE(colorOf("DebugMemo", why), color);
        QCOMPARE(control<QLabel>("TestResultsLabel")->text(), caption);
        // After a good login the window stays connected, with Disconnect shown and the connect
        // lamp lit; after a failed one it is neither.
        QCOMPARE(control("DisconnectButton")->isVisible(), right);
        QCOMPARE(control<TIndicatorLamp>("ConnectIndicator")->isLit(), right);
    }

    void mailCommands_data()
    {
        QTest::addColumn<QString>("server");
        QTest::addColumn<QString>("item");
        QTest::addColumn<int>("port");
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("sent");
        QTest::addColumn<QString>("reply"); // the whole reply, in order
        // The sent column is the line as it goes out: an IMAP command without a tag gets "T1" in
        // front, while one with its own tag goes as typed.
        QTest::newRow("pop3s LIST") << "pop3" << "POP3protocol" << 10 << "LIST" << "LIST" << "\\+OK 0 messages:\n\\.";
        QTest::newRow("pop3s STAT") << "pop3" << "POP3protocol" << 10 << "STAT" << "STAT" << "\\+OK 0 0";
        QTest::newRow("imaps LIST, own tag") << "imap" << "IMAPprotocol" << 8 << "a1 LIST \"\" *" << "a1 LIST \"\" *"
                                             << "\\* LIST \\([^)]*\\) \"[./]\" INBOX\na1 OK List completed[^\n]*";
        QTest::newRow("imaps NOOP, tag added") << "imap" << "IMAPprotocol" << 8 << "NOOP" << "T1 NOOP" << "T1 OK NOOP completed[^\n]*";
    }
    void mailCommands()
    {
        QFETCH(QString, server);
        ORVIK_REQUIRE(TcpTest::ProtoUp(server), "needs the lab's mail server (run inside scripts/testnet.sh)");
        QFETCH(QString, item);
        QFETCH(int, port);
        QFETCH(QString, command);
        QFETCH(QString, sent);
        QFETCH(QString, reply);
        const QString password = qEnvironmentVariable("ORVIK_PROTO_PASSWORD");
        choose(qPrintable(item));
        edit("ConsoleHostEdit")->setText("127.0.0.1");
        edit("ConsolePortEdit")->setText(lab(port));
        edit("ConsoleUserEdit")->setText(qEnvironmentVariable("ORVIK_PROTO_USER"));
        edit("ConsolePasswordEdit")->setText(password);
        // The password edit masks what is typed; the console check below expects the login written
        // as "****" too.
        QCOMPARE(edit("ConsolePasswordEdit")->echoMode(), QLineEdit::Password);
        F()->ConnectActionExecute();
        QTRY_VERIFY_WITH_TIMEOUT(control("DisconnectButton")->isVisible(), 10000);
        QVERIFY(text("ConsoleMemo").contains("****")); // the login, masked

        // Ticked only after the login, so the console holds just the typed command and its reply.
        control<QCheckBox>("ClearTCPResults")->setChecked(true);
        edit("CommandEdit")->setText(command);
        QTest::keyClick(edit("CommandEdit"), Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(!F()->Controller()->Protocols()->Busy(), 10000);
        const QString console = text("ConsoleMemo");
        // The console must start with the command as sent and end with the whole reply; between
        // them the lazy group lets extra "SERVER RECEIVED" headers or other lines pass, and since
        // the pattern is not multi-line, ^ and $ anchor to the ends of the text.
        const QRegularExpression whole("^>> CLIENT SEND ... " + QRegularExpression::escape(sent)
                                       + "\n\n<< SERVER RECEIVED ...\n(<< SERVER RECEIVED ...\n|[^\n]*\n)*?" + reply + "$");
        QVERIFY2(console.contains(whole), qPrintable(console));

        // Never in the clear: not in either memo, nor in the saved record.
        F()->AddRTFToDBActionExecute();
        const QString record = QString::fromUtf8(F()->Controller()->Results()->FieldValue("Results").toByteArray());
        // The password is checked in the console, the debug pane and the record just saved.
        for (const QString &where : {console, text("DebugMemo"), record})
            QVERIFY(!where.contains(password));
    }

    void loginType_data()
    {
        QTest::addColumn<QString>("server");
        QTest::addColumn<QString>("item");
        QTest::addColumn<int>("port");
        // The entry is an index into the authentication list, whose meaning depends on the mode:
        // POP3 entry 2 is user and password, entry 0 is APOP.
        QTest::addColumn<int>("entry");     // of the authentication list
        // login must appear in the console and other must not; both patterns start with the
        // client-send prefix.
        QTest::addColumn<QString>("login"); // the login the byte log shows, a pattern
        QTest::addColumn<QString>("other"); // what it must not show
        const QString sent = QStringLiteral(">> CLIENT SEND ... ");
        QTest::newRow("pop3s, user password") << "pop3" << "POP3protocol" << 10 << 2
                                              << sent + "USER tester\n[\\s\\S]*" + sent + "PASS \\*{4}\n" << sent + "(AUTH|APOP)";
        QTest::newRow("pop3s, SASL") << "pop3" << "POP3protocol" << 10 << 1 << sent + "AUTH PLAIN" << sent + "(USER|PASS|APOP)";
        QTest::newRow("pop3s, APOP") << "pop3" << "POP3protocol" << 10 << 0 << sent + "APOP tester \\*{4}\n" << sent + "(AUTH|USER|PASS)";
        QTest::newRow("imaps, user password") << "imap" << "IMAPprotocol" << 8 << 1 << sent + "L1 LOGIN \"tester\" \\*{4}\n"
                                              << sent + "\\S+ AUTHENTICATE";
        QTest::newRow("imaps, SASL") << "imap" << "IMAPprotocol" << 8 << 0 << sent + "A\\d+ AUTHENTICATE PLAIN" << sent + "\\S+ LOGIN ";
        QTest::newRow("smtps, default") << "smtp" << "SMTPprotocol" << 5 << 0 << sent + "AUTH LOGIN" << sent + "AUTH PLAIN";
        QTest::newRow("smtps, none") << "smtp" << "SMTPprotocol" << 5 << 1 << sent + "EHLO " << sent + "AUTH";
        QTest::newRow("smtps, SASL") << "smtp" << "SMTPprotocol" << 5 << 2 << sent + "AUTH PLAIN" << sent + "AUTH LOGIN";
    }
    void loginType()
    {
        // The login type chosen in the list is the one the client uses.
        QFETCH(QString, server);
        ORVIK_REQUIRE(TcpTest::ProtoUp(server), "needs the lab's mail server (run inside scripts/testnet.sh)");
        QFETCH(QString, item);
        QFETCH(int, port);
        QFETCH(int, entry);
        QFETCH(QString, login);
        QFETCH(QString, other);
        // The patterns name the user "tester", so the lab user must be exactly that.
        QCOMPARE(qEnvironmentVariable("ORVIK_PROTO_USER"), QStringLiteral("tester"));
        choose(qPrintable(item));
        // Chosen with the arrow keys through pick, so the list reports the change as an operator's
        // choice would.
        pick("POP3AuthType", entry);
        control<QCheckBox>("ClearTCPResults")->setChecked(true);
        edit("ConsoleHostEdit")->setText("127.0.0.1");
        edit("ConsolePortEdit")->setText(lab(port));
        edit("ConsoleUserEdit")->setText("tester");
        edit("ConsolePasswordEdit")->setText(qEnvironmentVariable("ORVIK_PROTO_PASSWORD"));
        click("ConnectButton");
        QTRY_VERIFY_WITH_TIMEOUT(!F()->Controller()->Protocols()->Busy(), 10000);
        const QString console = text("ConsoleMemo");
        // The debug pane is printed on failure, since it says why the login failed.
        QVERIFY2(control("DisconnectButton")->isVisible(), qPrintable(text("DebugMemo")));
        QVERIFY2(console.contains(QRegularExpression(login)), qPrintable(console));
        QVERIFY2(!console.contains(QRegularExpression(other)), qPrintable(console));
        QVERIFY(!console.contains(qEnvironmentVariable("ORVIK_PROTO_PASSWORD")));
    }

    void dictClientName()
    {
        // The client name edit goes to the server in the CLIENT command, then
        // the server describes itself; a database name asks for its information.
        PROTO_REQUIRE("dict");
        choose("DICTprotocol");
        // Choosing DICT fills the user edit with the default client name; here it is replaced, and
        // the new name must reach the server.
        QCOMPARE(edit("ConsoleUserEdit")->text(), QStringLiteral("Orvik Project"));
        edit("ConsoleHostEdit")->setText("127.0.0.1");
        edit("ConsolePortEdit")->setText(lab(11));
        edit("ConsoleUserEdit")->setText("Orvik Lab Desk");
        click("ConnectButton");
        QTRY_VERIFY_WITH_TIMEOUT(control("DisconnectButton")->isVisible(), 10000);
        QCOMPARE(control<QLabel>("TestResultsLabel")->text(), QStringLiteral("DICT server"));
        QString console = text("ConsoleMemo");
        // After connecting, the client sends CLIENT with the edit's text, then SHOW SERVER, and
        // each reply is written after its command.
        QVERIFY2(console.contains(QRegularExpression("<< SERVER RECEIVED ...\n220 [^\n]*\n>> CLIENT SEND ... CLIENT Orvik Lab Desk\n"
                                                     "\n<< SERVER RECEIVED ...\n250 ok[^\n]*\n>> CLIENT SEND ... SHOW SERVER\n"
                                                     "\n<< SERVER RECEIVED ...\n114 server information\n")),
                 qPrintable(console));
        // A bare word typed in DICT mode is a database name and goes out as "SHOW INFO" with that
        // name.
        edit("CommandEdit")->setText("lab");
        QTest::keyClick(edit("CommandEdit"), Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(!F()->Controller()->Protocols()->Busy(), 10000);
        console = text("ConsoleMemo");
        QVERIFY2(console.contains(">> CLIENT SEND ... SHOW INFO lab\n\n<< SERVER RECEIVED ...\n112 information for lab"),
                 qPrintable(console));
        QVERIFY(!console.contains("libcurl"));
    }

    void smtpMessage()
    {
        // After DATA's 354 the message lines go out unanswered and the one
        // reply comes after "."; typed all at once while the first command
        // still runs, every line goes out, in order.
        PROTO_REQUIRE("smtp");
        choose("SMTPprotocol");
        edit("ConsoleHostEdit")->setText("127.0.0.1");
        edit("ConsolePortEdit")->setText(lab(5));
        edit("ConsoleUserEdit")->setText(qEnvironmentVariable("ORVIK_PROTO_USER"));
        edit("ConsolePasswordEdit")->setText(qEnvironmentVariable("ORVIK_PROTO_PASSWORD"));
        click("ConnectButton");
        QTRY_VERIFY_WITH_TIMEOUT(control("DisconnectButton")->isVisible(), 10000);
        // All eight lines are typed at once while MAIL FROM is still waiting for its reply, so the
        // rest are queued and go out in order.
        for (const char *line : {"MAIL FROM:<desk@orvik.test>", "RCPT TO:<lab@orvik.test>", "DATA", "Subject: lab note", "",
                                 "first line", "second line", "."}) {
            edit("CommandEdit")->setText(line);
            QTest::keyClick(edit("CommandEdit"), Qt::Key_Return);
        }
        // The second line is the first one that has to wait, so the debug pane must note it as
        // queued.
        QVERIFY(text("DebugMemo").contains("Queued until the operation under way ends: RCPT TO:<lab@orvik.test>"));
        // Well inside the reply time-out (5 s here) that each line used to wait out.
        QTRY_VERIFY_WITH_TIMEOUT(!F()->Controller()->Protocols()->Busy(), 4000);
        const QString console = text("ConsoleMemo");
        // Only MAIL, RCPT, DATA and the final "." get a reply; the message lines, the empty one
        // included, follow each other with no reply between them.
        const QRegularExpression dialogue(
            ">> CLIENT SEND ... MAIL FROM:<desk@orvik.test>\n\n<< SERVER RECEIVED ...\n250 OK\n"
            ">> CLIENT SEND ... RCPT TO:<lab@orvik.test>\n\n<< SERVER RECEIVED ...\n250 OK\n"
            ">> CLIENT SEND ... DATA\n\n<< SERVER RECEIVED ...\n354 [^\n]*\n"
            ">> CLIENT SEND ... Subject: lab note\n>> CLIENT SEND ... \n>> CLIENT SEND ... first line\n"
            ">> CLIENT SEND ... second line\n>> CLIENT SEND ... \\.\n\n<< SERVER RECEIVED ...\n250 OK$");
        QVERIFY2(console.contains(dialogue), qPrintable(console));
        // No line may have waited out the reply time-out.
        QVERIFY(!text("DebugMemo").contains("No answer from the server"));
    }

    void disconnectDuringReply()
    {
        // The server sends a long reply slowly: its lines show as they come,
        // Disconnect ends it at once, what came stays with a line saying the
        // connection was ended, and nothing more is written after it.
        PROTO_REQUIRE("http");
        choose("SMTPprotocol");
        // Lab port 6 serves the slow 600-line reply with TLS entry 0; entry 2 is put back at the
        // end for the tests that follow.
        F()->Controller()->Protocols()->SetTlsEntry(0);
        edit("ConsoleHostEdit")->setText("127.0.0.1");
        edit("ConsolePortEdit")->setText(lab(6));
        F()->ConnectActionExecute();
        QTRY_VERIFY_WITH_TIMEOUT(control("DisconnectButton")->isVisible(), 10000);
        edit("CommandEdit")->setText("HELP");
        F()->SendCmdActionExecute();
        // Waiting for the third part proves the reply is shown while it arrives and the tester is
        // still busy reading it.
        QTRY_VERIFY_WITH_TIMEOUT(text("ConsoleMemo").contains("250-part 3 of 600"), 5000);
        QVERIFY(F()->Controller()->Protocols()->Busy());
        edit("CommandEdit")->setText("NOOP");
        // NOOP is typed while the reply runs, so it is queued; Disconnect must drop it and say so
        // in the debug pane.
        QTest::keyClick(edit("CommandEdit"), Qt::Key_Return); // queued behind the reply

        F()->DisconnectActionExecute();
        QVERIFY(text("DebugMemo").contains("Not sent, the connection was ended: NOOP"));
        QVERIFY(!F()->Controller()->Protocols()->Busy());
        QVERIFY(control("ConnectButton")->isVisible());
        QVERIFY(!control<TIndicatorLamp>("ConnectIndicator")->isLit());
        const QString atDisconnect = text("ConsoleMemo");
        // The console ends with the red note about the unread rest of the reply.
        QVERIFY(atDisconnect.endsWith("\n>> Connection ended by Disconnect; the rest of the reply was not read."));
        QCOMPARE(colorOf("ConsoleMemo", ">> Connection ended by Disconnect"), QColor(0xFF, 0x42, 0x42));
        // After a wait, the console must be unchanged: nothing from the dropped reply is written
        // after Disconnect.
        QTest::qWait(300);
        QCOMPARE(text("ConsoleMemo"), atDisconnect);
        // The ended session must not be reported as a failed server test.
        QVERIFY(!text("DebugMemo").contains("Check the SMTP server settings"));
        F()->Controller()->Protocols()->SetTlsEntry(2);
        const QString pictures = qEnvironmentVariable("ORVIK_PICTURES");
        if (!pictures.isEmpty())
            F()->grab().save(pictures + "/tcp-protocol-disconnect-reply.png");
    }

    void ftpListing()
    {
        PROTO_REQUIRE("ftp");
        choose("FTPprotocol");
        edit("ConsoleHostEdit")->setText("127.0.0.1");
        // Lab port 12 is the FTP server, logged in to as anonymous.
        edit("ConsolePortEdit")->setText(lab(12));
        edit("ConsoleUserEdit")->setText("anonymous");
        edit("ConsolePasswordEdit")->setText(qEnvironmentVariable("ORVIK_PROTO_PASSWORD"));
        F()->ConnectActionExecute();
        QTRY_VERIFY_WITH_TIMEOUT(control("DisconnectButton")->isVisible(), 10000);
        QCOMPARE(control<QLabel>("StatusLabel")->text(), QStringLiteral("Connected to 127.0.0.1"));

        // "LIST" in capitals is a raw command (no data connection: the server says so).
        edit("CommandEdit")->setText("LIST");
        F()->SendCmdActionExecute();
        QTRY_VERIFY_WITH_TIMEOUT(!F()->Controller()->Protocols()->Busy(), 10000);
        QVERIFY(!text("ConsoleMemo").contains("list of files"));

        // Lower-case "list" is the client's own listing: a heading, one line per entry, and a
        // closing line that the wait below looks for.
        edit("CommandEdit")->setText("list");
        F()->SendCmdActionExecute();
        QTRY_VERIFY_WITH_TIMEOUT(text("ConsoleMemo").contains("End list of files and directories ... "), 10000);
        const QString console = text("ConsoleMemo");
        QVERIFY(console.contains("\n/ list of files ... \n"));
        QVERIFY(console.contains(QRegularExpression(">> [^\n]* pub\n>> [^\n]* welcome.txt\n")));
        // Listing lines are coloured; the check uses a line starting "-rw", a file entry.
        QCOMPARE(colorOf("ConsoleMemo", ">> -rw"), QColor(0x00, 0x9B, 0xE6));
        QVERIFY(!console.contains(qEnvironmentVariable("ORVIK_PROTO_PASSWORD")));
        const QString pictures = qEnvironmentVariable("ORVIK_PICTURES");
        if (!pictures.isEmpty())
            F()->grab().save(pictures + "/tcp-protocol-ftp.png");
    }

    void disconnectDuringLogin()
    {
        // The server greets nobody: Disconnect ends the waiting login at once
        // and its late outcome is never written.
        PROTO_REQUIRE("http");
        choose("SMTPprotocol");
        F()->Controller()->Protocols()->SetTlsEntry(0);
        edit("ConsoleHostEdit")->setText("127.0.0.1");
        // Lab port 3 accepts the connection but never greets, so the login stays waiting.
        edit("ConsolePortEdit")->setText(lab(3));
        F()->ConnectActionExecute();
        // The login runs in the background: the tester is busy as soon as Connect returns.
        QVERIFY(F()->Controller()->Protocols()->Busy());
        QTest::qWait(200);
        // Disconnect after 200 ms ends the waiting login at once, so the tester is idle and the
        // process lamp dark right after the call.
        F()->DisconnectActionExecute();
        QVERIFY(!F()->Controller()->Protocols()->Busy());
        QVERIFY(!control<TIndicatorLamp>("ProcessIndicator")->isLit());
        // A further 300 ms gives any late outcome of the login time to appear; none may be
        // written.
        QTest::qWait(300);
        QVERIFY(!text("DebugMemo").contains("Check the SMTP server settings"));
        F()->Controller()->Protocols()->SetTlsEntry(2);
    }

    // A server answers one command with endless "211-" lines: the reply is
    // cut at its 64 MiB cap within 5 s, the window answers events all the
    // while, the connection is ended and the debug pane says why; the console
    // keeps its newest lines only.
    void replyFloodIsCut()
    {
        // A local server of this test, so it needs no lab and never calls PROTO_REQUIRE.
        TFloodServer server;
        QVERIFY(server.Port() != 0);
        choose("FTPprotocol");
        edit("ConsoleHostEdit")->setText("127.0.0.1");
        edit("ConsolePortEdit")->setText(QString::number(server.Port()));
        edit("ConsoleUserEdit")->setText("tester");
        edit("ConsolePasswordEdit")->setText("secret");
        F()->ConnectActionExecute();
        QTRY_VERIFY_WITH_TIMEOUT(control("DisconnectButton")->isVisible(), 10000);

        // How late a 10 ms timer of the window's thread runs, at most.
        QElapsedTimer clock;
        // worst holds the longest gap between two ticks of the probe; a gap of over 500 ms means
        // the window's thread was blocked that long.
        qint64 last = 0, worst = 0;
        QTimer probe;
        connect(&probe, &QTimer::timeout, [&] {
            worst = std::max(worst, clock.elapsed() - last);
            last = clock.elapsed();
        });
        edit("CommandEdit")->setText("STAT");
        // The clock starts before the probe and the command, so took covers the whole reply and
        // the first gap is measured from the start.
        clock.start();
        probe.start(10);
        F()->SendCmdActionExecute();
        // A long wait, so an uncut reply shows up as a failed time check below instead of an
        // expired wait.
        QTRY_VERIFY_WITH_TIMEOUT(!F()->Controller()->Protocols()->Busy(), 20000);
        const qint64 took = clock.elapsed();
        probe.stop();
        QVERIFY2(took <= 5000, qPrintable(QString::number(took)));
        QVERIFY2(worst <= 500, qPrintable(QString::number(worst)));
        // The server counted at least 64 MiB (64 << 20 = 67108864 bytes) as sent, so the reply
        // really reached the cap before it was cut.
        QVERIFY(server.Sent() >= 64 << 20);
        QVERIFY(text("DebugMemo").contains("The reply is longer than 64 MiB; the rest was not read and the connection was ended."));
        QVERIFY(control("ConnectButton")->isVisible());
        const QStringList console = text("ConsoleMemo").split('\n');
        // The console keeps no more than its line limit, yet the flood lines themselves are among
        // the lines it kept.
        QVERIFY(console.size() <= control<TRichTextPane>("ConsoleMemo")->LineLimit());
        QVERIFY(console.contains("211-flooding line of an endless reply"));
    }
};

ORVIK_REGISTER_TEST(TestProtocolWindow)
#include "tst_protocolwindow.moc"
