// TOrvikPing against the routed lab of the test rig (scripts/testnet.d/ping-lab.sh),
// through each of the three ways of sending: datagram socket, raw socket,
// orvik-icmp helper.
#include "MultiTest.h"
#include "PingTestSupport.h"

#include "ping/Orvik_Ping.h"
#include "platform/NameService.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>
#include <QtEndian>
#include <memory>
#include <thread>
#include <vector>

using Platform::IcmpMethod;
// Registers IcmpMethod with Qt's meta-type system so that it can serve as a QTest data column.
Q_DECLARE_METATYPE(Platform::IcmpMethod)

namespace {

// Each data-driven test below repeats its rows once per entry here. This way every method of
// sending is held to the same expected outcomes.
constexpr IcmpMethod AllMethods[] = {IcmpMethod::Datagram, IcmpMethod::Raw, IcmpMethod::Helper};

// The lab's extra delay on the slow link, in milliseconds. qEnvironmentVariableIntValue returns 0
// when the variable is unset or not a number, and then every RTT lower bound built from it becomes
// 0.
int labDelayMs() { return qEnvironmentVariableIntValue("ORVIK_LAB_DELAY_MS"); }

// Same null-on-TICMPException pattern, for one chosen method. A method that cannot be opened on
// this machine then skips only its own rows.
std::unique_ptr<TOrvikPing> makePinger(IcmpMethod method)
{
    try {
        return std::make_unique<TOrvikPing>(method);
    } catch (const TICMPException &) {
        return nullptr;
    }
}

// What one ping gave, in one comparable line.
QString outcome(int count, const TOrvikPing &ping)
{
    return QStringLiteral("%1 %2 %3").arg(count).arg(ping.ErrorCode()).arg(ping.StrAddressReply());
}

// "<status> <reply>" of every exchange that Trace made.
QStringList traceHops(TOrvikPing &ping)
{
    QStringList hops;
    // Replaces any echo-reply callback already set on the pinger. Each call appends "<status>
    // <reply>", so the list gains one entry per exchange, in the order Trace makes them, and is
    // complete once Trace returns.
    ping.SetOnEchoReply([&](TOrvikPing *sender, int error) {
        hops << QStringLiteral("%1 %2").arg(error).arg(sender->StrAddressReply());
    });
    ping.Trace();
    return hops;
}

} // namespace

// Skips only the current row when the requested method cannot be opened here.
#define MAKE_PINGER(name, method)                                                     \
    auto name = makePinger(method);                                                   \
    ORVIK_REQUIRE(name != nullptr, "this way of sending ICMP is not available here")

class TestPingLab : public QObject {
    Q_OBJECT
private slots:
    // Skips every test in the class when the routed lab is not available.
    void initTestCase() { ORVIK_REQUIRE_LAB(); }

