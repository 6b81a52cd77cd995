// The value types as the scripts use them: constructors, fields, constants, the usual static helpers,
// and operators as static op_* methods (the binding turns those into metamethods). Every read of a
// value hands out a copy.
#include <algorithm>
#include <any>
#include <cmath>
#include <cstdio>
#include <string>

#include "engine/math.h"
#include "engine/type_registry.h"

namespace engine {

namespace {

// Equality as the game engine's operators define it: vectors closer than 1e-5, rotations whose dot
// product is within 1e-6 of one.
constexpr float kEqualSqr = 9.99999944e-11f;

// Limits t to 0..1, so 2.5 becomes 1 and -0.3 becomes 0. NaN fails both comparisons and is passed
// through.
float Clamp01(float t) { return t < 0 ? 0 : t > 1 ? 1 : t; }

// Builds the text shared by the ToString methods, with two decimals and a comma between values:
// {1, -0.5} gives "(1.00, -0.50)". An empty list gives "()".
std::string Format(std::initializer_list<float> values) {
    std::string out = "(";
    char buf[32];
    bool first = true;
    for (float v : values) {
        std::snprintf(buf, sizeof buf, "%.2f", static_cast<double>(v));
        out += (first ? "" : ", ");
        out += buf;
        first = false;
    }
    return out + ")";
}

// Doesn't limit t: from 2 to 10, t = 1.5 gives 14. Callers that must stay between the ends pass t
// through Clamp01 first, which would give 10 here. V needs addition, subtraction and
// multiplication by a float.
template <class V>
V LerpOf(V a, V b, float t) {
    return a + (b - a) * t;
}

// Steps along the straight line to the target without overshooting. From (0, 0) to (3, 4) with a
// limit of 2, m is 5 and the result is (1.2, 1.6); with a limit of 5 or more the target itself is
// returned. A negative limit moves away from the target.
template <class V>
V MoveTowardsOf(V current, V target, float maxDistance) {
    V d = target - current;
    float m = d.magnitude();
    // Returning target itself gives an exact arrival, free of rounding. The zero test matters for
    // a negative limit, where the first test fails for coinciding points and the next line would
    // divide by zero.
    if (m <= maxDistance || m == 0.0f) return target;
    return current + d / m * maxDistance;
}

template <class V>
V ClampMagnitudeOf(V v, float maxLength) {
    float m = v.magnitude();
    // Shortens v but keeps its direction: (3, 4) limited to 2 becomes (1.2, 1.6). Shorter vectors
    // come back unchanged, and m > 0 avoids dividing a zero vector when maxLength is negative.
    return m > maxLength && m > 0 ? v / m * maxLength : v;
}

// The equality operators also take a value of another kind (Lua calls __eq for any two host values),
// which is simply not equal.
template <class V, class T, class Eq>
void EqualityOperators(TypeBuilder<T>& type, Eq eq) {
    // The typed overload does the comparison; the two with std::any cover a foreign value on the
    // right or on the left. V has to be named by the caller because it can't be deduced from the
    // arguments. The lambdas hold eq by value, since they are stored in the type description and
    // used after this function has returned.
    type.StaticMethod("op_Equality", [eq](V a, V b) { return eq(a, b); })
        .StaticMethod("op_Equality", [](V, std::any) { return false; })
        .StaticMethod("op_Equality", [](std::any, V) { return false; })
        .Method("Equals", [eq](V* self, V other) { return eq(*self, other); })
        .Method("Equals", [](V*, std::any) { return false; });
}

}  // namespace

ENGINE_REGISTER_TYPE(Vector2, "Vector2") {
    using V = Vector2;
    // Methods that take V* change the script's object in place, as Normalize and Set do, while the
    // static ones receive values and return a new one. Angle lifts both vectors to z = 0 and uses
    // the Vector3 version. op_Multiply is registered for a scalar on either side and for two
    // vectors, which multiply component by component.
    type.Constructor<>()
        .Constructor([](float x, float y) { return std::make_shared<V>(x, y); })
        .Field("x", &V::x)
        .Field("y", &V::y)
        .Property("magnitude", &V::magnitude)
        .Property("sqrMagnitude", [](V* v) { return V::Dot(*v, *v); })
        .Property("normalized", &V::normalized)
        .Method("Normalize", [](V* v) { *v = v->normalized(); })
        .Method("Set", [](V* v, float x, float y) { *v = {x, y}; })
        .Method("ToString", [](V* v) { return Format({v->x, v->y}); })
        .StaticProperty("zero", [] { return V::zero(); })
        .StaticProperty("one", [] { return V::one(); })
        .StaticProperty("up", [] { return V{0, 1}; })
        .StaticProperty("down", [] { return V{0, -1}; })
        .StaticProperty("left", [] { return V{-1, 0}; })
        .StaticProperty("right", [] { return V{1, 0}; })
        .StaticMethod("Dot", [](V a, V b) { return V::Dot(a, b); })
        .StaticMethod("Distance", [](V a, V b) { return (a - b).magnitude(); })
        .StaticMethod("Lerp", [](V a, V b, float t) { return LerpOf(a, b, Clamp01(t)); })
        .StaticMethod("LerpUnclamped", [](V a, V b, float t) { return LerpOf(a, b, t); })
        .StaticMethod("MoveTowards", [](V a, V b, float d) { return MoveTowardsOf(a, b, d); })
        .StaticMethod("ClampMagnitude", [](V v, float m) { return ClampMagnitudeOf(v, m); })
        .StaticMethod("Angle", [](V a, V b) { return Vector3::Angle({a.x, a.y, 0}, {b.x, b.y, 0}); })
        .StaticMethod("Scale", [](V a, V b) { return V::Scale(a, b); })
        .StaticMethod("Max", [](V a, V b) { return V{std::max(a.x, b.x), std::max(a.y, b.y)}; })
        .StaticMethod("Min", [](V a, V b) { return V{std::min(a.x, b.x), std::min(a.y, b.y)}; })
        .StaticMethod("op_Addition", [](V a, V b) { return a + b; })
        .StaticMethod("op_Subtraction", [](V a, V b) { return a - b; })
        .StaticMethod("op_Multiply", [](V a, float s) { return a * s; })
        .StaticMethod("op_Multiply", [](float s, V a) { return a * s; })
        .StaticMethod("op_Multiply", [](V a, V b) { return V::Scale(a, b); })
        .StaticMethod("op_Division", [](V a, float s) { return a / s; })
        .StaticMethod("op_Division", [](V a, V b) { return V{a.x / b.x, a.y / b.y}; })
        .StaticMethod("op_UnaryNegation", [](V a) { return -a; });
    // Compares the squared distance with the squared tolerance, which saves a square root. Points
    // 0.000005 apart give 2.5e-11 and are equal; points 0.00002 apart give 4e-10 and are not. Such
    // equality is not transitive, so a chain of equal neighbours can have unequal ends.
    EqualityOperators<V>(type, [](V a, V b) { return V::Dot(a - b, a - b) < kEqualSqr; });
}

ENGINE_REGISTER_TYPE(Vector3, "Vector3") {
    using V = Vector3;
    // The two-argument constructor sets z to 0. Normalize exists twice: the instance method
    // overwrites the vector, the static one leaves its argument alone and returns the result.
    // Reflect computes d - 2(d.n)n and so expects a unit normal: (1, -1, 0) against (0, 1, 0) has
    // dot product -1 and becomes (1, 1, 0). Project and ProjectOnPlane accept a normal of other
    // lengths.
    type.Constructor<>()
        .Constructor([](float x, float y) { return std::make_shared<V>(x, y, 0.0f); })
        .Constructor([](float x, float y, float z) { return std::make_shared<V>(x, y, z); })
        .Field("x", &V::x)
        .Field("y", &V::y)
        .Field("z", &V::z)
        .Property("magnitude", &V::magnitude)
        .Property("sqrMagnitude", [](V* v) { return V::Dot(*v, *v); })
        .Property("normalized", &V::normalized)
        .Method("Normalize", [](V* v) { *v = v->normalized(); })
        .Method("Set", [](V* v, float x, float y, float z) { *v = {x, y, z}; })
        .Method("ToString", [](V* v) { return Format({v->x, v->y, v->z}); })
        .StaticProperty("zero", [] { return V::zero(); })
        .StaticProperty("one", [] { return V::one(); })
        .StaticProperty("up", [] { return V::up(); })
        .StaticProperty("down", [] { return V{0, -1, 0}; })
        .StaticProperty("left", [] { return V{-1, 0, 0}; })
        .StaticProperty("right", [] { return V::right(); })
        .StaticProperty("forward", [] { return V::forward(); })
        .StaticProperty("back", [] { return V{0, 0, -1}; })
        .StaticMethod("Dot", [](V a, V b) { return V::Dot(a, b); })
        .StaticMethod("Cross", [](V a, V b) { return V::Cross(a, b); })
        .StaticMethod("Distance", [](V a, V b) { return (a - b).magnitude(); })
        .StaticMethod("Magnitude", [](V v) { return v.magnitude(); })
        .StaticMethod("SqrMagnitude", [](V v) { return V::Dot(v, v); })
        .StaticMethod("Normalize", [](V v) { return v.normalized(); })
        .StaticMethod("Lerp", [](V a, V b, float t) { return LerpOf(a, b, Clamp01(t)); })
        .StaticMethod("LerpUnclamped", [](V a, V b, float t) { return LerpOf(a, b, t); })
        .StaticMethod("MoveTowards", [](V a, V b, float d) { return MoveTowardsOf(a, b, d); })
        .StaticMethod("ClampMagnitude", [](V v, float m) { return ClampMagnitudeOf(v, m); })
        .StaticMethod("Angle", [](V a, V b) { return V::Angle(a, b); })
        .StaticMethod("Scale", [](V a, V b) { return V::Scale(a, b); })
        .StaticMethod("Max", [](V a, V b) { return V{std::max(a.x, b.x), std::max(a.y, b.y), std::max(a.z, b.z)}; })
        .StaticMethod("Min", [](V a, V b) { return V{std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.z, b.z)}; })
        .StaticMethod("Project", [](V v, V n) {
            // Dividing by the squared length of n makes up for a normal that isn't a unit vector.
            // For v = (2, 3, 0) and n = (0, 2, 0), d is 4 and the dot product 6, so n is scaled by
            // 1.5 to (0, 3, 0).
            float d = V::Dot(n, n);
            // A normal this close to zero has no usable direction, so the projection is zero and
            // the division is avoided.
            return d < 1e-15f ? V::zero() : n * (V::Dot(v, n) / d);
        })
        .StaticMethod("ProjectOnPlane", [](V v, V n) {
            float d = V::Dot(n, n);
            // Removes the part of v along n, so (2, 3, 0) with n = (0, 2, 0) leaves (2, 0, 0). For
            // a near-zero normal v is returned whole, which matches the zero from Project: up to
            // rounding, the two results add up to v in either case.
            return d < 1e-15f ? v : v - n * (V::Dot(v, n) / d);
        })
        .StaticMethod("Reflect", [](V d, V n) { return d - n * (2.0f * V::Dot(d, n)); })
        .StaticMethod("op_Addition", [](V a, V b) { return a + b; })
        .StaticMethod("op_Subtraction", [](V a, V b) { return a - b; })
        .StaticMethod("op_Multiply", [](V a, float s) { return a * s; })
        .StaticMethod("op_Multiply", [](float s, V a) { return a * s; })
        .StaticMethod("op_Division", [](V a, float s) { return a / s; })
        .StaticMethod("op_UnaryNegation", [](V a) { return -a; });
    EqualityOperators<V>(type, [](V a, V b) { return V::Dot(a - b, a - b) < kEqualSqr; });
}

