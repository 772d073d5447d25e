#pragma once
#include "support/OrvikColor.h"
#include <QList>
#include <QString>

// The text form of a colour in the settings file: the name of a standard
// colour ("clGray") when it has one, otherwise "$" and eight upper-case hex
// digits 00BBGGRR ("$00FFD680").

struct TNamedColor {
    const char *name; // "clGray"
    quint32 bgr;      // 0x00BBGGRR
};

// The standard colours with a name, in the order colour pickers list them.
const QList<TNamedColor> &StandardColors();

QString ColorToString(TColor color);

// Reads a colour name (any case), "$" with up to eight hex digits, or a
// decimal integer, each naming a value from $00000000 to $00FFFFFF. Anything
// else gives fallback with *ok false.
TColor StringToColor(const QString &text, TColor fallback, bool *ok = nullptr);
