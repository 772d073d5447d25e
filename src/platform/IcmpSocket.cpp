/*
 * Opens ICMP or ICMPv6 sockets, sets them up, and runs one echo exchange over a socket. exchange
 * checks the request, applies its TTL and fragmentation options, drains stale input, picks a
 * random identifier and sequence, and sends the packet. On a datagram socket it then reads back
 * the identifier the kernel used. It polls until the deadline, reading the error queue before
 * normal input, and hands each message to the IcmpPacket matchers. The first match becomes the
 * result, with a round-trip time taken from the kernel's stamp where it holds up. m_buffer is
 * shared by every read and matcher, and m_ttl and m_pmtu cache what is already set on the socket.
 */
#include "platform/IcmpSocket.h"
#include "platform/IcmpPacket.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <netinet/icmp6.h>
#include <netinet/in.h>
#include <optional>
#include <poll.h>
#include <sys/random.h>
#include <sys/socket.h>
#include <unistd.h>

#include <linux/errqueue.h>

namespace Platform {

namespace {

using Clock = std::chrono::steady_clock;

// ICMP types a raw socket lets through: echo reply, destination
// unreachable, source quench, time exceeded, parameter problem.
constexpr int SolRaw = 255;     // SOL_RAW
constexpr int IcmpFilterOpt = 1; // ICMP_FILTER
// One bit per ICMP type number, so time exceeded (type 11) is 0x800. open() passes the complement,
// because the kernel filter drops the types whose bits are set; echo requests (type 8) and any
// other unlisted type never reach us.
constexpr uint32_t RawTypesWanted = (1u << 0) | (1u << 3) | (1u << 4) | (1u << 11) | (1u << 12);
// And for ICMPv6: echo reply and the four error types.
constexpr uint8_t Raw6TypesWanted[] = {ICMP6_ECHO_REPLY, ICMP6_DST_UNREACH, ICMP6_PACKET_TOO_BIG, ICMP6_TIME_EXCEEDED,
                                       ICMP6_PARAM_PROB};

// Holds any datagram of up to 65536 bytes with room to spare; exchange skips a larger one, which
// the kernel flags MSG_TRUNC.
constexpr size_t ReceiveBufferSize = 65536 + 64;

// exchange splits these 32 bits into the identifier (high half) and the sequence (low half). The
// getrandom value is used only when all four bytes arrive. Otherwise a per-thread state, seeded
// from the pid and the clock, is stepped on each call so consecutive exchanges still differ.
uint32_t randomBits()
{
    uint32_t value = 0;
    if (getrandom(&value, sizeof value, 0) == sizeof value)
        return value;
    // No entropy source: still vary from exchange to exchange.
    static thread_local uint32_t fallback = uint32_t(getpid()) * 2654435761u
        ^ uint32_t(Clock::now().time_since_epoch().count());
    fallback = fallback * 1664525u + 1013904223u;
    return fallback;
}

// When a request left, by both clocks: the kernel stamps what it receives
// with the real-time clock; the monotonic one stands in where there is no
// stamp or the real-time clock was set meanwhile.
struct SendTime {
    Clock::time_point steady;
    // Read from CLOCK_REALTIME, the clock SCM_TIMESTAMPNS stamps use, so a stamp can be subtracted
    // from it directly.
    timespec real;
};

SendTime sendTimeNow()
{
    SendTime t{Clock::now(), {}};
    // Both clocks are read just before sendto, so the time sendto takes counts toward the round
    // trip.
    clock_gettime(CLOCK_REALTIME, &t.real);
    return t;
}

// The kernel's receive time stamp of a message read with SO_TIMESTAMPNS on.
std::optional<timespec> receiveStamp(msghdr &msg)
{
    // Returns the first SCM_TIMESTAMPNS item. The memcpy avoids reading a timespec from possibly
    // unaligned control data. The result is nullopt when the socket option is off or the kernel
    // attached no stamp.
    for (cmsghdr *c = CMSG_FIRSTHDR(&msg); c; c = CMSG_NXTHDR(&msg, c)) {
        if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_TIMESTAMPNS) {
            timespec stamp;
            std::memcpy(&stamp, CMSG_DATA(c), sizeof stamp);
            return stamp;
        }
    }
    return std::nullopt;
}

// Worked example: sent.real 10.999900000 and stamp 11.000150000 give 1000000 + (150000 -
// 999900000) / 1000 = 250 us. That is accepted if the steady measurement is at least -750 us. A
// real-time clock that was set between send and receive pushes the value outside 0..steadyUs+1000,
// and the steady value is used instead.
uint32_t elapsedUs(const SendTime &sent, Clock::time_point received, const std::optional<timespec> &stamp)
{
    const int64_t steadyUs = std::chrono::duration_cast<std::chrono::microseconds>(received - sent.steady).count();
    if (stamp) {
        const int64_t us = (int64_t(stamp->tv_sec) - int64_t(sent.real.tv_sec)) * 1000000
            + (int64_t(stamp->tv_nsec) - int64_t(sent.real.tv_nsec)) / 1000;
        // A stamp is taken before we read, so it can only be earlier.
        if (us >= 0 && us <= steadyUs + 1000)
            return uint32_t(us);
    }
    // The steady value is clamped into the uint32_t range.
    return steadyUs < 0 ? 0 : uint32_t(std::min<int64_t>(steadyUs, UINT32_MAX));
}

// count 1 marks that a reply or an error about our request matched. Both address fields are copied
// whatever the family; the ipv6 flag tells which one holds the node. rttMs is truncated, so 1999
// us gives 1 ms.
IcmpResult answered(const EchoAnswer &answer, bool ipv6, const SendTime &sent, Clock::time_point received,
                    const std::optional<timespec> &stamp)
{
    IcmpResult result;
    result.count = 1;
    result.status = answer.status;
    result.ipv6 = ipv6;
    result.address = answer.from;
    result.address6 = answer.from6;
    result.mtu = answer.mtu;
    result.ttl = answer.ttl;
    result.type = answer.type;
    result.code = answer.code;
    result.rttUs = elapsedUs(sent, received, stamp);
    result.rttMs = result.rttUs / 1000;
    return result;
}

// One non-blocking read of a datagram into buffer, with its sender and
// ancillary data; msg describes what was read.
ssize_t receive(int fd, std::vector<uint8_t> &buffer, sockaddr_storage &from, void *control, size_t controlSize,
                int flags, msghdr &msg, iovec &iov)
{
    // msg and iov are rebuilt on every call because recvmsg overwrites msg_namelen, msg_controllen
    // and msg_flags. MSG_DONTWAIT makes a read of an empty queue return -1, which ends the
    // callers' loops.
    iov = iovec{buffer.data(), buffer.size()};
    msg = msghdr{};
    msg.msg_name = &from;
    msg.msg_namelen = sizeof from;
    msg.msg_iov = &iov;
    msg.msg_iovlen = 1;
    msg.msg_control = control;
    msg.msg_controllen = controlSize;
    return recvmsg(fd, &msg, flags | MSG_DONTWAIT);
}

Ip6Address address6(const sockaddr_in6 &a)
{
    Ip6Address bytes;
    std::memcpy(bytes.data(), &a.sin6_addr, bytes.size());
    return bytes;
}

// The integer of an ancillary item (reply TTL or hop limit); 0 when absent.
uint8_t controlInt(msghdr &msg, int level, int type)
{
    // The control data is an int and is narrowed to the 0-255 TTL range. 0 for an absent item
    // matches the "unknown" meaning of EchoAnswer::ttl.
    for (cmsghdr *c = CMSG_FIRSTHDR(&msg); c; c = CMSG_NXTHDR(&msg, c)) {
        if (c->cmsg_level == level && c->cmsg_type == type) {
            int value;
            std::memcpy(&value, CMSG_DATA(c), sizeof value);
            return uint8_t(value);
        }
    }
    return 0;
}

} // namespace

