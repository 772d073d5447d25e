#pragma once
// A server on 127.0.0.1 for the fuzz targets of network answers: it serves
// one connection at a time from a script of turns, the first sent when the
// client connects (empty: nothing), each next one when a request of the
// client has arrived whole (ended by the request end), and closes the
// connection after the last turn; or it answers each request as a
// function of it says. Every wait is bounded by a second.
#include <QByteArray>
#include <QList>

#include <functional>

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

    // The answer to one request; when it sets *close, the connection is
    // closed after the answer.
    using TResponder = std::function<QByteArray(const QByteArray &request, bool *close)>;

    // Serves the script on a thread of its own until Join.
    void Start(QList<QByteArray> turns, QByteArray requestEnd)
    {
        Start(turns.value(0), [turns, n = qsizetype(1)](const QByteArray &, bool *close) mutable {
            *close = n + 1 >= turns.size();
            return turns.value(n++);
        }, std::move(requestEnd), turns.size() <= 1);
    }
    void Start(QByteArray greeting, TResponder responder, QByteArray requestEnd = "\n", bool closeAtOnce = false)
    {
        m_thread = std::thread([=, this] { serve(greeting, responder, requestEnd, closeAtOnce); });
    }
    void Join() { m_thread.join(); }

private:
    bool wait(int fd, int ms = 1000) const
    {
        pollfd p{fd, POLLIN, 0};
        return poll(&p, 1, ms) == 1;
    }

    void serve(const QByteArray &greeting, const TResponder &responder, const QByteArray &requestEnd, bool close)
    {
        if (!wait(m_listener))
            return;
        const int fd = accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            return;
        QByteArray received, answer = greeting;
        for (;;) {
            for (qsizetype sent = 0; sent < answer.size();) {
                const ssize_t n = send(fd, answer.constData() + sent, size_t(answer.size() - sent), MSG_NOSIGNAL);
                if (n <= 0)
                    break;
                sent += n;
            }
            if (close)
                break;
            // Up to the end of the client's next request.
            qsizetype end;
            while ((end = received.indexOf(requestEnd)) < 0) {
                char buffer[4096];
                const ssize_t n = wait(fd) ? recv(fd, buffer, sizeof buffer, 0) : -1;
                if (n <= 0) {
                    ::close(fd);
                    return;
                }
                received.append(buffer, n);
            }
            answer = responder(received.left(end), &close);
            received.remove(0, end + requestEnd.size());
        }
        shutdown(fd, SHUT_WR);
        // What the client still sends (its goodbye) is read and dropped; a
        // client that stays silent is not waited for.
        char buffer[4096];
        while (wait(fd, 20) && recv(fd, buffer, sizeof buffer, 0) > 0) {
        }
        ::close(fd);
    }

    int m_listener = -1;
    quint16 m_port = 0;
    std::thread m_thread;
};

// The one server of a target that needs only one, made on first use.
inline TLoopbackServer &SharedServer()
{
    static TLoopbackServer s;
    return s;
}

} // namespace Fuzz
