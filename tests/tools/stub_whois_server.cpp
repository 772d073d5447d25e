// A small whois server for tests (RFC 3912: one query line, the answer, the
// server closes):
//
//   orvik-stub-whois --mode MODE [--file FILE] [--bytes N] [--log FILE]
//                    [--lifetime SECONDS]
//
// Listens on 127.0.0.1 only, on a free port, and prints "listening PORT" on
// its first output line. Modes:
//   answer  reads the query line, sends FILE's bytes, closes;
//   silent  reads the query line and never answers or closes;
//   flood   reads the query line, sends N bytes of record lines, closes;
//   close   closes every connection as soon as it is accepted.
// Log file: every query line received, as hex, one a line. It ends by
// itself after --lifetime seconds (default 600).
#include <QCoreApplication>
#include <QFile>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <cstdio>

namespace {

QString mode;
QByteArray fileBytes;
qint64 floodBytes = 0;
QString logFile;

[[noreturn]] void fail(const QString &why)
{
    std::fprintf(stderr, "orvik-stub-whois: %s\n", qPrintable(why));
    std::exit(2);
}

void logQuery(const QByteArray &line)
{
    QFile f(logFile);
    if (!logFile.isEmpty() && f.open(QIODevice::Append))
        f.write(line.toHex() + '\n');
}

// Sends record lines up to floodBytes, as fast as the peer reads them.
void flood(QTcpSocket *socket)
{
    static const QByteArray chunk = QByteArray("remarks:        flooding line of a very long record\n").repeated(1024);
    auto *sent = new qint64(0);
    QObject::connect(socket, &QObject::destroyed, [sent] { delete sent; });
    auto more = [socket, sent] {
        if (socket->bytesToWrite() > 256 * 1024)
            return;
        if (*sent >= floodBytes) {
            socket->disconnectFromHost();
            return;
        }
        const qint64 n = qMin<qint64>(chunk.size(), floodBytes - *sent);
        socket->write(chunk.constData(), n);
        *sent += n;
    };
    QObject::connect(socket, &QTcpSocket::bytesWritten, socket, more);
    more();
}

void serve(QTcpSocket *socket)
{
    QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    if (mode == QLatin1String("close")) {
        socket->disconnectFromHost();
        return;
    }
    auto *query = new QByteArray;
    QObject::connect(socket, &QObject::destroyed, [query] { delete query; });
    auto onRead = [socket, query] {
        if (query->endsWith('\n')) {
            socket->readAll();
            return;
        }
        query->append(socket->readAll());
        if (!query->endsWith('\n') && query->size() < 4096)
            return;
        logQuery(*query);
        if (mode == QLatin1String("answer")) {
            socket->write(fileBytes);
            socket->disconnectFromHost();
        } else if (mode == QLatin1String("flood")) {
            flood(socket);
        }
        // silent: nothing, ever.
    };
    QObject::connect(socket, &QTcpSocket::readyRead, socket, onRead);
    if (socket->bytesAvailable() > 0)
        onRead();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    auto option = [&](const char *name) {
        const qsizetype i = args.indexOf(QLatin1String(name));
        return i >= 0 && i + 1 < args.size() ? args[i + 1] : QString();
    };
    mode = option("--mode");
    if (!QStringList{"answer", "silent", "flood", "close"}.contains(mode))
        fail(QStringLiteral("--mode answer|silent|flood|close"));
    if (mode == QLatin1String("answer")) {
        QFile f(option("--file"));
        if (!f.open(QIODevice::ReadOnly))
            fail(QStringLiteral("cannot read %1").arg(f.fileName()));
        fileBytes = f.readAll();
    }
    floodBytes = option("--bytes").toLongLong();
    logFile = option("--log");
    const int lifetime = option("--lifetime").isEmpty() ? 600 : option("--lifetime").toInt();

    QTcpServer server;
    if (!server.listen(QHostAddress::LocalHost, 0))
        fail(server.errorString());
    QObject::connect(&server, &QTcpServer::newConnection, [&server] {
        while (QTcpSocket *s = server.nextPendingConnection())
            serve(s);
    });
    std::printf("listening %u\n", unsigned(server.serverPort()));
    std::fflush(stdout);
    QTimer::singleShot(lifetime * 1000, &app, &QCoreApplication::quit);
    return app.exec();
}
