#include "MultiTest.h"
#include "inet/Classification.h"

#include <QTest>

// QtTest runs these private slots in declaration order, and each slot gets the rows that its _data
// companion adds.
class TestClassification : public QObject {
    Q_OBJECT
private slots:
    void classify_data();
    void classify();
    void classifyIPv6_data();
    void classifyIPv6();
    void classTexts_data();
    void classTexts();
    void forms();
    void readingMessage();
    void domainRule_data();
    void domainRule();
    void octetWrites();
};

// Each row: the text as typed, the address it reads as, and what the
// classification and the address value say about it.
void TestClassification::classify_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("dotted");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("netClass");
    QTest::addColumn<bool>("routable");
    QTest::addColumn<QString>("ipv6");

    // Only text goes through fromUtf8, so the row with non-ASCII digits keeps them; the other
    // columns are ASCII and use fromLatin1.
    auto row = [](const char *name, const char *text, const char *dotted, const char *type,
                  const char *cls, bool routable, const char *ipv6) {
        QTest::newRow(name) << QString::fromUtf8(text) << QString::fromLatin1(dotted)
                            << QString::fromLatin1(type) << QString::fromLatin1(cls) << routable
                            << QString::fromLatin1(ipv6);
    };
    const char *zero6 = "0:0:0:0:0:ffff:0000:0000";

    row("0.0.0.0", "0.0.0.0", "0.0.0.0", "Local Host", "A", true, zero6);
    row("0.0.0.1", "0.0.0.1", "0.0.0.1", "Local Network", "A", true, "0:0:0:0:0:ffff:0000:0001");
    row("0.255.255.255", "0.255.255.255", "0.255.255.255", "Local Network", "A", true, "0:0:0:0:0:ffff:00ff:ffff");
    row("1.0.0.0", "1.0.0.0", "1.0.0.0", "Internet Host", "A", true, "0:0:0:0:0:ffff:0100:0000");
    row("9.255.255.255", "9.255.255.255", "9.255.255.255", "Internet Host", "A", true, "0:0:0:0:0:ffff:09ff:ffff");
    // The 10.x.x.x rows are the only class A rows expected to be not routable; the 0.x.x.x and
    // 127.x.x.x rows read as routable.
    row("10.0.0.0", "10.0.0.0", "10.0.0.0", "Private Network", "A", false, "0:0:0:0:0:ffff:0a00:0000");
    row("10.0.0.1", "10.0.0.1", "10.0.0.1", "Private Network", "A", false, "0:0:0:0:0:ffff:0a00:0001");
    row("10.255.255.255", "10.255.255.255", "10.255.255.255", "Private Network", "A", false, "0:0:0:0:0:ffff:0aff:ffff");
    row("11.0.0.0", "11.0.0.0", "11.0.0.0", "Internet Host", "A", true, "0:0:0:0:0:ffff:0b00:0000");
    row("126.255.255.255", "126.255.255.255", "126.255.255.255", "Internet Host", "A", true, "0:0:0:0:0:ffff:7eff:ffff");
    row("127.0.0.1", "127.0.0.1", "127.0.0.1", "Loopback", "A", true, "0:0:0:0:0:ffff:7f00:0001");
    row("127.255.255.255", "127.255.255.255", "127.255.255.255", "Loopback", "A", true, "0:0:0:0:0:ffff:7fff:ffff");
    row("128.0.0.0", "128.0.0.0", "128.0.0.0", "Reserved", "B", true, "0:0:0:0:0:ffff:8000:0000");
    row("128.0.7.7", "128.0.7.7", "128.0.7.7", "Reserved", "B", true, "0:0:0:0:0:ffff:8000:0707");
    row("128.1.0.0", "128.1.0.0", "128.1.0.0", "Internet Host", "B", true, "0:0:0:0:0:ffff:8001:0000");
    row("172.15.255.255", "172.15.255.255", "172.15.255.255", "Internet Host", "B", true, "0:0:0:0:0:ffff:ac0f:ffff");
    row("172.16.0.1", "172.16.0.1", "172.16.0.1", "Private Network", "B", false, "0:0:0:0:0:ffff:ac10:0001");
    row("172.16.255.255", "172.16.255.255", "172.16.255.255", "Private Network", "B", false, "0:0:0:0:0:ffff:ac10:ffff");
    // Type and routability are checked separately: 172.17 to 172.31 are expected as Internet Host
    // yet not routable, while only the 172.16 rows are typed Private Network.
    row("172.17.0.0", "172.17.0.0", "172.17.0.0", "Internet Host", "B", false, "0:0:0:0:0:ffff:ac11:0000");
    row("172.20.0.1", "172.20.0.1", "172.20.0.1", "Internet Host", "B", false, "0:0:0:0:0:ffff:ac14:0001");
    row("172.31.255.255", "172.31.255.255", "172.31.255.255", "Internet Host", "B", false, "0:0:0:0:0:ffff:ac1f:ffff");
    row("172.32.0.1", "172.32.0.1", "172.32.0.1", "Internet Host", "B", true, "0:0:0:0:0:ffff:ac20:0001");
    row("191.255.254.9", "191.255.254.9", "191.255.254.9", "Internet Host", "B", true, "0:0:0:0:0:ffff:bfff:fe09");
    row("191.255.255.0", "191.255.255.0", "191.255.255.0", "Reserved", "B", true, "0:0:0:0:0:ffff:bfff:ff00");
    row("191.255.255.9", "191.255.255.9", "191.255.255.9", "Reserved", "B", true, "0:0:0:0:0:ffff:bfff:ff09");
    // In class C, 192.0.0.x and the 223.255.255.x block are Reserved; 192.168.x.x is Private
    // Network, and 192.167 and 192.169 on either side are Internet Host.
    row("192.0.0.0", "192.0.0.0", "192.0.0.0", "Reserved", "C", true, "0:0:0:0:0:ffff:c000:0000");
    row("192.0.0.9", "192.0.0.9", "192.0.0.9", "Reserved", "C", true, "0:0:0:0:0:ffff:c000:0009");
    row("192.0.1.0", "192.0.1.0", "192.0.1.0", "Internet Host", "C", true, "0:0:0:0:0:ffff:c000:0100");
    row("192.0.2.9", "192.0.2.9", "192.0.2.9", "Internet Host", "C", true, "0:0:0:0:0:ffff:c000:0209");
    row("192.167.255.255", "192.167.255.255", "192.167.255.255", "Internet Host", "C", true, "0:0:0:0:0:ffff:c0a7:ffff");
    row("192.168.0.0", "192.168.0.0", "192.168.0.0", "Private Network", "C", false, "0:0:0:0:0:ffff:c0a8:0000");
    row("192.168.1.1", "192.168.1.1", "192.168.1.1", "Private Network", "C", false, "0:0:0:0:0:ffff:c0a8:0101");
    row("192.168.10.20", "192.168.10.20", "192.168.10.20", "Private Network", "C", false, "0:0:0:0:0:ffff:c0a8:0a14");
    row("192.169.0.0", "192.169.0.0", "192.169.0.0", "Internet Host", "C", true, "0:0:0:0:0:ffff:c0a9:0000");
    row("223.255.254.255", "223.255.254.255", "223.255.254.255", "Internet Host", "C", true, "0:0:0:0:0:ffff:dfff:feff");
    row("223.255.255.9", "223.255.255.9", "223.255.255.9", "Reserved", "C", true, "0:0:0:0:0:ffff:dfff:ff09");
    row("224.0.0.0", "224.0.0.0", "224.0.0.0", "Multicast", "D", true, "0:0:0:0:0:ffff:e000:0000");
    row("224.0.0.1", "224.0.0.1", "224.0.0.1", "Multicast", "D", true, "0:0:0:0:0:ffff:e000:0001");
    row("239.255.255.255", "239.255.255.255", "239.255.255.255", "Multicast", "D", true, "0:0:0:0:0:ffff:efff:ffff");
    row("240.0.0.0", "240.0.0.0", "240.0.0.0", "Future Use", "E", true, "0:0:0:0:0:ffff:f000:0000");
    row("240.0.0.1", "240.0.0.1", "240.0.0.1", "Future Use", "E", true, "0:0:0:0:0:ffff:f000:0001");
    row("254.255.255.255", "254.255.255.255", "254.255.255.255", "Future Use", "E", true, "0:0:0:0:0:ffff:feff:ffff");
    row("255.0.0.0", "255.0.0.0", "255.0.0.0", "Future Use", "E", true, "0:0:0:0:0:ffff:ff00:0000");
    row("255.255.255.254", "255.255.255.254", "255.255.255.254", "Future Use", "E", true, "0:0:0:0:0:ffff:ffff:fffe");
    row("255.255.255.255", "255.255.255.255", "255.255.255.255", "Global Broadcast", "E", true, "0:0:0:0:0:ffff:ffff:ffff");

    // Reading: blanks around fields, leading zeros, and texts that are not
    // dotted addresses, which are described as 0.0.0.0.
    row("blanks", " 10 . 0 . 0 . 1 ", "10.0.0.1", "Private Network", "A", false, "0:0:0:0:0:ffff:0a00:0001");
    // Tabs around the text are trimmed just like the spaces in the row above.
    row("tabs", "\t192.168.1.1\t", "192.168.1.1", "Private Network", "C", false, "0:0:0:0:0:ffff:c0a8:0101");
    // Leading zeros are read as decimal, not octal, so 010 is 10.
    row("leading zeros", "010.000.000.001", "10.0.0.1", "Private Network", "A", false, "0:0:0:0:0:ffff:0a00:0001");
    // A wrong field count or an octet over 255 rejects the whole text; no partial address is kept.
    row("three fields", "10.0.0", "0.0.0.0", "Local Host", "A", true, zero6);
    row("above 255", "10.0.0.256", "0.0.0.0", "Local Host", "A", true, zero6);
    row("extra field", "10.0.0.1.5", "0.0.0.0", "Local Host", "A", true, zero6);
    row("host name", "host.example", "0.0.0.0", "Local Host", "A", true, zero6);
    row("empty", "", "0.0.0.0", "Local Host", "A", true, zero6);
    row("empty field", "10..0.1", "0.0.0.0", "Local Host", "A", true, zero6);
    // A sign, a minus, a hex prefix or an inner blank each reject the text, even though digits
    // remain.
    row("sign", "+10.0.0.1", "0.0.0.0", "Local Host", "A", true, zero6);
    row("negative", "10.0.-0.1", "0.0.0.0", "Local Host", "A", true, zero6);
    row("hex", "0x0a.0.0.1", "0.0.0.0", "Local Host", "A", true, zero6);
    row("inner blank", "10.0.0.1 2", "0.0.0.0", "Local Host", "A", true, zero6);
    // Leading zeros of any length are dropped, whereas the next row's twenty nines are too large
    // and reject the text.
    row("long digits", "10.0.0.00000000000000000000001", "10.0.0.1", "Private Network", "A", false, "0:0:0:0:0:ffff:0a00:0001");
    row("huge number", "10.0.0.99999999999999999999", "0.0.0.0", "Local Host", "A", true, zero6);
    // Only ASCII digits are read, so the Arabic-Indic digits here reject the text.
    row("arabic digits", "١٠.0.0.1", "0.0.0.0", "Local Host", "A", true, zero6);
}

