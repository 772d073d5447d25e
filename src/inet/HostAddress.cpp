/*
 * Turns host texts into addresses and describes them. parseHost sorts a text into an IPv4 or IPv6
 * literal, a malformed literal with a readable reason, or anything else, which resolveHost hands
 * to the name service. IPv6 text is first checked by ipv6Problem so that a rejection can say why,
 * and only then converted by Platform::parseIp6. An IPv4-mapped IPv6 literal is returned as an
 * IPv4 address. Address::text and aim turn a result into display text and an ICMP request, and
 * ipv6TypeText names an address's kind.
 */
#include "inet/HostAddress.h"

#include "platform/NameService.h"

#include <QStringList>
#include <QtEndian>

namespace HostAddress {

namespace {

Parsed malformed(const QString &text, const QString &reason)
{
    Parsed p;
    p.kind = Parsed::Malformed;
    p.error = QStringLiteral("\"%1\" is not a valid IPv6 address: %2.").arg(text, reason);
    return p;
}

bool isHexDigit(QChar c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

// Why the address part (no brackets, no zone) is not IPv6 text; empty when
// it is.
QString ipv6Problem(const QString &address)
{
    if (address.isEmpty())
        return QStringLiteral("the address is empty");
    const int gap = address.indexOf(QStringLiteral("::"));
    if (gap >= 0 && address.indexOf(QStringLiteral("::"), gap + 1) >= 0)
        return QStringLiteral("\"::\" may stand only once");
    // A leading ":" is allowed only as the start of a "::" at position 0, so ":1::2" is rejected.
    if (address.startsWith(u':') && gap != 0)
        return QStringLiteral("it starts with a single \":\"");
    if (address.endsWith(u':') && gap != address.size() - 2)
        return QStringLiteral("it ends with a single \":\"");
    QStringList groups = address.split(u':');
    int needed = 8;
    // A dotted IPv4 tail stands for the last two groups.
    if (groups.last().contains(u'.')) {
        if (!Platform::parseIPv4(groups.last()))
            return QStringLiteral("its IPv4 part \"%1\" is not an IPv4 address").arg(groups.last());
        groups.removeLast();
        needed = 6;
    }
    int count = 0;
    for (const QString &group : std::as_const(groups)) {
        // Example: "1::2:3" splits into "1", "", "2" and "3", giving count 3 with a gap, which is
        // accepted.
        if (group.isEmpty())
            continue; // the parts of "::"
        for (QChar c : group) {
            if (!isHexDigit(c))
                return QStringLiteral("\"%1\" is not a hex digit").arg(c);
        }
        if (group.size() > 4)
            return QStringLiteral("the group \"%1\" has more than four hex digits").arg(group);
        ++count;
    }
    // A "::" must stand for at least one group, so eight groups plus "::" are too many.
    if (count > needed || (gap >= 0 && count == needed))
        return QStringLiteral("it has more than eight groups");
    if (gap < 0 && count < needed)
        return QStringLiteral("it has fewer than eight groups and no \"::\"");
    return {};
}

} // namespace

QString Address::text() const
{
    if (!isIPv6())
        return Platform::ipv4ToText(ipv4);
    QString t = QString::fromStdString(Platform::ip6Text(ipv6));
    if (scopeId) {
        const QString name = Platform::interfaceName(scopeId);
        // With no interface name the zone falls back to the number, e.g. "fe80::1%3".
        t += u'%' + (name.isEmpty() ? QString::number(scopeId) : name);
    }
    return t;
}

void Address::aim(Platform::IcmpRequest &request) const
{
    // IPv4 is held with the first octet in the top byte; the request takes it in network byte
    // order, and 0 for IPv6. The IPv6 bytes and scope are copied either way.
    request.destination = isIPv6() ? 0 : qToBigEndian(ipv4);
    request.ipv6 = isIPv6();
    request.destination6 = ipv6;
    request.scopeId = scopeId;
}

Parsed parseHost(const QString &text)
{
    Parsed p;
    // Without colons or brackets, only a dotted IPv4 text becomes a literal; anything else keeps
    // the kind Parsed starts with and is looked up as a name.
    if (!text.contains(u':') && !text.contains(u'[') && !text.contains(u']')) {
        if (const auto v4 = Platform::parseIPv4(text)) {
            p.kind = Parsed::Literal;
            p.address.ipv4 = *v4;
        }
        return p; // a name (or whatever the name service makes of it, as before)
    }

    QString inner = text;
    // The brackets must enclose the whole text, so "[::1]:80" is rejected.
    if (text.startsWith(u'[')) {
        const int close = text.indexOf(u']');
        if (close < 0)
            return malformed(text, QStringLiteral("the \"[\" has no closing \"]\""));
        if (close != text.size() - 1)
            return malformed(text, QStringLiteral("there is text after the \"]\""));
        inner = text.mid(1, close - 1);
    } else if (text.contains(u']') || text.contains(u'[')) {
        return malformed(text, QStringLiteral("a \"[\" or \"]\" stands inside it"));
    }

    QString address = inner;
    QString zone;
    // The zone is everything after the first "%", e.g. "fe80::1%eth0".
    const int percent = inner.indexOf(u'%');
    if (percent >= 0) {
        address = inner.left(percent);
        zone = inner.mid(percent + 1);
    }
    const QString problem = ipv6Problem(address);
    if (!problem.isEmpty())
        return malformed(text, problem);
    const auto bytes = Platform::parseIp6(address.toStdString());
    if (!bytes)
        return malformed(text, QStringLiteral("it is not IPv6 text"));

    p.kind = Parsed::Literal;
    static constexpr uint8_t MappedPrefix[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff};
    if (std::equal(std::begin(MappedPrefix), std::end(MappedPrefix), bytes->begin())) {
        if (percent >= 0)
            return malformed(text, QStringLiteral("an IPv4-mapped address has no zone"));
        p.address.ipv4 = quint32((*bytes)[12]) << 24 | quint32((*bytes)[13]) << 16 | quint32((*bytes)[14]) << 8
            | (*bytes)[15];
        return p;
    }
    p.address.family = Family::IPv6;
    p.address.ipv6 = *bytes;
    if (percent >= 0) {
        if (zone.isEmpty())
            return malformed(text, QStringLiteral("the zone after \"%\" is empty"));
        p.address.scopeId = Platform::interfaceIndex(zone);
        // Index 0 means the named interface does not exist here.
        if (!p.address.scopeId)
            return malformed(text, QStringLiteral("this computer has no network interface \"%1\"").arg(zone));
    }
    return p;
}

Resolved resolveHost(const QString &text, bool preferIPv6)
{
    Resolved r;
    const Parsed parsed = parseHost(text);
    if (parsed.kind == Parsed::Malformed) {
        r.error = parsed.error;
        return r;
    }
    if (parsed.kind == Parsed::Literal) {
        r.ok = true;
        r.address = parsed.address;
        // A literal skips the name service; its official name is the text as typed.
        r.officialName = text;
        return r;
    }
    const auto useIPv6 = [&r, &text](const Platform::Ip6Address &a) {
        r.ok = true;
        r.officialName = text;
        r.address.family = Family::IPv6;
        r.address.ipv6 = a;
        return r;
    };
    // The order of the two families follows preferIPv6; only the first address found is used.
    if (preferIPv6) {
        const QList<Platform::Ip6Address> v6 = Platform::resolveIPv6(text);
        if (!v6.isEmpty())
            return useIPv6(v6.first());
    }
    const Platform::HostEntry v4 = Platform::lookupHost(text);
    if (v4.found) {
        r.ok = true;
        r.officialName = v4.officialName;
        r.address.ipv4 = v4.addresses.first();
        return r;
    }
    if (!preferIPv6) {
        const QList<Platform::Ip6Address> v6 = Platform::resolveIPv6(text);
        if (!v6.isEmpty())
            return useIPv6(v6.first());
    }
    // The error reported is always that of the IPv4 lookup, even when IPv6 was also tried.
    r.socketError = v4.socketError();
    r.error = v4.errorText();
    return r;
}

QString ipv6TypeText(const Platform::Ip6Address &a)
{
    static constexpr Platform::Ip6Address Unspecified{};
    static constexpr Platform::Ip6Address Loopback{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
    static constexpr uint8_t MappedPrefix[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff};
    // The checks run in this order and the first match wins, so 2001:db8::/32 reads as
    // Documentation, not as Global Unicast (2000::/3). Link-local is fe80::/10, unique local
    // fc00::/7, multicast ff00::/8.
    if (a == Unspecified)
        return QStringLiteral("Unspecified");
    if (a == Loopback)
        return QStringLiteral("Loopback");
    if (std::equal(std::begin(MappedPrefix), std::end(MappedPrefix), a.begin()))
        return QStringLiteral("IPv4-Mapped");
    if (a[0] == 0xff)
        return QStringLiteral("Multicast");
    if (a[0] == 0xfe && (a[1] & 0xc0) == 0x80)
        return QStringLiteral("Link-Local");
    if ((a[0] & 0xfe) == 0xfc)
        return QStringLiteral("Unique Local");
    if (a[0] == 0x20 && a[1] == 0x01 && a[2] == 0x0d && a[3] == 0xb8)
        return QStringLiteral("Documentation");
    if ((a[0] & 0xe0) == 0x20)
        return QStringLiteral("Global Unicast");
    return QStringLiteral("Reserved");
}

QString reverseName(const Address &address)
{
    // The reverse lookup follows the address family.
    return address.isIPv6() ? Platform::reverseLookup6(address.ipv6) : Platform::reverseLookup(address.ipv4);
}

} // namespace HostAddress
