// Text helpers shared by the store, the filter and the configuration tables: UTF-8 walking with
// UTF-16 lengths, the Unicode white-space set, and number text in the scripts' own conventions.
#pragma once

#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace data_text {

// Code points at and above this mark a byte that starts no valid UTF-8 sequence; such a byte counts
// as one character of its own (value kInvalidByte + byte).
constexpr char32_t kInvalidByte = 0x110000;

struct Utf8Char {
    char32_t cp;
    std::uint8_t bytes;  // length in the text
    std::uint8_t units;  // UTF-16 units: 2 beyond the basic plane, else 1
};

// The character starting at s[i] (i < s.size()).
inline Utf8Char DecodeUtf8(std::string_view s, size_t i) {
    const auto* p = reinterpret_cast<const unsigned char*>(s.data()) + i;
    const size_t left = s.size() - i;
    const unsigned b0 = p[0];
    if (b0 < 0x80) return {b0, 1, 1};
    auto cont = [&](size_t k, unsigned lo = 0x80, unsigned hi = 0xBF) { return k < left && p[k] >= lo && p[k] <= hi; };
    if (b0 >= 0xC2 && b0 <= 0xDF && cont(1)) return {char32_t(((b0 & 0x1F) << 6) | (p[1] & 0x3F)), 2, 1};
    if (b0 >= 0xE0 && b0 <= 0xEF) {
        unsigned lo = b0 == 0xE0 ? 0xA0 : 0x80, hi = b0 == 0xED ? 0x9F : 0xBF;
        if (cont(1, lo, hi) && cont(2))
            return {char32_t(((b0 & 0x0F) << 12) | ((p[1] & 0x3F) << 6) | (p[2] & 0x3F)), 3, 1};
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        unsigned lo = b0 == 0xF0 ? 0x90 : 0x80, hi = b0 == 0xF4 ? 0x8F : 0xBF;
        if (cont(1, lo, hi) && cont(2) && cont(3))
            return {char32_t(((b0 & 0x07) << 18) | ((p[1] & 0x3F) << 12) | ((p[2] & 0x3F) << 6) | (p[3] & 0x3F)), 4, 2};
    }
    return {kInvalidByte + b0, 1, 1};
}

void AppendUtf8(std::string& out, char32_t cp);
size_t Utf16Length(std::string_view s);
bool IsValidUtf8(std::string_view s);

// The full Unicode white-space set (what the scripts' runtime trims).
bool IsWhiteSpace(char32_t cp);
std::string_view Trim(std::string_view s);
std::string_view TrimEnd(std::string_view s);

std::vector<std::string> Split(std::string_view s, std::string_view sep);

// Integer text: optional blanks (TAB, LF, VT, FF, CR, space) around, one leading sign, decimal digits.
bool ParseIntegerParts(std::string_view s, bool& negative, std::uint64_t& magnitude);
template <class I>
bool ParseInteger(std::string_view s, I& out) {
    static_assert(std::is_integral_v<I>);
    bool neg = false;
    std::uint64_t mag = 0;
    if (!ParseIntegerParts(s, neg, mag)) return false;
    if constexpr (std::is_signed_v<I>) {
        const auto maxPos = static_cast<std::uint64_t>(std::numeric_limits<I>::max());
        if (neg) {
            if (mag > maxPos + 1) return false;
            out = mag == maxPos + 1 ? std::numeric_limits<I>::min() : static_cast<I>(-static_cast<std::int64_t>(mag));
        } else {
            if (mag > maxPos) return false;
            out = static_cast<I>(mag);
        }
    } else {
        if (neg && mag != 0) return false;
        if (mag > static_cast<std::uint64_t>(std::numeric_limits<I>::max())) return false;
        out = static_cast<I>(mag);
    }
    return true;
}

// Decimal number text: blanks around, sign, digits with "," group marks before the point, a point,
// an exponent; also "Infinity", "-Infinity" and "NaN". Too large a value reads as an infinity.
bool ParseDouble(std::string_view s, double& out);
bool ParseFloat(std::string_view s, float& out);

// Shortest text that reads back to the same value, switching to "1E+15" / "1E-05" notation where
// the scripts' runtime does (beyond 15 digits for doubles, 7 for floats, below 1E-04).
std::string FormatDouble(double v);
std::string FormatFloat(float v);

}  // namespace data_text
