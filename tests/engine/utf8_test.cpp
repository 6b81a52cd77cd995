/*
 * Checks decoding, measuring and encoding of UTF-8, above all for malformed input. Decode reports
 * a bad byte as a distinct value and moves on by one byte, while ToCodePoints turns it into
 * U+FFFD; the walking functions must agree on where characters start.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/utf8.h"

namespace engine {
namespace {

TEST(Utf8, DecodeTakesWellFormedSequencesOnly) {
    // The text is a std::string so that the last row can hold a single zero byte.
    struct Case {
        std::string text;
        char32_t cp;
        int bytes;
    };
    const Case cases[] = {
        {"a", U'a', 1},
        {"\xC3\xA9", 0xE9, 2},
        {"\xE4\xB8\xAD", 0x4E2D, 3},
        {"\xF0\x9F\x98\x80", 0x1F600, 4},
        {"\xC0\xAF", utf8::kInvalidByte + 0xC0, 1},          // overlong
        {"\xE0\x80\xAF", utf8::kInvalidByte + 0xE0, 1},      // overlong
        {"\xED\xA0\x80", utf8::kInvalidByte + 0xED, 1},      // a surrogate
        {"\xF4\x90\x80\x80", utf8::kInvalidByte + 0xF4, 1},  // past U+10FFFF
        {"\xE4\xB8", utf8::kInvalidByte + 0xE4, 1},          // cut off
        {"\x80", utf8::kInvalidByte + 0x80, 1},
        {std::string(1, '\0'), 0, 1},
    };
    for (const Case& c : cases) {
        utf8::Char d = utf8::Decode(c.text, 0);
        EXPECT_EQ(d.cp, c.cp) << c.text;
        EXPECT_EQ(d.bytes, c.bytes) << c.text;
    }
}

TEST(Utf8, WalksAndEncodesAgreeOnHostileText) {
    // Ten bytes make five units: a, a bad byte, a three-byte character, a bad byte and a four-byte
    // character. The last needs two UTF-16 units, hence 6.
    const std::string text = "a\xFF\xE4\xB8\xAD\x80\xF0\x9F\x98\x80";
    EXPECT_FALSE(utf8::IsValid(text));
    EXPECT_EQ(utf8::Length(text), 5u);
    EXPECT_EQ(utf8::OffsetOf(text, 2), 2u);
    // An index past the end gives the text's size.
    EXPECT_EQ(utf8::OffsetOf(text, 99), text.size());
    EXPECT_EQ(utf8::Utf16Length(text), 6u);
    EXPECT_EQ(utf8::ToCodePoints(text), (std::u32string{U'a', 0xFFFD, 0x4E2D, 0xFFFD, 0x1F600}));
    EXPECT_EQ(utf8::Printable(text), "a\\xFF\xE4\xB8\xAD\\x80\xF0\x9F\x98\x80");

    std::string out;
    // The surrogate and the value past U+10FFFF are each written as U+FFFD, so the output stays
    // valid.
    for (char32_t cp : {char32_t(0x41), char32_t(0xD800), char32_t(0x110000), char32_t(0x10FFFF)}) utf8::Append(out, cp);
    EXPECT_EQ(out, "A\xEF\xBF\xBD\xEF\xBF\xBD\xF4\x8F\xBF\xBF");
    EXPECT_TRUE(utf8::IsValid(out));
}

}  // namespace
}  // namespace engine
