#include "platform/WhoisClient.h"

#include <QElapsedTimer>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace Platform {

namespace {

// Longest single wait, so that a cancel request is seen soon.
constexpr int PollSliceMs = 100;

class Socket {
public:
    explicit Socket(int fd) : m_fd(fd) {}
    ~Socket()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Socket(const Socket &) = delete;
    Socket &operator=(const Socket &) = delete;
    int fd() const { return m_fd; }

private:
    int m_fd;
};

bool cancelled(const WhoisLimits &limits)
{
    return limits.cancel && limits.cancel->load();
}

enum class Wait { Ready, TimedOut, Cancelled, Failed };

// Waits for events on fd until deadlineMs of clock, in short slices.
Wait waitFor(int fd, short events, const QElapsedTimer &clock, qint64 deadlineMs, const WhoisLimits &limits)
{
    for (;;) {
        if (cancelled(limits))
            return Wait::Cancelled;
        const qint64 left = deadlineMs - clock.elapsed();
        if (left <= 0)
            return Wait::TimedOut;
        pollfd p{fd, events, 0};
        const int n = ::poll(&p, 1, int(qMin<qint64>(left, PollSliceMs)));
        if (n > 0)
            return Wait::Ready;
        if (n < 0 && errno != EINTR)
            return Wait::Failed;
    }
}

QString errnoText(int e)
{
    return QString::fromLocal8Bit(std::strerror(e));
}

} // namespace

bool splitWhoisServer(const QString &server, QString *host, quint16 *port)
{
    const QString s = server.trimmed();
    QString h = s;
    QString p;
    if (s.startsWith(QLatin1Char('['))) {
        const int close = s.indexOf(QLatin1Char(']'));
        if (close < 0)
            return false;
        h = s.mid(1, close - 1);
        const QString rest = s.mid(close + 1);
        if (!rest.isEmpty()) {
            if (!rest.startsWith(QLatin1Char(':')))
                return false;
            p = rest.mid(1);
        }
    } else if (const int colon = s.lastIndexOf(QLatin1Char(':')); colon >= 0) {
        h = s.left(colon);
        p = s.mid(colon + 1);
    }
    if (h.isEmpty())
        return false;
    quint16 number = 43;
    if (!p.isNull()) {
        bool ok = false;
        const uint v = p.toUInt(&ok);
        if (!ok || v == 0 || v > 65535)
            return false;
        number = quint16(v);
    }
    *host = h;
    *port = number;
    return true;
}

WhoisReply whoisQuery(const QString &server, const QByteArray &query, const WhoisLimits &limits)
{
    WhoisReply reply;
    QString host;
    quint16 port = 0;
    if (!splitWhoisServer(server, &host, &port)) {
        reply.error = QStringLiteral("\"%1\" is not a whois server name.").arg(server);
        return reply;
    }
    const QString where = QStringLiteral("%1 port %2").arg(host).arg(port);
    QElapsedTimer clock;
    clock.start();

    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo *found = nullptr;
    const int gai = ::getaddrinfo(host.toUtf8().constData(), QByteArray::number(port).constData(), &hints, &found);
    if (gai != 0) {
        reply.error = QStringLiteral("The whois server %1 could not be found: %2.")
                          .arg(host, QString::fromLocal8Bit(::gai_strerror(gai)));
        return reply;
    }

    // The first address of the server that accepts the connection.
    const qint64 connectDeadline = qMin<qint64>(limits.connectTimeoutMs, limits.totalTimeoutMs);
    int connected = -1;
    QString lastError;
    for (addrinfo *a = found; a && connected < 0; a = a->ai_next) {
        const int fd = ::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
        if (fd < 0) {
            lastError = errnoText(errno);
            continue;
        }
        if (::connect(fd, a->ai_addr, a->ai_addrlen) == 0) {
            connected = fd;
            break;
        }
        if (errno != EINPROGRESS) {
            lastError = errnoText(errno);
            ::close(fd);
            continue;
        }
        const Wait w = waitFor(fd, POLLOUT, clock, connectDeadline, limits);
        int soError = 0;
        socklen_t len = sizeof soError;
        if (w == Wait::Ready && ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &soError, &len) == 0 && soError == 0) {
            connected = fd;
            break;
        }
        ::close(fd);
        if (w == Wait::Cancelled) {
            ::freeaddrinfo(found);
            reply.error = QStringLiteral("The whois query was cancelled.");
            return reply;
        }
        lastError = w == Wait::TimedOut ? QStringLiteral("no connection within %1 ms").arg(connectDeadline)
                                        : errnoText(soError ? soError : errno);
    }
    ::freeaddrinfo(found);
    if (connected < 0) {
        reply.error = QStringLiteral("Could not connect to the whois server %1: %2.").arg(where, lastError);
        return reply;
    }
    const Socket socket(connected);

    const auto stopped = [&](Wait w) {
        reply.error = w == Wait::Cancelled ? QStringLiteral("The whois query was cancelled.")
                      : w == Wait::TimedOut
                          ? QStringLiteral("The whois server %1 did not finish its answer within %2 ms.")
                                .arg(where).arg(limits.totalTimeoutMs)
                          : QStringLiteral("Waiting for the whois server %1 failed: %2.").arg(where, errnoText(errno));
        reply.answer.clear();
        return reply;
    };

    for (qsizetype sent = 0; sent < query.size();) {
        const Wait w = waitFor(socket.fd(), POLLOUT, clock, limits.totalTimeoutMs, limits);
        if (w != Wait::Ready)
            return stopped(w);
        const ssize_t n = ::send(socket.fd(), query.constData() + sent, size_t(query.size() - sent), MSG_NOSIGNAL);
        if (n < 0 && errno != EAGAIN && errno != EINTR) {
            reply.error = QStringLiteral("The query could not be sent to the whois server %1: %2.")
                              .arg(where, errnoText(errno));
            return reply;
        }
        if (n > 0)
            sent += n;
    }

    const qint64 cap = qMax<qint64>(0, limits.maxAnswerBytes);
    char buffer[16384];
    for (;;) {
        const Wait w = waitFor(socket.fd(), POLLIN, clock, limits.totalTimeoutMs, limits);
        if (w != Wait::Ready)
            return stopped(w);
        const ssize_t n = ::recv(socket.fd(), buffer, sizeof buffer, 0);
        if (n == 0)
            break;
        if (n < 0) {
            if (errno == EAGAIN || errno == EINTR)
                continue;
            // A server that closes at once resets the connection the query came on.
            if (errno == ECONNRESET && reply.answer.isEmpty())
                break;
            reply.error = QStringLiteral("The connection to the whois server %1 failed: %2.")
                              .arg(where, errnoText(errno));
            reply.answer.clear();
            return reply;
        }
        const qint64 room = cap - reply.answer.size();
        reply.answer.append(buffer, qsizetype(qMin<qint64>(n, room)));
        if (n > room) {
            // The rest is not read: the connection is closed here.
            reply.truncated = true;
            break;
        }
    }
    if (reply.answer.isEmpty()) {
        reply.error = QStringLiteral("The whois server %1 closed the connection without an answer.").arg(where);
        return reply;
    }
    reply.ok = true;
    return reply;
}

} // namespace Platform
