#pragma once
// The kernel's interface table, read over rtnetlink (RTM_GETLINK): one
// request per query, answered from the kernel's own 64-bit counters. Local
// kernel calls only; nothing is sent on any network.
#include <QByteArray>
#include <QList>
#include <QString>

namespace Platform {

// One interface row, with the codes an operator knows from SNMP's interface
// table: the IANA ifType, ifAdminStatus and the status codes of the
// traffic monitor (0 non-operational .. 5 operational).
struct TInterfaceRow {
    quint32 Index = 0;
    QString Name;
    quint32 Type = 0;        // IANA ifType (6 Ethernet, 24 loopback, 23 PPP, 131 tunnel, 71 802.11, ...)
    quint32 Mtu = 0;
    quint64 Speed = 0;       // link speed in bit/s; 0 when the driver does not know it
    QByteArray PhysAddress;  // hardware address, empty when the interface has none
    quint32 AdminStatus = 2; // 1 up (IFF_UP), 2 down
    quint32 OperStatus = 0;  // from operstate, see operStatusCode
    // Cumulative counters since the interface was made.
    quint64 InOctets = 0;
    quint64 OutOctets = 0;
    quint64 InUcastPkts = 0;     // received packets less multicast
    quint64 InNUcastPkts = 0;    // received multicast
    quint64 InDiscards = 0;      // rx_dropped
    quint64 InErrors = 0;        // rx_errors
    quint64 InUnknownProtos = 0; // rx_nohandler: no protocol took the frame
    quint64 OutNUcastPkts = 0;   // Linux keeps no transmitted-multicast count: always 0
};

enum class TInterfaceQuery {
    Ok,
    Gone,   // no interface has this index (deleted, unplugged device)
    Failed, // the kernel could not be asked
};

// Every interface, in index order. Empty when the table cannot be read.
QList<TInterfaceRow> listInterfaces();
// The interface with this index, read afresh; *row is left untouched unless Ok.
TInterfaceQuery queryInterface(quint32 index, TInterfaceRow *row);

// One datagram of the kernel's answer to request seq, read in place (data
// aligned as the kernel's messages are, to 4 bytes): the links of its
// messages are appended to rows (of a single-link request, the first message
// ends the answer). 1 when more datagrams follow, 0 when the answer is
// complete, else the negative errno the kernel gave.
int parseLinkAnswer(const char *data, size_t size, quint32 seq, bool single, QList<TInterfaceRow> *rows);

// The first IPv4 address of the named interface in dotted form; empty when it has none.
QString interfaceIPv4(const QString &name);

// The IANA ifType of a Linux hardware type (ARPHRD_*); wireless marks an
// Ethernet-framed 802.11 interface. 1 (other) for anything else.
quint32 ianaInterfaceType(unsigned arpType, bool wireless);
// The operational status code of a Linux operstate (IF_OPER_*): up 5,
// dormant 3, down and lower-layer-down 2, not present 0; unknown (loopback,
// tun and the like report it) is 5 while the link carrier is on
// (IFF_LOWER_UP), else 0.
quint32 operStatusCode(unsigned operState, unsigned flags);

} // namespace Platform
