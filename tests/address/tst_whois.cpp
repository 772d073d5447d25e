/*
 * Tests the whois path from address text to pane lines. WhoisQueryLine builds the single query
 * line to send, WhoisAnswerLines turns raw answer bytes into displayable lines, ParseWhoisLines
 * picks keyed attributes into TWhoisSections, and WhoisSectionLines lays the sections out under
 * headings. TWhoisController runs one lookup against the server in WhoIsServer or the saved
 * TServiceSettings, and reports through its Answered, Failure and Finished signals. The tests
 * drive it against a loopback TWhoisStub and read the result from a TLinePane. Settings go to a
 * temporary config directory set once in initTestCase, and the region dialog test checks which
 * server each button leaves in WhoIsServer.
 */
#include "LabGuard.h"
#include "MultiTest.h"
#include "WhoisStub.h"
#include "address/RegionUnit.h"
#include "address/Whois.h"
#include "settings/ServiceSettings.h"
#include "support/RichPane.h"

#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>
#include <QTimer>

// QTest data columns need a registered metatype, so TWhoisSections is declared as one here.
Q_DECLARE_METATYPE(TWhoisSections)

namespace {

QString S(const char16_t *text)
{
    return QString::fromUtf16(text);
}

// Colour passed with every answer line; registries checks that each pane line carries it.
const TColor Info(160, 160, 164);

// Path of a stored answer file; the literal is joined to ORVIK_ADDRESS_TEST_DATA by string
// concatenation, so that macro must expand to a string literal.
QString data(const char *name)
{
    return QStringLiteral(ORVIK_ADDRESS_TEST_DATA "/") + QLatin1String(name);
}

// The pane lines of a RIPE-shaped answer (tests/address/data/ripe.txt).
const QStringList RipeLines = {
    "NET INFORMATION:", "", "192.0.2.0 - 192.0.2.255", "EXAMPLE-LAB-NET", " ASSIGNED PA", "", "",
    "DESCRIPTION:", "", "Example Lab Network", "Documentation range", "", "",
    "ADDRESSES INFORMATION:", "", "Example Street 1", "1000 AA Amsterdam", "Netherlands", "",
    "PHONE INFORMATION:", "", "+31 20 555 0100", " +31 20 555 0199", "",
    "NOTIFY INFORMATION:", "", " noc@example.net", " jan@example.net", "",
    "PERSON INFORMATION:", "", " Jan Example", "",
};

} // namespace

// QtTest calls initTestCase before any other slot, so the config directory is in place before any
// settings are saved.
class TestWhois : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void picking_data();
    void picking();
    void sectionLines();
    void queryLine_data();
    void queryLine();
    void answerLines_data();
    void answerLines();
    void registries_data();
    void registries();
    void failures_data();
    void failures();
    void oversizedAnswerIsCapped();
    void secondLookupReplacesFirst();
    void regionDialog_data();
    void regionDialog();

private:
    // Points every registry's server at server, with short time-outs.
    void useServer(const QString &server, int totalTimeoutMs = 20000);
    // Runs one lookup of address into pane; the failure message, if any.
    QString lookUp(TWhoisController &lookup, const QString &address, TLinePane &pane);
    // The answer's lines go to pane, as a window shows them.
    static void show(TWhoisController &lookup, TLinePane &pane)
    {
        // Each Answered replaces the pane's lines with the answer in the Info colour. The
        // connection has no context object and captures pane by reference, so it lasts as long as
        // lookup, and pane must outlive it.
        QObject::connect(&lookup, &TWhoisController::Answered,
                         [&pane](const QStringList &lines) { ReplaceLines(pane, lines, Info); });
    }

    // Holds the settings files for the whole run; QTemporaryDir removes it when the test object is
    // destroyed.
    QTemporaryDir m_config;
};

void TestWhois::initTestCase()
{
    QVERIFY(m_config.isValid());
    // Settings saved later by the tests land under this directory instead of the user's own
    // configuration.
    qputenv("XDG_CONFIG_HOME", m_config.path().toLocal8Bit());
}

