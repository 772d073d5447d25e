// TOrvikPing as an object: status texts, request and reply buffers, the
// cached resolution and destinations that are never sent to. Pings here go
// to the loopback only.
#include "MultiTest.h"
#include "PingTestSupport.h"

#include "ping/Orvik_Ping.h"

#include <QTest>
#include <QtEndian>
#include <memory>

namespace {

// Constructing a TOrvikPing throws TICMPException when no way of sending ICMP can be opened.
// Returning null here lets MAKE_PINGER skip the test instead of letting the exception fail it.
std::unique_ptr<TOrvikPing> makePinger()
{
    try {
        return std::make_unique<TOrvikPing>();
    } catch (const TICMPException &) {
        return nullptr;
    }
}

// Compares the whole reply record byte by byte with a value-initialised one. This tells whether
// SetSize has just rebuilt and cleared the record, or has kept the last answer.
bool isZero(const TICMP_ECHO_REPLY &r)
{
    static const TICMP_ECHO_REPLY zero{};
    return memcmp(&r, &zero, sizeof r) == 0;
}

} // namespace

// Declares the pinger in the calling test's own scope. If construction failed, ORVIK_REQUIRE skips
// the rest of that test.
#define MAKE_PINGER(name)                                                             \
    auto name = makePinger();                                                         \
    ORVIK_REQUIRE(name != nullptr, "no way to send ICMP here (see scripts/build.sh)")

class TestOrvikPing : public QObject {
    Q_OBJECT
private slots:
    // Each row checks both lookups for one code. Codes 11019, 11022, 11035 and 1 have no named
    // text: IcmpErrorString falls back to "ICMP error #<code>", while GetStatusCodeStr gives
    // "Unknow". The named codes give the same text from both functions.
    void statusTexts_data()
    {
        QTest::addColumn<uint>("code");
        QTest::addColumn<QString>("errorString");
        QTest::addColumn<QString>("statusCodeStr");
        QTest::newRow("0") << 0u << "Success" << "Success";
        QTest::newRow("11001") << 11001u << "Buffer Too Small" << "Buffer Too Small";
        QTest::newRow("11013") << 11013u << "TimeToLive Expired Transit" << "TimeToLive Expired Transit";
        QTest::newRow("11018") << 11018u << "Bad Destination" << "Bad Destination";
        QTest::newRow("11019") << 11019u << "ICMP error #11019" << "Unknow";
        QTest::newRow("11022") << 11022u << "ICMP error #11022" << "Unknow";
        QTest::newRow("11025") << 11025u << "Media Dissconnect" << "Media Dissconnect";
        QTest::newRow("11027") << 11027u << "Unbind Addapter" << "Unbind Addapter";
        QTest::newRow("11034") << 11034u << "Duplicate IP Address" << "Duplicate IP Address";
        QTest::newRow("11035") << 11035u << "ICMP error #11035" << "Unknow";
        QTest::newRow("11050") << 11050u << "General Failure" << "General Failure";
        QTest::newRow("1") << 1u << "ICMP error #1" << "Unknow";
    }
    void statusTexts()
    {
        QFETCH(uint, code);
        QFETCH(QString, errorString);
        QFETCH(QString, statusCodeStr);
        QCOMPARE(IcmpErrorString(code), errorString);
        QCOMPARE(GetStatusCodeStr(code), statusCodeStr);
    }

    // Sizes under 32 are raised to 32; the request is "Pinging ..." then
    // spaces; the reply buffer holds the record, the data and 8 bytes more.
    // Only 16 bits of the size are sent.
    void sizeRules_data()
    {
        QTest::addColumn<uint>("size");
        QTest::addColumn<uint>("expectedSize");
        QTest::addColumn<uint>("sentSize");
        QTest::newRow("0") << 0u << 32u << 32u;
        QTest::newRow("1") << 1u << 32u << 32u;
        QTest::newRow("31") << 31u << 32u << 32u;
        QTest::newRow("32") << 32u << 32u << 32u;
        QTest::newRow("256") << 256u << 256u << 256u;
        // Size() keeps 70000 as given, but only the low 16 bits reach the wire: 70000 − 65536 =
        // 4464 bytes are echoed back.
        QTest::newRow("past 16 bits") << 70000u << 70000u << 70000u - 65536u;
    }
    void sizeRules()
    {
        QFETCH(uint, size);
        QFETCH(uint, expectedSize);
        QFETCH(uint, sentSize);
        MAKE_PINGER(ping);
        ping->SetSize(size);
        QCOMPARE(ping->Size(), expectedSize);
        // The reply buffer is the size plus 36: 28 bytes of record ahead of the data, then the
        // data, then 8 bytes more. For example, 32 gives 68.
        QCOMPARE(ping->ReplyBufSize(), expectedSize + 36);
        const QByteArray data = ping->DataBuf();
        QCOMPARE(data.left(11), QByteArray("Pinging ..."));
        // The request buffer is capped at 65535 bytes. For the 70000 row that means 65535 − 11 =
        // 65524 spaces follow the 11-byte prefix.
        QCOMPARE(data.mid(11), QByteArray(qMin(expectedSize, 65535u) - 11, ' '));

        ping->SetAddress("127.0.0.1");
        ping->SetTimeOut(2000);
        // A real ping to the loopback shows the request leaves with the computed size and comes
        // back unchanged.
        QCOMPARE(ping->Ping(), 1);
        QCOMPARE(ping->ErrorCode(), 0u);
        QCOMPARE(uint(ping->Reply().DataSize), sentSize);
        QCOMPARE(ping->Reply().Data, 28u);
        // The echoed data starts at offset 28 of the reply buffer, matching Reply().Data. It must
        // equal the first sentSize bytes of the request.
        QCOMPARE(ping->ReplyBuf().mid(28, int(sentSize)), data.left(int(sentSize)));
    }

