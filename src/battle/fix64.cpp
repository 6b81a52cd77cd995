/*
 * Moves Fix64 values to and from text, floats and ints, and computes roots, powers and
 * trigonometry on raw units of 1/65536. Floating inputs are scaled and saturated, while decimal
 * text is handled with integers alone. Sine and cosine take degrees and read tables built on first
 * use; the inverse functions return radians, with Atan2 resting on Atan, Atan on Asin, and Asin on
 * a polynomial and Sqrt. Malformed text throws standard exceptions, and a bad root or arcsine
 * input throws battle::Fix64ArithmeticError.
 */
#include "battle/fix64.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

#include "engine/log.h"

namespace {

constexpr std::int64_t kMaxRaw = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kMinRaw = std::numeric_limits<std::int64_t>::min();

// A floating value scaled to raw units, truncated toward zero; out-of-range values saturate and NaN is 0.
template <class F>
std::int64_t SaturateToRaw(F scaled) {
    // NaN must go first: it fails both comparisons below and would reach the cast, which is
    // undefined for it.
    if (std::isnan(scaled)) return 0;
    // The literal rounds to 2^63 in float and double alike, so >= catches the first value that no
    // longer fits.
    if (scaled >= static_cast<F>(9223372036854775807.0)) return kMaxRaw;
    if (scaled <= static_cast<F>(-9223372036854775808.0)) return kMinRaw;
    return static_cast<std::int64_t>(scaled);
}

int SaturateToInt(float v) {
    if (std::isnan(v)) return 0;
    // The bound is 2^31 because the int maximum, 2147483647, has no exact float.
    if (v >= 2147483648.0f) return std::numeric_limits<int>::max();
    if (v <= -2147483648.0f) return std::numeric_limits<int>::min();
    return static_cast<int>(v);
}

// The arcsine's polynomial in |F| (coefficients in raw units, constant term first), fitted so that
// PI/2 - Sqrt(1 - x) * P(x) stays within a few raw units of the arcsine on [0, 1].
constexpr std::int64_t kAsinPolynomial[] = {102943, -14041, 5602, -2447, 627};

std::array<std::int32_t, LUTSinCos::COUNT> MakeTable(bool sine) {
    std::array<std::int32_t, LUTSinCos::COUNT> t{};
    constexpr double kTwoPi = 6.283185307179586476925286766559;
    for (int i = 0; i < LUTSinCos::COUNT; ++i) {
        double angle = kTwoPi * i / LUTSinCos::COUNT;
        // Entry 512 is 45 degrees: 0.70711 x 10000 rounds to 7071.
        t[i] = static_cast<std::int32_t>(std::lround((sine ? std::sin(angle) : std::cos(angle)) * LUTSinCos::FACTOR));
    }
    return t;
}

}  // namespace

Fix64 Fix64::FromInt(int value) {
    engine::Debug::LogWarning(std::to_string(value));
    // Cannot overflow: an int is at most 2^31 in magnitude, and 2^31 x 2^16 = 2^47.
    return Fix64(std::int64_t{value} * ONE);
}

// Truncates after scaling: 0.1 x 65536 = 6553.6 becomes raw 6553.
Fix64 Fix64::FromFloatSilent(float value) { return Fix64(SaturateToRaw(value * 65536.0f)); }
// Logs nothing, unlike FromInt and FromDouble.
Fix64 Fix64::FromFloat(float value) { return FromFloatSilent(value); }

Fix64 Fix64::FromDoubleSilent(double value) { return Fix64(SaturateToRaw(value * OneD)); }
Fix64 Fix64::FromDouble(double value) {
    engine::Debug::LogWarning(battle::Fix64GeneralText(value));
    return FromDoubleSilent(value);
}