void TestWhois::useServer(const QString &server, int totalTimeoutMs)
{
    TServiceSettings s;
    // All five registries get the same server, so whichever registry the controller picks, the
    // stub answers.
    s.ArinWhois = s.ApnicWhois = s.LacnicWhois = s.RipeWhois = s.AfrinicWhois = server;
    s.ConnectTimeout = 2000;
    s.TotalTimeout = totalTimeoutMs;
    QVERIFY(SaveServiceSettings(s));
    // Clearing WhoIsServer keeps a server left by an earlier test, such as one set directly in
    // secondLookupReplacesFirst, from being used instead of the saved ones.
    WhoIsServer.clear();
}

QString TestWhois::lookUp(TWhoisController &lookup, const QString &address, TLinePane &pane)
{
    // The spies are created before Start, so signals emitted during Start itself are recorded.
    QSignalSpy finished(&lookup, &TWhoisController::Finished);
    QSignalSpy failure(&lookup, &TWhoisController::Failure);
    show(lookup, pane);
    lookup.Start(address);
    // Finished may already have fired inside Start, so the wait runs only when nothing was
    // recorded; after 30 s without Finished the helper returns no end.
    if (finished.isEmpty() && !finished.wait(30000))
        return QStringLiteral("no end");
    // The first argument of the first Failure is its message; an empty result means the lookup
    // succeeded.
    return failure.isEmpty() ? QString() : failure.first().first().toString();
}

// Lines of an answer and the sections they make.
void TestWhois::picking_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<TWhoisSections>("sections");
    TWhoisSections s;

    // The expected sections are reset before each row, so no value carries over from the previous
    // row.
    s = {};
    // Each picked value ends in \r, values of one section are appended in line order, and both
    // inetnum and netname feed Net while source: feeds nothing.
    s.Net = "192.0.2.0 - 192.0.2.255\rLAB-NET\r";
    s.Description = "Lab\r";
    s.Notify = " noc@example.net\r";
    QTest::newRow("inetnum netname descr e-mail")
        << QStringList{"inetnum:        192.0.2.0 - 192.0.2.255", "netname:        LAB-NET",
                       "descr:          Lab", "e-mail:         noc@example.net", "source:  RIPE"}
        << s;
    s = {};
    s.Phone = " +31 20 555 0199\r";
    // The three spaces after the key lose one pair, leaving a single leading blank.
    QTest::newRow("fax-no with three spaces keeps one") << QStringList{"fax-no:   +31 20 555 0199"} << s;
    s = {};
    // An address line holding e-mail: goes into Addresses whole, and into Notify with the e-mail:
    // key and the blank after it cut out.
    s.Addresses = "Road 1 e-mail: x@example.org\r";
    s.Notify = "Road 1x@example.org\r";
    QTest::newRow("address and e-mail in both, the second without the first")
        << QStringList{"address:  Road 1 e-mail: x@example.org"} << s;
    s = {};
    // Keys are matched with their exact lower-case spelling, so these capitalised attributes pick
    // nothing.
    QTest::newRow("keys match with exact case only")
        << QStringList{"NetName:   EXAMPLE", "Address: 1 Road", "E-Mail: a@b", "INETNUM: 1.2.3.4"} << s;
    s = {};
    s.Net = " 1.2.3.0 - 1.2.3.255 \r";
    // Once a line is picked, the key text is removed wherever it appears and in any case, so the
    // trailing INETNUM: goes while the blanks around it stay.
    QTest::newRow("removal ignores case") << QStringList{"inetnum: 1.2.3.0 - 1.2.3.255 INETNUM:"} << s;
    s = {};
    s.Description = "ab cd\r";
    // Double spaces are removed pairwise from the left: two spaces vanish, three leave one, four
    // vanish, so a  b   c    d becomes ab cd.
    QTest::newRow("space pairs from the left") << QStringList{"descr:a  b   c    d"} << s;
    s = {};
    s.Net = "\r";
    s.Person = "\r";
    // A bare key still adds an empty value with its \r, with status: counting toward Net and
    // person: toward Person.
    QTest::newRow("key alone") << QStringList{"status:", "person:"} << s;
    s = {};
    // Comment lines, blank lines and keys outside the picked set leave every section empty.
    QTest::newRow("nothing") << QStringList{"% comment", "", "remarks: x"} << s;
}

