#pragma once
#include <QtGlobal>

// A colour as a red, green, blue triple. The numeric form is the one the
// settings file writes after "$": 0x00BBGGRR.
struct TColor {
    quint8 r = 0, g = 0, b = 0;

    constexpr TColor() = default;
    constexpr TColor(int red, int green, int blue)
        : r(quint8(red)), g(quint8(green)), b(quint8(blue)) {}

    constexpr quint32 toBGR() const { return quint32(r) | (quint32(g) << 8) | (quint32(b) << 16); }
    static constexpr TColor fromBGR(quint32 v) { return TColor(v & 0xFF, (v >> 8) & 0xFF, (v >> 16) & 0xFF); }

    constexpr bool operator==(const TColor &o) const = default;
};
