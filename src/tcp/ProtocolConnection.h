#pragma once
// The protocol tester's connections, over libcurl: one TProtocolConnection per
// FTP, SMTP, POP3, IMAP or DICT connection, and HttpExchange for one HTTP
// GET or POST with its redirects. Every call blocks (connect, login,
// command, transfer), each wait bounded by a time-out, so they run on a
// worker; a raised cancel flag ends them within a tenth of a second.
//
// What passes on the connection is handed to a line sink as it happens:
// status and TLS texts as debug lines, command and reply lines and data as
// console lines. Passwords are masked in every line before it leaves here.
#include "tcp/PortProbe.h"
#include "tcp/ReplyFramer.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>
#include <memory>

// Mail TLS modes: none, upgraded with the start-TLS command when the server
// offers it, TLS from the first byte, upgrade required.
enum class TTlsMode { None, Explicit, Implicit, Require };
enum class TMailAuth { Default, None, Sasl, UserPassword, Apop };

// Colours of the tester's lines.
inline const TColor ConsoleReceivedColor(0x80, 0x80, 0x00);
inline const TColor ConsoleSentColor(0x00, 0x80, 0x80);
inline const TColor VerdictGoodColor(0x00, 0xB3, 0x2D);
inline const TColor VerdictBadColor(0xFF, 0x42, 0x42);
inline const TColor ListingNameColor(0x00, 0x9B, 0xE6);
inline const TColor HeaderBlockColor(0xA0, 0xA0, 0xA4);
inline const TColor RedirectBlockColor(0x80, 0x80, 0xC0);
inline const TColor DebugTextColor(0x00, 0x00, 0x00);

struct TConnectionSettings {
    TProtocol Protocol = TProtocol::None;
    QString Host;
    quint16 Port = 0;
    QString User; // DICT: the client's name
    QString Password;
    TTlsMode Tls = TTlsMode::None;
    TMailAuth Auth = TMailAuth::Default;
    // TLS peers are verified against CaFile (empty: the system's store)
    // unless the operator turned it off for this connection.
    bool VerifyPeer = true;
    QString CaFile;
    int ConnectTimeoutMs = 10000;
    int ReplyTimeoutMs = 15000; // login, one reply, one listing or transfer
};

using TLineSink = std::function<void(const TTcpLine &)>;

namespace ProtocolLog {
// The line with the password, and the secrets of the login commands
// (PASS, LOGIN, AUTH/AUTHENTICATE answers, Authorization), masked.
QString Masked(const QString &line, const QString &password);
// Console lines of bytes received and sent; none when the bytes are empty.
TTcpLine Received(const QByteArray &bytes, const QString &password);
TTcpLine Sent(const QByteArray &bytes, const QString &password);
// A time-stamped debug line.
TTcpLine Debug(const QString &text, TColor color = DebugTextColor);
} // namespace ProtocolLog

class TProtocolConnection {
public:
    explicit TProtocolConnection(TConnectionSettings settings);
    ~TProtocolConnection();
    TProtocolConnection(const TProtocolConnection &) = delete;
    TProtocolConnection &operator=(const TProtocolConnection &) = delete;

    const TConnectionSettings &Settings() const;
    bool Connected() const;

    // Connects and logs in by the login type of the settings (DICT: gives
    // the user name as the client's name and asks the server to describe
    // itself). Empty on success, else why not; the connection is closed
    // again on failure.
    QString Connect(const TLineSink &sink, const std::atomic_bool *cancel);
    // Sends one command line and reads its whole reply, each piece handed
    // to the sink as it arrives (IMAP: a line that starts with a command
    // name gets a tag of its own; else its first word is the tag). DICT:
    // the command is a database name, whose information is asked for.
    // SMTP: after DATA was answered 354, the lines of the message are sent
    // without waiting, up to the line holding only ".", whose reply is read.
    QString SendCommand(const QString &command, const TLineSink &sink, const std::atomic_bool *cancel);
    // FTP: the detailed listing of the working folder (MLSD when asked for,
    // else LIST) and the folder's name.
    QString List(bool machineReadable, QStringList *lines, QString *folder, const TLineSink &sink,
                 const std::atomic_bool *cancel);
    // Closes the connection; does nothing when there is none.
    void Disconnect();

private:
    struct Private;
    std::unique_ptr<Private> d;
};

// One HTTP request and the redirects it leads to.
struct THttpExchangeRequest {
    QString Url;
    bool Post = false;
    QStringList Fields; // name=value lines of a POST form
    QList<QPair<QByteArray, QByteArray>> Headers;
    int MaxRedirects = 10;
    bool VerifyPeer = true;
    QString CaFile;
    int ConnectTimeoutMs = 10000;
    int TotalTimeoutMs = 30000;   // per hop
    qint64 MaxBodyShown = 1 << 20; // bytes of body kept for the memo; the rest is read and counted
    qint64 MaxTrafficShown = 64 * 1024; // bytes of data echoed to the console log per hop
};

struct THttpExchangeAnswer {
    QString Error;    // empty when the final answer arrived
    long Status = 0;  // of the final answer
    QString FinalUrl;
    QByteArray Body;  // at most MaxBodyShown bytes
    qint64 BodySize = 0;
    int Redirects = 0;
};

// Headers sent with every request of the tester.
QList<QPair<QByteArray, QByteArray>> HttpTesterHeaders();

// The request, following redirects itself up to MaxRedirects with one
// redirect block per hop; headers, traffic and status go to the sink.
THttpExchangeAnswer HttpExchange(const THttpExchangeRequest &request, const TLineSink &sink,
                                 const std::atomic_bool *cancel);

// "dashes / title / dashes" block lines of the console.
QStringList BlockTitle(const QString &title);