bool icmpRequestIsValid(const IcmpRequest &request)
{
    // TTL is a uint8_t, so nonzero means 1 to 255. Null data passes only with size 0. Size 65508
    // fails the IcmpMaxData limit.
    return request.ttl != 0 && request.size <= IcmpMaxData && (request.size == 0 || request.data);
}

// Used for errno values from setsockopt and sendto; any value not listed becomes IpGeneralFailure.
uint32_t icmpLocalErrorStatus(int error)
{
    switch (error) {
    case ENETUNREACH:
        return IpDestNetUnreachable;
    case EHOSTUNREACH:
        return IpDestHostUnreachable;
    case EMSGSIZE:
        return IpPacketTooBig;
    case ENOBUFS:
    case ENOMEM:
        return IpNoResources;
    case EACCES: // a broadcast address
        return IpBadDestination;
    case EINVAL:
        return IpBadReq;
    default:
        return IpGeneralFailure;
    }
}

std::unique_ptr<IcmpSocket> IcmpSocket::open(Kind kind, Family family, int *error)
{
    // The socket is non-blocking, so reads never wait; all waiting happens in exchange's ppoll.
    const int type = (kind == Datagram ? SOCK_DGRAM : SOCK_RAW) | SOCK_CLOEXEC | SOCK_NONBLOCK;
    const int fd = family == IPv6 ? ::socket(AF_INET6, type, IPPROTO_ICMPV6) : ::socket(AF_INET, type, IPPROTO_ICMP);
    if (fd < 0) {
        if (error)
            *error = errno;
        return nullptr;
    }
    int on = 1;
    // Receive time stamps are a refinement: a system without them still pings.
    setsockopt(fd, SOL_SOCKET, SO_TIMESTAMPNS, &on, sizeof on);
    // ok tracks the options an exchange relies on; if any fails, the socket is closed and nullptr
    // returned, with errno in *error.
    bool ok = true;
    if (family == IPv6) {
        // Reply hop limits for both kinds; errors through the error queue
        // for the datagram socket, in the normal stream for the raw one.
        ok = setsockopt(fd, IPPROTO_IPV6, IPV6_RECVHOPLIMIT, &on, sizeof on) == 0;
        if (ok && kind == Datagram)
            ok = setsockopt(fd, IPPROTO_IPV6, IPV6_RECVERR, &on, sizeof on) == 0;
        if (ok && kind == Raw) {
            // Blocks every ICMPv6 type, then lets only the listed ones through, so echo requests
            // and other traffic never reach the read loop.
            icmp6_filter filter;
            ICMP6_FILTER_SETBLOCKALL(&filter);
            for (uint8_t wanted : Raw6TypesWanted)
                ICMP6_FILTER_SETPASS(wanted, &filter);
            ok = setsockopt(fd, IPPROTO_ICMPV6, ICMP6_FILTER, &filter, sizeof filter) == 0;
        }
    } else if (kind == Datagram) {
        // ICMP errors about our requests come through the error queue.
        ok = setsockopt(fd, IPPROTO_IP, IP_RECVERR, &on, sizeof on) == 0
            && setsockopt(fd, IPPROTO_IP, IP_RECVTTL, &on, sizeof on) == 0;
    } else {
        const uint32_t blocked = ~RawTypesWanted;
        ok = setsockopt(fd, SolRaw, IcmpFilterOpt, &blocked, sizeof blocked) == 0;
    }
    if (!ok) {
        if (error)
            *error = errno;
        ::close(fd);
        return nullptr;
    }
    // The constructor is private, so every IcmpSocket comes from open() with its options already
    // set.
    return std::unique_ptr<IcmpSocket>(new IcmpSocket(fd, kind, family));
}

