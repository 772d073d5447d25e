/*
 * Runs the --serve mode. It opens a listening TCP socket from "[ADDRESS:]PORT", reads and resolves
 * the targets file, and hands the socket to an HTTP server thread. That thread answers /metrics
 * and a small index page from a TPingMetrics shared with the calling thread. The calling thread
 * meanwhile drives a ping fleet over the resolved targets and records each answer into that same
 * object, until the interrupt flag is raised. A raised reload flag drops the current fleet,
 * rereads the file and starts a fleet over the new list; a file that cannot be read keeps the old
 * targets.
 */
#include "app/HeadlessRuns.h"

#include "app/HttpServer.h"
#include "app/PingFleet.h"
#include "app/PingMetrics.h"
#include "app/TargetsFile.h"
#include "platform/NameService.h"

#include <QRegularExpression>

#include <arpa/inet.h>
#include <cerrno>
#include <climits>
#include <cstring>
#include <netinet/in.h>
#include <thread>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// "[ADDR:]PORT" to a listening TCP socket; -1 with *error when it cannot be.
int listenOn(const QString &text, sockaddr_in *bound, QString *error)
{
    // Only a dotted-quad IPv4 address may stand before the colon. The port is one to five digits,
    // so "99999" matches and is turned away by the range check below.
    static const QRegularExpression form(QStringLiteral("^(?:(\\d+\\.\\d+\\.\\d+\\.\\d+):)?(\\d{1,5})$"));
    const QRegularExpressionMatch m = form.match(text);
    std::optional<quint32> address;
    if (m.hasMatch())
        address = m.captured(1).isEmpty() ? INADDR_LOOPBACK : Platform::parseIPv4(m.captured(1));
    const int port = m.captured(2).toInt();
    if (!address || port > 65535) {
        *error = QStringLiteral("--serve takes [ADDRESS:]PORT, an IPv4 address and a port up to 65535: %1").arg(text);
        return -1;
    }
    const quint32 host = *address;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(host);
    a.sin_port = htons(quint16(port));
    // SO_REUSEADDR lets a restarted exporter bind the same port again. Whichever step fails, the
    // socket is closed and errno from that step is reported.
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int on = 1;
    // getsockname writes the port actually bound into *bound, so with port 0 the system chooses
    // one and the caller can still print it.
    socklen_t length = sizeof *bound;
    if (fd < 0 || setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0
        || bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0 || listen(fd, 128) != 0
        || getsockname(fd, reinterpret_cast<sockaddr *>(bound), &length) != 0) {
        *error = QStringLiteral("cannot listen on %1:%2: %3")
                     .arg(Platform::ipv4ToText(host))
                     .arg(port)
                     .arg(QString::fromLocal8Bit(std::strerror(errno)));
        if (fd >= 0)
            ::close(fd);
        return -1;
    }
    return fd;
}

// Runs on the HTTP server's thread.
THttpAnswer serve(const TPingMetrics &metrics, const THttpRequest &request)
{
    // Methods other than GET and HEAD get 405, and unknown paths get 404, both as plain text.
    const QByteArray text = "text/plain; charset=utf-8";
    if (request.Method != "GET" && request.Method != "HEAD")
        return {405, "Only GET is served.\n", text};
    if (request.Path == "/metrics") {
        // A client whose Accept names OpenMetrics gets that exposition format; any other client
        // gets the classic text format 0.0.4.
        const bool openMetrics = request.Accept.contains("application/openmetrics-text");
        return {200, metrics.Exposition(openMetrics),
                openMetrics ? "application/openmetrics-text; version=1.0.0; charset=utf-8"
                            : "text/plain; version=0.0.4; charset=utf-8"};
    }
    if (request.Path == "/") {
        QString page = QStringLiteral("<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>Orvik Ping exporter</title></head>\n"
                                      "<body><h1>Orvik Ping exporter</h1>\n<p><a href=\"/metrics\">Metrics</a></p>\n<h2>Targets</h2>\n<ul>\n");
        // Target names are HTML-escaped because they come from the targets file as written.
        for (const QString &target : metrics.Targets())
            page += QStringLiteral("<li>") + target.toHtmlEscaped() + QStringLiteral("</li>\n");
        page += QStringLiteral("</ul>\n</body></html>\n");
        return {200, page.toUtf8(), "text/html; charset=utf-8"};
    }
    return {404, "Not found.\n", text};
}