ENGINE_REGISTER_TYPE(Vector4, "Vector4") {
    using V = Vector4;
    // The three-argument constructor sets w to 0, so the vector acts as a direction when
    // multiplied by a matrix; pass w = 1 explicitly for a point that should be translated.
    type.Constructor<>()
        .Constructor([](float x, float y, float z) { return std::make_shared<V>(V{x, y, z, 0}); })
        .Constructor([](float x, float y, float z, float w) { return std::make_shared<V>(V{x, y, z, w}); })
        .Field("x", &V::x)
        .Field("y", &V::y)
        .Field("z", &V::z)
        .Field("w", &V::w)
        .Property("magnitude", &V::magnitude)
        .Property("sqrMagnitude", [](V* v) { return V::Dot(*v, *v); })
        .Property("normalized", &V::normalized)
        .Method("Set", [](V* v, float x, float y, float z, float w) { *v = {x, y, z, w}; })
        .Method("ToString", [](V* v) { return Format({v->x, v->y, v->z, v->w}); })
        .StaticProperty("zero", [] { return V{}; })
        .StaticProperty("one", [] { return V{1, 1, 1, 1}; })
        .StaticMethod("Dot", [](V a, V b) { return V::Dot(a, b); })
        .StaticMethod("Distance", [](V a, V b) { return (a - b).magnitude(); })
        .StaticMethod("Lerp", [](V a, V b, float t) { return LerpOf(a, b, Clamp01(t)); })
        .StaticMethod("Scale", [](V a, V b) { return V{a.x * b.x, a.y * b.y, a.z * b.z, a.w * b.w}; })
        .StaticMethod("op_Addition", [](V a, V b) { return a + b; })
        .StaticMethod("op_Subtraction", [](V a, V b) { return a - b; })
        .StaticMethod("op_Multiply", [](V a, float s) { return a * s; })
        .StaticMethod("op_Multiply", [](float s, V a) { return a * s; })
        .StaticMethod("op_Division", [](V a, float s) { return a / s; })
        .StaticMethod("op_UnaryNegation", [](V a) { return -a; });
    // All four components count, w included, so a point and a direction with the same x, y and z
    // are unequal.
    EqualityOperators<V>(type, [](V a, V b) { return V::Dot(a - b, a - b) < kEqualSqr; });
}

