#pragma once
#include <QByteArray>
#include <QObject>
#include <QSet>
#include <QString>

class QSocketNotifier;

namespace Platform {

// True when the computer has a network connection: a route in the IPv4
// routing table goes through an interface other than loopback that is up
// and running. Reads kernel tables only, sends nothing; cheap enough for a
// timer on the user-interface thread.
bool isConnected();

// The test behind isConnected: true when a usable route of the routing table
// text (the /proc/net/route form) goes through one of the given interfaces.
bool hasRouteThrough(const QByteArray &routeTable, const QSet<QString> &interfaces);

// Names of the interfaces that are up and running and are not loopback.
QSet<QString> activeInterfaces();

// isConnected for a lamp on a timer: the answer is kept and asked again only
// after the kernel has told of a change of links, addresses or routes (an
// rtnetlink socket subscribed to them), so a tick that finds nothing changed
// reads no tables. Without the socket every call asks again. Lives on the
// thread that makes it.
class ConnectivityWatch : public QObject {
    Q_OBJECT
public:
    explicit ConnectivityWatch(QObject *parent = nullptr);
    ~ConnectivityWatch() override;

    bool connected();

private:
    void changed();

    int m_fd = -1;
    QSocketNotifier *m_notifier = nullptr;
    bool m_stale = true;
    bool m_connected = false;
};

} // namespace Platform
