#pragma once
// ICMP echo packets: building requests, checking answers and mapping them to
// IP status codes. Plain C++ (no Qt): also compiled into the orvik-icmp helper.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Platform {

// IP status codes of an echo exchange.
enum IpStatus : uint32_t {
    IpSuccess = 0,
    IpBufTooSmall = 11001,
    IpDestNetUnreachable = 11002,
    IpDestHostUnreachable = 11003,
    IpDestProtUnreachable = 11004,
    IpDestPortUnreachable = 11005,
    IpNoResources = 11006,
    IpBadOption = 11007,
    IpHwError = 11008,
    IpPacketTooBig = 11009,
    IpReqTimedOut = 11010,
    IpBadReq = 11011,
    IpBadRoute = 11012,
    IpTtlExpiredTransit = 11013,
    IpTtlExpiredReassem = 11014,
    IpParamProblem = 11015,
    IpSourceQuench = 11016,
    IpOptionTooBig = 11017,
    IpBadDestination = 11018,
    IpGeneralFailure = 11050,
};

// Largest echo data that fits one IPv4 datagram (65535 - 20 - 8).
constexpr size_t IcmpMaxData = 65507;

// An IPv6 address, bytes as they stand in a packet.
using Ip6Address = std::array<uint8_t, 16>;

// Status of an ICMP error message by type and code; nullopt for a type
// that is not an answer to an echo request.
std::optional<uint32_t> icmpErrorStatus(uint8_t type, uint8_t code);
// The same for ICMPv6: destination unreachable, packet too big, time
// exceeded, parameter problem.
std::optional<uint32_t> icmp6ErrorStatus(uint8_t type, uint8_t code);

// Internet checksum (RFC 1071) of the bytes.
uint16_t icmpChecksum(const uint8_t *data, size_t len);

// An echo request: 8-byte header (type 8, code 0, checksum, id, sequence,
// id and sequence in network byte order) followed by the data.
std::vector<uint8_t> buildEchoRequest(uint16_t id, uint16_t seq, const uint8_t *data, size_t size);
// The ICMPv6 echo request (type 128); its checksum covers a pseudo-header
// and is left 0 for the kernel, which fills it in on every ICMPv6 socket.
std::vector<uint8_t> buildEcho6Request(uint16_t id, uint16_t seq, const uint8_t *data, size_t size);

// What a genuine answer to one request must match. Addresses are in network
// byte order; destination6 is used by the ICMPv6 matchers.
struct EchoExpect {
    uint32_t destination = 0;
    Ip6Address destination6{};
    uint16_t id = 0;
    uint16_t seq = 0;
    const uint8_t *data = nullptr;
    size_t size = 0;
};

struct EchoAnswer {
    uint32_t status = IpSuccess;
    uint32_t from = 0; // network byte order
    uint8_t ttl = 0;   // TTL (hop limit) of the answer's IP header, 0 when unknown
    uint8_t type = 0;  // ICMP type and code of the answer
    uint8_t code = 0;
    Ip6Address from6{}; // sender of an ICMPv6 answer
    uint32_t mtu = 0;   // next-hop MTU of a packet-too-big answer, else 0
};

// A whole IPv4 packet as read from a raw ICMP socket. Accepts an echo reply
// from the destination with our id, sequence and data, or an ICMP error
// that quotes our request (to the destination, with our id and sequence).
// Anything else (other traffic, bad checksum, truncated) gives nullopt.
std::optional<EchoAnswer> matchRawAnswer(const uint8_t *packet, size_t len, const EchoExpect &expect);

// An ICMP message without IP header as read from a datagram ICMP socket,
// sent by `from`: accepts only the echo reply to our request.
std::optional<EchoAnswer> matchDatagramReply(const uint8_t *msg, size_t len, uint32_t from, uint8_t ttl,
                                             const EchoExpect &expect);

// An ICMP error from the datagram socket's error queue: its type and code,
// its extra field (the next-hop MTU of "fragmentation needed"), the node
// that sent it, the destination of the quoted request, and the quoted ICMP
// header (and whatever data was quoted after it).
std::optional<EchoAnswer> matchDatagramError(uint8_t type, uint8_t code, uint32_t info, uint32_t offender,
                                             uint32_t quotedDestination, const uint8_t *quoted,
                                             size_t quotedLen, const EchoExpect &expect);

// An ICMPv6 message as read from a raw or datagram ICMPv6 socket (the
// kernel strips the IPv6 header and checks the checksum on both), sent by
// `from` with hop limit `hops`. Accepts the echo reply from the destination
// with our id, sequence and data, or an ICMPv6 error quoting our request
// (IPv6 header to the destination, next header ICMPv6, our echo header).
// A datagram socket hands errors over through its error queue only, so it
// sees replies here alone.
std::optional<EchoAnswer> matchIcmp6Answer(const uint8_t *msg, size_t len, const Ip6Address &from, uint8_t hops,
                                           const EchoExpect &expect);
// An ICMPv6 error from the datagram socket's error queue, as
// matchDatagramError; info is the error's extra field (the MTU of a
// packet-too-big answer).
std::optional<EchoAnswer> matchDatagram6Error(uint8_t type, uint8_t code, uint32_t info, const Ip6Address &offender,
                                              const Ip6Address &quotedDestination, const uint8_t *quoted,
                                              size_t quotedLen, const EchoExpect &expect);

// RFC 5952 text of an IPv6 address; strict parse of IPv6 text (no zone,
// no brackets) to its bytes.
std::string ip6Text(const Ip6Address &address);
std::optional<Ip6Address> parseIp6(std::string_view text);

// Dotted text of an address in network byte order.
std::string dottedText(uint32_t address);
// Strict dotted quad ("a.b.c.d", each 0-255 in decimal without leading
// zeros) to an address in network byte order; nullopt for anything else.
std::optional<uint32_t> parseDotted(std::string_view text);

} // namespace Platform
