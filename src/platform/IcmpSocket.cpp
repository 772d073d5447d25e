#include "platform/IcmpSocket.h"
#include "platform/IcmpPacket.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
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
constexpr uint32_t RawTypesWanted = (1u << 0) | (1u << 3) | (1u << 4) | (1u << 11) | (1u << 12);

constexpr size_t ReceiveBufferSize = 65536 + 64;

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
    timespec real;
};

SendTime sendTimeNow()
{
    SendTime t{Clock::now(), {}};
    clock_gettime(CLOCK_REALTIME, &t.real);
    return t;
}

// The kernel's receive time stamp of a message read with SO_TIMESTAMPNS on.
std::optional<timespec> receiveStamp(msghdr &msg)
{
    for (cmsghdr *c = CMSG_FIRSTHDR(&msg); c; c = CMSG_NXTHDR(&msg, c)) {
        if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_TIMESTAMPNS) {
            timespec stamp;
            std::memcpy(&stamp, CMSG_DATA(c), sizeof stamp);
            return stamp;
        }
    }
    return std::nullopt;
}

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
    return steadyUs < 0 ? 0 : uint32_t(std::min<int64_t>(steadyUs, UINT32_MAX));
}

IcmpResult answered(const EchoAnswer &answer, const SendTime &sent, Clock::time_point received,
                    const std::optional<timespec> &stamp)
{
    IcmpResult result;
    result.count = 1;
    result.status = answer.status;
    result.address = answer.from;
    result.ttl = answer.ttl;
    result.type = answer.type;
    result.code = answer.code;
    result.rttUs = elapsedUs(sent, received, stamp);
    result.rttMs = result.rttUs / 1000;
    return result;
}

// One non-blocking read of a datagram into buffer, with its sender and
// ancillary data; msg describes what was read.
ssize_t receive(int fd, std::vector<uint8_t> &buffer, sockaddr_in &from, void *control, size_t controlSize,
                int flags, msghdr &msg, iovec &iov)
{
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

} // namespace

bool icmpRequestIsValid(const IcmpRequest &request)
{
    return request.ttl != 0 && request.size <= IcmpMaxData && (request.size == 0 || request.data);
}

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

