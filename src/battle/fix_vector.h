// Two- and three-component vectors of Fix64 for battle positions and directions; every component
// operation is the Fix64 operation, so results match bit for bit on every device.
#pragma once

#include <string>

#include "battle/fix64.h"
#include "engine/math.h"

// Two Fix64 components compared bit for bit, with no tolerance. Normalize changes the vector in
// place, while GetNormalized and normalized work on a copy.
struct FixVector2 {
    Fix64 x, y;

    constexpr FixVector2() = default;
    FixVector2(float x_, float y_) : x(Fix64::FromFloatSilent(x_)), y(Fix64::FromFloatSilent(y_)) {}
    constexpr FixVector2(Fix64 x_, Fix64 y_) : x(x_), y(y_) {}
    // The int is a whole number, not a raw value: y_ = 3 is stored as raw 196608. The integer
    // overloads shift and never pass through float.
    constexpr FixVector2(Fix64 x_, int y_) : x(x_), y(Fix64::FromInt64(y_)) {}
    constexpr FixVector2(int x_, int y_) : x(Fix64::FromInt64(x_)), y(Fix64::FromInt64(y_)) {}
    explicit FixVector2(engine::Vector2 v) : FixVector2(v.x, v.y) {}

    static constexpr FixVector2 zero() { return {}; }
    engine::Vector2 ToVector2() const { return {x.ToFloat(), y.ToFloat()}; }

    // Index 0 is x, any other index y.
    Fix64 Get(int index) const { return index == 0 ? x : y; }
    void Set(int index, Fix64 value) { (index == 0 ? x : y) = value; }

    // Each square is shifted back to 16 fractional bits before the sum, so a component below 1/256
    // adds nothing: raw 255 squared is 65025, which shifts to 0. A component beyond about 46340
    // overflows its 64-bit square and wraps, which bounds Magnitude and Distance as well.
    static Fix64 SqrMagnitude(const FixVector2& a) { return a.x * a.x + a.y * a.y; }
    static Fix64 Magnitude(const FixVector2& a) { return Fix64::Sqrt(SqrMagnitude(a)); }
    static Fix64 Distance(const FixVector2& a, const FixVector2& b);
    void Normalize();
    FixVector2 GetNormalized() const {
        FixVector2 copy = *this;
        copy.Normalize();
        return copy;
    }
    FixVector2 normalized() const { return GetNormalized(); }

    bool Equals(const FixVector2& other) const { return x == other.x && y == other.y; }
    // Adds as unsigned because signed overflow would be undefined. The sum ignores order, so (1,
    // 2) and (2, 1) share a hash.
    int GetHashCode() const { return static_cast<int>(static_cast<unsigned>(x.GetHashCode()) + static_cast<unsigned>(y.GetHashCode())); }
    std::string ToString() const;
};

inline FixVector2 operator+(const FixVector2& a, const FixVector2& b) { return {a.x + b.x, a.y + b.y}; }
inline FixVector2 operator-(const FixVector2& a, const FixVector2& b) { return {a.x - b.x, a.y - b.y}; }
// Subtracts the whole number b from both components.
inline FixVector2 operator-(const FixVector2& a, int b) { return {a.x - b, a.y - b}; }
inline FixVector2 operator*(Fix64 f, const FixVector2& v) { return {f * v.x, f * v.y}; }
inline FixVector2 operator*(const FixVector2& v, Fix64 f) { return {v.x * f, v.y * f}; }
// A zero divisor yields the zero vector, by the Fix64 division rule.
inline FixVector2 operator/(const FixVector2& v, Fix64 f) { return {v.x / f, v.y / f}; }
inline bool operator==(const FixVector2& a, const FixVector2& b) { return a.Equals(b); }

// The three-component counterpart of FixVector2. Its static helpers leave their arguments alone;
// the member Normalize and both Set forms write to the object itself.
struct FixVector3 {
    Fix64 x, y, z;

    constexpr FixVector3() = default;
    FixVector3(float x_, float y_, float z_)
        : x(Fix64::FromFloatSilent(x_)), y(Fix64::FromFloatSilent(y_)), z(Fix64::FromFloatSilent(z_)) {}
    constexpr FixVector3(Fix64 x_, Fix64 y_, Fix64 z_) : x(x_), y(y_), z(z_) {}
    explicit FixVector3(engine::Vector3 v) : FixVector3(v.x, v.y, v.z) {}

    static const FixVector3 one, up, right, forward, back, down, left;  // below
    static constexpr FixVector3 zero() { return {}; }
    engine::Vector3 ToVector3() const { return {x.ToFloat(), y.ToFloat(), z.ToFloat()}; }
    // Returns a copy taken after the change, so a call chained onto the result does not reach this
    // vector.
    FixVector3 Set(Fix64 x_, Fix64 y_, Fix64 z_) {
        x = x_;
        y = y_;
        z = z_;
        return *this;
    }

