/*
 * Performs blocking GET requests through libcurl, one easy handle per request, and turns each
 * outcome into a THttpAnswer. Every handle of a client joins one share object for cookies, guarded
 * by a mutex per kind of shared data, so concurrent Get calls see the same cookie store. During a
 * transfer, callbacks fill a Transfer record with the body up to a cap, the last status line and
 * the last Location value, and poll the optional cancel flag. Afterwards the libcurl code, the
 * overflow flag and the status together choose the error kind and message.
 */
#include "support/HttpClient.h"

#include <QUrl>
#include <curl/curl.h>
#include <array>
#include <mutex>

namespace {

void globalInit()
{
    // call_once runs the process-wide setup exactly once, even when clients are created on several
    // threads at the same moment.
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Per-request state filled by the write and header callbacks. It lives on Get's stack for exactly
// one transfer.
struct Transfer {
    QByteArray body;
    QByteArray statusLine;
    QByteArray location; // of the last answer that had one
    qint64 cap = 0;
    bool overflow = false;
};

size_t writeBody(char *data, size_t size, size_t count, void *user)
{
    auto *t = static_cast<Transfer *>(user);
    const size_t n = size * count;
    // The check comes before appending, so the body never exceeds cap. For example, with cap
    // 1048576 and 1048000 bytes stored, a 1000-byte piece is refused and the transfer ends. The
    // overflow flag then tells kindOf to report TooLarge rather than Connection.
    if (t->body.size() + qint64(n) > t->cap) {
        t->overflow = true;
        return 0; // aborts the transfer with CURLE_WRITE_ERROR
    }
    t->body.append(data, qsizetype(n));
    return n;
}

size_t readHeader(char *data, size_t size, size_t count, void *user)
{
    auto *t = static_cast<Transfer *>(user);
    const size_t n = size * count;
    // libcurl passes one header line per call, with its line ending, which trimmed removes. Status
    // lines are kept to 200 bytes and Location values to 2000. The header name is compared without
    // regard to case.
    const QByteArray line = QByteArray(data, qsizetype(n)).trimmed();
    if (line.startsWith("HTTP/"))
        t->statusLine = line.left(200); // the last one wins after redirects
    else if (line.left(9).toLower() == "location:")
        t->location = line.mid(9).trimmed().left(2000);
    return n;
}

// This is installed only when a cancel flag is given. libcurl calls it repeatedly while the
// transfer runs, and returning 1 makes curl_easy_perform end with CURLE_ABORTED_BY_CALLBACK.
int progress(void *user, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    const auto *cancel = static_cast<const std::atomic_bool *>(user);
    return cancel->load() ? 1 : 0; // non-zero aborts the transfer
}

// Codes not listed here, such as name resolution or connect failures, fall to Connection.
THttpErrorKind kindOf(CURLcode code, bool overflow)
{
    switch (code) {
    case CURLE_ABORTED_BY_CALLBACK:
        return THttpErrorKind::Cancelled;
    case CURLE_OK:
        return THttpErrorKind::None;
    case CURLE_OPERATION_TIMEDOUT:
        return THttpErrorKind::Timeout;
    case CURLE_TOO_MANY_REDIRECTS:
    case CURLE_UNSUPPORTED_PROTOCOL: // the first address is checked before, so this is a redirect
        return THttpErrorKind::Redirect;
    case CURLE_FILESIZE_EXCEEDED:
        return THttpErrorKind::TooLarge;
    case CURLE_WRITE_ERROR:
        return overflow ? THttpErrorKind::TooLarge : THttpErrorKind::Connection;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ENGINE_NOTFOUND:
    case CURLE_SSL_ENGINE_SETFAILED:
    case CURLE_SSL_ENGINE_INITFAILED:
    case CURLE_SSL_SHUTDOWN_FAILED:
    case CURLE_SSL_CRL_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_SSL_CLIENTCERT:
        return THttpErrorKind::Tls;
    default:
        return THttpErrorKind::Connection;
    }
}

} // namespace

QList<QPair<QByteArray, QByteArray>> THttpOptions::DefaultHeaders()
{
    return {
        {"Accept", "text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8"},
        {"User-Agent", "Mozilla/5.0 (Windows NT 6.1; WOW64) AppleWebKit/537.36 (KHTML, like Gecko) "
                       "Chrome/37.0.2062.102 Safari/537.36"},
        {"Connection", "keep-alive"},
    };
}

// None maps to an empty string, so a successful answer has no kind name.
QString HttpErrorKindName(THttpErrorKind kind)
{
    switch (kind) {
    case THttpErrorKind::None:
        return {};
    case THttpErrorKind::BadAddress:
        return QStringLiteral("EHttpAddress");
    case THttpErrorKind::Connection:
        return QStringLiteral("EHttpConnection");
    case THttpErrorKind::Timeout:
        return QStringLiteral("EHttpTimeout");
    case THttpErrorKind::Tls:
        return QStringLiteral("EHttpTLS");
    case THttpErrorKind::Redirect:
        return QStringLiteral("EHttpRedirect");
    case THttpErrorKind::TooLarge:
        return QStringLiteral("EHttpAnswerTooLarge");
    case THttpErrorKind::HttpStatus:
        return QStringLiteral("EHttpProtocol");
    case THttpErrorKind::Cancelled:
        return QStringLiteral("EHttpCancelled");
    }
    return {};
}

// Owns the share object and the mutexes it needs. libcurl calls lock and unlock with the kind of
// shared data being touched, and that kind indexes the array.
struct THttpClient::Private {
    CURLSH *share = nullptr;
    // One lock per kind of shared data, as libcurl asks.
    std::array<std::mutex, CURL_LOCK_DATA_LAST> locks;