ENGINE_REGISTER_TYPE(Quaternion, "Quaternion") {
    using Q = Quaternion;
    // Assigning eulerAngles replaces the whole rotation through Euler. Reading it back gives an
    // equivalent triple, not necessarily the one assigned: (120, 0, 0) returns as about (60, 180,
    // 180), because the x angle comes from asin. Set stores its four numbers as they are, without
    // normalising. Euler and operator* are overloaded, and the parameter types of the lambdas
    // choose the version.
    type.Constructor<>()
        .Constructor([](float x, float y, float z, float w) { return std::make_shared<Q>(Q{x, y, z, w}); })
        .Field("x", &Q::x)
        .Field("y", &Q::y)
        .Field("z", &Q::z)
        .Field("w", &Q::w)
        .Property("eulerAngles", &Q::eulerAngles, [](Q* q, Vector3 e) { *q = Q::Euler(e); })
        .Property("normalized", &Q::normalized)
        .Method("Set", [](Q* q, float x, float y, float z, float w) { *q = {x, y, z, w}; })
        .Method("ToString", [](Q* q) { return Format({q->x, q->y, q->z, q->w}); })
        .StaticProperty("identity", [] { return Q::identity(); })
        .StaticMethod("Euler", [](float x, float y, float z) { return Q::Euler(x, y, z); })
        .StaticMethod("Euler", [](Vector3 e) { return Q::Euler(e); })
        .StaticMethod("AngleAxis", [](float degrees, Vector3 axis) { return Q::AngleAxis(degrees, axis); })
        .StaticMethod("LookRotation", [](Vector3 forward) { return Q::LookRotation(forward); })
        .StaticMethod("LookRotation", [](Vector3 forward, Vector3 up) { return Q::LookRotation(forward, up); })
        .StaticMethod("FromToRotation", [](Vector3 from, Vector3 to) { return Q::FromToRotation(from, to); })
        .StaticMethod("Inverse", [](Q q) { return q.Inverse(); })
        .StaticMethod("Normalize", [](Q q) { return q.normalized(); })
        .StaticMethod("Dot", [](Q a, Q b) { return Q::Dot(a, b); })
        .StaticMethod("Angle", [](Q a, Q b) { return Q::Angle(a, b); })
        .StaticMethod("Lerp", [](Q a, Q b, float t) { return Q::Lerp(a, b, t); })
        .StaticMethod("Slerp", [](Q a, Q b, float t) { return Q::Slerp(a, b, t); })
        .StaticMethod("RotateTowards", [](Q a, Q b, float d) { return Q::RotateTowards(a, b, d); })
        .StaticMethod("op_Multiply", [](Q a, Q b) { return a * b; })
        .StaticMethod("op_Multiply", [](Q q, Vector3 v) { return q * v; });
    // For unit quaternions the dot product is the cosine of half the angle between them, so
    // rotations up to roughly 0.16 degrees apart are equal. The sign counts: q and -q have dot
    // product -1 and are unequal although they rotate alike. The test presumes unit length, and a
    // zero quaternion is not equal even to itself.
    EqualityOperators<Q>(type, [](Q a, Q b) { return Q::Dot(a, b) > 1.0f - 1e-6f; });
}

