#include "platform/Connectivity.h"

#include <QFile>
#include <QList>

#include <ifaddrs.h>
#include <net/if.h>

namespace Platform {

bool hasRouteThrough(const QByteArray &routeTable, const QSet<QString> &interfaces)
{
    constexpr unsigned RouteUp = 0x0001;
    constexpr unsigned RouteReject = 0x0200;
    const QList<QByteArray> lines = routeTable.split('\n');
    // The first line holds the column titles.
    for (qsizetype i = 1; i < lines.size(); ++i) {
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

} // namespace Platform