    void sameSizeKeepsBuffers()
    {
        MAKE_PINGER(ping);
        ping->SetAddress("127.0.0.1");
        ping->SetTimeOut(2000);
        QCOMPARE(ping->Ping(), 1);
        const QByteArray replyBuf = ping->ReplyBuf();
        QCOMPARE(ping->Reply().Address, qToBigEndian(quint32(0x7F000001)));

        // Setting the size the pinger already has must not rebuild anything, so the last reply
        // stays readable byte for byte.
        ping->SetSize(ping->Size());
        QCOMPARE(ping->ReplyBuf(), replyBuf);
        QVERIFY(!isZero(ping->Reply()));

        ping->SetSize(0); // raised to 32 again, but a new size: buffers are made anew
        // After the rebuild, both the record and the 68-byte reply buffer (32 + 36) are all zero.
        QVERIFY(isZero(ping->Reply()));
        QCOMPARE(ping->ReplyBuf(), QByteArray(68, '\0'));
    }

    void cachedResolution()
    {
        MAKE_PINGER(ping);
        ping->SetTimeOut(2000);
        ping->SetAddress("127.0.0.1");
        // SetAddress alone resolves nothing. Resolution happens inside Ping.
        QVERIFY(!ping->AddressResolved());
        QCOMPARE(ping->Ping(), 1);
        QVERIFY(ping->AddressResolved());
        QCOMPARE(ping->HostName(), QString("127.0.0.1"));

        // Repeating the same address text keeps the cached resolution. A different text drops it,
        // as the next step shows.
        ping->SetAddress("127.0.0.1");
        QVERIFY(ping->AddressResolved());

        ping->SetAddress("127.0.0.2");
        QVERIFY(!ping->AddressResolved());
        QCOMPARE(ping->Ping(), 1);
        // After the second ping, HostIP, StrAddressReply and Address all follow the new address,
        // and none keeps a value from the first.
        QCOMPARE(ping->HostIP(), QString("127.0.0.2"));
        QCOMPARE(ping->StrAddressReply(), QString("127.0.0.2"));
        QCOMPARE(ping->Address(), QString("127.0.0.2"));
    }

    // Nothing is sent: no request notification, count 0, "Bad Destination".
    void badDestination_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("hostIP");
        QTest::newRow("broadcast") << "255.255.255.255" << "255.255.255.255";
        // Names are only looked up where the rig's own name server answers.
        if (qEnvironmentVariableIsSet("ORVIK_TESTNET"))
            QTest::newRow("unknown name") << "no-such-host.orvik.test" << "";
    }
    // The two counters prove that neither callback ran, so no request left. RTT reads -1 because
    // no answer exists.
    void badDestination()
    {
        QFETCH(QString, address);
        QFETCH(QString, hostIP);
        MAKE_PINGER(ping);
        int requests = 0, replies = 0;
        ping->SetOnEchoRequest([&](TOrvikPing *) { ++requests; });
        ping->SetOnEchoReply([&](TOrvikPing *, int) { ++replies; });
        ping->SetAddress(address);
        QCOMPARE(ping->Ping(), 0);
        QCOMPARE(ping->ErrorCode(), 11018u);
        QCOMPARE(ping->ErrorString(), QString("Bad Destination"));
        QCOMPARE(ping->RTT(), -1);
        QCOMPARE(ping->HostIP(), hostIP);
        // Trace on the same unusable destination stops with 11018 in DwLastError, and it also
        // fires no callback.
        ping->Trace();
        QCOMPARE(ping->DwLastError(), 11018u);
        QCOMPARE(requests, 0);
        QCOMPARE(replies, 0);
    }
};

// Hands the class to the MultiTest runner, which runs it alongside the other test classes.
ORVIK_REGISTER_TEST(TestOrvikPing)
#include "tst_orvikping.moc"
