/*
 * Finds where a ray first enters a box, sphere or capsule in world space, and keeps the list of
 * awake colliders that wider queries walk. Raycast turns away a destroyed or inactive collider,
 * CastChecked validates and normalizes the ray, and the shape's CastShape computes distance, point
 * and normal. CastChecked then screens that result and attaches the collider to it. Awake enters a
 * collider in the shared list; Unlist takes it out from OnDestroy or the destructor, whichever
 * runs first.
 */
#include "engine/physics/collider.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "engine/game_object.h"
#include "engine/transform.h"
#include "engine/type_registry.h"

namespace engine {

namespace {

std::vector<Collider*>& Listed() {
    // Never freed: components destroyed during static destruction still unlist themselves.
    static auto* list = new std::vector<Collider*>;
    return *list;
}

bool Finite(Vector3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
Vector3 Abs(Vector3 v) { return {std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)}; }
float MaxComponent(Vector3 v) { return std::max({v.x, v.y, v.z}); }

// Entry distance of a ray from outside a sphere, or a negative value on a miss; the caller has
// ruled out an origin inside.
float SphereEntry(Vector3 origin, Vector3 dir, Vector3 center, float radius) {
    Vector3 toCenter = center - origin;
    float along = Vector3::Dot(toCenter, dir);
    float off2 = Vector3::Dot(toCenter, toCenter) - along * along;
    float r2 = radius * radius;
    if (off2 > r2) return -1;
    // Steps back by half the chord from the point nearest the centre: a centre 5 straight ahead
    // with radius 1 gives 5 - 1 = 4. This needs a unit dir.
    float t = along - std::sqrt(std::max(0.0f, r2 - off2));
    return t >= 0 ? t : -1;
}

Vector3 ClosestOnSegment(Vector3 p, Vector3 a, Vector3 b) {
    Vector3 ab = b - a;
    float len2 = Vector3::Dot(ab, ab);
    // A capsule no taller than its two caps passes a == b, and the division below would be by
    // zero.
    if (len2 <= 0) return a;
    float s = std::clamp(Vector3::Dot(p - a, ab) / len2, 0.0f, 1.0f);
    return a + ab * s;
}

void Fill(RaycastHit& hit, Vector3 origin, Vector3 dir, float t, Vector3 normal) {
    hit.distance = t;
    hit.point = origin + dir * t;
    hit.normal = normal;
}

}  // namespace

ENGINE_REGISTER_TYPE(RaycastHit, "RaycastHit") {
    type.Constructor<>()
        .Field("point", &RaycastHit::point)
        .Field("normal", &RaycastHit::normal)
        .Field("distance", &RaycastHit::distance)
        .Property("collider", &RaycastHit::collider)
        .Property("transform", &RaycastHit::transform);
}

ENGINE_REGISTER_TYPE(Collider, "Collider") {
    // Scripts receive the hit as an extra result.
    type.Base<Component>().Method("Raycast", +[](Collider* c, Ray ray, std::shared_ptr<RaycastHit>& hit, float maxDistance) {
        hit = std::make_shared<RaycastHit>();
        return c->Raycast(ray, *hit, maxDistance);
    });
}
ENGINE_REGISTER_TYPE(BoxCollider, "BoxCollider") {
    type.Base<Collider>().Field("center", &BoxCollider::center).Field("size", &BoxCollider::size);
}
ENGINE_REGISTER_TYPE(SphereCollider, "SphereCollider") {
    type.Base<Collider>().Field("center", &SphereCollider::center).Field("radius", &SphereCollider::radius);
}
ENGINE_REGISTER_TYPE(CapsuleCollider, "CapsuleCollider") {
    type.Base<Collider>()
        .Field("center", &CapsuleCollider::center)
        .Field("radius", &CapsuleCollider::radius)
        .Field("height", &CapsuleCollider::height)
        .Field("direction", &CapsuleCollider::direction);
}

Transform* RaycastHit::transform() const {
    Collider* c = collider();
    return c ? c->transform() : nullptr;
}

Collider::~Collider() { Unlist(); }

void Collider::Awake() {
    // A second entry would make queries report this collider twice and would outlive it, since
    // Unlist erases just one.
    if (listed_) return;
    listed_ = true;
    Listed().push_back(this);
}

void Collider::OnDestroy() { Unlist(); }

void Collider::Unlist() {
    if (!listed_) return;
    listed_ = false;
    auto& list = Listed();
    // listed_ guarantees that find succeeds; erasing end() would be undefined. Shifting the rest
    // down, not swapping in the last, keeps the order of waking.
    list.erase(std::find(list.begin(), list.end(), this));
}

const std::vector<Collider*>& Collider::All() { return Listed(); }

bool Collider::Raycast(const Ray& ray, RaycastHit& hit, float maxDistance) const {
    // CastChecked writes the hit on success alone, so this reset is what clears an old result on a
    // miss.
    hit = RaycastHit{};
    if (IsDestroyed() || !isActiveAndEnabled()) return false;
    return CastChecked(ray, maxDistance, hit);
}

bool Collider::CastChecked(const Ray& ray, float maxDistance, RaycastHit& hit) const {
    // The comparison also turns a NaN distance away.
    if (!(maxDistance >= 0) || !Finite(ray.origin) || !Finite(ray.direction)) return false;
    // Unit length makes distances world units: direction (0, 0, 10) with maxDistance 5 reaches 5
    // units, not 50.
    Vector3 dir = ray.direction.normalized();
    if (dir == Vector3::zero()) return false;
    RaycastHit found;
    if (!CastShape(ray.origin, dir, maxDistance, found)) return false;
    // A shape with a NaN or infinite extent yields no hit rather than a poisoned one.
    if (!std::isfinite(found.distance) || !(found.distance <= maxDistance) || !Finite(found.point) || !Finite(found.normal))
        return false;
    found.colliderRef = Ref<Collider>(const_cast<Collider*>(this));
    hit = found;
    return true;
}

bool BoxCollider::CastShape(Vector3 origin, Vector3 dir, float maxDistance, RaycastHit& hit) const {
    const Transform* t = transform();
    Vector3 c = t->TransformPoint(center);
    Quaternion q = t->rotation();
    // Absolute values make a negative size or mirrored scale act like its positive twin: size (2,
    // 4, 2) at scale (-3, 1, 1) gives halves (3, 2, 1).
    Vector3 half = Vector3::Scale(Abs(size), Abs(t->lossyScale())) * 0.5f;
    if (!Finite(c) || !Finite(half)) return false;
    // A box flat on one axis is a plane; one collapsed to a line or a point has no surface to hit.
    if ((half.x == 0) + (half.y == 0) + (half.z == 0) > 1) return false;
    const Vector3 axes[3] = {q * Vector3::right(), q * Vector3::up(), q * Vector3::forward()};
    const float halves[3] = {half.x, half.y, half.z};
    float enter = -std::numeric_limits<float>::infinity();
    float leave = std::numeric_limits<float>::infinity();
    Vector3 normal{};
    // The ray is inside the box where its intervals between opposite faces overlap, so the entry
    // is the latest t1 and the exit the earliest t2. Looking along +z at a centre 5 away with half
    // size 1, the z axis gives 4 to 6, so enter is 4 and the normal is -z.
    for (int i = 0; i < 3; ++i) {
        float e = Vector3::Dot(axes[i], c - origin);  // the box centre along this axis, from the origin
        float f = Vector3::Dot(axes[i], dir);
        if (f == 0) {
            if (std::fabs(e) > halves[i]) return false;  // parallel to this slab, outside it
            continue;
        }
        float t1 = (e - halves[i]) / f, t2 = (e + halves[i]) / f;
        if (t1 > t2) std::swap(t1, t2);
        if (t1 > enter) {
            enter = t1;
            normal = f > 0 ? -axes[i] : axes[i];
        }
        leave = std::min(leave, t2);
        // Equality must pass: a flat box has t1 == t2 on its thin axis.
        if (enter > leave) return false;
    }
    // A negative entry is an origin inside the box (or a box behind it).
    if (!(enter >= 0) || enter > maxDistance) return false;
    Fill(hit, origin, dir, enter, normal);
    return true;
}

bool SphereCollider::CastShape(Vector3 origin, Vector3 dir, float maxDistance, RaycastHit& hit) const {
    const Transform* t = transform();
    Vector3 c = t->TransformPoint(center);
    float r = std::fabs(radius) * MaxComponent(Abs(t->lossyScale()));
    if (!Finite(c) || !std::isfinite(r) || r == 0) return false;
    Vector3 toCenter = c - origin;
    // Strict, so an origin exactly on the surface does not count as inside.
    if (Vector3::Dot(toCenter, toCenter) < r * r) return false;
    float enter = SphereEntry(origin, dir, c, r);
    if (enter < 0 || enter > maxDistance) return false;
    Vector3 p = origin + dir * enter;
    Fill(hit, origin, dir, enter, (p - c) / r);
    return true;
}

bool CapsuleCollider::CastShape(Vector3 origin, Vector3 dir, float maxDistance, RaycastHit& hit) const {
    // direction indexes the arrays below, so it must be checked first.
    if (direction < 0 || direction > 2) return false;
    const Transform* t = transform();
    Vector3 s = Abs(t->lossyScale());
    const float scales[3] = {s.x, s.y, s.z};
    const Vector3 locals[3] = {Vector3::right(), Vector3::up(), Vector3::forward()};
    float r = std::fabs(radius) * std::max(scales[(direction + 1) % 3], scales[(direction + 2) % 3]);
    // Height 2 and radius 0.5 at scale 1 leave 1 - 0.5 = 0.5 on each side of the centre. A height
    // below the diameter clamps to 0, which makes the capsule a sphere.
    float halfSegment = std::max(0.0f, std::fabs(height) * scales[direction] * 0.5f - r);
    Vector3 c = t->TransformPoint(center);
    Vector3 axis = t->rotation() * locals[direction];
    if (!Finite(c) || !Finite(axis) || !std::isfinite(r) || !std::isfinite(halfSegment) || r == 0) return false;
    Vector3 a = c - axis * halfSegment, b = c + axis * halfSegment;
    Vector3 fromAxis = origin - ClosestOnSegment(origin, a, b);
    if (Vector3::Dot(fromAxis, fromAxis) < r * r) return false;

    // The entry into the union of the body and the two caps is the nearest entry into any of them.
    float best = std::numeric_limits<float>::infinity();
    Vector3 normal{};
    Vector3 rel = origin - a;
    // Removing the part along the axis flattens the cylinder to a circle, so its entry is the
    // smaller root of a quadratic in the distance.
    Vector3 relFlat = rel - axis * Vector3::Dot(rel, axis);
    Vector3 dirFlat = dir - axis * Vector3::Dot(dir, axis);
    float qa = Vector3::Dot(dirFlat, dirFlat);
    // A ray almost parallel to the axis would divide by nearly zero below. A parallel one coming
    // from outside can enter only through a cap, which the loop further down handles.
    if (halfSegment > 0 && qa > 1e-12f) {
        float qb = 2 * Vector3::Dot(relFlat, dirFlat);
        float qc = Vector3::Dot(relFlat, relFlat) - r * r;
        float disc = qb * qb - 4 * qa * qc;
        if (disc >= 0) {
            float enter = (-qb - std::sqrt(disc)) / (2 * qa);
            float along = Vector3::Dot(rel + dir * enter, axis);
            // The quadratic describes an endless cylinder, so keep only an entry between a (along
            // 0) and b (along 2 * halfSegment).
            if (enter >= 0 && along >= 0 && along <= 2 * halfSegment) {
                best = enter;
                Vector3 p = origin + dir * enter;
                normal = (p - (a + axis * along)).normalized();
            }
        }
    }
    for (Vector3 cap : {a, b}) {
        float enter = SphereEntry(origin, dir, cap, r);
        if (enter >= 0 && enter < best) {
            best = enter;
            Vector3 p = origin + dir * enter;
            normal = (p - cap) / r;
        }
    }
    // On a miss best is still infinity, which passes this test when maxDistance is infinite too;
    // CastChecked then drops the hit for its non-finite distance.
    if (!(best <= maxDistance)) return false;
    Fill(hit, origin, dir, best, normal);
    return true;
}

}  // namespace engine