ENGINE_REGISTER_TYPE(Color, "Color") {
    using C = Color;
    // Without an alpha argument the colour is opaque. The grayscale weights add up to 1, so white
    // gives 1 and black 0; grayscale and maxColorComponent both ignore alpha. The yellow here is
    // not pure (1, 1, 0) but has slightly less green and a trace of blue. LerpUnclamped
    // extrapolates for t outside 0..1, so its channels can leave that range.
    type.Constructor<>()
        .Constructor([](float r, float g, float b) { return std::make_shared<C>(C{r, g, b, 1}); })
        .Constructor([](float r, float g, float b, float a) { return std::make_shared<C>(C{r, g, b, a}); })
        .Field("r", &C::r)
        .Field("g", &C::g)
        .Field("b", &C::b)
        .Field("a", &C::a)
        .Property("grayscale", [](C* c) { return 0.299f * c->r + 0.587f * c->g + 0.114f * c->b; })
        .Property("maxColorComponent", [](C* c) { return std::max({c->r, c->g, c->b}); })
        .Method("ToString", [](C* c) { return "RGBA" + Format({c->r, c->g, c->b, c->a}); })
        .StaticProperty("red", [] { return C::red(); })
        .StaticProperty("green", [] { return C{0, 1, 0, 1}; })
        .StaticProperty("blue", [] { return C{0, 0, 1, 1}; })
        .StaticProperty("white", [] { return C::white(); })
        .StaticProperty("black", [] { return C::black(); })
        .StaticProperty("yellow", [] { return C{1, 0.921568632f, 0.0156862754f, 1}; })
        .StaticProperty("cyan", [] { return C{0, 1, 1, 1}; })
        .StaticProperty("magenta", [] { return C{1, 0, 1, 1}; })
        .StaticProperty("gray", [] { return C{0.5f, 0.5f, 0.5f, 1}; })
        .StaticProperty("grey", [] { return C{0.5f, 0.5f, 0.5f, 1}; })
        .StaticProperty("clear", [] { return C{0, 0, 0, 0}; })
        .StaticMethod("Lerp", [](C a, C b, float t) { return C::Lerp(a, b, t); })
        .StaticMethod("LerpUnclamped", [](C a, C b, float t) { return a + (b - a) * t; })
        .StaticMethod("op_Addition", [](C a, C b) { return a + b; })
        .StaticMethod("op_Subtraction", [](C a, C b) { return a - b; })
        .StaticMethod("op_Multiply", [](C a, C b) { return a * b; })
        .StaticMethod("op_Multiply", [](C a, float s) { return a * s; })
        .StaticMethod("op_Multiply", [](float s, C a) { return a * s; })
        .StaticMethod("op_Division", [](C a, float s) { return a / s; });
    EqualityOperators<C>(type, [](C a, C b) {
        // Puts the channel differences into a Vector4 to reuse its dot product as the squared
        // distance. Alpha is included, so colours that differ just in opacity are unequal.
        Vector4 d{a.r - b.r, a.g - b.g, a.b - b.b, a.a - b.a};
        return Vector4::Dot(d, d) < kEqualSqr;
    });
}

