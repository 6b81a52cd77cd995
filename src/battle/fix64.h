// Fix64: a signed 64-bit number in units of 1/65536, so battle arithmetic gives the same bits on every
// device. Every operation is defined on two's-complement integers: overflow wraps, division by zero
// gives zero, and no step depends on the platform's floating-point trigonometry.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>

#include "engine/math.h"

namespace battle {
// The arithmetic failures that reach the calling script ("sqrt error", "Overflow", "Bad Asin Input:").
class Fix64ArithmeticError : public std::domain_error {
public:
    using std::domain_error::domain_error;
};
}  // namespace battle

struct Fix64 {
    std::int64_t m_rawValue = 0;

    static constexpr int FRACTIONAL_PLACES = 16;
    static constexpr std::int64_t ONE = std::int64_t{1} << FRACTIONAL_PLACES;
    static constexpr double OneD = 65536.0;

    constexpr Fix64() = default;
    constexpr explicit Fix64(std::int64_t rawValue) : m_rawValue(rawValue) {}
    // Whole numbers and doubles through these constructors are written to the console as warnings.
    static Fix64 FromInt(int value);
    static Fix64 FromFloat(float value);
    static Fix64 FromDouble(double value);

    static constexpr Fix64 FromRaw(std::int64_t rawValue) { return Fix64(rawValue); }
    static constexpr Fix64 FromRawInt(int rawValue) { return Fix64(std::int64_t{rawValue}); }
    static Fix64 FromRawString(const std::string& longStr);
    std::string ToRawString() const;
    static int ToRawInt(Fix64 value);
    constexpr std::int64_t RawValue() const { return m_rawValue; }

    // Conversions without a warning.
    static constexpr Fix64 FromInt64(std::int64_t value) {
        return Fix64(static_cast<std::int64_t>(static_cast<std::uint64_t>(value) << FRACTIONAL_PLACES));
    }
    static Fix64 FromFloatSilent(float value);
    static Fix64 FromDoubleSilent(double value);
    // The decimal conversions, with decimals as text ("-12.5"): raw = value x 65536 truncated toward
    // zero, exactly; a text that is not a decimal number, or a value outside the 64-bit raw range,
    // throws std::invalid_argument or std::out_of_range.
    static Fix64 FromDecimal(const std::string& text);
    // raw / 65536 exactly, without trailing zeros ("0.0000152587890625", "-3", "2.5").
    std::string ToDecimal() const;

    static Fix64 ConvertD(const std::string& arg);
    static Fix64 ConvertFix(const std::string& arg);
    static Fix64 Parse(const std::string& arg) { return ConvertD(arg); }
    static void CheckDefault(std::optional<Fix64>& value, Fix64 def) {
        if (!value) value = def;
    }

    constexpr std::int64_t ToInt64() const { return m_rawValue >> FRACTIONAL_PLACES; }
    int ToInt() const;
    float ToFloat() const { return static_cast<float>(m_rawValue) * (1.0f / 65536.0f); }
    double ToDouble() const { return static_cast<double>(m_rawValue) * (1.0 / 65536.0); }
    int FloorToInt() const;
    int CeilToInt() const;
    int RoundToInt() const;
    static int FloorToInt(Fix64 v) { return v.FloorToInt(); }
    static int CeilToInt(Fix64 v) { return v.CeilToInt(); }

    std::string ToString() const;
    std::string ToStringRound(int round) const;

    constexpr bool Equals(Fix64 other) const { return m_rawValue == other.m_rawValue; }
    constexpr int GetHashCode() const {
        auto u = static_cast<std::uint64_t>(m_rawValue);
        return static_cast<int>(static_cast<std::uint32_t>(u) ^ static_cast<std::uint32_t>(u >> 32));
    }
    constexpr int CompareTo(Fix64 other) const {
        return m_rawValue < other.m_rawValue ? -1 : m_rawValue > other.m_rawValue ? 1 : 0;
    }

