/*
 * Builds ICMP and ICMPv6 echo requests and decides whether a received packet answers a given
 * request, mapping ICMP errors to IP status codes. Raw IPv4 input is checked from its IP header
 * inward; datagram-socket input arrives either as the bare ICMP message or as an error whose
 * fields the caller has already taken apart. An answer counts only when it fits the EchoExpect: an
 * echo reply must come from the destination with the expected id, sequence and exact data, and an
 * error must quote a packet sent to the destination that carries the expected echo header. Also
 * converts addresses to and from text, accepting only the canonical form.
 */
#include "platform/IcmpPacket.h"

#include <arpa/inet.h>
#include <cstring>

namespace Platform {

namespace {

// Standard ICMP message types and the IPv4 protocol number of ICMP; every echo header is 8 bytes:
// type, code, checksum, id and sequence.
constexpr uint8_t IcmpEchoReply = 0;
constexpr uint8_t IcmpDestUnreach = 3;
constexpr uint8_t IcmpSourceQuench = 4;
constexpr uint8_t IcmpEcho = 8;
constexpr uint8_t IcmpTimeExceeded = 11;
constexpr uint8_t IcmpParameterProblem = 12;
constexpr uint8_t IpProtoIcmp = 1;
constexpr size_t IcmpHeaderLen = 8;

// ICMPv6 message types, the next-header number of ICMPv6 and the length of the fixed IPv6 header.
constexpr uint8_t Icmp6DestUnreach = 1;
constexpr uint8_t Icmp6PacketTooBig = 2;
constexpr uint8_t Icmp6TimeExceeded = 3;
constexpr uint8_t Icmp6ParamProblem = 4;
constexpr uint8_t Icmp6EchoRequest = 128;
constexpr uint8_t Icmp6EchoReply = 129;
constexpr uint8_t IpProtoIcmp6 = 58;
constexpr size_t Ip6HeaderLen = 40;

// Big-endian reads, independent of host byte order.
uint16_t get16(const uint8_t *p) { return uint16_t(p[0] << 8 | p[1]); }
uint32_t get32(const uint8_t *p) { return uint32_t(get16(p)) << 16 | get16(p + 2); }

Ip6Address getAddress6(const uint8_t *p)
{
    Ip6Address a;
    std::memcpy(a.data(), p, a.size());
    return a;
}

// Address bytes as they stand in a packet, kept in network byte order.
uint32_t getAddress(const uint8_t *p)
{
    // memcpy keeps the bytes in network order and avoids an unaligned 32-bit read.
    uint32_t a;
    std::memcpy(&a, p, 4);
    return a;
}

// Header length of an IPv4 header at p, or 0 when it is not a plausible one.
size_t ipHeaderLength(const uint8_t *p, size_t len)
{
    if (len < 20 || (p[0] >> 4) != 4)
        return 0;
    // The header length field counts 32-bit words: a first byte of 0x45 gives 20 bytes, 0x46 gives
    // 24.
    const size_t ihl = size_t(p[0] & 0x0f) * 4;
    if (ihl < 20 || ihl > len)
        return 0;
    return ihl;
}

// The quoted echo header inside an error is ours: type 8, code 0, our id
// and sequence.
bool quotesOurRequest(const uint8_t *icmp, size_t len, const EchoExpect &expect, uint8_t echoType = IcmpEcho)
{
    // An error quotes at least the 8-byte header of the original datagram, which is all this
    // checks; ICMPv6 callers pass type 128.
    return len >= IcmpHeaderLen && icmp[0] == echoType && icmp[1] == 0 && get16(icmp + 4) == expect.id
        && get16(icmp + 6) == expect.seq;
}

// An echo reply's header and data are those of our request.
bool repliesToUs(const uint8_t *icmp, size_t len, const EchoExpect &expect)
{
    // The type is not checked here; callers test for an echo reply first. The data must match in
    // length and bytes.
    return len >= IcmpHeaderLen && icmp[1] == 0 && get16(icmp + 4) == expect.id && get16(icmp + 6) == expect.seq
        && len - IcmpHeaderLen == expect.size
        && (expect.size == 0 || std::memcmp(icmp + IcmpHeaderLen, expect.data, expect.size) == 0);
}

std::vector<uint8_t> buildEcho(uint8_t type, uint16_t id, uint16_t seq, const uint8_t *data, size_t size)
{
    // The vector starts zeroed, so the checksum bytes 2 and 3 are zero while the checksum is
    // computed.
    std::vector<uint8_t> packet(IcmpHeaderLen + size);
    packet[0] = type;
    packet[1] = 0;
    packet[4] = uint8_t(id >> 8);
    packet[5] = uint8_t(id);
    packet[6] = uint8_t(seq >> 8);
    packet[7] = uint8_t(seq);
    if (size)
        std::memcpy(packet.data() + IcmpHeaderLen, data, size);
    return packet;
}

} // namespace

std::optional<uint32_t> icmpErrorStatus(uint8_t type, uint8_t code)
{
    switch (type) {
    case IcmpDestUnreach:
        switch (code) {
        case 0: // network
        case 6: // network unknown
        case 11: // network for type of service
            return IpDestNetUnreachable;
        case 2:
            return IpDestProtUnreachable;
        case 3:
            return IpDestPortUnreachable;
        case 4:
            // Code 4 is fragmentation needed while the don't-fragment flag is set.
            return IpPacketTooBig;
        case 5:
            return IpBadRoute;
        default: // host, host unknown, isolated, administratively prohibited, precedence
            return IpDestHostUnreachable;
        }
    case IcmpSourceQuench:
        return IpSourceQuench;
    case IcmpTimeExceeded:
        // Code 1 is a fragment-reassembly time-out; code 0 and anything else count as a TTL that
        // ran out in transit.
        return code == 1 ? IpTtlExpiredReassem : IpTtlExpiredTransit;
    case IcmpParameterProblem:
        return IpParamProblem;
    default:
        return std::nullopt;
    }
}

std::optional<uint32_t> icmp6ErrorStatus(uint8_t type, uint8_t code)
{
    switch (type) {
    case Icmp6DestUnreach:
        switch (code) {
        case 0: // no route to destination
        case 6: // reject route to destination
            return IpDestNetUnreachable;
        case 4: // port unreachable
            return IpDestPortUnreachable;
        case 2: // beyond scope of source address
        case 5: // source address failed ingress/egress policy
            return IpBadRoute;
        default: // administratively prohibited, address unreachable, others
            return IpDestHostUnreachable;
        }
    case Icmp6PacketTooBig:
        return IpPacketTooBig;
    case Icmp6TimeExceeded:
        return code == 1 ? IpTtlExpiredReassem : IpTtlExpiredTransit;
    case Icmp6ParamProblem:
        return IpParamProblem;
    default:
        return std::nullopt;
    }
}

uint16_t icmpChecksum(const uint8_t *data, size_t len)
{
    // One's complement sum of big-endian 16-bit words, with an odd last byte taken as the high
    // byte of a word; summing a message that holds its own correct checksum gives 0xffff, so the
    // result is 0.
    uint32_t sum = 0;
    size_t i = 0;
    for (; i + 1 < len; i += 2)
        sum += get16(data + i);
    if (i < len)
        sum += uint32_t(data[i]) << 8;
    // Carries are folded back into the low 16 bits, for example 0x1fffe becomes 0xfffe + 1 =
    // 0xffff.
    while (sum >> 16)
        sum = (sum & 0xffff) + (sum >> 16);
    return uint16_t(~sum);
}

std::vector<uint8_t> buildEchoRequest(uint16_t id, uint16_t seq, const uint8_t *data, size_t size)
{
    std::vector<uint8_t> packet = buildEcho(IcmpEcho, id, seq, data, size);
    const uint16_t sum = icmpChecksum(packet.data(), packet.size());
    packet[2] = uint8_t(sum >> 8);
    packet[3] = uint8_t(sum);
    return packet;
}

std::vector<uint8_t> buildEcho6Request(uint16_t id, uint16_t seq, const uint8_t *data, size_t size)
{
    // The checksum field stays zero: an ICMPv6 checksum covers a pseudo-header with the addresses,
    // which this function does not have.
    return buildEcho(Icmp6EchoRequest, id, seq, data, size);
}

std::optional<EchoAnswer> matchRawAnswer(const uint8_t *packet, size_t len, const EchoExpect &expect)
{
    const size_t ihl = ipHeaderLength(packet, len);
    if (!ihl || packet[9] != IpProtoIcmp)
        return std::nullopt;
    // The IP total length must cover the IP and ICMP headers and not exceed the bytes received;
    // anything past it is ignored.
    const size_t total = get16(packet + 2);
    if (total < ihl + IcmpHeaderLen || total > len)
        return std::nullopt;
    const uint8_t *icmp = packet + ihl;
    const size_t icmpLen = total - ihl;
    // Run over the ICMP part including its stored checksum, an intact message gives 0.
    if (icmpChecksum(icmp, icmpLen) != 0)
        return std::nullopt;

    EchoAnswer answer;
    // Source address at offset 12 and TTL at offset 8 of the IPv4 header.
    answer.from = getAddress(packet + 12);
    answer.ttl = packet[8];

    if (icmp[0] == IcmpEchoReply) {
        // A reply from any other address is ignored even when its id and sequence match.
        if (answer.from != expect.destination || !repliesToUs(icmp, icmpLen, expect))
            return std::nullopt;
        answer.status = IpSuccess;
        return answer;
    }

    const auto status = icmpErrorStatus(icmp[0], icmp[1]);
    if (!status)
        return std::nullopt;
    const uint8_t *inner = icmp + IcmpHeaderLen;
    const size_t innerLen = icmpLen - IcmpHeaderLen;
    const size_t innerIhl = ipHeaderLength(inner, innerLen);
    // The quoted IP header must carry ICMP (offset 9) to our destination (offset 16) before its
    // echo header is compared.
    if (!innerIhl || inner[9] != IpProtoIcmp || getAddress(inner + 16) != expect.destination)
        return std::nullopt;
    if (!quotesOurRequest(inner + innerIhl, innerLen - innerIhl, expect))
        return std::nullopt;
    answer.status = *status;
    answer.type = icmp[0];
    answer.code = icmp[1];
    // For fragmentation needed, bytes 6 and 7 of the error header hold the next-hop MTU.
    if (icmp[0] == IcmpDestUnreach && icmp[1] == 4)
        answer.mtu = get16(icmp + 6);
    return answer;
}

std::optional<EchoAnswer> matchDatagramReply(const uint8_t *msg, size_t len, uint32_t from, uint8_t ttl,
                                             const EchoExpect &expect)
{
    // Datagram sockets deliver the ICMP message without an IP header; the caller supplies the
    // sender and TTL.
    if (len < IcmpHeaderLen || msg[0] != IcmpEchoReply || from != expect.destination || !repliesToUs(msg, len, expect))
        return std::nullopt;
    return EchoAnswer{IpSuccess, from, ttl, IcmpEchoReply, 0};
}

std::optional<EchoAnswer> matchDatagramError(uint8_t type, uint8_t code, uint32_t info, uint32_t offender,
                                             uint32_t quotedDestination, const uint8_t *quoted,
                                             size_t quotedLen, const EchoExpect &expect)
{
    const auto status = icmpErrorStatus(type, code);
    if (!status || quotedDestination != expect.destination || !quotesOurRequest(quoted, quotedLen, expect))
        return std::nullopt;
    // offender is the address that sent the error; info is taken as the MTU only for fragmentation
    // needed.
    EchoAnswer answer{*status, offender, 0, type, code};
    if (type == IcmpDestUnreach && code == 4)
        answer.mtu = info;
    return answer;
}

std::optional<EchoAnswer> matchIcmp6Answer(const uint8_t *msg, size_t len, const Ip6Address &from, uint8_t hops,
                                           const EchoExpect &expect)
{
    if (len < IcmpHeaderLen)
        return std::nullopt;
    EchoAnswer answer;
    answer.from6 = from;
    // For IPv6 the hop limit given by the caller fills the TTL field.
    answer.ttl = hops;
    answer.type = msg[0];
    answer.code = msg[1];
    if (msg[0] == Icmp6EchoReply) {
        if (from != expect.destination6 || !repliesToUs(msg, len, expect))
            return std::nullopt;
        answer.status = IpSuccess;
        return answer;
    }
    const auto status = icmp6ErrorStatus(msg[0], msg[1]);
    if (!status)
        return std::nullopt;
    // The quoted packet: IPv6 header (extension headers are not expected on
    // our own requests) and the start of our echo request.
    const uint8_t *inner = msg + IcmpHeaderLen;
    const size_t innerLen = len - IcmpHeaderLen;
    // Next header at offset 6 and destination at offset 24 of the quoted IPv6 header.
    if (innerLen < Ip6HeaderLen || (inner[0] >> 4) != 6 || inner[6] != IpProtoIcmp6
        || getAddress6(inner + 24) != expect.destination6
        || !quotesOurRequest(inner + Ip6HeaderLen, innerLen - Ip6HeaderLen, expect, Icmp6EchoRequest))
        return std::nullopt;
    answer.status = *status;
    if (msg[0] == Icmp6PacketTooBig)
        answer.mtu = get32(msg + 4);
    return answer;
}

std::optional<EchoAnswer> matchDatagram6Error(uint8_t type, uint8_t code, uint32_t info, const Ip6Address &offender,
                                              const Ip6Address &quotedDestination, const uint8_t *quoted,
                                              size_t quotedLen, const EchoExpect &expect)
{
    const auto status = icmp6ErrorStatus(type, code);
    if (!status || quotedDestination != expect.destination6
        || !quotesOurRequest(quoted, quotedLen, expect, Icmp6EchoRequest))
        return std::nullopt;
    EchoAnswer answer{*status, 0, 0, type, code, offender};
    if (type == Icmp6PacketTooBig)
        answer.mtu = info;
    return answer;
}

std::string ip6Text(const Ip6Address &address)
{
    // glibc's inet_ntop writes the RFC 5952 form (lower case, longest run of
    // zero groups shortened, a lone zero group kept).
    char text[INET6_ADDRSTRLEN];
    inet_ntop(AF_INET6, address.data(), text, sizeof text);
    return text;
}

std::optional<Ip6Address> parseIp6(std::string_view text)
{
    // INET6_ADDRSTRLEN counts the terminating NUL, so longer text cannot be an address; the copy
    // gives inet_pton the NUL-terminated string it needs.
    if (text.empty() || text.size() >= INET6_ADDRSTRLEN)
        return std::nullopt;
    const std::string copy(text);
    Ip6Address address;
    // inet_pton returns 1 only when the whole text was a valid address.
    if (inet_pton(AF_INET6, copy.c_str(), address.data()) != 1)
        return std::nullopt;
    return address;
}

std::string dottedText(uint32_t address)
{
    uint8_t b[4];
    // The bytes lie in network order, so b[0] is the first octet.
    std::memcpy(b, &address, 4);
    return std::to_string(b[0]) + '.' + std::to_string(b[1]) + '.' + std::to_string(b[2]) + '.'
        + std::to_string(b[3]);
}

std::optional<uint32_t> parseDotted(std::string_view text)
{
    uint8_t b[4];
    size_t pos = 0;
    for (int part = 0; part < 4; ++part) {
        if (part > 0) {
            if (pos >= text.size() || text[pos] != '.')
                return std::nullopt;
            ++pos;
        }
        const size_t start = pos;
        unsigned value = 0;
        // At most three digits per part: "1234.0.0.1" reads 123 and then fails because the next
        // character is not a dot.
        while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9' && pos - start < 3)
            value = value * 10 + unsigned(text[pos++] - '0');
        const size_t digits = pos - start;
        // Refuses an empty part, a value above 255 and a leading zero such as "01".
        if (digits == 0 || value > 255 || (digits > 1 && text[start] == '0'))
            return std::nullopt;
        b[part] = uint8_t(value);
    }
    // Trailing text such as the ".5" of "1.2.3.4.5" is refused.
    if (pos != text.size())
        return std::nullopt;
    uint32_t address;
    std::memcpy(&address, b, 4);
    return address;
}

} // namespace Platform