IcmpSocket::IcmpSocket(int fd, Kind kind, Family family)
    : m_fd(fd), m_kind(kind), m_family(family), m_buffer(ReceiveBufferSize)
{
}

// Copying is deleted, so this object is the only one that closes the descriptor.
IcmpSocket::~IcmpSocket() { ::close(m_fd); }

// Empties both queues before a new request, so late answers or errors from earlier exchanges are
// not read in this exchange's loop. A normal read that fails with something other than EAGAIN,
// such as a pending socket error that the read clears, also counts as activity, and another round
// is made.
void IcmpSocket::drain()
{
    // Bounded: a flood cannot keep us here.
    for (int i = 0; i < 1024; ++i) {
        bool any = false;
        if (m_kind == Datagram && recv(m_fd, m_buffer.data(), m_buffer.size(), MSG_ERRQUEUE | MSG_DONTWAIT) >= 0)
            any = true;
        if (recv(m_fd, m_buffer.data(), m_buffer.size(), MSG_DONTWAIT) >= 0 || errno != EAGAIN)
            any = true;
        if (!any)
            return;
    }
}

// m_ttl and m_pmtu start at -1, so the first exchange sets both options; later exchanges call
// setsockopt only when a value changes (TTL 128 then 64 means one IP_TTL call each). On failure
// the cache keeps its old value, status comes from errno, and exchange returns without sending.
// PMTUDISC_DO sets the don't-fragment bit; DONT lets the kernel fragment.
bool IcmpSocket::setOptions(const IcmpRequest &request, IcmpResult &result)
{
    const bool v6 = m_family == IPv6;
    const int ttl = request.ttl;
    const int pmtu = v6 ? (request.dontFragment ? IPV6_PMTUDISC_DO : IPV6_PMTUDISC_DONT)
                        : (request.dontFragment ? IP_PMTUDISC_DO : IP_PMTUDISC_DONT);
    if (ttl != m_ttl) {
        if ((v6 ? setsockopt(m_fd, IPPROTO_IPV6, IPV6_UNICAST_HOPS, &ttl, sizeof ttl)
                : setsockopt(m_fd, IPPROTO_IP, IP_TTL, &ttl, sizeof ttl))
            != 0) {
            result.status = icmpLocalErrorStatus(errno);
            return false;
        }
        m_ttl = ttl;
    }
    if (pmtu != m_pmtu) {
        if ((v6 ? setsockopt(m_fd, IPPROTO_IPV6, IPV6_MTU_DISCOVER, &pmtu, sizeof pmtu)
                : setsockopt(m_fd, IPPROTO_IP, IP_MTU_DISCOVER, &pmtu, sizeof pmtu))
            != 0) {
            result.status = icmpLocalErrorStatus(errno);
            return false;
        }
        m_pmtu = pmtu;
    }
    return true;
}

