/*
 * Converts colours to and from their settings-file text. Writing gives the standard name whose BGR
 * value matches, or else a "$" hex form. Reading tries the standard names, then the read-only
 * spellings, then "$" hex, then decimal; anything else returns the fallback with ok false.
 */
#include "settings/ColorText.h"

namespace {

// Other spellings that are read but never written.
const TNamedColor readOnlyNames[] = {
    {"clGrey", 0x808080},
    {"clDkGray", 0x808080},
    {"clLtGray", 0xC0C0C0},
};

// The match ignores case and checks standard names before the read-only spellings. bgr is written
// only on a match, so on false it keeps whatever the caller put there.
bool lookUp(const QString &text, quint32 &bgr)
{
    for (const TNamedColor &c : StandardColors()) {
        if (text.compare(QLatin1String(c.name), Qt::CaseInsensitive) == 0) {
            bgr = c.bgr;
            return true;
        }
    }
    for (const TNamedColor &c : readOnlyNames) {
        if (text.compare(QLatin1String(c.name), Qt::CaseInsensitive) == 0) {
            bgr = c.bgr;
            return true;
        }
    }
    return false;
}

} // namespace

const QList<TNamedColor> &StandardColors()
{
    // Built once on the first call and returned by reference. The twenty values are distinct, so
    // each one maps back to exactly one name.
    static const QList<TNamedColor> colors = {
        {"clBlack", 0x000000},    {"clMaroon", 0x000080},     {"clGreen", 0x008000},  {"clOlive", 0x008080},
        {"clNavy", 0x800000},     {"clPurple", 0x800080},     {"clTeal", 0x808000},   {"clGray", 0x808080},
        {"clSilver", 0xC0C0C0},   {"clRed", 0x0000FF},        {"clLime", 0x00FF00},   {"clYellow", 0x00FFFF},
        {"clBlue", 0xFF0000},     {"clFuchsia", 0xFF00FF},    {"clAqua", 0xFFFF00},   {"clWhite", 0xFFFFFF},
        {"clMoneyGreen", 0xC0DCC0}, {"clSkyBlue", 0xF0CAA6}, {"clCream", 0xF0FBFF}, {"clMedGray", 0xA4A0A0},
    };
    return colors;
}

QString ColorToString(TColor color)
{
    const quint32 bgr = color.toBGR();
    for (const TNamedColor &c : StandardColors()) {
        if (c.bgr == bgr)
            return QLatin1String(c.name);
    }
    // No name matched, so the value is written as eight zero-padded upper-case hex digits; for
    // example, bgr 0x123 gives "$00000123".
    return QLatin1Char('$') + QStringLiteral("%1").arg(bgr, 8, 16, QLatin1Char('0')).toUpper();
}

TColor StringToColor(const QString &text, TColor fallback, bool *ok)
{
    // Trimmed first, so surrounding spaces do not stop a name or a number from reading.
    const QString t = text.trimmed();
    quint32 bgr = 0;
    bool read = lookUp(t, bgr);
    if (!read && t.startsWith(QLatin1Char('$'))) {
        const QString digits = t.mid(1);
        // Only plain hex digits: toUInt alone would also take a sign or "0x".
        bool plain = digits.size() >= 1 && digits.size() <= 8;
        for (QChar c : digits) {
            const char16_t u = c.unicode();
            plain = plain && ((u >= '0' && u <= '9') || (u >= 'a' && u <= 'f') || (u >= 'A' && u <= 'F'));
        }
        bool hexOk = false;
        const uint v = plain ? digits.toUInt(&hexOk, 16) : 0;
        read = hexOk && v <= 0xFFFFFF;
        bgr = v;
    } else if (!read && !t.isEmpty()) {
        bool decOk = false;
        const qlonglong v = t.toLongLong(&decOk, 10);
        read = decOk && v >= 0 && v <= 0xFFFFFF;
        bgr = quint32(v);
    }
    if (ok)
        *ok = read;
    // ok, when given, is set on every path, including empty text.
    return read ? TColor::fromBGR(bgr) : fallback;
}
