/*
 * Carries out the three headless measurements: pings to one or many hosts through a fleet, a
 * traceroute of three probes per hop, and a route monitor that repeats the path for a set number
 * of cycles. Each run resolves its target with ResolveTarget's -4 / -6 rule. It then writes either
 * text lines in the style of ping and traceroute or one indented JSON document. With --output it
 * also fills the windows' tables and saves them. The helpers at the top turn an ICMP result into
 * ping-style text, traceroute marks and JSON objects, and ProbeOutcome decides throughout whether
 * a result is a reply, an ICMP error, a timeout or a local error.
 */
#include "app/HeadlessRuns.h"

#include "app/PingFleet.h"
#include "app/PingOutput.h"
#include "app/PingWorkbench.h"
#include "data/PingDataUnit.h"
#include "data/TraceDataUnit.h"
#include "ping/EchoExchange.h"
#include "ping/Orvik_Ping.h"
#include "platform/NameService.h"
#include "trace/RouteMonitorFile.h"
#include "trace/TraceController.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtEndian>

#include <cerrno>
#include <cmath>
#include <memory>

namespace {

constexpr uint8_t IcmpEchoReply = 0;
constexpr uint8_t IcmpDestUnreach = 3;
constexpr int IcmpHeaderSize = 8;

// Microseconds become fractional milliseconds for JSON: 1234 µs is 1.234.
QJsonValue msValue(uint32_t us) { return double(us) / 1000.0; }

QString msText(double ms) { return QString::number(ms, 'f', 3); }

// A malformed literal's message names what is wrong; a name says why it
// was not found.
QString cannotResolve(const QString &host, const HostAddress::Resolved &r)
{
    // Without a socket error the resolver's message stands alone, with no host prefix.
    if (!r.socketError)
        return QStringLiteral("OrvikPing: %1\n").arg(r.error);
    return QStringLiteral("OrvikPing: cannot resolve %1: %2\n").arg(host, r.error);
}

// The text of an ICMPv6 error answer, as ping -6 words it.
QString Icmp6AnswerText(const Platform::IcmpResult &r)
{
    static const char *const unreachable[] = {"No route", "Administratively prohibited",
                                              "Beyond scope of source address", "Address unreachable",
                                              "Port unreachable"};
    // These are ICMPv6 type numbers, where 1 is destination unreachable and 3 time exceeded. An
    // unreachable code past the five listed reads "Unknown code N".
    switch (r.type) {
    case 1:
        return QStringLiteral("Destination unreachable: ")
            + (r.code < std::size(unreachable) ? QString::fromLatin1(unreachable[r.code])
                                               : QStringLiteral("Unknown code %1").arg(r.code));
    case 2:
        return QStringLiteral("Packet too big: mtu=%1").arg(r.mtu);
    case 3:
        return r.code == 0   ? QStringLiteral("Time exceeded: Hop limit")
               : r.code == 1 ? QStringLiteral("Time exceeded: Defragmentation failure")
                             : QStringLiteral("Time exceeded: code %1").arg(r.code);
    case 4:
        return QStringLiteral("Parameter problem: code %1").arg(r.code);
    default:
        return QStringLiteral("Bad ICMP type: %1").arg(r.type);
    }
}

// The text of an ICMP error answer by type and code, as ping tools word it.
QString IcmpAnswerText(uint8_t type, uint8_t code)
{
    // The table is indexed by the destination-unreachable code; a code past its sixteen entries is
    // printed as a number.
    static const char *const unreachable[] = {
        "Destination Net Unreachable",   "Destination Host Unreachable",
        "Destination Protocol Unreachable", "Destination Port Unreachable",
        "Frag needed and DF set",        "Source Route Failed",
        "Destination Net Unknown",       "Destination Host Unknown",
        "Source Host Isolated",          "Destination Net Prohibited",
        "Destination Host Prohibited",   "Destination Net Unreachable for Type of Service",
        "Destination Host Unreachable for Type of Service", "Packet filtered",
        "Precedence Violation",          "Precedence Cutoff"};
    switch (type) {
    case IcmpEchoReply:
        return QStringLiteral("Echo Reply");
    case IcmpDestUnreach:
        return code < std::size(unreachable) ? QString::fromLatin1(unreachable[code])
                                            : QStringLiteral("Dest Unreachable, Bad Code: %1").arg(code);
    case 4:
        return QStringLiteral("Source Quench");
    case 11:
        return code == 1 ? QStringLiteral("Frag reassembly time exceeded") : QStringLiteral("Time to live exceeded");
    case 12:
        return QStringLiteral("Parameter problem");
    default:
        return QStringLiteral("Bad ICMP type: %1").arg(type);
    }
}

// The text of an answer of either family.
QString AnswerText(const Platform::IcmpResult &r)
{
    // The same type number means different things in the two families, for example 3 is
    // unreachable in ICMPv4 but time exceeded in ICMPv6, so r.ipv6 picks the table.
    return r.ipv6 ? Icmp6AnswerText(r) : IcmpAnswerText(r.type, r.code);
}

// Destination unreachable is type 1 in ICMPv6 and type 3 in ICMPv4.
bool isUnreachable(const Platform::IcmpResult &r) { return r.type == (r.ipv6 ? 1 : IcmpDestUnreach); }

// traceroute's mark of a destination-unreachable code ("!H", ...); empty
// for the port unreachable of a reached host.
QString UnreachableMark(const Platform::IcmpResult &r)
{
    // IPv6 codes have their own marks. Code 4 (port unreachable) leaves no mark, as IPv4 code 3
    // does below.
    if (r.ipv6) {
        switch (r.code) {
        case 0:
            return QStringLiteral("!N");
        case 1:
            return QStringLiteral("!X");
        case 2: case 3:
            return QStringLiteral("!H");
        case 4:
            return QString();
        default:
            return QStringLiteral("!<%1>").arg(r.code);
        }
    }
    const uint8_t code = r.code;
    switch (code) {
    case 0: case 6: case 8: case 11:
        return QStringLiteral("!N");
    case 1: case 7: case 12:
        return QStringLiteral("!H");
    case 2:
        return QStringLiteral("!P");
    case 3:
        return QString();
    case 4:
        return QStringLiteral("!F");
    case 5:
        return QStringLiteral("!S");
    case 9: case 10: case 13:
        return QStringLiteral("!X");
    case 14:
        return QStringLiteral("!V");
    case 15:
        return QStringLiteral("!C");
    // A code with no mark of its own is shown by number, for example "!<20>".
    default:
        return QStringLiteral("!<%1>").arg(code);
    }
}

// A round-trip time in microseconds as ping prints it: three decimals below
// 1 ms, fewer above ("0.068", "1.23", "12.3", "123").
QString RttText(uint32_t us)
{
    const double ms = us / 1000.0;
    // The thresholds are 1000, 10000 and 100000 µs: 999 µs prints "0.999" and 100000 µs prints
    // "100".
    const int decimals = us >= 100000 ? 0 : us >= 10000 ? 1 : us >= 1000 ? 2 : 3;
    return QString::number(ms, 'f', decimals);
}

// A host of a ping run and what its pings brought.
struct THostRun {
    // There is one THostRun for each host named, resolved or not. An unresolved one holds only
    // Name and Error and never joins the fleet.
    QString Name;
    HostAddress::Address Address;
    QString Dotted; // the address as text
    QString Error; // why it was not pinged
    // Sent counts every probe taken, whatever its outcome. Received counts only echo replies, and
    // Errors counts both ICMP error answers and local failures, so Sent - Received is the loss.
    int Sent = 0;
    int Received = 0;
    int Errors = 0;
    int Timeouts = 0;
    // Spread holds reply times in milliseconds only, so its figures mean something only when
    // Received is nonzero.
    TRoundTripSpread Spread;
    // Pings collects one object per probe and is filled only with --json.
    QJsonArray Pings;
    TPingRunFields Fields; // the rows of the result file
};

// The text line of one ping.
QString pingLine(const THostRun &h, const TFleetProbe &p, int size)
{
    // The printed size adds the 8-byte ICMP header to the data size: 56 data bytes print as "64
    // bytes".
    const Platform::IcmpResult &r = p.Result;
    switch (ProbeOutcome(r)) {
    case TProbeOutcome::Reply:
        return QStringLiteral("%1 bytes from %2: icmp_seq=%3 ttl=%4 time=%5 ms")
            .arg(size + IcmpHeaderSize)
            .arg(Platform::answerAddress(r))
            .arg(p.Sequence)
            .arg(r.ttl)
            .arg(RttText(r.rttUs));
    // An error answer names the router that sent it, not the target.
    case TProbeOutcome::IcmpError:
        return QStringLiteral("From %1 icmp_seq=%2 %3").arg(Platform::answerAddress(r)).arg(p.Sequence).arg(AnswerText(r));
    case TProbeOutcome::Timeout:
        // A timeout names the target's own address, since nothing answered.
        return QStringLiteral("No answer from %1 icmp_seq=%2").arg(h.Dotted).arg(p.Sequence);
    case TProbeOutcome::LocalError:
        break;
    }
    // A local error falls through to here: the probe was not sent, and IcmpErrorString words its
    // status.
    return QStringLiteral("Not sent to %1 icmp_seq=%2: %3").arg(h.Dotted).arg(p.Sequence).arg(IcmpErrorString(r.status));
}

QJsonObject pingObject(const TFleetProbe &p)
{
    const Platform::IcmpResult &r = p.Result;
    const TProbeOutcome outcome = ProbeOutcome(r);
    // "from" and "rtt_ms" are null when the result holds no answer (count 0).
    QJsonObject o{{QStringLiteral("no"), p.Sequence},
                  {QStringLiteral("time"), p.Sent.toString(Qt::ISODateWithMs)},
                  {QStringLiteral("reply"), outcome == TProbeOutcome::Reply},
                  {QStringLiteral("from"), r.count ? QJsonValue(Platform::answerAddress(r)) : QJsonValue()},
                  {QStringLiteral("rtt_ms"), r.count ? msValue(r.rttUs) : QJsonValue()}};
    if (outcome == TProbeOutcome::Reply) {
        o.insert(QStringLiteral("status"), QStringLiteral("Echo Reply"));
        o.insert(QStringLiteral("ttl"), r.ttl);
        return o;
    }
    // A non-reply carries its status code. An ICMP error also carries type and code, so a reader
    // can tell a router's answer from a send failure.
    o.insert(QStringLiteral("status"), outcome == TProbeOutcome::IcmpError ? AnswerText(r)
                                                                       : IcmpErrorString(r.status));
    o.insert(QStringLiteral("error_code"), qint64(r.status));
    if (outcome == TProbeOutcome::IcmpError) {
        o.insert(QStringLiteral("icmp_type"), r.type);
        o.insert(QStringLiteral("icmp_code"), r.code);
    }
    return o;
}

QStringList summaryLines(const THostRun &h)
{
    // Loss counts every probe without an echo reply, errors and timeouts alike: 4 sent and 3
    // received gives 25. With nothing sent it is 0, so nothing is divided by zero.
    const double loss = h.Sent ? 100.0 * (h.Sent - h.Received) / h.Sent : 0.0;
    QString counts = QStringLiteral("%1 packets transmitted, %2 received").arg(h.Sent).arg(h.Received);
    if (h.Errors)
        counts += QStringLiteral(", +%1 errors").arg(h.Errors);
    // 'g' with six digits prints 25 as "25" and one lost of three as "33.3333".
    counts += QStringLiteral(", %1% packet loss").arg(QString::number(loss, 'g', 6));
    QStringList lines{QString(), QStringLiteral("--- %1 ping statistics ---").arg(h.Name), counts};
    // The rtt line appears only after at least one reply, because Spread is empty otherwise.
    if (h.Received)
        lines << QStringLiteral("rtt min/avg/max/mdev = %1/%2/%3/%4 ms, jitter %5 ms")
                     .arg(msText(h.Spread.Minimum()), msText(h.Spread.Mean()), msText(h.Spread.Maximum()),
                          msText(h.Spread.StandardDeviation()), msText(h.Spread.MeanDifference()));
    return lines;
}

QJsonObject statisticsObject(const THostRun &h)
{
    const bool any = h.Received > 0;
    // Time fields are null without replies instead of taking whatever an empty Spread returns.
    const auto ms = [any](double v) { return any ? QJsonValue(v) : QJsonValue(); };
    return {{QStringLiteral("sent"), h.Sent},
            {QStringLiteral("received"), h.Received},
            {QStringLiteral("errors"), h.Errors},
            {QStringLiteral("timeouts"), h.Timeouts},
            {QStringLiteral("loss_percent"), h.Sent ? 100.0 * (h.Sent - h.Received) / h.Sent : 0.0},
            {QStringLiteral("min_ms"), ms(h.Spread.Minimum())},
            {QStringLiteral("max_ms"), ms(h.Spread.Maximum())},
            {QStringLiteral("avg_ms"), ms(h.Spread.Mean())},
            {QStringLiteral("jitter_ms"), ms(h.Spread.MeanDifference())},
            {QStringLiteral("deviation_ms"), ms(h.Spread.StandardDeviation())}};
}

// The answer as the windows' ping rows take it; only an echo reply counts
// as one.
TPingAnswer rowAnswer(const THostRun &h, const Platform::IcmpResult &r)
{
    TPingAnswer a;
    const TProbeOutcome outcome = ProbeOutcome(r);
    // Count is 1 only for a reply. An ICMP error answer gets Count 0 and its answer text as
    // ErrorString.
    a.Count = outcome == TProbeOutcome::Reply ? 1 : 0;
    a.Address = h.Name;
    a.HostIP = r.count ? Platform::answerAddress(r) : h.Dotted;
    a.LastError = r.status;
    a.ErrorString = outcome == TProbeOutcome::IcmpError ? AnswerText(r) : IcmpErrorString(r.status);
    a.TTL = r.ttl;
    // RTT is rounded to whole milliseconds (1500 µs gives 2) and is -1 when nothing answered.
    // HostIP falls back to the target's address when no answer names a sender.
    a.RTT = r.count ? qint32(std::lround(r.rttUs / 1000.0)) : -1;
    return a;
}

void printLine(QTextStream &out, const QString &prefix, const QString &line)
{
    out << prefix << line << '\n';
}

// The JSON key of a target's address: "ipv4" or "ipv6".
QString familyKey(const HostAddress::Address &a) { return a.isIPv6() ? QStringLiteral("ipv6") : QStringLiteral("ipv4"); }

} // namespace