// An IPv6 target: the address stays in the IPv6 field, the IPv4 one empty,
// its kind in the address type, no IPv4 class table, the reverse name asked
// for a global unicast address only.
void TestClassification::classifyIPv6_data()
{
    QTest::addColumn<QString>("ipv6");
    QTest::addColumn<QString>("type");
    QTest::newRow("global unicast") << "2a00:1450::1" << "Global Unicast";
    QTest::newRow("documentation") << "2001:db8:113::10" << "Documentation";
    QTest::newRow("unique local") << "fd12:3456::1" << "Unique Local";
    QTest::newRow("link-local") << "fe80::1" << "Link-Local";
    QTest::newRow("loopback") << "::1" << "Loopback";
    QTest::newRow("multicast") << "ff02::1" << "Multicast";
    QTest::newRow("unspecified") << "::" << "Unspecified";
    // 100::1 is none of the kinds above, so it is expected as Reserved.
    QTest::newRow("reserved") << "100::1" << "Reserved";
}

void TestClassification::classifyIPv6()
{
    QFETCH(QString, ipv6);
    QFETCH(QString, type);
    TClassificationResult r;
    r.ResultIPv6 = ipv6;
    // A non-zero start value lets the check below show that an IPv6 target resets value to zero.
    TIPv4Address value(0x01020304);
    QStringList asked;
    // The lambda records each address it is asked for and always answers host.example, so the test
    // sees both whether GetIPV6 called it and with what.
    GetIPV6(r, value, [&asked](const QString &address) {
        asked << address;
        return QStringLiteral("host.example");
    });
    QCOMPARE(r.ResultIPv4, QString());
    QCOMPARE(r.ResultIPv6, ipv6);
    QCOMPARE(r.ResultAddressType, type);
    QCOMPARE(value.AsDoubleWord(), 0u);
    // Every IPv4 class field is expected to be N/A for an IPv6 target.
    for (const QString &field : {r.ResultNetworkClass, r.SizeOfNetwork, r.SizeOfRest, r.StartAddress, r.EndAddress,
                                 r.SubnetMask, r.CIDRNotation})
        QCOMPARE(field, QStringLiteral("N/A"));
    const bool global = type == QLatin1String("Global Unicast");
    // Only the Global Unicast row may reach the lookup, once, with the IPv6 text unchanged; the
    // other rows expect no call and N/A as the domain.
    QCOMPARE(asked, global ? QStringList{ipv6} : QStringList());
    QCOMPARE(r.ResultDomain, global ? QStringLiteral("host.example") : QStringLiteral("N/A"));
}

