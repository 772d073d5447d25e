#pragma once
#include "inet/HostAddress.h"
// The ICMP echo pinger: one object sends echo requests to one IPv4
// destination and reports status, round-trip time and answering address.
// Calls block (up to the time-out per request); the object is used by one
// thread at a time, and objects in different threads are independent.
#include "platform/IcmpEcho.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>

// Option record sent with a request (8 bytes): TTL, type of service, flags,
// option size, option data.
struct TIP_OPTION_INFORMATION {
    quint8 Ttl;
    quint8 Tos;
    quint8 Flags;
    quint8 OptionsSize;
    quint32 OptionsData;
};
static_assert(sizeof(TIP_OPTION_INFORMATION) == 8);

// The echo reply record (28 bytes) at the start of the reply buffer.
// Address is in network byte order; Data is the offset of the reply data in
// the reply buffer; Options.Ttl is the TTL of the answer.
struct TICMP_ECHO_REPLY {
    quint32 Address;
    quint32 Status;
    quint32 RoundTripTime;
    quint16 DataSize;
    quint16 Reserved;
    quint32 Data;
    TIP_OPTION_INFORMATION Options;
};
static_assert(sizeof(TICMP_ECHO_REPLY) == 28);

// Raised when a pinger cannot start.
class TICMPException : public std::runtime_error {
public:
    explicit TICMPException(const QString &message);
    QString Message() const { return m_message; }

private:
    QString m_message;
};

namespace Orvik_Ping {
// The message of TICMPException.
extern const char *const PingHandleError; // "Can not have the Ping handle."

// Don't-fragment bit of the request flags.
constexpr int IP_FLAG_DF = 0x02;
// Round-trip time and address value meaning "none".
constexpr quint32 NoValue = 0xFFFFFFFFu;
} // namespace Orvik_Ping

// The text of an IP status code; "Unknow" for codes without one.
QString GetStatusCodeStr(quint32 code);
// The text GetErrorString gives for a code: "ICMP error #<code>" for codes
// without one.
QString IcmpErrorString(quint32 code);

class TOrvikPing {
public:
    using TNotifyEvent = std::function<void(TOrvikPing *Sender)>;
    using TIcmpReply = std::function<void(TOrvikPing *Sender, int Error)>;

    // Opens the ICMP echo service (datagram socket, raw socket or the
    // orvik-icmp helper) or raises TICMPException. The values are those of
    // the ping settings; the defaults are the settings' defaults.
    explicit TOrvikPing(quint32 TimeOut = 4000, quint32 TTL = 128, int NBSaut = 30, quint32 Size = 32);
    // The same with a chosen way of sending.
    TOrvikPing(Platform::IcmpMethod Method, quint32 TimeOut = 4000, quint32 TTL = 128, int NBSaut = 30,
               quint32 Size = 32);
    ~TOrvikPing();
    TOrvikPing(const TOrvikPing &) = delete;
    TOrvikPing &operator=(const TOrvikPing &) = delete;

    // Sends one echo request: 1 when something answered (a reply or an error
    // answer such as "Destination Host Unreachable"), 0 when nothing did or
    // the destination does not resolve.
    int Ping();
    // Hop-by-hop probe toward the destination, TTL 1 up to intNBSaut, one
    // second apart, until something other than a time-out or an expired TTL
    // answers or the destination itself does.
    void Trace();

    QString GetErrorString() const;

    // Properties.
    QString Address() const { return fStrAddress; }
    void SetAddress(const QString &StrAddress);
    // A name with both A and AAAA records is pinged over IPv6 when set.
    bool PreferIPv6() const { return fPreferIPv6; }
    void SetPreferIPv6(bool Value);
    // Why the address text is not a valid IPv6 literal; empty otherwise.
    QString AddressError() const { return fStrAddressError; }
    // The destination is an IPv6 address (HostIP holds its text).
    bool IsIPv6() const { return fTarget.isIPv6(); }
    quint32 Size() const { return fDwSize; }
    void SetSize(quint32 Value);
    quint32 TimeOut() const { return fDwTimeOut; }
    void SetTimeOut(quint32 Value) { fDwTimeOut = Value; }
    const TICMP_ECHO_REPLY &Reply() const { return fIcmpEchoReply; }
    quint32 TTL() const { return fDwTTL; }
    void SetTTL(quint32 Value) { fDwTTL = Value; }
    int Flags() const { return fFlags; }
    void SetFlags(int Value) { fFlags = Value; }
    int intNBSaut() const { return fIntNBSaut; }
    void SetintNBSaut(int Value) { fIntNBSaut = Value; }
    QString StrAddressReply() const { return fStrAddressReply; }
    quint32 ErrorCode() const { return fDwLastError; }
    QString ErrorString() const { return GetErrorString(); }
    QString HostName() const { return fStrHostName; }
    QString HostIP() const { return fStrHostIP; }
    // Round-trip time of the last reply in ms; -1 when there was none.
    qint32 RTT() const { return qint32(fDwLastRTT); }
    double AverageRTT() const { return fFltRTT; }
    quint32 DwLastError() const { return fDwLastError; }
    TNotifyEvent OnEchoRequest() const { return fOnEchoRequest; }
    void SetOnEchoRequest(TNotifyEvent Handler) { fOnEchoRequest = std::move(Handler); }
    TIcmpReply OnEchoReply() const { return fOnEchoReply; }
    void SetOnEchoReply(TIcmpReply Handler) { fOnEchoReply = std::move(Handler); }

    // Read-only views of the inner state.
    bool AddressResolved() const { return fBooAddressResolved; }
    // The request data (Size bytes) and the reply buffer (Size + 36 bytes).
    QByteArray DataBuf() const { return fDataBuf.left(int(fDwSize)); }
    QByteArray ReplyBuf() const { return fReplyBuf.left(int(fReplyBufSize)); }
    quint32 ReplyBufSize() const { return fReplyBufSize; }
    const TIP_OPTION_INFORMATION &OptionInformation() const { return fIPOptionInformation; }
    // The way this pinger sends (datagram socket, raw socket, helper).
    Platform::IcmpMethod Method() const;

private:
    void Open(std::unique_ptr<Platform::IcmpEcho> Echo, quint32 TimeOut, quint32 TTL, int NBSaut, quint32 Size);
    void ResolveAddress();
    int EnvoyerEcho();

    std::unique_ptr<Platform::IcmpEcho> hICMP;
    TICMP_ECHO_REPLY fIcmpEchoReply{};
    TIP_OPTION_INFORMATION fIPOptionInformation{};
    QString fStrAddress;
    QString fStrHostName;
    QString fStrHostIP;
    quint32 fIcmpIPAddress = Orvik_Ping::NoValue; // network byte order
    HostAddress::Address fTarget; // the destination as resolved; IPv6 ones are sent from here
    bool fPreferIPv6 = false;
    QString fStrAddressError;
    quint32 fDwSize = 0;
    quint32 fDwTimeOut = 0;
    quint32 fDwTTL = 0;
    int fFlags = 0;
    TNotifyEvent fOnEchoRequest;
    TIcmpReply fOnEchoReply;
    quint32 fDwLastError = 0;
    bool fBooAddressResolved = false;
    quint32 fDwLastRTT = Orvik_Ping::NoValue;
    quint32 fDwTotalRTT = 0;
    quint32 fDwNbRepply = 0;
    double fFltRTT = 0;
    QByteArray fDataBuf;
    QByteArray fReplyBuf;
    quint32 fReplyBufSize = 0;
    int fIntNBSaut = 0;
    QString fStrAddressReply;
};