// The text is the raw value, so "65536" means 1. The whole string must be consumed; a leading
// space or plus sign is refused, and an out-of-range number also throws std::invalid_argument.
Fix64 Fix64::FromRawString(const std::string& longStr) {
    std::int64_t raw = 0;
    auto [end, ec] = std::from_chars(longStr.data(), longStr.data() + longStr.size(), raw);
    if (ec != std::errc() || end != longStr.data() + longStr.size() || longStr.empty())
        throw std::invalid_argument("not a 64-bit integer: " + longStr);
    return Fix64(raw);
}

// "-12.5" splits into whole 12 and fraction "5"; the fraction becomes 5 x 65536 / 10 = 32768, so
// the raw value is -(12 x 65536 + 32768) = -819200.
Fix64 Fix64::FromDecimal(const std::string& text) {
    std::size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    const std::size_t wholeStart = i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
    const std::size_t wholeEnd = i;
    std::string fraction;
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9') fraction.push_back(text[i++]);
    }
    // One side of the point may be empty, so "5." and ".5" pass, but "." and an empty text do not.
    if (i != text.size() || (wholeEnd == wholeStart && fraction.empty()))
        throw std::invalid_argument("not a decimal number: " + text);
    // The whole part, capped well above what any raw value can hold.
    std::uint64_t whole = 0;
    for (std::size_t k = wholeStart; k < wholeEnd; ++k) {
        whole = whole * 10 + static_cast<std::uint64_t>(text[k] - '0');
        // Exactly 2^47 has to pass, since -2^47 is the lowest value. Checking after each digit
        // also keeps the multiplication by ten from overflowing, however long the text.
        if (whole > (std::uint64_t{1} << 47)) throw std::out_of_range("decimal out of the Fix64 range: " + text);
    }
    // floor(fraction x 65536) by long multiplication of the digits, so no digit is rounded.
    std::uint64_t carry = 0;
    // Runs from the last digit to the first. For "25", 5 x 65536 / 10 = 32768, then (2 x 65536 +
    // 32768) / 10 = 16384, which is 0.25. The carry stays below 65536, so it never spills into the
    // whole part.
    for (std::size_t k = fraction.size(); k-- > 0;) {
        std::uint64_t v = static_cast<std::uint64_t>(fraction[k] - '0') * 65536u + carry;
        carry = v / 10;
    }
    const std::uint64_t magnitude = (whole << FRACTIONAL_PLACES) + carry;
    // The negative side reaches one raw unit further than the positive side.
    const std::uint64_t limit = negative ? std::uint64_t{1} << 63 : (std::uint64_t{1} << 63) - 1;
    if (magnitude > limit) throw std::out_of_range("decimal out of the Fix64 range: " + text);
    // Negating as unsigned lets magnitude 2^63 become the minimum without signed overflow.
    return Fix64(negative ? static_cast<std::int64_t>(std::uint64_t{0} - magnitude) : static_cast<std::int64_t>(magnitude));
}

std::string Fix64::ToDecimal() const {
    // Unsigned, because the minimum raw value has no positive signed counterpart.
    const std::uint64_t magnitude = m_rawValue < 0 ? std::uint64_t{0} - static_cast<std::uint64_t>(m_rawValue)
                                                   : static_cast<std::uint64_t>(m_rawValue);
    std::string out = m_rawValue < 0 ? "-" : "";
    out += std::to_string(magnitude >> FRACTIONAL_PLACES);
    // A sixteenth power of two has sixteen decimals: fraction / 2^16 = fraction x 5^16 / 10^16.
    const std::uint64_t digits = (magnitude & 0xFFFF) * 152587890625ull;
    if (digits != 0) {
        char buffer[24];
        // The zero padding keeps the place value: raw 1 gives 152587890625, printed as
        // 0000152587890625 after the point.
        std::snprintf(buffer, sizeof buffer, "%016llu", static_cast<unsigned long long>(digits));
        std::string f = buffer;
        while (!f.empty() && f.back() == '0') f.pop_back();
        out += "." + f;
    }
    return out;
}

std::string Fix64::ToRawString() const { return std::to_string(m_rawValue); }

