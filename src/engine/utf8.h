// UTF-8 for every layer: strict decoding (no overlong forms, surrogates or code points past U+10FFFF),
// encoding, validation and lengths. A byte that starts no well-formed sequence is one character of
// its own, so walking a text never stalls and never skips a byte.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace engine::utf8 {

constexpr char32_t kReplacement = 0xFFFD;
// Decode() reports a byte that starts no well-formed sequence as this plus the byte.
constexpr char32_t kInvalidByte = 0x110000;

struct Char {
    char32_t cp;
    std::uint8_t bytes;  // length in the text
    std::uint8_t units;  // UTF-16 units: 2 beyond the basic plane, else 1
};

// The character starting at s[i] (i < s.size()).
inline Char Decode(std::string_view s, std::size_t i) {
    const auto* p = reinterpret_cast<const unsigned char*>(s.data()) + i;
    const std::size_t left = s.size() - i;
    const unsigned b0 = p[0];
    if (b0 < 0x80) return {b0, 1, 1};
    auto cont = [&](std::size_t k, unsigned lo = 0x80, unsigned hi = 0xBF) { return k < left && p[k] >= lo && p[k] <= hi; };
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

inline bool IsInvalid(const Char& c) { return c.cp >= kInvalidByte; }

// Length of the well-formed sequence at s[i], or 0 when the byte there starts none.
inline std::size_t SequenceLength(std::string_view s, std::size_t i) {
    Char c = Decode(s, i);
    return IsInvalid(c) ? 0 : c.bytes;
}

// Writes any value below kInvalidByte, surrogates included (callers that build byte keys need them).
void AppendUnchecked(std::string& out, char32_t cp);
// Writes a character; a surrogate or a value past U+10FFFF is written as U+FFFD.
void Append(std::string& out, char32_t cp);

bool IsValid(std::string_view s);
// Characters, as Decode() walks them.
std::size_t Length(std::string_view s);
// Where the character at `index` starts; the text's size when it has no such character.
std::size_t OffsetOf(std::string_view s, std::size_t index);
std::size_t Utf16Length(std::string_view s);
// The code points, each byte that starts no well-formed sequence read as U+FFFD.
std::u32string ToCodePoints(std::string_view s);
// The text with every byte that is not part of well-formed UTF-8 written as \xNN (for messages).
std::string Printable(std::string_view s);

// The full Unicode white-space set (what the scripts' runtime trims).
bool IsWhiteSpace(char32_t cp);

}  // namespace engine::utf8
