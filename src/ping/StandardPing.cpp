/*
 * Runs status-record pings. StatusQuery wraps one opened ICMP echo layer and turns an address into
 * a TPingStatus by resolving it, sending one request and reading the answer. run drives both
 * public routines: it asks the query Count times and turns each record into transcript lines and
 * sink calls. The standard routine ends with loss and round-trip statistics, while the trace
 * routine stops after the replies and feeds bars and points instead. Cancellation is polled only
 * between requests.
 */
#include "ping/StandardPing.h"

#include "ping/Orvik_Ping.h"
#include "platform/IcmpEcho.h"
#include "platform/NameService.h"

#include <QDateTime>
#include <QtEndian>
#include <algorithm>
#include <cstring>
#include <memory>

namespace Orvik_Ping {
const char *const ErrorProcessingRequest = "Error processing request";
// Xpos is shared by every TracePing run in the program, and fetch_add gives each point its own x
// even when runs overlap.
std::atomic<qint32> Xpos{0};

// Negating both values makes a negative divisor positive without changing the quotient. Example:
// 5/2 gives q=2, r=1 and q is even, so 2; 7/2 gives q=3, r=1 and q is odd, so 4; -7/2 gives q=-3,
// r=-1, which floors to q=-4, r=1, so -4.
qint64 RoundHalfEven(qint64 n, qint64 d)
{
    if (d < 0) {
        n = -n;
        d = -d;
    }
    // Floor division, so that 0 <= r < d also for negative n.
    qint64 q = n / d;
    qint64 r = n % d;
    if (r < 0) {
        q -= 1;
        r += d;
    }
    if (2 * r > d || (2 * r == d && (q & 1) != 0))
        q += 1;
    return q;
}
} // namespace Orvik_Ping

using namespace Orvik_Ping;

namespace {

// The request data: the pinger's text, then spaces.
QByteArray requestData(quint16 size)
{
    // sizeof text - 1 leaves out the terminating NUL, and the text is cut when size is shorter
    // than it; a size of 0 gives empty data.
    static const char text[] = "Pinging ...";
    QByteArray data(size, ' ');
    std::memcpy(data.data(), text, std::min<size_t>(size, sizeof text - 1));
    return data;
}

class StatusQuery {
public:
    explicit StatusQuery(std::unique_ptr<Platform::IcmpEcho> echo) : m_echo(std::move(echo)) {}

