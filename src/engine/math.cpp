/*
 * Describes the value types to the type registry by name, then implements the quaternion and
 * matrix arithmetic on them. Angles come in and go out in degrees and are turned into radians
 * inside. Euler builds a rotation from three AngleAxis quaternions and eulerAngles takes it apart
 * again, while TRS rotates the unit axes with the quaternion-vector product to fill matrix
 * columns. The functions keep no state and return new values. Vectors count as columns, so the
 * right-hand factor of a product acts first, and degenerate input gives an identity, a zero matrix
 * or zeroed entries, not an error.
 */
#include "engine/math.h"

#include <algorithm>

#include "engine/type_registry.h"

namespace engine {

ENGINE_REGISTER_TYPE(Vector2, "Vector2") {
    type.Constructor<>()
        .Constructor([](float x, float y) { return std::make_shared<Vector2>(x, y); })
        .Field("x", &Vector2::x)
        .Field("y", &Vector2::y)
        .Property("magnitude", &Vector2::magnitude)
        .Property("normalized", &Vector2::normalized);
}
ENGINE_REGISTER_TYPE(Vector3, "Vector3") {
    type.Constructor<>()
        .Constructor([](float x, float y, float z) { return std::make_shared<Vector3>(x, y, z); })
        .Field("x", &Vector3::x)
        .Field("y", &Vector3::y)
        .Field("z", &Vector3::z)
        .Property("magnitude", &Vector3::magnitude)
        .Property("normalized", &Vector3::normalized);
}
ENGINE_REGISTER_TYPE(Ray, "Ray") {
    type.Constructor<>()
        .Constructor([](Vector3 origin, Vector3 direction) { return std::make_shared<Ray>(origin, direction); })
        .Field("origin", &Ray::origin)
        .Field("direction", &Ray::direction)
        .Method("GetPoint", &Ray::GetPoint);
}
// Color declares no constructor, so the lambda builds it with braces and make_shared copies the
// result. Rect, RectOffset, Vector4 and Quaternion follow the same pattern.
ENGINE_REGISTER_TYPE(Color, "Color") {
    type.Constructor<>()
        .Constructor([](float r, float g, float b, float a) { return std::make_shared<Color>(Color{r, g, b, a}); })
        .Field("r", &Color::r)
        .Field("g", &Color::g)
        .Field("b", &Color::b)
        .Field("a", &Color::a);
}
ENGINE_REGISTER_TYPE(Rect, "Rect") {
    type.Constructor<>()
        .Constructor([](float x, float y, float w, float h) { return std::make_shared<Rect>(Rect{x, y, w, h}); })
        .Field("x", &Rect::x)
        .Field("y", &Rect::y)
        .Field("width", &Rect::width)
        .Field("height", &Rect::height);
}

ENGINE_REGISTER_TYPE(RectOffset, "RectOffset") {
    type.Constructor<>()
        .Constructor([](int left, int right, int top, int bottom) {
            return std::make_shared<RectOffset>(RectOffset{left, right, top, bottom});
        })
        .Field("left", &RectOffset::left)
        .Field("right", &RectOffset::right)
        .Field("top", &RectOffset::top)
        .Field("bottom", &RectOffset::bottom)
        .Property("horizontal", &RectOffset::horizontal)
        .Property("vertical", &RectOffset::vertical);
}

ENGINE_REGISTER_TYPE(Vector4, "Vector4") {
    type.Constructor<>()
        .Constructor([](float x, float y, float z, float w) { return std::make_shared<Vector4>(Vector4{x, y, z, w}); })
        .Field("x", &Vector4::x)
        .Field("y", &Vector4::y)
        .Field("z", &Vector4::z)
        .Field("w", &Vector4::w);
}
ENGINE_REGISTER_TYPE(Quaternion, "Quaternion") {
    type.Constructor<>()
        .Constructor([](float x, float y, float z, float w) { return std::make_shared<Quaternion>(Quaternion{x, y, z, w}); })
        .Field("x", &Quaternion::x)
        .Field("y", &Quaternion::y)
        .Field("z", &Quaternion::z)
        .Field("w", &Quaternion::w);
}

// Expands q * v * q^-1 into two cross products, which holds for unit quaternions. A 90 degree turn
// about up has y = w = 0.7071; for v = (0, 0, 1), t is (1.414, 0, 0), t * w is (1, 0, 0), Cross(u,
// t) is (0, 0, -1), and the sum is (1, 0, 0).
Vector3 Quaternion::operator*(Vector3 v) const {
    Vector3 u{x, y, z};
    Vector3 t = Vector3::Cross(u, v) * 2.0f;
    return v + t * w + Vector3::Cross(u, t);
}

// Divides the conjugate by the squared length, so non-unit quaternions invert too: w = 2 alone
// gives w = 2 / 4 = 0.5. The zero quaternion has no inverse and yields the identity.
Quaternion Quaternion::Inverse() const {
    float n = x * x + y * y + z * z + w * w;
    if (n <= 0) return identity();
    return {-x / n, -y / n, -z / n, w / n};
}

Quaternion Quaternion::AngleAxis(float degrees, Vector3 axis) {
    Vector3 a = axis.normalized();
    // A quaternion stores the sine and cosine of half the angle, hence the factor 0.5.
    float h = degrees * kDeg2Rad * 0.5f;
    float s = std::sin(h);
    return {a.x * s, a.y * s, a.z * s, std::cos(h)};
}

Quaternion Quaternion::Euler(float ex, float ey, float ez) {
    // Rotation applied Z first, then X, then Y: q = qy * qx * qz.
    return AngleAxis(ey, Vector3::up()) * AngleAxis(ex, Vector3::right()) * AngleAxis(ez, Vector3::forward());
}

Vector3 Quaternion::eulerAngles() const {
    // Inverse of Euler(): R = Ry * Rx * Rz.
    float sinx = 2.0f * (w * x - y * z);
    // Rounding can push the sine slightly past 1, where asin would return NaN.
    sinx = std::clamp(sinx, -1.0f, 1.0f);
    float ex = std::asin(sinx);
    float ey, ez;
    if (std::fabs(sinx) < 0.9999f) {
        ey = std::atan2(2.0f * (x * z + w * y), 1.0f - 2.0f * (x * x + y * y));
        ez = std::atan2(2.0f * (x * y + w * z), 1.0f - 2.0f * (x * x + z * z));
    } else {
        // With x near 90 or -90 degrees, Y and Z turn about the same axis and can't be told apart.
        // Z is set to 0 and Y takes the combined turn: Euler(90, 50, 20) reads back as about (90,
        // 30, 0).
        ey = std::atan2(-2.0f * (x * z - w * y), 1.0f - 2.0f * (y * y + z * z));
        ez = 0;
    }
    // Brings an angle into 0 up to but not including 360, so -90 becomes 270. The last test is
    // needed because a tiny negative angle plus 360 rounds to exactly 360.
    auto wrap = [](float deg) {
        deg = std::fmod(deg, 360.0f);
        if (deg < 0) deg += 360.0f;
        return deg >= 360.0f ? 0.0f : deg;
    };
    return {wrap(ex * kRad2Deg), wrap(ey * kRad2Deg), wrap(ez * kRad2Deg)};
}

Quaternion Quaternion::LookRotation(Vector3 forward, Vector3 up) {
    Vector3 f = forward.normalized();
    // normalized() returns zero for very short input, so this catches a missing direction before
    // it reaches the matrix.
    if (f.magnitude() < 1e-5f) return identity();
    Vector3 r = Vector3::Cross(up, f).normalized();
    // The cross product vanishes when up is parallel to f. For f along the y axis, as happens with
    // the default up, right() is perpendicular and can stand in.
    if (r.magnitude() < 1e-5f) r = Vector3::right();
    Vector3 u = Vector3::Cross(f, r);
    float m00 = r.x, m01 = u.x, m02 = f.x;
    float m10 = r.y, m11 = u.y, m12 = f.y;
    float m20 = r.z, m21 = u.z, m22 = f.z;
    float trace = m00 + m11 + m22;
    Quaternion q;
    // In each branch s is four times the component stored as 0.25 * s. Choosing a large component
    // keeps the divisor away from zero. Looking along -z gives a diagonal of -1, 1, -1 and trace
    // -1, so the m11 branch runs with s = 4 and yields (0, 1, 0, 0), a half turn about y.
    if (trace > 0) {
        float s = std::sqrt(trace + 1.0f) * 2;
        q = {(m21 - m12) / s, (m02 - m20) / s, (m10 - m01) / s, 0.25f * s};
    } else if (m00 > m11 && m00 > m22) {
        float s = std::sqrt(1.0f + m00 - m11 - m22) * 2;
        q = {0.25f * s, (m01 + m10) / s, (m02 + m20) / s, (m21 - m12) / s};
    } else if (m11 > m22) {
        float s = std::sqrt(1.0f + m11 - m00 - m22) * 2;
        q = {(m01 + m10) / s, 0.25f * s, (m12 + m21) / s, (m02 - m20) / s};
    } else {
        float s = std::sqrt(1.0f + m22 - m00 - m11) * 2;
        q = {(m02 + m20) / s, (m12 + m21) / s, 0.25f * s, (m10 - m01) / s};
    }
    return q;
}

Matrix4x4 Matrix4x4::identity() {
    Matrix4x4 r;
    for (int i = 0; i < 4; ++i) r(i, i) = 1;
    return r;
}

Matrix4x4 Matrix4x4::TRS(Vector3 t, Quaternion q, Vector3 s) {
    Matrix4x4 r;
    // Each column is the image of one unit axis, rotated and then scaled, which equals translation
    // * rotation * scale.
    Vector3 cx = q * Vector3{1, 0, 0} * s.x, cy = q * Vector3{0, 1, 0} * s.y, cz = q * Vector3{0, 0, 1} * s.z;
    r.m[0] = {cx.x, cx.y, cx.z, 0};
    r.m[1] = {cy.x, cy.y, cy.z, 0};
    r.m[2] = {cz.x, cz.y, cz.z, 0};
    r.m[3] = {t.x, t.y, t.z, 1};
    return r;
}

Matrix4x4 Matrix4x4::operator*(const Matrix4x4& o) const {
    Matrix4x4 r;
    for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 4; ++col) {
            float sum = 0;
            for (int k = 0; k < 4; ++k) sum += (*this)(row, k) * o(k, col);
            r(row, col) = sum;
        }
    return r;
}

