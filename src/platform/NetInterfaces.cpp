#include "platform/NetInterfaces.h"

#include <QFile>

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <climits>
#include <cstring>
#include <ifaddrs.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <net/if_arp.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace Platform {

namespace {

// From <linux/if.h>, which clashes with the C library's <net/if.h>.
constexpr unsigned IffUp = 0x1;
constexpr unsigned IffLowerUp = 0x10000;
enum : unsigned { OperUnknown, OperNotPresent, OperDown, OperLowerLayerDown, OperTesting, OperDormant, OperUp };

// An rtnetlink socket that closes itself; answers wait at most a second.
class TRouteSocket {
public:
    TRouteSocket() : m_fd(socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_ROUTE))
    {
        if (m_fd >= 0) {
            const timeval wait{1, 0};
            setsockopt(m_fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
        }
    }
    ~TRouteSocket()
    {
        if (m_fd >= 0)
            close(m_fd);
    }
    TRouteSocket(const TRouteSocket &) = delete;
    TRouteSocket &operator=(const TRouteSocket &) = delete;
    int fd() const { return m_fd; }

private:
    int m_fd;
};

QByteArray readSysfs(const QString &name, const char *attribute)
{
    QFile f(QStringLiteral("/sys/class/net/%1/%2").arg(name, QLatin1String(attribute)));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.read(64).trimmed();
}

bool sysfsExists(const QString &name, const char *entry)
{
    return QFile::exists(QStringLiteral("/sys/class/net/%1/%2").arg(name, QLatin1String(entry)));
}

// One RTM_NEWLINK message into a row; false when it is not a complete link message.
bool parseLink(const nlmsghdr *nh, TInterfaceRow *row)
{
    if (nh->nlmsg_type != RTM_NEWLINK || nh->nlmsg_len < NLMSG_LENGTH(sizeof(ifinfomsg)))
        return false;
    const auto *ifi = static_cast<const ifinfomsg *>(NLMSG_DATA(nh));
    TInterfaceRow r;
    r.Index = quint32(ifi->ifi_index);
    r.AdminStatus = (ifi->ifi_flags & IffUp) ? 1 : 2;
    unsigned operState = OperUnknown;
    bool haveStats = false;
    int length = int(IFLA_PAYLOAD(nh));
    for (const rtattr *a = IFLA_RTA(ifi); RTA_OK(a, length); a = RTA_NEXT(a, length)) {
        const auto *data = static_cast<const char *>(RTA_DATA(a));
        const int size = int(RTA_PAYLOAD(a));
        switch (a->rta_type) {
        case IFLA_IFNAME:
            r.Name = QString::fromUtf8(data, int(strnlen(data, size_t(size))));
            break;
        case IFLA_MTU:
            if (size >= 4)
                std::memcpy(&r.Mtu, data, 4);
            break;
        case IFLA_ADDRESS:
            r.PhysAddress = QByteArray(data, std::min(size, 8));
            break;
        case IFLA_OPERSTATE:
            if (size >= 1)
                operState = quint8(data[0]);
            break;
        case IFLA_STATS64: {
            // Older kernels send a shorter structure: the missing counters stay 0.
            rtnl_link_stats64 s{};
            std::memcpy(&s, data, std::min<size_t>(size_t(size), sizeof s));
            r.InOctets = s.rx_bytes;
            r.OutOctets = s.tx_bytes;
            r.InNUcastPkts = s.multicast;
            r.InUcastPkts = s.rx_packets >= s.multicast ? s.rx_packets - s.multicast : 0;
            r.InDiscards = s.rx_dropped;
            r.InErrors = s.rx_errors;
            r.InUnknownProtos = s.rx_nohandler;
            haveStats = true;
            break;
        }
        default:
            break;
        }
    }
    if (r.Name.isEmpty() || !haveStats)
        return false;
    // An all-zero address (loopback) is no hardware address.
    if (std::all_of(r.PhysAddress.cbegin(), r.PhysAddress.cend(), [](char c) { return c == 0; }))
        r.PhysAddress.clear();
    r.OperStatus = operStatusCode(operState, ifi->ifi_flags);
    r.Type = ianaInterfaceType(ifi->ifi_type,
                               sysfsExists(r.Name, "wireless") || sysfsExists(r.Name, "phy80211"));
    // The driver's link speed in Mbit/s; -1 or unreadable (link down, virtual device) is unknown.
    const qint64 mbits = readSysfs(r.Name, "speed").toLongLong();
    r.Speed = mbits > 0 ? quint64(mbits) * 1000000u : 0;
    *row = r;
    return true;
}

// Sends one RTM_GETLINK (a dump when index is 0) and collects the links of
// the answer. Returns 0 or the negative errno the kernel or socket gave.
int getLinks(int index, QList<TInterfaceRow> *rows)
{
    TRouteSocket sock;
    if (sock.fd() < 0)
        return -errno;
    struct {
        nlmsghdr nh;
        ifinfomsg ifi;
    } req{};
    const quint32 seq = 1;
    req.nh.nlmsg_len = NLMSG_LENGTH(sizeof(ifinfomsg));
    req.nh.nlmsg_type = RTM_GETLINK;
    req.nh.nlmsg_flags = NLM_F_REQUEST | (index == 0 ? NLM_F_DUMP : 0);
    req.nh.nlmsg_seq = seq;
    req.ifi.ifi_family = AF_UNSPEC;
    req.ifi.ifi_index = index;
    sockaddr_nl kernel{};
    kernel.nl_family = AF_NETLINK;
    if (sendto(sock.fd(), &req, req.nh.nlmsg_len, 0, reinterpret_cast<sockaddr *>(&kernel), sizeof kernel) < 0)
        return -errno;

    std::vector<char> buffer(64 * 1024);
    for (;;) {
        const ssize_t got = recv(sock.fd(), buffer.data(), buffer.size(), 0);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return -errno;
        }
        if (const int rc = parseLinkAnswer(buffer.data(), size_t(got), seq, index != 0, rows); rc != 1)
            return rc;
    }
}

} // namespace

