/*
 * Turns libcurl's verbose output into tester lines and sets up the handles that produce it.
 * setCommon points each handle's debug callback at a TLog and its progress callback at the cancel
 * flag. TLog gathers bytes of one direction in `pending` until the direction changes or a status
 * text arrives, then emits them as one console line. Secrets are masked on the way out: the
 * client's lines by the login-command rules and by an auth state that noteReply ends, received
 * lines by the password alone. failure builds the error text after a transfer, and the ProtocolLog
 * functions build the lines themselves.
 */
#include "tcp/ProtocolCurl.h"

#include "support/Orvik_Edit.h"
#include "support/VisibleText.h"

#include <QDateTime>
#include <QRegularExpression>
#include <mutex>

namespace ProtocolCurl {

const QString Mask = QStringLiteral("****");

namespace {

// Receives the TLog registered as CURLOPT_DEBUGDATA in setCommon. Header lines go to bytes() with
// no limit, while data lines go to data(), which counts them against the transfer's echo budget.
// Returning 0 lets the transfer go on.
int debugCallback(CURL *, curl_infotype type, char *data, size_t size, void *user)
{
    auto *log = static_cast<TLog *>(user);
    const QByteArray bytes(data, qsizetype(size));
    switch (type) {
    case CURLINFO_TEXT: log->text(bytes); break;
    case CURLINFO_HEADER_IN: log->bytes(1, bytes); break;
    case CURLINFO_HEADER_OUT: log->bytes(-1, bytes); break;
    case CURLINFO_DATA_IN: log->data(1, bytes); break;
    case CURLINFO_DATA_OUT: log->data(-1, bytes); break;
    default: break; // TLS records are binary
    }
    return 0;
}

// Registered as the transfer-info callback. A non-zero return makes libcurl stop with
// CURLE_ABORTED_BY_CALLBACK, which failure() reports as "Cancelled.".
int cancelCallback(void *user, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    const auto *cancel = static_cast<const std::atomic_bool *>(user);
    return cancel && cancel->load() ? 1 : 0; // non-zero aborts
}

// Given to the progress callback when the caller passes no flag, so the callback always reads a
// flag that stays false.
const std::atomic_bool neverCancelled{false};

} // namespace

// curl_global_init must run before any handle is made. call_once makes callers that arrive
// together on different workers wait for a single call.
void globalInit()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

QString decode(const QByteArray &bytes)
{
    // Never fails, and never carries a character that would act on the
    // pane or a saved log: those are shown as visible stand-ins.
    QByteArray lines = bytes;
    // Folding CRLF to LF first means each protocol line ends in one newline, so "220 ready\r\n"
    // becomes "220 ready" once the trailing newlines are chopped.
    lines.replace("\r\n", "\n");
    QString text = VisibleText(lines);
    while (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    return text;
}

void TLog::put(const TTcpLine &line) const
{
    // With no sink, or an empty function, the line is dropped.
    if (sink && *sink)
        (*sink)(line);
}

void TLog::flush()
{
    if (pending.isEmpty())
        return;
    // Received bytes are masked only where the password appears. Sent bytes go through sent(),
    // which also masks whole lines of a login exchange.
    put(pendingDirection > 0 ? ProtocolLog::Received(pending, password) : sent());
    pending.clear();
}

TTcpLine TLog::sent()
{
    // Lines that answer a login challenge are masked whole.
    QStringList lines = decode(pending).split(QLatin1Char('\n'));
    // The optional first word allows for an IMAP tag, as in "A1 AUTHENTICATE PLAIN". inAuth
    // persists across calls and is cleared only by noteReply. Each line is tested for inAuth
    // before it is tested for the start rule, so in "AUTH PLAIN\n<answer>" the answer is masked
    // and the command line is kept. Empty lines, such as the one left by a trailing newline, stay
    // empty.
    static const QRegularExpression authStart(QStringLiteral("^(\\S+\\s+)?(AUTH|AUTHENTICATE)\\b"),
                                              QRegularExpression::CaseInsensitiveOption);
    for (QString &l : lines) {
        if (inAuth && !l.isEmpty())
            l = Mask;
        else if (l.contains(authStart))
            inAuth = true;
    }
    return ProtocolLog::Sent(lines.join(QLatin1Char('\n')).toUtf8(), password);
}

void TLog::bytes(int direction, const QByteArray &data)
{
    // Flushing on a change of direction keeps `pending` to one direction, so one console line
    // never mixes client and server bytes.
    if (direction != pendingDirection)
        flush();
    pendingDirection = direction;
    // Each received chunk is checked on its own, before it joins `pending`, so the challenge test
    // sees the start of that chunk rather than the start of the gathered block.
    if (direction > 0)
        noteReply(data);
    pending += data;
}

void TLog::noteReply(const QByteArray &data)
{
    // A challenge ("334 " SMTP, "+ " IMAP/POP3) keeps the login exchange
    // open; any other reply ends it.
    if (inAuth && !data.startsWith("334") && !data.startsWith("+ ") && data != "+\r\n")
        inAuth = false;
}

void TLog::data(int direction, const QByteArray &d)
{
    // With a budget of 100 and a 250-byte chunk, 100 bytes are echoed, the budget drops to 0 and
    // 150 are counted as skipped. Every later chunk then counts whole as skipped until endTransfer
    // reports the total.
    const qint64 shown = qMin<qint64>(qMax<qint64>(dataBudget, 0), d.size());
    if (shown > 0)
        bytes(direction, d.left(shown));
    dataBudget -= shown;
    dataSkipped += d.size() - shown;
}

void TLog::text(const QByteArray &t)
{
    // The text is masked before any test on it. In raw mode the library's own texts are dropped
    // altogether.
    const QString s = ProtocolLog::Masked(decode(t), password);
    if (s.isEmpty() || raw)
        return;
    // Flushing first keeps order: the gathered bytes come before the status text that followed
    // them.
    flush();
    // The TLS layer's lines: "TLSv1.3 (OUT), TLS handshake, Client hello (1):".
    if (s.startsWith(QLatin1String("TLSv")) || s.startsWith(QLatin1String("SSLv"))) {
        // For "TLSv1.3 (OUT), TLS handshake, Client hello (1):" the cut falls at the last ", ".
        // The type becomes "TLSv1.3 (OUT), TLS handshake" and the message "Client hello (1)". A
        // line with no ", " gets the type "TLS" and keeps the whole text as its message.
        const int cut = s.lastIndexOf(QLatin1String(", "));
        QString message = cut < 0 ? s : s.mid(cut + 2);
        if (message.endsWith(QLatin1Char(':')))
            message.chop(1);
        put(ProtocolLog::Debug(QStringLiteral("Type: ") + (cut < 0 ? QStringLiteral("TLS") : s.left(cut))
                                + QStringLiteral(" >> Message: ") + message));
    } else {
        put(ProtocolLog::Debug(s));
    }
}

void TLog::endTransfer()
{
    // Emits whatever is still gathered, then a single count of the data bytes the budget held
    // back, and resets that count for the next transfer.
    flush();
    if (dataSkipped > 0)
        put(ProtocolLog::Debug(QStringLiteral("%1 more bytes of data passed without being echoed.").arg(dataSkipped)));
    dataSkipped = 0;
}

// Settings every handle of the tester shares.
void setCommon(CURL *h, TLog *log, const std::atomic_bool *cancel, bool verify, const QByteArray &caFile,
               int connectMs, int totalMs, char *errorBuffer)
{
    // Keeps libcurl from using signals for its time-outs, which a process with several threads
    // needs.
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errorBuffer);
    // Verbose mode is what feeds the debug callback. Without it the log would receive nothing.
    curl_easy_setopt(h, CURLOPT_VERBOSE, 1L);
    curl_easy_setopt(h, CURLOPT_DEBUGFUNCTION, &debugCallback);
    curl_easy_setopt(h, CURLOPT_DEBUGDATA, log);
    // Progress reporting must be on, or the transfer-info callback that reads the cancel flag is
    // never called.
    curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, &cancelCallback);
    curl_easy_setopt(h, CURLOPT_XFERINFODATA, cancel ? cancel : &neverCancelled);
    // A zero would switch the library's limit off or back to its default, so each time-out is at
    // least 1 ms.
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, long(qMax(1, connectMs)));
    curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, long(qMax(1, totalMs)));
    curl_easy_setopt(h, CURLOPT_PROXY, ""); // no proxy from the environment
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, verify ? 1L : 0L);
    // A value of 2 checks that the certificate names the host. Both checks are turned off
    // together.
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, verify ? 2L : 0L);
    if (!caFile.isEmpty())
        curl_easy_setopt(h, CURLOPT_CAINFO, caFile.constData());
}

