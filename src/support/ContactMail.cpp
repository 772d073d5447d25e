/*
 * Builds a contact message and sends it through an SMTP server with libcurl. ContactMessageBody
 * lays out the operator's fields as text, MailMessageData wraps a body in headers with CRLF line
 * ends, and SendMail turns the server setting into a URL, checks both mailboxes and uploads the
 * message in one blocking transfer. A cancel flag in the settings, when given, is polled by curl's
 * progress callback.
 */
#include "support/ContactMail.h"

#include <QLocale>
#include <QRegularExpression>
#include <QUrl>
#include <curl/curl.h>
#include <cstring>

namespace {

constexpr int DefaultSmtpPort = 26;

// A header value on one line.
QString oneLine(const QString &value)
{
    QString v = value;
    // Each run of CR and LF becomes one space, so "a\r\nb" gives "a b" and a value cannot begin a
    // new header line.
    v.replace(QRegularExpression(QStringLiteral("[\\r\\n]+")), QStringLiteral(" "));
    return v;
}

// RFC 2047 encoded words of at most 75 characters, never splitting a
// character's bytes.
QByteArray encodedSubject(const QString &subject)
{
    const QString s = oneLine(subject);
    bool ascii = true;
    for (QChar c : s)
        ascii = ascii && c.unicode() >= 0x20 && c.unicode() < 0x7f;
    // Printable ASCII goes as is unless it holds "=?", which a reader could take for an encoded
    // word; an empty subject gives an empty result.
    if (ascii && !s.contains(QLatin1String("=?")))
        return s.toLatin1();
    QByteArrayList words;
    QByteArray chunk;
    for (qsizetype i = 0; i < s.size(); ++i) {
        QString one(s.at(i));
        // A surrogate pair is taken as one character, so its UTF-8 bytes never land in two words.
        if (s.at(i).isHighSurrogate() && i + 1 < s.size())
            one += s.at(++i);
        const QByteArray bytes = one.toUtf8();
        // Checked before adding, so a chunk never passes 45 bytes: 60 base64 characters plus the
        // 12 of the frame make 72, within 75.
        if (chunk.size() + bytes.size() > 45) { // 45 bytes make 60 base64 characters
            words << "=?UTF-8?B?" + chunk.toBase64() + "?=";
            chunk.clear();
        }
        chunk += bytes;
    }
    if (!chunk.isEmpty())
        words << "=?UTF-8?B?" + chunk.toBase64() + "?=";
    // Each later word goes on a continuation line starting with a space, so the subject stays one
    // header.
    return words.join("\r\n ");
}

struct Upload {
    QByteArray data;
    qsizetype at = 0;
};

// libcurl read callback: copies up to size*count bytes of what is left and returns 0 once all is
// sent, which ends the upload.
size_t readData(char *buffer, size_t size, size_t count, void *user)
{
    auto *u = static_cast<Upload *>(user);
    const size_t n = qMin(size * count, size_t(u->data.size() - u->at));
    std::memcpy(buffer, u->data.constData() + u->at, n);
    u->at += qsizetype(n);
    return n;
}

// A nonzero return makes libcurl abort the transfer, so raising the flag ends SendMail at the next
// callback.
int progress(void *user, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    return static_cast<const std::atomic_bool *>(user)->load() ? 1 : 0;
}

// A mailbox as written in MAIL FROM and RCPT TO: no spaces, controls or
// angle brackets that would change the command.
bool plainMailbox(const QString &mailbox)
{
    static const QRegularExpression valid(QStringLiteral("^[^\\s<>\\x00-\\x1f\\x7f]+@[^\\s<>@\\x00-\\x1f\\x7f]+$"));
    return valid.match(mailbox).hasMatch();
}

} // namespace

QString ContactMessageBody(const TContactFields &fields, const QDateTime &now)
{
    // The C locale keeps the date and time digits independent of the operator's locale.
    const QLocale c = QLocale::c();
    QStringList lines{
        QStringLiteral("Orvik Ping"),
        QString(),
        QStringLiteral("version 1.0.0.1"),
        QString(38, QLatin1Char('-')),
        QString(),
        QStringLiteral("Date: ") + c.toString(now, QStringLiteral("dd.MM.yyyy")),
        QStringLiteral("Time: ") + c.toString(now, QStringLiteral("HH:mm:ss.zzz")) + QStringLiteral(" ms"),
        QString(),
        QStringLiteral("CONTACT INFORMATION:"),
        QString(),
        QStringLiteral("USER E-MAIL: \t") + fields.EMail,
        QStringLiteral("USER N\u0410\u041C\u0415: \t\t") + fields.Alias,
        QString(),
        QStringLiteral("MESSAGE:"),
        QString(),
        fields.Query,
    };
    return lines.join(QLatin1Char('\n'));
}

