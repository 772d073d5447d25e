// The exporter's HTTP server on libmicrohttpd, built as a module of its own:
// libmicrohttpd brings GnuTLS and its libraries with it, which are loaded
// only when a server starts, not at every start of the program.
#include "app/HttpServer.h"

#include <microhttpd.h>
#include <unistd.h>

namespace {

// What one HTTP client may hold: a connection lives at most this long
// without traffic, its request head fits this much memory (a larger one is
// answered 431 and closed), and this many are served at once.
constexpr unsigned ConnectionTimeoutS = 5;
constexpr size_t ConnectionMemory = 32 * 1024;
constexpr unsigned MaxConnections = 256;

// Runs on the server's thread.
MHD_Result serve(void *context, MHD_Connection *connection, const char *url, const char *method, const char *,
                 const char *, size_t *uploadSize, void **)
{
    *uploadSize = 0; // a body is not read
    const char *accept = MHD_lookup_connection_value(connection, MHD_HEADER_KIND, MHD_HTTP_HEADER_ACCEPT);
    const THttpAnswer answer = (*static_cast<const THttpHandler *>(context))(
        THttpRequest{QByteArray(method), QByteArray(url), QByteArray(accept)});
    MHD_Response *response = MHD_create_response_from_buffer(
        size_t(answer.Body.size()), const_cast<char *>(answer.Body.constData()), MHD_RESPMEM_MUST_COPY);
    if (!response)
        return MHD_NO;
    MHD_add_response_header(response, MHD_HTTP_HEADER_CONTENT_TYPE, answer.Type.constData());
    const MHD_Result queued = MHD_queue_response(connection, answer.Status, response);
    MHD_destroy_response(response);
    return queued;
}

class TMicroHttpDaemon : public THttpDaemon {
public:
    explicit TMicroHttpDaemon(MHD_Daemon *daemon) : m_daemon(daemon) {}
    ~TMicroHttpDaemon() override { MHD_stop_daemon(m_daemon); } // closes the listening socket too

private:
    MHD_Daemon *m_daemon;
};

} // namespace

extern "C" __attribute__((visibility("default"))) THttpDaemon *orvik_http_start(int fd, const THttpHandler *handler)
{
    MHD_Daemon *daemon = MHD_start_daemon(
        MHD_USE_INTERNAL_POLLING_THREAD | MHD_USE_EPOLL, 0, nullptr, nullptr, &serve, const_cast<THttpHandler *>(handler),
        MHD_OPTION_LISTEN_SOCKET, fd, MHD_OPTION_CONNECTION_TIMEOUT, ConnectionTimeoutS,
        MHD_OPTION_CONNECTION_MEMORY_LIMIT, ConnectionMemory, MHD_OPTION_CONNECTION_LIMIT, MaxConnections,
        MHD_OPTION_END);
    if (!daemon) {
        ::close(fd);
        return nullptr;
    }
    return new TMicroHttpDaemon(daemon);
}
