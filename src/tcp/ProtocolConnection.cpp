#include "tcp/ProtocolConnection.h"

#include "support/VisibleText.h"
#include "tcp/ProtocolCurl.h"

#include <QElapsedTimer>
#include <QUrl>
#include <poll.h>

using namespace ProtocolCurl;

namespace {

constexpr int PollSliceMs = 100; // longest wait between two looks at the cancel flag

// IMAP command names: a typed line starting with one of these has no tag yet.
const QStringList &imapCommands()
{
    static const QStringList names{
        QStringLiteral("CAPABILITY"), QStringLiteral("NOOP"),      QStringLiteral("LOGOUT"),
        QStringLiteral("STARTTLS"),   QStringLiteral("AUTHENTICATE"), QStringLiteral("LOGIN"),
        QStringLiteral("SELECT"),     QStringLiteral("EXAMINE"),   QStringLiteral("CREATE"),
        QStringLiteral("DELETE"),     QStringLiteral("RENAME"),    QStringLiteral("SUBSCRIBE"),
        QStringLiteral("UNSUBSCRIBE"), QStringLiteral("LIST"),     QStringLiteral("LSUB"),
        QStringLiteral("STATUS"),     QStringLiteral("APPEND"),    QStringLiteral("CHECK"),
        QStringLiteral("CLOSE"),      QStringLiteral("EXPUNGE"),   QStringLiteral("SEARCH"),
        QStringLiteral("FETCH"),      QStringLiteral("STORE"),     QStringLiteral("COPY"),
        QStringLiteral("MOVE"),       QStringLiteral("UID"),       QStringLiteral("IDLE"),
        QStringLiteral("NAMESPACE"),  QStringLiteral("ENABLE"),    QStringLiteral("ID"),
        QStringLiteral("GETQUOTA"),   QStringLiteral("GETQUOTAROOT"), QStringLiteral("UNSELECT"),
    };
    return names;
}

} // namespace

QStringList BlockTitle(const QString &title)
{
    const QString dashes(78, QLatin1Char('-'));
    return {dashes, title, dashes};
}

// ---------------------------------------------------------------------------

struct TProtocolConnection::Private {
    TConnectionSettings s;
    CURL *h = nullptr;
    TLog log;
    char errorBuffer[CURL_ERROR_SIZE] = {};
    QByteArray url, user, password, caFile, loginOptions;
    int tag = 0;
    bool connected = false;
    bool messageText = false; // SMTP: between DATA's 354 and the line holding only "."

    QString buildUrl(const QString &path = {});
    QString waitSocket(bool forWrite, QElapsedTimer &clock, const std::atomic_bool *cancel);
    // Sends out, and reads the whole reply to it unless readReply is false
    // (nothing is sent when out is empty: the server's greeting is read).
    // Both directions go to the console log as they pass.
    QString exchange(const QByteArray &out, const QString &command, const QByteArray &tagText, bool readReply,
                     QByteArray *reply, const std::atomic_bool *cancel);
    QString clearTextLogin(const std::atomic_bool *cancel);
    QString dictGreeting(const std::atomic_bool *cancel);
    void close()
    {
        // The sink belongs to the call that set it; the goodbye the library
        // may still exchange here is not logged.
        log.sink = nullptr;
        log.pending.clear();
        if (h)
            curl_easy_cleanup(h);
        h = nullptr;
        connected = false;
    }
};

QString TProtocolConnection::Private::buildUrl(const QString &path)
{
    QString scheme;
    const bool implicit = s.Tls == TTlsMode::Implicit;
    switch (s.Protocol) {
    case TProtocol::FTP: scheme = implicit ? QStringLiteral("ftps") : QStringLiteral("ftp"); break;
    case TProtocol::SMTP: scheme = implicit ? QStringLiteral("smtps") : QStringLiteral("smtp"); break;
    case TProtocol::POP3: scheme = implicit ? QStringLiteral("pop3s") : QStringLiteral("pop3"); break;
    case TProtocol::IMAP: scheme = implicit ? QStringLiteral("imaps") : QStringLiteral("imap"); break;
    case TProtocol::DICT: scheme = QStringLiteral("dict"); break;
    case TProtocol::None: return QStringLiteral("No protocol chosen.");
    }
    // The host goes in as a host only: nothing typed can add a user, a path or a query.
    QUrl u;
    u.setScheme(scheme);
    u.setHost(s.Host.trimmed(), QUrl::StrictMode);
    if (!u.isValid() || u.host().isEmpty())
        return QStringLiteral("Not a host name or address: ") + s.Host.left(200);
    u.setPort(s.Port);
    url = u.toEncoded() + QUrl::toPercentEncoding(path, "/:");
    return {};
}