QByteArray MailMessageData(const QString &from, const QString &to, const QString &subject, const QString &body,
                           const QDateTime &date)
{
    QByteArray out;
    // C-locale day and month names, then the offset in minutes: 19800 s gives 330 and "+0530",
    // -18000 s gives "-0500".
    out += "Date: " + QLocale::c().toString(date, QStringLiteral("ddd, dd MMM yyyy HH:mm:ss ")).toLatin1();
    const int offset = date.offsetFromUtc() / 60;
    out += QString::asprintf("%c%02d%02d\r\n", offset < 0 ? '-' : '+', qAbs(offset) / 60, qAbs(offset) % 60).toLatin1();
    out += "From: <" + oneLine(from).toUtf8() + ">\r\n";
    out += "To: <" + oneLine(to).toUtf8() + ">\r\n";
    out += "Subject: " + encodedSubject(subject) + "\r\n";
    out += "MIME-Version: 1.0\r\n";
    out += "Content-Type: text/plain; charset=UTF-8\r\n";
    out += "Content-Transfer-Encoding: 8bit\r\n";
    out += "\r\n";
    QString text = body;
    // CRLF and lone CR become LF first, then each LF becomes CRLF, so "a\r\nb\rc" ends as
    // "a\r\nb\r\nc" with no doubled CR.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    out += text.toUtf8().replace("\n", "\r\n");
    out += "\r\n";
    return out;
}

QString SmtpUrl(const QString &server)
{
    QString s = server.trimmed();
    if (!s.contains(QLatin1String("://")))
        s.prepend(QLatin1String("smtp://"));
    const QUrl url(s, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() || (scheme != QLatin1String("smtp") && scheme != QLatin1String("smtps")))
        return {};
    // QUrl returns an IPv6 host without brackets; they are put back so the port is not read as
    // part of the address.
    const QString host = url.host().contains(QLatin1Char(':')) ? QLatin1Char('[') + url.host() + QLatin1Char(']') : url.host();
    return scheme + QStringLiteral("://") + host + QLatin1Char(':') + QString::number(url.port(DefaultSmtpPort));
}

TMailResult SendMail(const TSmtpSettings &settings, const QString &from, const QString &to, const QByteArray &data)
{
    TMailResult result;
    const QString url = SmtpUrl(settings.Server);
    if (url.isEmpty()) {
        result.Error = QStringLiteral("No mail server is configured.");
        return result;
    }
    // Checked before a handle exists, so a bad mailbox never reaches the MAIL FROM or RCPT TO
    // command.
    if (!plainMailbox(from) || !plainMailbox(to)) {
        result.Error = QStringLiteral("The sender or support mailbox is not configured.");
        return result;
    }
    CURL *h = curl_easy_init();
    if (!h) {
        result.Error = QString::fromUtf8(curl_easy_strerror(CURLE_FAILED_INIT));
        return result;
    }
    // The upload state, error buffer and recipient list are handed to curl as pointers and must
    // stay alive until curl_easy_perform returns.
    Upload upload{data, 0};
    char errorBuffer[CURL_ERROR_SIZE] = {};
    const QByteArray urlBytes = url.toUtf8();
    const QByteArray fromBytes = "<" + from.toUtf8() + ">";
    const QByteArray user = settings.User.toUtf8();
    const QByteArray password = settings.Password.toUtf8();
    const QByteArray caFile = settings.CaFile.toLocal8Bit();
    curl_slist *recipients = curl_slist_append(nullptr, ("<" + to.toUtf8() + ">").constData());

    curl_easy_setopt(h, CURLOPT_URL, urlBytes.constData());
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errorBuffer);
    // An empty proxy string turns off any proxy, including one from environment variables.
    curl_easy_setopt(h, CURLOPT_PROXY, "");
    // Clamped to at least 1 ms, since 0 would mean no time-out to libcurl.
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, long(qMax(1, settings.ConnectTimeoutMs)));
    curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, long(qMax(1, settings.TotalTimeoutMs)));
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!caFile.isEmpty())
        curl_easy_setopt(h, CURLOPT_CAINFO, caFile.constData());
    if (url.startsWith(QLatin1String("smtp://")))
        curl_easy_setopt(h, CURLOPT_USE_SSL, long(settings.RequireTls ? CURLUSESSL_ALL : CURLUSESSL_NONE));
    if (!user.isEmpty()) {
        curl_easy_setopt(h, CURLOPT_USERNAME, user.constData());
        curl_easy_setopt(h, CURLOPT_PASSWORD, password.constData());
    }
    curl_easy_setopt(h, CURLOPT_MAIL_FROM, fromBytes.constData());
    curl_easy_setopt(h, CURLOPT_MAIL_RCPT, recipients);
    curl_easy_setopt(h, CURLOPT_READFUNCTION, &readData);
    curl_easy_setopt(h, CURLOPT_READDATA, &upload);
    curl_easy_setopt(h, CURLOPT_UPLOAD, 1L);
    if (settings.Cancel) {
        curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, &progress);
        curl_easy_setopt(h, CURLOPT_XFERINFODATA, const_cast<std::atomic_bool *>(settings.Cancel));
        // The progress callback is called only with NOPROGRESS set to 0.
        curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
    }

    const CURLcode code = curl_easy_perform(h);
    result.Ok = code == CURLE_OK;
    if (code == CURLE_LOGIN_DENIED)
        result.Error = QStringLiteral("The mail server refused the login.");
    else if (code == CURLE_USE_SSL_FAILED)
        result.Error = QStringLiteral("The mail server does not offer TLS.");
    else if (code != CURLE_OK)
        result.Error = errorBuffer[0] ? QString::fromUtf8(errorBuffer).trimmed()
                                      : QString::fromUtf8(curl_easy_strerror(code));
    curl_slist_free_all(recipients);
    curl_easy_cleanup(h);
    return result;
}
