/*
 * Builds RTF documents from a list of coloured lines, and reads such documents back into lines.
 * TRtfWriter collects TRtfLine entries through AddLine and AddLines. Document turns them into a
 * header, a colour table and one paragraph per line, and SaveToFile writes that result to disk.
 * ReadRtfLines runs a one-pass TRtfReader that keeps a stack of group states, so font tables,
 * starred destinations and similar groups are skipped while colour entries, paragraph text, \cf
 * indexes and bullet marks are collected. RtfPlainText joins the lines it reads, and falls back to
 * UTF-8 text for bytes that are not RTF.
 */
#include "report/RtfWriter.h"

#include <QSaveFile>
#include <QStringList>
#include <cctype>

void TRtfWriter::AddLine(const QString &text, TColor color, bool bullet)
{
    m_lines.append({text, color, bullet});
}

void TRtfWriter::AddLines(const QList<TRtfLine> &lines)
{
    m_lines += lines;
}

QByteArray TRtfWriter::EscapeText(const QString &text)
{
    QByteArray out;
    // Most characters take one byte, and the extra 8 leaves room for a few escapes before the
    // array has to grow.
    out.reserve(text.size() + 8);
    for (const QChar ch : text) {
        const ushort u = ch.unicode();
        if (u == '\\' || u == '{' || u == '}') {
            out += '\\';
            out += char(u);
        } else if (u == '\t') {
            // The space after a control word is its delimiter, so a following letter or digit
            // stays text.
            out += "\\tab ";
        } else if (u == '\n') {
            out += "\\line ";
        } else if (u < 0x20) {
            // Other control characters have no place in a line.
        } else if (u < 0x7F) {
            out += char(u);
        } else {
            // In a group of its own: some readers take the rest of a word
            // after the fallback for part of the control word.
            out += "{\\u";
            out += QByteArray::number(qint16(u));
            out += "?}";
        }
    }
    return out;
}

QByteArray TRtfWriter::Document() const
{
    // Colours are gathered while the body is built, which is why the header, which needs the full
    // colour table, is assembled afterwards. DefaultColor is always entry 1, matching the \cf1 in
    // the header.
    QList<TColor> colors{DefaultColor};
    // Lines of the same colour share one entry, so lines in red, default, red get \cf2, \cf1,
    // \cf2.
    const auto colorIndex = [&colors](TColor c) {
        int i = int(colors.indexOf(c));
        if (i < 0) {
            colors.append(c);
            i = int(colors.size()) - 1;
        }
        return i + 1; // entry 0 is the "auto" colour
    };
    QByteArray body;
    for (const TRtfLine &line : m_lines) {
        const int cf = colorIndex(line.Color);
        body += "\\pard";
        // A bulleted line gets a \pntext group with the visible bullet, a starred \pn group for
        // readers that number paragraphs, and a hanging indent of 360 twips.
        if (line.Bullet)
            body += "{\\pntext\\f0\\bullet\\tab}{\\*\\pn\\pnlvlblt\\pnf0\\pnindent360{\\pntxtb\\bullet}}"
                    "\\fi-360\\li360\\ri200";
        // The space ends the \cf word, so text that starts with a digit is not read as part of its
        // parameter.
        body += "\\cf" + QByteArray::number(cf) + ' ';
        body += EscapeText(line.Text);
        body += "\\par\n";
    }

    QByteArray doc = "{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1\n";
    doc += "{\\fonttbl{\\f0\\fnil\\fcharset0 " + EscapeText(FontName) + ";}}\n";
    // The table opens with an empty "auto" entry, which is why colorIndex adds one.
    doc += "{\\colortbl ;";
    for (const TColor c : colors)
        doc += "\\red" + QByteArray::number(c.r) + "\\green" + QByteArray::number(c.g) + "\\blue"
               + QByteArray::number(c.b) + ';';
    doc += "}\n";
    // \fs counts half-points, so FontSize 8 gives \fs16, and a size of zero or less is raised to 1
    // point (\fs2).
    doc += "\\viewkind4\\f0\\fs" + QByteArray::number(qMax(1, FontSize) * 2) + "\\cf1\n";
    doc += body;
    doc += "}\n";
    return doc;
}

