#pragma once
// One ICMP socket and the echo exchange over it: a datagram ICMP socket
// (allowed by net.ipv4.ping_group_range) or a raw one (needs CAP_NET_RAW).
// Plain C++ (no Qt): also compiled into the orvik-icmp helper.
#include "platform/IcmpPacket.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

struct msghdr;

namespace Platform {

// Flag of the request's option flags that asks for the don't-fragment bit.
constexpr uint8_t IcmpFlagDontFragment = 0x02;

// Longest time-out one exchange may wait, in ms.
constexpr uint32_t IcmpMaxTimeout = 600000;

struct IcmpRequest {
    uint32_t destination = 0; // network byte order
    bool ipv6 = false;         // ICMPv6 to destination6 (scope: interface index
    Ip6Address destination6{}; // of a link-local destination's zone, else 0)
    uint32_t scopeId = 0;
    const uint8_t *data = nullptr;
    size_t size = 0;
    uint8_t ttl = 128; // hop limit for IPv6
    bool dontFragment = false;
    uint32_t timeoutMs = 4000;
};

struct IcmpResult {
    uint32_t count = 0;   // 1 when something answered our request, else 0
    uint32_t status = 0;  // IP status code (IcmpPacket.h)
    uint32_t rttMs = 0;   // round-trip time in whole ms (rttUs cut down)
    uint32_t rttUs = 0;   // round-trip time in microseconds: from the kernel's
                          // receive time stamp where there is one, else the
                          // monotonic clock
    uint32_t address = 0; // answering node, network byte order; 0 when none
    uint8_t ttl = 0;      // TTL (hop limit) of the answer's IP header, 0 when unknown
    uint8_t type = 0;     // ICMP type and code of the answer (0 0 an IPv4 echo
    uint8_t code = 0;     // reply, 129 0 an ICMPv6 one)
    bool ipv6 = false;    // the answer to an IPv6 request: the node is in address6
    Ip6Address address6{};
    uint32_t mtu = 0;     // next-hop MTU of a packet-too-big answer, else 0
};

// True when the request can be sent: TTL 1 to 255 (IP has no TTL 0) and data
// that fits one datagram. Others are answered with IpBadReq, nothing sent.
// Time-outs above IcmpMaxTimeout wait IcmpMaxTimeout.
bool icmpRequestIsValid(const IcmpRequest &request);

class IcmpSocket {
public:
    enum Kind { Datagram, Raw };
    enum Family { IPv4, IPv6 };

    // Opens a socket of that kind and family; nullptr when the system
    // refuses it, with errno's value in *error when given.
    static std::unique_ptr<IcmpSocket> open(Kind kind, Family family = IPv4, int *error = nullptr);
    ~IcmpSocket();
    IcmpSocket(const IcmpSocket &) = delete;
    IcmpSocket &operator=(const IcmpSocket &) = delete;

    Kind kind() const { return m_kind; }
    Family family() const { return m_family; }

    // Sends one echo request (of the socket's family) and waits up to its
    // time-out for the answer to it; everything else that arrives meanwhile
    // is ignored.
    IcmpResult exchange(const IcmpRequest &request);

private:
    IcmpSocket(int fd, Kind kind, Family family);
    void drain();
    bool setOptions(const IcmpRequest &request, IcmpResult &result);
    std::optional<EchoAnswer> readError(const EchoExpect &expect, msghdr &msg, size_t length) const;
    std::optional<EchoAnswer> readAnswer(const EchoExpect &expect, msghdr &msg, size_t length) const;

    int m_fd;
    Kind m_kind;
    Family m_family;
    int m_ttl = -1;
    int m_pmtu = -1;
    std::vector<uint8_t> m_buffer;
};

// Status for a failed send or a local error (errno value).
uint32_t icmpLocalErrorStatus(int error);

} // namespace Platform
