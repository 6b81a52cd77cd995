/*
 * Pins down a 64-bit fixed-point number with 65536 raw units to one, its sine and cosine tables
 * and the two- and three-part vectors built on it. Arithmetic and tables are compared with a
 * golden text file, while conversions, text, trigonometry and vectors use worked cases. Exact
 * results are compared in raw units or as whole values, and a tolerance is given where a result is
 * only approximate. The helper D converts silently, because some other conversions write to the
 * console and the logging test counts those lines.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "battle/fix64.h"
#include "battle/fix_vector.h"
#include "engine/log.h"

using engine::Debug;
using engine::LogEntry;
using engine::LogType;

namespace {

Fix64 Raw(std::int64_t raw) { return Fix64::FromRaw(raw); }
// Truncates toward zero into raw units: D(-0.00001) is -0.65536 raw units and becomes 0.
Fix64 D(double v) { return Fix64::FromDoubleSilent(v); }
constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();

// Console lines written while `f` runs.
template <class Fn>
std::vector<LogEntry> Logged(Fn f) {
    std::vector<LogEntry> lines;
    int sink = Debug::AddSink([&](const LogEntry& e) { lines.push_back(e); });
    f();
    // The sink refers to the local vector, so it has to go before the return; a later log line
    // would otherwise write to a dead object.
    Debug::RemoveSink(sink);
    return lines;
}

std::ifstream Golden() { return std::ifstream(std::string(HOST_SOURCE_DIR) + "/tests/battle/golden/fix64_golden.txt"); }

}  // namespace

// Results from an arbitrary-precision reference over boundary and random pairs.
TEST(Fix64Arithmetic, MatchesTheGoldenFileBitForBit) {
    std::ifstream in = Golden();
    ASSERT_TRUE(in) << "golden file missing";
    std::string line;
    int pairs = 0;
    while (std::getline(in, line)) {
        std::istringstream row(line);
        std::string kind;
        row >> kind;
        if (kind != "op") continue;
        std::int64_t a, b, sum, difference, product, quotient, remainder;
        row >> a >> b >> sum >> difference >> product >> quotient >> remainder;
        // A missing, malformed or out-of-range field sets the fail bit, so a damaged row stops the
        // test instead of comparing wrong numbers.
        ASSERT_FALSE(row.fail()) << line;
        Fix64 x = Raw(a), y = Raw(b);
        ASSERT_EQ((x + y).RawValue(), sum) << line;
        ASSERT_EQ((x - y).RawValue(), difference) << line;
        ASSERT_EQ((x * y).RawValue(), product) << line;
        ASSERT_EQ((x / y).RawValue(), quotient) << line;
        ASSERT_EQ((x % y).RawValue(), remainder) << line;
        ++pairs;
    }
    // Without a lower bound, a file that opens but holds no "op" rows would pass with nothing
    // compared.
    EXPECT_GT(pairs, 4000);
}

TEST(Fix64Arithmetic, TablesMatchTheGoldenChecksums) {
    std::ifstream in = Golden();
    std::string line;
    int tables = 0;
    while (std::getline(in, line)) {
        std::istringstream row(line);
        std::string kind, name;
        row >> kind >> name;
        if (kind != "table") continue;
        const auto& t = name == "sin" ? LUTSinCos::sin_table() : LUTSinCos::cos_table();
        std::int64_t weighted = 0, squares = 0;
        for (int i = 0; i < LUTSinCos::COUNT; ++i) {
            // Weighting by position makes swapped entries change the sum. The products are 64-bit
            // because an entry can be 65536, and 65536 * 65536 = 2^32 does not fit a 32-bit int.
            weighted += std::int64_t{i + 1} * t[i];
            squares += std::int64_t{t[i]} * t[i];
        }
        std::int64_t expectWeighted, expectSquares;
        row >> expectWeighted >> expectSquares;
        EXPECT_EQ(weighted, expectWeighted) << name;
        EXPECT_EQ(squares, expectSquares) << name;
        for (int index : {0, 1, 512, 1024, 2048, 3072, 4095}) {
            int v;
            row >> v;
            EXPECT_EQ(t[index], v) << name << "[" << index << "]";
        }
        ++tables;
    }
    // Both tables must have been seen. A file that fails to open also ends here, with a count of
    // 0.
    EXPECT_EQ(tables, 2);
}

TEST(Fix64Arithmetic, NamedValuesHaveTheirRawValues) {
    struct Row { const char* name; Fix64 value; std::int64_t raw; };
    // Angles are degrees times 65536: 180 gives 11796480. Rad2Deg matches a division of the
    // truncated constants, 11796480 * 65536 / 205887 = 3754943, and so differs from a direct
    // conversion of 57.29578, about 3754936. MaxValue is 2^47 - 1 raw units, just under 2^31 as a
    // number, and is not kMax.
    for (const Row& r : std::vector<Row>{{"One", Fix64::One, 65536},         {"Half", Fix64::Half, 32768},
                                         {"MaxValue", Fix64::MaxValue, 140737488355327},
                                         {"Zero", Fix64::Zero, 0},            {"PI", Fix64::PI, 205887},
                                         {"HalfCircle", Fix64::HalfCircle, 11796480},
                                         {"Circle", Fix64::Circle, 23592960}, {"Rad2Deg", Fix64::Rad2Deg, 3754943},
                                         {"Deg2Rad", Fix64::Deg2Rad, 1143},   {"DotThreshold", Fix64::DotThreshold, 64880}})
        EXPECT_EQ(r.value.RawValue(), r.raw) << r.name;
    EXPECT_EQ(Fix64::Precision, 0.0000152587890625);
}

TEST(Fix64Arithmetic, EdgesOfTheOperators) {
    EXPECT_EQ(Fix64::One * Fix64::One, Fix64::One);
    Fix64 third = Fix64::One / Fix64::FromInt64(3);
    // 65536 * 65536 / 196608 is 21845.33, truncated to 21845; three times that is 65535, one raw
    // unit short of One.
    EXPECT_EQ(third.RawValue(), 21845);
    EXPECT_EQ((third * Fix64::FromInt64(3)).RawValue(), 65535);
    // Division by zero is defined here: the quotient is Zero and the remainder is the dividend,
    // with no exception.
    EXPECT_EQ(D(12.5) / Fix64::Zero, Fix64::Zero);
    EXPECT_EQ(D(12.5) % Fix64::Zero, D(12.5));
    EXPECT_EQ((Raw(kMin) / Raw(-1)).RawValue(), 0);  // the shifted dividend wraps to 0 first
    // -2^47 shifted left by 16 is kMin, and kMin / -1 has no 64-bit result. Plain C++ leaves that
    // division undefined, so the operator has to give a fixed answer for it; the remainder below
    // meets the same case.
    EXPECT_EQ((Raw(-(std::int64_t{1} << 47)) / Raw(-1)).RawValue(), kMin);  // the lowest dividend stays lowest
    EXPECT_EQ((Raw(kMin) % Raw(-1)).RawValue(), 0);
    EXPECT_EQ((Raw(kMax) + Raw(1)).RawValue(), kMin);
    EXPECT_EQ((Raw(-8) >> 1).RawValue(), -4);
    EXPECT_EQ((Raw(1) << 65).RawValue(), 2);   // the count is taken modulo 64
    EXPECT_EQ((Raw(-8) >> -63).RawValue(), -4);
    Fix64 v = D(1.5);
    EXPECT_EQ(++v, D(2.5));
    EXPECT_EQ(--v, D(1.5));
    EXPECT_EQ(Fix64::Floor(D(-1.5)), D(-2));
    EXPECT_EQ(Fix64::Ceiling(D(-1.5)), D(-1));
    EXPECT_EQ(Fix64::Floor(D(1.5)), D(1));
    EXPECT_EQ(Fix64::Ceiling(D(2)), D(2));
    EXPECT_EQ(Fix64::Clamp(D(5), D(3), D(1)), D(3));
    EXPECT_EQ(Fix64::Clamp(D(5), D(1), D(3)), D(3));  // crossed bounds: the lower wins
    EXPECT_EQ(Fix64::Abs(D(-2)), D(2));
    EXPECT_EQ(Fix64::Sign(D(-0.1)), -1);
    EXPECT_EQ(Fix64::Sign(Fix64::Zero), 0);
    EXPECT_EQ(Fix64::One.CompareTo(Fix64::Zero), 1);
    EXPECT_EQ(Raw(0x100000002).GetHashCode(), 3);
}

TEST(Fix64Arithmetic, PowerByHalving) {
    EXPECT_EQ(Fix64::Pow(D(2), 10), D(1024));
    EXPECT_EQ(Fix64::Pow(D(1.5), 3), D(1.5) * D(1.5) * D(1.5));
    EXPECT_EQ(Fix64::Pow(D(7), 0), Fix64::One);
    EXPECT_EQ(Fix64::Pow(D(2), -2), D(0.25));
    // The lowest int has no positive counterpart in int, so the exponent cannot simply be negated
    // for the reciprocal.
    EXPECT_EQ(Fix64::Pow(Fix64::One, std::numeric_limits<int>::min()), Fix64::One);
}

// Decimals convert exactly: truncated toward zero into raw units, and back without rounding.
TEST(Fix64Conversions, DecimalsAreExactBothWays) {
    struct Case {
        const char* text;
        std::int64_t raw;
        const char* back;
    };
    // A raw unit is 2^-16, which takes 16 decimals to write in full, so the way back needs no
    // rounding. 0.99999999999 is just under 65536 raw units, truncates to 65535 and returns as
    // 0.9999847412109375.
    const Case cases[] = {
        {"0.0000152587890625", 1, "0.0000152587890625"},
        {"-1.5", -98304, "-1.5"},
        {"-0.00001", 0, "0"},  // -0.65536 raw units, truncated toward zero
        {"0.99999999999", 65535, "0.9999847412109375"},
        {"+7", 7 * 65536, "7"},
        {".5", 32768, "0.5"},
        {"140737488355327.9999847412109375", std::numeric_limits<std::int64_t>::max(), "140737488355327.9999847412109375"},
        {"-140737488355328", std::numeric_limits<std::int64_t>::min(), "-140737488355328"},
    };
    for (const Case& c : cases) {
        Fix64 f = Fix64::FromDecimal(c.text);
        EXPECT_EQ(f.RawValue(), c.raw) << c.text;
        EXPECT_EQ(f.ToDecimal(), c.back) << c.text;
    }
    for (const char* bad : {"", "-", ".", "1.2.3", "1e5", " 1", "0x10", "1,5"})
        EXPECT_THROW(Fix64::FromDecimal(bad), std::invalid_argument) << bad;
    for (const char* big : {"140737488355328", "-140737488355328.00002", "99999999999999999999999"})
        EXPECT_THROW(Fix64::FromDecimal(big), std::out_of_range) << big;
}

TEST(Fix64Conversions, RoundingDirectionsAndSaturation) {
    // ToInt64 rounds down while ToInt drops the fraction, so they differ for negative values that
    // are not whole.
    EXPECT_EQ(D(-1.5).ToInt64(), -2);
    EXPECT_EQ(D(-1.5).ToInt(), -1);
    // 16842751 is one raw unit below 257 * 65536. It needs 25 bits and a float holds 24, so it
    // rounds up to exactly 257 before the floor; integer arithmetic would give 256.
    EXPECT_EQ(Raw(16842751).FloorToInt(), 257);  // through the float, as the scripts see it
    EXPECT_EQ(D(2.5).RoundToInt(), 2);
    EXPECT_EQ(D(3.5).RoundToInt(), 4);
    EXPECT_EQ(D(-1.25).CeilToInt(), -1);
    EXPECT_EQ(Fix64::FromFloatSilent(1.00001f).RawValue(), 65536);
    EXPECT_EQ(Fix64::FromDoubleSilent(-0.00001).RawValue(), 0);
    EXPECT_EQ(Fix64::FromDoubleSilent(std::nan("")).RawValue(), 0);
    EXPECT_EQ(Fix64::FromDoubleSilent(1e300).RawValue(), kMax);
    EXPECT_EQ(Fix64::FromDoubleSilent(-1e300).RawValue(), kMin);
    EXPECT_EQ(Fix64::FromFloatSilent(std::numeric_limits<float>::infinity()).RawValue(), kMax);
    EXPECT_EQ(Raw(kMax).ToInt(), std::numeric_limits<int>::max());
    EXPECT_EQ(Fix64::FromInt64(-3).RawValue(), -3 * 65536);
    EXPECT_EQ(Fix64::FromRawInt(-5).RawValue(), -5);
    EXPECT_EQ(Fix64::FromRawString("-123").RawValue(), -123);
    EXPECT_THROW(Fix64::FromRawString("12a"), std::invalid_argument);
    // A number too large for 64 bits also throws invalid_argument here, unlike FromDecimal, which
    // throws out_of_range.
    EXPECT_THROW(Fix64::FromRawString("99999999999999999999"), std::invalid_argument);
    EXPECT_EQ(Raw(-77).ToRawString(), "-77");
    std::optional<Fix64> empty;
    Fix64::CheckDefault(empty, Fix64::Half);
    EXPECT_EQ(empty, Fix64::Half);
}

TEST(Fix64Conversions, WarningsAndErrorsOnTheConsole) {
    auto lines = Logged([] { EXPECT_EQ(Fix64::FromInt(3).RawValue(), 3 * 65536); });
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].type, LogType::Warning);
    EXPECT_EQ(lines[0].message, "3");
    lines = Logged([] { EXPECT_EQ(Fix64::ConvertD("1.5").RawValue(), 98304); });
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].message, "1.5");
    EXPECT_EQ(Logged([] { EXPECT_TRUE(D(3) == 3); }).size(), 1u);  // equality with a whole number warns
    EXPECT_TRUE(Logged([] { EXPECT_FALSE(D(3) > 3); }).empty());
    // 2147483648 is one past the largest int: the value wraps to the lowest int, and the error
    // shows it as 2147483648 / 65536 = 32768. Only the upper end is reported, so -5000000000 below
    // stays silent.
    lines = Logged([] { EXPECT_EQ(Fix64::ToRawInt(Raw(2147483648)), std::numeric_limits<int>::min()); });
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].type, LogType::Error);
    EXPECT_EQ(lines[0].message, "输入的值超过了最大值:32768.0000000");
    EXPECT_TRUE(Logged([] { Fix64::ToRawInt(Raw(-5000000000)); }).empty());
    EXPECT_EQ(battle::Fix64GeneralText(0.00001), "1E-05");
    EXPECT_EQ(battle::Fix64GeneralText(1e15), "1E+15");
    EXPECT_EQ(battle::Fix64GeneralText(123.25), "123.25");
}

TEST(Fix64Conversions, TextForms) {
    struct Row { std::int64_t raw; const char* text; };
    for (const Row& r : std::vector<Row>{{1, "0.0000153"}, {205887, "3.1415863"}, {-98304, "-1.5000000"},
                                         {-1, "-0.0000153"}, {65535, "0.9999847"}, {kMin, "-140737488355328.0000000"},
                                         {kMax, "140737488355327.9999847"}})
        EXPECT_EQ(Raw(r.raw).ToString(), r.text) << r.raw;
    EXPECT_EQ(Fix64::PI.ToStringRound(2), "3.14");
    EXPECT_EQ(D(2.5).ToStringRound(0), "2");
    // The text carries seven significant digits, so 1234567.5 loses its decimal although one was
    // asked for.
    EXPECT_EQ(D(1234567.5).ToStringRound(1), "1234568");
    EXPECT_THROW(D(1).ToStringRound(16), std::out_of_range);
    EXPECT_THROW(D(1).ToStringRound(-1), std::out_of_range);
}

TEST(Fix64Trigonometry, TableSineCosineAndTangent) {
    struct Row { double degrees; std::int64_t sin, cos; };
    // Angles are in degrees and wrap: 450 is 90 after one turn, and -3600000 is 10000 whole turns.
    // The sine of 30 is 32741 instead of 32768 because it comes from a table with discrete steps.
    for (const Row& r : std::vector<Row>{{0, 0, 65536}, {90, 65536, 0}, {30, 32741, 56773}, {-90, -65536, 0},
                                         {450, 65536, 0}, {360, 0, 65536}, {-3600000, 0, 65536}, {180, 0, -65536}}) {
        EXPECT_EQ(Fix64::Sin(D(r.degrees)).RawValue(), r.sin) << r.degrees;
        EXPECT_EQ(Fix64::Cos(D(r.degrees)).RawValue(), r.cos) << r.degrees;
    }
    EXPECT_EQ(Fix64::Tan(D(90)), Fix64::Zero);
    EXPECT_EQ(LUTSinCos::getIndex(Raw(kMin)), LUTSinCos::getIndex(Raw(kMin % Fix64::Circle.RawValue() + Fix64::Circle.RawValue())));
    for (std::int64_t raw : {kMin, kMax, std::int64_t{-1}, std::int64_t{0}}) {
        int index = LUTSinCos::getIndex(Raw(raw));
        EXPECT_GE(index, 0);
        EXPECT_LT(index, LUTSinCos::COUNT);
    }
}

TEST(Fix64Trigonometry, InverseFunctions) {
    EXPECT_EQ(Fix64::Asin(Fix64::One), Fix64::PI / Fix64::FromInt64(2));
    EXPECT_EQ(Fix64::Atan2(Fix64::Zero, Fix64::Zero), Fix64::Zero);
    // 205887 / 2 is 102943.5, truncated toward zero on both sides, which keeps the two results
    // symmetric.
    EXPECT_EQ(Fix64::Atan2(D(1), Fix64::Zero).RawValue(), 102943);
    EXPECT_EQ(Fix64::Atan2(D(-1), Fix64::Zero).RawValue(), -102943);
    // Within a few raw units of the true functions across their domain.
    for (int i = -100; i <= 100; ++i) {
        double x = i / 100.0;
        EXPECT_NEAR(Fix64::Asin(D(x)).ToDouble(), std::asin(x), 2e-4) << x;
    }
    for (double x : {-10.0, -3.0, -0.5, 0.0, 0.25, 1.0, 7.0}) {
        EXPECT_NEAR(Fix64::Atan(D(x)).ToDouble(), std::atan(x), 2e-3) << x;
        EXPECT_NEAR(Fix64::Atan2(D(x), D(-2)).ToDouble(), std::atan2(x, -2.0), 2e-3) << x;
    }
    // Large arguments meet the arcsine where it is steep and the root where it stops converging, so
    // they are coarse; beyond the square's range they take the reciprocal identity instead of wrapping.
    for (double x : {-50000.0, -1000.0, 46340.0, 46341.0, 1e9, 2e9, 2.1e9}) {
        // The arguments 46340 and 46341 lie on either side of the square's limit: 46341 * 65536 =
        // 3037003776 is above 3037000499, the largest integer whose square fits a signed 64-bit
        // value.
        EXPECT_NEAR(Fix64::Atan(D(x)).ToDouble(), std::atan(x), 0.12) << x;
        EXPECT_NEAR(Fix64::Atan2(D(x), D(-2)).ToDouble(), std::atan2(x, -2.0), 0.12) << x;
    }
    // The ratio F / Sqrt(1 + F * F) stays within the arcsine's domain.
    for (std::int64_t raw = 1; raw < 3037000499; raw = raw * 3 + 7) {
        EXPECT_NO_THROW(Fix64::Atan(Raw(raw))) << raw;
        EXPECT_NO_THROW(Fix64::Atan(Raw(-raw))) << raw;
    }
    try {
        Fix64::Asin(D(-1.5));
        FAIL() << "no error";
    } catch (const battle::Fix64ArithmeticError& e) {
        EXPECT_EQ(std::string(e.what()), "Bad Asin Input:1.5");
    }
}

TEST(Fix64Trigonometry, SquareRoot) {
    EXPECT_EQ(Fix64::Sqrt(D(4)), D(2));
    EXPECT_EQ(Fix64::Sqrt(D(100)), D(10));
    EXPECT_EQ(Fix64::Sqrt(D(2)).RawValue(), 92681);
    EXPECT_EQ(Fix64::Sqrt(Fix64::Zero), Fix64::Zero);
    // The true root is 44721.36. The expected value records where the fixed number of steps stops,
    // so a change to the steps or to the first guess shows up here.
    EXPECT_NEAR(Fix64::Sqrt(D(2000000000)).ToDouble(), 44976.67, 0.01);  // 16 steps do not converge up there
    EXPECT_THROW(Fix64::Sqrt(D(-1)), battle::Fix64ArithmeticError);
    EXPECT_THROW(Fix64::Sqrt(Raw(kMax)), battle::Fix64ArithmeticError);  // the first step wraps negative
}

TEST(FixVectors, MeasuresAndNormalisation) {
    EXPECT_EQ(FixVector3(3.f, 4.f, 0.f).magnitude(), D(5));
    EXPECT_EQ(FixVector2::Magnitude(FixVector2(3, 4)), D(5));
    EXPECT_EQ(FixVector3::zero().magnitude(), Fix64::Zero);
    FixVector3 n = FixVector3(3.f, 4.f, 0.f).normalized();
    // 0.6 is 39321.6 raw units and 0.8 is 52428.8, both truncated.
    EXPECT_EQ(n.x.RawValue(), 39321);
    EXPECT_EQ(n.y.RawValue(), 52428);
    EXPECT_EQ(n.z.RawValue(), 0);
    // 0.00005 is stored as 3 raw units, and their square, 9 / 65536, truncates to 0, so the
    // measured length is 0 and cannot serve as a divisor.
    FixVector2 tiny2(0.f, 0.00005f);
    tiny2.Normalize();
    EXPECT_EQ(tiny2, FixVector2(0.f, 0.00005f));  // too short: kept
    FixVector3 tiny3(0.f, 0.00005f, 0.f);
    tiny3.Normalize();
    EXPECT_EQ(tiny3, FixVector3::zero());  // too short: zeroed
    FixVector3 original(1.f, 2.f, 2.f);
    FixVector3 copy = FixVector3::Normalize(original);
    EXPECT_EQ(original, FixVector3(1.f, 2.f, 2.f));
    EXPECT_NEAR(copy.magnitude().ToDouble(), 1.0, 1e-3);
    EXPECT_EQ(FixVector3::Distance(FixVector3(1.f, 1.f, 1.f), FixVector3(1.f, 4.f, 5.f)), D(5));
}

TEST(FixVectors, ProductsIndexersAndText) {
    EXPECT_EQ(FixVector3::Cross(FixVector3::right, FixVector3::up), FixVector3::forward);
    EXPECT_EQ(FixVector3::Dot(FixVector3::right, FixVector3::up), Fix64::Zero);
    EXPECT_TRUE(FixVector3::CheckDotThreshold(FixVector3::forward, FixVector3::forward));
    EXPECT_EQ(FixVector3::AngleCos(FixVector3(1.f, 2.f, 3.f), FixVector3::zero()), Fix64::Zero);
    // The factor is not clamped to the range 0 to 1: 0 + (1 - 0) * 2 = 2.
    EXPECT_EQ(FixVector3::Lerp(FixVector3::zero(), FixVector3::one, D(2)), FixVector3(2.f, 2.f, 2.f));
    EXPECT_EQ(-FixVector3::left, FixVector3::right);
    EXPECT_EQ(FixVector3::one * 0.5f, FixVector3(0.5f, 0.5f, 0.5f));
    EXPECT_EQ(FixVector2(5, 7) - 2, FixVector2(3, 5));
    FixVector3 v3;
    v3.Set(2, D(9));
    EXPECT_EQ(v3.z, D(9));
    FixVector2 v2;
    // Index 5 writes y, so an index past the end is not an error for the two-part vector.
    v2.Set(5, D(4));
    EXPECT_EQ(v2.y, D(4));
    EXPECT_EQ(v2.Get(0), Fix64::Zero);
    EXPECT_EQ(FixVector3(1.f, 2.f, 3.f).Set(D(4), D(5), D(6)), FixVector3(4.f, 5.f, 6.f));
    EXPECT_EQ(FixVector2(D(1), D(-0.5)).ToString(), "x:1.0000000 y:-0.5000000");
    EXPECT_EQ(FixVector3::up.ToString(), "x:0.0000000 y:1.0000000 z:0.0000000");
    EXPECT_EQ(FixVector3(engine::Vector3{1.5f, 0, 0}).ToVector3().x, 1.5f);
    // A fixed-point factor times an engine vector gives a float vector. Exact equality holds
    // because 1.5, -1 and 0.25 have exact binary forms, before and after doubling.
    engine::Vector3 scaled = D(2) * engine::Vector3{1.5f, -1, 0.25f};
    EXPECT_EQ(scaled.x, 3.0f);
    EXPECT_EQ(scaled.y, -2.0f);
    EXPECT_EQ(scaled.z, 0.5f);
}