// Returns the low 32 bits of the raw value, not its whole part. A value above the int maximum is
// logged and still returned: raw 2^32 + 5 gives 5.
int Fix64::ToRawInt(Fix64 value) {
    if (value.m_rawValue > std::numeric_limits<int>::max())
        engine::Debug::LogError("输入的值超过了最大值:" + value.ToString());
    return static_cast<int>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(value.m_rawValue)));
}

// Reads the text as a double, so exponent forms such as "1e3" work, and logs through FromDouble.
Fix64 Fix64::ConvertD(const std::string& arg) {
    double v = 0;
    auto [end, ec] = std::from_chars(arg.data(), arg.data() + arg.size(), v);
    if (ec != std::errc() || end != arg.data() + arg.size() || arg.empty())
        throw std::invalid_argument("not a number: " + arg);
    return FromDouble(v);
}

// Takes a whole number rather than a raw value: "3" gives raw 196608, where FromRawString would
// give raw 3.
Fix64 Fix64::ConvertFix(const std::string& arg) {
    int v = 0;
    auto [end, ec] = std::from_chars(arg.data(), arg.data() + arg.size(), v);
    if (ec != std::errc() || end != arg.data() + arg.size() || arg.empty())
        throw std::invalid_argument("not a 32-bit integer: " + arg);
    return FromInt(v);
}

// Truncates toward zero, so -1.5 gives -1, while FloorToInt and ToInt64 give -2. These four
// conversions pass through a float, which holds 24 significant bits, so larger values may be
// rounded beforehand.
int Fix64::ToInt() const { return SaturateToInt(ToFloat()); }
int Fix64::FloorToInt() const { return SaturateToInt(std::floor(ToFloat())); }
int Fix64::CeilToInt() const { return SaturateToInt(std::ceil(ToFloat())); }
// In the default rounding mode halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
int Fix64::RoundToInt() const { return SaturateToInt(std::nearbyint(ToFloat())); }

std::string Fix64::ToString() const {
    // The exact value raw / 65536 to seven decimals, halves away from zero.
    std::uint64_t magnitude = m_rawValue < 0 ? std::uint64_t{0} - static_cast<std::uint64_t>(m_rawValue)
                                             : static_cast<std::uint64_t>(m_rawValue);
    std::uint64_t whole = magnitude >> FRACTIONAL_PLACES;
    // Adding 32768, half of 65536, before the shift rounds to nearest: raw 1 gives 10032768 /
    // 65536 = 153, printed as 0.0000153.
    std::uint64_t fraction = ((magnitude & 0xFFFF) * 10000000u + 32768u) >> FRACTIONAL_PLACES;
    if (fraction == 10000000u) {
        ++whole;
        fraction = 0;
    }
    char buffer[48];
    bool negative = m_rawValue < 0 && (whole != 0 || fraction != 0);
    std::snprintf(buffer, sizeof buffer, "%s%llu.%07llu", negative ? "-" : "", static_cast<unsigned long long>(whole),
                  static_cast<unsigned long long>(fraction));
    return buffer;
}

std::string Fix64::ToStringRound(int round) const {
    if (round < 0 || round > 15) throw std::out_of_range("ToStringRound takes 0 to 15 decimals, not " + std::to_string(round));
    double scale = std::pow(10.0, round);
    // Halves go to even here, unlike in ToString: 2.125 at two decimals scales to 212.5, rounds to
    // 212 and gives 2.12.
    double rounded = std::nearbyint(static_cast<double>(ToFloat()) * scale) / scale;
    char buffer[48];
    // Seven significant digits in all, with trailing zeros dropped, so a large value shows fewer
    // decimals than round asks for.
    std::snprintf(buffer, sizeof buffer, "%.7G", static_cast<double>(static_cast<float>(rounded)));
    return buffer;
}

