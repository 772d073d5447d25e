#pragma once
#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>

// What a client asked for: the method, the path and its Accept header.
struct THttpRequest {
    QByteArray Method;
    QByteArray Path;
    QByteArray Accept;
};

struct THttpAnswer {
    unsigned Status = 200;
    QByteArray Body;
    QByteArray Type; // Content-Type
};

// Answers a request; runs on the server's own thread.
using THttpHandler = std::function<THttpAnswer(const THttpRequest &)>;

// The server side of the module (HttpServerModule.cpp); ending it stops
// serving and closes the listening socket.
class THttpDaemon {
public:
    virtual ~THttpDaemon() = default;
};

// A small HTTP server for the exporter. A request body is never read; each
// client is bounded in time, memory and number (HttpServerModule.cpp). The
// server (libmicrohttpd, with GnuTLS behind it) lives in a module loaded when
// the first server starts, so the windows and the other command-line runs
// never load it.
class THttpServer {
public:
    // Serves the listening socket fd (taken over, closed when the server
    // ends) with handler; nullptr with the reason in *error when it cannot.
    static std::unique_ptr<THttpServer> Start(int fd, THttpHandler handler, QString *error);
    ~THttpServer();

private:
    THttpServer() = default;
    THttpHandler m_handler;
    std::unique_ptr<THttpDaemon> m_daemon; // ends before the handler
};
