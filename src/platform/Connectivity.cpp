/*
 * Decides whether the machine has a network connection from the kernel's IPv4 route table and
 * interface list. isConnected reads /proc/net/route and the interfaces that are up, running and
 * not loopback, then asks hasRouteThrough whether an up route that does not reject uses one of
 * them. ConnectivityWatch keeps that answer and marks it stale when an rtnetlink message arrives,
 * so the tables are read again on the next connected call.
 */
#include "platform/Connectivity.h"

#include <QFile>
#include <QList>
#include <QSocketNotifier>

#include <cerrno>

#include <ifaddrs.h>
#include <linux/rtnetlink.h>
#include <net/if.h>
#include <sys/socket.h>
#include <unistd.h>

namespace Platform {

bool hasRouteThrough(const QByteArray &routeTable, const QSet<QString> &interfaces)
{
    constexpr unsigned RouteUp = 0x0001;
    constexpr unsigned RouteReject = 0x0200;
    const QList<QByteArray> lines = routeTable.split('\n');
    // The first line holds the column titles.
    for (qsizetype i = 1; i < lines.size(); ++i) {
        // simplified collapses the tab-separated columns to single spaces. Field 0 is the
        // interface name and field 3 the flags in hexadecimal: 0001 passes, while 0201 is skipped
        // as a reject route.
        const QList<QByteArray> fields = lines[i].simplified().split(' ');
        if (fields.size() < 4)
            continue;
        bool ok = false;
        const unsigned flags = fields[3].toUInt(&ok, 16);
        if (!ok || !(flags & RouteUp) || (flags & RouteReject))
            continue;
        if (interfaces.contains(QString::fromLatin1(fields[0])))
            return true;
    }
    return false;
}

QSet<QString> activeInterfaces()
{
    QSet<QString> names;
    ifaddrs *list = nullptr;
    // When getifaddrs fails, the set is empty, which isConnected takes as not connected.
    if (getifaddrs(&list) != 0)
        return names;
    for (ifaddrs *p = list; p; p = p->ifa_next) {
        const unsigned flags = p->ifa_flags;
        if ((flags & IFF_UP) && (flags & IFF_RUNNING) && !(flags & IFF_LOOPBACK) && p->ifa_name)
            names.insert(QString::fromLatin1(p->ifa_name));
    }
    freeifaddrs(list);
    return names;
}

bool isConnected()
{
    QFile routes(QStringLiteral("/proc/net/route"));
    if (!routes.open(QIODevice::ReadOnly))
        return false;
    // /proc files report no size: read until the end.
    const QByteArray table = routes.readAll();
    if (table.isEmpty())
        return false;
    const QSet<QString> up = activeInterfaces();
    return !up.isEmpty() && hasRouteThrough(table, up);
}

ConnectivityWatch::ConnectivityWatch(QObject *parent)
    : QObject(parent)
{
    // If the socket or bind fails, m_fd stays -1 and connected reads the tables on each call.
    const int fd = socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC | SOCK_NONBLOCK, NETLINK_ROUTE);
    if (fd < 0)
        return;
    sockaddr_nl local{};
    local.nl_family = AF_NETLINK;
    local.nl_groups = RTMGRP_LINK | RTMGRP_IPV4_IFADDR | RTMGRP_IPV4_ROUTE;
    if (bind(fd, reinterpret_cast<const sockaddr *>(&local), sizeof local) != 0) {
        close(fd);
        return;
    }
    m_fd = fd;
    m_notifier = new QSocketNotifier(qintptr(fd), QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &ConnectivityWatch::changed);
}

ConnectivityWatch::~ConnectivityWatch()
{
    delete m_notifier;
    if (m_fd >= 0)
        close(m_fd);
}

bool ConnectivityWatch::connected()
{
    // The first call reads the tables because m_stale starts true.
    if (m_stale || m_fd < 0) {
        m_connected = isConnected();
        m_stale = false;
    }
    return m_connected;
}

void ConnectivityWatch::changed()
{
    // What changed does not matter, only that something did: the messages
    // are read and dropped (an overrun counts as a change as well).
    // A flood is read in bounded turns; the notifier comes back for the rest.
    char buffer[8192];
    // Each activation reads at most 64 times. ENOBUFS (messages lost to an overrun) keeps reading,
    // while an empty queue on the nonblocking socket, end of data or any other error stops.
    for (int i = 0; i < 64; ++i) {
        const ssize_t n = recv(m_fd, buffer, sizeof buffer, 0);
        if (n <= 0 && !(n < 0 && errno == ENOBUFS))
            break;
    }
    // Only the cached answer is invalidated here; the tables are read at the next connected call.
    m_stale = true;
}

} // namespace Platform
