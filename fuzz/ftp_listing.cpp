// FTP listings (LIST and MLSD) of any bytes, served over the data connection
// of an FTP server on 127.0.0.1 that otherwise answers as servers do: the
// listing is read whole, with the folder the server named, as at most one
// line per line end (or carriage return) and never more characters than it
// has bytes.
#include "FuzzSupport.h"
#include "LoopbackServer.h"
#include "tcp/ProtocolConnection.h"

#include <QCoreApplication>

namespace {

struct TServers {
    Fuzz::TLoopbackServer control, data;
};

TServers &servers()
{
    static TServers s;
    return s;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    static QCoreApplication app(*argc, *argv);
    servers();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Fuzz::TInput in(data, size);
    const bool mlsd = in.Byte() & 1;
    const QByteArray listing = in.Rest();
    TServers &s = servers();
    // The control connection of the listing's own login; the data
    // connection sends the listing and closes.
    bool dataStarted = false, session = true;
    const auto control = [&](const QByteArray &request, bool *close) -> QByteArray {
        const QByteArray verb = request.trimmed().split(' ').first().toUpper();
        if (verb == "USER")
            return "331 Password please\r\n";
        if (verb == "PASS")
            return "230 Logged in\r\n";
        if (verb == "PWD") {
            *close = session; // the session's own connection idles from here on
            return "257 \"/fuzz\" is the folder\r\n";
        }
        if (verb == "EPSV") {
            s.data.Start({listing}, "\n");
            dataStarted = true;
            return "229 Entering Extended Passive Mode (|||" + QByteArray::number(s.data.Port()) + "|)\r\n";
        }
        if (verb == "LIST" || verb == "MLSD")
            return "150 Here it comes\r\n226 Done\r\n";
        if (verb == "QUIT") {
            *close = true;
            return "221 Bye\r\n";
        }
        return "200 OK\r\n";
    };

    TConnectionSettings settings;
    settings.Protocol = TProtocol::FTP;
    settings.Host = QStringLiteral("127.0.0.1");
    settings.Port = s.control.Port();
    settings.ConnectTimeoutMs = 1000;
    settings.ReplyTimeoutMs = 2000;
    const TLineSink sink = [](const TTcpLine &) {};
    TProtocolConnection ftp(settings);
    s.control.Start("220 Ready\r\n", control);
    const QString connectError = ftp.Connect(sink, nullptr);
    s.control.Join();
    FUZZ_CHECK(connectError.isEmpty(), connectError);

    QStringList lines;
    QString folder;
    session = false;
    s.control.Start("220 Ready\r\n", control);
    const QString error = ftp.List(mlsd, &lines, &folder, sink, nullptr);
    ftp.Disconnect();
    s.control.Join();
    if (dataStarted)
        s.data.Join();
    FUZZ_CHECK(error.isEmpty() && folder == QLatin1String("/fuzz"), error + QLatin1Char(' ') + folder);
    qsizetype characters = 0;
    for (const QString &line : lines)
        characters += line.size();
    // An ASCII transfer turns a lone carriage return into a line end too.
    FUZZ_CHECK(lines.size() <= listing.count('\n') + listing.count('\r') + 1 && characters <= listing.size(),
               QString::number(lines.size()));
    return 0;
}
