#pragma once
// The libcurl side of the protocol tester's connections: the one-time set-up
// of the library, the options every handle shares, and the log that turns
// what passes on a connection into tester lines (passwords masked).
#include "tcp/ProtocolConnection.h"

#include <QByteArray>
#include <QString>
#include <atomic>
#include <curl/curl.h>

namespace ProtocolCurl {

// What a masked secret is shown as.
extern const QString Mask;

void globalInit();
// Bytes as pane text: never fails, and never carries a character that would
// act on the pane or a saved log.
QString decode(const QByteArray &bytes);

// What the connection says, turned into lines as it happens. Lines of one
// direction that follow each other are gathered into one console line.
struct TLog {
    const TLineSink *sink = nullptr;
    QString password;
    qint64 dataBudget = 64 * 1024; // bytes of data still echoed in this transfer
    qint64 dataSkipped = 0;
    bool inAuth = false;           // a login exchange is under way: the client's lines are secrets
    bool raw = false;              // bytes moved by the connection itself: the library's texts are noise
    int pendingDirection = 0;      // 1 in, -1 out
    QByteArray pending;

    void put(const TTcpLine &line) const;
    void flush();
    TTcpLine sent();
    void bytes(int direction, const QByteArray &data);
    void noteReply(const QByteArray &data);
    void data(int direction, const QByteArray &d);
    void text(const QByteArray &t);
    void endTransfer();
};

// Settings every handle of the tester shares.
void setCommon(CURL *h, TLog *log, const std::atomic_bool *cancel, bool verify, const QByteArray &caFile,
               int connectMs, int totalMs, char *errorBuffer);
// Why a transfer failed: the library's text and its error buffer, or
// "Cancelled.".
QString failure(CURLcode code, const char *errorBuffer, const std::atomic_bool *cancel);
// The line that says certificate verification is off.
TTcpLine warningLine();

} // namespace ProtocolCurl
