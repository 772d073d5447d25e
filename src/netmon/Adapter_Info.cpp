/*
 * Turns numeric interface codes into display texts: the interface type, the administrative status
 * and the operational status, each through its own switch over fixed code values.
 */
#include "netmon/Adapter_Info.h"

QString GetInterfaceType(quint32 code)
{
    switch (code) {
    case 1: return QStringLiteral("Other");
    case 6: return QStringLiteral("Ethernet");
    case 9: return QStringLiteral("Tokenring");
    case 15: return QStringLiteral("FDDI");
    case 23: return QStringLiteral("PPP");
    case 24: return QStringLiteral("Local loopback");
    case 28: return QStringLiteral("SLIP");
    case 37: return QStringLiteral("ATM");
    case 71: return QStringLiteral("IEEE 802.11");
    case 131: return QStringLiteral("Tunnel");
    case 144: return QStringLiteral("IEEE 1394 (Firewire)");
    // Any code not listed, including 0, is "UNKNOWN" in upper case, unlike the two status tables'
    // "Unknown".
    default: return QStringLiteral("UNKNOWN");
    }
}

QString GetInterfaceAdminStatus(quint32 code)
{
    switch (code) {
    case 1: return QStringLiteral("Up");
    case 2: return QStringLiteral("Down");
    case 3: return QStringLiteral("Testing");
    default: return QStringLiteral("Unknown");
    }
}

QString GetInterfaceOperationStatus(quint32 code)
{
    switch (code) {
    // Here 0 has its own text, while the admin status table starts at 1 and sends 0 to "Unknown".
    case 0: return QStringLiteral("Non Operational");
    case 1: return QStringLiteral("Unreachable");
    case 2: return QStringLiteral("Disconnected");
    case 3: return QStringLiteral("Connecting");
    case 4: return QStringLiteral("Connected");
    case 5: return QStringLiteral("Operational");
    default: return QStringLiteral("Unknown");
    }
}