    // Named values, each computed with the type's own arithmetic.
    static const Fix64 One, Half, MaxValue, Zero, PI, HalfCircle, Circle, Rad2Deg, Deg2Rad, DotThreshold;  // below
    static constexpr double Precision = 1.0 / 65536.0;  // raw 1, exact

    static int Sign(Fix64 value) { return value.m_rawValue < 0 ? -1 : value.m_rawValue > 0 ? 1 : 0; }
    static Fix64 Abs(Fix64 value);
    static constexpr Fix64 Floor(Fix64 value) {
        return Fix64(static_cast<std::int64_t>(static_cast<std::uint64_t>(value.m_rawValue) & ~std::uint64_t{0xFFFF}));
    }
    static Fix64 Ceiling(Fix64 value);
    static Fix64 Max(Fix64 a, Fix64 b) { return a.m_rawValue > b.m_rawValue ? a : b; }
    static Fix64 Min(Fix64 a, Fix64 b) { return a.m_rawValue < b.m_rawValue ? a : b; }
    static Fix64 Clamp(Fix64 value, Fix64 max, Fix64 min) { return Max(min, Min(max, value)); }
    static Fix64 Pow(Fix64 x, int y);
    static Fix64 Sqrt(Fix64 f);
    static Fix64 Sqrt(Fix64 f, int numberIterations);
    static Fix64 Sin(Fix64 degrees);
    static Fix64 Cos(Fix64 degrees);
    static Fix64 Tan(Fix64 degrees);
    static Fix64 Asin(Fix64 F);
    static Fix64 Atan(Fix64 F);
    static Fix64 Atan2(Fix64 F1, Fix64 F2);
};

// Raw arithmetic, wrapping in 64 bits.
constexpr Fix64 operator+(Fix64 a, Fix64 b) {
    return Fix64(static_cast<std::int64_t>(static_cast<std::uint64_t>(a.m_rawValue) + static_cast<std::uint64_t>(b.m_rawValue)));
}
constexpr Fix64 operator-(Fix64 a, Fix64 b) {
    return Fix64(static_cast<std::int64_t>(static_cast<std::uint64_t>(a.m_rawValue) - static_cast<std::uint64_t>(b.m_rawValue)));
}
constexpr Fix64 operator-(Fix64 a) { return Fix64(static_cast<std::int64_t>(std::uint64_t{0} - static_cast<std::uint64_t>(a.m_rawValue))); }
constexpr Fix64 operator*(Fix64 a, Fix64 b) {
    auto product = static_cast<std::int64_t>(static_cast<std::uint64_t>(a.m_rawValue) * static_cast<std::uint64_t>(b.m_rawValue));
    return Fix64(product >> Fix64::FRACTIONAL_PLACES);
}
constexpr Fix64 operator/(Fix64 a, Fix64 b) {
    if (b.m_rawValue == 0) return Fix64(0);
    auto dividend = static_cast<std::int64_t>(static_cast<std::uint64_t>(a.m_rawValue) << Fix64::FRACTIONAL_PLACES);
    if (b.m_rawValue == -1) return -Fix64(dividend);  // the minimum stays the minimum
    return Fix64(dividend / b.m_rawValue);
}
constexpr Fix64 operator%(Fix64 a, Fix64 b) {
    if (b.m_rawValue == 0) return a;
    if (b.m_rawValue == -1) return Fix64(0);
    return Fix64(a.m_rawValue % b.m_rawValue);
}
constexpr Fix64 operator>>(Fix64 a, int count) { return Fix64(a.m_rawValue >> (count & 63)); }
constexpr Fix64 operator<<(Fix64 a, int count) {
    return Fix64(static_cast<std::int64_t>(static_cast<std::uint64_t>(a.m_rawValue) << (count & 63)));
}
constexpr bool operator==(Fix64 a, Fix64 b) { return a.m_rawValue == b.m_rawValue; }
constexpr auto operator<=>(Fix64 a, Fix64 b) { return a.m_rawValue <=> b.m_rawValue; }
inline Fix64& operator++(Fix64& a) { return a = a + Fix64(Fix64::ONE); }
inline Fix64& operator--(Fix64& a) { return a = a - Fix64(Fix64::ONE); }

