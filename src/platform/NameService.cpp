/*
 * Resolves host names to IPv4 and IPv6 addresses and addresses back to names, parses and formats
 * IPv4 text, and converts between interface names and indexes. lookupHost fills a HostEntry with
 * addresses or a resolver error code, which socketError and errorText translate. Forward lookups
 * use gethostbyname_r and gethostbyname2_r with a growing buffer. IPv4 addresses here are in host
 * byte order, whereas IcmpResult keeps network order; answerAddress converts between them.
 */
#include "platform/NameService.h"
#include "platform/IcmpSocket.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <net/if.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <vector>

namespace Platform {

int HostEntry::socketError() const
{
    // Maps resolver codes to fixed numbers; an unlisted code gives the same number as
    // HOST_NOT_FOUND, and success gives 0.
    switch (error) {
    case 0: return 0;
    case HOST_NOT_FOUND: return 11001;
    case TRY_AGAIN: return 11002;
    case NO_RECOVERY: return 11003;
    case NO_DATA: return 11004;
    default: return 11001;
    }
}

QString HostEntry::errorText() const
{
    if (error == 0)
        return {};
    // Empty for success; otherwise the resolver's message, decoded as local 8-bit text.
    return QString::fromLocal8Bit(hstrerror(error));
}

HostEntry lookupHost(const QString &name)
{
    HostEntry entry;
    const QByteArray text = name.toUtf8();
    // A NUL inside the text would cut the name short and look up another host.
    if (text.isEmpty() || text.contains('\0')) {
        entry.error = HOST_NOT_FOUND;
        return entry;
    }

    // gethostbyname_r keeps the name service's order of addresses;
    // getaddrinfo would sort them by its own preferences.
    std::vector<char> buffer(2048);
    hostent host {};
    hostent *result = nullptr;
    int herr = 0;
    for (;;) {
        const int rc = gethostbyname_r(text.constData(), &host, buffer.data(), buffer.size(), &result, &herr);
        // ERANGE means the buffer is too small. It doubles from 2048 bytes up to 1 MiB; an ERANGE
        // at 1 MiB ends the loop with no result, which is reported as an error.
        if (rc == ERANGE && buffer.size() < (1u << 20)) {
            buffer.resize(buffer.size() * 2);
            continue;
        }
        break;
    }
    if (!result || result->h_addrtype != AF_INET || result->h_length != 4) {
        // A failure that left herr at 0 is reported as HOST_NOT_FOUND.
        entry.error = herr ? herr : HOST_NOT_FOUND;
        return entry;
    }

    entry.officialName = QString::fromUtf8(result->h_name);
    for (char **p = result->h_addr_list; *p; ++p) {
        in_addr a;
        std::memcpy(&a, *p, sizeof a);
        // Stored in host byte order, as parseIPv4 returns.
        entry.addresses.append(ntohl(a.s_addr));
    }
    // A result with no addresses counts as NO_DATA, not success.
    if (entry.addresses.isEmpty()) {
        entry.error = NO_DATA;
        return entry;
    }
    entry.found = true;
    return entry;
}

QList<quint32> resolveIPv4(const QString &name)
{
    // Any error is dropped: a failed lookup gives an empty list.
    return lookupHost(name).addresses;
}

std::optional<quint32> parseIPv4(const QString &text)
{
    const QByteArray bytes = text.toLatin1();
    // Text with an embedded NUL is rejected so inet_pton sees all of it.
    if (bytes.size() != text.size() || bytes.contains('\0'))
        return std::nullopt;
    in_addr a;
    // inet_pton accepts exactly four decimal fields 0-255.
    if (inet_pton(AF_INET, bytes.constData(), &a) != 1)
        return std::nullopt;
    return ntohl(a.s_addr);
}

bool isIPv4Address(const QString &text)
{
    return parseIPv4(text).has_value();
}

QString ipv4ToText(quint32 address)
{
    return QStringLiteral("%1.%2.%3.%4")
        .arg(address >> 24)
        .arg((address >> 16) & 0xFF)
        .arg((address >> 8) & 0xFF)
        .arg(address & 0xFF);
}

QString answerAddress(const IcmpResult &result)
{
    if (result.ipv6)
        return QString::fromStdString(ip6Text(result.address6));
    // IcmpResult keeps network order, so the address is converted before ipv4ToText formats it.
    return ipv4ToText(ntohl(result.address));
}

QString reverseLookup(quint32 address)
{
    sockaddr_in sa {};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(address);
    char host[NI_MAXHOST];
    // With NI_NAMEREQD, an address that has no name fails instead of coming back as numeric text,
    // so the result is empty.
    if (getnameinfo(reinterpret_cast<const sockaddr *>(&sa), sizeof sa, host, sizeof host, nullptr, 0,
                    NI_NAMEREQD) != 0)
        return {};
    return QString::fromUtf8(host);
}

QList<Ip6Address> resolveIPv6(const QString &name)
{
    const QByteArray text = name.toUtf8();
    if (text.isEmpty() || text.contains('\0'))
        return {};
    std::vector<char> buffer(2048);
    hostent host {};
    hostent *result = nullptr;
    int herr = 0;
    for (;;) {
        const int rc =
            gethostbyname2_r(text.constData(), AF_INET6, &host, buffer.data(), buffer.size(), &result, &herr);
        if (rc == ERANGE && buffer.size() < (1u << 20)) {
            buffer.resize(buffer.size() * 2);
            continue;
        }
        break;
    }
    QList<Ip6Address> addresses;
    // Errors are not reported; a failure or a non-IPv6 result gives an empty list.
    if (!result || result->h_addrtype != AF_INET6 || result->h_length != 16)
        return addresses;
    for (char **p = result->h_addr_list; *p; ++p) {
        Ip6Address a;
        std::memcpy(a.data(), *p, a.size());
        addresses.append(a);
    }
    return addresses;
}

QString reverseLookup6(const Ip6Address &address)
{
    sockaddr_in6 sa {};
    sa.sin6_family = AF_INET6;
    std::memcpy(&sa.sin6_addr, address.data(), address.size());
    char host[NI_MAXHOST];
    if (getnameinfo(reinterpret_cast<const sockaddr *>(&sa), sizeof sa, host, sizeof host, nullptr, 0,
                    NI_NAMEREQD) != 0)
        return {};
    return QString::fromUtf8(host);
}

quint32 interfaceIndex(const QString &name)
{
    bool numeric = false;
    const uint index = name.toUInt(&numeric);
    // Numeric text is accepted only when an interface with that index exists; 0 means none.
    if (numeric)
        return interfaceName(index).isEmpty() ? 0 : index;
    const QByteArray text = name.toLocal8Bit();
    // A name must fit IF_NAMESIZE with its terminator for if_nametoindex.
    if (text.isEmpty() || text.size() >= IF_NAMESIZE || text.contains('\0'))
        return 0;
    return if_nametoindex(text.constData());
}

QString interfaceName(quint32 index)
{
    char name[IF_NAMESIZE];
    // Index 0 never names an interface; the buffer is the IF_NAMESIZE that if_indextoname needs.
    if (index == 0 || !if_indextoname(index, name))
        return {};
    return QString::fromLocal8Bit(name);
}

} // namespace Platform