    // Every failure path returns a record whose StatusCode has no value, which run writes as the
    // error-processing line. In the code here the optional always holds a record.
    std::optional<TPingStatus> query(const QString &address, quint16 size)
    {
        TPingStatus status;
        // No status for an address the name service cannot find (or no
        // address at all): the request cannot be processed.
        if (address.isEmpty())
            return status;
        const Platform::HostEntry host = Platform::lookupHost(address);
        if (!host.found || host.addresses.isEmpty())
            return status;

        // Only the first address of the host entry is pinged; it is in host order.
        const quint32 destination = host.addresses.first();
        status.ProtocolAddress = Platform::ipv4ToText(destination);
        if (destination == 0xFFFFFFFFu) {
            status.StatusCode = Platform::IpBadDestination;
            return status;
        }

        // The data buffer is rebuilt only when the size changes, so repeated requests of one size
        // reuse it.
        if (m_data.size() != size)
            m_data = requestData(size);
        Platform::IcmpRequest request;
        // The request takes the address in network order, and the answering address is turned back
        // to host order the same way below.
        request.destination = qToBigEndian(destination);
        request.data = reinterpret_cast<const uint8_t *>(m_data.constData());
        request.size = size;
        request.ttl = StatusPingTTL;
        request.timeoutMs = StatusPingTimeOut;
        const Platform::IcmpResult result = m_echo->sendEcho(request);

        // Example: a result with count 0 and IpSuccess yields a record without StatusCode.
        if (result.count == 0 && result.status == Platform::IpSuccess)
            return TPingStatus{}; // nothing came back, yet no failure named
        status.StatusCode = result.status;
        if (result.count != 0) {
            status.ProtocolAddress = Platform::ipv4ToText(qFromBigEndian(result.address));
            // The unsigned round-trip time is clamped to the largest qint32 so it cannot turn
            // negative.
            status.ResponseTime = qint32(std::min<quint32>(result.rttMs, 0x7FFFFFFF));
            status.TimeToLive = result.ttl;
            // Only an echo reply carries our data back.
            if (result.status == Platform::IpSuccess)
                status.ReplySize = size;
        }
        return status;
    }

private:
    std::unique_ptr<Platform::IcmpEcho> m_echo;
    QByteArray m_data;
};

bool cancelled(const TStatusPingOptions &options)
{
    // With no flag given, the run cannot be cancelled.
    return options.Cancel && options.Cancel->load();
}

enum class Routine { Standard, Trace };

bool run(Routine routine, const QString &address, quint16 count, quint16 size, IStatusPingSink &sink,
         const TStatusPingOptions &options)
{
    const TColor barColor(128, 128, 128);

    sink.ClearTranscript();
    qint32 received = 0;
    qint32 minimum = 0;
    qint32 maximum = 0;
    qint64 total = 0;

    const QDateTime now = QDateTime::currentDateTime();
    sink.TranscriptLine(QStringLiteral("Date: %1\tTime: %2 ms")
                         .arg(now.toString(QStringLiteral("dd.MM.yyyy")),
                              now.toString(QStringLiteral("hh:mm:ss.zzz"))));
    sink.TranscriptLine(QStringLiteral("Pinging %1 with %2 bytes of data:").arg(address).arg(size));
    sink.TranscriptLine(QString());

    // Without a supplied query, the echo layer is opened here, after the heading lines, so
    // TICMPException comes only after them. One query serves every request of the run.
    const TPingStatusQuery query = options.Query ? options.Query : ConnectPingStatus();

    for (int i = 0; i < count; ++i) {
        if (cancelled(options))
            return false;
        const std::optional<TPingStatus> record = query(address, size);
        if (!record)
            continue; // no record: no line, counted as lost

        // A record without a status code (for example, an address that did not resolve) is written
        // against the asked address and is not counted as received.
        if (!record->StatusCode) {
            sink.TranscriptLine(QStringLiteral("Reply from %1: %2").arg(address, QLatin1String(ErrorProcessingRequest)));
            continue;
        }
        // A non-zero status, such as an error answer from a router, gets a line with its text and
        // counts as lost.
        if (*record->StatusCode != 0) {
            sink.TranscriptLine(QStringLiteral("Reply from %1: %2")
                                 .arg(record->ProtocolAddress, GetStatusCodeStr(*record->StatusCode)));
            continue;
        }

        const qint32 time = record->ResponseTime;
        // A time of 0 is written as =< 1 ms and adds no bar and no result address, but it still
        // counts as received below.
        if (time > 0) {
            sink.TranscriptLine(QStringLiteral("Reply from %1: Bytes = %2 Time = %3 ms TTL = %4")
                                 .arg(record->ProtocolAddress)
                                 .arg(record->ReplySize)
                                 .arg(time)
                                 .arg(record->TimeToLive));
            sink.SetResultIPv4(record->ProtocolAddress);
            // In the trace, only requests 0 to 2 set a bar at their own index, so a lost request
            // leaves its bar unset.
            if (routine == Routine::Standard)
                sink.AddReplyBar(std::max(time, 0), QString::number(i + 1), barColor);
            else if (i < 3)
                sink.SetProbeBar(i, std::max(time, 0));
        } else {
            sink.TranscriptLine(QStringLiteral("Reply from %1: Bytes = %2 Time =< 1 ms TTL = %3")
                                 .arg(record->ProtocolAddress)
                                 .arg(record->ReplySize)
                                 .arg(record->TimeToLive));
        }
        // The trace adds a point for every received reply, including those under 1 ms, with the
        // raw time as y.
        if (routine == Routine::Trace)
            sink.AddAveragePoint(Xpos.fetch_add(1), time);

        // Example: times 20, 10, 30 give maximum 20 and minimum 20, then minimum 10, then maximum
        // 30; total 60.
        received += 1;
        if (time > maximum)
            maximum = time;
        // A minimum of 0 counts as not yet set.
        if (minimum == 0)
            minimum = maximum;
        if (time < minimum)
            minimum = time;
        total += time;
    }

    // The trace writes no statistics and checks cancellation no further.
    if (routine == Routine::Trace)
        return true;
    if (cancelled(options))
        return false;

    sink.TranscriptLine(QString());
    sink.TranscriptLine(QStringLiteral("Ping statistics for %1:").arg(address));
    // Example: count 3 with 2 received loses 1, and 100/3 rounds to 33. Count 8 with 1 lost gives
    // 12.5, which rounds to 12.
    const qint32 lost = qint32(count) - received;
    // Nothing sent: nothing lost.
    const qint64 loss = count == 0 ? 0 : RoundHalfEven(qint64(lost) * 100, count);
    sink.TranscriptLine(QStringLiteral("Packets: Sent = %1, Received = %2, Lost = %3 [ %4% loss ]")
                         .arg(count)
                         .arg(received)
                         .arg(lost)
                         .arg(loss));
    // The third value is the loss per cent, not the lost count.
    sink.SetPacketCounts(QString::number(count), QString::number(received), QString::number(loss) + u'%');

    if (received > 0) {
        // Example: a total of 61 over 2 replies is 30.5, which rounds to 30.
        const qint64 average = RoundHalfEven(total, received);
        sink.TranscriptLine(QString());
        sink.TranscriptLine(QStringLiteral("Approximate round trip times in milli-seconds:"));
        sink.TranscriptLine(QStringLiteral("Minimum = %1 ms, Maximum = %2 ms, Average = %3 ms")
                             .arg(minimum)
                             .arg(maximum)
                             .arg(average));
        sink.TranscriptLine(QString());
        sink.TranscriptLine(QString());
        const QDateTime end = QDateTime::currentDateTime();
        // The time text gets " ms" appended, as in the heading line.
        sink.SetRoundTripResults(QStringLiteral("%1 ms").arg(minimum), QStringLiteral("%1 ms").arg(maximum),
                                 QStringLiteral("%1 ms").arg(average),
                                 end.toString(QStringLiteral("dd.MM.yyyy")),
                                 end.toString(QStringLiteral("hh:mm:ss.zzz")) + QStringLiteral(" ms"));
    }
    // true also when no reply came back.
    return true;
}

} // namespace

// A shared pointer holds the StatusQuery, so every copy of the returned function uses the one
// opened echo layer. The layer is released with the last copy.
TPingStatusQuery ConnectPingStatus()
{
    std::unique_ptr<Platform::IcmpEcho> echo = Platform::IcmpEcho::open();
    if (!echo)
        throw TICMPException(QString::fromLatin1(PingHandleError));
    auto statusQuery = std::make_shared<StatusQuery>(std::move(echo));
    return [statusQuery](const QString &address, quint16 size) { return statusQuery->query(address, size); };
}

bool StandardPing(const QString &Address, quint16 Count, quint16 Size, IStatusPingSink &Sink,
                  const TStatusPingOptions &Options)
{
    return run(Routine::Standard, Address, Count, Size, Sink, Options);
}

bool TracePing(const QString &Address, quint16 Count, quint16 Size, IStatusPingSink &Sink,
               const TStatusPingOptions &Options)
{
    return run(Routine::Trace, Address, Count, Size, Sink, Options);
}
