#include "tcp/PortProbe.h"

#include "inet/HostAddress.h"
#include "platform/NameService.h"
#include "platform/TcpProbe.h"
#include "support/Orvik_Edit.h"
#include "support/Orvik_Net.h"

#include <QVector>

namespace PortProbe {

namespace {

const QString Unresolved = QStringLiteral("0.0.0.0");

// Every port of ports on the address of ip (dotted or IPv6 text).
QVector<Platform::TcpProbeResult> probeAddress(const QString &ip, const QVector<quint16> &ports, int timeoutMs,
                                               const std::atomic_bool *cancel)
{
    const HostAddress::Parsed parsed = HostAddress::parseHost(ip);
    if (parsed.kind == HostAddress::Parsed::Literal && parsed.address.isIPv6())
        return Platform::tcpProbePorts6(parsed.address.ipv6, parsed.address.scopeId, ports, timeoutMs, cancel);
    return Platform::tcpProbePorts(Platform::parseIPv4(ip).value_or(0), ports, timeoutMs, cancel);
}

// Lines of an established connection: made, then closed again at once.
void connectedLines(TTcpLines &lines, const QDateTime &at)
{
    lines << StatusLine(at, QStringLiteral("Connected."))
          << TTcpLine{TTcpPane::Debug, Orvik_Edit::DebugStamp(at) + QStringLiteral(">> CLIENT CONNECT TO SERVER ..."),
                      ClientConnectColor};
}

void closedLines(TTcpLines &lines, const QDateTime &at)
{
    lines << StatusLine(at, QStringLiteral("Disconnecting.")) << StatusLine(at, QStringLiteral("Disconnected."));
}

TTcpLines resultLines(const QString &stamp, const QString &ip, quint16 port, bool open, TColor color)
{
    const QString state = open ? QStringLiteral("OPEN") : QStringLiteral("CLOSE");
    const QString family = ip.contains(u':') ? QStringLiteral("IPv6") : QStringLiteral("IPv4");
    // One pass, so that nothing in the address text (a zone "%3") is taken for a marker.
    return {
        {TTcpPane::Debug,
         stamp + QStringLiteral(">> Check %1 %2, TCP Port No %3 - %4").arg(family, ip, QString::number(port), state),
         color},
        {open ? TTcpPane::OpenPorts : TTcpPane::ClosePorts,
         stamp + QStringLiteral("%1 Address %2, TCP Port No: %3 ... Status [ %4 ]")
                     .arg(family, ip, QString::number(port), state),
         color},
    };
}

// The probe's lines after the ones given: stamped with the time before the
// connect (beforeStamp), and an open port's connection lines with the time after it.
TPortProbe outcome(quint16 port, const QString &ip, const Platform::TcpProbeResult &r, const QString &beforeStamp,
                   TTcpLines lines, TColor color)
{
    TPortProbe p;
    p.Port = port;
    p.IP = ip;
    p.Open = r.open;
    const QDateTime after = r.open ? QDateTime::currentDateTime() : QDateTime();
    if (r.open)
        connectedLines(lines, after);
    lines << resultLines(beforeStamp, ip, port, r.open, color);
    if (r.open)
        closedLines(lines, after);
    p.Lines = std::move(lines);
    return p;
}

} // namespace

TTcpLine StatusLine(const QDateTime &at, const QString &status)
{
    return {TTcpPane::Debug, Orvik_Edit::DebugStamp(at) + QStringLiteral(">> CLIENT STATUS ... ") + status,
            ClientStatusColor};
}

QString ResolveHost(const QString &host)
{
    const QString ip = Orvik_Net::GetIP(host);
    if (ip != Unresolved)
        return ip;
    // No IPv4 address: an IPv6 literal, or a name with IPv6 addresses only.
    const HostAddress::Resolved r = HostAddress::resolveHost(host, false);
    return r.ok && r.address.isIPv6() ? r.address.text() : Unresolved;
}

TTcpLines ResultLines(const QDateTime &at, const QString &ip, quint16 port, bool open, TColor color)
{
    return resultLines(Orvik_Edit::DebugStamp(at), ip, port, open, color);
}

TPortProbe ProbePort(const QString &host, quint16 port, int timeoutMs, TColor resultColor,
                     const std::atomic_bool *cancel, const std::function<void(const TTcpLine &)> &early)
{
    TTcpLines lines;
    const auto write = [&](const TTcpLine &line) {
        if (early)
            early(line);
        else
            lines << line;
    };
    write(StatusLine(QDateTime::currentDateTime(), QStringLiteral("Resolving hostname %1.").arg(host)));
    const QString ip = ResolveHost(host);
    const QDateTime before = QDateTime::currentDateTime();
    write(StatusLine(before, QStringLiteral("Connecting to %1.").arg(ip)));
    const Platform::TcpProbeResult r = probeAddress(ip, {port}, timeoutMs, cancel).value(0);
    return outcome(port, ip, r, Orvik_Edit::DebugStamp(before), std::move(lines), resultColor);
}

QList<TPortProbe> ProbeBlock(const QString &ip, int first, int last, int timeoutMs, TColor resultColor,
                             const std::atomic_bool *cancel)
{
    QVector<quint16> ports;
    for (int port = first; port <= last; ++port)
        ports << quint16(port);
    const QDateTime before = QDateTime::currentDateTime();
    const QVector<Platform::TcpProbeResult> results = probeAddress(ip, ports, timeoutMs, cancel);
    // Every port of the block was asked for at the same time: the same lines
    // and stamp start each one's lines.
    const TTcpLines lines{StatusLine(before, QStringLiteral("Resolving hostname %1.").arg(ip)),
                          StatusLine(before, QStringLiteral("Connecting to %1.").arg(ip))};
    const QString stamp = Orvik_Edit::DebugStamp(before);
    QList<TPortProbe> probes;
    probes.reserve(ports.size());
    for (int i = 0; i < ports.size(); ++i)
        probes << outcome(ports[i], ip, results[i], stamp, lines, resultColor);
    return probes;
}

} // namespace PortProbe