TProtocolConnection::TProtocolConnection(TConnectionSettings settings)
    : d(new Private)
{
    globalInit();
    d->s = std::move(settings);
    d->log.password = d->s.Password;
    d->user = d->s.User.toUtf8();
    d->password = d->s.Password.toUtf8();
    d->caFile = d->s.CaFile.toLocal8Bit();
}

TProtocolConnection::~TProtocolConnection()
{
    d->close();
}

const TConnectionSettings &TProtocolConnection::Settings() const
{
    return d->s;
}

bool TProtocolConnection::Connected() const
{
    return d->connected;
}

QString TProtocolConnection::Connect(const TLineSink &sink, const std::atomic_bool *cancel)
{
    d->close();
    d->log.sink = &sink;
    d->log.inAuth = false;
    d->log.raw = false;
    d->messageText = false;
    if (const QString error = d->buildUrl(); !error.isEmpty())
        return error;
    d->h = curl_easy_init();
    if (!d->h)
        return QStringLiteral("The client could not be created.");
    const TProtocol p = d->s.Protocol;
    if (!d->s.VerifyPeer && p != TProtocol::DICT)
        sink(warningLine());
    CURL *h = d->h;
    d->errorBuffer[0] = 0;
    setCommon(h, &d->log, cancel, d->s.VerifyPeer, d->caFile, d->s.ConnectTimeoutMs, d->s.ReplyTimeoutMs,
              d->errorBuffer);
    curl_easy_setopt(h, CURLOPT_URL, d->url.constData());
    curl_easy_setopt(h, CURLOPT_CONNECT_ONLY, 1L);
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "ftp,ftps,smtp,smtps,pop3,pop3s,imap,imaps,dict");
    if (d->s.Tls == TTlsMode::Explicit)
        curl_easy_setopt(h, CURLOPT_USE_SSL, long(CURLUSESSL_TRY));
    else if (d->s.Tls == TTlsMode::Require)
        curl_easy_setopt(h, CURLOPT_USE_SSL, long(CURLUSESSL_ALL));

    // The login type chosen: libcurl logs in by a SASL mechanism, by APOP,
    // or (FTP) by USER/PASS. libcurl 7.88 has no option for the clear-text
    // login of POP3 (USER/PASS) and IMAP (LOGIN) when the server offers
    // SASL, so that one is made here once libcurl has connected.
    const TMailAuth auth = d->s.Auth;
    const bool hasUser = !d->s.User.isEmpty();
    const bool ownLogin = hasUser && auth == TMailAuth::UserPassword && (p == TProtocol::POP3 || p == TProtocol::IMAP);
    const bool curlLogin = hasUser && !ownLogin && p != TProtocol::DICT
                           && !(p == TProtocol::SMTP && auth == TMailAuth::None);
    d->loginOptions.clear();
    if (curlLogin && p != TProtocol::FTP) {
        if (auth == TMailAuth::Sasl)
            d->loginOptions = "AUTH=*"; // the strongest mechanism both sides know
        else if (auth == TMailAuth::Apop && p == TProtocol::POP3)
            d->loginOptions = "AUTH=+APOP";
        else if (auth == TMailAuth::Default && p == TProtocol::SMTP)
            d->loginOptions = "AUTH=LOGIN"; // SMTP's customary user name and password login
    }
    if (curlLogin) {
        curl_easy_setopt(h, CURLOPT_USERNAME, d->user.constData());
        curl_easy_setopt(h, CURLOPT_PASSWORD, d->password.constData());
    }
    if (!d->loginOptions.isEmpty())
        curl_easy_setopt(h, CURLOPT_LOGIN_OPTIONS, d->loginOptions.constData());

    const CURLcode code = curl_easy_perform(h);
    d->log.endTransfer();
    QString error = code == CURLE_OK ? QString() : failure(code, d->errorBuffer, cancel);
    if (error.isEmpty() && ownLogin)
        error = d->clearTextLogin(cancel);
    else if (error.isEmpty() && p == TProtocol::DICT)
        error = d->dictGreeting(cancel);
    if (!error.isEmpty()) {
        d->close();
        return error;
    }
    d->connected = true;
    return {};
}