void TestWhois::picking()
{
    QFETCH(QStringList, lines);
    QFETCH(TWhoisSections, sections);
    // Each section is compared on its own, so a failure names the section that differs.
    const TWhoisSections got = ParseWhoisLines(lines);
    QCOMPARE(got.Net, sections.Net);
    QCOMPARE(got.Description, sections.Description);
    QCOMPARE(got.Addresses, sections.Addresses);
    QCOMPARE(got.Phone, sections.Phone);
    QCOMPARE(got.Notify, sections.Notify);
    QCOMPARE(got.Person, sections.Person);
}

// The headings in their order, a blank line after the heading, one value a
// line, the gap after net and description; empty sections leave nothing.
void TestWhois::sectionLines()
{
    TWhoisSections s;
    s.Net = "1.2.3.0 - 1.2.3.255\rNET\r";
    s.Description = "Lab\r";
    s.Notify = "a@b\r";
    QCOMPARE(WhoisSectionLines(s), (QStringList{"NET INFORMATION:", "", "1.2.3.0 - 1.2.3.255", "NET", "", "",
                                                "DESCRIPTION:", "", "Lab", "", "", "NOTIFY INFORMATION:", "",
                                                "a@b", ""}));
    s = {};
    s.Person = "P\r";
    QCOMPARE(WhoisSectionLines(s), (QStringList{"PERSON INFORMATION:", "", "P", ""}));
    QVERIFY(WhoisSectionLines(TWhoisSections()).isEmpty());
}

// Only a dotted IPv4 address ever makes a query.
void TestWhois::queryLine_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QByteArray>("line");
    // A query is the address, a space, -B and CR LF; a text that is not exactly one address gives
    // no line at all.
    QTest::newRow("address") << "193.0.6.139" << QByteArray("193.0.6.139 -B\r\n");
    QTest::newRow("empty, as from an empty table") << "" << QByteArray();
    // A text with a line break or extra words is refused outright rather than sent with them.
    QTest::newRow("line break") << "1.2.3.4\r\n-i mnt-by X" << QByteArray();
    QTest::newRow("text after") << "1.2.3.4 -T person" << QByteArray();
    QTest::newRow("name") << "lab-host.orvik.test" << QByteArray();
    QTest::newRow("octet too big") << "1.2.3.256" << QByteArray();
    QTest::newRow("three fields") << "1.2.3" << QByteArray();
    // IPv6 is sent in its shortened lower-case form without brackets, and an IPv4-mapped address
    // is sent as its dotted IPv4 form.
    QTest::newRow("IPv6, in RFC 5952 text") << "2001:DB8:0:0::1" << QByteArray("2001:db8::1 -B\r\n");
    QTest::newRow("IPv6 in brackets") << "[2001:db8::1]" << QByteArray("2001:db8::1 -B\r\n");
    QTest::newRow("IPv4-mapped: the IPv4 address") << "::ffff:192.0.2.1" << QByteArray("192.0.2.1 -B\r\n");
    QTest::newRow("IPv6, two gaps") << "2001:db8::1::2" << QByteArray();
    QTest::newRow("IPv6, text after") << "2001:db8::1 -T person" << QByteArray();
}

void TestWhois::queryLine()
{
    QFETCH(QString, address);
    QFETCH(QByteArray, line);
    // WhoisQueryLine returns an optional; an empty one compares as an empty array, which is what
    // the refused rows expect.
    QCOMPARE(WhoisQueryLine(address).value_or(QByteArray()), line);
}

