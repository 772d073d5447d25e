#pragma once
// The whois protocol (RFC 3912) over TCP: connect, send one query line, read
// until the server closes. Blocks the calling thread; safe from any thread.
#include <QByteArray>
#include <QString>
#include <atomic>

namespace Platform {

struct WhoisLimits {
    int connectTimeoutMs = 10000; // for the connection to be made
    int totalTimeoutMs = 30000;   // for the whole exchange, connection included
    qint64 maxAnswerBytes = 1048576;
    // Checked while waiting; once set, the exchange ends with an error.
    const std::atomic_bool *cancel = nullptr;
};

struct WhoisReply {
    bool ok = false;
    QByteArray answer;      // what the server sent, at most maxAnswerBytes
    bool truncated = false; // the server sent more; the rest was not read
    QString error;          // why not ok, for the operator
};

// "name", "name:port", "[v6]" or "[v6]:port"; port 43 when none is given.
// False when the text is empty or its port is not 1..65535.
bool splitWhoisServer(const QString &server, QString *host, quint16 *port);

// Sends query (sent as it is: the caller builds the line and its CR LF) to
// server and reads the answer.
WhoisReply whoisQuery(const QString &server, const QByteArray &query, const WhoisLimits &limits);

} // namespace Platform
