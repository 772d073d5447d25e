#include "support/VisibleText.h"

QChar VisibleChar(QChar c)
{
    const char16_t u = c.unicode();
    if (u < 0x20)
        return QChar(char16_t(0x2400 + u)); // the control pictures block
    if (u == 0x7F)
        return QChar(char16_t(0x2421));
    const bool c1 = u >= 0x80 && u < 0xA0;
    const bool reorders = (u >= 0x202A && u <= 0x202E) || (u >= 0x2066 && u <= 0x2069) || u == 0x200E
        || u == 0x200F || u == 0x061C;
    const bool breaks = u == 0x2028 || u == 0x2029;
    return c1 || reorders || breaks ? QChar(QChar::ReplacementCharacter) : c;
}

QString VisibleText(const QByteArray &bytes)
{
    QString text = QString::fromUtf8(bytes);
    for (QChar &c : text)
        if (c != QLatin1Char('\n') && c != QLatin1Char('\t'))
            c = VisibleChar(c);
    return text;
}
