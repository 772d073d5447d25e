#pragma once
#include <QByteArray>
#include <QSet>
#include <QString>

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

} // namespace Platform