// The targets of the file, resolved (-4 / -6 as for --ping); what cannot be
// used is reported and left out.
QList<std::pair<QString, QString>> loadTargets(const THeadlessOptions &o, QTextStream &err, bool *readable)
{
    const QString &file = o.TargetsFile;
    TTargetsFile targets;
    QString error;
    *readable = ReadTargetsFile(file, &targets, &error);
    if (!*readable) {
        err << "OrvikPing: --targets " << error << '\n';
        err.flush();
        return {};
    }
    for (const QString &problem : std::as_const(targets.Problems))
        err << "OrvikPing: --targets " << problem << " (skipped)\n";
    QList<std::pair<QString, QString>> resolved;
    for (const QString &host : std::as_const(targets.Hosts)) {
        const HostAddress::Resolved entry = ResolveTarget(host, o);
        // Each pair is the name as written and its resolved address as text. The fleet is built
        // from the address, and the metrics are labelled with the name.
        if (entry.ok)
            resolved.append({host, entry.address.text()});
        else
            err << "OrvikPing: cannot resolve " << host << ": " << entry.error << " (skipped)\n";
    }
    err.flush();
    return resolved;
}

} // namespace

int RunHeadlessExporter(const THeadlessOptions &o, QTextStream &out, QTextStream &err,
                        const std::atomic_bool &interrupted, std::atomic_bool *reload)
{
    QString error;
    sockaddr_in bound{};
    const int fd = listenOn(o.Serve, &bound, &error);
    if (fd < 0) {
        err << "OrvikPing: " << error << '\n';
        return HeadlessBadArguments;
    }
    bool readable = false;
    QList<std::pair<QString, QString>> targets = loadTargets(o, err, &readable);
    // A targets file that cannot be read at start ends the run. A reload that cannot read it keeps
    // the previous targets instead.
    if (!readable) {
        ::close(fd);
        return HeadlessBadArguments;
    }
    TPingMetrics metrics;
    metrics.SetTargets(targets);
    const std::unique_ptr<THttpServer> server =
        THttpServer::Start(fd, [&metrics](const THttpRequest &r) { return serve(metrics, r); }, &error);
    if (!server) {
        err << "OrvikPing: " << error << ".\n";
        return HeadlessBadArguments;
    }
    // Address and port are taken from the bound socket, so a requested port 0 prints the port the
    // system chose.
    out << "Serving http://" << Platform::ipv4ToText(ntohl(bound.sin_addr.s_addr)) << ':' << ntohs(bound.sin_port)
        << "/metrics for " << targets.size() << " targets\n";
    out.flush();

    TFleetOptions fleetOptions;
    // INT_MAX probes per target keeps the fleet probing until an interrupt or a reload drops it,
    // rather than letting it finish.
    fleetOptions.Count = INT_MAX;
    fleetOptions.IntervalMs = o.Settings.Interval;
    fleetOptions.TimeoutMs = o.Settings.TimeOut;
    fleetOptions.Size = o.Settings.BufferSize;
    fleetOptions.Ttl = o.Settings.TTL;
    int status = HeadlessReplied;
    while (!interrupted.load()) {
        QList<HostAddress::Address> addresses;
        // Addresses are listed in the order of targets, so a probe's Host index finds its name in
        // targets below. This still holds after a reload because the fleet is rebuilt from the new
        // list.
        for (const auto &target : std::as_const(targets))
            addresses << HostAddress::parseHost(target.second).address;
        TPingFleet fleet(addresses, fleetOptions);
        if (!fleet.Failure().isEmpty()) {
            err << "OrvikPing: " << fleet.Failure() << '\n';
            status = HeadlessBadArguments;
            break;
        }
        // Answers are taken in slices of at most 100 ms, so both flags are checked several times a
        // second.
        while (!interrupted.load() && !(reload && reload->load())) {
            std::vector<TFleetProbe> answers;
            fleet.TakeAnswers(&answers, 100);
            for (const TFleetProbe &p : answers)
                metrics.Record(targets.at(p.Host).first, p.Result);
            if (fleet.Done()) // no targets: nothing to wait for
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        // exchange clears the flag, so the next fleet's loop runs until the next SIGHUP.
        if (reload && reload->exchange(false)) {
            const QList<std::pair<QString, QString>> next = loadTargets(o, err, &readable);
            if (readable) {
                targets = next;
                metrics.SetTargets(targets);
                out << "Targets read again: " << targets.size() << '\n';
                out.flush();
            }
        }
    }
    return status;
}
