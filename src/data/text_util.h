// Text helpers shared by the store, the filter and the configuration tables: trimming by the Unicode
// white-space set, splitting, and number text in the scripts' own conventions (UTF-8 itself is
// engine/utf8.h).
#pragma once

#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/utf8.h"

namespace data::text {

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

}  // namespace data::text