ENGINE_REGISTER_TYPE(Rect, "Rect") {
    using R = Rect;
    // The xMin and yMin setters must update the size before overwriting the position, since they
    // need the old edge. With x = 10 and width = 20, setting xMin to 15 makes the width 20 + 10 -
    // 15 = 15 and then x = 15, so the right edge stays at 30. Setting xMax below x leaves a
    // negative width. The center setter moves the rectangle and keeps its size, and Contains with
    // a Vector3 ignores z.
    type.Constructor<>()
        .Constructor([](float x, float y, float w, float h) { return std::make_shared<R>(R{x, y, w, h}); })
        .Constructor([](Vector2 position, Vector2 size) { return std::make_shared<R>(R{position.x, position.y, size.x, size.y}); })
        .Field("x", &R::x)
        .Field("y", &R::y)
        .Field("width", &R::width)
        .Field("height", &R::height)
        // Setting one edge moves it and keeps the opposite one, as the engine's rectangle does.
        .Property("xMin", [](R* r) { return r->x; }, [](R* r, float v) { r->width += r->x - v, r->x = v; })
        .Property("yMin", [](R* r) { return r->y; }, [](R* r, float v) { r->height += r->y - v, r->y = v; })
        .Property("xMax", &R::xMax, [](R* r, float v) { r->width = v - r->x; })
        .Property("yMax", &R::yMax, [](R* r, float v) { r->height = v - r->y; })
        .Property("position", [](R* r) { return Vector2{r->x, r->y}; }, [](R* r, Vector2 p) { r->x = p.x, r->y = p.y; })
        .Property("size", [](R* r) { return Vector2{r->width, r->height}; },
                  [](R* r, Vector2 s) { r->width = s.x, r->height = s.y; })
        .Property("center", [](R* r) { return Vector2{r->x + r->width / 2, r->y + r->height / 2}; },
                  [](R* r, Vector2 c) { r->x = c.x - r->width / 2, r->y = c.y - r->height / 2; })
        .Property("min", [](R* r) { return Vector2{r->x, r->y}; })
        .Property("max", [](R* r) { return Vector2{r->xMax(), r->yMax()}; })
        .Method("Contains", [](R* r, Vector2 p) { return r->Contains(p); })
        .Method("Contains", [](R* r, Vector3 p) { return r->Contains({p.x, p.y}); })
        .Method("Overlaps", [](R* r, R o) {
            // The strict comparisons mean that rectangles sharing just an edge don't overlap: one
            // ending at x = 10 and one starting at x = 10 give false.
            return o.xMax() > r->x && o.x < r->xMax() && o.yMax() > r->y && o.y < r->yMax();
        })
        .Method("Set", [](R* r, float x, float y, float w, float h) { *r = {x, y, w, h}; })
        .Method("ToString", [](R* r) { return Format({r->x, r->y, r->width, r->height}); })
        .StaticProperty("zero", [] { return R{}; })
        .StaticMethod("MinMaxRect", [](float x0, float y0, float x1, float y1) { return R{x0, y0, x1 - x0, y1 - y0}; });
    // Uses the exact field comparison from the header, so unlike the vectors there is no
    // tolerance, and a tiny difference in one field makes the rectangles unequal.
    EqualityOperators<R>(type, [](R a, R b) { return a == b; });
}