void TestClassification::classify()
{
    QFETCH(QString, text);
    QFETCH(QString, dotted);
    QFETCH(QString, type);
    QFETCH(QString, netClass);
    QFETCH(bool, routable);
    QFETCH(QString, ipv6);

    TClassificationResult r;
    r.ResultIPv4 = text;
    TIPv4Address value(0x01020304); // a previous address must not survive a rejected text
    // IPv4ToIPV6 reads r.ResultIPv4 and fills value and the other fields, leaving ResultIPv4 as
    // typed; the next check confirms this even for refused texts.
    IPv4ToIPV6(r, value);

    QCOMPARE(r.ResultIPv4, text);
    // value holds the parsed address, so blanks, tabs and leading zeros are gone here, and refused
    // texts show as 0.0.0.0.
    QCOMPARE(value.AsString(), dotted);
    QCOMPARE(r.ResultAddressType, type);
    QCOMPARE(r.ResultNetworkClass, netClass);
    QCOMPARE(value.IsAddressRoutable(), routable);
    QCOMPARE(r.ResultIPv6, ipv6);
    // Every mapped text is 24 characters: five zero groups with their colons make 10, ffff: adds
    // 5, and two four-digit groups with their colon add 9.
    QCOMPARE(r.ResultIPv6.size(), 24);
    // The one-argument GetIPV6 must give the same mapped text as IPv4ToIPV6, including the zero
    // form for refused input.
    QCOMPARE(GetIPV6(text), ipv6);

    // The six range texts depend only on the class letter, so each row is checked against
    // NetworkClassTexts for its letter instead of repeating the texts in the table.
    const TNetworkClassTexts t = NetworkClassTexts(netClass);
    QCOMPARE(r.SizeOfNetwork, t.SizeOfNetwork);
    QCOMPARE(r.SizeOfRest, t.SizeOfRest);
    QCOMPARE(r.StartAddress, t.StartAddress);
    QCOMPARE(r.EndAddress, t.EndAddress);
    QCOMPARE(r.SubnetMask, t.SubnetMask);
    QCOMPARE(r.CIDRNotation, t.CIDRNotation);
}