    // Index 0 is x, 1 is y, any other index z.
    Fix64 Get(int index) const { return index == 0 ? x : index == 1 ? y : z; }
    void Set(int index, Fix64 value) { (index == 0 ? x : index == 1 ? y : z) = value; }

    static Fix64 SqrMagnitude(const FixVector3& a) { return a.x * a.x + a.y * a.y + a.z * a.z; }
    Fix64 sqrMagnitude() const { return SqrMagnitude(*this); }
    static Fix64 Magnitude(const FixVector3& a) { return Fix64::Sqrt(SqrMagnitude(a)); }
    Fix64 magnitude() const { return Magnitude(*this); }
    static Fix64 Distance(const FixVector3& a, const FixVector3& b);
    // Each product is rounded down before the sum, so a tiny negative product counts as raw -1
    // rather than 0.
    static Fix64 Dot(const FixVector3& l, const FixVector3& r) { return l.x * r.x + l.y * r.y + l.z * r.z; }
    // Cross(right, up) is forward. Swapping the arguments negates the result exactly, since both
    // orders use the same rounded products.
    static FixVector3 Cross(const FixVector3& l, const FixVector3& r) {
        return {l.y * r.z - l.z * r.y, l.z * r.x - l.x * r.z, l.x * r.y - l.y * r.x};
    }
    // Divides the dot product by both lengths, so the inputs need not be unit vectors. A dot of 24
    // with lengths 5 and 5 gives raw 62914, which is 0.96 truncated. If the product of the lengths
    // truncates to zero, the division returns 0.
    static Fix64 AngleCos(const FixVector3& v1, const FixVector3& v2) {
        return Dot(v1, v2) / (Fix64::Sqrt(SqrMagnitude(v1)) * Fix64::Sqrt(SqrMagnitude(v2)));
    }
    // The lengths are not divided out, so this tests direction only for unit vectors: it then
    // holds when they lie within about 8 degrees of each other. The threshold is 0.99, raw 64880,
    // and the comparison is strict.
    static bool CheckDotThreshold(const FixVector3& l, const FixVector3& r) { return Dot(l, r) > Fix64::DotThreshold; }
    // The factor is not clamped: 0 gives from, 1 gives to, and values outside that range
    // extrapolate along the same line.
    static FixVector3 Lerp(const FixVector3& from, const FixVector3& to, Fix64 factor);

    void Normalize();
    FixVector3 GetNormalized() const {
        FixVector3 copy = *this;
        copy.Normalize();
        return copy;
    }
    FixVector3 normalized() const { return GetNormalized(); }
    // Returns a new vector and leaves v as it was, unlike the member of the same name.
    static FixVector3 Normalize(const FixVector3& v) { return v.GetNormalized(); }

    bool Equals(const FixVector3& other) const { return x == other.x && y == other.y && z == other.z; }
    int GetHashCode() const {
        return static_cast<int>(static_cast<unsigned>(x.GetHashCode()) + static_cast<unsigned>(y.GetHashCode()) +
                                static_cast<unsigned>(z.GetHashCode()));
    }
    std::string ToString() const;
};

inline FixVector3 operator+(const FixVector3& a, const FixVector3& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline FixVector3 operator-(const FixVector3& a, const FixVector3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline FixVector3 operator-(const FixVector3& a) { return {-a.x, -a.y, -a.z}; }
inline FixVector3 operator*(Fix64 f, const FixVector3& v) { return {f * v.x, f * v.y, f * v.z}; }
inline FixVector3 operator*(const FixVector3& v, Fix64 f) { return {v.x * f, v.y * f, v.z * f}; }
// The float is converted to Fix64 before it multiplies, so the product itself is still integer
// arithmetic.
inline FixVector3 operator*(const FixVector3& v, float f) { return {v.x * f, v.y * f, v.z * f}; }
inline FixVector3 operator/(const FixVector3& v, Fix64 f) { return {v.x / f, v.y / f, v.z / f}; }
inline bool operator==(const FixVector3& a, const FixVector3& b) { return a.Equals(b); }

// These are defined after the class because FixVector3 is incomplete inside its own body and
// cannot be a constexpr value there.
inline constexpr FixVector3 FixVector3::one{Fix64::One, Fix64::One, Fix64::One};
inline constexpr FixVector3 FixVector3::up{Fix64::Zero, Fix64::One, Fix64::Zero};
inline constexpr FixVector3 FixVector3::right{Fix64::One, Fix64::Zero, Fix64::Zero};
inline constexpr FixVector3 FixVector3::forward{Fix64::Zero, Fix64::Zero, Fix64::One};
inline constexpr FixVector3 FixVector3::back{Fix64::Zero, Fix64::Zero, -Fix64::One};
inline constexpr FixVector3 FixVector3::down{Fix64::Zero, -Fix64::One, Fix64::Zero};
inline constexpr FixVector3 FixVector3::left{-Fix64::One, Fix64::Zero, Fix64::Zero};
