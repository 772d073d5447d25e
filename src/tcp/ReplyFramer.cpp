#include "tcp/ReplyFramer.h"

#include <QList>
#include <QRegularExpression>
#include <QStringList>
#include <utility>

TReplyFramer::TReplyFramer(TProtocol protocol, const QString &command, const QByteArray &tag)
    : m_protocol(protocol), m_command(command), m_tag(tag)
{
    if (protocol == TProtocol::None)
        m_complete = true;
}

void TReplyFramer::line(QByteArray text)
{
    if (text.endsWith('\r'))
        text.chop(1);
    if (m_first && text.trimmed().isEmpty())
        return; // blank lines before the reply's first are not its first
    const bool first = std::exchange(m_first, false);
    if (m_protocol == TProtocol::POP3) {
        if (first) {
            const QStringList words = m_command.trimmed().split(QLatin1Char(' '), Qt::SkipEmptyParts);
            const QString verb = words.value(0).toUpper();
            // -ERR, or a "+ " challenge: one line.
            m_pop3Lines = text.trimmed().startsWith("+OK")
                          && (verb == QLatin1String("CAPA") || verb == QLatin1String("RETR") || verb == QLatin1String("TOP")
                              || ((verb == QLatin1String("LIST") || verb == QLatin1String("UIDL")) && words.size() == 1));
            if (text == ".")
                m_pop3Lines = false;
        }
        m_complete = !m_pop3Lines || (!first && text == ".");
        return;
    }
    if (m_protocol == TProtocol::DICT) {
        // Status lines until a final one (2xx to 5xx); a 1xx status that
        // announces text is followed by that text, ended by a lone ".".
        static const QList<int> textFollows{110, 111, 112, 113, 114, 151, 152};
        if (m_dictText) {
            m_dictText = text != ".";
            return;
        }
        bool isCode = false;
        const int code = text.left(3).toInt(&isCode);
        if (!isCode || (text.size() > 3 && text.at(3) != ' '))
            return;
        if (code >= 200)
            m_dictFinal = true;
        else
            m_dictText = textFollows.contains(code);
        return;
    }
    const QByteArray trimmed = text.trimmed();
    if (!trimmed.isEmpty())
        m_last = trimmed;
}

bool TReplyFramer::Add(const QByteArray &bytes)
{
    if (m_complete)
        return true;
    qsizetype start = 0;
    for (qsizetype nl; (nl = bytes.indexOf('\n', start)) >= 0; start = nl + 1) {
        if (m_partial.isEmpty()) {
            line(bytes.mid(start, nl - start));
        } else {
            m_partial += bytes.mid(start, nl - start);
            line(std::exchange(m_partial, QByteArray()));
        }
        if (m_protocol == TProtocol::POP3 && m_complete)
            return true;
        if (m_protocol == TProtocol::DICT && m_dictFinal)
            return m_complete = true;
    }
    m_partial += bytes.mid(start);
    // A reply is looked at once it ends with a line break.
    if (!m_partial.isEmpty() || m_protocol == TProtocol::POP3 || m_protocol == TProtocol::DICT)
        return false;
    switch (m_protocol) {
    case TProtocol::SMTP:
    case TProtocol::FTP: {
        static const QRegularExpression final(QStringLiteral("^\\d{3}( |$)"));
        m_complete = QString::fromLatin1(m_last).contains(final);
        break;
    }
    case TProtocol::IMAP:
        m_complete = m_last.startsWith(m_tag + ' ') || m_last == "+" || m_last.startsWith("+ ");
        break;
    default:
        break;
    }
    return m_complete;
}
