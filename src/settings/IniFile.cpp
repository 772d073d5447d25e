/*
 * Keeps INI contents in memory and moves them to and from UTF-8 text. Load reads the bytes and
 * passes them to Parse, which splits them on '\n' and lets parseLine handle each line against a
 * running current-section position; ToText and Save go the other way through QSaveFile. Each
 * Section holds its entries in order plus a hash from case-folded key to position, and
 * m_sectionIndex does the same for sections. Any removal rebuilds the matching hash, because later
 * positions shift. Reading and writing share one trimming, so a written value reads back
 * unchanged.
 */
#include "settings/IniFile.h"

#include <QDir>
#include <QSaveFile>
#include <QStringDecoder>
#include <cstring>

namespace {

// The one trimming of the reader and the writer: white space and byte-order
// marks (U+FEFF) at either end, which no one sees in an editor.
QString trimmedText(const QString &text)
{
    // Scans inward from both ends. An all-blank string makes the ends meet and yields an empty
    // slice.
    qsizetype begin = 0, end = text.size();
    const auto blank = [](QChar c) { return c.isSpace() || c == QChar(0xFEFF); };
    while (begin < end && blank(text[begin]))
        ++begin;
    while (end > begin && blank(text[end - 1]))
        --end;
    return text.sliced(begin, end - begin);
}

// Names and values stay on one line of the file.
QString oneLine(QString text)
{
    for (QChar &c : text) {
        // Only '\n', '\r' and NUL are replaced. Tabs stay, and any at the ends are later removed
        // by trimmedText.
        if (c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QChar(0))
            c = QLatin1Char(' ');
    }
    return text;
}

} // namespace

bool TIniFile::Load()
{
    // Cleared before reading, so a failed read leaves the contents empty; m_error is handed to
    // ReadRegular for its message.
    Clear();
    m_error.clear();
    QByteArray data;
    if (!TextFile::ReadRegular(m_fileName, MaxFileSize, &data, &m_error))
        return false;
    if (data.size() > MaxFileSize) {
        // Keep the whole lines within the limit; the rest of the file is ignored.
        data.truncate(MaxFileSize);
        // Cuts back to just after the last '\n' within the limit. With no '\n' at all, lastIndexOf
        // gives -1 and the data becomes empty.
        data.truncate(data.lastIndexOf('\n') + 1);
    }
    Parse(data);
    return true;
}

void TIniFile::Parse(QByteArrayView text)
{
    Clear();
    qsizetype current = -1;
    const char *data = text.data();
    qsizetype pos = 0;
    while (pos < text.size()) {
        // A last line without '\n' still runs to the end of the data. A trailing '\n' ends the
        // loop with pos equal to the size, so no extra empty line is parsed. The '\r' of a CRLF
        // stays on the line and is removed by trimming.
        const void *nl = std::memchr(data + pos, '\n', size_t(text.size() - pos));
        const qsizetype end = nl ? static_cast<const char *>(nl) - data : text.size();
        parseLine(text.sliced(pos, end - pos), current);
        pos = end + 1;
    }
}

void TIniFile::parseLine(QByteArrayView raw, qsizetype &current)
{
    // Each line is decoded once (byte-order marks kept as characters) and
    // trimmed once; what it is and what it holds are decided on that text,
    // so that a saved line reads back the same.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringConverter::Flag::ConvertInitialBom);
    const QString line = trimmedText(decoder(raw));
    const bool sectionLine = line.startsWith(QLatin1Char('['));
    // raw.size() counts bytes, so the limit applies to the UTF-8 bytes of the line, not to its
    // characters.
    if (decoder.hasError() || raw.size() > MaxLineLength || line.contains(QChar(0))) {
        // The entries under an unreadable section line belong to no section
        // we know; they must not land in the section above it.
        if (sectionLine)
            current = -1;
        return;
    }
    if (line.isEmpty() || line.startsWith(QLatin1Char(';')) || line.startsWith(QLatin1Char('#')))
        return;
    if (sectionLine) {
        const qsizetype close = line.indexOf(QLatin1Char(']'));
        // Text after the first ']' is ignored, and a missing ']' takes the rest of the line. "[
        // Time ]" and "[time]" reach the same section.
        current = sectionFor(trimmedText(close < 0 ? line.mid(1) : line.mid(1, close - 1)));
        return;
    }
    if (current < 0)
        return;
    // Splits at the first '=', so a value may contain '='; for example, "a=b=c" gives key "a" and
    // value "b=c".
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    if (eq < 0)
        return;
    const QString key = trimmedText(line.left(eq));
    if (key.isEmpty())
        return;
    Section &section = m_sections[current];
    const QString folded = fold(key);
    if (section.index.contains(folded))
        return; // the first entry of a key counts
    section.index.insert(folded, section.entries.size());
    // The key keeps its spelling as read; only the index uses the folded form.
    section.entries.append({key, trimmedText(line.mid(eq + 1))});
}

QByteArray TIniFile::ToText() const
{
    QByteArray out;
    for (const Section &section : m_sections) {
        // The blank line goes between sections, not after the last one. An empty section still
        // writes its header line.
        if (!out.isEmpty())
            out += '\n';
        out += '[' + section.name.toUtf8() + "]\n";
        for (const Entry &entry : section.entries)
            out += entry.key.toUtf8() + '=' + entry.value.toUtf8() + '\n';
    }
    return out;
}