// The minimum raw value comes back unchanged and still negative, because its negation wraps.
Fix64 Fix64::Abs(Fix64 value) { return value.m_rawValue < 0 ? -value : value; }

Fix64 Fix64::Ceiling(Fix64 value) {
    if ((value.m_rawValue & 0xFFFF) == 0) return value;
    // Floor goes toward negative infinity, so -1.5 becomes -2 and then -1.
    return Floor(value) + One;
}

Fix64 Fix64::Pow(Fix64 x, int y) {
    if (y == 0) return One;
    if (y < 0) {
        // The magnitude of the lowest int does not fit in an int: split off one factor.
        Fix64 positive = y == std::numeric_limits<int>::min() ? Pow(x, std::numeric_limits<int>::max()) * x : Pow(x, -y);
        // If the power is zero or was truncated to zero, the division yields zero rather than
        // failing.
        return One / positive;
    }
    if (y == 1) return x;
    Fix64 h = Pow(x, y / 2);  // depth is the bit length of y
    // Each product drops low bits, so the order of the factors is part of the result. For y = 5, h
    // is x squared and the result is (x * h) * h.
    return (y % 2 != 0) ? (x * h) * h : h * h;
}

Fix64 Fix64::Sqrt(Fix64 f) {
    // The limits are raw: 409600 is 6.25 and 4096000 is 62.5. Larger inputs start further from
    // their root and get more steps.
    int steps = f.m_rawValue <= 409600 ? 8 : f.m_rawValue <= 4096000 ? 12 : 16;
    return Sqrt(f, steps);
}

Fix64 Fix64::Sqrt(Fix64 f, int numberIterations) {
    if (f.m_rawValue < 0) throw battle::Fix64ArithmeticError("sqrt error");
    // Without this, zero would only be halved at each step and would not come out as exactly zero.
    if (f.m_rawValue == 0) return Zero;
    Fix64 r = (f + One) >> 1;
    // Newton's method: for 4 the start is 2.5, then (2.5 + 1.6) / 2 = 2.05, closing in on 2. The
    // step count affects the low bits, so equal results need equal counts.
    for (int i = 0; i < numberIterations; ++i) r = (r + f / r) >> 1;
    // Estimates for a positive input stay positive unless the arithmetic wrapped.
    if (r.m_rawValue < 0) throw battle::Fix64ArithmeticError("Overflow");
    return r;
}

int LUTSinCos::getIndex(Fix64 val) {
    std::int64_t circle = Fix64::Circle.m_rawValue;
    std::int64_t angle = val.m_rawValue % circle;
    if (angle < 0) angle += circle;  // Euclidean: any negative angle lands in the table
    // The angle is below a full circle, so the index stays within 0 to 4095: 90 degrees gives 1024
    // and -90 gives 3072. The division truncates, so angles within about 0.088 degrees share an
    // entry.
    return static_cast<int>((angle * COUNT) / circle);
}

const std::array<std::int32_t, LUTSinCos::COUNT>& LUTSinCos::sin_table() {
    // A function-local static is built once, on the first call, and its initialisation is
    // thread-safe.
    static const auto table = MakeTable(true);
    return table;
}

const std::array<std::int32_t, LUTSinCos::COUNT>& LUTSinCos::cos_table() {
    static const auto table = MakeTable(false);
    return table;
}

Fix64 Fix64::Sin(Fix64 degrees) {
    // Multiplying before dividing keeps the fraction. For 30 degrees the index is 341 and the
    // entry 4996, so the result is about 0.4996, not exactly 0.5.
    return Fix64((ONE * LUTSinCos::sin_table()[LUTSinCos::getIndex(degrees)]) / LUTSinCos::FACTOR);
}

Fix64 Fix64::Cos(Fix64 degrees) {
    return Fix64((ONE * LUTSinCos::cos_table()[LUTSinCos::getIndex(degrees)]) / LUTSinCos::FACTOR);
}

