/*
 * Converts IPv4 addresses between a 32-bit value and texts (dotted, binary, IPv4-mapped IPv6) and
 * classifies them. Parse reads a text by cutting it at dots and passing each field to readOctet.
 * SetAsString writes fValue only after Parse succeeds, so a failed set keeps the old address. The
 * other methods only read fValue through the Byte accessors.
 */
#include "inet/IPv4Address.h"

QString AddressTypeText(TIPv4AddressType type)
{
    switch (type) {
    case TIPv4AddressType::LocalHost: return QStringLiteral("Local Host");
    case TIPv4AddressType::LocalNetwork: return QStringLiteral("Local Network");
    case TIPv4AddressType::Reserved: return QStringLiteral("Reserved");
    case TIPv4AddressType::InternetHost: return QStringLiteral("Internet Host");
    case TIPv4AddressType::PrivateNetwork: return QStringLiteral("Private Network");
    case TIPv4AddressType::Loopback: return QStringLiteral("Loopback");
    case TIPv4AddressType::Multicast: return QStringLiteral("Multicast");
    case TIPv4AddressType::FutureUse: return QStringLiteral("Future Use");
    case TIPv4AddressType::GlobalBroadcast: return QStringLiteral("Global Broadcast");
    }
    // Reached only for a value outside the listed enumerators, such as a stored ordinal cast back
    // out of range; it gives an empty text.
    return QString();
}

QString TIPv4Address::AsString() const
{
    return QStringLiteral("%1.%2.%3.%4").arg(Byte1()).arg(Byte2()).arg(Byte3()).arg(Byte4());
}

// Accepts only ASCII digits after trimming. The 255 check runs after every digit, so a long digit
// string fails before v can overflow, and leading zeros pass ("007" gives 7).
static bool readOctet(QStringView field, quint32 *octet)
{
    field = field.trimmed();
    if (field.isEmpty())
        return false;
    quint32 v = 0;
    for (QChar c : field) {
        if (c < u'0' || c > u'9')
            return false;
        v = v * 10 + quint32(c.unicode() - u'0');
        if (v > 255)
            return false;
    }
    *octet = v;
    return true;
}

bool TIPv4Address::Parse(const QString &text, quint32 *value)
{
    QStringView rest(text);
    quint32 result = 0;
    // The fourth field is all the text after the third dot, so "1.2.3.4.5" fails when readOctet
    // meets the '.' in "4.5".
    for (int i = 0; i < 4; ++i) {
        QStringView field = rest;
        if (i < 3) {
            const qsizetype dot = rest.indexOf(u'.');
            if (dot < 0)
                return false; // fewer than three dots: a field is empty
            field = rest.left(dot);
            rest = rest.mid(dot + 1);
        }
        quint32 octet = 0;
        if (!readOctet(field, &octet))
            return false;
        result = (result << 8) | octet;
    }
    *value = result;
    return true;
}

QString TIPv4Address::InvalidTextMessage(const QString &text)
{
    return QStringLiteral("The string %1 does not translate into a valid IP.").arg(text);
}

bool TIPv4Address::SetAsString(const QString &text, QString *message)
{
    quint32 v = 0;
    if (!Parse(text, &v)) {
        if (message)
            *message = InvalidTextMessage(text);
        return false;
    }
    fValue = v;
    return true;
}

QString TIPv4Address::AsBinaryString() const
{
    return QStringLiteral("%1").arg(fValue, 32, 2, QLatin1Char('0'));
}

TIPv4AddressType TIPv4Address::AddressType() const
{
    const quint8 b1 = Byte1(), b2 = Byte2(), b3 = Byte3(), b4 = Byte4();
    if (fValue == 0)
        return TIPv4AddressType::LocalHost;
    if (b1 == 0)
        return TIPv4AddressType::LocalNetwork;
    if (b1 == 10)
        return TIPv4AddressType::PrivateNetwork;
    if (b1 == 127)
        return TIPv4AddressType::Loopback;
    if (b1 == 128 && b2 == 0)
        return TIPv4AddressType::Reserved;
    if (b1 == 172 && b2 == 16)
        return TIPv4AddressType::PrivateNetwork;
    if (b1 == 191 && b2 == 255 && b3 == 255)
        return TIPv4AddressType::Reserved;
    if (b1 == 192 && b2 == 168)
        return TIPv4AddressType::PrivateNetwork;
    if (b1 == 192 && b2 == 0 && b3 == 0)
        return TIPv4AddressType::Reserved;
    if (b1 == 223 && b2 == 255 && b3 == 255)
        return TIPv4AddressType::Reserved;
    if (b1 >= 224 && b1 <= 239)
        return TIPv4AddressType::Multicast;
    if (b1 >= 240 && b1 <= 254)
        return TIPv4AddressType::FutureUse;
    if (b1 == 255)
        return (b2 == 255 && b3 == 255 && b4 == 255) ? TIPv4AddressType::GlobalBroadcast
                                                     : TIPv4AddressType::FutureUse;
    return TIPv4AddressType::InternetHost;
}

QString TIPv4Address::NetworkClassAsString() const
{
    const quint8 b1 = Byte1();
    // Masks the leading bits: 172 is 1010 1100, so b1 & 0xC0 is 0x80 and the class is B; a first
    // octet with four leading ones is E.
    if ((b1 & 0x80) == 0)
        return QStringLiteral("A");
    if ((b1 & 0xC0) == 0x80)
        return QStringLiteral("B");
    if ((b1 & 0xE0) == 0xC0)
        return QStringLiteral("C");
    if ((b1 & 0xF0) == 0xE0)
        return QStringLiteral("D");
    return QStringLiteral("E");
}

bool TIPv4Address::IsAddressRoutable() const
{
    const quint8 b1 = Byte1(), b2 = Byte2();
    if (b1 == 10)
        return false;
    if (b1 == 172 && b2 >= 16 && b2 <= 31)
        return false;
    if (b1 == 192 && b2 == 168)
        return false;
    return true;
}

QString TIPv4Address::MappedIPv6() const
{
    return QStringLiteral("0:0:0:0:0:ffff:%1:%2")
        .arg(fValue >> 16, 4, 16, QLatin1Char('0'))
        .arg(fValue & 0xFFFF, 4, 16, QLatin1Char('0'));
}