// POP3 USER and PASS, or IMAP LOGIN with both names quoted.
QString TProtocolConnection::Private::clearTextLogin(const std::atomic_bool *cancel)
{
    QByteArray reply;
    const auto refused = [&reply] {
        return QStringLiteral("Login refused: ") + decode(reply).section(QLatin1Char('\n'), -1).left(200);
    };
    if (user.contains('\r') || user.contains('\n') || password.contains('\r') || password.contains('\n'))
        return QStringLiteral("A user name or password with a line break cannot be sent.");
    if (s.Protocol == TProtocol::POP3) {
        for (const QByteArray &line : {"USER " + user, "PASS " + password}) {
            if (const QString e = exchange(line + "\r\n", QString::fromUtf8(line), {}, true, &reply, cancel); !e.isEmpty())
                return e;
            if (!reply.startsWith("+OK"))
                return refused();
        }
        return {};
    }
    const auto quoted = [](QByteArray text) {
        text.replace('\\', "\\\\").replace('"', "\\\"");
        return '"' + text + '"';
    };
    const QByteArray tagText = "L1";
    const QByteArray line = tagText + " LOGIN " + quoted(user) + ' ' + quoted(password);
    if (const QString e = exchange(line + "\r\n", QStringLiteral("LOGIN"), tagText, true, &reply, cancel); !e.isEmpty())
        return e;
    const QByteArray last = reply.trimmed().split('\n').last().trimmed();
    return last.startsWith(tagText + " OK") ? QString() : refused();
}

// DICT: the server's greeting, the client's name (CLIENT), and the
// server's description of itself (SHOW SERVER).
QString TProtocolConnection::Private::dictGreeting(const std::atomic_bool *cancel)
{
    QByteArray reply;
    const auto status = [&reply] {
        // The last line of a DICT reply is its final status.
        return reply.trimmed().split('\n').last().trimmed();
    };
    if (const QString e = exchange({}, QString(), {}, true, &reply, cancel); !e.isEmpty())
        return e;
    if (!status().startsWith("220"))
        return QStringLiteral("The server refused the connection: ") + VisibleText(status()).left(200);
    const QByteArray name = s.User.trimmed().toUtf8();
    if (!name.isEmpty()) {
        if (name.contains('\r') || name.contains('\n'))
            return QStringLiteral("A client name is one line.");
        if (const QString e = exchange("CLIENT " + name + "\r\n", QStringLiteral("CLIENT"), {}, true, &reply, cancel);
            !e.isEmpty())
            return e;
    }
    if (const QString e = exchange("SHOW SERVER\r\n", QStringLiteral("SHOW SERVER"), {}, true, &reply, cancel); !e.isEmpty())
        return e;
    if (!status().startsWith('2'))
        return QStringLiteral("The server did not describe itself: ") + VisibleText(status()).left(200);
    return {};
}

QString TProtocolConnection::Private::waitSocket(bool forWrite, QElapsedTimer &clock, const std::atomic_bool *cancel)
{
    curl_socket_t socket = CURL_SOCKET_BAD;
    if (curl_easy_getinfo(h, CURLINFO_ACTIVESOCKET, &socket) != CURLE_OK || socket == CURL_SOCKET_BAD)
        return QStringLiteral("The connection is closed.");
    while (true) {
        if (cancel && cancel->load())
            return QStringLiteral("Cancelled.");
        const qint64 left = s.ReplyTimeoutMs - clock.elapsed();
        if (left <= 0)
            return QStringLiteral("No answer from the server within %1 ms.").arg(s.ReplyTimeoutMs);
        pollfd p{socket, short(forWrite ? POLLOUT : POLLIN), 0};
        const int r = ::poll(&p, 1, int(qMin<qint64>(left, PollSliceMs)));
        if (r > 0)
            return {};
        if (r < 0 && errno != EINTR)
            return QStringLiteral("Waiting for the connection failed.");
    }
}