// Hostile answers come out as harmless lines.
void TestWhois::answerLines_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QStringList>("lines");
    // CR LF, a lone LF and a lone CR each end exactly one line, so a\r\nb gives two lines, not
    // three with an empty one.
    QTest::newRow("CR LF, LF and CR end lines") << QByteArray("a\r\nb\nc\rd") << QStringList{"a", "b", "c", "d"};
    QTest::newRow("final break adds no line") << QByteArray("a\n") << QStringList{"a"};
    QTest::newRow("UTF-8") << QByteArray("descr: Z\xc3\xbcrich") << QStringList{S(u"descr: Z\u00fcrich")};
    // Each byte of a broken sequence becomes one U+FFFD, including a sequence cut off at the end
    // of the answer.
    QTest::newRow("invalid UTF-8") << QByteArray("a\xff\xfe b\xc3") << QStringList{S(u"a\ufffd\ufffd b\ufffd")};
    // A tab is kept; a control byte c below 0x20 becomes U+2400 + c, so ESC shows as U+241B and
    // BEL as U+2407, and DEL becomes U+2421.
    QTest::newRow("tab stays, controls shown") << QByteArray("a\tb\x1b[31mc\x07\x7f")
                                                << QStringList{S(u"a\tb\u241b[31mc\u2407\u2421")};
    QTest::newRow("NUL inside") << QByteArray("a\0b", 3) << QStringList{S(u"a\u2400b")};
    // Characters that reorder text or separate lines become U+FFFD, so they can neither flip nor
    // split a pane line.
    QTest::newRow("reordering and line separators")
        << QByteArray("x\xe2\x80\xae" "y\xe2\x80\xa8" "z") << QStringList{S(u"x\ufffdy\ufffdz")};
    QTest::newRow("truncated sequence at the end") << QByteArray("ok\xe2\x80") << QStringList{S(u"ok\ufffd\ufffd")};
}

void TestWhois::answerLines()
{
    QFETCH(QByteArray, answer);
    QFETCH(QStringList, lines);
    QCOMPARE(WhoisAnswerLines(answer), lines);
}

// Records shaped like the registries' answers, through a whois server on
// loopback; the query is the address and " -B" on one line.
void TestWhois::registries_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QStringList>("lines");
    QTest::newRow("RIPE NCC") << data("ripe.txt") << RipeLines;
    // The apnic.txt address line carries e-mail:, so, as in the picking rows, it lands in both
    // Addresses and Notify.
    QTest::newRow("APNIC, address with e-mail in two sections")
        << data("apnic.txt")
        << QStringList{"NET INFORMATION:", "", "203.0.113.0 - 203.0.113.255", "EXAMPLE-AP", " ASSIGNED PORTABLE",
                       "", "", "DESCRIPTION:", "", "Example Pacific Lab", "", "", "ADDRESSES INFORMATION:", "",
                       "1 Example Road, Brisbane e-mail: irt@example.org", "", "NOTIFY INFORMATION:", "",
                       "1 Example Road, Brisbaneirt@example.org", " irt@example.org", ""};
    // Its attribute names differ in case from the keys: nothing is picked.
    QTest::newRow("ARIN") << data("arin.txt") << QStringList();
}

void TestWhois::registries()
{
    QFETCH(QString, file);
    QFETCH(QStringList, lines);
    TWhoisStub stub;
    // The stub answers every query with the given file's contents.
    QVERIFY(stub.Start(QStringLiteral("answer"), file));
    useServer(stub.Server());
    TWhoisController lookup;
    TLinePane pane;
    // The before line must be gone afterwards, which shows that the answer replaces the pane
    // rather than appending to it.
    pane.AddLine(QStringLiteral("before"), Info);
    QCOMPARE(lookUp(lookup, QStringLiteral("192.0.2.10"), pane), QString());
    QStringList got;
    for (const TLinePane::Line &l : pane.lines) {
        got << l.text;
        QCOMPARE(l.color, Info);
    }
    // The address asked and the server come first.
    QCOMPARE(got, QStringList{QStringLiteral("Whois of 192.0.2.10 at ") + stub.Server()} + lines);
    // The stub must have received exactly one query: the dotted address with -B and CR LF.
    QCOMPARE(stub.Queries(), QList<QByteArray>{"192.0.2.10 -B\r\n"});
}

// Each failure is told in words and leaves the pane as it was.
void TestWhois::failures_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("message");
    // The silent stub keeps the connection open, so the total time-out set below ends the lookup,
    // and the message names that time.
    QTest::newRow("never closes") << "silent" << "did not finish its answer within 1500 ms";
    QTest::newRow("closes at once") << "close" << "closed the connection without an answer";
    QTest::newRow("refused") << "refused" << "Connection refused";
    QTest::newRow("unknown name") << "unknown" << "could not be found";
    // Here the address text is just -B, so the lookup fails on the text itself rather than on the
    // server.
    QTest::newRow("no address") << "no address" << "is not an IPv4 or IPv6 address";
}

