#pragma once
#include "platform/IcmpPacket.h"

#include <QList>
#include <QString>
#include <optional>

// The system resolver's name service (IPv4, and IPv6 where asked). Every call blocks while the
// resolver works and is safe to make from any thread. Addresses are 32-bit
// values in host byte order (127.0.0.1 is 0x7F000001).
namespace Platform {

struct HostEntry {
    bool found = false;
    QString officialName;     // the host's official (canonical) name
    QList<quint32> addresses; // in the order the name service gave them
    int error = 0;            // resolver error (h_errno: HOST_NOT_FOUND, TRY_AGAIN, ...); 0 when found

    // The error as the socket library numbers it: 11001 host not found,
    // 11002 try again, 11003 no recovery, 11004 no data; 0 when found.
    int socketError() const;
    // The resolver's text for the error; empty when found.
    QString errorText() const;
};

// Looks a host name or an address text up as an IPv4 host. A dotted address
// resolves to itself without asking the name service.
HostEntry lookupHost(const QString &name);

// The IPv4 addresses of a name or address text, in the name service's order;
// empty when it does not resolve.
QList<quint32> resolveIPv4(const QString &name);

// The address of a dotted-decimal IPv4 text (four fields 0-255, nothing
// else); no value for any other text.
std::optional<quint32> parseIPv4(const QString &text);

// True when the text is a dotted-decimal IPv4 address (see parseIPv4).
bool isIPv4Address(const QString &text);

// Dotted text of an address.
QString ipv4ToText(quint32 address);

struct IcmpResult;
// The node that answered an echo request, as text of its family.
QString answerAddress(const IcmpResult &result);

// The name the name service gives the address; empty when it has none or
// the lookup fails.
QString reverseLookup(quint32 address);

// The IPv6 addresses (AAAA) of a name, in the name service's order; empty
// when it has none.
QList<Ip6Address> resolveIPv6(const QString &name);

// The name the name service gives an IPv6 address (through ip6.arpa);
// empty when it has none.
QString reverseLookup6(const Ip6Address &address);

// Index of the network interface of that name or number; 0 when there is
// none.
quint32 interfaceIndex(const QString &name);
// Name of the interface of that index; empty when there is none.
QString interfaceName(quint32 index);

} // namespace Platform
