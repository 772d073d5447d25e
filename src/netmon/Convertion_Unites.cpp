/*
 * Formats traffic amounts as value-with-unit texts. Convert_Bits divides by powers of 1000 and
 * Convert_Octets by powers of 1024, each picking the largest unit the value exceeds, and both hand
 * the quotient to general3 for the three-digit locale text.
 */
#include "netmon/Convertion_Unites.h"

namespace {

// General format with 3 significant digits (see the header).
QString general3(double value, const QLocale &locale)
{
    QString text = QString::number(value, 'g', 3); // C form: "1.5", "1.02e+03"
    const qsizetype e = text.indexOf(QLatin1Char('e'));
    if (e >= 0)
        text = text.left(e) + QLatin1Char('E') + QString::number(text.mid(e + 1).toInt());
    return text.replace(QLatin1Char('.'), locale.decimalPoint());
}

} // namespace

QString Convert_Bits(quint64 value, const QLocale &locale)
{
    const double v = double(value);
    if (value > 1000000000u)
        return general3(v / 1e9, locale) + QStringLiteral(" GBit");
    if (value > 1000000u)
        return general3(v / 1e6, locale) + QStringLiteral(" MBit");
    if (value > 1000u)
        return general3(v / 1e3, locale) + QStringLiteral(" KBit");
    // Up to 1000 bits the integer is written whole, not through general3.
    return QString::number(value) + QStringLiteral(" Bit");
}

QString Convert_Octets(quint64 value, const QLocale &locale)
{
    const double v = double(value);
    if (value > 1073741824u)
        return general3(v / 1073741824.0, locale) + QStringLiteral(" GByte");
    if (value > 1048576u)
        return general3(v / 1048576.0, locale) + QStringLiteral(" MByte");
    if (value > 1024u)
        return general3(v / 1024.0, locale) + QStringLiteral(" KByte");
    return general3(v, locale) + QStringLiteral(" Byte");
}