inline constexpr Fix64 Fix64::One = Fix64(Fix64::ONE);
inline constexpr Fix64 Fix64::Half = Fix64::One / Fix64::FromInt64(2);
inline constexpr Fix64 Fix64::MaxValue = Fix64((std::int64_t{1} << 47) - 1);
inline constexpr Fix64 Fix64::Zero = Fix64(0);
inline constexpr Fix64 Fix64::PI = (Fix64::FromInt64(355) * Fix64::One) / Fix64::FromInt64(113);
inline constexpr Fix64 Fix64::HalfCircle = Fix64::One * Fix64::FromInt64(180);
inline constexpr Fix64 Fix64::Circle = Fix64::One * Fix64::FromInt64(360);
inline constexpr Fix64 Fix64::Rad2Deg = Fix64::HalfCircle / Fix64::PI;
inline constexpr Fix64 Fix64::Deg2Rad = Fix64::PI / Fix64::HalfCircle;
inline constexpr Fix64 Fix64::DotThreshold = (Fix64::One * Fix64::FromInt64(99)) / Fix64::FromInt64(100);

namespace battle {
// Mixed operands convert the other side without a warning, then apply the operator in written order.
inline Fix64 ToFix(int v) { return Fix64::FromInt64(v); }
inline Fix64 ToFix(float v) { return Fix64::FromFloatSilent(v); }
inline Fix64 ToFix(double v) { return Fix64::FromDoubleSilent(v); }
template <class N>
concept FixOperand = std::same_as<N, int> || std::same_as<N, float> || std::same_as<N, double>;
}  // namespace battle
#define FIX64_MIXED(op)                                                      \
    template <battle::FixOperand N> Fix64 operator op(Fix64 a, N b) { return a op battle::ToFix(b); } \
    template <battle::FixOperand N> Fix64 operator op(N a, Fix64 b) { return battle::ToFix(a) op b; }
FIX64_MIXED(+)
FIX64_MIXED(-)
FIX64_MIXED(*)
FIX64_MIXED(/)
#undef FIX64_MIXED
// Equality with a whole number goes through the warning constructor, as the scripts rely on.
inline bool operator==(Fix64 a, int b) { return a == Fix64::FromInt(b); }
inline bool operator<(Fix64 a, int b) { return a < battle::ToFix(b); }
inline bool operator>(Fix64 a, int b) { return a > battle::ToFix(b); }
inline bool operator<(Fix64 a, double b) { return a < battle::ToFix(b); }
inline bool operator>(Fix64 a, double b) { return a > battle::ToFix(b); }
inline bool operator<=(Fix64 a, double b) { return a <= battle::ToFix(b); }
inline bool operator>=(Fix64 a, double b) { return a >= battle::ToFix(b); }

// Products with the engine's float vectors: each component through Fix64 and back.
engine::Vector3 operator*(Fix64 f, engine::Vector3 v);
inline engine::Vector3 operator*(engine::Vector3 v, Fix64 f) { return f * v; }
engine::Vector2 operator*(Fix64 f, engine::Vector2 v);
inline engine::Vector2 operator*(engine::Vector2 v, Fix64 f) { return f * v; }

// The sine and cosine tables: entry i is the angle i * 360 / 4096 degrees, scaled by FACTOR.
struct LUTSinCos {
    static constexpr int BITS = 12;
    static constexpr int COUNT = 1 << BITS;
    static constexpr int FACTOR = 10000;
    static const std::array<std::int32_t, COUNT>& sin_table();
    static const std::array<std::int32_t, COUNT>& cos_table();
    static int getIndex(Fix64 val);
};

namespace battle {
// A double in the general text form the console shows ("1.5", "1E-05").
std::string Fix64GeneralText(double value);
}  // namespace battle