    // The access mode, shared or single, is ignored: every access takes the same exclusive lock.
    static void lock(CURL *, curl_lock_data data, curl_lock_access, void *user)
    {
        static_cast<Private *>(user)->locks[size_t(data)].lock();
    }
    static void unlock(CURL *, curl_lock_data data, void *user)
    {
        static_cast<Private *>(user)->locks[size_t(data)].unlock();
    }
};

THttpClient::THttpClient()
    : d(new Private)
{
    globalInit();
    // USERDATA points at Private, whose address stays fixed because the unique_ptr owns it, so the
    // callbacks always reach the same mutexes. Of all the kinds of shared data, only cookies are
    // shared between handles.
    d->share = curl_share_init();
    curl_share_setopt(d->share, CURLSHOPT_LOCKFUNC, &Private::lock);
    curl_share_setopt(d->share, CURLSHOPT_UNLOCKFUNC, &Private::unlock);
    curl_share_setopt(d->share, CURLSHOPT_USERDATA, d.get());
    curl_share_setopt(d->share, CURLSHOPT_SHARE, CURL_LOCK_DATA_COOKIE);
}

THttpClient::~THttpClient()
{
    // The share is cleaned up while d still holds the mutexes its callbacks may use. The
    // unique_ptr frees them only after this body ends.
    curl_share_cleanup(d->share);
}

void THttpClient::ClearCookies()
{
    // A short-lived handle joined to the share is how its cookie store is reached, and "ALL"
    // erases every cookie in it. If no handle can be made, nothing is cleared.
    CURL *h = curl_easy_init();
    if (!h)
        return;
    curl_easy_setopt(h, CURLOPT_SHARE, d->share);
    curl_easy_setopt(h, CURLOPT_COOKIELIST, "ALL");
    curl_easy_cleanup(h);
}

THttpAnswer THttpClient::Get(const QString &url, const THttpOptions &options) const
{
    THttpAnswer answer;
    // Only an address that parses strictly, has an http or https scheme and has a host reaches
    // libcurl. kindOf relies on this when it reads an unsupported-protocol error as coming from a
    // redirect.
    const QUrl parsed(url, QUrl::StrictMode);
    const QString scheme = parsed.scheme().toLower();
    if (!parsed.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        || parsed.host().isEmpty()) {
        answer.ErrorKind = THttpErrorKind::BadAddress;
        answer.ErrorMessage = QStringLiteral("Not an http or https address: ") + url.left(200);
        return answer;
    }

    CURL *h = curl_easy_init();
    if (!h) {
        answer.ErrorKind = THttpErrorKind::Connection;
        answer.ErrorMessage = QStringLiteral("The HTTP client could not be created");
        return answer;
    }

    Transfer t;
    t.cap = options.MaxAnswerSize;
    // libcurl writes its detailed message here. The buffer must outlive curl_easy_perform, which a
    // local of Get does.
    char errorBuffer[CURL_ERROR_SIZE] = {};
    const QByteArray urlBytes = parsed.toEncoded();
    const QByteArray caFile = options.CaFile.toLocal8Bit();
    curl_slist *headers = nullptr;
    // Each header becomes "Name: value". The handle points at this list until the transfer ends,
    // and it is freed only afterwards.
    for (const auto &[name, value] : options.Headers)
        headers = curl_slist_append(headers, (name + ": " + value).constData());

    curl_easy_setopt(h, CURLOPT_URL, urlBytes.constData());
    curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
    // NOSIGNAL stops libcurl from using signals for name-lookup time-outs. This matters because
    // Get may run on several threads at once.
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errorBuffer);
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    // An https request is never continued over plain http.
    const bool secure = scheme == QLatin1String("https");
    curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, secure ? "https" : "http,https");
    // A MaxRedirects of 0 or less turns following off. A redirect answer then comes back as it is,
    // with its 3xx status and no error.
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, options.MaxRedirects > 0 ? 1L : 0L);
    curl_easy_setopt(h, CURLOPT_MAXREDIRS, long(qMax(0, options.MaxRedirects)));
    // Both time-outs are raised to at least 1 ms, because libcurl reads 0 as no time-out at all.
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, long(qMax(1, options.ConnectTimeoutMs)));
    curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, long(qMax(1, options.TotalTimeoutMs)));
    // MAXFILESIZE rejects an answer early when the server announces a larger size. writeBody
    // catches bodies that grow past the cap without announcing it.
    curl_easy_setopt(h, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(options.MaxAnswerSize));
    curl_easy_setopt(h, CURLOPT_PROXY, ""); // no proxy taken from the environment
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!caFile.isEmpty())
        curl_easy_setopt(h, CURLOPT_CAINFO, caFile.constData());
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(h, CURLOPT_ACCEPT_ENCODING, ""); // any encoding libcurl can decode
    curl_easy_setopt(h, CURLOPT_COOKIEFILE, "");      // cookie engine on, in memory only
    curl_easy_setopt(h, CURLOPT_SHARE, d->share);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &writeBody);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &t);
    curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, &readHeader);
    curl_easy_setopt(h, CURLOPT_HEADERDATA, &t);
    if (options.Cancel) {
        curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, &progress);
        // libcurl's user pointer is not const, but progress only loads the flag.
        curl_easy_setopt(h, CURLOPT_XFERINFODATA, const_cast<std::atomic_bool *>(options.Cancel));
        curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
    }

    // Blocks here until the transfer finishes, fails, times out or is cancelled.
    const CURLcode code = curl_easy_perform(h);

    long status = 0;
    // These are read even after a failure, so the caller still gets the last status (0 when none
    // came), the address reached and any partial body.
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
    char *effective = nullptr;
    curl_easy_getinfo(h, CURLINFO_EFFECTIVE_URL, &effective);
    char *contentType = nullptr;
    curl_easy_getinfo(h, CURLINFO_CONTENT_TYPE, &contentType);
    answer.Status = status;
    answer.EffectiveUrl = effective ? QString::fromUtf8(effective) : QString();
    answer.ContentType = contentType ? QByteArray(contentType) : QByteArray();
    answer.Body = std::move(t.body);

    answer.ErrorKind = kindOf(code, t.overflow);
    // Location is resolved against the last address reached, so a relative target takes that
    // address's scheme.
    const QUrl redirect = QUrl(answer.EffectiveUrl).resolved(QUrl(QString::fromUtf8(t.location)));
    if (secure && answer.ErrorKind == THttpErrorKind::Redirect
        && redirect.scheme().compare(QLatin1String("http"), Qt::CaseInsensitive) == 0) {
        answer.ErrorMessage = QStringLiteral("Refused a redirect from https to plain http: ")
            + redirect.toDisplayString().left(200);
    } else if (answer.ErrorKind == THttpErrorKind::TooLarge) {
        answer.ErrorMessage = QStringLiteral("The answer is larger than %1 bytes").arg(options.MaxAnswerSize);
    } else if (code != CURLE_OK) {
        // libcurl's own buffer holds the more specific text when it was filled; otherwise the
        // fixed text for the code is used.
        answer.ErrorMessage = errorBuffer[0] ? QString::fromUtf8(errorBuffer).trimmed()
                                             : QString::fromUtf8(curl_easy_strerror(code));
    } else if (status < 100) {
        // The transfer went through, but what came has no status line
        // libcurl could read (it then says 0 or -1).
        answer.ErrorKind = THttpErrorKind::Connection;
        answer.ErrorMessage = QStringLiteral("The server's answer has no HTTP status");
    } else if (status >= 400) {
        answer.ErrorKind = THttpErrorKind::HttpStatus;
        answer.ErrorMessage = t.statusLine.isEmpty() ? QStringLiteral("HTTP status %1").arg(status)
                                                     : QString::fromLatin1(t.statusLine);
    }

    curl_slist_free_all(headers);
    curl_easy_cleanup(h);
    return answer;
}
