#pragma once
#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <atomic>
#include <memory>

// What one GET may do: time-outs, answer size, redirects and the certificate
// authority that TLS peers are checked against.
struct THttpOptions {
    int ConnectTimeoutMs = 10000;
    int TotalTimeoutMs = 30000;
    qint64 MaxAnswerSize = 1024 * 1024; // bytes of body
    int MaxRedirects = 5;               // followed only to http and https, from https only to https
    QString CaFile;                     // empty: the system's certificate store
    // When given, setting it to true ends a running request at once.
    const std::atomic_bool *Cancel = nullptr;
    // Request headers; the defaults are the browser-like ones the web
    // services expect.
    QList<QPair<QByteArray, QByteArray>> Headers = DefaultHeaders();

    static QList<QPair<QByteArray, QByteArray>> DefaultHeaders();
};

enum class THttpErrorKind {
    None,
    BadAddress,   // not an http or https address
    Connection,   // name, connect or transfer failure
    Timeout,      // connect or total time-out
    Tls,          // handshake or certificate failure
    Redirect,     // too many redirects, one to another scheme, or from https to http
    TooLarge,     // body bigger than MaxAnswerSize
    HttpStatus,   // status 400 or above
    Cancelled,    // ended through THttpOptions::Cancel
};

// The kind's name as written in "Error <kind> [ <message> ]".
QString HttpErrorKindName(THttpErrorKind kind);

struct THttpAnswer {
    long Status = 0;       // last HTTP status, 0 when none was received
    QByteArray Body;       // the body (also for an error status), at most MaxAnswerSize bytes
    QByteArray ContentType;
    QString EffectiveUrl;  // the address after redirects
    THttpErrorKind ErrorKind = THttpErrorKind::None;
    QString ErrorMessage;

    bool Ok() const { return ErrorKind == THttpErrorKind::None; }
    QString ErrorKindName() const { return HttpErrorKindName(ErrorKind); }
};

// A blocking HTTP(S) client over libcurl. Get may be called from several
// threads at once; the cookies that answers set are kept in memory for the
// client's lifetime and shared by all its requests. Blocks for up to
// TotalTimeoutMs, so window code never calls it on the UI thread.
// No proxy from the environment is used.
class THttpClient {
public:
    THttpClient();
    ~THttpClient();
    THttpClient(const THttpClient &) = delete;
    THttpClient &operator=(const THttpClient &) = delete;

    THttpAnswer Get(const QString &url, const THttpOptions &options = THttpOptions()) const;

    // Forgets every cookie.
    void ClearCookies();

private:
    struct Private;
    std::unique_ptr<Private> d;
};