bool TIniFile::Save()
{
    m_error.clear();
    if (m_fileName.isEmpty()) {
        m_error = QStringLiteral("No settings file name given");
        return false;
    }
    QSaveFile file(m_fileName);
    const auto fail = [&] {
        // The lambda reads file.errorString() when it is called, so the message describes the step
        // that failed.
        m_error = QStringLiteral("Cannot write %1: %2").arg(QDir::toNativeSeparators(m_fileName), file.errorString());
        return false;
    };
    if (!file.open(QIODevice::WriteOnly))
        return fail();
    // The permissions are set on the open file before any data is written.
    if (m_permissions && !file.setPermissions(*m_permissions))
        return fail();
    const QByteArray text = ToText();
    // A short write counts as failure. The uncommitted QSaveFile is discarded when it goes out of
    // scope.
    if (file.write(text) != text.size())
        return fail();
    if (!file.commit())
        return fail();
    return true;
}

void TIniFile::Clear()
{
    // Both are cleared together, because the index holds positions into m_sections.
    m_sections.clear();
    m_sectionIndex.clear();
}

QStringList TIniFile::Sections() const
{
    QStringList names;
    for (const Section &section : m_sections)
        names << section.name;
    return names;
}

QStringList TIniFile::Keys(const QString &section) const
{
    QStringList keys;
    if (const Section *s = findSection(section)) {
        for (const Entry &entry : s->entries)
            keys << entry.key;
    }
    return keys;
}

QString TIniFile::ReadString(const QString &section, const QString &key, const QString &def) const
{
    const Entry *entry = findEntry(section, key);
    return entry ? entry->value : def;
}

int TIniFile::ReadInteger(const QString &section, const QString &key, int def) const
{
    const Entry *entry = findEntry(section, key);
    if (!entry)
        return def;
    bool ok = false;
    const int value = entry->value.toInt(&ok, 10);
    return ok ? value : def;
}

void TIniFile::WriteString(const QString &section, const QString &key, const QString &value)
{
    // Key and section go through the same oneLine-then-trim as the value. The stored key keeps the
    // caller's spelling.
    const QString name = trimmedText(oneLine(key));
    Section &s = m_sections[sectionFor(trimmedText(oneLine(section)))];
    const QString folded = fold(name);
    const auto it = s.index.constFind(folded);
    // An existing key keeps its first spelling and its position; only its value changes.
    if (it != s.index.cend()) {
        s.entries[*it].value = trimmedText(oneLine(value));
        return;
    }
    s.index.insert(folded, s.entries.size());
    s.entries.append({name, trimmedText(oneLine(value))});
}

void TIniFile::WriteInteger(const QString &section, const QString &key, int value)
{
    WriteString(section, key, QString::number(value));
}

void TIniFile::DeleteKey(const QString &section, const QString &key)
{
    const auto sit = m_sectionIndex.constFind(fold(section));
    if (sit == m_sectionIndex.cend())
        return;
    Section &s = m_sections[*sit];
    const auto it = s.index.constFind(fold(key));
    if (it == s.index.cend())
        return;
    // removeAt shifts later entries down by one, so the index is rebuilt from scratch; for
    // example, deleting position 1 of three entries moves the third from 2 to 1.
    s.entries.removeAt(*it);
    s.index.clear();
    for (qsizetype i = 0; i < s.entries.size(); ++i)
        s.index.insert(fold(s.entries[i].key), i);
}

void TIniFile::EraseSection(const QString &section)
{
    const auto it = m_sectionIndex.constFind(fold(section));
    if (it == m_sectionIndex.cend())
        return;
    // Later sections shift down by one, so every section position is rebuilt.
    m_sections.removeAt(*it);
    m_sectionIndex.clear();
    for (qsizetype i = 0; i < m_sections.size(); ++i)
        m_sectionIndex.insert(fold(m_sections[i].name), i);
}

const TIniFile::Section *TIniFile::findSection(const QString &name) const
{
    const auto it = m_sectionIndex.constFind(fold(name));
    // The pointer goes into m_sections and stays valid only until the list next changes.
    return it == m_sectionIndex.cend() ? nullptr : &m_sections[*it];
}

qsizetype TIniFile::sectionFor(const QString &name)
{
    const QString folded = fold(name);
    const auto it = m_sectionIndex.constFind(folded);
    if (it != m_sectionIndex.cend())
        return *it;
    // A new section starts with no entries and an empty index, at the next position.
    m_sections.append({name, {}, {}});
    m_sectionIndex.insert(folded, m_sections.size() - 1);
    return m_sections.size() - 1;
}

const TIniFile::Entry *TIniFile::findEntry(const QString &section, const QString &key) const
{
    const Section *s = findSection(section);
    if (!s)
        return nullptr;
    const auto it = s->index.constFind(fold(key));
    // Looked up by the folded key, so "time out" finds "Time Out".
    return it == s->index.cend() ? nullptr : &s->entries[*it];
}