HostAddress::Resolved ResolveTarget(const QString &host, const THeadlessOptions &o)
{
    // An explicit -4 or -6 also decides which family resolveHost prefers; without one, the
    // settings' PreferIPv6 decides. A result of the other family is then made a failure, so -6
    // with a host that resolves only to IPv4 is not pinged at all.
    HostAddress::Resolved r = HostAddress::resolveHost(host, o.Family ? o.Family == 6 : o.Settings.PreferIPv6);
    if (r.ok && o.Family && r.address.isIPv6() != (o.Family == 6)) {
        r.ok = false;
        // A nonzero socketError makes cannotResolve print the "cannot resolve HOST:" form.
        r.socketError = 11001; // host not found
        r.error = QStringLiteral("no IPv%1 address (-%1)").arg(o.Family);
    }
    return r;
}

int RunHeadlessPings(const THeadlessOptions &o, QTextStream &out, QTextStream &err,
                     const std::atomic_bool &interrupted)
{
    // With many, each output line is prefixed with its host name and the JSON is an array. A
    // single host prints bare lines and one object.
    const bool many = o.PingHosts.size() > 1 || !o.TargetsFile.isEmpty();
    // Every host keeps its place in the output; those that do not resolve
    // are reported and left out of the pinging.
    std::vector<THostRun> hosts;
    QList<HostAddress::Address> addresses;
    // The fleet numbers only resolved hosts, and pinged[k] is where fleet host k sits in hosts.
    // For example, with a unresolved and b resolved, fleet host 0 maps to hosts[1].
    std::vector<size_t> pinged; // the fleet's hosts by their place in hosts
    for (const QString &name : o.PingHosts) {
        THostRun h;
        h.Name = name;
        const HostAddress::Resolved entry = ResolveTarget(name, o);
        if (!entry.ok) {
            err << cannotResolve(name, entry);
            h.Error = QStringLiteral("cannot resolve: ") + entry.error;
            hosts.push_back(std::move(h));
            continue;
        }
        h.Address = entry.address;
        h.Dotted = h.Address.text();
        // Fields are set for every resolved host but are used only with --output.
        h.Fields.PingTimeOut = o.Settings.TimeOut;
        h.Fields.PingPacketSize = o.Settings.BufferSize;
        h.Fields.Ping_No = 1;
        h.Fields.ResetCounters();
        h.Fields.StartTime = PingTimeText(QDateTime::currentDateTime());
        h.Fields.ResultAddress = name;
        (h.Address.isIPv6() ? h.Fields.ResultIPv6 : h.Fields.ResultIPv4) = h.Dotted;
        addresses << h.Address;
        pinged.push_back(hosts.size());
        hosts.push_back(std::move(h));
    }
    err.flush();
    // A single host that did not resolve ends the run here. With many hosts the run goes on, so
    // unresolved ones still appear in the summaries and the JSON.
    if (addresses.isEmpty() && !many)
        return HeadlessBadArguments;

    TFleetOptions fleetOptions;
    fleetOptions.Count = o.Count;
    fleetOptions.IntervalMs = o.Settings.Interval;
    fleetOptions.TimeoutMs = o.Settings.TimeOut;
    fleetOptions.Size = o.Settings.BufferSize;
    fleetOptions.Ttl = o.Settings.TTL;
    TPingFleet fleet(addresses, fleetOptions);
    // A fleet that reports a failure on construction ends the run before any header is printed.
    if (!fleet.Failure().isEmpty()) {
        err << "OrvikPing: " << fleet.Failure() << '\n';
        return HeadlessBadArguments;
    }

    const auto prefix = [many](const THostRun &h) { return many ? h.Name + QStringLiteral(": ") : QString(); };
    if (!o.Json) {
        for (const size_t i : pinged)
            printLine(out, prefix(hosts[i]),
                      QStringLiteral("PING %1 (%2) %3 data bytes").arg(hosts[i].Name, hosts[i].Dotted).arg(o.Settings.BufferSize));
        out.flush();
    }
    TPingDataModule tables;
    TPingViewOptions view;
    view.CurrentDate = false;
    view.CurrentTime = false;
    // take updates one host's counters. It then either keeps the probe as a JSON object for the
    // end or prints its line at once. With --output each probe also becomes a row of the ping
    // table.
    const auto take = [&](const TFleetProbe &p) {
        THostRun &h = hosts[pinged[size_t(p.Host)]];
        h.Sent += 1;
        switch (ProbeOutcome(p.Result)) {
        case TProbeOutcome::Reply:
            h.Received += 1;
            h.Spread.Add(p.Result.rttUs / 1000.0);
            break;
        case TProbeOutcome::Timeout:
            h.Timeouts += 1;
            break;
        case TProbeOutcome::IcmpError:
        case TProbeOutcome::LocalError:
            h.Errors += 1;
            break;
        }
        if (o.Json)
            h.Pings.append(pingObject(p));
        else
            printLine(out, prefix(h), pingLine(h, p, o.Settings.BufferSize));
        if (!o.Output.isEmpty()) {
            h.Fields.BeginPing(p.Sent);
            h.Fields.TakeAnswer(rowAnswer(h, p.Result));
            AddPingResultsToDatabase(*tables.PingDataSet, h.Fields, view, QDateTime::currentDateTime());
        }
    };
    std::vector<TFleetProbe> answers;
    // The fleet is polled in slices of at most 20 ms so Ctrl+C is noticed quickly. After Stop the
    // loop leaves without taking further answers, and the summaries use what was taken so far.
    while (!fleet.Done()) {
        if (interrupted.load()) {
            fleet.Stop();
            break;
        }
        fleet.TakeAnswers(&answers, 20);
        for (const TFleetProbe &p : answers)
            take(p);
        out.flush();
    }

    bool allReplied = true;
    bool unresolved = false;
    QJsonArray documents;
    for (THostRun &h : hosts) {
        if (!h.Error.isEmpty()) {
            unresolved = true;
            documents.append(QJsonObject{{QStringLiteral("host"), h.Name}, {QStringLiteral("error"), h.Error}});
            continue;
        }
        // allReplied needs at least one reply from each resolved host, so one silent host makes
        // the status "no reply".
        allReplied = allReplied && h.Received > 0;
        const bool wantName = o.Json || !o.Output.isEmpty();
        // The reverse name lookup is done only when JSON or the result file uses the name.
        const QString dns = wantName ? IPAddrToName(h.Dotted) : QString();
        if (o.Json) {
            documents.append(QJsonObject{{QStringLiteral("host"), h.Name},
                                         {familyKey(h.Address), h.Dotted},
                                         {QStringLiteral("dns"), dns},
                                         {QStringLiteral("pings"), h.Pings},
                                         {QStringLiteral("statistics"), statisticsObject(h)}});
        } else {
            for (const QString &line : summaryLines(h))
                printLine(out, line.isEmpty() ? QString() : prefix(h), line);
        }
        if (!o.Output.isEmpty()) {
            // The address row is added after all probe rows, once end time, classification and
            // average are set.
            h.Fields.EndTime = PingTimeText(QDateTime::currentDateTime());
            ClassifyResult(h.Fields);
            h.Fields.ComputeAverage();
            AddAddressToDatabase(*tables.AddressDataSet, h.Fields, view, dns, {}, QDateTime::currentDateTime());
        }
    }
    if (o.Json)
        out << (many ? QJsonDocument(documents) : QJsonDocument(documents.last().toObject())).toJson(QJsonDocument::Indented);
    out.flush();
    if (!o.Output.isEmpty()) {
        QString error;
        if (!tables.SavePingResults(o.Output, &error)) {
            err << "OrvikPing: " << error << '\n';
            return HeadlessBadArguments;
        }
    }
    // Any unresolved host gives the bad-arguments status even when every other host replied. The
    // check comes after saving, so the results are still written.
    if (unresolved)
        return HeadlessBadArguments;
    return allReplied ? HeadlessReplied : HeadlessNoReply;
}

