// ICMP answers and helper lines, checked without any network: what is taken
// for the answer to our request, and what the helper protocol lets through.
#include "MultiTest.h"
#include "PingTestSupport.h"

#include "platform/IcmpHelperProtocol.h"
#include "platform/IcmpPacket.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QTest>

using namespace Platform;

// The built helper in `var`, and root to run it as another user.
#define REQUIRE_HELPER_AS_NOBODY(var)                                                 \
    const QString var = QString::fromStdString(IcmpEcho::helperPath());              \
    ORVIK_REQUIRE(!var.isEmpty(), "the orvik-icmp helper is not built");              \
    PING_REQUIRE_ROOT()

namespace {

// The payload of our echo request: 11 characters plus 21 spaces, 32 bytes. A reply must carry
// these exact bytes back to count as ours.
const QByteArray OurData = QByteArray("Pinging ...") + QByteArray(21, ' ');
// The id and the sequence of our request. The rows change one of them by +1, -1 or ^0x8000 to
// build answers that belong to someone else.
constexpr quint16 OurId = 0x1234;
constexpr quint16 OurSeq = 0x0042;

// parseDotted returns an optional value that is dereferenced here, so only well-formed dotted text
// may be passed in. ip() copies the result into headers byte for byte.
quint32 addr(const char *dotted) { return *parseDotted(dotted); }

// setpriv's arguments that run a program as user nobody, which the helper
// serves through its file capability alone.
QStringList asNobody(const QString &program)
{
    // setpriv sets the real and effective user and group and drops the supplementary groups. The
    // helper then runs with no root identity left.
    return {"--reuid=nobody", "--regid=nogroup", "--clear-groups", program};
}

void put16(QByteArray &b, int at, quint16 v)
{
    // Writes big-endian, high byte first. For example, 0x1234 becomes 0x12 then 0x34.
    b[at] = char(v >> 8);
    b[at + 1] = char(v);
}

// The 8-byte ICMP header holds type, code, checksum at 2, id at 4 and sequence at 6, followed by
// the body. The checksum is computed last, while its field is still zero. For example, icmp(0, 0,
// OurId, OurSeq, OurData) is 8 + 32 = 40 bytes.
QByteArray icmp(quint8 type, quint8 code, quint16 id, quint16 seq, const QByteArray &body)
{
    QByteArray m(8, '\0');
    m[0] = char(type);
    m[1] = char(code);
    put16(m, 4, id);
    put16(m, 6, seq);
    m += body;
    put16(m, 2, icmpChecksum(reinterpret_cast<const uint8_t *>(m.constData()), size_t(m.size())));
    return m;
}

QByteArray ip(const char *from, const char *to, const QByteArray &payload, quint8 ttl = 60)
{
    QByteArray h(20, '\0');
    // 0x45 is IPv4 with a five-word (20-byte) header. The total length at offset 2 covers header
    // plus payload, and the TTL sits at offset 8.
    h[0] = 0x45;
    put16(h, 2, quint16(20 + payload.size()));
    h[8] = char(ttl);
    h[9] = 1; // ICMP
    const quint32 s = addr(from), d = addr(to);
    // The source address goes at offset 12 and the destination at 16, which are the fields the
    // matchers read to find the sender and the quoted destination.
    memcpy(h.data() + 12, &s, 4);
    memcpy(h.data() + 16, &d, 4);
    return h + payload;
}

// An error from `router` quoting an echo request to `to` with id and seq,
// quoting `quoteBytes` bytes of the request's ICMP part.
QByteArray error(const char *router, quint8 type, quint8 code, const char *to, quint16 id, quint16 seq,
                 int quoteBytes = 8)
{
    // The quoted request always comes from 198.51.100.1. left(20 + quoteBytes) keeps its IP header
    // plus quoteBytes of ICMP. The default 8 is exactly the echo header; 4 stops before the id and
    // sequence at offsets 4 to 7.
    const QByteArray request = ip("198.51.100.1", to, icmp(8, 0, id, seq, OurData));
    // For an error message the outer id and sequence fields are unused, so they are zero.
    return ip(router, "198.51.100.1", icmp(type, code, 0, 0, request.left(20 + quoteBytes)));
}

// An ICMPv6 error from a router: IPv6 header of our request to `to`, then
// `quoteBytes` bytes of its echo request (type 128). The kernel strips the
// outer IPv6 header and checks the checksum, so neither is built here.
QByteArray error6(quint8 type, quint8 code, quint32 info, const char *to, quint16 id, quint16 seq,
                  int quoteBytes = 8, quint8 quotedNext = 58)
{
    QByteArray inner(40, '\0');
    // 0x60 is version 6. Byte 6 is the next header, which by default is 58 (ICMPv6; the UDP row
    // passes 17). Byte 7 is the hop limit. Source and destination take 16 bytes each, at 8 and 24.
    inner[0] = 0x60;
    inner[6] = char(quotedNext);
    inner[7] = 1;
    const Ip6Address src = *parseIp6("2001:db8:1::1"), dst = *parseIp6(to);
    memcpy(inner.data() + 8, src.data(), 16);
    memcpy(inner.data() + 24, dst.data(), 16);
    QByteArray m(8, '\0');
    m[0] = char(type);
    m[1] = char(code);
    // The 32-bit field after the type, code and checksum is split over offsets 4 to 7. For packet
    // too big it is the MTU, and for a parameter problem it is a pointer.
    put16(m, 4, quint16(info >> 16));
    put16(m, 6, quint16(info));
    // A quoteBytes of 40 keeps the whole request, 8 header bytes plus 32 data bytes. The default 8
    // keeps only the echo header.
    return m + inner + icmp(128, 0, id, seq, OurData).left(quoteBytes);
}

EchoExpect ours()
{
    // Every matcher compares against this one expectation: both destinations, the id, the sequence
    // and the payload. data points into OurData, which lives for the whole program.
    EchoExpect e;
    e.destination = addr("203.0.113.10");
    e.destination6 = *parseIp6("2001:db8:113::10");
    e.id = OurId;
    e.seq = OurSeq;
    e.data = reinterpret_cast<const uint8_t *>(OurData.constData());
    e.size = size_t(OurData.size());
    return e;
}

} // namespace

