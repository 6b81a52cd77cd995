/*
 * Checks number formatting, strict number parsing, and trimming and length counting of UTF-8 text,
 * mostly through tables that pair an input with its expected result.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "data/text_util.h"

using namespace data::text;

TEST(TextUtilTest, NumbersFormatLikeTheScriptsRuntime) {
    // Size alone does not choose the exponent form: 1e15 prints as 1E+15, yet the larger
    // 12345678901234567 stays positional and prints as 12345678901234568, the nearest value a
    // double can hold.
    const std::pair<double, const char*> doubles[] = {
        {0, "0"},          {-0.0, "-0"},          {2.5, "2.5"},       {0.1, "0.1"},
        {1.0 / 3, "0.3333333333333333"},          {123456789012345.0, "123456789012345"},
        {1e15, "1E+15"},   {12345678901234567.0, "12345678901234568"}, {0.0001, "0.0001"},
        {1e-5, "1E-05"},   {-1.5e-7, "-1.5E-07"}, {1e300, "1E+300"},
        {HUGE_VAL, "Infinity"}, {std::nan(""), "NaN"},
    };
    for (auto& [v, text] : doubles) EXPECT_EQ(FormatDouble(v), text);
    const std::pair<float, const char*> floats[] = {
        {0.1f, "0.1"}, {1234567.0f, "1234567"}, {1e7f, "1E+07"}, {16777216.0f, "16777216"}, {3e-5f, "3E-05"},
    };
    for (auto& [v, text] : floats) EXPECT_EQ(FormatFloat(v), text);
}

TEST(TextUtilTest, NumberTextIsReadStrictly) {
    double d = 0;
    // Outer blanks, grouping commas and a bare leading or trailing point are accepted, and 1e400
    // overflows to infinity while still counting as a success.
    const std::pair<const char*, double> good[] = {
        {" +1.5 ", 1.5}, {"1,000.25", 1000.25}, {".5", 0.5}, {"5.", 5}, {"1e3", 1000}, {"1E-2", 0.01},
        {"-Infinity", -HUGE_VAL}, {"1e400", HUGE_VAL},
    };
    for (auto& [text, v] : good) {
        EXPECT_TRUE(ParseDouble(text, d)) << text;
        EXPECT_EQ(d, v) << text;
    }
    for (const char* bad : {"", ".", "1e", "1..2", "0x10", "1 2", ",1", "e5", "1e+"}) EXPECT_FALSE(ParseDouble(bad, d)) << bad;
    EXPECT_TRUE(ParseDouble("NaN", d) && std::isnan(d));

    std::int32_t i = 0;
    EXPECT_TRUE(ParseInteger(" -12\t", i) && i == -12);
    // The magnitude 2147483648 fits only with its minus sign; the same digits without it are
    // refused below.
    EXPECT_TRUE(ParseInteger("-2147483648", i) && i == INT32_MIN);
    for (const char* bad : {"", "-", "--1", "1.0", "2147483648", "1_0", "+ 1"}) EXPECT_FALSE(ParseInteger(bad, i)) << bad;
    std::uint16_t u = 0;
    // An unsigned target accepts a minus sign on zero, but not on 1.
    EXPECT_TRUE(ParseInteger("-0", u) && u == 0);
    EXPECT_FALSE(ParseInteger("-1", u));
    std::uint64_t big = 0;
    EXPECT_TRUE(ParseInteger("18446744073709551615", big) && big == UINT64_MAX);
    EXPECT_FALSE(ParseInteger("18446744073709551616", big));
}

TEST(TextUtilTest, TrimUsesTheUnicodeWhiteSpaceSet) {
    // Trimming works on the ends only, so the space between a and b stays.
    EXPECT_EQ(Trim("\xE3\x80\x80 a b\xC2\xA0\xE2\x80\xA8"), "a b");
    EXPECT_EQ(Trim("\xE2\x80\x8B" "a"), "\xE2\x80\x8B" "a");  // a zero-width space is not white space
    EXPECT_EQ(TrimEnd("x\xC2\x85"), "x");
    // One unit each for the first two characters and a surrogate pair for the emoji give 1 + 1 + 2
    // = 4.
    EXPECT_EQ(engine::utf8::Utf16Length("a中😀"), 4u);
    EXPECT_EQ(engine::utf8::Utf16Length("\xFF\xE4\xB8"), 3u);  // stray bytes count one each
}
