/*
 * Encodes code points and walks texts for validation, lengths, offsets and conversion. Each walk
 * steps by the `bytes` that Decode reports, which is at least 1, so the loops end on malformed
 * input too. All of them treat a malformed byte as one character.
 */
#include "engine/utf8.h"

#include <cstdio>

namespace engine::utf8 {

// Picks the shortest form and puts six bits in each continuation byte. U+20AC takes three:
// 0xE0|0x2, 0x80|0x02, 0x80|0x2C, giving E2 82 AC.
void AppendUnchecked(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

void Append(std::string& out, char32_t cp) {
    if ((cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) cp = kReplacement;
    AppendUnchecked(out, cp);
}

bool IsValid(std::string_view s) {
    for (std::size_t i = 0; i < s.size();) {
        Char c = Decode(s, i);
        if (IsInvalid(c)) return false;
        i += c.bytes;
    }
    return true;
}

std::size_t Length(std::string_view s) {
    std::size_t n = 0;
    for (std::size_t i = 0; i < s.size(); ++n) i += Decode(s, i).bytes;
    return n;
}

std::size_t OffsetOf(std::string_view s, std::size_t index) {
    std::size_t i = 0;
    // Stops at the end of the text, so an index past the last character gives s.size().
    for (std::size_t seen = 0; i < s.size() && seen < index; ++seen) i += Decode(s, i).bytes;
    return i;
}

std::size_t Utf16Length(std::string_view s) {
    std::size_t n = 0;
    for (std::size_t i = 0; i < s.size();) {
        Char c = Decode(s, i);
        // A malformed byte counts as one unit, the same as the U+FFFD that ToCodePoints puts in
        // its place.
        n += c.units;
        i += c.bytes;
    }
    return n;
}

std::u32string ToCodePoints(std::string_view s) {
    std::u32string out;
    // A character takes at least one byte, so the byte count is an upper bound and the loop never
    // reallocates.
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        Char c = Decode(s, i);
        out.push_back(IsInvalid(c) ? kReplacement : c.cp);
        i += c.bytes;
    }
    return out;
}

std::string Printable(std::string_view s) {
    std::string out;
    for (std::size_t i = 0; i < s.size();) {
        Char c = Decode(s, i);
        if (!IsInvalid(c)) {
            out.append(s.substr(i, c.bytes));
        } else {
            char hex[8];
            // The cast keeps a byte such as 0xFF from being sign-extended, which would print
            // FFFFFFFF and overrun the two digits.
            std::snprintf(hex, sizeof hex, "\\x%02X", static_cast<unsigned char>(s[i]));
            out += hex;
        }
        i += c.bytes;
    }
    return out;
}

bool IsWhiteSpace(char32_t cp) {
    // Tab to carriage return and the space count; the other control characters up to 0x1F do not.
    if (cp <= 0x20) return cp == 0x20 || (cp >= 0x09 && cp <= 0x0D);
    if (cp < 0x85) return false;
    return cp == 0x85 || cp == 0xA0 || cp == 0x1680 || (cp >= 0x2000 && cp <= 0x200A) || cp == 0x2028 ||
           cp == 0x2029 || cp == 0x202F || cp == 0x205F || cp == 0x3000;
}

}  // namespace engine::utf8
