#pragma once
// Text from outside (servers' answers) made safe to show and to save: bytes
// read as UTF-8 (invalid bytes become U+FFFD), characters that would act
// rather than show (control characters, DEL, C1 controls) turned into
// visible stand-ins, and those that reorder or break text (bidi controls,
// line and paragraph separators) into U+FFFD.
#include <QByteArray>
#include <QString>

// The stand-in for one character; the character itself when it shows.
QChar VisibleChar(QChar c);

// The bytes as text, every character but line feeds and tabs made visible.
QString VisibleText(const QByteArray &bytes);
