// A small HTTP(S) server for tests: answers requests from a table of canned
// routes and records every request it receives.
//
//   orvik-stub-http --routes FILE [--log FILE] [--port N] [--cert PEM --key PEM]
//                   [--lifetime SECONDS]
//
// Listens on 127.0.0.1 only (port 0: a free one) and prints "listening PORT"
// on its first output line. With --cert and --key it speaks TLS only. It ends
// by itself after --lifetime seconds (default 600), and at once when the
// process that started it has gone (a crashed test leaves no server behind
// holding the test runner's pipes).
//
// Routes file (JSON): {"routes": [ROUTE, ...]}; the first route that matches a
// request answers it, no match gives 404. A ROUTE has
//   "path": exact path (without the query)  or  "match": regular expression
//           over path and query;
//   "status" (200), "type" (Content-Type, "text/xml; charset=utf-8"),
//   "body" (text) or "file" (a file's bytes), "repeat" (body times n),
//   "delay" (ms before answering), "headers" ({"Name": "value"}).
// Log file: one JSON object per request (method, target, headers), appended
// before the answer is sent.
#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QRegularExpression>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <cstdio>
#include <unistd.h>

namespace {

struct Route {
    QString path;
    QRegularExpression match;
    int status = 200;
    QByteArray type = "text/xml; charset=utf-8";
    QByteArray body;
    int delay = 0;
    QList<QPair<QByteArray, QByteArray>> headers;
};

QList<Route> routes;
QString logFile;

[[noreturn]] void fail(const QString &why)
{
    std::fprintf(stderr, "orvik-stub-http: %s\n", qPrintable(why));
    std::exit(2);
}

void loadRoutes(const QString &fileName)
{
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        fail(QStringLiteral("cannot read %1").arg(fileName));
    QJsonParseError err;
    const QJsonDocument doc = QJsonDocument::fromJson(f.readAll(), &err);
    if (err.error != QJsonParseError::NoError)
        fail(QStringLiteral("%1: %2").arg(fileName, err.errorString()));
    for (const QJsonValue &v : doc.object().value(QLatin1String("routes")).toArray()) {
        const QJsonObject o = v.toObject();
        Route r;
        r.path = o.value(QLatin1String("path")).toString();
        if (o.contains(QLatin1String("match")))
            r.match = QRegularExpression(o.value(QLatin1String("match")).toString());
        r.status = o.value(QLatin1String("status")).toInt(200);
        if (o.contains(QLatin1String("type")))
            r.type = o.value(QLatin1String("type")).toString().toUtf8();
        if (o.contains(QLatin1String("file"))) {
            QFile body(o.value(QLatin1String("file")).toString());
            if (!body.open(QIODevice::ReadOnly))
                fail(QStringLiteral("cannot read %1").arg(body.fileName()));
            r.body = body.readAll();
        } else {
            r.body = o.value(QLatin1String("body")).toString().toUtf8();
        }
        r.body = r.body.repeated(qMax(1, o.value(QLatin1String("repeat")).toInt(1)));
        r.delay = o.value(QLatin1String("delay")).toInt(0);
        const QJsonObject h = o.value(QLatin1String("headers")).toObject();
        for (auto it = h.begin(); it != h.end(); ++it)
            r.headers.append({it.key().toUtf8(), it.value().toString().toUtf8()});
        routes.append(r);
    }
}

const Route *findRoute(const QString &target)
{
    const QString path = target.section(QLatin1Char('?'), 0, 0);
    for (const Route &r : routes) {
        if (!r.path.isEmpty() && r.path == path)
            return &r;
        if (r.match.pattern().size() && r.match.match(target).hasMatch())
            return &r;
    }
    return nullptr;
}

void logRequest(const QByteArray &method, const QByteArray &target, const QJsonObject &headers)
{
    if (logFile.isEmpty())
        return;
    QFile f(logFile);
    if (!f.open(QIODevice::Append))
        return;
    QJsonObject o{{QStringLiteral("method"), QString::fromLatin1(method)},
                  {QStringLiteral("target"), QString::fromUtf8(target)},
                  {QStringLiteral("headers"), headers}};
    f.write(QJsonDocument(o).toJson(QJsonDocument::Compact) + '\n');
}

void answer(QTcpSocket *socket, const Route *route)
{
    static const Route notFound = [] {
        Route r;
        r.status = 404;
        r.type = "text/plain";
        r.body = "not found";
        return r;
    }();
    const Route &r = route ? *route : notFound;
    QByteArray head = "HTTP/1.1 " + QByteArray::number(r.status) + ' '
        + (r.status < 300 ? "OK" : r.status < 400 ? "Moved" : r.status < 500 ? "Not Found" : "Server Error")
        + "\r\nContent-Type: " + r.type + "\r\nContent-Length: " + QByteArray::number(r.body.size())
        + "\r\nConnection: close\r\n";
    for (const auto &[name, value] : r.headers)
        head += name + ": " + value + "\r\n";
    head += "\r\n";
    const QPointer<QTcpSocket> guard(socket);
    auto send = [guard, head, body = r.body] {
        if (!guard)
            return;
        guard->write(head);
        guard->write(body);
        guard->disconnectFromHost();
    };
    if (r.delay > 0)
        QTimer::singleShot(r.delay, socket, send);
    else
        send();
}

void serve(QTcpSocket *socket)
{
    struct Request {
        QByteArray data;
        bool answered = false; // one request per connection
    };
    auto *buffer = new Request;
    QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    QObject::connect(socket, &QObject::destroyed, [buffer] { delete buffer; });
    auto onRead = [socket, buffer] {
        if (buffer->answered) {
            socket->readAll();
            return;
        }
        buffer->data.append(socket->readAll());
        const qsizetype end = buffer->data.indexOf("\r\n\r\n");
        if (end < 0) {
            if (buffer->data.size() > 64 * 1024)
                socket->abort();
            return;
        }
        const QList<QByteArray> lines = buffer->data.left(end).split('\n');
        const QList<QByteArray> request = lines.value(0).trimmed().split(' ');
        QJsonObject headers;
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const qsizetype colon = lines[i].indexOf(':');
            if (colon > 0)
                headers.insert(QString::fromLatin1(lines[i].left(colon).trimmed()),
                               QString::fromLatin1(lines[i].mid(colon + 1).trimmed()));
        }
        buffer->answered = true;
        const QByteArray method = request.value(0), target = request.value(1);
        logRequest(method, target, headers);
        answer(socket, findRoute(QString::fromUtf8(target)));
    };
    QObject::connect(socket, &QTcpSocket::readyRead, socket, onRead);
    if (socket->bytesAvailable() > 0)
        onRead();
}

} // namespace