    void exchange_data()
    {
        QTest::addColumn<IcmpMethod>("method");
        QTest::addColumn<QString>("address");
        QTest::addColumn<int>("ttl");
        QTest::addColumn<int>("timeout");
        QTest::addColumn<QString>("expected"); // count, status, StrAddressReply
        QTest::addColumn<int>("minRtt");       // -1: RTT must read -1

        // Each pass uses one method, and row names carry the method's name so they stay unique
        // across the three passes.
        for (IcmpMethod m : AllMethods) {
            const auto row = [m](const char *what) {
                // QTest::newRow returns a reference. The lambda hands back its address so each row
                // can be filled through *row(...).
                return &QTest::newRow(qPrintable(QStringLiteral("%1: %2").arg(PingTest::methodName(m), what)));
            };
            *row("reply from dest") << m << "dest.orvik.test" << 64 << 2000 << "1 0 203.0.113.10" << 0;
            *row("ttl 1 answered by r1") << m << "dest.orvik.test" << 1 << 2000 << "1 11013 198.51.100.2" << 0;
            *row("ttl 2 answered by r2") << m << "dest.orvik.test" << 2 << 2000 << "1 11013 198.51.100.10" << 0;
            *row("unreachable route") << m << "unreachable.orvik.test" << 64 << 2000
                                      << "1 11003 Destination Host Unreachable" << -1;
            *row("black hole") << m << "blackhole.orvik.test" << 64 << 300 << "0 11010 Request Timed Out" << -1;
            *row("silent hop") << m << "silent.orvik.test" << 2 << 300 << "0 11010 Request Timed Out" << -1;
            *row("past the silent hop") << m << "silent.orvik.test" << 3 << 2000 << "1 0 203.0.113.30" << 0;
            *row("delayed link") << m << "slow.orvik.test" << 64 << 2000 << "1 0 203.0.113.40" << 2 * labDelayMs();
            *row("IPv6: reply from dest6") << m << "dest6.orvik.test" << 64 << 2000 << "1 0 2001:db8:113::10" << 0;
            *row("IPv6: hop limit 1 answered by r1")
                << m << "2001:db8:113::10" << 1 << 2000 << "1 11013 2001:db8:1::2" << 0;
            *row("IPv6: unreachable") << m << "unreachable6.orvik.test" << 64 << 2000
                                      << "1 11003 Destination Host Unreachable" << -1;
            *row("IPv6: black hole") << m << "blackhole6.orvik.test" << 64 << 300 << "0 11010 Request Timed Out" << -1;
            *row("IPv6: silent hop") << m << "silent6.orvik.test" << 2 << 300 << "0 11010 Request Timed Out" << -1;
            *row("IPv6: delayed link") << m << "[2001:db8:113::40]" << 64 << 2000 << "1 0 2001:db8:113::40"
                                       << 2 * labDelayMs();
            *row("name with A and AAAA: IPv4") << m << "dual.orvik.test" << 64 << 2000 << "1 0 203.0.113.10" << 0;
        }
    }
    void exchange()
    {
        QFETCH(IcmpMethod, method);
        QFETCH(QString, address);
        QFETCH(int, ttl);
        QFETCH(int, timeout);
        QFETCH(QString, expected);
        QFETCH(int, minRtt);
        MAKE_PINGER(ping, method);
        // Method() must report exactly the method requested, so a row never passes through a
        // different way of sending.
        QCOMPARE(ping->Method(), method);
        QStringList events;
        ping->SetOnEchoRequest([&](TOrvikPing *) { events << "request"; });
        ping->SetOnEchoReply([&](TOrvikPing *, int error) { events << QString::number(error); });
        ping->SetAddress(address);
        ping->SetTTL(uint(ttl));
        ping->SetTimeOut(uint(timeout));

        QElapsedTimer clock;
        clock.start();
        const int count = ping->Ping();
        const qint64 elapsed = clock.elapsed();

        QCOMPARE(outcome(count, *ping), expected);
        // Every outcome, time-outs included, gives exactly one request notification followed by
        // one reply notification. The reply notification carries the final error code.
        QCOMPARE(events, QStringList() << "request" << QString::number(ping->ErrorCode()));
        // ErrorString must agree with GetStatusCodeStr for every code the lab produces.
        QCOMPARE(ping->ErrorString(), GetStatusCodeStr(ping->ErrorCode()));
        // The ping leaves the TTL set by SetTTL unchanged.
        QCOMPARE(ping->TTL(), uint(ttl));
        if (minRtt < 0)
            QCOMPARE(ping->RTT(), -1);
        else
            QVERIFY2(ping->RTT() >= minRtt, qPrintable(QString::number(ping->RTT())));
        if (count == 0) // a time-out is reported only once the time is up
            QVERIFY(elapsed >= timeout);
    }

