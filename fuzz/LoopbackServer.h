#pragma once
// A server on 127.0.0.1 for the fuzz targets of network answers: it serves
// one connection at a time from a script of turns, the first sent when the
// client connects (empty: nothing), each next one when a request of the
// client has arrived whole (ended by the request end), and closes the
// connection after the last turn. Every wait is bounded by a second.
#include <QByteArray>
#include <QList>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace Fuzz {

class TLoopbackServer {
public:
    TLoopbackServer()
    {
        m_listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (m_listener < 0 || bind(m_listener, reinterpret_cast<sockaddr *>(&address), length) != 0
            || listen(m_listener, 4) != 0 || getsockname(m_listener, reinterpret_cast<sockaddr *>(&address), &length) != 0)
            Fail("the loopback server cannot listen");
        m_port = ntohs(address.sin_port);
    }
    ~TLoopbackServer() { close(m_listener); }
    quint16 Port() const { return m_port; }

    // Serves the script on a thread of its own until Join.
    void Start(QList<QByteArray> turns, QByteArray requestEnd)
    {
        m_thread = std::thread([this, turns = std::move(turns), requestEnd = std::move(requestEnd)] {
            serve(turns, requestEnd);
        });
    }
    void Join() { m_thread.join(); }

private:
    bool wait(int fd) const
    {
        pollfd p{fd, POLLIN, 0};
        return poll(&p, 1, 1000) == 1;
    }

    void serve(const QList<QByteArray> &turns, const QByteArray &requestEnd)
    {
        if (!wait(m_listener))
            return;
        const int fd = accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            return;
        QByteArray received;
        for (qsizetype turn = 0; turn < turns.size(); ++turn) {
            if (turn > 0) {
                // Up to the end of the client's next request.
                qsizetype end;
                while ((end = received.indexOf(requestEnd)) < 0) {
                    char buffer[4096];
                    const ssize_t n = wait(fd) ? recv(fd, buffer, sizeof buffer, 0) : -1;
                    if (n <= 0) {
                        close(fd);
                        return;
                    }
                    received.append(buffer, n);
                }
                received.remove(0, end + requestEnd.size());
            }
            const QByteArray &bytes = turns.at(turn);
            for (qsizetype sent = 0; sent < bytes.size();) {
                const ssize_t n = send(fd, bytes.constData() + sent, size_t(bytes.size() - sent), MSG_NOSIGNAL);
                if (n <= 0)
                    break;
                sent += n;
            }
        }
        shutdown(fd, SHUT_WR);
        // What the client still sends (its goodbye) is read and dropped.
        char buffer[4096];
        while (wait(fd) && recv(fd, buffer, sizeof buffer, 0) > 0) {
        }
        close(fd);
    }

    int m_listener = -1;
    quint16 m_port = 0;
    std::thread m_thread;
};

} // namespace Fuzz
