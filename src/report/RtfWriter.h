#pragma once
// Rich-text (RTF) documents made of coloured lines: the writer behind the
// pane saves and the report exports, and a reader that gets the lines and
// their colours back out of what the writer made.
//
// A document is plain 7-bit text: a font table with one font, a colour table
// (entry 1 is the default colour, then every line colour once, in order of
// first use) and one paragraph per line. Backslash and braces are escaped,
// tabs become \tab, and every character outside printable ASCII is written
// as {\uN?} (N the signed 16-bit UTF-16 unit, "?" the fallback).
#include "support/OrvikColor.h"

#include <QByteArray>
#include <QList>
#include <QString>

struct TRtfLine {
    QString Text;
    TColor Color;
    bool Bullet = false; // a bulleted paragraph with a right indent
    bool operator==(const TRtfLine &) const = default;
};

class TRtfWriter {
public:
    QString FontName = QStringLiteral("Tahoma");
    int FontSize = 8;              // points
    TColor DefaultColor{0, 0, 0};  // the document's text colour

    void AddLine(const QString &text, TColor color, bool bullet = false);
    void AddLines(const QList<TRtfLine> &lines);
    const QList<TRtfLine> &Lines() const { return m_lines; }
    void Clear() { m_lines.clear(); }

    QByteArray Document() const;
    // Writes the document through a temporary file renamed into place, so a
    // failed save leaves an earlier file as it was. False with the reason in
    // *error when it cannot be written.
    bool SaveToFile(const QString &fileName, QString *error = nullptr) const;

    // The text of one line in RTF form.
    static QByteArray EscapeText(const QString &text);

private:
    QList<TRtfLine> m_lines;
};

// The lines of a document: paragraph texts with the colour each was written
// in (the default colour when none was chosen) and whether it is bulleted.
// Groups the writer does not make (pictures, fields, other destinations) are
// skipped. *ok is false when the bytes are not an RTF document.
QList<TRtfLine> ReadRtfLines(const QByteArray &document, bool *ok = nullptr);

// The text a reader of the document sees: its lines joined by line breaks.
// Bytes that are not an RTF document are taken as UTF-8 text.
QString RtfPlainText(const QByteArray &document);