int main(int argc, char **argv)
{
    // Taken first: the parent may go as soon as we say we listen.
    const pid_t parent = getppid();
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    auto option = [&](const char *name) {
        const qsizetype i = args.indexOf(QLatin1String(name));
        return i >= 0 && i + 1 < args.size() ? args[i + 1] : QString();
    };
    const QString routesFile = option("--routes");
    if (routesFile.isEmpty())
        fail(QStringLiteral("--routes FILE is required"));
    loadRoutes(routesFile);
    logFile = option("--log");
    const int lifetime = option("--lifetime").isEmpty() ? 600 : option("--lifetime").toInt();
    const QString cert = option("--cert"), key = option("--key");

    QTcpServer *server = nullptr;
    if (!cert.isEmpty()) {
        QFile c(cert), k(key);
        if (!c.open(QIODevice::ReadOnly) || !k.open(QIODevice::ReadOnly))
            fail(QStringLiteral("cannot read the certificate or key"));
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        const QList<QSslCertificate> chain = QSslCertificate::fromData(c.readAll(), QSsl::Pem);
        if (chain.isEmpty())
            fail(QStringLiteral("no certificate in %1").arg(cert));
        tls.setLocalCertificateChain(chain);
        tls.setPrivateKey(QSslKey(k.readAll(), QSsl::Rsa, QSsl::Pem));
        tls.setPeerVerifyMode(QSslSocket::VerifyNone);
        auto *ssl = new QSslServer(&app);
        ssl->setSslConfiguration(tls);
        server = ssl;
    } else {
        server = new QTcpServer(&app);
    }
    // A plain server tells of a connection by newConnection, the TLS one by
    // pendingConnectionAvailable once its handshake is done.
    const auto drain = [server] {
        while (QTcpSocket *s = server->nextPendingConnection())
            serve(s);
    };
    QObject::connect(server, &QTcpServer::newConnection, server, drain);
    QObject::connect(server, &QTcpServer::pendingConnectionAvailable, server, drain);
    if (!server->listen(QHostAddress::LocalHost, quint16(option("--port").toUInt())))
        fail(server->errorString());
    std::printf("listening %u\n", unsigned(server->serverPort()));
    std::fflush(stdout);
    QTimer::singleShot(lifetime * 1000, &app, &QCoreApplication::quit);
    // The parent is watched rather than asked to signal its death: that
    // signal comes when the thread that started us ends, not the process.
    auto *parentWatch = new QTimer(&app);
    QObject::connect(parentWatch, &QTimer::timeout, &app, [parent] {
        if (getppid() != parent)
            QCoreApplication::quit();
    });
    parentWatch->start(200);
    return app.exec();
}
