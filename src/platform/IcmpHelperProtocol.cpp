/*
 * Formats and parses the lines of the helper protocol, accepting only the exact canonical text the
 * format functions produce, so a parsed line formats back to the same text. splitLine applies the
 * common framing (trailing newline, length limit, single spaces, printable ASCII, field count);
 * parseNumber, hexValue and the address parsers then check each field against its range. The
 * request or result is written only after every field has passed. The served-destination checks
 * decide which addresses the helper may send to.
 */
#include "platform/IcmpHelperProtocol.h"
#include "platform/IcmpPacket.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cstring>
#include <optional>

namespace Platform::IcmpHelperProtocol {

namespace {

// Lower-case digits indexed by nibble value; hexValue accepts only these, so data written by
// formatEcho is what parseEcho reads back.
constexpr char Hex[] = "0123456789abcdef";

// Splits a line ending in "\n" into fields separated by single spaces;
// empty fields (double or trailing spaces) make it malformed.
bool splitLine(std::string_view line, std::vector<std::string_view> *fields, size_t maxFields)
{
    // A line over MaxLineLength is refused before any splitting; the newline is then dropped so it
    // does not end up in the last field.
    if (line.empty() || line.back() != '\n' || line.size() > MaxLineLength)
        return false;
    line.remove_suffix(1);
    fields->clear();
    size_t start = 0;
    for (;;) {
        const size_t end = line.find(' ', start);
        const std::string_view field = line.substr(start, end == std::string_view::npos ? end : end - start);
        // An empty field comes from a leading, trailing or doubled space; finding maxFields fields
        // already stored means the line has one too many, so with maxFields 7 an eighth field
        // fails.
        if (field.empty() || fields->size() == maxFields)
            return false;
        for (char ch : field) {
            // Refuses space, control characters, DEL and every byte above 0x7e: with a signed char
            // those bytes are negative and fall under the first test, with an unsigned one under
            // the second.
            if (ch <= ' ' || ch > '~')
                return false;
        }
        fields->push_back(field);
        if (end == std::string_view::npos)
            return true;
        start = end + 1;
    }
}

std::optional<uint32_t> parseNumber(std::string_view text, uint32_t max)
{
    // At most ten digits keep the uint64_t sum from overflowing before the range check; a leading
    // zero is refused only in longer numbers, so "0" passes and "07" does not.
    if (text.empty() || text.size() > 10 || (text.size() > 1 && text[0] == '0'))
        return std::nullopt;
    uint64_t value = 0;
    for (char ch : text) {
        if (ch < '0' || ch > '9')
            return std::nullopt;
        value = value * 10 + uint64_t(ch - '0');
    }
    if (value > max)
        return std::nullopt;
    return uint32_t(value);
}

int hexValue(char ch)
{
    if (ch >= '0' && ch <= '9')
        return ch - '0';
    if (ch >= 'a' && ch <= 'f')
        return ch - 'a' + 10;
    return -1;
}

bool isStatusCode(uint32_t status)
{
    // Accepts IpSuccess and every value from IpBufTooSmall through IpGeneralFailure.
    return status == IpSuccess || (status >= IpBufTooSmall && status <= IpGeneralFailure);
}

} // namespace

bool servedDestination(uint32_t destination)
{
    const uint32_t a = ntohl(destination);
    return a != 0 && (a >> 28) < 0xE; // 224.0.0.0/4 multicast, 240.0.0.0/4 reserved and broadcast
}

bool servedDestination6(const Ip6Address &destination)
{
    static constexpr Ip6Address Unspecified{};
    // The first twelve bytes of an IPv4-mapped address ::ffff:a.b.c.d.
    static constexpr uint8_t MappedPrefix[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff};
    return destination != Unspecified && destination[0] != 0xff
        && std::memcmp(destination.data(), MappedPrefix, sizeof MappedPrefix) != 0;
}

bool servedRequest(const IcmpRequest &request)
{
    return request.ipv6 ? servedDestination6(request.destination6) : servedDestination(request.destination);
}

std::string formatEcho(const IcmpRequest &request)
{
    // A zone is written only when scopeId is non-zero, matching parseEcho, which refuses "%0".
    std::string line = request.ipv6
        ? "ECHO6 " + ip6Text(request.destination6)
            + (request.scopeId ? '%' + std::to_string(request.scopeId) : std::string())
        : "ECHO " + dottedText(request.destination);
    line += ' ' + std::to_string(request.ttl) + ' '
        + (request.dontFragment ? '1' : '0') + ' ' + std::to_string(std::min(request.timeoutMs, IcmpMaxTimeout))
        + ' ' + std::to_string(request.size);
    // With size 0 the line ends after the size field; otherwise one field of two hex digits per
    // byte follows, so data {0x01, 0xab} gives " 01ab".
    if (request.size) {
        line.reserve(line.size() + 2 + 2 * request.size);
        line += ' ';
        for (size_t i = 0; i < request.size; ++i) {
            line += Hex[request.data[i] >> 4];
            line += Hex[request.data[i] & 0x0f];
        }
    }
    line += '\n';
    return line;
}

bool parseEcho(std::string_view line, IcmpRequest *request, std::vector<uint8_t> *data)
{
    std::vector<std::string_view> f;
    // Up to seven fields are split; the data field is the seventh and only optional one.
    if (!splitLine(line, &f, 7) || f.size() < 6 || (f[0] != "ECHO" && f[0] != "ECHO6"))
        return false;
    const bool ipv6 = f[0] == "ECHO6";
    std::optional<uint32_t> destination;
    std::optional<Ip6Address> destination6;
    // Defaults to 0 so that an address without "%" means no zone.
    std::optional<uint32_t> scope = 0;
    if (ipv6) {
        const size_t percent = f[1].find('%');
        destination6 = parseIp6(f[1].substr(0, percent));
        if (percent != std::string_view::npos)
            scope = parseNumber(f[1].substr(percent + 1), 0x7fffffff);
        // Only the canonical text, so that what parses is what is written.
        if (!destination6 || !scope || (percent != std::string_view::npos && *scope == 0)
            || ip6Text(*destination6) != f[1].substr(0, percent))
            return false;
        // A placeholder so that the common check below passes for IPv6 requests.
        destination = 0;
    } else {
        destination = parseDotted(f[1]);
    }
    const auto ttl = parseNumber(f[2], 255);
    const auto df = parseNumber(f[3], 1);
    const auto timeout = parseNumber(f[4], IcmpMaxTimeout);
    const auto size = parseNumber(f[5], MaxData);
    // A TTL or hop limit of 0 is refused; df can only be 0 or 1.
    if (!destination || !ttl || *ttl == 0 || !df || !timeout || !size)
        return false;
    // Size 0 must have no data field; otherwise the data must hold exactly two digits per byte, so
    // size 3 needs six characters.
    if (*size == 0 ? f.size() != 6 : (f.size() != 7 || f[6].size() != 2 * size_t(*size)))
        return false;
    data->assign(*size, 0);
    for (size_t i = 0; i < *size; ++i) {
        const int hi = hexValue(f[6][2 * i]);
        const int lo = hexValue(f[6][2 * i + 1]);
        if (hi < 0 || lo < 0)
            return false;
        (*data)[i] = uint8_t(hi << 4 | lo);
    }
    request->ipv6 = ipv6;
    request->destination = *destination;
    request->destination6 = destination6.value_or(Ip6Address{});
    request->scopeId = *scope;
    request->ttl = uint8_t(*ttl);
    request->dontFragment = *df == 1;
    request->timeoutMs = *timeout;
    request->size = *size;
    // request->data points into the caller's vector and is valid only while *data stays unchanged.
    request->data = data->data();
    return true;
}

std::string formatResult(const IcmpResult &result)
{
    // An IPv4 result has eight fields; an IPv6 one adds the MTU as a ninth.
    std::string line = (result.ipv6 ? "RESULT6 " : "RESULT ") + std::to_string(result.count) + ' '
        + std::to_string(result.status) + ' ' + std::to_string(result.rttUs) + ' '
        + (result.ipv6 ? ip6Text(result.address6) : dottedText(result.address)) + ' ' + std::to_string(result.ttl)
        + ' ' + std::to_string(result.type) + ' ' + std::to_string(result.code);
    if (result.ipv6)
        line += ' ' + std::to_string(result.mtu);
    return line + '\n';
}

bool parseResult(std::string_view line, IcmpResult *result)
{
    std::vector<std::string_view> f;
    if (!splitLine(line, &f, 9) || f.empty() || (f[0] != "RESULT" && f[0] != "RESULT6"))
        return false;
    const bool ipv6 = f[0] == "RESULT6";
    // The field count must fit the family, so a RESULT line with an MTU field is refused.
    if (f.size() != (ipv6 ? 9u : 8u))
        return false;
    const auto count = parseNumber(f[1], 1);
    const auto status = parseNumber(f[2], IpGeneralFailure);
    // The round trip may be up to twice the longest time-out, in microseconds.
    const auto rttUs = parseNumber(f[3], 2 * IcmpMaxTimeout * 1000);
    // The address of the other family is set to zero, so the result holds only the one that was
    // parsed.
    const auto address = ipv6 ? std::optional<uint32_t>(0) : parseDotted(f[4]);
    const auto address6 = ipv6 ? parseIp6(f[4]) : std::optional<Ip6Address>(Ip6Address{});
    const auto ttl = parseNumber(f[5], 255);
    const auto type = parseNumber(f[6], 255);
    const auto code = parseNumber(f[7], 255);
    const auto mtu = ipv6 ? parseNumber(f[8], UINT32_MAX) : std::optional<uint32_t>(0);
    if (!count || !status || !isStatusCode(*status) || !rttUs || !address || !address6 || !ttl || !type || !code
        || !mtu)
        return false;
    result->ipv6 = ipv6;
    result->address6 = *address6;
    result->mtu = *mtu;
    result->count = *count;
    result->status = *status;
    result->rttUs = *rttUs;
    // Truncating division: 1999 µs gives 1 ms.
    result->rttMs = *rttUs / 1000;
    result->address = *address;
    result->ttl = uint8_t(*ttl);
    result->type = uint8_t(*type);
    result->code = uint8_t(*code);
    return true;
}

} // namespace Platform::IcmpHelperProtocol