// On an error-queue read, the control message holds a sock_extended_err followed directly by the
// offender's address. msg_name holds the destination of the quoted datagram, and m_buffer holds
// the quoted ICMP header and data. Errors whose origin is not ICMP (or ICMPv6), such as local
// ones, are skipped. The first matching control message wins.
std::optional<EchoAnswer> IcmpSocket::readError(const EchoExpect &expect, msghdr &msg, size_t length) const
{
    const bool v6 = m_family == IPv6;
    for (cmsghdr *c = CMSG_FIRSTHDR(&msg); c; c = CMSG_NXTHDR(&msg, c)) {
        if (v6 ? (c->cmsg_level != IPPROTO_IPV6 || c->cmsg_type != IPV6_RECVERR)
               : (c->cmsg_level != IPPROTO_IP || c->cmsg_type != IP_RECVERR))
            continue;
        sock_extended_err ee;
        std::memcpy(&ee, CMSG_DATA(c), sizeof ee);
        if (ee.ee_origin != (v6 ? SO_EE_ORIGIN_ICMP6 : SO_EE_ORIGIN_ICMP))
            continue;
        const uint8_t *offender = CMSG_DATA(c) + sizeof ee;
        if (v6) {
            sockaddr_in6 from, quotedTo;
            std::memcpy(&from, offender, sizeof from);
            std::memcpy(&quotedTo, msg.msg_name, sizeof quotedTo);
            if (auto answer = matchDatagram6Error(ee.ee_type, ee.ee_code, ee.ee_info, address6(from),
                                                  address6(quotedTo), m_buffer.data(), length, expect))
                return answer;
        } else {
            sockaddr_in from, quotedTo;
            std::memcpy(&from, offender, sizeof from);
            std::memcpy(&quotedTo, msg.msg_name, sizeof quotedTo);
            if (auto answer = matchDatagramError(ee.ee_type, ee.ee_code, ee.ee_info, from.sin_addr.s_addr,
                                                 quotedTo.sin_addr.s_addr, m_buffer.data(), length, expect))
                return answer;
        }
    }
    return std::nullopt;
}