ENGINE_REGISTER_TYPE(RectOffset, "RectOffset") {
    // The sides are whole numbers. horizontal and vertical are sums computed on each read and have
    // no setter; change the individual sides instead.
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

ENGINE_REGISTER_TYPE(Bounds, "Bounds") {
    using B = Bounds;
    // The box is held as a center and extents, which are half the size: a size of (2, 4, 6) is
    // stored as (1, 2, 3). The min and max setters hand the opposite corner to SetMinMax along
    // with the new one, so they can alter both center and extents. Expand adds half the amount to
    // the extents, so the full size grows by the amount itself: extents of 1 expanded by 2 become
    // 2, and the size goes from 2 to 4.
    type.Constructor<>()
        .Constructor([](Vector3 center, Vector3 size) { return std::make_shared<B>(B{center, size * 0.5f}); })
        .Property("center", [](B* b) { return b->center; }, [](B* b, Vector3 c) { b->center = c; })
        .Property("extents", [](B* b) { return b->extents; }, [](B* b, Vector3 e) { b->extents = e; })
        .Property("size", &B::size, [](B* b, Vector3 s) { b->extents = s * 0.5f; })
        .Property("min", &B::min, [](B* b, Vector3 lo) { b->SetMinMax(lo, b->max()); })
        .Property("max", &B::max, [](B* b, Vector3 hi) { b->SetMinMax(b->min(), hi); })
        .Method("SetMinMax", &B::SetMinMax)
        .Method("Contains", &B::Contains)
        .Method("Encapsulate", [](B* b, Vector3 p) { b->Encapsulate(p); })
        .Method("Encapsulate", [](B* b, B o) { b->Encapsulate(o); })
        .Method("Expand", [](B* b, float amount) { b->extents = b->extents + Vector3::one() * (amount * 0.5f); })
        .Method("Expand", [](B* b, Vector3 amount) { b->extents = b->extents + amount * 0.5f; })
        .Method("Intersects", &B::Intersects)
        .Method("ClosestPoint", &B::ClosestPoint)
        .Method("SqrDistance", [](B* b, Vector3 p) {
            // Measures from p to the point that ClosestPoint picks and leaves the result squared,
            // so compare it with a squared distance.
            Vector3 d = b->ClosestPoint(p) - p;
            return Vector3::Dot(d, d);
        })
        .Method("ToString", [](B* b) {
            // Prints the extents, not the full size, so a box of size 2 shows 1.00 on each axis.
            return "Center: " + Format({b->center.x, b->center.y, b->center.z}) + ", Extents: " +
                   Format({b->extents.x, b->extents.y, b->extents.z});
        });
    EqualityOperators<B>(type, [](B a, B b) {
        // Center and extents are each held to the tolerance separately, so a large difference in
        // one can't be hidden by a match in the other.
        Vector3 dc = a.center - b.center, de = a.extents - b.extents;
        return Vector3::Dot(dc, dc) < kEqualSqr && Vector3::Dot(de, de) < kEqualSqr;
    });
}

ENGINE_REGISTER_TYPE(Ray, "Ray") {
    // Construction goes through the Ray constructor, so a script may pass a direction of other
    // than unit length and GetPoint still measures true distance. The direction field is bound as
    // the plain member, and a value stored there is not normalised.
    type.Constructor<>()
        .Constructor([](Vector3 origin, Vector3 direction) { return std::make_shared<Ray>(origin, direction); })
        .Field("origin", &Ray::origin)
        .Field("direction", &Ray::direction)
        .Method("GetPoint", &Ray::GetPoint);
}

ENGINE_REGISTER_TYPE(Matrix4x4, "Matrix4x4") {
    using M = Matrix4x4;
    // Valid rows and columns are 0 to 3. The lambdas below capture this helper by value because
    // they are kept after registration ends.
    auto inRange = [](int i) { return i >= 0 && i < 4; };
    type.Constructor<>()
        .Property("inverse", &M::inverse)
        .Method("GetColumn", [inRange](M* m, int c) {
            // The check has to come before the read, because the array is indexed without any
            // check of its own. An index of 4 reports "column 4 is out of range 0..3".
            if (!inRange(c)) detail::ThrowBinding("column " + std::to_string(c) + " is out of range 0..3");
            // Storage is column first, so m[c] is already the wanted column. Column 3 of a matrix
            // built by TRS is the translation followed by 1.
            return Vector4{m->m[c][0], m->m[c][1], m->m[c][2], m->m[c][3]};
        })
        .Method("get_Item", [inRange](M* m, int row, int col) {
            // Scripts pass the row first, as the call operator does, and both indices are tested
            // because either could reach outside the storage.
            if (!inRange(row) || !inRange(col)) detail::ThrowBinding("matrix index out of range 0..3");
            return (*m)(row, col);
        })
        .Method("set_Item", [inRange](M* m, int row, int col, float v) {
            // Tested before the assignment, so a bad index leaves the matrix unchanged.
            if (!inRange(row) || !inRange(col)) detail::ThrowBinding("matrix index out of range 0..3");
            (*m)(row, col) = v;
        })
        .Method("MultiplyPoint", &M::MultiplyPoint)
        .Method("MultiplyPoint3x4", &M::MultiplyPoint)
        .Method("MultiplyVector", &M::MultiplyVector)
        .StaticProperty("identity", [] { return M::identity(); })
        .StaticProperty("zero", [] { return M{}; })
        .StaticMethod("TRS", [](Vector3 t, Quaternion r, Vector3 s) { return M::TRS(t, r, s); })
        .StaticMethod("Scale", [](Vector3 s) { return M::Scale(s); })
        .StaticMethod("op_Multiply", [](M a, M b) { return a * b; })
        .StaticMethod("op_Multiply", [](M a, Vector4 v) { return a * v; });
}

}  // namespace engine