QString TProtocolConnection::SendCommand(const QString &command, const TLineSink &sink, const std::atomic_bool *cancel)
{
    d->log.sink = &sink;
    d->log.raw = true;
    const bool lineBreak = command.contains(QLatin1Char('\r')) || command.contains(QLatin1Char('\n'));
    QByteArray tagText, out = command.toUtf8() + "\r\n";
    QString name = command; // what the reply is read for
    if (d->s.Protocol == TProtocol::DICT) {
        // A database name that could add words or lines to the request is refused.
        const QString db = command.trimmed();
        if (db.isEmpty() || lineBreak || db.contains(QLatin1Char(':')) || db.contains(QLatin1Char(' ')))
            return QStringLiteral("Not a database name: ") + db.left(100);
        out = "SHOW INFO " + db.toUtf8() + "\r\n";
        name = QStringLiteral("SHOW INFO");
    } else if (lineBreak) {
        return QStringLiteral("A command is one line.");
    }
    if (!d->connected || !d->h)
        return QStringLiteral("Not connected.");
    if (d->s.Protocol == TProtocol::IMAP) {
        // A line that starts with a command gets a tag of its own; otherwise
        // its first word is the operator's tag, as the server reads it too.
        const QStringList words = command.trimmed().split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (words.size() < 2 || imapCommands().contains(words.first().toUpper())) {
            tagText = "T" + QByteArray::number(++d->tag);
            out.prepend(tagText + ' ');
        } else {
            tagText = words.first().toUtf8();
        }
    }
    // The lines of an SMTP message go out unanswered: the server answers
    // once, after the line holding only ".".
    const bool messageLine = d->messageText && command != QLatin1String(".");
    QByteArray reply;
    const QString error = d->exchange(out, name, tagText, !messageLine, &reply, cancel);
    if (d->s.Protocol == TProtocol::SMTP && !messageLine)
        d->messageText = error.isEmpty() && reply.startsWith("354")
                         && command.trimmed().compare(QLatin1String("DATA"), Qt::CaseInsensitive) == 0;
    return error;
}

QString TProtocolConnection::Private::exchange(const QByteArray &out, const QString &command, const QByteArray &tagText,
                                            bool readReply, QByteArray *reply, const std::atomic_bool *cancel)
{
    reply->clear();
    QElapsedTimer clock;
    clock.start();
    qsizetype done = 0;
    while (done < out.size()) {
        size_t n = 0;
        const CURLcode code = curl_easy_send(h, out.constData() + done, size_t(out.size() - done), &n);
        if (code == CURLE_AGAIN) {
            if (const QString e = waitSocket(true, clock, cancel); !e.isEmpty())
                return e;
            continue;
        }
        if (code != CURLE_OK) {
            close();
            return failure(code, nullptr, cancel);
        }
        done += qsizetype(n);
    }
    if (!out.isEmpty()) {
        log.bytes(-1, out);
        log.flush();
    }
    if (!readReply)
        return {};

    char buffer[16384];
    TReplyFramer framer(s.Protocol, command, tagText);
    while (!framer.Complete()) {
        if (cancel && cancel->load())
            return QStringLiteral("Cancelled."); // a reply that keeps coming never waits on the socket
        size_t n = 0;
        const CURLcode code = curl_easy_recv(h, buffer, sizeof buffer, &n);
        if (code == CURLE_AGAIN) {
            if (const QString e = waitSocket(false, clock, cancel); !e.isEmpty())
                return e;
            continue;
        }
        if (code != CURLE_OK || n == 0) {
            close();
            return code == CURLE_OK ? QStringLiteral("The server closed the connection.") : failure(code, nullptr, cancel);
        }
        const QByteArray piece(buffer, qsizetype(n));
        reply->append(piece);
        framer.Add(piece);
        // Each piece is shown as it arrives: a long reply is seen while it
        // comes, and what came stays shown when it is cut short.
        log.bytes(1, piece);
        log.flush();
        if (reply->size() > (64 << 20)) {
            // The rest would still come on this connection: it is ended.
            close();
            return QStringLiteral("The reply is longer than 64 MiB; the rest was not read and the connection was ended.");
        }
    }
    return {};
}