Vector3 Matrix4x4::MultiplyPoint(Vector3 p) const {
    float x = (*this)(0, 0) * p.x + (*this)(0, 1) * p.y + (*this)(0, 2) * p.z + (*this)(0, 3);
    float y = (*this)(1, 0) * p.x + (*this)(1, 1) * p.y + (*this)(1, 2) * p.z + (*this)(1, 3);
    float z = (*this)(2, 0) * p.x + (*this)(2, 1) * p.y + (*this)(2, 2) * p.z + (*this)(2, 3);
    float w = (*this)(3, 0) * p.x + (*this)(3, 1) * p.y + (*this)(3, 2) * p.z + (*this)(3, 3);
    // Perspective matrices leave w other than 1 and need the divide. A point with w = 0 is
    // returned undivided.
    if (w != 0 && w != 1) return {x / w, y / w, z / w};
    return {x, y, z};
}

// Treats v as having w = 0, so translation has no effect and nothing is divided.
Vector3 Matrix4x4::MultiplyVector(Vector3 v) const {
    return {(*this)(0, 0) * v.x + (*this)(0, 1) * v.y + (*this)(0, 2) * v.z,
            (*this)(1, 0) * v.x + (*this)(1, 1) * v.y + (*this)(1, 2) * v.z,
            (*this)(2, 0) * v.x + (*this)(2, 1) * v.y + (*this)(2, 2) * v.z};
}

