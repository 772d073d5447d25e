#pragma once
#include <QString>
#include <QtGlobal>

// Kinds of IPv4 address; the order is the ordinal callers may store.
enum class TIPv4AddressType {
    LocalHost,
    LocalNetwork,
    Reserved,
    InternetHost,
    PrivateNetwork,
    Loopback,
    Multicast,
    FutureUse,
    GlobalBroadcast,
};

// The text written for an address type ("Local Host", "Private Network", ...).
QString AddressTypeText(TIPv4AddressType type);

// One IPv4 address held as four octets, Byte1 being the first octet of the
// dotted text and the most significant. A new value is 0.0.0.0.
class TIPv4Address {
public:
    TIPv4Address() = default;
    explicit TIPv4Address(quint32 value) : fValue(value) {}

    quint8 Byte1() const { return quint8(fValue >> 24); }
    quint8 Byte2() const { return quint8(fValue >> 16); }
    quint8 Byte3() const { return quint8(fValue >> 8); }
    quint8 Byte4() const { return quint8(fValue); }
    // Writing one octet keeps the other three.
    void SetByte1(quint8 v) { SetOctet(24, v); }
    void SetByte2(quint8 v) { SetOctet(16, v); }
    void SetByte3(quint8 v) { SetOctet(8, v); }
    void SetByte4(quint8 v) { SetOctet(0, v); }

    quint32 AsDoubleWord() const { return fValue; }
    void SetAsDoubleWord(quint32 v) { fValue = v; }

    // "%d.%d.%d.%d" without leading zeros.
    QString AsString() const;
    // Reads a dotted text. On a text that is not a dotted IPv4 address the
    // value is left unchanged, false is returned and *message (when given)
    // is "The string <text> does not translate into a valid IP.".
    bool SetAsString(const QString &text, QString *message = nullptr);

    // 32 characters '0'/'1', most significant bit of Byte1 first.
    QString AsBinaryString() const;
    TIPv4AddressType AddressType() const;
    // "A" to "E" from the leading bits of Byte1.
    QString NetworkClassAsString() const;
    // False only for 10/8, 172.16/12 and 192.168/16.
    bool IsAddressRoutable() const;

    // The IPv4-mapped IPv6 text: "0:0:0:0:0:ffff:" and two groups of four
    // lower-case hex digits, always 24 characters.
    QString MappedIPv6() const;

    // Parses a dotted text into a 32-bit number: the text is cut at its first
    // three dots, each field (blanks around it ignored) must be a decimal
    // whole number from 0 to 255.
    static bool Parse(const QString &text, quint32 *value);
    static QString InvalidTextMessage(const QString &text);

    bool operator==(const TIPv4Address &) const = default;

private:
    void SetOctet(int shift, quint8 v) { fValue = (fValue & ~(quint32(0xFF) << shift)) | (quint32(v) << shift); }
    quint32 fValue = 0;
};
