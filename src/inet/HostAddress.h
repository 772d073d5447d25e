#pragma once
// What an operator types into a host box: an IPv4 literal, an IPv6 literal
// ("2001:db8::1", "[2001:db8::1]", "fe80::1%lab0" with a zone) or a name.
// Every host box reads its text through parseHost / resolveHost.
#include "platform/IcmpPacket.h"
#include "platform/IcmpSocket.h"

#include <QString>
#include <QtGlobal>

namespace HostAddress {

enum class Family { IPv4, IPv6 };

struct Address {
    Family family = Family::IPv4;
    quint32 ipv4 = 0;           // host byte order
    Platform::Ip6Address ipv6{}; // bytes as on the wire
    quint32 scopeId = 0;        // interface index of a zone; 0 when none

    bool isIPv6() const { return family == Family::IPv6; }
    // Dotted text, or RFC 5952 text with "%interface" for a zone.
    QString text() const;
    // Makes the request go to this address, by its family.
    void aim(Platform::IcmpRequest &request) const;
};

struct Parsed {
    enum Kind { Literal, Name, Malformed };
    Kind kind = Name;
    Address address; // a Literal's address
    QString error;   // a Malformed text: what is wrong with it
};

// Tells a literal from a name without asking the name service. A text
// with ":" or "[" is taken for an IPv6 literal and must be one;
// "::ffff:a.b.c.d" is the IPv4 address it holds. Other texts are names or
// IPv4 literals as before (a dotted quad is a Literal).
Parsed parseHost(const QString &text);

struct Resolved {
    bool ok = false;
    Address address;
    QString officialName; // the name service's name for a name (the text itself
                          // for a literal or an IPv6-only name)
    QString error;       // why not, when not ok
    int socketError = 0; // 11001 not found ... (Platform::HostEntry), 0 for a malformed literal
};

// The address to use for a host box's text; blocks while the name service
// works. A name with both A and AAAA records gives its first IPv4 address
// unless preferIPv6; one with AAAA records only gives its first IPv6 one.
Resolved resolveHost(const QString &text, bool preferIPv6);

// The kind of an IPv6 address as the classification block shows it:
// "Global Unicast", "Unique Local", "Link-Local", "Loopback", "Multicast",
// "Documentation", "IPv4-Mapped", "Unspecified" or "Reserved".
QString ipv6TypeText(const Platform::Ip6Address &address);

// The name service's name for the address (in-addr.arpa or ip6.arpa);
// empty when it has none.
QString reverseName(const Address &address);

} // namespace HostAddress