std::unique_ptr<IcmpSocket> IcmpSocket::open(Kind kind, int *error)
{
    const int type = (kind == Datagram ? SOCK_DGRAM : SOCK_RAW) | SOCK_CLOEXEC | SOCK_NONBLOCK;
    const int fd = ::socket(AF_INET, type, IPPROTO_ICMP);
    if (fd < 0) {
        if (error)
            *error = errno;
        return nullptr;
    }
    int on = 1;
    // Receive time stamps are a refinement: a system without them still pings.
    setsockopt(fd, SOL_SOCKET, SO_TIMESTAMPNS, &on, sizeof on);
    bool ok = true;
    if (kind == Datagram) {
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
    return std::unique_ptr<IcmpSocket>(new IcmpSocket(fd, kind));
}

IcmpSocket::IcmpSocket(int fd, Kind kind) : m_fd(fd), m_kind(kind), m_buffer(ReceiveBufferSize) {}

IcmpSocket::~IcmpSocket() { ::close(m_fd); }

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

bool IcmpSocket::setOptions(const IcmpRequest &request, IcmpResult &result)
{
    const int ttl = request.ttl;
    const int pmtu = request.dontFragment ? IP_PMTUDISC_DO : IP_PMTUDISC_DONT;
    if (ttl != m_ttl) {
        if (setsockopt(m_fd, IPPROTO_IP, IP_TTL, &ttl, sizeof ttl) != 0) {
            result.status = icmpLocalErrorStatus(errno);
            return false;
        }
        m_ttl = ttl;
    }
    if (pmtu != m_pmtu) {
        if (setsockopt(m_fd, IPPROTO_IP, IP_MTU_DISCOVER, &pmtu, sizeof pmtu) != 0) {
            result.status = icmpLocalErrorStatus(errno);
            return false;
        }
        m_pmtu = pmtu;
    }
    return true;
}

IcmpResult IcmpSocket::exchange(const IcmpRequest &request)
{
    IcmpResult result;
    if (!icmpRequestIsValid(request)) {
        result.status = IpBadReq;
        return result;
    }
    if (!setOptions(request, result))
        return result;
    drain();

    const uint32_t bits = randomBits();
    EchoExpect expect;
    expect.destination = request.destination;
    expect.id = uint16_t(bits >> 16);
    expect.seq = uint16_t(bits);
    expect.data = request.data;
    expect.size = request.size;
    const std::vector<uint8_t> packet = buildEchoRequest(expect.id, expect.seq, request.data, request.size);

    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = request.destination;

    const SendTime sent = sendTimeNow();
    if (sendto(m_fd, packet.data(), packet.size(), 0, reinterpret_cast<const sockaddr *>(&to), sizeof to) < 0) {
        result.status = icmpLocalErrorStatus(errno);
        return result;
    }
    if (m_kind == Datagram) {
        // The kernel puts the socket's own identifier into the request.
        sockaddr_in self{};
        socklen_t selfLen = sizeof self;
        if (getsockname(m_fd, reinterpret_cast<sockaddr *>(&self), &selfLen) != 0) {
            result.status = IpGeneralFailure;
            return result;
        }
        expect.id = ntohs(self.sin_port);
    }

    const auto deadline = sent.steady + std::chrono::milliseconds(std::min(request.timeoutMs, IcmpMaxTimeout));
    for (;;) {
        const auto left = std::max(Clock::duration::zero(), deadline - Clock::now());
        const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
        timespec wait{time_t(ns / 1000000000), long(ns % 1000000000)};
        pollfd pfd{m_fd, POLLIN, 0};
        const int ready = ppoll(&pfd, 1, &wait, nullptr);
        if (ready < 0 && errno != EINTR) {
            result.status = IpGeneralFailure;
            return result;
        }

        if (ready > 0 && m_kind == Datagram) {
            // Errors first: reading them also clears the socket's pending error.
            for (int i = 0; i < 64; ++i) {
                sockaddr_in quotedTo{};
                alignas(cmsghdr) uint8_t control[512];
                iovec iov;
                msghdr msg;
                const ssize_t n = receive(m_fd, m_buffer, quotedTo, control, sizeof control, MSG_ERRQUEUE, msg, iov);
                if (n < 0)
                    break;
                const auto when = Clock::now();
                for (cmsghdr *c = CMSG_FIRSTHDR(&msg); c; c = CMSG_NXTHDR(&msg, c)) {
                    if (c->cmsg_level != IPPROTO_IP || c->cmsg_type != IP_RECVERR)
                        continue;
                    sock_extended_err ee;
                    std::memcpy(&ee, CMSG_DATA(c), sizeof ee);
                    if (ee.ee_origin != SO_EE_ORIGIN_ICMP)
                        continue;
                    sockaddr_in offender;
                    std::memcpy(&offender, CMSG_DATA(c) + sizeof ee, sizeof offender);
                    const auto answer = matchDatagramError(ee.ee_type, ee.ee_code, offender.sin_addr.s_addr,
                                                           quotedTo.sin_addr.s_addr, m_buffer.data(),
                                                           size_t(n), expect);
                    if (answer)
                        return answered(*answer, sent, when, receiveStamp(msg));
                }
            }
        }

        if (ready > 0) {
            for (int i = 0; i < 256; ++i) {
                sockaddr_in from{};
                alignas(cmsghdr) uint8_t control[128];
                iovec iov;
                msghdr msg;
                const ssize_t n = receive(m_fd, m_buffer, from, control, sizeof control, 0, msg, iov);
                if (n < 0)
                    break; // nothing more, or a pending error that this read cleared
                const auto when = Clock::now();
                if (msg.msg_flags & MSG_TRUNC)
                    continue;
                std::optional<EchoAnswer> answer;
                if (m_kind == Raw) {
                    answer = matchRawAnswer(m_buffer.data(), size_t(n), expect);
                } else {
                    uint8_t ttl = 0;
                    for (cmsghdr *c = CMSG_FIRSTHDR(&msg); c; c = CMSG_NXTHDR(&msg, c)) {
                        if (c->cmsg_level == IPPROTO_IP && c->cmsg_type == IP_TTL) {
                            int value;
                            std::memcpy(&value, CMSG_DATA(c), sizeof value);
                            ttl = uint8_t(value);
                        }
                    }
                    answer = matchDatagramReply(m_buffer.data(), size_t(n), from.sin_addr.s_addr, ttl, expect);
                }
                if (answer)
                    return answered(*answer, sent, when, receiveStamp(msg));
            }
        }

        if (Clock::now() >= deadline) {
            result.status = IpReqTimedOut;
            return result;
        }
    }
}

} // namespace Platform