void TestClassification::classTexts_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QStringList>("texts"); // network, rest, start, end, mask, CIDR

    // Classes D and E have no network/host split and no mask, so four of their six texts are Not
    // Defined and only start and end are given.
    const QString nd = QStringLiteral("Not Defined");
    QTest::newRow("A") << "0.0.0.0" << QStringList{"8", "24", "0.0.0.0", "127.255.255.255", "255.0.0.0", "/8"};
    QTest::newRow("B") << "191.0.0.1" << QStringList{"16", "16", "128.0.0.0", "191.255.255.255", "255.255.0.0", "/16"};
    QTest::newRow("C") << "192.168.10.20" << QStringList{"24", "8", "192.0.0.0", "223.255.255.255", "255.255.255.0", "/24"};
    QTest::newRow("D") << "224.0.0.1" << QStringList{nd, nd, "224.0.0.0", "239.255.255.255", nd, nd};
    QTest::newRow("E") << "255.255.255.255" << QStringList{nd, nd, "240.0.0.0", "255.255.255.255", nd, nd};
}

void TestClassification::classTexts()
{
    QFETCH(QString, address);
    QFETCH(QStringList, texts);
    TClassificationResult r;
    r.ResultIPv4 = address;
    // A default value is enough, because IPv4ToIPV6 overwrites it from r.ResultIPv4.
    TIPv4Address value;
    IPv4ToIPV6(r, value);
    QCOMPARE((QStringList{r.SizeOfNetwork, r.SizeOfRest, r.StartAddress, r.EndAddress, r.SubnetMask,
                          r.CIDRNotation}),
             texts);
}

