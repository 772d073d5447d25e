#include "platform/IcmpPacket.h"

#include <cstring>

namespace Platform {

namespace {

constexpr uint8_t IcmpEchoReply = 0;
constexpr uint8_t IcmpDestUnreach = 3;
constexpr uint8_t IcmpSourceQuench = 4;
constexpr uint8_t IcmpEcho = 8;
constexpr uint8_t IcmpTimeExceeded = 11;
constexpr uint8_t IcmpParameterProblem = 12;
constexpr uint8_t IpProtoIcmp = 1;
constexpr size_t IcmpHeaderLen = 8;

uint16_t get16(const uint8_t *p) { return uint16_t(p[0] << 8 | p[1]); }

// Address bytes as they stand in a packet, kept in network byte order.
uint32_t getAddress(const uint8_t *p)
{
    uint32_t a;
    std::memcpy(&a, p, 4);
    return a;
}

// Header length of an IPv4 header at p, or 0 when it is not a plausible one.
size_t ipHeaderLength(const uint8_t *p, size_t len)
{
    if (len < 20 || (p[0] >> 4) != 4)
        return 0;
    const size_t ihl = size_t(p[0] & 0x0f) * 4;
    if (ihl < 20 || ihl > len)
        return 0;
    return ihl;
}

// The quoted echo header inside an error is ours: type 8, code 0, our id
// and sequence.
bool quotesOurRequest(const uint8_t *icmp, size_t len, const EchoExpect &expect)
{
    return len >= IcmpHeaderLen && icmp[0] == IcmpEcho && icmp[1] == 0 && get16(icmp + 4) == expect.id
        && get16(icmp + 6) == expect.seq;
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
            return IpPacketTooBig;
        case 5:
            return IpBadRoute;
        default: // host, host unknown, isolated, administratively prohibited, precedence
            return IpDestHostUnreachable;
        }
    case IcmpSourceQuench:
        return IpSourceQuench;
    case IcmpTimeExceeded:
        return code == 1 ? IpTtlExpiredReassem : IpTtlExpiredTransit;
    case IcmpParameterProblem:
        return IpParamProblem;
    default:
        return std::nullopt;
    }
}

uint16_t icmpChecksum(const uint8_t *data, size_t len)
{
    uint32_t sum = 0;
    size_t i = 0;
    for (; i + 1 < len; i += 2)
        sum += get16(data + i);
    if (i < len)
        sum += uint32_t(data[i]) << 8;
    while (sum >> 16)
        sum = (sum & 0xffff) + (sum >> 16);
    return uint16_t(~sum);
}

std::vector<uint8_t> buildEchoRequest(uint16_t id, uint16_t seq, const uint8_t *data, size_t size)
{
    std::vector<uint8_t> packet(IcmpHeaderLen + size);
    packet[0] = IcmpEcho;
    packet[1] = 0;
    packet[4] = uint8_t(id >> 8);
    packet[5] = uint8_t(id);
    packet[6] = uint8_t(seq >> 8);
    packet[7] = uint8_t(seq);
    if (size)
        std::memcpy(packet.data() + IcmpHeaderLen, data, size);
    const uint16_t sum = icmpChecksum(packet.data(), packet.size());
    packet[2] = uint8_t(sum >> 8);
    packet[3] = uint8_t(sum);
    return packet;
}

std::optional<EchoAnswer> matchRawAnswer(const uint8_t *packet, size_t len, const EchoExpect &expect)
{
    const size_t ihl = ipHeaderLength(packet, len);
    if (!ihl || packet[9] != IpProtoIcmp)
        return std::nullopt;
    const size_t total = get16(packet + 2);
    if (total < ihl + IcmpHeaderLen || total > len)
        return std::nullopt;
    const uint8_t *icmp = packet + ihl;
    const size_t icmpLen = total - ihl;
    if (icmpChecksum(icmp, icmpLen) != 0)
        return std::nullopt;

    EchoAnswer answer;
    answer.from = getAddress(packet + 12);
    answer.ttl = packet[8];

    if (icmp[0] == IcmpEchoReply) {
        if (icmp[1] != 0 || answer.from != expect.destination || get16(icmp + 4) != expect.id
            || get16(icmp + 6) != expect.seq || icmpLen - IcmpHeaderLen != expect.size)
            return std::nullopt;
        if (expect.size && std::memcmp(icmp + IcmpHeaderLen, expect.data, expect.size) != 0)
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
    if (!innerIhl || inner[9] != IpProtoIcmp || getAddress(inner + 16) != expect.destination)
        return std::nullopt;
    if (!quotesOurRequest(inner + innerIhl, innerLen - innerIhl, expect))
        return std::nullopt;
    answer.status = *status;
    answer.type = icmp[0];
    answer.code = icmp[1];
    return answer;
}

std::optional<EchoAnswer> matchDatagramReply(const uint8_t *msg, size_t len, uint32_t from, uint8_t ttl,
                                             const EchoExpect &expect)
{
    if (len < IcmpHeaderLen || msg[0] != IcmpEchoReply || msg[1] != 0 || from != expect.destination
        || get16(msg + 4) != expect.id || get16(msg + 6) != expect.seq || len - IcmpHeaderLen != expect.size)
        return std::nullopt;
    if (expect.size && std::memcmp(msg + IcmpHeaderLen, expect.data, expect.size) != 0)
        return std::nullopt;
    return EchoAnswer{IpSuccess, from, ttl, IcmpEchoReply, 0};
}

std::optional<EchoAnswer> matchDatagramError(uint8_t type, uint8_t code, uint32_t offender,
                                             uint32_t quotedDestination, const uint8_t *quoted,
                                             size_t quotedLen, const EchoExpect &expect)
{
    const auto status = icmpErrorStatus(type, code);
    if (!status || quotedDestination != expect.destination || !quotesOurRequest(quoted, quotedLen, expect))
        return std::nullopt;
    return EchoAnswer{*status, offender, 0, type, code};
}

std::string dottedText(uint32_t address)
{
    uint8_t b[4];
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
        while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9' && pos - start < 3)
            value = value * 10 + unsigned(text[pos++] - '0');
        const size_t digits = pos - start;
        if (digits == 0 || value > 255 || (digits > 1 && text[start] == '0'))
            return std::nullopt;
        b[part] = uint8_t(value);
    }
    if (pos != text.size())
        return std::nullopt;
    uint32_t address;
    std::memcpy(&address, b, 4);
    return address;
}

} // namespace Platform
