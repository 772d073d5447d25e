/*
 * Wraps a platform ICMP echo handle as a pinger with settings held in fields. SetAddress and
 * SetPreferIPv6 mark the address unresolved, and Ping resolves it on demand before each send.
 * EnvoyerEcho sends one echo, writes the platform result into the reply buffer as a record,
 * updates the reply count and average RTT, and calls the request and reply hooks. Trace repeats
 * EnvoyerEcho with rising TTL values. Status codes are turned into text by a shared table.
 */
#include "ping/Orvik_Ping.h"

#include "platform/NameService.h"

#include <QSysInfo>
#include <QtEndian>
#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

namespace Orvik_Ping {
const char *const PingHandleError = "Can not have the Ping handle.";
} // namespace Orvik_Ping

using namespace Orvik_Ping;

namespace {

// Returns nullptr for codes not in the table; the two public wrappers differ only in the fallback
// text.
const char *statusText(quint32 code)
{
    switch (code) {
    case 0: return "Success";
    case 11001: return "Buffer Too Small";
    case 11002: return "Destination Net Unreachable";
    case 11003: return "Destination Host Unreachable";
    case 11004: return "Destination Protocol Unreachable";
    case 11005: return "Destination Port Unreachable";
    case 11006: return "No Resources";
    case 11007: return "Bad Option";
    case 11008: return "Hardware Error";
    case 11009: return "Packet Too Big";
    case 11010: return "Request Timed Out";
    case 11011: return "Bad Request";
    case 11012: return "Bad Route";
    case 11013: return "TimeToLive Expired Transit";
    case 11014: return "TimeToLive Expired Reassembly";
    case 11015: return "Parameter Problem";
    case 11016: return "Source Quench";
    case 11017: return "Option Too Big";
    case 11018: return "Bad Destination";
    case 11023: return "Address Added";
    case 11024: return "Media Connect";
    case 11025: return "Media Dissconnect";
    case 11026: return "Bind Adapter";
    case 11027: return "Unbind Addapter";
    case 11028: return "Device Does Not Exist";
    case 11029: return "Duplicate Address";
    case 11030: return "Interface Metric Change";
    case 11031: return "Reconfig Secfltr";
    case 11032: return "Negotiating IPSEC";
    case 11033: return "Interface Wol Capability Change";
    case 11034: return "Duplicate IP Address";
    case 11050: return "General Failure";
    default: return nullptr;
    }
}

constexpr char RequestText[] = "Pinging ...";
// Matches the eleven characters of RequestText without its terminator.
constexpr int RequestTextLength = 11;
constexpr quint32 MinimumSize = 32;
// Record, data, and 8 bytes for an ICMP error message.
constexpr quint32 ReplyOverhead = 36;
// The request size goes out as 16 bits: no more data is ever sent.
constexpr quint32 LargestRequest = 0xFFFF;

} // namespace

TICMPException::TICMPException(const QString &message) : std::runtime_error(message.toStdString()), m_message(message)
{
}

QString GetStatusCodeStr(quint32 code)
{
    const char *text = statusText(code);
    return text ? QString::fromLatin1(text) : QStringLiteral("Unknow");
}

QString IcmpErrorString(quint32 code)
{
    const char *text = statusText(code);
    return text ? QString::fromLatin1(text) : QStringLiteral("ICMP error #%1").arg(code);
}

// Both constructors store the settings and then throw TICMPException if the platform handle could
// not be opened.
TOrvikPing::TOrvikPing(quint32 TimeOut, quint32 TTL, int NBSaut, quint32 Size)
{
    Open(Platform::IcmpEcho::open(), TimeOut, TTL, NBSaut, Size);
}

TOrvikPing::TOrvikPing(Platform::IcmpMethod Method, quint32 TimeOut, quint32 TTL, int NBSaut, quint32 Size)
{
    Open(Platform::IcmpEcho::open(Method), TimeOut, TTL, NBSaut, Size);
}

TOrvikPing::~TOrvikPing() = default;

