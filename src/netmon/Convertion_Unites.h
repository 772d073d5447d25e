#pragma once
// Value-with-unit texts of the traffic monitor. Numbers are written with 3
// significant digits in the locale's decimal separator: plain below 1000
// ("1.5", "0.977"), else scientific without sign or leading zeros ("1.02E3").
#include <QLocale>
#include <QString>

// Bits in decimal units (Bit, KBit, MBit, GBit); a unit is used only above
// its size, so 1,000,000,000 is "1E3 MBit". 64-bit: link speeds reach past
// 4.29 Gbit/s.
QString Convert_Bits(quint64 value, const QLocale &locale = QLocale());
// Bytes in binary units (Byte, KByte, MByte, GByte), each used only above
// its size: 1024 is "1.02E3 Byte". 64-bit: a run's totals pass 4 GiB.
QString Convert_Octets(quint64 value, const QLocale &locale = QLocale());
