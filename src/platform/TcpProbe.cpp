#include "platform/TcpProbe.h"

#include <QElapsedTimer>

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace Platform {

namespace {

// The probes of every port to one address: to is the address (any family)
// with its port left for each probe to set; unusable addresses fail every
// probe with EADDRNOTAVAIL.
QVector<TcpProbeResult> probePorts(const sockaddr_storage &to, socklen_t toLength, bool usable,
                                   const QVector<quint16> &ports, int timeoutMs, const std::atomic_bool *cancel)
{
    QVector<TcpProbeResult> results(ports.size());
    std::vector<int> fds(size_t(ports.size()), -1);
    // Indexes of the probes still waiting for their outcome.
    std::vector<int> waiting;
    waiting.reserve(fds.size());

    const auto finish = [&](int i, int error) {
        ::close(fds[size_t(i)]);
        fds[size_t(i)] = -1;
        results[i].open = error == 0;
        results[i].error = error;
    };

    for (int i = 0; i < ports.size(); ++i) {
        if (!usable) {
            results[i].error = EADDRNOTAVAIL;
            continue;
        }
        const int fd = ::socket(to.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (fd < 0) {
            results[i].error = errno;
            continue;
        }
        fds[size_t(i)] = fd;
        sockaddr_storage aimed = to;
        // The port sits at the same place in both families' addresses.
        reinterpret_cast<sockaddr_in &>(aimed).sin_port = htons(ports[i]);
        if (::connect(fd, reinterpret_cast<const sockaddr *>(&aimed), toLength) == 0)
            finish(i, 0);
        else if (errno == EINPROGRESS)
            waiting.push_back(i);
        else
            finish(i, errno);
    }

    QElapsedTimer clock;
    clock.start();
    std::vector<pollfd> polls;
    while (!waiting.empty()) {
        if (cancel && cancel->load()) {
            for (int i : waiting) {
                finish(i, ECANCELED);
                results[i].cancelled = true;
            }
            break;
        }
        int slice = TcpProbePollSliceMs;
        if (timeoutMs > 0) {
            const qint64 left = timeoutMs - clock.elapsed();
            if (left <= 0) {
                for (int i : waiting) {
                    finish(i, ETIMEDOUT);
                    results[i].timedOut = true;
                }
                break;
            }
            slice = int(qMin<qint64>(left, slice));
        }
        polls.clear();
        for (int i : waiting)
            polls.push_back({fds[size_t(i)], POLLOUT, 0});
        const int n = ::poll(polls.data(), polls.size(), slice);
        if (n < 0 && errno != EINTR) {
            const int error = errno;
            for (int i : waiting)
                finish(i, error);
            break;
        }
        if (n <= 0)
            continue;
        std::vector<int> still;
        for (size_t k = 0; k < polls.size(); ++k) {
            const int i = waiting[k];
            if (polls[k].revents == 0) {
                still.push_back(i);
                continue;
            }
            int error = 0;
            socklen_t len = sizeof error;
            if (::getsockopt(fds[size_t(i)], SOL_SOCKET, SO_ERROR, &error, &len) < 0)
                error = errno;
            finish(i, error);
        }
        waiting.swap(still);
    }
    return results;
}

} // namespace

QVector<TcpProbeResult> tcpProbePorts(quint32 address, const QVector<quint16> &ports, int timeoutMs,
                                      const std::atomic_bool *cancel)
{
    sockaddr_storage to{};
    auto &v4 = reinterpret_cast<sockaddr_in &>(to);
    v4.sin_family = AF_INET;
    v4.sin_addr.s_addr = htonl(address);
    return probePorts(to, sizeof(sockaddr_in), address != 0, ports, timeoutMs, cancel);
}

QVector<TcpProbeResult> tcpProbePorts6(const Ip6Address &address, quint32 scopeId, const QVector<quint16> &ports,
                                       int timeoutMs, const std::atomic_bool *cancel)
{
    sockaddr_storage to{};
    auto &v6 = reinterpret_cast<sockaddr_in6 &>(to);
    v6.sin6_family = AF_INET6;
    std::memcpy(v6.sin6_addr.s6_addr, address.data(), address.size());
    v6.sin6_scope_id = scopeId;
    const bool unspecified = std::all_of(address.begin(), address.end(), [](uint8_t b) { return b == 0; });
    return probePorts(to, sizeof(sockaddr_in6), !unspecified, ports, timeoutMs, cancel);
}

TcpProbeResult tcpProbe(quint32 address, quint16 port, int timeoutMs, const std::atomic_bool *cancel)
{
    return tcpProbePorts(address, {port}, timeoutMs, cancel).value(0);
}

} // namespace Platform