void TOrvikPing::Open(std::unique_ptr<Platform::IcmpEcho> Echo, quint32 TimeOut, quint32 TTL, int NBSaut,
                      quint32 Size)
{
    fDwTTL = TTL;
    fDwTimeOut = TimeOut;
    fIntNBSaut = NBSaut;
    SetSize(Size);
    if (!Echo)
        throw TICMPException(QString::fromLatin1(PingHandleError));
    hICMP = std::move(Echo);
}

Platform::IcmpMethod TOrvikPing::Method() const { return hICMP->method(); }

void TOrvikPing::SetAddress(const QString &StrAddress)
{
    if (StrAddress == fStrAddress)
        return;
    fStrAddress = StrAddress;
    fBooAddressResolved = false;
}

void TOrvikPing::SetPreferIPv6(bool Value)
{
    if (Value == fPreferIPv6)
        return;
    fPreferIPv6 = Value;
    fBooAddressResolved = false;
}

// The early return needs fReplyBufSize to be nonzero, so the first call always builds the buffers.
// For example, Value 10 becomes fDwSize 32 and fReplyBufSize 68, and the data is "Pinging ..."
// followed by 21 spaces. Value 100000 keeps fDwSize 100000 but caps the data buffer at 65535 bytes
// and the reply buffer at 65571. The buffers only grow.
void TOrvikPing::SetSize(quint32 Value)
{
    if (Value == fDwSize && fReplyBufSize != 0)
        return;
    fDwSize = std::max(Value, MinimumSize);
    fReplyBufSize = fDwSize + ReplyOverhead;

    // Sizes past 16 bits are kept as given, but only 16 bits of data can be
    // sent, so the buffers stop there.
    const int dataLength = int(std::min(fDwSize, LargestRequest));
    const int replyLength = dataLength + int(ReplyOverhead);
    if (fDataBuf.size() < dataLength)
        fDataBuf.resize(dataLength);
    if (fReplyBuf.size() < replyLength)
        fReplyBuf.resize(replyLength);

    std::memset(fDataBuf.data(), ' ', size_t(dataLength));
    std::memcpy(fDataBuf.data(), RequestText, size_t(std::min(RequestTextLength, dataLength)));
    fReplyBuf.fill('\0');
    fIcmpEchoReply = TICMP_ECHO_REPLY{};
    fIPOptionInformation = TIP_OPTION_INFORMATION{};
}

void TOrvikPing::ResolveAddress()
{
    // The reply count and RTT total restart on each resolve, so the average covers only the
    // current address.
    fDwTotalRTT = 0;
    fDwNbRepply = 0;
    fIcmpIPAddress = NoValue;
    fTarget = HostAddress::Address();
    fStrAddressError.clear();

    if (fStrAddress.isEmpty()) {
        // No text stands for this computer.
        fTarget.ipv4 = 0x7F000001;
        fStrHostName = QSysInfo::machineHostName();
    } else {
        const HostAddress::Resolved resolved = HostAddress::resolveHost(fStrAddress, fPreferIPv6);
        if (!resolved.ok) {
            // A malformed literal has no resolver error: Ping answers it
            // "Bad Destination" with nothing sent.
            fDwLastError = quint32(resolved.socketError);
            fStrAddressError = resolved.socketError ? QString() : resolved.error;
            fStrHostName.clear();
            fStrHostIP.clear();
            return;
        }
        fTarget = resolved.address;
        fStrHostName = resolved.officialName;
    }
    if (!fTarget.isIPv6())
        fIcmpIPAddress = qToBigEndian(fTarget.ipv4);
    fStrHostIP = fTarget.text();
    fBooAddressResolved = true;
}

int TOrvikPing::Ping()
{
    fDwLastError = 0;
    if (!fBooAddressResolved)
        ResolveAddress();
    if (!fTarget.isIPv6() && fIcmpIPAddress == NoValue) {
        // An unknown name or the broadcast address: nothing is sent.
        fDwLastError = Platform::IpBadDestination;
        fDwLastRTT = NoValue;
        fStrAddressReply = GetErrorString();
        return 0;
    }
    // Only the low 8 bits of the TTL are used, e.g. 300 becomes 44.
    fIPOptionInformation.Ttl = quint8(fDwTTL & 0xFF);
    fIPOptionInformation.Flags = quint8(fFlags);
    fIPOptionInformation.Tos = 0;
    fIPOptionInformation.OptionsSize = 0;
    fIPOptionInformation.OptionsData = 0;
    return EnvoyerEcho();
}