// At 90 degrees the cosine entry is 0, and division by zero gives zero, so the result is 0.
Fix64 Fix64::Tan(Fix64 degrees) { return Sin(degrees) / Cos(degrees); }

Fix64 Fix64::Asin(Fix64 F) {
    bool negative = F.m_rawValue < 0;
    Fix64 x = Abs(F);
    if (x > One) throw battle::Fix64ArithmeticError("Bad Asin Input:" + battle::Fix64GeneralText(x.ToDouble()));
    Fix64 p(kAsinPolynomial[4]);
    // Horner's scheme from the highest coefficient down. At x = 0 only 102943 remains, the same
    // raw value as PI / 2, so the arcsine of 0 is exactly 0.
    for (int i = 3; i >= 0; --i) p = p * x + Fix64(kAsinPolynomial[i]);
    Fix64 result = PI / FromInt64(2) - Sqrt(One - x) * p;
    return negative ? -result : result;
}

Fix64 Fix64::Atan(Fix64 F) {
    // Beyond this magnitude F * F wraps: use atan(F) = ±PI/2 - atan(1/F) instead.
    constexpr std::int64_t kSquareLimit = 3037000499;
    if (F.m_rawValue > kSquareLimit || F.m_rawValue < -kSquareLimit) {
        Fix64 halfPi = PI / FromInt64(2);
        // Recurses once at most: the reciprocal of so large a value is one raw unit or zero.
        Fix64 inner = Atan(One / F);
        return F.m_rawValue > 0 ? halfPi - inner : -halfPi - inner;
    }
    return Asin(F / Sqrt(One + F * F));
}

// F1 is the vertical part and F2 the horizontal one; the result runs from -PI to PI, and two zeros
// give zero.
Fix64 Fix64::Atan2(Fix64 F1, Fix64 F2) {
    if (F1.m_rawValue == 0 && F2.m_rawValue == 0) return Zero;
    if (F2.m_rawValue > 0) return Atan(F1 / F2);
    if (F2.m_rawValue < 0) {
        // The left half-plane mirrors the angle: (1, -1) gives PI - PI/4, and (-1, -1) gives its
        // negative.
        Fix64 a = Atan(Abs(F1 / F2));
        return F1.m_rawValue >= 0 ? PI - a : -(PI - a);
    }
    return F1.m_rawValue >= 0 ? PI / FromInt64(2) : -PI / FromInt64(2);
}

engine::Vector3 operator*(Fix64 f, engine::Vector3 v) {
    // Each component is truncated to 1/65536 before the product, so smaller parts of the vector
    // are lost.
    return {(battle::ToFix(v.x) * f).ToFloat(), (battle::ToFix(v.y) * f).ToFloat(), (battle::ToFix(v.z) * f).ToFloat()};
}

engine::Vector2 operator*(Fix64 f, engine::Vector2 v) { return {(battle::ToFix(v.x) * f).ToFloat(), (battle::ToFix(v.y) * f).ToFloat()}; }

std::string battle::Fix64GeneralText(double value) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
    // Shortest round-trip digits; exponent form outside [1e-5, 1e15).
    char digits[64];
    auto [end, ec] = std::to_chars(digits, digits + sizeof digits, value, std::chars_format::scientific);
    std::string sci(digits, end);
    auto e = sci.find('e');
    int exponent = std::stoi(sci.substr(e + 1));
    std::string mantissa = sci.substr(0, e);
    // 0.0001 has exponent -4 and prints in fixed form; 0.00001 has -5 and prints as 1E-05.
    if (exponent < -4 || exponent >= 15) {
        char exp[16];
        std::snprintf(exp, sizeof exp, "E%c%02d", exponent < 0 ? '-' : '+', exponent < 0 ? -exponent : exponent);
        return mantissa + exp;
    }
    char fixed[64];
    auto [fend, fec] = std::to_chars(fixed, fixed + sizeof fixed, value, std::chars_format::fixed);
    return std::string(fixed, fend);
}