class TestIcmpWire : public QObject {
    Q_OBJECT
private slots:
    void errorStatus_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("code");
        // Several type and code pairs share one status. For example, net unknown gives the same
        // status as net unreachable, and both prohibited codes give the host unreachable status.
        QTest::addColumn<int>("status"); // -1: not an answer to an echo request
        QTest::newRow("net unreachable") << 3 << 0 << 11002;
        QTest::newRow("host unreachable") << 3 << 1 << 11003;
        QTest::newRow("protocol unreachable") << 3 << 2 << 11004;
        QTest::newRow("port unreachable") << 3 << 3 << 11005;
        QTest::newRow("fragmentation needed") << 3 << 4 << 11009;
        QTest::newRow("source route failed") << 3 << 5 << 11012;
        QTest::newRow("net unknown") << 3 << 6 << 11002;
        QTest::newRow("host prohibited") << 3 << 10 << 11003;
        QTest::newRow("communication prohibited") << 3 << 13 << 11003;
        QTest::newRow("source quench") << 4 << 0 << 11016;
        QTest::newRow("ttl exceeded in transit") << 11 << 0 << 11013;
        QTest::newRow("ttl exceeded in reassembly") << 11 << 1 << 11014;
        QTest::newRow("parameter problem") << 12 << 0 << 11015;
        QTest::newRow("redirect") << 5 << 1 << -1;
        QTest::newRow("echo request") << 8 << 0 << -1;
    }
    void errorStatus()
    {
        QFETCH(int, type);
        QFETCH(int, code);
        QFETCH(int, status);
        const auto got = icmpErrorStatus(uint8_t(type), uint8_t(code));
        // An empty result means the message is not taken as an answer to an echo request. It is
        // shown as -1 to match the table.
        QCOMPARE(got ? int(*got) : -1, status);
    }

    void error6Status_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("status"); // -1: not an answer to an echo request
        QTest::newRow("no route") << 1 << 0 << 11002;
        QTest::newRow("administratively prohibited") << 1 << 1 << 11003;
        QTest::newRow("beyond scope of source") << 1 << 2 << 11012;
        QTest::newRow("address unreachable") << 1 << 3 << 11003;
        QTest::newRow("port unreachable") << 1 << 4 << 11005;
        QTest::newRow("source address failed policy") << 1 << 5 << 11012;
        QTest::newRow("reject route") << 1 << 6 << 11002;
        QTest::newRow("packet too big") << 2 << 0 << 11009;
        QTest::newRow("hop limit exceeded") << 3 << 0 << 11013;
        QTest::newRow("reassembly time exceeded") << 3 << 1 << 11014;
        QTest::newRow("parameter problem") << 4 << 0 << 11015;
        QTest::newRow("unrecognised next header") << 4 << 1 << 11015;
        // The informational types (128 and above) and redirect give no status, unlike the error
        // types 1 to 4.
        QTest::newRow("echo request") << 128 << 0 << -1;
        QTest::newRow("echo reply") << 129 << 0 << -1;
        QTest::newRow("neighbour advertisement") << 136 << 0 << -1;
        QTest::newRow("redirect") << 137 << 0 << -1;
    }
    void error6Status()
    {
        QFETCH(int, type);
        QFETCH(int, code);
        QFETCH(int, status);
        const auto got = icmp6ErrorStatus(uint8_t(type), uint8_t(code));
        QCOMPARE(got ? int(*got) : -1, status);
    }

    // What a raw or datagram ICMPv6 socket may hand over while our request
    // is out (the kernel has stripped the IPv6 header).
    void icmp6Answer_data()
    {
        QTest::addColumn<QByteArray>("message");
        QTest::addColumn<QString>("sender");
        QTest::addColumn<QString>("expected"); // status type code mtu, or "" when not ours
        // Type 129 is the ICMPv6 echo reply. The expected text is the status, type, code and MTU,
        // joined by spaces.
        const QByteArray reply = icmp(129, 0, OurId, OurSeq, OurData);
        const char *dest = "2001:db8:113::10";
        QTest::newRow("our reply") << reply << dest << "0 129 0 0";
        QTest::newRow("reply from another address") << reply << "2001:db8:113::11" << "";
        QTest::newRow("reply, other id") << icmp(129, 0, OurId + 1, OurSeq, OurData) << dest << "";
        QTest::newRow("reply, other sequence") << icmp(129, 0, OurId, OurSeq + 1, OurData) << dest << "";
        QTest::newRow("reply, other data") << icmp(129, 0, OurId, OurSeq, QByteArray(32, 'x')) << dest << "";
        // One byte short of the 32-byte payload is enough to reject the reply.
        QTest::newRow("reply, data cut short") << reply.left(reply.size() - 1) << dest << "";
        QTest::newRow("IPv4 echo reply type") << icmp(0, 0, OurId, OurSeq, OurData) << dest << "";
        // Our own type-128 request must not be mistaken for an answer when it loops back to the
        // socket.
        QTest::newRow("our own request looped back") << icmp(128, 0, OurId, OurSeq, OurData) << dest << "";
        QTest::newRow("empty") << QByteArray() << dest << "";

        const char *router = "2001:db8:1::2";
        QTest::newRow("hop limit exceeded about ours") << error6(3, 0, 0, dest, OurId, OurSeq) << router
                                                       << "11013 3 0 0";
        // A quote of 40 bytes carries the whole request. The MTU of 1400 comes from the error's
        // 32-bit field.
        QTest::newRow("packet too big carries the MTU")
            << error6(2, 0, 1400, dest, OurId, OurSeq, 40) << router << "11009 2 0 1400";
        QTest::newRow("address unreachable") << error6(1, 3, 0, dest, OurId, OurSeq) << router << "11003 1 3 0";
        QTest::newRow("port unreachable") << error6(1, 4, 0, dest, OurId, OurSeq) << router << "11005 1 4 0";
        // Here the same field, 40, is a pointer, so the reported MTU stays 0.
        QTest::newRow("parameter problem (pointer is no MTU)")
            << error6(4, 0, 40, dest, OurId, OurSeq) << router << "11015 4 0 0";
        QTest::newRow("about another destination")
            << error6(3, 0, 0, "2001:db8:113::20", OurId, OurSeq) << router << "";
        QTest::newRow("about another id") << error6(3, 0, 0, dest, OurId ^ 0x8000, OurSeq) << router << "";
        QTest::newRow("about another sequence") << error6(3, 0, 0, dest, OurId, OurSeq - 1) << router << "";
        // The quoted IPv6 header names UDP (17) as its next header, so whatever follows is not our
        // echo request.
        QTest::newRow("quoting a UDP packet") << error6(3, 0, 0, dest, OurId, OurSeq, 8, 17) << router << "";
        QTest::newRow("quote too short for the echo header")
            << error6(3, 0, 0, dest, OurId, OurSeq, 4) << router << "";
        // left(30) keeps the 8-byte ICMPv6 header and only 22 of the 40 quoted IPv6 header bytes.
        QTest::newRow("IPv6 header cut short") << error6(3, 0, 0, dest, OurId, OurSeq).left(30) << router << "";
        QTest::newRow("redirect about ours") << error6(137, 0, 0, dest, OurId, OurSeq) << router << "";
    }
    void icmp6Answer()
    {
        QFETCH(QByteArray, message);
        QFETCH(QString, sender);
        QFETCH(QString, expected);
        const Ip6Address from = *parseIp6(sender.toStdString());
        // A hop limit of 62 is passed in. Every accepted answer must carry it back as ttl,
        // together with the sender as from6.
        const auto answer = matchIcmp6Answer(reinterpret_cast<const uint8_t *>(message.constData()),
                                             size_t(message.size()), from, 62, ours());
        QCOMPARE(answer ? QStringLiteral("%1 %2 %3 %4").arg(answer->status).arg(answer->type).arg(answer->code).arg(answer->mtu)
                        : QString(),
                 expected);
        if (answer) {
            QVERIFY(answer->from6 == from);
            QCOMPARE(answer->ttl, uint8_t(62));
        }
    }

    // The datagram ICMPv6 socket's error queue: type, code, extra field,
    // the quoted request's destination and its echo header.
    void datagram6Error_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("quotedTo");
        QTest::addColumn<QByteArray>("quote");
        QTest::addColumn<QString>("expected"); // status mtu, or ""
        // In the error queue the kernel returns the quoted request's ICMPv6 part only, so the
        // quote starts at the echo header.
        const QByteArray quote = icmp(128, 0, OurId, OurSeq, OurData);
        QTest::newRow("hop limit exceeded") << 3 << 0 << "2001:db8:113::10" << quote << "11013 0";
        // Every row passes 1400 as the extra field. Only the packet-too-big row expects it back as
        // the MTU; the other error rows expect 0.
        QTest::newRow("packet too big") << 2 << 0 << "2001:db8:113::10" << quote << "11009 1400";
        QTest::newRow("no route") << 1 << 0 << "2001:db8:113::10" << quote << "11002 0";
        QTest::newRow("other destination") << 3 << 0 << "2001:db8:113::11" << quote << "";
        QTest::newRow("other sequence")
            << 3 << 0 << "2001:db8:113::10" << icmp(128, 0, OurId, OurSeq + 1, OurData) << "";
        // Seven bytes lack the last byte of the sequence, so the quote cannot be matched.
        QTest::newRow("quote cut short") << 3 << 0 << "2001:db8:113::10" << quote.left(7) << "";
        QTest::newRow("not an error") << 129 << 0 << "2001:db8:113::10" << quote << "";
    }
    void datagram6Error()
    {
        QFETCH(int, type);
        QFETCH(int, code);
        QFETCH(QString, quotedTo);
        QFETCH(QByteArray, quote);
        QFETCH(QString, expected);
        const Ip6Address router = *parseIp6("2001:db8:1::2");
        // The error source is always the same router, and each accepted answer must name it as
        // from6.
        const auto answer = matchDatagram6Error(uint8_t(type), uint8_t(code), 1400, router,
                                                *parseIp6(quotedTo.toStdString()),
                                                reinterpret_cast<const uint8_t *>(quote.constData()),
                                                size_t(quote.size()), ours());
        QCOMPARE(answer ? QStringLiteral("%1 %2").arg(answer->status).arg(answer->mtu) : QString(), expected);
        if (answer)
            QVERIFY(answer->from6 == router);
    }

    // Everything a raw socket may see while our request is out.
    void rawAnswer_data()
    {
        QTest::addColumn<QByteArray>("packet");
        QTest::addColumn<int>("status"); // -1: not ours
        QTest::addColumn<QString>("from");

        // Type 0 is the IPv4 echo reply. Each row wraps it in an IP header as a raw socket
        // delivers it.
        const QByteArray reply = icmp(0, 0, OurId, OurSeq, OurData);
        QTest::newRow("our reply") << ip("203.0.113.10", "198.51.100.1", reply) << 0 << "203.0.113.10";
        QTest::newRow("reply, other id")
            << ip("203.0.113.10", "198.51.100.1", icmp(0, 0, OurId + 1, OurSeq, OurData)) << -1 << "";
        QTest::newRow("reply, other sequence (late answer)")
            << ip("203.0.113.10", "198.51.100.1", icmp(0, 0, OurId, OurSeq - 1, OurData)) << -1 << "";
        QTest::newRow("reply, other data")
            << ip("203.0.113.10", "198.51.100.1", icmp(0, 0, OurId, OurSeq, QByteArray(32, 'x'))) << -1 << "";
        QTest::newRow("reply, data cut short")
            << ip("203.0.113.10", "198.51.100.1", icmp(0, 0, OurId, OurSeq, OurData.left(31))) << -1 << "";
        QTest::newRow("reply from another address") << ip("203.0.113.99", "198.51.100.1", reply) << -1 << "";
        QByteArray corrupt = ip("203.0.113.10", "198.51.100.1", reply);
        // Offset 30 is 20 header bytes plus 10, which is byte 2 of the data. The checksum no
        // longer fits the contents.
        corrupt[30] = 'X';
        QTest::newRow("reply with bad checksum") << corrupt << -1 << "";
        // The IP total length claims 60 bytes, but only 40 are present.
        QTest::newRow("reply longer than the bytes read")
            << ip("203.0.113.10", "198.51.100.1", reply).left(40) << -1 << "";
        QByteArray notIcmp = ip("203.0.113.10", "198.51.100.1", reply);
        // Byte 9 is the protocol field. 17 marks the packet as not ICMP, even though the bytes
        // after the header still form our reply.
        notIcmp[9] = 17;
        QTest::newRow("not ICMP") << notIcmp << -1 << "";
        QTest::newRow("empty") << QByteArray() << -1 << "";

        QTest::newRow("ttl exceeded about ours")
            << error("198.51.100.2", 11, 0, "203.0.113.10", OurId, OurSeq) << 11013 << "198.51.100.2";
        // A 40-byte quote is the echo header plus all 32 data bytes. Matching must not depend on
        // the quote being exactly 8 bytes.
        QTest::newRow("host unreachable about ours, long quote")
            << error("198.51.100.10", 3, 1, "203.0.113.10", OurId, OurSeq, 40) << 11003 << "198.51.100.10";
        QTest::newRow("ttl exceeded about another id")
            << error("198.51.100.2", 11, 0, "203.0.113.10", OurId ^ 0x8000, OurSeq) << -1 << "";
        QTest::newRow("ttl exceeded about another sequence")
            << error("198.51.100.2", 11, 0, "203.0.113.10", OurId, OurSeq + 1) << -1 << "";
        QTest::newRow("ttl exceeded about another destination")
            << error("198.51.100.2", 11, 0, "203.0.113.20", OurId, OurSeq) << -1 << "";
        QTest::newRow("quote too short for the echo header")
            << error("198.51.100.2", 11, 0, "203.0.113.10", OurId, OurSeq, 4) << -1 << "";
        // A redirect quotes our request too, but it is not an answer, so it gives no status.
        QTest::newRow("redirect about ours")
            << error("198.51.100.2", 5, 1, "203.0.113.10", OurId, OurSeq) << -1 << "";
    }
    void rawAnswer()
    {
        QFETCH(QByteArray, packet);
        QFETCH(int, status);
        QFETCH(QString, from);
        const auto answer =
            matchRawAnswer(reinterpret_cast<const uint8_t *>(packet.constData()), size_t(packet.size()), ours());
        // For an accepted answer, the source address read from the outer IP header must print back
        // as the expected dotted text.
        QCOMPARE(answer ? int(answer->status) : -1, status);
        if (answer)
            QCOMPARE(QString::fromStdString(dottedText(answer->from)), from);
    }

    // The datagram socket: the kernel hands over the ICMP message alone, and
    // errors with the quoted request.
    void datagramAnswer_data()
    {
        QTest::addColumn<QByteArray>("message");
        QTest::addColumn<QString>("sender");
        // Rows with -1 are normal datagram messages. Any other value is the type of an error-queue
        // entry, whose message is the quoted request.
        QTest::addColumn<int>("errorType"); // -1: a normal message, else an error-queue entry
        QTest::addColumn<QString>("quotedTo");
        QTest::addColumn<int>("status");
        const QByteArray reply = icmp(0, 0, OurId, OurSeq, OurData);
        // Type 8 is our echo request as the error queue quotes it. quotedTo names the destination
        // the kernel reports for it.
        const QByteArray quote = icmp(8, 0, OurId, OurSeq, OurData);
        QTest::newRow("our reply") << reply << "203.0.113.10" << -1 << "" << 0;
        QTest::newRow("reply, other sequence")
            << icmp(0, 0, OurId, OurSeq + 1, OurData) << "203.0.113.10" << -1 << "" << -1;
        QTest::newRow("reply from another address") << reply << "203.0.113.11" << -1 << "" << -1;
        // Six bytes stop inside the echo header, before the sequence.
        QTest::newRow("truncated reply") << reply.left(6) << "203.0.113.10" << -1 << "" << -1;
        QTest::newRow("ttl exceeded about ours") << quote << "198.51.100.2" << 11 << "203.0.113.10" << 11013;
        QTest::newRow("ttl exceeded, other sequence")
            << icmp(8, 0, OurId, OurSeq - 1, OurData) << "198.51.100.2" << 11 << "203.0.113.10" << -1;
        QTest::newRow("ttl exceeded, other destination")
            << quote << "198.51.100.2" << 11 << "203.0.113.40" << -1;
        QTest::newRow("ttl exceeded, quote cut short") << quote.left(7) << "198.51.100.2" << 11 << "203.0.113.10" << -1;
    }
    void datagramAnswer()
    {
        QFETCH(QByteArray, message);
        QFETCH(QString, sender);
        QFETCH(int, errorType);
        QFETCH(QString, quotedTo);
        QFETCH(int, status);
        const auto *bytes = reinterpret_cast<const uint8_t *>(message.constData());
        const quint32 senderAddress = addr(sender.toLatin1().constData());
        // Normal messages get a TTL of 60. Error entries always pass code 0 and an extra field of
        // 0, and both kinds must name the sender as from.
        const auto answer = errorType < 0
            ? matchDatagramReply(bytes, size_t(message.size()), senderAddress, 60, ours())
            : matchDatagramError(uint8_t(errorType), 0, 0, senderAddress, addr(quotedTo.toLatin1().constData()),
                                 bytes, size_t(message.size()), ours());
        QCOMPARE(answer ? int(answer->status) : -1, status);
        if (answer)
            QCOMPARE(answer->from, senderAddress);
    }

    void helperRequestLine_data()
    {
        // ECHO fields, as the row names show: address, TTL 1 to 255, DF 0 or 1, time-out up to
        // 600000, size 0 to 1472, then exactly size bytes as lower-case hex. The hex appears only
        // when size is above 0. The line uses single spaces, has no leading zeros or signs, and
        // ends in a bare "\n".
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<bool>("valid");
        QTest::newRow("echo with data") << QByteArray("ECHO 203.0.113.10 128 0 4000 3 50690a\n") << true;
        QTest::newRow("echo without data, df") << QByteArray("ECHO 127.0.0.1 1 1 0 0\n") << true;
        QTest::newRow("largest values")
            << QByteArray("ECHO 255.255.255.254 255 1 600000 0\n") << true;
        QTest::newRow("ttl 0") << QByteArray("ECHO 127.0.0.1 0 0 100 0\n") << false;
        QTest::newRow("ttl 256") << QByteArray("ECHO 127.0.0.1 256 0 100 0\n") << false;
        QTest::newRow("leading zero") << QByteArray("ECHO 127.0.0.1 064 0 100 0\n") << false;
        QTest::newRow("sign") << QByteArray("ECHO 127.0.0.1 +64 0 100 0\n") << false;
        QTest::newRow("df 2") << QByteArray("ECHO 127.0.0.1 64 2 100 0\n") << false;
        QTest::newRow("time-out too long") << QByteArray("ECHO 127.0.0.1 64 0 600001 0\n") << false;
        // 1472 bytes become 2944 hex characters. One byte more is refused, even with matching
        // data.
        QTest::newRow("largest size served")
            << QByteArray("ECHO 127.0.0.1 64 0 100 1472 " + QByteArray(1472, 'a').toHex() + "\n") << true;
        QTest::newRow("size beyond one frame")
            << QByteArray("ECHO 127.0.0.1 64 0 100 1473 " + QByteArray(1473, 'a').toHex() + "\n") << false;
        // 65507 is refused even without data, because the size alone is over the limit.
        QTest::newRow("size of one whole datagram") << QByteArray("ECHO 127.0.0.1 64 0 100 65507\n") << false;
        QTest::newRow("size without data") << QByteArray("ECHO 127.0.0.1 64 0 100 2\n") << false;
        QTest::newRow("data without size") << QByteArray("ECHO 127.0.0.1 64 0 100 0 41\n") << false;
        QTest::newRow("data shorter than size") << QByteArray("ECHO 127.0.0.1 64 0 100 2 41\n") << false;
        QTest::newRow("upper-case hex") << QByteArray("ECHO 127.0.0.1 64 0 100 1 4A\n") << false;
        QTest::newRow("not hex") << QByteArray("ECHO 127.0.0.1 64 0 100 1 zz\n") << false;
        QTest::newRow("short address") << QByteArray("ECHO 127.0.1 64 0 100 0\n") << false;
        QTest::newRow("address with leading zero") << QByteArray("ECHO 127.0.0.01 64 0 100 0\n") << false;
        QTest::newRow("name instead of address") << QByteArray("ECHO localhost 64 0 100 0\n") << false;
        QTest::newRow("double space") << QByteArray("ECHO  127.0.0.1 64 0 100 0\n") << false;
        QTest::newRow("trailing space") << QByteArray("ECHO 127.0.0.1 64 0 100 0 \n") << false;
        QTest::newRow("carriage return") << QByteArray("ECHO 127.0.0.1 64 0 100 0\r\n") << false;
        QTest::newRow("no line end") << QByteArray("ECHO 127.0.0.1 64 0 100 0") << false;
        QTest::newRow("extra field") << QByteArray("ECHO 127.0.0.1 64 0 100 1 41 41\n") << false;
        QTest::newRow("other verb") << QByteArray("SEND 127.0.0.1 64 0 100 0\n") << false;
        QTest::newRow("empty line") << QByteArray("\n") << false;
        // ECHO6 takes an IPv6 address in lower-case compressed form, optionally with a numeric
        // zone above 0. 2147483647 (2^31 - 1) is the largest zone accepted.
        QTest::newRow("IPv6 echo") << QByteArray("ECHO6 2001:db8:113::10 64 1 2000 2 4f4b\n") << true;
        QTest::newRow("IPv6 echo with zone") << QByteArray("ECHO6 fe80::1%2 1 0 100 0\n") << true;
        QTest::newRow("IPv6 largest") << QByteArray("ECHO6 ffff:ffff:ffff:ffff:ffff:ffff:ffff:ffff%2147483647 255 1 600000 1472 "
                                                    + QByteArray(1472, 'a').toHex() + "\n")
                                      << true;
        QTest::newRow("IPv6 not canonical") << QByteArray("ECHO6 2001:DB8::1 64 0 100 0\n") << false;
        QTest::newRow("IPv6 zero groups not shortened") << QByteArray("ECHO6 2001:db8:0:0:0:0:0:1 64 0 100 0\n") << false;
        QTest::newRow("IPv6 zone by name") << QByteArray("ECHO6 fe80::1%lab0 64 0 100 0\n") << false;
        QTest::newRow("IPv6 zone 0") << QByteArray("ECHO6 fe80::1%0 64 0 100 0\n") << false;
        QTest::newRow("IPv6 empty zone") << QByteArray("ECHO6 fe80::1% 64 0 100 0\n") << false;
        QTest::newRow("IPv6 brackets") << QByteArray("ECHO6 [::1] 64 0 100 0\n") << false;
        QTest::newRow("IPv6 two gaps") << QByteArray("ECHO6 2001:db8::1::2 64 0 100 0\n") << false;
        QTest::newRow("IPv4 address in ECHO6") << QByteArray("ECHO6 127.0.0.1 64 0 100 0\n") << false;
        QTest::newRow("IPv6 address in ECHO") << QByteArray("ECHO ::1 64 0 100 0\n") << false;
        QTest::newRow("IPv6 hop limit 0") << QByteArray("ECHO6 ::1 0 0 100 0\n") << false;
        QTest::newRow("IPv6 beyond one frame")
            << QByteArray("ECHO6 ::1 64 0 100 1473 " + QByteArray(1473, 'a').toHex() + "\n") << false;
    }
    void helperRequestLine()
    {
        QFETCH(QByteArray, line);
        QFETCH(bool, valid);
        IcmpRequest request;
        std::vector<uint8_t> data;
        const std::string_view text(line.constData(), size_t(line.size()));
        // Only canonical spellings can be valid, because every line that parses must format back
        // to the identical bytes.
        QCOMPARE(IcmpHelperProtocol::parseEcho(text, &request, &data), valid);
        if (valid) // what parses is what the program writes
            QCOMPARE(QByteArray::fromStdString(IcmpHelperProtocol::formatEcho(request)), line);
    }

    void helperResultLine_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<bool>("valid");
        // RESULT fields: count (0 or 1), status, a number, dotted address, TTL, type, code.
        // RESULT6 adds one more field, which the packet-too-big row shows as an MTU.
        QTest::newRow("reply") << QByteArray("RESULT 1 0 12345 203.0.113.10 61 0 0\n") << true;
        QTest::newRow("time-out") << QByteArray("RESULT 0 11010 0 0.0.0.0 0 0 0\n") << true;
        QTest::newRow("general failure") << QByteArray("RESULT 0 11050 0 0.0.0.0 0 0 0\n") << true;
        QTest::newRow("count 2") << QByteArray("RESULT 2 0 12 203.0.113.10 61 0 0\n") << false;
        QTest::newRow("status outside the table") << QByteArray("RESULT 1 12000 12 203.0.113.10 61 0 0\n") << false;
        // A status must be 0 or one of the table's values; both 500 and 12000 are refused.
        QTest::newRow("status below the table") << QByteArray("RESULT 1 500 12 203.0.113.10 61 0 0\n") << false;
        QTest::newRow("bad address") << QByteArray("RESULT 1 0 12 203.0.113 61 0 0\n") << false;
        QTest::newRow("ttl 300") << QByteArray("RESULT 1 0 12 203.0.113.10 300 0 0\n") << false;
        QTest::newRow("missing field") << QByteArray("RESULT 1 0 12 203.0.113.10 61 0\n") << false;
        // The third field is 99999999999, which is above 2^32 (4294967295), so it is refused.
        QTest::newRow("huge number") << QByteArray("RESULT 1 0 99999999999 203.0.113.10 61 0 0\n") << false;
        QTest::newRow("unreachable") << QByteArray("RESULT 1 11003 812 198.51.100.10 0 3 1\n") << true;
        QTest::newRow("type 256") << QByteArray("RESULT 1 11003 812 198.51.100.10 0 256 1\n") << false;
        QTest::newRow("reject") << QByteArray("REJECT\n") << false;
        QTest::newRow("IPv6 reply") << QByteArray("RESULT6 1 0 812 2001:db8:113::10 62 129 0 0\n") << true;
        QTest::newRow("IPv6 packet too big")
            << QByteArray("RESULT6 1 11009 812 2001:db8:1::2 0 2 0 1400\n") << true;
        QTest::newRow("IPv6 time-out") << QByteArray("RESULT6 0 11010 0 :: 0 0 0 0\n") << true;
        QTest::newRow("IPv6 without mtu") << QByteArray("RESULT6 1 0 812 2001:db8:113::10 62 129 0\n") << false;
        QTest::newRow("IPv4 with mtu") << QByteArray("RESULT 1 0 812 203.0.113.10 62 0 0 0\n") << false;
        QTest::newRow("IPv6 with dotted address") << QByteArray("RESULT6 1 0 812 203.0.113.10 62 129 0 0\n") << false;
        QTest::newRow("IPv4 with IPv6 address") << QByteArray("RESULT 1 0 812 2001:db8::1 62 0 0\n") << false;
    }
    void helperResultLine()
    {
        QFETCH(QByteArray, line);
        QFETCH(bool, valid);
        IcmpResult result;
        const std::string_view text(line.constData(), size_t(line.size()));
        // As with requests, a valid line must format back to exactly the same bytes.
        QCOMPARE(IcmpHelperProtocol::parseResult(text, &result), valid);
        if (valid)
            QCOMPARE(QByteArray::fromStdString(IcmpHelperProtocol::formatResult(result)), line);
    }

    // The helper program itself, run as an ordinary user as it is meant to
    // be: a malformed or oversized request is refused and ends it before
    // anything is sent; a good one is answered.
    void helperProgram_data()
    {
        // The output is checked as a prefix. So RESULT lines are fixed only up to their count and
        // status, while the remaining fields are free.
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QByteArray>("output");
        QTest::addColumn<int>("exitCode");
        QTest::newRow("echo to loopback, then end of input")
            << QByteArray("ECHO 127.0.0.1 64 0 2000 2 4f4b\n") << QByteArray("READY\nRESULT 1 0 ") << 0;
        QTest::newRow("malformed request") << QByteArray("ECHO 127.0.0.1 64 0 2000 2 4f\n")
                                           << QByteArray("READY\nREJECT\n") << 2;
        // The first request is answered. The second, with TTL 0, is refused, and the helper ends
        // with 2. The prefix only reaches the first result.
        QTest::newRow("malformed after a good one")
            << QByteArray("ECHO 127.0.0.1 64 0 2000 0\nECHO 127.0.0.1 0 0 2000 0\n")
            << QByteArray("READY\nRESULT 1 0 ") << 2;
        QTest::newRow("largest request served")
            << QByteArray("ECHO 127.0.0.1 64 0 2000 1472 " + QByteArray(1472, 'x').toHex() + "\n")
            << QByteArray("READY\nRESULT 1 0 ") << 0;
        QTest::newRow("request beyond one frame")
            << QByteArray("ECHO 127.0.0.1 64 0 2000 1473 " + QByteArray(1473, 'x').toHex() + "\n")
            << QByteArray("READY\nREJECT\n") << 2;
        // Group and broadcast destinations are answered without sending.
        for (const char *group : {"224.0.0.1", "239.255.255.250", "255.255.255.255", "0.0.0.0"})
            QTest::newRow(group) << QByteArray("ECHO ") + group + " 64 0 2000 0\n"
                                 << QByteArray("READY\nRESULT 0 11018 0 0.0.0.0 0 0 0\n") << 0;
        // The IPv6 rows follow the same prefix and exit-code rules as IPv4.
        QTest::newRow("IPv6 echo to loopback")
            << QByteArray("ECHO6 ::1 64 0 2000 2 4f4b\n") << QByteArray("READY\nRESULT6 1 0 ") << 0;
        QTest::newRow("IPv6 request beyond one frame")
            << QByteArray("ECHO6 ::1 64 0 2000 1473 " + QByteArray(1473, 'x').toHex() + "\n")
            << QByteArray("READY\nREJECT\n") << 2;
        // IPv6 groups, the unspecified address and IPv4-mapped addresses
        // (the mapped loopback would reach 127.0.0.1) are not served.
        for (const char *group : {"ff02::1", "ff05::1:3", "::", "::ffff:127.0.0.1"})
            QTest::newRow(group) << QByteArray("ECHO6 ") + group + " 64 0 2000 0\n"
                                 << QByteArray("READY\nRESULT6 0 11018 0 :: 0 0 0 0\n") << 0;
        // 200000 bytes with no line end must be refused as a line that is too long, not waited on
        // for more input.
        QTest::newRow("endless line") << QByteArray(200000, 'A') << QByteArray("READY\nREJECT\n") << 2;
        // Input ends inside a line, so no REJECT line is written, yet the exit code is still 2.
        QTest::newRow("unfinished line") << QByteArray("ECHO 127.0.0.1") << QByteArray("READY\n") << 2;
    }
    void helperProgram()
    {
        QFETCH(QByteArray, input);
        QFETCH(QByteArray, output);
        QFETCH(int, exitCode);
        // The test needs the helper to be built and root to switch users; without them it stops
        // here with the given message.
        REQUIRE_HELPER_AS_NOBODY(helper);
        QProcess process;
        process.start(QStringLiteral("setpriv"), asNobody(helper));
        QVERIFY(process.waitForStarted());
        process.write(input);
        // Closing stdin lets the helper see the end of input, which the exit-code rows depend on.
        process.closeWriteChannel();
        QVERIFY(process.waitForFinished(10000));
        const QByteArray got = process.readAllStandardOutput();
        // UNAVAILABLE from the helper means it lacks cap_net_raw. The test then stops with the
        // build hint instead of failing.
        ORVIK_REQUIRE(got != "UNAVAILABLE\n", "the helper has no cap_net_raw (run scripts/build.sh)");
        QVERIFY2(got.startsWith(output), got.constData());
        QCOMPARE(process.exitCode(), exitCode);
    }

    // Requests given all at once are still sent at least MinRequestSpacing
    // apart, IPv4 and IPv6 alike and together: n requests take at least
    // n - 1 spacings (a lower bound, which a slow machine only exceeds
    // further), so 300 across both families take 3 s.
    void helperSpacesRequests_data()
    {
        QTest::addColumn<QByteArray>("requests");
        QTest::addColumn<QByteArray>("answer");
        // 50 requests to loopback per family, each to be answered with count 1 and status 0.
        QTest::newRow("IPv4") << QByteArray("ECHO 127.0.0.1 64 0 2000 0\n").repeated(50) << QByteArray("RESULT 1 0 ");
        QTest::newRow("IPv6") << QByteArray("ECHO6 ::1 64 0 2000 0\n").repeated(50) << QByteArray("RESULT6 1 0 ");
        // 150 pairs make 300 requests. The prefix RESULT fits both RESULT and RESULT6.
        QTest::newRow("300, both alternating")
            << QByteArray("ECHO 127.0.0.1 64 0 2000 0\nECHO6 ::1 64 0 2000 0\n").repeated(150) << QByteArray("RESULT");
    }
    void helperSpacesRequests()
    {
        QFETCH(QByteArray, requests);
        QFETCH(QByteArray, answer);
        // One request per line, so the number of newlines is the number of requests.
        const int Requests = int(requests.count('\n'));
        REQUIRE_HELPER_AS_NOBODY(helper);
        QProcess process;
        process.start(QStringLiteral("setpriv"), asNobody(helper));
        // The clock starts only after READY has been read, so the helper's start-up time is not
        // counted as spacing.
        QVERIFY(process.waitForReadyRead(5000));
        const QByteArray ready = process.readAllStandardOutput();
        ORVIK_REQUIRE(ready != "UNAVAILABLE\n", "the helper has no cap_net_raw (run scripts/build.sh)");
        QCOMPARE(ready, QByteArray("READY\n"));

        QElapsedTimer clock;
        clock.start();
        process.write(requests);
        process.closeWriteChannel();
        QVERIFY(process.waitForFinished(30000));
        const qint64 elapsed = clock.elapsed();
        const QList<QByteArray> lines = process.readAllStandardOutput().split('\n');
        // With n answers, the split gives n + 1 parts.
        QCOMPARE(lines.size(), Requests + 1); // the last one is empty after the final "\n"
        for (int i = 0; i < Requests; ++i)
            QVERIFY2(lines[i].startsWith(answer) && lines[i].contains(" 1 0 "), lines[i].constData());
        // The lower bound is n - 1 spacings. For example, 300 requests need 299 spacings. count()
        // gives raw ticks, so the comparison with clock.elapsed() holds only while
        // MinRequestSpacing is in milliseconds.
        QVERIFY2(elapsed >= (Requests - 1) * IcmpHelperProtocol::MinRequestSpacing.count(),
                 qPrintable(QStringLiteral("%1 requests in %2 ms").arg(Requests).arg(elapsed)));
    }
};

ORVIK_REGISTER_TEST(TestIcmpWire)
#include "tst_icmpwire.moc"
