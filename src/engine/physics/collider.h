// 3D colliders answer ray queries against their shape, placed by their object's world transform
// (position, rotation and lossy scale). A ray that starts inside a shape does not hit it; a shape
// scaled down to no surface (a zero radius, a box flat on two axes) is hit by nothing.
#pragma once

#include "engine/component.h"
#include "engine/math.h"
#include "engine/object.h"

namespace engine {

class Collider;
class Transform;

struct RaycastHit {
    Vector3 point{};
    Vector3 normal{};
    float distance = 0;
    Ref<Collider> colliderRef;

    Collider* collider() const { return colliderRef.get(); }
    Transform* transform() const;
    bool operator==(const RaycastHit&) const = default;
};

class Collider : public Component {
public:
    ~Collider() override;
    // The first point where `ray` enters this collider within `maxDistance`; false (and `hit` reset)
    // when it misses, when this collider is disabled or its object inactive, or when the ray, the
    // distance or the shape is not finite.
    bool Raycast(const Ray& ray, RaycastHit& hit, float maxDistance) const;

    void Awake() override;
    void OnDestroy() override;

    // Enabled colliders of active objects take part in queries; this is every awake one, in order of waking.
    static const std::vector<Collider*>& All();

protected:
    // `dir` is of unit length, origin and dir are finite, maxDistance >= 0 (maybe infinite).
    virtual bool CastShape(Vector3 origin, Vector3 dir, float maxDistance, RaycastHit& hit) const = 0;

private:
    friend class Physics;
    bool CastChecked(const Ray& ray, float maxDistance, RaycastHit& hit) const;
    void Unlist();
    bool listed_ = false;
};

// A box of `size` around `center` in the object's local space; a zero size on one axis makes a
// two-sided plane.
class BoxCollider : public Collider {
public:
    Vector3 center{};
    Vector3 size{1, 1, 1};

protected:
    bool CastShape(Vector3 origin, Vector3 dir, float maxDistance, RaycastHit& hit) const override;
};

// A sphere stays a sphere under non-uniform scale: the radius scales by the largest scale component.
class SphereCollider : public Collider {
public:
    Vector3 center{};
    float radius = 0.5f;

protected:
    bool CastShape(Vector3 origin, Vector3 dir, float maxDistance, RaycastHit& hit) const override;
};

// Two hemispheres joined by a cylinder along a local axis (`direction`: 0 x, 1 y, 2 z); `height`
// counts the caps. The radius scales by the larger scale of the two other axes, the height by the
// scale of its own axis; any other direction hits nothing.
class CapsuleCollider : public Collider {
public:
    Vector3 center{};
    float radius = 0.5f;
    float height = 2;
    int direction = 1;

protected:
    bool CastShape(Vector3 origin, Vector3 dir, float maxDistance, RaycastHit& hit) const override;
};

}  // namespace engine
