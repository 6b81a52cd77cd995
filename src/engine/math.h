// Vector, quaternion and matrix types of the scene graph, in single precision.
#pragma once

#include <array>
#include <cmath>

namespace engine {

// Multiply degrees by this before calling the standard trigonometric functions, which work in
// radians.
constexpr float kDeg2Rad = 3.14159265358979323846f / 180.0f;
constexpr float kRad2Deg = 180.0f / 3.14159265358979323846f;

struct Vector2 {
    float x = 0, y = 0;
    constexpr Vector2() = default;
    constexpr Vector2(float x_, float y_) : x(x_), y(y_) {}
    constexpr Vector2 operator+(Vector2 o) const { return {x + o.x, y + o.y}; }
    constexpr Vector2 operator-(Vector2 o) const { return {x - o.x, y - o.y}; }
    constexpr Vector2 operator-() const { return {-x, -y}; }
    constexpr Vector2 operator*(float s) const { return {x * s, y * s}; }
    constexpr Vector2 operator/(float s) const { return {x / s, y / s}; }
    // Exact comparison of the components, without tolerance; NaN is unequal even to itself. The
    // script-side equality of the vectors uses a small distance instead.
    constexpr bool operator==(const Vector2&) const = default;
    // Index 0 is x and every other index is y; there is no range check.
    float operator[](int i) const { return i == 0 ? x : y; }
    float& operator[](int i) { return i == 0 ? x : y; }
    static constexpr float Dot(Vector2 a, Vector2 b) { return a.x * b.x + a.y * b.y; }
    float magnitude() const { return std::sqrt(x * x + y * y); }
    // Vectors of length 1e-5 or less become zero, which avoids dividing by almost nothing and lets
    // callers detect a missing direction. (3, 4) has length 5 and gives (0.6, 0.8).
    Vector2 normalized() const {
        float m = magnitude();
        return m > 1e-5f ? *this / m : Vector2{};
    }
    static constexpr Vector2 Scale(Vector2 a, Vector2 b) { return {a.x * b.x, a.y * b.y}; }
    static constexpr Vector2 zero() { return {0, 0}; }
    static constexpr Vector2 one() { return {1, 1}; }
};

struct Vector3 {
    float x = 0, y = 0, z = 0;
    constexpr Vector3() = default;
    constexpr Vector3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}
    constexpr Vector3 operator+(Vector3 o) const { return {x + o.x, y + o.y, z + o.z}; }
    constexpr Vector3 operator-(Vector3 o) const { return {x - o.x, y - o.y, z - o.z}; }
    constexpr Vector3 operator-() const { return {-x, -y, -z}; }
    constexpr Vector3 operator*(float s) const { return {x * s, y * s, z * s}; }
    constexpr Vector3 operator/(float s) const { return {x / s, y / s, z / s}; }
    Vector3& operator+=(Vector3 o) { return *this = *this + o; }
    constexpr bool operator==(const Vector3&) const = default;
    static constexpr Vector3 Scale(Vector3 a, Vector3 b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
    static constexpr float Dot(Vector3 a, Vector3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
    // The order of the arguments sets the sign: right x up is forward, and up x forward is right.
    // LookRotation depends on the second identity to build its axes.
    static constexpr Vector3 Cross(Vector3 a, Vector3 b) {
        return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
    }
    float magnitude() const { return std::sqrt(Dot(*this, *this)); }
    // Same 1e-5 threshold as Vector2. The result has length about 1 or is exactly zero, and both
    // LookRotation and the Ray constructor rely on that.
    Vector3 normalized() const {
        float m = magnitude();
        return m > 1e-5f ? *this / m : Vector3{};
    }
    static constexpr Vector3 zero() { return {0, 0, 0}; }
    static constexpr Vector3 one() { return {1, 1, 1}; }
    static constexpr Vector3 forward() { return {0, 0, 1}; }
    static constexpr Vector3 up() { return {0, 1, 0}; }
    static constexpr Vector3 right() { return {1, 0, 0}; }
};

// Has no constructors, so it is built with braces and omitted components stay 0.
struct Vector4 {
    float x = 0, y = 0, z = 0, w = 0;
    constexpr bool operator==(const Vector4&) const = default;
};

struct Color {
    // The default is fully transparent black, because alpha starts at 0 too; the named colours
    // below set alpha to 1.
    float r = 0, g = 0, b = 0, a = 0;
    constexpr bool operator==(const Color&) const = default;
    static constexpr Color red() { return {1, 0, 0, 1}; }
    static constexpr Color white() { return {1, 1, 1, 1}; }
    static constexpr Color black() { return {0, 0, 0, 1}; }
};

struct Rect {
    float x = 0, y = 0, width = 0, height = 0;
    constexpr bool operator==(const Rect&) const = default;
};

// Insets on the four sides of a rectangle (GUI styles, layout padding).
struct RectOffset {
    int left = 0, right = 0, top = 0, bottom = 0;
    // The total taken from the width, so left = 4 and right = 6 give 10.
    int horizontal() const { return left + right; }
    int vertical() const { return top + bottom; }
    bool operator==(const RectOffset&) const = default;
};

struct Quaternion {
    // w starts at 1, so a default quaternion is the identity rotation and not the zero quaternion.
    float x = 0, y = 0, z = 0, w = 1;
    // Compares components, so q and -q differ here although they describe the same rotation.
    constexpr bool operator==(const Quaternion&) const = default;
    static constexpr Quaternion identity() { return {0, 0, 0, 1}; }
    // Hamilton product, where (a * b) applied to a vector rotates by b first and then by a. The
    // order matters, and the result is not renormalised, so long chains of products can drift from
    // unit length.
    Quaternion operator*(const Quaternion& q) const {
        return {w * q.x + x * q.w + y * q.z - z * q.y, w * q.y + y * q.w + z * q.x - x * q.z,
                w * q.z + z * q.w + x * q.y - y * q.x, w * q.w - x * q.x - y * q.y - z * q.z};
    }
    Vector3 operator*(Vector3 v) const;
    Quaternion Inverse() const;
    // Euler angles in degrees, applied Z, then X, then Y.
    static Quaternion Euler(float x, float y, float z);
    static Quaternion Euler(Vector3 e) { return Euler(e.x, e.y, e.z); }
    static Quaternion AngleAxis(float degrees, Vector3 axis);
    static Quaternion LookRotation(Vector3 forward, Vector3 up = Vector3::up());
    Vector3 eulerAngles() const;
};

// A half-line from `origin`; the constructor normalises `direction` (a zero direction stays zero).
struct Ray {
    Vector3 origin{};
    // A default ray keeps a zero direction, so GetPoint returns the origin at any distance.
    // Assigning this field directly skips the normalisation done in the constructor.
    Vector3 direction{};
    constexpr Ray() = default;
    Ray(Vector3 origin_, Vector3 direction_) : origin(origin_), direction(direction_.normalized()) {}
    constexpr bool operator==(const Ray&) const = default;
    // With a unit direction the parameter is a true distance: a ray from the origin built with (0,
    // 0, 5) gives (0, 0, 2) at distance 2. Negative values lie behind the origin.
    Vector3 GetPoint(float distance) const { return origin + direction * distance; }
};

// Column-major 4x4 matrix: m[column][row].
struct Matrix4x4 {
    // Starts as all zeros, not as the identity. The factory functions rely on this and write just
    // the entries that differ from zero.
    std::array<std::array<float, 4>, 4> m{};
    static Matrix4x4 identity();
    static Matrix4x4 TRS(Vector3 t, Quaternion r, Vector3 s);
    // Takes row first although storage is column first, so the x translation is (0, 3) here and
    // m[3][0] in the array. Indices are not checked.
    float operator()(int row, int col) const { return m[col][row]; }
    float& operator()(int row, int col) { return m[col][row]; }
    Matrix4x4 operator*(const Matrix4x4& o) const;
    Vector3 MultiplyPoint(Vector3 p) const;
    Vector3 MultiplyVector(Vector3 v) const;
    Vector4 operator*(const Vector4& v) const;
    Matrix4x4 inverse() const;
    static Matrix4x4 Scale(Vector3 s);
    // Right-handed clip-space projections (view space looks down -z), depth mapped to -1..1.
    static Matrix4x4 Perspective(float fovDegrees, float aspect, float zNear, float zFar);
    static Matrix4x4 Ortho(float left, float right, float bottom, float top, float zNear, float zFar);
};

}  // namespace engine
