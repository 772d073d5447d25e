#pragma once
// The protocol tester's protocols, and where a reply to one command ends.
#include <QByteArray>
#include <QString>

enum class TProtocol : quint16 { None = 0, FTP = 1, SMTP = 2, POP3 = 3, IMAP = 4, DICT = 5 };

// Tells where the reply to one command ends, from its bytes as they come:
// a reply line with a final status code (SMTP, FTP), the command's tagged
// status line or a continuation request (IMAP), POP3's one line or its
// multi-line answer up to the lone ".", DICT's status lines with the texts
// they announce. Each byte is looked at once, so a long reply costs time in
// proportion to its length.
class TReplyFramer {
public:
    TReplyFramer(TProtocol protocol, const QString &command, const QByteArray &tag);
    // Takes the next bytes of the reply; true once the reply is complete.
    bool Add(const QByteArray &bytes);
    bool Complete() const { return m_complete; }

private:
    void line(QByteArray line); // one complete line, without its line break

    TProtocol m_protocol;
    QString m_command;
    QByteArray m_tag;
    QByteArray m_partial;  // the bytes after the last line break
    QByteArray m_last;     // the last line that was not blank, trimmed
    bool m_first = true;   // the next line is the reply's first
    bool m_pop3Lines = false;
    bool m_dictText = false;
    bool m_dictFinal = false;
    bool m_complete = false;
};