void TestWhois::failures()
{
    QFETCH(QString, mode);
    QFETCH(QString, message);
    TWhoisStub stub;
    QString server;
    QString address = QStringLiteral("198.51.100.7");
    if (mode == QLatin1String("refused")) {
        // A port that was free a moment ago: nothing listens there.
        QTcpServer probe;
        // Port 0 lets the system pick a free port; the probe closes it at the end of the block,
        // leaving nothing listening there.
        QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
        server = QStringLiteral("127.0.0.1:%1").arg(probe.serverPort());
    } else if (mode == QLatin1String("unknown")) {
        // Resolved only by the test network's name server, which knows no such name.
        ORVIK_REQUIRE(!qEnvironmentVariableIsEmpty("ORVIK_TESTNET"),
                      "needs the test network's name server (scripts/testnet.sh)");
        server = QStringLiteral("whois.no-such-registry.orvik.test");
    } else if (mode == QLatin1String("no address")) {
        server = QStringLiteral("127.0.0.1:9");
        address = QStringLiteral(" -B");
    } else {
        QVERIFY(stub.Start(mode));
        server = stub.Server();
    }
    // A 1500 ms total time-out keeps the silent case short and matches the figure in its expected
    // message.
    useServer(server, 1500);
    TWhoisController lookup;
    TLinePane pane;
    pane.AddLine(QStringLiteral("kept"), Info);
    const QString error = lookUp(lookup, address, pane);
    QVERIFY2(error.contains(message), qPrintable(error));
    // The pane still holds only kept, because a failed lookup writes no answer lines.
    QCOMPARE(pane.Text(), QStringLiteral("kept"));
    QVERIFY(!lookup.Running());
}

// 10 MiB come in; reading stops at the cap of 1 MiB. What came is shown
// (it carries no key, so as it is) and a last line says it was cut.
void TestWhois::oversizedAnswerIsCapped()
{
    TWhoisStub stub;
    QVERIFY(stub.Start(QStringLiteral("flood"), QString(), 10 * 1024 * 1024));
    Platform::WhoisLimits limits;
    limits.totalTimeoutMs = 20000;
    // Calls whoisQuery directly to check the cap on the raw reply before the controller's display
    // of it.
    const Platform::WhoisReply reply = Platform::whoisQuery(stub.Server(), "192.0.2.1 -B\r\n", limits);
    QVERIFY2(reply.ok, qPrintable(reply.error));
    QVERIFY(reply.truncated);
    // The answer is exactly maxAnswerBytes long, and a capacity under twice that shows the buffer
    // did not keep growing toward the 10 MiB that was sent.
    QCOMPARE(reply.answer.size(), limits.maxAnswerBytes);
    QVERIFY(reply.answer.capacity() < 2 * limits.maxAnswerBytes);

    useServer(stub.Server());
    TWhoisController lookup;
    TLinePane pane;
    QCOMPARE(lookUp(lookup, QStringLiteral("192.0.2.1"), pane), QString());
    QCOMPARE(pane.lines.first().text, QStringLiteral("Whois of 192.0.2.1 at ") + stub.Server());
    QCOMPARE(pane.lines.at(1).text, QStringLiteral("remarks:        flooding line of a very long record"));
    QVERIFY2(pane.lines.last().text.contains(QStringLiteral("cut at 1048576 bytes")), qPrintable(pane.lines.last().text));
    // Each stub line is 51 characters plus a line end, 52 bytes, so 1048576 bytes give 20165
    // lines, the last one partial; the header and the cut notice add 2.
    QCOMPARE(pane.lines.size(), 2 + (1048576 + 51) / 52);
}