QString TProtocolConnection::List(bool machineReadable, QStringList *lines, QString *folder, const TLineSink &sink,
                               const std::atomic_bool *cancel)
{
    lines->clear();
    folder->clear();
    if (d->s.Protocol != TProtocol::FTP || !d->connected || !d->h)
        return QStringLiteral("Not connected.");
    const char *entry = nullptr;
    if (curl_easy_getinfo(d->h, CURLINFO_FTP_ENTRY_PATH, &entry) == CURLE_OK && entry)
        *folder = VisibleText(entry);
    // The listing needs a data connection of its own: a second login on the same settings.
    if (const QString error = d->buildUrl(QStringLiteral("/")); !error.isEmpty())
        return error;
    CURL *lh = curl_easy_init();
    if (!lh)
        return QStringLiteral("The client could not be created.");
    d->errorBuffer[0] = 0;
    d->log.sink = &sink;
    d->log.raw = false;
    d->log.dataBudget = 1 << 20;
    setCommon(lh, &d->log, cancel, d->s.VerifyPeer, d->caFile, d->s.ConnectTimeoutMs, d->s.ReplyTimeoutMs,
              d->errorBuffer);
    curl_easy_setopt(lh, CURLOPT_URL, d->url.constData());
    curl_easy_setopt(lh, CURLOPT_PROTOCOLS_STR, "ftp,ftps");
    curl_easy_setopt(lh, CURLOPT_USERNAME, d->user.constData());
    curl_easy_setopt(lh, CURLOPT_PASSWORD, d->password.constData());
    if (d->s.Tls == TTlsMode::Explicit)
        curl_easy_setopt(lh, CURLOPT_USE_SSL, long(CURLUSESSL_TRY));
    else if (d->s.Tls == TTlsMode::Require)
        curl_easy_setopt(lh, CURLOPT_USE_SSL, long(CURLUSESSL_ALL));
    curl_easy_setopt(lh, CURLOPT_CUSTOMREQUEST, machineReadable ? "MLSD" : "LIST");
    QByteArray listing;
    curl_easy_setopt(lh, CURLOPT_WRITEDATA, &listing);
    curl_easy_setopt(lh, CURLOPT_WRITEFUNCTION, +[](char *data, size_t size, size_t count, void *user) {
        static_cast<QByteArray *>(user)->append(data, qsizetype(size * count));
        return size * count;
    });
    const CURLcode code = curl_easy_perform(lh);
    d->log.endTransfer();
    const QString error = code == CURLE_OK ? QString() : failure(code, d->errorBuffer, cancel);
    curl_easy_cleanup(lh);
    if (error.isEmpty())
        *lines = decode(listing).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    return error;
}

void TProtocolConnection::Disconnect()
{
    d->close();
}

// ---------------------------------------------------------------------------

QList<QPair<QByteArray, QByteArray>> HttpTesterHeaders()
{
    return {
        {"Accept", "text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8"},
        {"User-Agent", "Mozilla/5.0 (Windows NT 6.1; WOW64) AppleWebKit/537.36 (KHTML, like Gecko) "
                       "Chrome/35.0.1916.153 Safari/537.36"},
    };
}

