#pragma once
#include "support/TextFile.h"
#include <QByteArray>
#include <QByteArrayView>
#include <QFileDevice>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// A small INI file held in memory: sections of key=value entries, kept in the
// order they were read or first written. Key and section names keep their
// spaces ("Time Out") and are looked up without regard to case; the first
// spelling seen is the one written back.
//
// Reading is forgiving and bounded: at most MaxFileSize bytes are read, and a
// line that is too long, holds a NUL byte or is not valid UTF-8 is skipped
// without disturbing the lines around it. Writing goes to a temporary file in
// the same folder that replaces the old file only when complete.
class TIniFile {
public:
    static constexpr qint64 MaxFileSize = TextFile::MaxSize;
    static constexpr qsizetype MaxLineLength = 16 * 1024;

    TIniFile() = default;
    explicit TIniFile(const QString &fileName) : m_fileName(fileName) {}

    QString FileName() const { return m_fileName; }
    void SetFileName(const QString &fileName) { m_fileName = fileName; }

    // Replaces the contents with those of FileName. False (contents empty,
    // ErrorString set) when the file is missing or cannot be read.
    bool Load();
    // Replaces the contents with the entries parsed from text.
    void Parse(QByteArrayView text);

    // The contents as file text: "[Section]" lines, "Key=Value" lines, a blank
    // line between sections, '\n' line ends, UTF-8.
    QByteArray ToText() const;
    // Writes ToText() to FileName. False with ErrorString set when the file
    // cannot be written; the previous file is then left as it was.
    bool Save();
    QString ErrorString() const { return m_error; }
    // Permissions given to the file when it is saved (e.g. owner-only for a
    // file that holds keys); by default the file keeps its current
    // permissions, or gets the usual ones when it is new.
    void SetFilePermissions(QFileDevice::Permissions permissions) { m_permissions = permissions; }

    void Clear();
    QStringList Sections() const;
    QStringList Keys(const QString &section) const;

    // The value of the key, or def when the key is absent. A key that is
    // present with nothing after '=' reads as the empty string.
    QString ReadString(const QString &section, const QString &key, const QString &def = QString()) const;
    // The value as a signed 32-bit decimal integer; def when the key is absent
    // or its value is empty, not a number or out of range.
    int ReadInteger(const QString &section, const QString &key, int def) const;

    // Sets the value, adding the section and key at the end when new. Line
    // breaks and NUL characters in names and values become spaces, so a
    // value can never add lines of its own to the file; names and values are
    // trimmed, as reading would trim them.
    void WriteString(const QString &section, const QString &key, const QString &value);
    void WriteInteger(const QString &section, const QString &key, int value);

    void DeleteKey(const QString &section, const QString &key);
    void EraseSection(const QString &section);

private:
    struct Entry {
        QString key;
        QString value;
    };
    struct Section {
        QString name;
        QList<Entry> entries;
        QHash<QString, qsizetype> index; // folded key -> position in entries
    };

    static QString fold(const QString &name) { return name.toCaseFolded(); }
    const Section *findSection(const QString &name) const;
    // Position of the section, added at the end when new.
    qsizetype sectionFor(const QString &name);
    const Entry *findEntry(const QString &section, const QString &key) const;
    // Parses one line; current is the position of the section that entries
    // go to, -1 when there is none (entries are dropped).
    void parseLine(QByteArrayView raw, qsizetype &current);

    QString m_fileName;
    QString m_error;
    std::optional<QFileDevice::Permissions> m_permissions;
    QList<Section> m_sections;
    QHash<QString, qsizetype> m_sectionIndex; // folded name -> position in m_sections
};
