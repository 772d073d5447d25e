// What a host box makes of its text: literals of both families, names
// through the lab's name server, and a clear message for a malformed
// IPv6 literal.
#include "LabGuard.h"
#include "MultiTest.h"
#include "inet/HostAddress.h"

#include "platform/NameService.h"

#include <QTest>

using HostAddress::Parsed;

// Exercises HostAddress::parseHost, resolveHost and reverseName; the name and reverse-name slots
// query the lab's name server, while the literal rows do not.
class TestHostAddress : public QObject {
    Q_OBJECT
private slots:
    void literals_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected"); // "4 <text>", "6 <text>", "name", or "bad: <part of the message>"
        QTest::newRow("dotted quad") << "203.0.113.10" << "4 203.0.113.10";
        QTest::newRow("name") << "dest.orvik.test" << "name";
        // Three dotted fields are not taken as an IPv4 literal; parseHost leaves them as a name.
        QTest::newRow("leftover IPv4 forms stay names") << "1.2.3" << "name";
        QTest::newRow("loopback") << "::1" << "6 ::1";
        // IPv6 text comes back in lower case, with the zero run shortened to ::.
        QTest::newRow("shortened to RFC 5952") << "2001:DB8:0:0:0:0:0:10" << "6 2001:db8::10";
        QTest::newRow("brackets") << "[2001:db8::1]" << "6 2001:db8::1";
        // A zone must name an interface of this computer; these rows use lo, and the nosuchif row
        // below is refused.
        QTest::newRow("zone by interface name") << "fe80::1%lo" << "6 fe80::1%lo";
        QTest::newRow("zone in brackets") << "[fe80::1%lo]" << "6 fe80::1%lo";
        QTest::newRow("IPv4 tail") << "64:ff9b::192.0.2.1" << "6 64:ff9b::c000:201";
        // An IPv4-mapped address, whether dotted or in hex, is reported as IPv4; c000:20a is
        // 192.0.2.10.
        QTest::newRow("IPv4-mapped is IPv4") << "::ffff:192.0.2.10" << "4 192.0.2.10";
        QTest::newRow("IPv4-mapped in hex") << "::ffff:c000:20a" << "4 192.0.2.10";

        QTest::newRow("two gaps") << "2001:db8::1::2" << "bad: \"::\" may stand only once";
        QTest::newRow("unclosed bracket") << "[::1" << "bad: the \"[\" has no closing \"]\"";
        QTest::newRow("text after bracket") << "[::1]:80" << "bad: there is text after the \"]\"";
        QTest::newRow("no such interface") << "fe80::1%nosuchif"
                                           << "bad: this computer has no network interface \"nosuchif\"";
        QTest::newRow("empty zone") << "fe80::1%" << "bad: the zone after \"%\" is empty";
        QTest::newRow("bad IPv4 tail") << "::ffff:999.1.1.1"
                                       << "bad: its IPv4 part \"999.1.1.1\" is not an IPv4 address";
        QTest::newRow("not hex") << "2001:db8::g" << "bad: \"g\" is not a hex digit";
        QTest::newRow("long group") << "2001:db8::12345" << "bad: the group \"12345\" has more than four hex digits";
        QTest::newRow("nine groups") << "1:2:3:4:5:6:7:8:9" << "bad: it has more than eight groups";
        // Since :: stands for at least one group, eight groups beside it are too many.
        QTest::newRow("eight groups and a gap") << "1:2:3:4::5:6:7:8" << "bad: it has more than eight groups";
        QTest::newRow("seven groups") << "1:2:3:4:5:6:7" << "bad: it has fewer than eight groups and no \"::\"";
        QTest::newRow("single leading colon") << ":1::2" << "bad: it starts with a single \":\"";
        QTest::newRow("single trailing colon") << "1::2:" << "bad: it ends with a single \":\"";
        QTest::newRow("empty brackets") << "[]" << "bad: the address is empty";
    }
    void literals()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        const Parsed p = HostAddress::parseHost(text);
        QString got;
        switch (p.kind) {
        case Parsed::Literal:
            // A literal is written as its family digit and its text, matching the 4 and 6 rows.
            got = QStringLiteral("%1 %2").arg(p.address.isIPv6() ? 6 : 4).arg(p.address.text());
            break;
        case Parsed::Name:
            got = QStringLiteral("name");
            break;
        case Parsed::Malformed:
            // Every message must start with the quoted text and a fixed lead. section keeps what
            // follows address:, and chopped(1) drops its final character, leaving the reason that
            // the table lists.
            QVERIFY2(p.error.startsWith(QStringLiteral("\"%1\" is not a valid IPv6 address: ").arg(text)),
                     qPrintable(p.error));
            got = QStringLiteral("bad: ") + p.error.section(QStringLiteral("address: "), 1).chopped(1);
            break;
        }
        QCOMPARE(got, expected);
        // A malformed literal is refused before any name service is asked.
        if (p.kind == Parsed::Malformed)
            QVERIFY(!HostAddress::resolveHost(text, false).ok);
    }

    // Names of the lab's name server: AAAA only, A only, both.
    void names_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("preferIPv6");
        QTest::addColumn<QString>("expected"); // address text, or "" when not found
        // A name with only one kind of address returns that address whatever preferIPv6 says; for
        // a name with both, preferIPv6 picks AAAA, and otherwise A wins.
        QTest::newRow("A only") << "dest.orvik.test" << false << "203.0.113.10";
        QTest::newRow("A only, IPv6 preferred") << "dest.orvik.test" << true << "203.0.113.10";
        QTest::newRow("AAAA only") << "dest6.orvik.test" << false << "2001:db8:113::10";
        QTest::newRow("both") << "dual.orvik.test" << false << "203.0.113.10";
        QTest::newRow("both, IPv6 preferred") << "dual.orvik.test" << true << "2001:db8:113::10";
        QTest::newRow("none") << "nosuch.orvik.test" << true << "";
    }
    void names()
    {
        ORVIK_REQUIRE_LAB();
        QFETCH(QString, name);
        QFETCH(bool, preferIPv6);
        QFETCH(QString, expected);
        const HostAddress::Resolved r = HostAddress::resolveHost(name, preferIPv6);
        // A failed lookup compares as an empty text, which is what the none row expects.
        QCOMPARE(r.ok ? r.address.text() : QString(), expected);
        if (!r.ok) {
            // A failure must carry socket error 11001 and a non-empty message.
            QCOMPARE(r.socketError, 11001);
            QVERIFY(!r.error.isEmpty());
        }
    }

    void reverseNames_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("name");
        QTest::newRow("IPv4") << "198.51.100.10" << "r2.orvik.test";
        QTest::newRow("IPv6 router") << "2001:db8:2::2" << "r2.orvik.test";
        QTest::newRow("IPv6 host") << "2001:db8:113::10" << "dest6.orvik.test";
        // An address without a reverse name gives an empty text rather than failing.
        QTest::newRow("IPv6 without a name") << "2001:db8:113::99" << "";
    }
    void reverseNames()
    {
        ORVIK_REQUIRE_LAB();
        QFETCH(QString, address);
        QFETCH(QString, name);
        // reverseName takes a parsed address, so the text goes through parseHost first.
        QCOMPARE(HostAddress::reverseName(HostAddress::parseHost(address).address), name);
    }
};

ORVIK_REGISTER_TEST(TestHostAddress)
#include "tst_hostaddress.moc"