    // The family a host text leads to, and a malformed IPv6 literal
    // refused with its reason and nothing sent.
    void hostTexts_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("preferIPv6");
        QTest::addColumn<QString>("expected"); // count, status, HostIP
        QTest::addColumn<QString>("addressError");
        // With IPv6 preferred, a name with A and AAAA records resolves to its IPv6 address. A name
        // with only an A record still falls back to IPv4.
        QTest::newRow("both records, IPv6 preferred") << "dual.orvik.test" << true << "1 0 2001:db8:113::10" << "";
        QTest::newRow("A only, IPv6 preferred") << "dest.orvik.test" << true << "1 0 203.0.113.10" << "";
        // An IPv4-mapped IPv6 literal is pinged over IPv4, and HostIP shows the plain dotted form.
        QTest::newRow("IPv4-mapped literal") << "::ffff:203.0.113.10" << false << "1 0 203.0.113.10" << "";
        // Malformed literals give count 0, status 11018 and an empty HostIP. AddressError carries
        // the reason in words.
        QTest::newRow("two gaps") << "2001:db8::1::2" << false << "0 11018 "
                                  << "\"2001:db8::1::2\" is not a valid IPv6 address: \"::\" may stand only once.";
        QTest::newRow("unclosed bracket") << "[::1" << false << "0 11018 "
                                          << "\"[::1\" is not a valid IPv6 address: the \"[\" has no closing \"]\".";
        QTest::newRow("unknown zone")
            << "fe80::1%nosuchif" << false << "0 11018 "
            << "\"fe80::1%nosuchif\" is not a valid IPv6 address: this computer has no network interface \"nosuchif\".";
        QTest::newRow("bad mapped IPv4") << "::ffff:999.1.1.1" << false << "0 11018 "
                                         << "\"::ffff:999.1.1.1\" is not a valid IPv6 address: its IPv4 part "
                                            "\"999.1.1.1\" is not an IPv4 address.";
    }
    void hostTexts()
    {
        QFETCH(QString, address);
        QFETCH(bool, preferIPv6);
        QFETCH(QString, expected);
        QFETCH(QString, addressError);
        MAKE_PINGER(ping, IcmpMethod::Datagram);
        int requests = 0;
        ping->SetOnEchoRequest([&](TOrvikPing *) { ++requests; });
        ping->SetAddress(address);
        ping->SetPreferIPv6(preferIPv6);
        ping->SetTimeOut(2000);
        const int count = ping->Ping();
        QCOMPARE(QStringLiteral("%1 %2 %3").arg(count).arg(ping->ErrorCode()).arg(ping->HostIP()), expected);
        QCOMPARE(ping->AddressError(), addressError);
        // A request notification appears only when the address text was accepted: one for each
        // valid row and none for a refused one.
        QCOMPARE(requests, addressError.isEmpty() ? 1 : 0);
    }

    // What the platform layer tells of each answer, the same on all three
    // ways of sending: the answer's ICMP type and code, the reply's own TTL
    // (dest's 64 less two routers), and the round-trip time in microseconds.
    void answerDetails_data()
    {
        QTest::addColumn<IcmpMethod>("method");
        QTest::addColumn<QString>("address");
        QTest::addColumn<int>("ttl");
        QTest::addColumn<QString>("expected"); // from, type, code, reply TTL (0: not asked)
        QTest::addColumn<int>("minRttUs");
        for (IcmpMethod m : AllMethods) {
            const auto row = [m](const char *what) {
                return &QTest::newRow(qPrintable(QStringLiteral("%1: %2").arg(PingTest::methodName(m), what)));
            };
            *row("reply") << m << "203.0.113.10" << 64 << "203.0.113.10 0 0 62" << 1;
            *row("time exceeded") << m << "203.0.113.10" << 1 << "198.51.100.2 11 0 0" << 1;
            *row("host unreachable") << m << "203.0.113.200" << 64 << "198.51.100.10 3 1 0" << 1;
            *row("delayed link") << m << "203.0.113.40" << 64 << "203.0.113.40 0 0 62" << 2000 * labDelayMs();
        }
    }
    void answerDetails()
    {
        QFETCH(IcmpMethod, method);
        QFETCH(QString, address);
        QFETCH(int, ttl);
        QFETCH(QString, expected);
        QFETCH(int, minRttUs);
        // Talks to the platform layer directly, bypassing TOrvikPing, so the raw answer fields can
        // be checked.
        const std::unique_ptr<Platform::IcmpEcho> echo = Platform::IcmpEcho::open(method);
        ORVIK_REQUIRE(echo != nullptr, "this way of sending ICMP is not available here");
        Platform::IcmpRequest request;
        // The destination goes into the request in big-endian form. The answering address is
        // turned back with qFromBigEndian before printing.
        request.destination = qToBigEndian(*Platform::parseIPv4(address));
        request.ttl = uint8_t(ttl);
        request.timeoutMs = 2000;
        const Platform::IcmpResult r = echo->sendEcho(request);
        QCOMPARE(r.count, 1u);
        // The reply's own TTL is printed only for echo replies, type 0. Every other type prints 0
        // there.
        const bool reply = r.type == 0;
        QCOMPARE(QStringLiteral("%1 %2 %3 %4")
                     .arg(Platform::ipv4ToText(qFromBigEndian(r.address)))
                     .arg(r.type)
                     .arg(r.code)
                     .arg(reply ? r.ttl : 0),
                 expected);
        QVERIFY2(r.rttUs >= uint32_t(minRttUs), qPrintable(QString::number(r.rttUs)));
        // rttMs must be rttUs truncated to whole milliseconds, for example 1999 µs → 1 ms.
        QCOMPARE(r.rttMs, r.rttUs / 1000);
    }

    // The IPv6 lab through the platform layer, on all three ways of sending:
    // who answered, the ICMPv6 type and code, the reply's hop limit (dest's
    // 64 less two routers), the MTU of "packet too big" and the IP status.
    void answerDetails6_data()
    {
        QTest::addColumn<IcmpMethod>("method");
        QTest::addColumn<QString>("address");
        QTest::addColumn<int>("hops");
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("timeout");
        QTest::addColumn<QString>("expected"); // count status from type code hops mtu
        QTest::addColumn<int>("minRttUs");
        for (IcmpMethod m : AllMethods) {
            const auto row = [m](const char *what) {
                return &QTest::newRow(qPrintable(QStringLiteral("%1: %2").arg(PingTest::methodName(m), what)));
            };
            // The lower bound in microseconds is 2000 × the delay in ms, that is, twice the delay.
            const int delayUs = 2000 * labDelayMs();
            *row("reply") << m << "2001:db8:113::10" << 64 << 32 << 2000 << "1 0 2001:db8:113::10 129 0 62 0" << 1;
            *row("hop limit 1") << m << "2001:db8:113::10" << 1 << 32 << 2000 << "1 11013 2001:db8:1::2 3 0 0 0" << 1;
            *row("hop limit 2") << m << "2001:db8:113::10" << 2 << 0 << 2000 << "1 11013 2001:db8:2::2 3 0 0 0" << 1;
            *row("no route (code 0)") << m << "2001:db8:113::201" << 64 << 32 << 2000
                                      << "1 11002 2001:db8:2::2 1 0 0 0" << 1;
            *row("prohibited (code 1)") << m << "2001:db8:113::202" << 64 << 32 << 2000
                                        << "1 11003 2001:db8:2::2 1 1 0 0" << 1;
            *row("address unreachable (code 3)") << m << "2001:db8:113::200" << 64 << 32 << 2000
                                                 << "1 11003 2001:db8:2::2 1 3 0 0" << 1;
            *row("port unreachable (code 4)") << m << "2001:db8:113::204" << 64 << 32 << 2000
                                              << "1 11005 2001:db8:2::2 1 4 0 0" << 1;
            *row("policy (code 5)") << m << "2001:db8:113::205" << 64 << 32 << 2000
                                    << "1 11012 2001:db8:2::2 1 5 0 0" << 1;
            *row("reject route (code 6)") << m << "2001:db8:113::206" << 64 << 32 << 2000
                                          << "1 11002 2001:db8:2::2 1 6 0 0" << 1;
            *row("packet too big") << m << "2001:db8:113::10" << 64 << 1450 << 2000
                                   << "1 11009 2001:db8:1::2 2 0 0 1400" << 1;
            *row("black hole") << m << "2001:db8:113::20" << 64 << 32 << 300 << "0 11010 :: 0 0 0 0" << 0;
            *row("silent hop") << m << "2001:db8:113::30" << 2 << 32 << 300 << "0 11010 :: 0 0 0 0" << 0;
            *row("past the silent hop") << m << "2001:db8:113::30" << 3 << 32 << 2000
                                        << "1 0 2001:db8:113::30 129 0 62 0" << 1;
            *row("delayed link") << m << "2001:db8:113::40" << 64 << 32 << 2000
                                 << "1 0 2001:db8:113::40 129 0 62 0" << delayUs;
        }
    }
    void answerDetails6()
    {
        QFETCH(IcmpMethod, method);
        QFETCH(QString, address);
        QFETCH(int, hops);
        QFETCH(int, size);
        QFETCH(int, timeout);
        QFETCH(QString, expected);
        QFETCH(int, minRttUs);
        const std::unique_ptr<Platform::IcmpEcho> echo = Platform::IcmpEcho::open(method);
        ORVIK_REQUIRE(echo != nullptr, "this way of sending ICMP is not available here");
        // The payload is size bytes of 'x'. The request points into this array, which stays alive
        // until sendEcho returns.
        const QByteArray data(size, 'x');
        Platform::IcmpRequest request;
        request.ipv6 = true;
        request.destination6 = *Platform::parseIp6(address.toStdString());
        request.ttl = uint8_t(hops);
        request.data = reinterpret_cast<const uint8_t *>(data.constData());
        request.size = size_t(size);
        // Don't-fragment is set on every row, so the 1450-byte row draws "packet too big" instead
        // of being split.
        request.dontFragment = true;
        request.timeoutMs = uint32_t(timeout);
        const Platform::IcmpResult r = echo->sendEcho(request);
        QVERIFY(r.ipv6);
        // A path MTU learnt from an earlier row makes the system refuse at
        // once, without an answering router.
        if (r.count == 0 && r.status == Platform::IpPacketTooBig)
            QVERIFY(expected.startsWith("1 11009 "));
        else
            QCOMPARE(QStringLiteral("%1 %2 %3 %4 %5 %6 %7")
                         .arg(r.count)
                         .arg(r.status)
                         .arg(QString::fromStdString(Platform::ip6Text(r.address6)))
                         .arg(r.type)
                         .arg(r.code)
                         .arg(r.type == 129 ? r.ttl : 0)
                         .arg(r.mtu),
                     expected);
        // RTT is checked only when an answer came. Time-outs leave it out.
        if (r.count)
            QVERIFY2(r.rttUs >= uint32_t(minRttUs), qPrintable(QString::number(r.rttUs)));
    }

    // 1450 bytes do not fit the 1400-byte link between r1 and r2: with the
    // don't-fragment flag r1 answers (or, once the path's MTU is known, the
    // system refuses at once) "Packet Too Big"; without it dest replies. The
    // helper never fragments, so through it both answer "Packet Too Big".
    void dontFragment_data()
    {
        QTest::addColumn<IcmpMethod>("method");
        QTest::addColumn<int>("flags");
        QTest::addColumn<uint>("status");
        for (IcmpMethod m : AllMethods) {
            const QString name = PingTest::methodName(m);
            // IP_FLAG_DF is passed on through SetFlags. Every method then reports 11009.
            QTest::newRow(qPrintable(name + ": don't fragment")) << m << Orvik_Ping::IP_FLAG_DF << 11009u;
            // Without the flag, the datagram and raw sockets get dest's reply (0). The helper
            // still gives 11009.
            QTest::newRow(qPrintable(name + ": may fragment")) << m << 0 << (m == IcmpMethod::Helper ? 11009u : 0u);
        }
    }
    void dontFragment()
    {
        QFETCH(IcmpMethod, method);
        QFETCH(int, flags);
        QFETCH(uint, status);
        MAKE_PINGER(ping, method);
        ping->SetAddress("dest.orvik.test");
        ping->SetTimeOut(2000);
        ping->SetSize(1450);
        ping->SetFlags(flags);
        const int count = ping->Ping();
        QCOMPARE(ping->ErrorCode(), status);
        // On success the whole 1450-byte payload must come back.
        if (status == 0) {
            QCOMPARE(count, 1);
            QCOMPARE(ping->StrAddressReply(), QString("203.0.113.10"));
            QCOMPARE(uint(ping->Reply().DataSize), 1450u);
        } else {
            // When refused, RTT reads -1 and StrAddressReply carries the status text instead of an
            // address.
            QCOMPARE(ping->RTT(), -1);
            QCOMPARE(ping->StrAddressReply(), QString("Packet Too Big"));
        }
    }

    // The helper serves sizes up to one Ethernet frame; the pinger does not
    // ask it for more (which would end the helper) but reports a bad request,
    // and the next ping goes through.
    void helperSizeLimit()
    {
        MAKE_PINGER(ping, IcmpMethod::Helper);
        ping->SetAddress("127.0.0.1");
        ping->SetTimeOut(2000);
        // 1472 is served, and 1473 is refused by the pinger with 11011 "Bad Request". The final
        // 32-byte ping must work again on the same pinger, showing the helper is still there.
        const QList<QPair<uint, QString>> steps{
            {1472u, "1 0 127.0.0.1"}, {1473u, "0 11011 Bad Request"}, {32u, "1 0 127.0.0.1"}};
        // The steps run in order on one pinger, so each one sees the state the previous one left.
        for (const auto &[size, expected] : steps) {
            ping->SetSize(size);
            const int count = ping->Ping();
            QCOMPARE(outcome(count, *ping), expected);
        }
    }

    void resolution_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("hostName");
        QTest::addColumn<QStringList>("hostIPs"); // the one it must be, or any of these
        QTest::newRow("dotted address is its own host name")
            << "203.0.113.10" << "203.0.113.10" << QStringList{"203.0.113.10"};
        QTest::newRow("lab name") << "dest.orvik.test" << "dest.orvik.test" << QStringList{"203.0.113.10"};
        // The name server turns the list round from one answer to the next.
        QTest::newRow("name with several addresses")
            << "multi.orvik.test" << "multi.orvik.test" << QStringList{"192.0.2.21", "192.0.2.22"};
    }
    void resolution()
    {
        QFETCH(QString, address);
        QFETCH(QString, hostName);
        QFETCH(QStringList, hostIPs);
        MAKE_PINGER(ping, IcmpMethod::Datagram);
        ping->SetTimeOut(300);
        ping->SetAddress(address);
        // The ping's own result does not matter here, only the resolution it triggers. The 300 ms
        // time-out keeps it short.
        ping->Ping();
        QCOMPARE(ping->HostName(), hostName);
        // A single listed IP must match exactly. For a multi-address name, any of the listed
        // addresses is accepted.
        QVERIFY2(hostIPs.contains(ping->HostIP()), qPrintable(ping->HostIP()));
    }

    void trace_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<int>("hops");
        QTest::addColumn<int>("timeout");
        QTest::addColumn<QStringList>("expected");
        // Each entry is one exchange of the trace: one per router with 11013, then dest with 0.
        QTest::newRow("reaches dest in three hops")
            << "dest.orvik.test" << 30 << 2000
            << QStringList{"11013 198.51.100.2", "11013 198.51.100.10", "0 203.0.113.10"};
        // A hop that stays silent yields one 11010 entry, and the trace carries on to dest.
        QTest::newRow("goes on past a silent hop")
            << "silent.orvik.test" << 30 << 300
            << QStringList{"11013 198.51.100.2", "11010 Request Timed Out", "0 203.0.113.30"};
        // An unreachable answer ends the trace at that entry.
        QTest::newRow("stops at an unreachable destination")
            << "unreachable.orvik.test" << 30 << 2000
            << QStringList{"11013 198.51.100.2", "11013 198.51.100.10", "11003 Destination Host Unreachable"};
        // Given 4, SetintNBSaut limits the trace to four exchanges, even though dest is never
        // reached.
        QTest::newRow("ends at the hop limit")
            << "blackhole.orvik.test" << 4 << 300
            << QStringList{"11013 198.51.100.2", "11013 198.51.100.10", "11010 Request Timed Out",
                           "11010 Request Timed Out"};
    }
    void trace()
    {
        QFETCH(QString, address);
        QFETCH(int, hops);
        QFETCH(int, timeout);
        QFETCH(QStringList, expected);
        MAKE_PINGER(ping, IcmpMethod::Datagram);
        ping->SetAddress(address);
        ping->SetintNBSaut(hops);
        ping->SetTimeOut(uint(timeout));
        // Size 100 is set first to show that after Trace the pinger reports 32.
        ping->SetSize(100);
        QCOMPARE(traceHops(*ping), expected);
        QCOMPARE(ping->Size(), 32u);
    }

    // Pingers in several threads at once: each gets the answer to its own
    // request, although a raw socket sees every answer.
    void concurrentPingers_data()
    {
        QTest::addColumn<IcmpMethod>("method");
        for (IcmpMethod m : AllMethods)
            QTest::newRow(PingTest::methodName(m)) << m;
    }
    void concurrentPingers()
    {
        QFETCH(IcmpMethod, method);
        // Each thread appends only to its own Job's list. The lists are compared only after every
        // thread has joined.
        struct Job {
            QString address;
            int ttl;
            QString expected;
            QStringList got;
        };
        // The jobs draw different outcomes on purpose, so an answer delivered to the wrong pinger
        // would show up as a wrong string.
        std::vector<Job> jobs{{"dest.orvik.test", 64, "1 0 203.0.113.10", {}},
                              {"dest.orvik.test", 1, "1 11013 198.51.100.2", {}},
                              {"203.0.113.40", 64, "1 0 203.0.113.40", {}},
                              {"unreachable.orvik.test", 64, "1 11003 Destination Host Unreachable", {}},
                              {"silent.orvik.test", 2, "0 11010 Request Timed Out", {}}};
        std::vector<std::unique_ptr<TOrvikPing>> pingers;
        for (const Job &job : jobs) {
            // All pingers are created and set up on this thread before any thread starts.
            MAKE_PINGER(ping, method);
            ping->SetAddress(job.address);
            ping->SetTTL(uint(job.ttl));
            ping->SetTimeOut(500);
            pingers.push_back(std::move(ping));
        }
        std::vector<std::thread> threads;
        for (size_t i = 0; i < jobs.size(); ++i) {
            // i is captured by value so that each thread keeps its own index. Everything else is
            // captured by reference, which holds because every thread is joined before this scope
            // ends.
            threads.emplace_back([&, i] {
                for (int n = 0; n < 3; ++n) {
                    // Three pings in a row on the same pinger must each give the same outcome.
                    const int count = pingers[i]->Ping();
                    jobs[i].got << outcome(count, *pingers[i]);
                }
            });
        }
        for (auto &t : threads)
            t.join();
        for (const Job &job : jobs)
            QCOMPARE(job.got, QStringList() << job.expected << job.expected << job.expected);
    }

    // Another program's pings to the same destination run meanwhile: their
    // answers reach our sockets (a raw one sees them all) and must never be
    // taken for ours, which gets none.
    void otherProcessTraffic_data()
    {
        QTest::addColumn<IcmpMethod>("method");
        QTest::addColumn<QString>("ours");         // address and TTL that get no answer
        QTest::addColumn<int>("ttl");
        QTest::addColumn<QStringList>("theirs");   // the other program's arguments
        QTest::addColumn<QString>("theirAnswers"); // what their summary must show
        for (IcmpMethod m : AllMethods) {
            const QString name = PingTest::methodName(m);
            QTest::newRow(qPrintable(name + ": their time-exceeded about the same destination"))
                << m << "203.0.113.20" << 64 << QStringList{"-t", "1", "203.0.113.20"} << "errors";
            QTest::newRow(qPrintable(name + ": their replies from the same address"))
                << m << "203.0.113.30" << 2 << QStringList{"203.0.113.30"} << "received";
        }
    }
    void otherProcessTraffic()
    {
        QFETCH(IcmpMethod, method);
        QFETCH(QString, ours);
        QFETCH(int, ttl);
        QFETCH(QStringList, theirs);
        QFETCH(QString, theirAnswers);
        // Uses the system ping program. The row is skipped if it is absent.
        const QString pingProgram = QStandardPaths::findExecutable("ping");
        ORVIK_REQUIRE(!pingProgram.isEmpty(), "needs iputils ping");
        MAKE_PINGER(ping, method);
        ping->SetAddress(ours);
        ping->SetTTL(uint(ttl));
        ping->SetTimeOut(800);

        QProcess other;
        // Sends 8 numeric, quiet pings 0.2 s apart, roughly 1.4 s in all. That spans our 800 ms
        // wait, which starts 300 ms in.
        other.start(pingProgram, QStringList{"-n", "-q", "-i", "0.2", "-c", "8"} + theirs);
        QVERIFY(other.waitForStarted());
        // Waits so that their answers are already arriving when ours is sent.
        QTest::qWait(300);
        const int count = ping->Ping();
        // The other program has either finished already or gets up to 5 s to finish.
        QVERIFY(other.state() == QProcess::NotRunning || other.waitForFinished(5000));

        // Despite the foreign answers, ours must still time out with count 0.
        QCOMPARE(outcome(count, *ping), QString("0 11010 Request Timed Out"));
        const QString summary = QString::fromLatin1(other.readAllStandardOutput());
        // Matches the summary count, such as "+8 errors" or "8 received": a nonzero number
        // followed by the expected word. This proves their answers really arrived during our wait.
        const QRegularExpression answered(QStringLiteral("\\+?([1-9][0-9]*) %1").arg(theirAnswers));
        QVERIFY2(answered.match(summary).hasMatch(), qPrintable(summary));
    }

    // The program as an ordinary user: the datagram socket where
    // ping_group_range admits it, else the helper, else the pinger cannot start.
    void unprivilegedProcess_data()
    {
        QTest::addColumn<QString>("netns");  // empty: the test namespace itself
        QTest::addColumn<QString>("helper"); // ORVIK_ICMP_HELPER for the process, empty: unset
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("expected"); // regular expression for the probe's line
        // If the variable is unset, the last two rows run in the test namespace itself, with no ip
        // netns prefix.
        const QString closed = qEnvironmentVariable("ORVIK_LAB_CLOSED_NS");
        QTest::newRow("datagram socket where ICMP sockets are open")
            << "" << "" << "dest.orvik.test" << "^datagram 1 0 \\d+ 203\\.0\\.113\\.10\n$";
        QTest::newRow("helper where ICMP sockets are closed")
            << closed << "" << "127.0.0.1" << "^helper 1 0 \\d+ 127\\.0\\.0\\.1\n$";
        // With ICMP sockets closed and the helper path pointing at nothing, construction fails.
        // The probe prints the exception text instead.
        QTest::newRow("no way at all") << closed << "/nonexistent/orvik-icmp" << "127.0.0.1"
                                       << "^exception Can not have the Ping handle\\.\n$";
    }
    void unprivilegedProcess()
    {
        QFETCH(QString, netns);
        QFETCH(QString, helper);
        QFETCH(QString, address);
        QFETCH(QString, expected);
        // Entering a namespace and switching user need root, so the row is skipped otherwise.
        PING_REQUIRE_ROOT();
        QStringList command;
        // The ip netns exec prefix is added only when the row names a namespace.
        if (!netns.isEmpty())
            command << "ip" << "netns" << "exec" << netns;
        // setpriv drops to nobody:nogroup with no supplementary groups before running the probe
        // with the address.
        command << "setpriv" << "--reuid=nobody" << "--regid=nogroup" << "--clear-groups" << PING_PROBE << address;
        QProcess probe;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // An empty column removes any inherited ORVIK_ICMP_HELPER. Otherwise it is set to the
        // row's path.
        if (helper.isEmpty())
            env.remove("ORVIK_ICMP_HELPER");
        else
            env.insert("ORVIK_ICMP_HELPER", helper);
        probe.setProcessEnvironment(env);
        // takeFirst separates the program from its arguments.
        probe.start(command.takeFirst(), command);
        QVERIFY(probe.waitForFinished(15000));
        const QString line = QString::fromLocal8Bit(probe.readAllStandardOutput());
        // Standard error is added to the failure message, so an unexpected line comes with the
        // probe's own explanation.
        QVERIFY2(QRegularExpression(expected).match(line).hasMatch(),
                 qPrintable(line + QString::fromLocal8Bit(probe.readAllStandardError())));
    }
};

// Hands the class to the MultiTest runner.
ORVIK_REGISTER_TEST(TestPingLab)
#include "tst_pinglab.moc"