bool TRtfWriter::SaveToFile(const QString &fileName, QString *error) const
{
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    const QByteArray doc = Document();
    // A short write counts as failure too, and cancelWriting discards the temporary file.
    if (file.write(doc) != doc.size() || !file.commit()) {
        if (error)
            *error = file.errorString();
        file.cancelWriting();
        return false;
    }
    return true;
}

namespace {

// Reads the writer's kind of document; see ReadRtfLines.
class TRtfReader {
public:
    // Holds a reference, so the document must outlive the reader; ReadRtfLines keeps both within
    // one call.
    explicit TRtfReader(const QByteArray &doc) : m_doc(doc) {}

    QList<TRtfLine> read(bool *ok)
    {
        if (!m_doc.startsWith("{\\rtf")) {
            *ok = false;
            return {};
        }
        *ok = true;
        // The root state lies outside every group, and endGroup never pops it, so a stray closing
        // brace cannot empty the stack.
        m_stack.append(State{});
        while (m_pos < m_doc.size()) {
            const char c = m_doc.at(m_pos++);
            if (c == '{') {
                m_stack.append(m_stack.last());
                m_stack.last().destination = Destination::Pending;
            } else if (c == '}') {
                endGroup();
            } else if (c == '\\') {
                controlWord();
            } else if (c == '\r' || c == '\n') {
                // Raw line breaks are only layout in RTF; paragraphs end at \par or at a backslash
                // before a line break.
                continue;
            } else {
                text(QChar(QLatin1Char(c)));
            }
        }
        // Text after the last \par still forms a line, but an empty trailing paragraph adds none.
        if (!m_text.isEmpty())
            endParagraph();
        return m_lines;
    }

private:
    enum class Destination { Pending, Text, Skip, ColorTable };
    struct State {
        Destination destination = Destination::Text;
        int cf = 0;
        int uc = 1;
    };

    State &state() { return m_stack.last(); }

    bool skipping() const
    {
        const Destination d = m_stack.last().destination;
        return d == Destination::Skip || d == Destination::ColorTable;
    }

    void endGroup()
    {
        if (m_stack.size() > 1)
            m_stack.removeLast();
    }

    // The first word of a group decides what the group is.
    void settle(const QByteArray &word, bool starred)
    {
        State &s = state();
        if (s.destination != Destination::Pending)
            return;
        // A group whose first word is ordinary takes its parent's destination, so a plain group
        // inside a skipped one is skipped as well.
        const Destination parent = m_stack.size() > 1 ? m_stack.at(m_stack.size() - 2).destination : Destination::Text;
        if (starred || word == "fonttbl" || word == "stylesheet" || word == "info" || word == "pict"
            || word == "header" || word == "footer" || word == "fldinst") {
            s.destination = Destination::Skip;
        } else if (word == "pntext") {
            s.destination = Destination::Skip;
            // The text of pntext is not wanted, but its presence marks the paragraph as bulleted.
            m_bullet = true;
        } else if (word == "colortbl") {
            s.destination = Destination::ColorTable;
            m_component = TColor();
        } else {
            s.destination = parent == Destination::Pending ? Destination::Text : parent;
        }
    }

    void text(QChar ch)
    {
        State &s = state();
        if (s.destination == Destination::Pending)
            s.destination = m_stack.size() > 1 ? m_stack.at(m_stack.size() - 2).destination : Destination::Text;
        if (s.destination == Destination::ColorTable) {
            // Each ';' closes one colour. The table's leading ';' makes entry 0 the auto colour,
            // so \cfN indexes m_colors directly.
            if (ch == QLatin1Char(';')) {
                m_colors.append(m_component);
                m_component = TColor();
            }
            return;
        }
        if (skipping())
            return;
        if (m_skipFallback > 0) {
            --m_skipFallback;
            return;
        }
        // A line's colour is the \cf in force at its first character, not at its \par.
        if (m_text.isEmpty() && !m_started) {
            m_started = true;
            m_lineCf = s.cf;
        }
        m_text += ch;
    }

    void endParagraph()
    {
        const int cf = m_started ? m_lineCf : state().cf;
        TColor color;
        // cf 0 (auto) or an index outside the table leaves a default-constructed TColor.
        if (cf > 0 && cf < m_colors.size())
            color = m_colors.at(cf);
        m_lines.append({m_text, color, m_bullet});
        // m_bullet is kept here; the next \pard clears it.
        m_text.clear();
        m_started = false;
    }

