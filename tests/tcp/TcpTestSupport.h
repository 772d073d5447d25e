#pragma once
// What the TCP monitor tests share: the port-scan lab of
// scripts/testnet.d/tcp-lab.sh, the servers of scripts/testnet.d/proto-lab.sh
// (see LabGuard.h) and the lines with their time stamps masked.
#include "LabGuard.h"

#include <QRegularExpression>
#include <QStringList>

#define TCP_REQUIRE_LAB() \
    ORVIK_REQUIRE(qEnvironmentVariableIsSet("ORVIK_TCP_LAB"), "needs the port-scan lab (run inside scripts/testnet.sh)")
// server is a literal, the server's name in ORVIK_PROTO_UP ("smtp").
#define PROTO_REQUIRE(server) \
    ORVIK_REQUIRE(TcpTest::ProtoUp(server), "needs the lab's " server " server (run inside scripts/testnet.sh)")

namespace TcpTest {

// The protocol lab's server is up.
inline bool ProtoUp(const QString &server)
{
    return qEnvironmentVariable("ORVIK_PROTO_UP").split(QLatin1Char(',')).contains(server);
}

inline QString Lab()
{
    return qEnvironmentVariable("ORVIK_TCP_LAB");
}

inline int LabPort(const char *which)
{
    return qEnvironmentVariableIntValue(which);
}

// "[ dd/MM/yyyy  hh:mm:ss:zzz ms ]\t" becomes "[ts]\t"; false when a line has no stamp.
inline QStringList Masked(const QStringList &lines, bool *allStamped = nullptr)
{
    static const QRegularExpression stamp(
        QStringLiteral("^\\[ \\d\\d/\\d\\d/\\d{4}  \\d\\d:\\d\\d:\\d\\d:\\d{3} ms \\]\\t"));
    QStringList out;
    bool all = true;
    for (QString l : lines) {
        if (!l.contains(stamp))
            all = false;
        l.replace(stamp, QStringLiteral("[ts]\t"));
        out << l;
    }
    if (allStamped)
        *allStamped = all;
    return out;
}

// The lines of one probe of ip:port as the monitor writes them to the debug memo.
inline QStringList DebugLines(const QString &host, const QString &ip, int port, bool open)
{
    QStringList l{"[ts]\t>> CLIENT STATUS ... Resolving hostname " + host + ".",
                  "[ts]\t>> CLIENT STATUS ... Connecting to " + ip + "."};
    if (open)
        l << "[ts]\t>> CLIENT STATUS ... Connected." << "[ts]\t>> CLIENT CONNECT TO SERVER ...";
    l << QStringLiteral("[ts]\t>> Check %4 %1, TCP Port No %2 - %3")
             .arg(ip)
             .arg(port)
             .arg(open ? "OPEN" : "CLOSE", ip.contains(':') ? "IPv6" : "IPv4");
    if (open)
        l << "[ts]\t>> CLIENT STATUS ... Disconnecting." << "[ts]\t>> CLIENT STATUS ... Disconnected.";
    return l;
}

inline QString PortLine(const QString &ip, int port, bool open)
{
    return QStringLiteral("[ts]\t%4 Address %1, TCP Port No: %2 ... Status [ %3 ]")
        .arg(ip)
        .arg(port)
        .arg(open ? "OPEN" : "CLOSE", ip.contains(':') ? "IPv6" : "IPv4");
}

} // namespace TcpTest