int parseLinkAnswer(const char *data, size_t size, quint32 seq, bool single, QList<TInterfaceRow> *rows)
{
    int left = int(std::min<size_t>(size, INT_MAX));
    for (auto *nh = reinterpret_cast<const nlmsghdr *>(data); NLMSG_OK(nh, left); nh = NLMSG_NEXT(nh, left)) {
        if (nh->nlmsg_seq != seq)
            continue;
        if (nh->nlmsg_type == NLMSG_DONE)
            return 0;
        if (nh->nlmsg_type == NLMSG_ERROR) {
            const auto *err = static_cast<const nlmsgerr *>(NLMSG_DATA(nh));
            // The kernel's error is a negative errno (0: none); anything else is no answer.
            return nh->nlmsg_len >= NLMSG_LENGTH(sizeof(nlmsgerr)) && err->error <= 0 ? err->error : -EPROTO;
        }
        TInterfaceRow row;
        if (parseLink(nh, &row))
            rows->append(row);
        if (single)
            return 0; // a single link comes as one message
    }
    return 1;
}

QList<TInterfaceRow> listInterfaces()
{
    QList<TInterfaceRow> rows;
    if (getLinks(0, &rows) != 0)
        return {};
    std::sort(rows.begin(), rows.end(), [](const TInterfaceRow &a, const TInterfaceRow &b) { return a.Index < b.Index; });
    return rows;
}

TInterfaceQuery queryInterface(quint32 index, TInterfaceRow *row)
{
    if (index == 0 || index > quint32(INT32_MAX))
        return TInterfaceQuery::Gone;
    QList<TInterfaceRow> rows;
    const int rc = getLinks(int(index), &rows);
    if (rc == -ENODEV)
        return TInterfaceQuery::Gone;
    if (rc != 0 || rows.isEmpty() || rows.first().Index != index)
        return TInterfaceQuery::Failed;
    *row = rows.first();
    return TInterfaceQuery::Ok;
}

QString interfaceIPv4(const QString &name)
{
    ifaddrs *all = nullptr;
    if (getifaddrs(&all) != 0)
        return {};
    QString found;
    const QByteArray wanted = name.toUtf8();
    for (const ifaddrs *a = all; a; a = a->ifa_next) {
        if (a->ifa_addr && a->ifa_addr->sa_family == AF_INET && a->ifa_name && wanted == a->ifa_name) {
            char text[INET_ADDRSTRLEN] = {};
            inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in *>(a->ifa_addr)->sin_addr, text, sizeof text);
            found = QString::fromLatin1(text);
            break;
        }
    }
    freeifaddrs(all);
    return found;
}

quint32 ianaInterfaceType(unsigned arpType, bool wireless)
{
    switch (arpType) {
    case ARPHRD_ETHER:
        return wireless ? 71 : 6;
    case ARPHRD_IEEE80211:
    case ARPHRD_IEEE80211_PRISM:
    case ARPHRD_IEEE80211_RADIOTAP:
        return 71;
    case ARPHRD_LOOPBACK:
        return 24;
    case ARPHRD_PPP:
        return 23;
    case ARPHRD_SLIP:
    case ARPHRD_CSLIP:
        return 28;
    case ARPHRD_ATM:
        return 37;
    case ARPHRD_IEEE802_TR:
        return 9;
    case ARPHRD_FDDI:
        return 15;
    case ARPHRD_IEEE1394:
        return 144;
    case ARPHRD_TUNNEL:
    case ARPHRD_TUNNEL6:
    case ARPHRD_SIT:
    case ARPHRD_IPGRE:
    case 823: // ARPHRD_IP6GRE
    case ARPHRD_NONE: // tun, WireGuard and other layer-3 tunnels
        return 131;
    default:
        return 1;
    }
}

quint32 operStatusCode(unsigned operState, unsigned flags)
{
    switch (operState) {
    case OperUp:
        return 5;
    case OperDormant:
        return 3;
    case OperDown:
    case OperLowerLayerDown:
        return 2;
    case OperNotPresent:
        return 0;
    case OperUnknown:
        return (flags & IffLowerUp) ? 5 : 0;
    default:
        return 0;
    }
}

} // namespace Platform