int RunHeadlessTrace(const THeadlessOptions &o, QTextStream &out, QTextStream &err,
                     const std::atomic_bool &interrupted)
{
    const HostAddress::Resolved host = ResolveTarget(o.TraceHost, o);
    if (!host.ok) {
        err << cannotResolve(o.TraceHost, host);
        return HeadlessBadArguments;
    }
    const HostAddress::Address destination = host.address;
    // errno is cleared so that a failed open that sets no errno of its own is reported as EPERM
    // rather than as a stale error.
    errno = 0;
    const std::unique_ptr<Platform::IcmpEcho> echo = Platform::IcmpEcho::open();
    if (!echo) {
        err << "OrvikPing: " << Orvik_Ping::PingHandleError << ' ' << qt_error_string(errno ? errno : EPERM) << '\n';
        return HeadlessBadArguments;
    }
    // The probe payload is BufferSize bytes of 'T'.
    const QByteArray data(o.Settings.BufferSize, 'T');
    if (!o.Json) {
        out << QStringLiteral("traceroute to %1 (%2), %3 hops max").arg(o.TraceHost, destination.text()).arg(o.MaxHops)
            << '\n';
        out.flush();
    }

    TTraceDataModule tables;
    QJsonArray hops;
    bool reached = false;
    bool ended = false;
    // All three probes of a hop are sent even after one of them ends the trace; ended stops only
    // the next hop.
    for (int hop = 1; hop <= o.MaxHops && !ended && !interrupted.load(); ++hop) {
        QJsonArray probes;
        // The hop number is right-aligned in two columns, so hop 1 starts " 1 ".
        QString line = QStringLiteral("%1 ").arg(hop, 2);
        QString lastShown;
        TTraceHop row;
        row.HopNo = hop;
        for (int j = 0; j < 3 && !interrupted.load(); ++j) {
            Platform::IcmpRequest request;
            destination.aim(request);
            request.data = reinterpret_cast<const uint8_t *>(data.constData());
            request.size = size_t(data.size());
            request.ttl = uint8_t(hop);
            request.timeoutMs = uint32_t(o.Settings.TimeOut);
            const Platform::IcmpResult r = echo->sendEcho(request);
            // With no answer, JSON gets a probe of nulls and the line gets " *"; the row keeps no
            // time for that probe.
            if (r.count == 0) {
                probes.append(QJsonObject{{QStringLiteral("address"), QJsonValue()},
                                          {QStringLiteral("rtt_ms"), QJsonValue()},
                                          {QStringLiteral("icmp_type"), QJsonValue()}});
                line += QStringLiteral(" *");
                continue;
            }
            const QString from = Platform::answerAddress(r);
            QJsonObject probe{{QStringLiteral("address"), from},
                              {QStringLiteral("rtt_ms"), msValue(r.rttUs)},
                              {QStringLiteral("icmp_type"), r.type},
                              {QStringLiteral("icmp_code"), r.code}};
            // An address is printed only when it differs from the last one shown on this line, as
            // traceroute does, so three answers from one router print it once.
            if (from != lastShown) {
                line += QLatin1Char(' ') + from;
                lastShown = from;
            }
            line += QStringLiteral("  ") + msText(r.rttUs / 1000.0) + QStringLiteral(" ms");
            // A destination unreachable ends the trace without counting as reached; only an echo
            // reply sets reached.
            if (isUnreachable(r)) {
                const QString mark = UnreachableMark(r);
                if (!mark.isEmpty()) {
                    probe.insert(QStringLiteral("mark"), mark);
                    line += QLatin1Char(' ') + mark;
                }
                ended = true;
            } else if (ProbeOutcome(r) == TProbeOutcome::Reply) {
                reached = true;
                ended = true;
            }
            probes.append(probe);
            // The row keeps whole milliseconds and the answering address in its family's field; a
            // later probe of the same hop overwrites an earlier probe's address.
            row.Ping[j] = qint32(std::lround(r.rttUs / 1000.0));
            row.Answered = true;
            (r.ipv6 ? row.ResultIPv6 : row.ResultIPv4) = from;
        }
        if (o.Json) {
            hops.append(QJsonObject{{QStringLiteral("hop"), hop}, {QStringLiteral("probes"), probes}});
        } else {
            out << line << '\n';
            out.flush();
        }
        if (!o.Output.isEmpty()) {
            // The row is named by the address kept for the destination's family, reverse-resolved
            // only when the hop answered; an empty name leaves the bare address.
            const QString address = destination.isIPv6() ? row.ResultIPv6 : row.ResultIPv4;
            const QString name = row.Answered ? IPAddrToName(address) : QString();
            row.ResultAddress = name.isEmpty() ? address : name;
            AddHopToTable(*tables.TraceData, row, QDateTime::currentDateTime());
        }
    }
    if (o.Json) {
        out << QJsonDocument(QJsonObject{{QStringLiteral("host"), o.TraceHost},
                                         {familyKey(destination), destination.text()},
                                         {QStringLiteral("max_hops"), o.MaxHops},
                                         {QStringLiteral("reached"), reached},
                                         {QStringLiteral("hops"), hops}})
                   .toJson(QJsonDocument::Indented);
        out.flush();
    }
    if (!o.Output.isEmpty()) {
        QString error;
        if (!tables.SaveTraceResults(o.Output, &error)) {
            err << "OrvikPing: " << error << '\n';
            return HeadlessBadArguments;
        }
    }
    // The status tells whether the target itself answered, even when Ctrl+C cut the trace short.
    return reached ? HeadlessReplied : HeadlessNoReply;
}

