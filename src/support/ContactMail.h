#pragma once
#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <atomic>

// What the operator typed into the contact window.
struct TContactFields {
    QString Alias;
    QString Subject;
    QString EMail;
    QString Query;
};

// The plain-text body of a contact message, lines joined by "\n".
QString ContactMessageBody(const TContactFields &fields, const QDateTime &now);

// A whole mail message as sent over SMTP: header lines, an empty line and
// the body, every line ending in CRLF. The subject is UTF-8 (encoded words
// when it is not plain ASCII); the body is text/plain, UTF-8, 8bit. Line
// breaks in header values are dropped, so no value can add a header.
QByteArray MailMessageData(const QString &from, const QString &to, const QString &subject, const QString &body,
                           const QDateTime &date);

// How to reach the mail server and log in.
struct TSmtpSettings {
    QString Server;          // "name", "name:port" (port 26), or with "smtp://" / "smtps://" in front
    bool RequireTls = true;  // STARTTLS required on smtp://
    QString User;            // no login when empty
    QString Password;
    QString CaFile;          // empty: the system's certificate store
    int ConnectTimeoutMs = 10000;
    int TotalTimeoutMs = 30000;
    const std::atomic_bool *Cancel = nullptr; // set to true: ends the transfer at once
};

struct TMailResult {
    bool Ok = false;
    QString Error; // why sending failed, for the operator
};

// "smtp://name:port" or "smtps://name:port" for a server setting; empty when
// it names no host.
QString SmtpUrl(const QString &server);

// Sends data (MailMessageData) from one mailbox to another: connects, logs
// in, sends and disconnects. Blocks for up to TotalTimeoutMs, so window code
// never calls it on the UI thread.
TMailResult SendMail(const TSmtpSettings &settings, const QString &from, const QString &to, const QByteArray &data);
