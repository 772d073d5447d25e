// The protocol tester's sessions (FTP, SMTP, POP3, IMAP, DICT) against a
// server on 127.0.0.1 that answers anything: a greeting, then one answer to
// each request, split and cut anyhow. Every call ends (with its reply or why
// not), and what reaches the panes stays bounded by what the server sent.
#include "FuzzSupport.h"
#include "LoopbackServer.h"
#include "tcp/ProtocolConnection.h"

#include <QCoreApplication>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    static QCoreApplication app(*argc, *argv);
    Fuzz::SharedServer();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const TProtocol protocols[] = {TProtocol::FTP, TProtocol::SMTP, TProtocol::POP3, TProtocol::IMAP,
                                          TProtocol::DICT};
    static const char *const commands[] = {"NOOP", "HELP", "CAPA", "LIST", "T7 SELECT INBOX", "DATA", "wn", "RETR 1"};
    Fuzz::TInput in(data, size);
    TConnectionSettings settings;
    settings.Protocol = protocols[in.Byte() % 5];
    const QString command = QLatin1String(commands[in.Byte() % 8]);
    settings.Host = QStringLiteral("127.0.0.1");
    settings.Port = Fuzz::SharedServer().Port();
    settings.User = in.Byte() & 1 ? QStringLiteral("fuzz") : QString();
    settings.Password = QStringLiteral("secret");
    settings.ConnectTimeoutMs = 1000;
    settings.ReplyTimeoutMs = 1000;
    QList<QByteArray> turns;
    while (!in.Empty() && turns.size() < 16)
        turns << in.Part('\x02');
    qint64 shown = 0;
    const TLineSink sink = [&shown](const TTcpLine &line) { shown += line.Text.size(); };

    Fuzz::SharedServer().Start(turns, "\n");
    TProtocolConnection connection(settings);
    if (connection.Connect(sink, nullptr).isEmpty()) {
        connection.SendCommand(command, sink, nullptr);
        if (command == QLatin1String("DATA"))
            connection.SendCommand(QStringLiteral("."), sink, nullptr);
    }
    connection.Disconnect();
    Fuzz::SharedServer().Join();
    FUZZ_CHECK(shown <= 64 * qint64(size) + 64 * 1024, QString::number(shown));
    return 0;
}
