#pragma once
// The protocol tester without a window: the chosen connection protocol, the
// mail clients' TLS mode and login types, connect / disconnect / send
// command for FTP, SMTP, POP3, IMAP and DICT, and HTTP GET and POST.
//
// Every connection step and request is a job of the background worker;
// jobs never overlap, and an operation asked for while one runs is not
// started, except a command: that one waits its turn in a queue. Disconnect
// (and the window closing) acts at once: the running job is cancelled and
// the connection closed behind it.
#include "tcp/ProtocolConnection.h"
#include "tcp/TCPMonitorController.h"

#include <QObject>
#include <QStringList>
#include <memory>

class TBackgroundWorker;

class TProtocolTestController : public QObject {
    Q_OBJECT
public:
    explicit TProtocolTestController(QObject *parent = nullptr);
    ~TProtocolTestController() override;

    // The connection protocol chosen (the HTTP modes leave it alone).
    TProtocol ProtocolKey = TProtocol::None;

    // The mail clients' settings, as the e-mail panel sets them.
    TTlsMode MailTls = TTlsMode::Implicit;
    TMailAuth SmtpAuth = TMailAuth::Default;
    TMailAuth Pop3Auth = TMailAuth::UserPassword;
    TMailAuth ImapAuth = TMailAuth::UserPassword;
    // TLS peers are verified unless the operator turns it off; each
    // connection or request made without it writes a warning line.
    bool VerifyPeer = true;
    // From Services.ini [NETWORK] at construction; tests set them.
    QString CaFile;
    int ConnectTimeoutMs = 10000;
    int ReplyTimeoutMs = 30000;
    qint64 MaxBodyShown = 1 << 20;
    int MaxRedirects = 10;

    // The port a protocol uses when the port edit holds no number.
    static quint16 DefaultPort(TProtocol protocol, bool usingSsl);
    // The TLS list's entry (0..3) for all three mail clients.
    void SetTlsEntry(int index);
    // The authentication list's position for all three mail clients, by
    // each protocol's own meaning of the list.
    void SetAuthPosition(int position);

    bool Busy() const { return m_busy; }
    bool IsConnected() const { return m_connected; }

    // Connects with the edits' texts (nothing when host is empty).
    void Connect(const QString &host, const QString &portText, const QString &user, const QString &password);
    // Ends the connection (and any operation under way) at once.
    void Disconnect(const QString &hostText);
    // One command line (FTP "list", "ls", "mlsd", "NLST", "dir": a listing;
    // DICT: a database name whose information is asked for). Typed while
    // an operation runs, it is queued and sent when its turn comes.
    void SendCommand(const QString &command);
    // HTTP GET of url and POST of the form lines to url.
    void HttpGet(const QString &url, const QString &portText);
    void HttpPost(const QString &url, const QStringList &lines);
    // The window closed: the operation under way is dropped; a connection stays.
    void WindowClosed();

signals:
    void Line(TTcpPane pane, const QString &text, TColor color);
    // The host (or URL) and port of a connect or GET: the window's Address and PortNo.
    void TargetChanged(const QString &address, quint16 port);
    void StatusChanged(const QString &text);
    void LampChanged(TTcpLamp lamp, bool lit);
    void TestResultChanged(TTestResult state);
    void TestCaptionChanged(const QString &text);
    // The connect button's state: connected shows Disconnect.
    void ConnectedChanged(bool connected);
    // An operation is under way (the hourglass).
    void BusyChanged(bool busy);
    // A command is about to go out (the window may clear its console).
    void CommandStarting();

private:
    TConnectionSettings connectionSettings(const QString &host, quint16 port, const QString &user,
                                     const QString &password) const;
    void setBusy(bool busy);
    void connected(const QString &error, const QString &host);
    void startCommand(const QString &command);
    // The operation under way ended: the next queued command goes out.
    void runQueued();
    void dropQueued(const QString &why);
    void connectionLost();
    void request(THttpExchangeRequest r, const QString &title);

    TBackgroundWorker *m_worker;
    std::shared_ptr<TProtocolConnection> m_connection;
    bool m_busy = false;
    bool m_connected = false;
    QStringList m_queued; // commands typed while an operation ran, oldest first
};