// Returns the raw product with its w, leaving any perspective divide to the caller.
Vector4 Matrix4x4::operator*(const Vector4& v) const {
    Vector4 r;
    float* out[4] = {&r.x, &r.y, &r.z, &r.w};
    for (int row = 0; row < 4; ++row)
        *out[row] = (*this)(row, 0) * v.x + (*this)(row, 1) * v.y + (*this)(row, 2) * v.z + (*this)(row, 3) * v.w;
    return r;
}

Matrix4x4 Matrix4x4::Scale(Vector3 s) {
    Matrix4x4 r;
    r(0, 0) = s.x;
    r(1, 1) = s.y;
    r(2, 2) = s.z;
    r(3, 3) = 1;
    return r;
}

// The -1 in the last row copies -z into w for the later divide. With zNear = 1 and zFar = 3 the
// depth entries are -2 and -3: z = -1 gives -1 / 1 = -1, and z = -3 gives 3 / 3 = 1.
Matrix4x4 Matrix4x4::Perspective(float fovDegrees, float aspect, float zNear, float zFar) {
    Matrix4x4 r;
    float t = std::tan(fovDegrees * kDeg2Rad * 0.5f);
    float f = t != 0 && std::isfinite(t) ? 1.0f / t : 0.0f;
    float depth = zNear - zFar;
    r(0, 0) = aspect != 0 ? f / aspect : 0;
    r(1, 1) = f;
    r(2, 2) = depth != 0 ? (zFar + zNear) / depth : 0;
    r(2, 3) = depth != 0 ? 2.0f * zFar * zNear / depth : 0;
    r(3, 2) = -1;
    return r;
}