namespace {

struct THop {
    QByteArray body;
    qint64 size = 0;
    qint64 cap = 0;
    QStringList headers; // of the answer being read
    const TLineSink *sink = nullptr;
    TLog *log = nullptr;
};

size_t hopBody(char *data, size_t size, size_t count, void *user)
{
    auto *hop = static_cast<THop *>(user);
    const qint64 n = qint64(size * count);
    const qint64 keep = qBound<qint64>(0, hop->cap - hop->body.size(), n);
    hop->body.append(data, qsizetype(keep));
    hop->size += n;
    return size * count;
}

// The header block of one answer, written when its empty line arrives.
size_t hopHeader(char *data, size_t size, size_t count, void *user)
{
    auto *hop = static_cast<THop *>(user);
    const QString line = VisibleText(QByteArray(data, qsizetype(size * count)).trimmed());
    if (!line.isEmpty()) {
        hop->headers << line;
        return size * count;
    }
    hop->log->flush();
    QStringList block{QString()};
    block << BlockTitle(QStringLiteral("HEADER INFORMATION")) << QString() << hop->headers << QString() << QString();
    (*hop->sink)({TTcpPane::Console, block.join(QLatin1Char('\n')), HeaderBlockColor});
    hop->headers.clear();
    return size * count;
}

QByteArray formBody(const QStringList &fields)
{
    QByteArrayList parts;
    for (const QString &f : fields) {
        if (f.isEmpty())
            continue;
        const int eq = f.indexOf(QLatin1Char('='));
        const QString name = eq < 0 ? f : f.left(eq);
        const QString value = eq < 0 ? QString() : f.mid(eq + 1);
        parts << QUrl::toPercentEncoding(name) + '=' + QUrl::toPercentEncoding(value);
    }
    return parts.join('&');
}

bool httpScheme(const QString &url)
{
    const QString scheme = QUrl(url).scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

} // namespace

THttpExchangeAnswer HttpExchange(const THttpExchangeRequest &request, const TLineSink &sink,
                                 const std::atomic_bool *cancel)
{
    globalInit();
    THttpExchangeAnswer answer;
    QString url = request.Url.trimmed();
    bool post = request.Post;
    const QByteArray form = formBody(request.Fields);
    const QByteArray caFile = request.CaFile.toLocal8Bit();
    TLog log;
    log.sink = &sink;
    if (!request.VerifyPeer)
        sink(warningLine());
    while (true) {
        const QUrl parsed(url, QUrl::StrictMode);
        if (!parsed.isValid() || !httpScheme(url) || parsed.host().isEmpty()) {
            answer.Error = QStringLiteral("Not an http or https address: ") + url.left(200);
            return answer;
        }
        log.password = parsed.password(QUrl::FullyDecoded);
        CURL *h = curl_easy_init();
        if (!h) {
            answer.Error = QStringLiteral("The client could not be created.");
            return answer;
        }
        char errorBuffer[CURL_ERROR_SIZE] = {};
        log.dataBudget = request.MaxTrafficShown;
        THop hop;
        hop.cap = request.MaxBodyShown;
        hop.sink = &sink;
        hop.log = &log;
        setCommon(h, &log, cancel, request.VerifyPeer, caFile, request.ConnectTimeoutMs, request.TotalTimeoutMs,
                  errorBuffer);
        const QByteArray urlBytes = parsed.toEncoded();
        curl_easy_setopt(h, CURLOPT_URL, urlBytes.constData());
        curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
        curl_slist *headers = nullptr;
        for (const auto &[name, value] : request.Headers)
            headers = curl_slist_append(headers, (name + ": " + value).constData());
        headers = curl_slist_append(headers, "Expect:"); // no 100-continue round trip
        curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers);
        if (post) {
            curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(form.size()));
            curl_easy_setopt(h, CURLOPT_COPYPOSTFIELDS, form.constData());
        } else {
            curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
        }
        curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &hopBody);
        curl_easy_setopt(h, CURLOPT_WRITEDATA, &hop);
        curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, &hopHeader);
        curl_easy_setopt(h, CURLOPT_HEADERDATA, &hop);

        const CURLcode code = curl_easy_perform(h);
        log.endTransfer();
        long status = 0;
        const char *location = nullptr;
        curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
        curl_easy_getinfo(h, CURLINFO_REDIRECT_URL, &location);
        const QString next = location ? VisibleText(location) : QString();
        curl_slist_free_all(headers);
        if (code != CURLE_OK) {
            answer.Error = failure(code, errorBuffer, cancel);
            curl_easy_cleanup(h);
            return answer;
        }
        curl_easy_cleanup(h);
        answer.Status = status;
        answer.FinalUrl = url;
        const bool redirect = (status == 301 || status == 302 || status == 303 || status == 307 || status == 308)
                              && !next.isEmpty();
        if (!redirect) {
            answer.Body = hop.body;
            answer.BodySize = hop.size;
            if (status >= 400)
                answer.Error = QStringLiteral("HTTP error %1 from %2").arg(status).arg(url.left(200));
            return answer;
        }
        if (answer.Redirects >= request.MaxRedirects) {
            answer.Error = QStringLiteral("Stopped after %1 redirects; the next one leads to %2")
                               .arg(request.MaxRedirects)
                               .arg(next.left(200));
            return answer;
        }
        if (!httpScheme(next)) {
            answer.Error = QStringLiteral("A redirect to an address that is not http or https was refused: ")
                           + next.left(200);
            return answer;
        }
        ++answer.Redirects;
        // 303, and 301/302 after a POST, continue with GET; 307 and 308 keep the method.
        if (status == 303 || ((status == 301 || status == 302) && post))
            post = false;
        QStringList block{QString()};
        block << BlockTitle(QStringLiteral("REDIRECT INFORMATION"))
              << QStringLiteral("Redirect No: \t%1").arg(answer.Redirects) << QStringLiteral("Destination: \t") + next
              << QStringLiteral("Method: \t") + (post ? QStringLiteral("POST") : QStringLiteral("GET")) << QString()
              << QString();
        sink({TTcpPane::Console, block.join(QLatin1Char('\n')), RedirectBlockColor});
        url = next;
    }
}