void TestClassification::forms()
{
    TIPv4Address a;
    // A default TIPv4Address is 0.0.0.0.
    QCOMPARE(a.AsString(), QStringLiteral("0.0.0.0"));
    // AsBinaryString gives 32 characters, eight per octet with leading zeros kept, with the first
    // octet leftmost.
    QCOMPARE(a.AsBinaryString(), QString(32, QLatin1Char('0')));

    QVERIFY(a.SetAsString(QStringLiteral("10.0.0.1")));
    QCOMPARE(a.AsBinaryString(), QStringLiteral("00001010") + QString(16, QLatin1Char('0')) + QStringLiteral("00000001"));
    // Byte1 is the top eight bits of the double word: 10 * 2^24 + 1 = 167772161.
    QCOMPARE(a.AsDoubleWord(), quint32(10u * (1u << 24) + 1u));
    QCOMPARE((QList<int>{a.Byte1(), a.Byte2(), a.Byte3(), a.Byte4()}), (QList<int>{10, 0, 0, 1}));

    a.SetAsDoubleWord(0xFFFFFFFFu);
    QCOMPARE(a.AsString(), QStringLiteral("255.255.255.255"));
    QCOMPARE(a.AsBinaryString(), QString(32, QLatin1Char('1')));
    // Walking a range by adding 1 carries across octets.
    a.SetAsDoubleWord(TIPv4Address(0x0A0000FFu).AsDoubleWord() + 1);
    QCOMPARE(a.AsString(), QStringLiteral("10.0.1.0"));
}

void TestClassification::readingMessage()
{
    TIPv4Address a(0x7F000001);
    QString message;
    // With a message pointer, a refused text returns false and fills the pointer with a sentence
    // that names the text.
    QVERIFY(!a.SetAsString(QStringLiteral("10.0.0.256"), &message));
    QCOMPARE(message, QStringLiteral("The string 10.0.0.256 does not translate into a valid IP."));
    QCOMPARE(a.AsString(), QStringLiteral("127.0.0.1"));
}

// The reverse name is asked for only for an "Internet Host"; IPv4ToIPV6
// never touches ResultDomain.
void TestClassification::domainRule_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("domain");
    QTest::addColumn<int>("lookups");

    QTest::newRow("internet host") << "192.0.2.9" << "dest.lab" << "dest.lab" << 1;
    // The lookup's answer is copied into ResultDomain as returned, so a failure text from the
    // lookup becomes the domain.
    QTest::newRow("failed lookup") << "198.51.100.1" << "Local or wrong IP" << "Local or wrong IP" << 1;
    // Rows that must not call the lookup give it the answer x, which would show up if it were
    // called; they expect N/A in place of the earlier value.
    QTest::newRow("local host") << "0.0.0.0" << "x" << "N/A" << 0;
    QTest::newRow("private") << "192.168.10.20" << "x" << "N/A" << 0;
    QTest::newRow("loopback") << "127.0.0.1" << "x" << "N/A" << 0;
    QTest::newRow("host name") << "host.example" << "x" << "N/A" << 0;
}

void TestClassification::domainRule()
{
    QFETCH(QString, address);
    QFETCH(QString, answer);
    QFETCH(QString, domain);
    QFETCH(int, lookups);

    int calls = 0;
    QString asked;
    // Counts the calls, keeps the last address asked, and returns the row's answer.
    TReverseLookup lookup = [&](const QString &a) {
        ++calls;
        asked = a;
        return answer;
    };

    TClassificationResult r;
    r.ResultIPv4 = address;
    // ResultDomain starts as before, so each row shows GetIPV6 overwriting it, with N/A when no
    // lookup runs.
    r.ResultDomain = QStringLiteral("before");
    TIPv4Address value;
    GetIPV6(r, value, lookup);
    QCOMPARE(r.ResultDomain, domain);
    QCOMPARE(calls, lookups);
    // When a lookup runs, it receives the ResultIPv4 text exactly as given.
    if (lookups)
        QCOMPARE(asked, address);

    // The same address run through IPv4ToIPV6 alone keeps before and otherwise matches, so GetIPV6
    // differs only in the domain step.
    TClassificationResult m;
    m.ResultIPv4 = address;
    m.ResultDomain = QStringLiteral("before");
    IPv4ToIPV6(m, value);
    QCOMPARE(m.ResultDomain, QStringLiteral("before"));
    m.ResultDomain = r.ResultDomain;
    QCOMPARE(m.ResultIPv6, r.ResultIPv6);
    QCOMPARE(m.ResultAddressType, r.ResultAddressType);
}

void TestClassification::octetWrites()
{
    // Each SetByte writes one octet and leaves the rest, so the unset third octet stays 0.
    TIPv4Address a;
    a.SetByte1(192);
    a.SetByte2(168);
    a.SetByte4(7);
    QCOMPARE(a.AsString(), QStringLiteral("192.168.0.7"));
    a.SetByte2(0);
    QCOMPARE(a.AsString(), QStringLiteral("192.0.0.7"));
    QCOMPARE(a.AddressType(), TIPv4AddressType::Reserved);
}

ORVIK_REGISTER_TEST(TestClassification)
#include "tst_classification.moc"
