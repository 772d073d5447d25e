#pragma once
// Status-record pings: a number of echo requests to one address, each read
// back as a status record (status, response time, answering address, reply
// size, reply TTL), written as a console-style transcript.
//
//   StandardPing: the transcript, packet and round-trip statistics, the main
//                 window's result fields, packet labels and bar chart.
//   TracePing:    the same reply lines without statistics; feeds the trace
//                 window's three bars and its line of points.
//
// Both block the calling thread (up to one second per request) and write
// everything through an IStatusPingSink. A window runs them on a worker and
// forwards the sink calls to its own thread (TQueuedStatusPingSink): every
// call carries plain values, in the order the window must apply them.
#include "support/OrvikColor.h"

#include <QString>
#include <atomic>
#include <functional>
#include <optional>

namespace Orvik_Ping {

// What every status-record request uses: the time-out and TTL of the
// management defaults, not those of the ping settings.
constexpr quint32 StatusPingTimeOut = 1000;
constexpr quint8 StatusPingTTL = 80;

// Text of a request whose status could not be obtained.
extern const char *const ErrorProcessingRequest; // "Error processing request"

// x of the next point TracePing adds to the trace window's line; starts at 0
// with the program and is never reset.
extern std::atomic<qint32> Xpos;

} // namespace Orvik_Ping

// The status record of one echo request.
struct TPingStatus {
    // 0 on success, else an IP status code; no value when the request could
    // not be processed (the address does not resolve).
    std::optional<quint32> StatusCode;
    qint32 ResponseTime = 0;   // round-trip time in ms
    QString ProtocolAddress;   // the address that answered, else the address asked
    quint32 ReplySize = 0;     // bytes of reply data
    quint32 TimeToLive = 0;    // TTL of the reply
};

// One request for an address with a data size: its status record, or no
// value when no record came back. May raise TICMPException.
using TPingStatusQuery = std::function<std::optional<TPingStatus>(const QString &Address, quint16 Size)>;

// Opens the ICMP echo layer once and returns the query over it: each call
// resolves the address, sends one request of Size data bytes with
// StatusPingTimeOut and StatusPingTTL and reads the answer. Raises
// TICMPException when no way of sending ICMP is available. The query is used
// by one thread at a time.
TPingStatusQuery ConnectPingStatus();

// Where the routines put what they produce. Every call carries plain values,
// so a window may queue it to its own thread; calls come in the order they
// are to be applied. Calls a window has no use for keep the empty default.
class IStatusPingSink {
public:
    virtual ~IStatusPingSink() = default;

    // The transcript: a line added, all lines taken away.
    virtual void TranscriptLine(const QString & /*Line*/) {}
    virtual void ClearTranscript() {}
    // The address that answered.
    virtual void SetResultIPv4(const QString &) {}
    // The standard ping's bar of a reply: its height, its label and colour.
    virtual void AddReplyBar(int /*Value*/, const QString & /*Label*/, TColor /*Color*/) {}
    // Packets sent, received, and the loss with its per cent sign.
    virtual void SetPacketCounts(const QString & /*Sent*/, const QString & /*Received*/, const QString & /*Lost*/) {}
    // The round-trip minimum, maximum and average, and the run's date and time.
    virtual void SetRoundTripResults(const QString & /*Min*/, const QString & /*Max*/,
                                     const QString & /*Averange*/, const QString & /*Date*/,
                                     const QString & /*Time*/)
    {
    }

    // The trace ping's bar of reply 0, 1 or 2, and a point of its running average.
    virtual void SetProbeBar(int /*Index*/, int /*Value*/) {}
    virtual void AddAveragePoint(int /*X*/, int /*Y*/) {}
};

struct TStatusPingOptions {
    // Checked before each request and before the statistics: once set, the
    // routine sends and writes nothing more and returns false.
    const std::atomic_bool *Cancel = nullptr;
    // The requests; empty: ConnectPingStatus().
    TPingStatusQuery Query;
};

// Pings Address Count times with Size data bytes and writes the transcript
// and statistics. Returns false when cancelled. Raises TICMPException (after
// the heading lines) when the ICMP layer cannot be opened.
bool StandardPing(const QString &Address, quint16 Count, quint16 Size, IStatusPingSink &Sink,
                  const TStatusPingOptions &Options = {});

// The same requests and reply lines without statistics; replies feed the
// trace window's bars (first three requests) and its line (Orvik_Ping::Xpos).
bool TracePing(const QString &Address, quint16 Count, quint16 Size, IStatusPingSink &Sink,
               const TStatusPingOptions &Options = {});

namespace Orvik_Ping {
// n / d rounded to the nearest integer, a half going to the even neighbour.
// d must not be 0.
qint64 RoundHalfEven(qint64 n, qint64 d);
} // namespace Orvik_Ping