std::optional<EchoAnswer> IcmpSocket::readAnswer(const EchoExpect &expect, msghdr &msg, size_t length) const
{
    // IPv6 and IPv4 datagram sockets deliver the bare ICMP message, so the sender comes from
    // msg_name and the TTL from control data. An IPv4 raw read carries the whole IP packet, so
    // matchRawAnswer gets only the bytes.
    if (m_family == IPv6) {
        sockaddr_in6 from;
        std::memcpy(&from, msg.msg_name, sizeof from);
        return matchIcmp6Answer(m_buffer.data(), length, address6(from),
                                controlInt(msg, IPPROTO_IPV6, IPV6_HOPLIMIT), expect);
    }
    if (m_kind == Raw)
        return matchRawAnswer(m_buffer.data(), length, expect);
    sockaddr_in from;
    std::memcpy(&from, msg.msg_name, sizeof from);
    return matchDatagramReply(m_buffer.data(), length, from.sin_addr.s_addr, controlInt(msg, IPPROTO_IP, IP_TTL),
                              expect);
}

IcmpResult IcmpSocket::exchange(const IcmpRequest &request)
{
    IcmpResult result;
    result.ipv6 = m_family == IPv6;
    // A request whose family differs from the socket's is rejected like an invalid one, and
    // nothing is sent.
    if (!icmpRequestIsValid(request) || request.ipv6 != result.ipv6) {
        result.status = IpBadReq;
        return result;
    }
    // Options are set before sending, so a failure leaves nothing in flight.
    if (!setOptions(request, result))
        return result;
    // Draining comes before the new id and sequence are chosen and sent, so only traffic older
    // than this request is discarded.
    drain();

    const uint32_t bits = randomBits();
    EchoExpect expect;
    expect.destination = request.destination;
    expect.destination6 = request.destination6;
    // On a datagram socket the kernel replaces this id, and expect.id is rewritten after the send.
    expect.id = uint16_t(bits >> 16);
    expect.seq = uint16_t(bits);
    expect.data = request.data;
    expect.size = request.size;
    const std::vector<uint8_t> packet = result.ipv6 ? buildEcho6Request(expect.id, expect.seq, request.data, request.size)
                                                    : buildEchoRequest(expect.id, expect.seq, request.data, request.size);

    sockaddr_storage to{};
    socklen_t toLen;
    if (result.ipv6) {
        auto *to6 = reinterpret_cast<sockaddr_in6 *>(&to);
        to6->sin6_family = AF_INET6;
        std::memcpy(&to6->sin6_addr, request.destination6.data(), 16);
        // The scope id picks the interface for a link-local destination; it is 0 otherwise.
        to6->sin6_scope_id = request.scopeId;
        toLen = sizeof *to6;
    } else {
        auto *to4 = reinterpret_cast<sockaddr_in *>(&to);
        to4->sin_family = AF_INET;
        to4->sin_addr.s_addr = request.destination;
        toLen = sizeof *to4;
    }

    const SendTime sent = sendTimeNow();
    // A failed send is a local error: the status comes from errno and there is no wait.
    if (sendto(m_fd, packet.data(), packet.size(), 0, reinterpret_cast<const sockaddr *>(&to), toLen) < 0) {
        result.status = icmpLocalErrorStatus(errno);
        return result;
    }
    if (m_kind == Datagram) {
        // The kernel puts the socket's own identifier into the request.
        sockaddr_storage self{};
        socklen_t selfLen = sizeof self;
        // On a datagram ICMP socket the bound port is the echo identifier, assigned by the first
        // send if not earlier. That is why it is read after sendto.
        if (getsockname(m_fd, reinterpret_cast<sockaddr *>(&self), &selfLen) != 0) {
            result.status = IpGeneralFailure;
            return result;
        }
        expect.id = ntohs(result.ipv6 ? reinterpret_cast<sockaddr_in6 *>(&self)->sin6_port
                                      : reinterpret_cast<sockaddr_in *>(&self)->sin_port);
    }

    // The deadline counts from the send. The time-out is capped, so 900000 ms waits 600000 ms. A
    // time-out of 0 makes one ppoll with a zero wait, then times out.
    const auto deadline = sent.steady + std::chrono::milliseconds(std::min(request.timeoutMs, IcmpMaxTimeout));
    for (;;) {
        // Recomputed on every pass, because unmatched traffic wakes ppoll before the wait is over.
        // Clamped at zero so ppoll never gets a negative time.
        const auto left = std::max(Clock::duration::zero(), deadline - Clock::now());
        const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
        timespec wait{time_t(ns / 1000000000), long(ns % 1000000000)};
        pollfd pfd{m_fd, POLLIN, 0};
        // On EINTR, ready is negative, both read loops are skipped and only the deadline is
        // checked.
        const int ready = ppoll(&pfd, 1, &wait, nullptr);
        if (ready < 0 && errno != EINTR) {
            result.status = IpGeneralFailure;
            return result;
        }

        // A queued error wakes ppoll with POLLERR, which poll reports even though only POLLIN was
        // asked for.
        if (ready > 0 && m_kind == Datagram) {
            // Errors first: reading them also clears the socket's pending error.
            for (int i = 0; i < 64; ++i) {
                sockaddr_storage quotedTo{};
                // Room for the extended error, the offender's address and a time stamp.
                alignas(cmsghdr) uint8_t control[512];
                iovec iov;
                msghdr msg;
                const ssize_t n = receive(m_fd, m_buffer, quotedTo, control, sizeof control, MSG_ERRQUEUE, msg, iov);
                if (n < 0)
                    break;
                const auto when = Clock::now();
                // An error that does not match is dropped, and the next queued one is read.
                if (const auto answer = readError(expect, msg, size_t(n)))
                    return answered(*answer, result.ipv6, sent, when, receiveStamp(msg));
            }
        }

        if (ready > 0) {
            // At most 256 reads per wake-up, so a flood of unrelated traffic cannot keep the loop
            // past the deadline for long.
            for (int i = 0; i < 256; ++i) {
                sockaddr_storage from{};
                alignas(cmsghdr) uint8_t control[128];
                iovec iov;
                msghdr msg;
                const ssize_t n = receive(m_fd, m_buffer, from, control, sizeof control, 0, msg, iov);
                if (n < 0)
                    break; // nothing more, or a pending error that this read cleared
                const auto when = Clock::now();
                // A truncated datagram cannot be checked in full, so it is skipped.
                if (msg.msg_flags & MSG_TRUNC)
                    continue;
                if (const auto answer = readAnswer(expect, msg, size_t(n)))
                    return answered(*answer, result.ipv6, sent, when, receiveStamp(msg));
            }
        }

        // Checked after the reads, so an answer already queued when the wait ran out is still
        // taken.
        if (Clock::now() >= deadline) {
            result.status = IpReqTimedOut;
            return result;
        }
    }
}

} // namespace Platform
