/*
 * Drives the protocol tester window from the GUI thread and runs every blocking step as one job on
 * a background worker. A connect, command, FTP listing or HTTP exchange sets m_busy until its
 * completion callback clears it. Commands typed while busy wait in m_queued, and each completion
 * calls runQueued to start the next one, or to drop them all when there is no connection. Lines
 * made on the worker reach the window through poster, which lets only a few lines wait at a time.
 * The current connection is shared between the controller and the job running on it. retire hands
 * the last reference to the worker, so closing never blocks the window.
 */
#include "tcp/ProtocolTester.h"

#include "settings/ServiceSettingsStore.h"
#include "support/VisibleText.h"
#include "support/BackgroundWorker.h"

#include <QSemaphore>

namespace {

// Pieces of a reply handed to the window and not yet taken by it, at most:
// a server that sends faster than the window takes its pieces waits on its
// connection (the reader waits for the window), so what is read and not yet
// shown stays small however long the reply.
constexpr int PiecesWaiting = 4;

// Gives the empty name for None. Used only in the error caption.
QString protocolName(TProtocol p)
{
    switch (p) {
    case TProtocol::FTP: return QStringLiteral("FTP");
    case TProtocol::SMTP: return QStringLiteral("SMTP");
    case TProtocol::POP3: return QStringLiteral("POP3");
    case TProtocol::IMAP: return QStringLiteral("IMAP");
    case TProtocol::DICT: return QStringLiteral("DICT");
    case TProtocol::None: break;
    }
    return {};
}

// The console's text of an answer's body under its block title: the body as
// visible text, and a line telling how much of it was not shown. Made on the
// worker: a large body takes a while to decode.
QString bodyText(const QByteArray &body, qint64 fullSize, const QString &title)
{
    // Two empty lines separate the title from the body, and one trailing newline is chopped. If
    // 1048576 bytes were kept of a 3145728-byte answer, the last line reads "... 2097152 more
    // bytes of the answer not shown.".
    QStringList lines = BlockTitle(title);
    lines << QString() << QString();
    QByteArray bytes = body;
    bytes.replace("\r\n", "\n");
    QString text = VisibleText(bytes);
    if (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    if (!text.isEmpty())
        lines << text;
    if (fullSize > body.size())
        lines << QStringLiteral("... %1 more bytes of the answer not shown.").arg(fullSize - body.size());
    return lines.join(QLatin1Char('\n'));
}

TLineSink poster(const TWorkerJob &job, TProtocolTestController *tester)
{
    // One semaphore per sink, holding PiecesWaiting slots. A slot is taken for each line and given
    // back only when the posted function runs.
    auto free = std::make_shared<QSemaphore>(PiecesWaiting);
    return [&job, tester, free](const TTcpLine &l) {
        // Polling every 20 ms lets a cancelled job stop waiting for a slot instead of blocking.
        // With four lines still waiting, the fifth waits until the first has been emitted.
        while (!free->tryAcquire(1, 20))
            if (job.Cancelled())
                return; // its pieces are dropped: this one goes with them
        job.Post([tester, l, free] {
            // The slot is released before emitting, so the worker can read on while the window
            // handles this line.
            free->release();
            emit tester->Line(l.Pane, l.Text, l.Color);
        });
    };
}

// The connection's last owner lets go of it on the worker: closing a
// connection may wait for the server's goodbye.
void retire(TBackgroundWorker *worker, std::shared_ptr<TProtocolConnection> connection)
{
    // The job's lambda takes its own copy of the pointer, and reset drops it there. If that copy
    // is the last one, the connection is destroyed on the worker as well. The result callback does
    // nothing.
    if (!connection)
        return;
    worker->Run<bool>([connection]() mutable {
        connection->Disconnect();
        connection.reset();
        return true;
    }, [](bool) {});
}

} // namespace

TProtocolTestController::TProtocolTestController(QObject *parent)
    : QObject(parent), m_worker(new TBackgroundWorker(this))
{
    // The service settings are copied once. Changes saved to the store later are not seen by this
    // controller.
    const TServiceSettings services = ServiceSettingsStore().Value();
    CaFile = services.CaFile;
    ConnectTimeoutMs = services.ConnectTimeout;
    ReplyTimeoutMs = services.TotalTimeout;
    MaxBodyShown = services.MaxAnswerSize;
}

TProtocolTestController::~TProtocolTestController()
{
    // A job still under way holds the connection too and closes it as it ends
    // (closing it here would pull the connection from under that job);
    // otherwise closing may wait for the server's goodbye, so on the worker,
    // which lets go of its thread only after it.
    if (m_connection && m_connection.use_count() == 1)
        m_worker->RunDetached([s = std::move(m_connection)] { s->Disconnect(); });
}

quint16 TProtocolTestController::DefaultPort(TProtocol protocol, bool usingSsl)
{
    switch (protocol) {
    case TProtocol::FTP: return 21;
    // Connect always asks with usingSsl true, so without a typed port SMTP goes to 465, POP3 to
    // 995 and IMAP to 993. FTP and DICT keep one port either way.
    case TProtocol::SMTP: return usingSsl ? 465 : 25;
    case TProtocol::POP3: return usingSsl ? 995 : 110;
    case TProtocol::IMAP: return usingSsl ? 993 : 143;
    case TProtocol::DICT: return 2628;
    case TProtocol::None: break;
    }
    return 0;
}

void TProtocolTestController::SetTlsEntry(int index)
{
    static const TTlsMode modes[] = {TTlsMode::None, TTlsMode::Explicit, TTlsMode::Implicit, TTlsMode::Require};
    // The index follows the order of `modes`. An index outside 0..3 leaves MailTls unchanged.
    if (index >= 0 && index < 4)
        MailTls = modes[index];
}

void TProtocolTestController::SetAuthPosition(int position)
{
    // Position 2 leaves ImapAuth as it was, and any other position changes nothing.
    switch (position) {
    case 0:
        Pop3Auth = TMailAuth::Apop;
        SmtpAuth = TMailAuth::Default;
        ImapAuth = TMailAuth::Sasl;
        break;
    case 1:
        Pop3Auth = TMailAuth::Sasl;
        SmtpAuth = TMailAuth::None;
        ImapAuth = TMailAuth::UserPassword;
        break;
    case 2:
        Pop3Auth = TMailAuth::UserPassword;
        SmtpAuth = TMailAuth::Sasl;
        break;
    default: break;
    }
}

void TProtocolTestController::setBusy(bool busy)
{
    // BusyChanged is emitted only when the state actually changes.
    if (m_busy == busy)
        return;
    m_busy = busy;
    emit BusyChanged(busy);
}

TConnectionSettings TProtocolTestController::connectionSettings(const QString &host, quint16 port, const QString &user,
                                                  const QString &password) const
{
    TConnectionSettings s;
    s.Protocol = ProtocolKey;
    s.Host = host.trimmed();
    s.Port = port;
    s.User = user;
    s.Password = password;
    // Only SMTP, POP3 and IMAP carry the TLS mode and login type, so FTP and DICT always get None
    // and Default. The host is trimmed here, not in Connect.
    const bool mail = ProtocolKey == TProtocol::SMTP || ProtocolKey == TProtocol::POP3 || ProtocolKey == TProtocol::IMAP;
    s.Tls = mail ? MailTls : TTlsMode::None;
    s.Auth = ProtocolKey == TProtocol::SMTP   ? SmtpAuth
             : ProtocolKey == TProtocol::POP3 ? Pop3Auth
             : ProtocolKey == TProtocol::IMAP ? ImapAuth
                                               : TMailAuth::Default;
    s.VerifyPeer = VerifyPeer;
    s.CaFile = CaFile;
    s.ConnectTimeoutMs = ConnectTimeoutMs;
    s.ReplyTimeoutMs = ReplyTimeoutMs;
    return s;
}

void TProtocolTestController::Connect(const QString &host, const QString &portText, const QString &user,
                              const QString &password)
{
    // A connect asked for while another step is running is ignored, not queued.
    if (host.isEmpty() || m_busy || ProtocolKey == TProtocol::None)
        return;
    bool ok = false;
    const int typed = portText.trimmed().toInt(&ok);
    // "abc", "0" or "70000" fail this test. The window is then told port 0, and the protocol's
    // default port is used.
    ok = ok && typed > 0 && typed < 65536;
    emit TargetChanged(host, ok ? quint16(typed) : 0);
    const quint16 port = ok ? quint16(typed) : DefaultPort(ProtocolKey, true);
    setBusy(true);
    emit LampChanged(TTcpLamp::Process, true);
    emit LampChanged(TTcpLamp::Connect, false);
    if (ProtocolKey == TProtocol::SMTP) {
        emit Line(TTcpPane::Console, QStringLiteral("Host: \t") + host, ConsoleSentColor);
        emit Line(TTcpPane::Console, QStringLiteral("Port: \t") + QString::number(port), ConsoleSentColor);
        emit Line(TTcpPane::Console, QString(), ConsoleSentColor);
    }
    // The previous connection is closed on the worker before the new one replaces it, so two
    // connections never share m_connection.
    retire(m_worker, std::move(m_connection));
    m_connected = false;
    auto connection = std::make_shared<TProtocolConnection>(connectionSettings(host, port, user, password));
    m_connection = connection;
    // The job captures its own copy of the connection, so a retire before it ends cannot destroy
    // it in the middle of Connect.
    m_worker->Run<QString>(
        [connection, this](const TWorkerJob &job) { return connection->Connect(poster(job, this), job.CancelFlag()); },
        [this, host](QString error) { connected(error, host); });
}

void TProtocolTestController::connected(const QString &error, const QString &host)
{
    const TProtocol p = ProtocolKey;
    const auto debug = [this](const QString &text, TColor color) {
        const TTcpLine l = ProtocolLog::Debug(text, color);
        emit Line(TTcpPane::Debug, l.Text, l.Color);
    };
    const auto empty = [this] { emit Line(TTcpPane::Debug, QString(), DebugTextColor); };
    setBusy(false);
    // On failure the verdict lines go to the debug pane around the library's reason. Only SMTP and
    // POP3 also change the result and caption.
    if (!error.isEmpty()) {
        empty();
        debug(error, VerdictBadColor); // why, in the library's words
        const QString verdict = p == TProtocol::FTP    ? QStringLiteral(">> Check the FTP server settings.")
                                : p == TProtocol::SMTP ? QStringLiteral(">> Check the SMTP server settings.")
                                : p == TProtocol::POP3 ? QStringLiteral("<< Check the POP3 server settings.")
                                : p == TProtocol::IMAP ? QStringLiteral(">> Check the IMAP server settings.")
                                                       : QString();
        if (!verdict.isEmpty())
            debug(verdict, VerdictBadColor);
        empty();
        // runQueued runs with m_connected false, so queued commands are dropped and reported. It
        // runs before retire, while m_connection still supplies the password that masks them.
        runQueued(); // not connected: what was typed meanwhile is not sent, and says so
        retire(m_worker, std::move(m_connection));
        emit LampChanged(TTcpLamp::Process, false);
        if (p == TProtocol::SMTP || p == TProtocol::POP3) {
            emit TestResultChanged(TTestResult::Closed);
            emit TestCaptionChanged(protocolName(p) + QStringLiteral(" Error"));
        }
        return;
    }
    // The connection is marked usable only after a clean login. runQueued at the end then sends
    // the first command typed during the connect.
    m_connected = true;
    emit TestResultChanged(TTestResult::Open);
    if (p == TProtocol::SMTP)
        emit TestCaptionChanged(QStringLiteral("SMTP is active"));
    else if (p == TProtocol::POP3)
        emit TestCaptionChanged(QStringLiteral("POP3 server"));
    else if (p == TProtocol::IMAP)
        emit TestCaptionChanged(QStringLiteral("IMAP server"));
    else if (p == TProtocol::DICT)
        emit TestCaptionChanged(QStringLiteral("DICT server"));
    emit StatusChanged(QStringLiteral("Connected to ") + host);
    if (p == TProtocol::SMTP) {
        empty();
        empty();
        debug(QStringLiteral(">> SMTP server is configured correctly."), VerdictGoodColor);
        empty();
    } else if (p == TProtocol::POP3 || p == TProtocol::IMAP) {
        empty();
        debug(p == TProtocol::POP3 ? QStringLiteral("<< POP3 server is configured correctly.")
                                   : QStringLiteral(">> IMAP server is configured correctly."),
              VerdictGoodColor);
        empty();
    }
    emit ConnectedChanged(true);
    emit LampChanged(TTcpLamp::Connect, true);
    emit LampChanged(TTcpLamp::Process, false);
    runQueued();
}

// The connection ended by itself (the server closed it, or a reply too long
// to read ended it): the window shows it disconnected.
void TProtocolTestController::connectionLost()
{
    // Queued commands are reported before retire, while the connection's password is still there
    // to mask them.
    dropQueued(QStringLiteral("the connection was ended"));
    retire(m_worker, std::move(m_connection));
    m_connected = false;
    emit ConnectedChanged(false);
    emit StatusChanged(QStringLiteral("The connection was ended."));
    emit LampChanged(TTcpLamp::Connect, false);
}

void TProtocolTestController::Disconnect(const QString &hostText)
{
    if (m_busy) {
        // Only the window's state is reset here. The cancelled job holds its own copy of the
        // connection, which it releases when it stops.
        m_worker->Cancel(); // the running step ends at its next look at the flag
        // What arrived so far stays in the console; this says it is cut short.
        emit Line(TTcpPane::Console,
                  QStringLiteral("\n>> Connection ended by Disconnect; the rest of the reply was not read."),
                  VerdictBadColor);
    }
    dropQueued(QStringLiteral("the connection was ended"));
    retire(m_worker, std::move(m_connection));
    m_connected = false;
    setBusy(false);
    emit ConnectedChanged(false);
    emit TestCaptionChanged(QStringLiteral("Test result"));
    emit StatusChanged(QStringLiteral("Disconnect from ") + hostText);
    emit TestResultChanged(TTestResult::Dark);
    emit LampChanged(TTcpLamp::Process, false);
    emit LampChanged(TTcpLamp::Connect, false);
}

void TProtocolTestController::SendCommand(const QString &command)
{
    // When idle the command starts at once. Otherwise it waits its turn, and the echo of it is
    // masked with the current connection's password.
    if (!m_busy) {
        startCommand(command);
        return;
    }
    // Nothing typed is lost: the command goes out when the operation under way ends.
    m_queued << command;
    const QString password = m_connection ? m_connection->Settings().Password : QString();
    const TTcpLine l = ProtocolLog::Debug(QStringLiteral("Queued until the operation under way ends: ")
                                          + ProtocolLog::Masked(command, password));
    emit Line(TTcpPane::Debug, l.Text, l.Color);
}

void TProtocolTestController::runQueued()
{
    // Only one queued command starts per call. Each completion calls runQueued again, so the queue
    // is sent in the order typed.
    if (m_busy || m_queued.isEmpty())
        return;
    if (!m_connected)
        return dropQueued(QStringLiteral("not connected"));
    startCommand(m_queued.takeFirst());
}

void TProtocolTestController::dropQueued(const QString &why)
{
    const QString password = m_connection ? m_connection->Settings().Password : QString();
    for (const QString &command : std::as_const(m_queued)) {
        const TTcpLine l = ProtocolLog::Debug(QStringLiteral("Not sent, %1: ").arg(why)
                                              + ProtocolLog::Masked(command, password), VerdictBadColor);
        emit Line(TTcpPane::Debug, l.Text, l.Color);
    }
    m_queued.clear();
}

void TProtocolTestController::startCommand(const QString &command)
{
    // CommandStarting is emitted even when the command is then ignored for lack of a connection.
    emit CommandStarting();
    if (!m_connection || !m_connected || ProtocolKey == TProtocol::None)
        return;
    // The match is exact and case-sensitive. "ls" or "dir" take the listing path, but "LIST" is
    // sent as an ordinary command.
    static const QStringList listings{QStringLiteral("list"), QStringLiteral("ls"), QStringLiteral("mlsd"),
                                      QStringLiteral("NLST"), QStringLiteral("dir")};
    auto connection = m_connection;
    setBusy(true);
    // A failure is reported on the connection that ran the command. It counts as lost only if that
    // connection is still the current one and is no longer connected, so an error from a replaced
    // connection does not end the new one.
    const auto failed = [this, connection](const QString &error) {
        // The operator sees why; the connection stays unless the failure ended it.
        if (error.isEmpty())
            return;
        const TTcpLine l = ProtocolLog::Debug(error, VerdictBadColor);
        emit Line(TTcpPane::Debug, l.Text, l.Color);
        if (connection == m_connection && !connection->Connected())
            connectionLost();
    };
    if (ProtocolKey == TProtocol::FTP && listings.contains(command)) {
        struct TListing {
            QString error, folder;
            QStringList lines;
        };
        // Only "mlsd" asks for the machine-readable listing. Every other listing word gives a
        // LIST.
        const bool mlsd = command == QLatin1String("mlsd");
        m_worker->Run<TListing>(
            [connection, mlsd, this](const TWorkerJob &job) {
                TListing l;
                l.error = connection->List(mlsd, &l.lines, &l.folder, poster(job, this), job.CancelFlag());
                return l;
            },
            [this, failed](TListing l) {
                setBusy(false);
                if (!l.error.isEmpty()) {
                    failed(l.error);
                    return runQueued();
                }
                const auto put = [this](const QString &t, TColor c) { emit Line(TTcpPane::Console, t, c); };
                put(QString(), ConsoleReceivedColor);
                put(l.folder + QStringLiteral(" list of files ... "), ConsoleReceivedColor);
                put(QString(), ConsoleReceivedColor);
                for (const QString &line : l.lines) {
                    // The facts of a machine-readable line each stand on a line of their own.
                    for (const QString &part : QString(line).replace(QLatin1Char(';'), QLatin1Char('\n')).split('\n')) {
                        if (part.contains(QLatin1Char('=')))
                            put(part, DebugTextColor);
                        else
                            put(QStringLiteral(">> ") + part.trimmed(), ListingNameColor);
                    }
                }
                put(QString(), ConsoleReceivedColor);
                put(QStringLiteral("End list of files and directories ... "), ConsoleReceivedColor);
                put(QString(), ConsoleReceivedColor);
                runQueued();
            });
        return;
    }
    m_worker->Run<QString>(
        [connection, command, this](const TWorkerJob &job) {
            return connection->SendCommand(command, poster(job, this), job.CancelFlag());
        },
        [this, failed](QString error) {
            setBusy(false);
            failed(error);
            runQueued();
        });
}

void TProtocolTestController::HttpGet(const QString &url, const QString &portText)
{
    if (m_busy)
        return;
    bool ok = false;
    const int port = portText.trimmed().toInt(&ok);
    // The typed port is only shown to the window, with 80 when it is not valid. The URL alone
    // decides where the request goes.
    emit TargetChanged(url, ok && port > 0 && port < 65536 ? quint16(port) : 80);
    THttpExchangeRequest r;
    r.Url = url;
    request(r, QStringLiteral("SERVER HTTP PROTOCOL GET RESULT"));
}

void TProtocolTestController::HttpPost(const QString &url, const QStringList &lines)
{
    if (m_busy)
        return;
    THttpExchangeRequest r;
    r.Url = url;
    r.Post = true;
    r.Fields = lines;
    request(r, QStringLiteral("SERVER HTTP PROTOCOL POST RESULT"));
}

void TProtocolTestController::request(THttpExchangeRequest r, const QString &title)
{
    r.Headers = HttpTesterHeaders();
    // Only a GET gets this extra header. A POST keeps the tester's headers alone.
    if (!r.Post)
        r.Headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("text/html")));
    // The limits are read from the controller each time, so changes to its fields take effect on
    // the next request.
    r.MaxRedirects = MaxRedirects;
    r.VerifyPeer = VerifyPeer;
    r.CaFile = CaFile;
    r.ConnectTimeoutMs = ConnectTimeoutMs;
    r.TotalTimeoutMs = ReplyTimeoutMs;
    r.MaxBodyShown = MaxBodyShown;
    setBusy(true);
    emit LampChanged(TTcpLamp::Process, true);
    emit TestResultChanged(TTestResult::Dark);
    emit TestCaptionChanged(QStringLiteral("Test result"));
    struct TAnswer {
        THttpExchangeAnswer a;
        QString body; // the console's text of it
    };
    m_worker->Run<TAnswer>(
        [r, title, this](const TWorkerJob &job) {
            TAnswer answer{HttpExchange(r, poster(job, this), job.CancelFlag()), QString()};
            // The body is decoded on the worker only when the exchange succeeded, so a failed
            // request carries no console text.
            if (answer.a.Error.isEmpty())
                answer.body = bodyText(answer.a.Body, answer.a.BodySize, title);
            return answer;
        },
        [this](TAnswer answer) {
            const THttpExchangeAnswer &a = answer.a;
            setBusy(false);
            emit LampChanged(TTcpLamp::Process, false);
            // The verdict, where the window shows those of the connections too.
            if (!a.Error.isEmpty()) {
                const TTcpLine l = ProtocolLog::Debug(a.Error, VerdictBadColor);
                emit Line(TTcpPane::Debug, l.Text, l.Color);
                emit StatusChanged(QStringLiteral("Request failed: ") + a.Error);
                emit TestResultChanged(TTestResult::Closed);
                emit TestCaptionChanged(QStringLiteral("HTTP Error"));
            } else {
                emit StatusChanged(QStringLiteral("HTTP %1 from %2").arg(a.Status).arg(a.FinalUrl));
                emit TestResultChanged(TTestResult::Open);
                // The console lays a long body out frame by frame and keeps its newest lines.
                emit Line(TTcpPane::Console, answer.body, ConsoleReceivedColor);
            }
            // After an HTTP request, queued commands are sent if a protocol connection is open,
            // and dropped as "not connected" otherwise.
            runQueued();
        });
}

void TProtocolTestController::WindowClosed()
{
    if (m_busy) {
        // Cancelling ends the running step. The queue is cleared without reporting the dropped
        // commands, and the connection is left open.
        m_worker->Cancel();
        emit LampChanged(TTcpLamp::Process, false);
    }
    setBusy(false);
    m_queued.clear();
}