int TOrvikPing::EnvoyerEcho()
{
    if (fOnEchoRequest)
        fOnEchoRequest(this);

    Platform::IcmpRequest request;
    fTarget.aim(request);
    request.destination = fIcmpIPAddress;
    request.data = reinterpret_cast<const uint8_t *>(fDataBuf.constData());
    // Only 16 bits of the size are sent, e.g. fDwSize 70000 sends 4464 bytes.
    request.size = fDwSize & 0xFFFF;
    request.ttl = fIPOptionInformation.Ttl;
    request.dontFragment = (fIPOptionInformation.Flags & IP_FLAG_DF) != 0;
    request.timeoutMs = fDwTimeOut;
    const Platform::IcmpResult result = hICMP->sendEcho(request);

    // Lay the answer out in the reply buffer: the record, then the echoed data.
    TICMP_ECHO_REPLY record{};
    record.Address = result.count ? result.address : 0;
    record.Status = result.status;
    record.RoundTripTime = result.rttMs;
    record.Options.Ttl = result.ttl;
    // Echoed data is copied only for a successful answer, capped at the room left after the
    // record; Data holds the offset of the data from the buffer's start.
    if (result.count && result.status == Platform::IpSuccess) {
        const size_t room = size_t(fReplyBuf.size()) - sizeof record;
        const size_t copied = std::min(request.size, room);
        record.DataSize = quint16(request.size);
        record.Data = sizeof record;
        std::memcpy(fReplyBuf.data() + sizeof record, request.data, copied);
    }
    std::memcpy(fReplyBuf.data(), &record, sizeof record);
    std::memcpy(&fIcmpEchoReply, fReplyBuf.constData(), sizeof fIcmpEchoReply);
    fDwLastError = fIcmpEchoReply.Status;

    if (result.count != 0 || fDwLastError == Platform::IpReqTimedOut) {
        // Success and TTL-expired-in-transit both count as replies and update the running average;
        // e.g. RTTs of 10 and 20 ms give fFltRTT 15.
        if (fDwLastError == Platform::IpSuccess || fDwLastError == Platform::IpTtlExpiredTransit) {
            fDwNbRepply += 1;
            fDwLastRTT = fIcmpEchoReply.RoundTripTime;
            fDwTotalRTT += fDwLastRTT;
            fFltRTT = double(fDwTotalRTT) / double(fDwNbRepply);
            fStrAddressReply = Platform::answerAddress(result);
        } else {
            fDwLastRTT = NoValue;
            fStrAddressReply = GetErrorString();
        }
    } else {
        fDwLastRTT = NoValue;
        fStrAddressReply = GetErrorString();
    }

    if (fOnEchoReply)
        fOnEchoReply(this, int(fDwLastError));
    // The platform reply count is returned, so 0 means no answer, even when a status was recorded.
    return int(result.count);
}

void TOrvikPing::Trace()
{
    fDwLastError = 0;
    if (!fBooAddressResolved)
        ResolveAddress();
    if (!fTarget.isIPv6() && fIcmpIPAddress == NoValue) {
        fDwLastError = Platform::IpBadDestination;
        return;
    }
    // Tracing always uses the minimum size, and that size stays set for later Ping calls.
    SetSize(MinimumSize);
    for (int hop = 1; hop <= fIntNBSaut; ++hop) {
        fIPOptionInformation.Ttl = quint8(hop);
        EnvoyerEcho();
        // The trace goes on only while hops time out or report TTL expiry, and stops once the
        // reply comes from the target itself. It waits one second between hops but not after the
        // last one.
        if ((fDwLastError != Platform::IpReqTimedOut && fDwLastError != Platform::IpTtlExpiredTransit)
            || fStrAddressReply == fStrHostIP)
            break;
        if (hop < fIntNBSaut)
            std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    }
}

// Text for the most recent status, with a numbered fallback for codes not in the table.
QString TOrvikPing::GetErrorString() const { return IcmpErrorString(fDwLastError); }