// A lookup started while one waits replaces it: only the second's lines
// are written, and the first tells nothing.
void TestWhois::secondLookupReplacesFirst()
{
    TWhoisStub silent, answering;
    QVERIFY(silent.Start(QStringLiteral("silent")));
    QVERIFY(answering.Start(QStringLiteral("answer"), data("ripe.txt")));
    useServer(silent.Server());
    TWhoisController lookup;
    TLinePane pane;
    QSignalSpy failure(&lookup, &TWhoisController::Failure);
    QSignalSpy finished(&lookup, &TWhoisController::Finished);
    show(lookup, pane);
    lookup.Start(QStringLiteral("192.0.2.1"));
    // Waits until the silent stub has the first query, so the second Start surely replaces a
    // lookup that is already waiting.
    QTRY_COMPARE(silent.Queries().size(), 1);
    QVERIFY(lookup.Running());
    // Setting WhoIsServer directly sends the second lookup to the answering stub.
    WhoIsServer = answering.Server();
    lookup.Start(QStringLiteral("192.0.2.2"));
    QVERIFY(finished.wait(20000));
    // The short extra wait gives any late signal from the first lookup time to arrive before the
    // counts are checked.
    QTest::qWait(200);
    QCOMPARE(finished.size(), 1);
    QVERIFY(failure.isEmpty());
    QCOMPARE(pane.Text(), (QStringList{QStringLiteral("Whois of 192.0.2.2 at ") + answering.Server()} + RipeLines).join('\n'));
    QCOMPARE(answering.Queries(), QList<QByteArray>{"192.0.2.2 -B\r\n"});
}

// Applay with a region takes its registry's server; Applay without one
// keeps the last choice; Cancel takes the RIPE NCC's.
void TestWhois::regionDialog_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("server");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("Northern Americas") << 0 << "RzBmpButton1" << "arin.test" << true;
    QTest::newRow("Asia Pacific") << 1 << "RzBmpButton1" << "apnic.test" << true;
    QTest::newRow("Latin America") << 2 << "RzBmpButton1" << "lacnic.test" << true;
    QTest::newRow("Europe") << 3 << "RzBmpButton1" << "ripe.test" << true;
    // The Africa entry keeps its port, showing that the server text is taken as saved.
    QTest::newRow("Africa") << 4 << "RzBmpButton1" << "afrinic.test:4343" << true;
    // Row -1 leaves the list with no current row, so Applay keeps the previous value.
    QTest::newRow("no selection") << -1 << "RzBmpButton1" << "previous" << true;
    // Cancel gives the RIPE server even though the Asia Pacific row is selected.
    QTest::newRow("Cancel") << 1 << "RzBmpButton2" << "ripe.test" << false;
}

void TestWhois::regionDialog()
{
    QFETCH(int, row);
    QFETCH(QString, button);
    QFETCH(QString, server);
    QFETCH(bool, accepted);
    TServiceSettings s;
    s.ArinWhois = "arin.test";
    s.ApnicWhois = "apnic.test";
    s.LacnicWhois = "lacnic.test";
    s.RipeWhois = "ripe.test";
    s.AfrinicWhois = "afrinic.test:4343";
    QVERIFY(SaveServiceSettings(s));
    // WhoIsServer starts as previous, so the no-selection row can show that it is kept.
    WhoIsServer = QStringLiteral("previous");

    TRegionForm form;
    QCOMPARE(form.size(), QSize(256, 124));
    auto *list = form.findChild<QListWidget *>(QStringLiteral("RegionListBox"));
    QVERIFY(list);
    QCOMPARE(list->count(), 5);
    QCOMPARE(list->item(2)->text(), QStringLiteral("Latin America and the Carribean"));
    auto *b = form.findChild<QPushButton *>(button);
    QVERIFY(b);
    QCOMPARE(b->toolTip(), QStringLiteral("Receive Timeout [+]"));
    if (row >= 0)
        list->setCurrentRow(row);
    bool result = !accepted;
    // Execute runs a modal loop, so the click is queued with a zero timer and fires only once that
    // loop is running.
    QTimer::singleShot(0, b, &QPushButton::click);
    result = form.Execute();
    QCOMPARE(result, accepted);
    QCOMPARE(WhoIsServer, server);
}

ORVIK_REGISTER_TEST(TestWhois)
#include "tst_whois.moc"