Matrix4x4 Matrix4x4::Ortho(float left, float right, float bottom, float top, float zNear, float zFar) {
    Matrix4x4 r;
    // An empty extent gives 0 in place of a division by zero. With left = 0 and right = 800, w is
    // 1/800, so x = 0 maps to -1 and x = 800 to 1.
    auto inv = [](float d) { return d != 0 ? 1.0f / d : 0.0f; };
    float w = inv(right - left), h = inv(top - bottom), d = inv(zFar - zNear);
    r(0, 0) = 2 * w;
    r(1, 1) = 2 * h;
    r(2, 2) = -2 * d;
    r(0, 3) = -(right + left) * w;
    r(1, 3) = -(top + bottom) * h;
    r(2, 3) = -(zFar + zNear) * d;
    r(3, 3) = 1;
    return r;
}

Matrix4x4 Matrix4x4::inverse() const {
    // Gauss-Jordan on a copy; singular matrices give the zero matrix.
    double a[4][8];
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            a[r][c] = (*this)(r, c);
            a[r][c + 4] = r == c ? 1.0 : 0.0;
        }
    for (int c = 0; c < 4; ++c) {
        // Taking the largest remaining entry of the column as pivot limits rounding error and
        // avoids a zero pivot where another row can serve.
        int pivot = c;
        for (int r = c + 1; r < 4; ++r)
            if (std::fabs(a[r][c]) > std::fabs(a[pivot][c])) pivot = r;
        if (std::fabs(a[pivot][c]) < 1e-12) return Matrix4x4{};
        if (pivot != c)
            for (int k = 0; k < 8; ++k) std::swap(a[c][k], a[pivot][k]);
        // Copied first, because the loop turns a[c][c] into 1 and the rest of the row still needs
        // the old value. The same goes for f below, whose source becomes 0.
        double d = a[c][c];
        for (int k = 0; k < 8; ++k) a[c][k] /= d;
        for (int r = 0; r < 4; ++r)
            if (r != c) {
                double f = a[r][c];
                for (int k = 0; k < 8; ++k) a[r][k] -= f * a[c][k];
            }
    }
    Matrix4x4 out;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) out(r, c) = static_cast<float>(a[r][c + 4]);
    return out;
}

}  // namespace engine