QString failure(CURLcode code, const char *errorBuffer, const std::atomic_bool *cancel)
{
    // A flag raised while the transfer fails in some other way, such as a time-out, is still
    // reported as a cancellation.
    if (code == CURLE_ABORTED_BY_CALLBACK || (cancel && cancel->load()))
        return QStringLiteral("Cancelled.");
    QString text = QString::fromUtf8(curl_easy_strerror(code));
    if (errorBuffer && *errorBuffer)
        text += QStringLiteral(": ") + QString::fromUtf8(errorBuffer).trimmed();
    return text;
}

TTcpLine warningLine()
{
    return ProtocolLog::Debug(QStringLiteral("WARNING: TLS certificate verification is off for this connection; "
                                             "the server's identity is not checked."),
                              VerdictBadColor);
}

} // namespace ProtocolCurl

namespace ProtocolLog {

QString Masked(const QString &line, const QString &password)
{
    // Group 1 keeps the command and its leading words, and the rest of the line becomes the mask.
    // "a1 LOGIN bob secret" turns into "a1 LOGIN bob ****", "AUTH PLAIN AGJvYg==" into "AUTH PLAIN
    // ****", and "Authorization: Basic Ym9i" into "Authorization: Basic ****". The multiline
    // option tests each line of a gathered block.
    static const QList<QRegularExpression> secrets{
        // FTP/POP3 PASS, POP3 APOP digest, IMAP LOGIN, SASL initial responses, HTTP authorisation.
        QRegularExpression(QStringLiteral("^(PASS[ \\t]+)\\S.*$"), QRegularExpression::CaseInsensitiveOption | QRegularExpression::MultilineOption),
        QRegularExpression(QStringLiteral("^(APOP[ \\t]+\\S+[ \\t]+)\\S.*$"), QRegularExpression::CaseInsensitiveOption | QRegularExpression::MultilineOption),
        QRegularExpression(QStringLiteral("^(\\S+[ \\t]+LOGIN[ \\t]+\\S+[ \\t]+)\\S.*$"), QRegularExpression::CaseInsensitiveOption | QRegularExpression::MultilineOption),
        QRegularExpression(QStringLiteral("^((?:\\S+[ \\t]+)?(?:AUTH|AUTHENTICATE)[ \\t]+\\S+[ \\t]+)\\S.*$"), QRegularExpression::CaseInsensitiveOption | QRegularExpression::MultilineOption),
        QRegularExpression(QStringLiteral("^((?:Proxy-)?Authorization:[ \\t]*\\S+[ \\t]+)\\S.*$"), QRegularExpression::CaseInsensitiveOption | QRegularExpression::MultilineOption),
    };
    QString out = line;
    for (const QRegularExpression &r : secrets)
        out.replace(r, QStringLiteral("\\1") + ProtocolCurl::Mask);
    // Anywhere else the password itself appears (a short one would mask
    // ordinary words, and the rules above cover the login commands).
    if (password.size() >= 3)
        out.replace(password, ProtocolCurl::Mask);
    return out;
}

TTcpLine Received(const QByteArray &bytes, const QString &password)
{
    // Received text passes only through the password rule, not the command rules, since the
    // server's replies are not login commands.
    QString text = ProtocolCurl::decode(bytes);
    if (password.size() >= 3)
        text.replace(password, ProtocolCurl::Mask);
    return {TTcpPane::Console, QStringLiteral("\n<< SERVER RECEIVED ...\n") + text, ConsoleReceivedColor};
}

TTcpLine Sent(const QByteArray &bytes, const QString &password)
{
    return {TTcpPane::Console, QStringLiteral(">> CLIENT SEND ... ") + Masked(ProtocolCurl::decode(bytes), password),
            ConsoleSentColor};
}

TTcpLine Debug(const QString &text, TColor color)
{
    // Each debug line is stamped with the time it is made, not the time it is shown.
    return {TTcpPane::Debug, Orvik_Edit::DebugStamp(QDateTime::currentDateTime()) + text, color};
}

} // namespace ProtocolLog
