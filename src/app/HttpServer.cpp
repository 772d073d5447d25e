/*
 * Starts the exporter's HTTP server through a start function looked up in a module loaded on
 * demand. It gives that function the listening socket and the handler kept inside the new server.
 */
#include "app/HttpServer.h"

#include "support/ModuleLoader.h"

#include <unistd.h>

namespace {
using StartFunction = THttpDaemon *(*)(int, const THttpHandler *);
}

std::unique_ptr<THttpServer> THttpServer::Start(int fd, THttpHandler handler, QString *error)
{
    QString why;
    // Static, so the module is looked up only on the first Start, and later calls reuse that
    // result.
    static const auto start =
        reinterpret_cast<StartFunction>(OrvikModuleEntry(QStringLiteral("orvik-httpserver.so"), "orvik_http_start", &why));
    if (!start) {
        ::close(fd);
        *error = QStringLiteral("the HTTP server is not available: %1").arg(why);
        return nullptr;
    }
    std::unique_ptr<THttpServer> server(new THttpServer);
    server->m_handler = std::move(handler);
    // The daemon keeps the address of m_handler, which stays put because the server is
    // heap-allocated and outlives its daemon.
    server->m_daemon.reset(start(fd, &server->m_handler));
    if (!server->m_daemon) {
        *error = QStringLiteral("the HTTP server did not start");
        return nullptr;
    }
    return server;
}

THttpServer::~THttpServer() = default;