int RunHeadlessRouteMonitor(const THeadlessOptions &o, QTextStream &out, QTextStream &err,
                            const std::atomic_bool &interrupted)
{
    const HostAddress::Resolved host = ResolveTarget(o.TraceHost, o);
    if (!host.ok) {
        err << cannotResolve(o.TraceHost, host);
        return HeadlessBadArguments;
    }
    const HostAddress::Address &destination = host.address;
    const QString destinationText = destination.text();
    TRouteOptions options;
    options.Cycles = o.Cycles;
    options.IntervalMs = o.Settings.Interval;
    options.TimeoutMs = o.Settings.TimeOut;
    options.MaxHops = o.MaxHops;
    options.Size = o.Settings.BufferSize;
    // The monitor probes the path for o.Cycles cycles by itself; this thread only collects its
    // probes until Done.
    TRouteMonitor monitor(destination, options);
    if (!monitor.Failure().isEmpty()) {
        err << "OrvikPing: " << monitor.Failure() << '\n';
        return HeadlessBadArguments;
    }
    if (!o.Json) {
        out << QStringLiteral("route monitor to %1 (%2), %3 cycles, %4 hops max")
                   .arg(o.TraceHost, destinationText)
                   .arg(o.Cycles)
                   .arg(o.MaxHops)
            << '\n';
        out.flush();
    }

    TRouteStats stats;
    RouteMonitorFile::TRun run; // its timelines, for --output
    QJsonArray samples;
    std::vector<TRouteProbe> probes;
    bool stopped = false;
    while (!monitor.Done()) {
        // Stop is requested only once. The loop keeps taking probes until the monitor reports
        // Done, so probes it still hands over are counted.
        if (interrupted.load() && !stopped) {
            monitor.Stop();
            stopped = true;
        }
        monitor.TakeProbes(&probes, 100);
        for (const TRouteProbe &p : probes) {
            // A probe that stats.Add refuses is also left out of the timelines and samples, so all
            // three describe the same probes.
            if (!stats.Add(p))
                continue;
            // Timelines are indexed by TTL - 1 and grow as deeper hops appear. Each point is the
            // cycle with its RTT in ms, or -1 for no answer.
            if (int(run.Timelines.size()) < p.Ttl)
                run.Timelines.resize(size_t(p.Ttl));
            run.Timelines[size_t(p.Ttl - 1)].append(QPointF(p.Cycle, p.Answered() ? p.RttMs() : -1.0));
            if (!o.Samples)
                continue;
            samples.append(QJsonObject{{QStringLiteral("cycle"), p.Cycle},
                                       {QStringLiteral("hop"), p.Ttl},
                                       {QStringLiteral("sent_ms"), p.SentMs},
                                       {QStringLiteral("address"), p.Answered() ? QJsonValue(Platform::answerAddress(p.Result)) : QJsonValue()},
                                       {QStringLiteral("rtt_ms"), p.Answered() ? msValue(p.Result.rttUs) : QJsonValue()}});
        }
    }

    const QList<THopStats> hops = stats.Hops();
    QJsonArray hopsJson;
    // The header widths match the rows below: 15 columns for the address, 24 for the name, 6 for
    // loss and counts, 8 for times.
    if (!o.Json)
        out << QStringLiteral("%1  %2 %3 %4 %5 %6 %7 %8 %9 %10 %11 %12\n")
                   .arg(QStringLiteral("Hop"), QStringLiteral("Address").leftJustified(15),
                        QStringLiteral("Name").leftJustified(24), QStringLiteral("Loss%").rightJustified(6),
                        QStringLiteral("Sent").rightJustified(6), QStringLiteral("Recv").rightJustified(6),
                        QStringLiteral("Last").rightJustified(8), QStringLiteral("Avg").rightJustified(8),
                        QStringLiteral("Best").rightJustified(8), QStringLiteral("Worst").rightJustified(8))
                   .arg(QStringLiteral("StDev").rightJustified(8), QStringLiteral("Jitter").rightJustified(8));
    for (const THopStats &h : hops) {
        QStringList names;
        for (const QString &address : h.Addresses)
            names << IPAddrToName(address);
        // Names are collected in both modes because the --output file uses them.
        run.Names << names.join(QStringLiteral(", "));
        if (o.Json) {
            QJsonArray addresses;
            for (int i = 0; i < h.Addresses.size(); ++i)
                addresses.append(QJsonObject{{QStringLiteral("address"), h.Addresses.at(i)},
                                             {QStringLiteral("name"), names.at(i)}});
            hopsJson.append(QJsonObject{{QStringLiteral("hop"), h.Hop},
                                        {QStringLiteral("addresses"), addresses},
                                        {QStringLiteral("loss_percent"), h.LossPercent()},
                                        {QStringLiteral("sent"), h.Sent},
                                        {QStringLiteral("received"), h.Received},
                                        {QStringLiteral("last_ms"), h.Last},
                                        {QStringLiteral("avg_ms"), h.Avg()},
                                        {QStringLiteral("best_ms"), h.Best},
                                        {QStringLiteral("worst_ms"), h.Worst},
                                        {QStringLiteral("stdev_ms"), h.StDev()},
                                        {QStringLiteral("jitter_ms"), h.Jitter()}});
            continue;
        }
        // One row per hop; a hop's further addresses on lines of their own.
        const auto ms = [](double v) { return msText(v).rightJustified(8); };
        out << QStringLiteral("%1. %2 %3 %4 %5 %6 %7 %8 %9 %10 %11 %12\n")
                   .arg(h.Hop, 2)
                   .arg(h.Addresses.value(0, QStringLiteral("???")).leftJustified(15),
                        names.value(0).leftJustified(24),
                        (QString::number(h.LossPercent(), 'f', 1) + QLatin1Char('%')).rightJustified(6),
                        QString::number(h.Sent).rightJustified(6), QString::number(h.Received).rightJustified(6),
                        ms(h.Last), ms(h.Avg()), ms(h.Best))
                   .arg(ms(h.Worst), ms(h.StDev()), ms(h.Jitter()));
        for (int i = 1; i < h.Addresses.size(); ++i)
            out << QStringLiteral("    %1 %2\n").arg(h.Addresses.at(i).leftJustified(15), names.at(i));
    }
    if (o.Json) {
        QJsonObject document{{QStringLiteral("host"), o.TraceHost},
                             {familyKey(destination), destinationText},
                             {QStringLiteral("cycles"), o.Cycles},
                             {QStringLiteral("interval_ms"), o.Settings.Interval},
                             {QStringLiteral("reached"), stats.Reached()},
                             {QStringLiteral("hops"), hopsJson}};
        if (o.Samples) {
            // Probes of hops beyond a path that became shorter are not in the
            // hop table: the samples list the same probes as the table counts.
            QJsonArray kept;
            for (const QJsonValue &sample : samples)
                if (sample.toObject().value(QStringLiteral("hop")).toInt() <= hops.size())
                    kept.append(sample);
            document.insert(QStringLiteral("samples"), kept);
        }
        out << QJsonDocument(document).toJson(QJsonDocument::Indented);
    }
    out.flush();
    if (!o.Output.isEmpty()) {
        run.Hops = hops;
        run.Timelines.resize(size_t(hops.size())); // hops beyond a shortened path are gone
        QString error;
        if (!RouteMonitorFile::Write(run, o.Output, &error)) {
            err << "OrvikPing: " << o.Output << ": " << error << '\n';
            return HeadlessBadArguments;
        }
    }
    // HeadlessReplied is returned only when the statistics mark the destination as reached.
    return stats.Reached() ? HeadlessReplied : HeadlessNoReply;
}