    void controlWord()
    {
        if (m_pos >= m_doc.size())
            return;
        const char c = m_doc.at(m_pos);
        if (!std::isalpha(static_cast<unsigned char>(c))) {
            ++m_pos;
            switch (c) {
            case '\\': case '{': case '}':
                text(QChar(QLatin1Char(c)));
                break;
            case '*':
                settle(QByteArray(), true);
                break;
            case '~':
                text(QChar(0x00A0));
                break;
            case '\'': {
                // \'hh gives one byte from two hex digits, read as Latin-1, and unreadable digits
                // give 0.
                const int value = m_doc.mid(m_pos, 2).toInt(nullptr, 16);
                m_pos += 2;
                text(QChar(QLatin1Char(char(value))));
                break;
            }
            case '\n': case '\r':
                settle("par", false);
                if (!skipping())
                    endParagraph();
                break;
            default:
                break;
            }
            return;
        }
        const qsizetype start = m_pos;
        while (m_pos < m_doc.size() && std::isalpha(static_cast<unsigned char>(m_doc.at(m_pos))))
            ++m_pos;
        const QByteArray word = m_doc.mid(start, m_pos - start);
        bool hasParam = false;
        int param = 0;
        const qsizetype numStart = m_pos;
        // An optional minus and digits form the parameter; a lone '-' leaves hasParam false and
        // param 0.
        if (m_pos < m_doc.size() && m_doc.at(m_pos) == '-')
            ++m_pos;
        while (m_pos < m_doc.size() && std::isdigit(static_cast<unsigned char>(m_doc.at(m_pos))))
            ++m_pos;
        if (m_pos > numStart) {
            param = m_doc.mid(numStart, m_pos - numStart).toInt(&hasParam);
        }
        if (m_pos < m_doc.size() && m_doc.at(m_pos) == ' ')
            ++m_pos;
        settle(word, false);

        State &s = state();
        // Components apply to the entry being built, and values above 255 wrap as quint8 (300
        // becomes 44).
        if (s.destination == Destination::ColorTable) {
            if (word == "red") m_component.r = quint8(param);
            else if (word == "green") m_component.g = quint8(param);
            else if (word == "blue") m_component.b = quint8(param);
            return;
        }
        if (word == "cf") {
            s.cf = hasParam ? param : 0;
        } else if (word == "uc") {
            s.uc = qMax(0, param);
        } else if (skipping()) {
            return;
        } else if (word == "u") {
            text(QChar(ushort(qint16(param))));
            // This is set after text(), so the character itself is kept and only its fallback is
            // consumed.
            m_skipFallback = s.uc;
        } else if (word == "par") {
            endParagraph();
        } else if (word == "pard") {
            m_bullet = false;
        } else if (word == "tab") {
            text(QLatin1Char('\t'));
        } else if (word == "line") {
            text(QLatin1Char('\n'));
        } else if (word == "bullet") {
            text(QChar(0x2022));
        } else if (word == "pnlvlblt") {
            // \pnlvlblt counts only outside skipped groups. Inside the writer's starred \pn group
            // it is skipped, and pntext marks the bullet instead.
            m_bullet = true;
        }
    }

    const QByteArray &m_doc;
    qsizetype m_pos = 0;
    QList<State> m_stack;
    QList<TColor> m_colors; // entry 0 is "auto"
    TColor m_component;
    QList<TRtfLine> m_lines;
    QString m_text;
    bool m_started = false;
    int m_lineCf = 0;
    bool m_bullet = false;
    int m_skipFallback = 0;
};

} // namespace

QList<TRtfLine> ReadRtfLines(const QByteArray &document, bool *ok)
{
    bool dummy = false;
    TRtfReader reader(document);
    // A null ok is allowed, and the result goes to a local instead.
    return reader.read(ok ? ok : &dummy);
}

QString RtfPlainText(const QByteArray &document)
{
    bool ok = false;
    const QList<TRtfLine> lines = ReadRtfLines(document, &ok);
    if (!ok)
        return QString::fromUtf8(document);
    QStringList texts;
    for (const TRtfLine &line : lines)
        texts << line.Text;
    // A line's text may itself hold breaks from \line, so splitting the result does not give back
    // the lines one for one.
    return texts.join(QLatin1Char('\n'));
}
