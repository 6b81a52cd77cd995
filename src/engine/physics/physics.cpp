/*
 * Runs a ray against the colliders in Collider::All() and exposes the queries to scripts.
 * RaycastAll does the work: it filters by state and layer, lets CastChecked test the shape, and
 * sorts what was hit. Raycast takes the first of that sorted list, so both agree on which hit is
 * nearest. The script overloads of Raycast go through Cast, which allocates the hit they return.
 */
#include "engine/physics/physics.h"

#include <algorithm>
#include <memory>

#include "engine/game_object.h"
#include "engine/type_registry.h"

namespace engine {

namespace {
// Scripts receive the hit as an extra result.
using HitOut = std::shared_ptr<RaycastHit>;
bool Cast(const Ray& ray, HitOut& out, float maxDistance, int layerMask) {
    out = std::make_shared<RaycastHit>();
    return Physics::Raycast(ray, *out, maxDistance, layerMask);
}
constexpr float kInf = Physics::kInfinity;
constexpr int kDefault = Physics::DefaultRaycastLayers;
}  // namespace

ENGINE_REGISTER_TYPE(Physics, "Physics") {
    // Static storage lets the lambdas below return these values without a capture.
    static const int ignoreRaycastLayer = Physics::IgnoreRaycastLayer;
    static const int defaultRaycastLayers = Physics::DefaultRaycastLayers;
    static const int allLayers = Physics::AllLayers;
    // Default arguments are not part of a function's type, so each argument count that scripts may
    // use needs its own overload, with the defaults filled in by hand.
    type.NoConstructor()
        .StaticProperty("IgnoreRaycastLayer", [] { return ignoreRaycastLayer; })
        .StaticProperty("DefaultRaycastLayers", [] { return defaultRaycastLayers; })
        .StaticProperty("AllLayers", [] { return allLayers; })
        .StaticMethod("Raycast", [](Ray ray, HitOut& hit) { return Cast(ray, hit, kInf, kDefault); })
        .StaticMethod("Raycast", [](Ray ray, HitOut& hit, float maxDistance) { return Cast(ray, hit, maxDistance, kDefault); })
        .StaticMethod("Raycast", [](Ray ray, HitOut& hit, float maxDistance, int layerMask) {
            return Cast(ray, hit, maxDistance, layerMask);
        })
        .StaticMethod("Raycast", [](Vector3 o, Vector3 d, HitOut& hit) { return Cast(Ray(o, d), hit, kInf, kDefault); })
        .StaticMethod("Raycast", [](Vector3 o, Vector3 d, HitOut& hit, float maxDistance) {
            return Cast(Ray(o, d), hit, maxDistance, kDefault);
        })
        .StaticMethod("Raycast", [](Vector3 o, Vector3 d, HitOut& hit, float maxDistance, int layerMask) {
            return Cast(Ray(o, d), hit, maxDistance, layerMask);
        })
        .StaticMethod("RaycastAll", [](Ray ray) { return Physics::RaycastAll(ray); })
        .StaticMethod("RaycastAll", [](Ray ray, float maxDistance) { return Physics::RaycastAll(ray, maxDistance); })
        .StaticMethod("RaycastAll", [](Ray ray, float maxDistance, int layerMask) {
            return Physics::RaycastAll(ray, maxDistance, layerMask);
        })
        .StaticMethod("RaycastAll", [](Vector3 o, Vector3 d, float maxDistance, int layerMask) {
            return Physics::RaycastAll(o, d, maxDistance, layerMask);
        });
}

std::vector<RaycastHit> Physics::RaycastAll(const Ray& ray, float maxDistance, int layerMask) {
    std::vector<RaycastHit> hits;
    for (Collider* c : Collider::All()) {
        // CastChecked does not look at the collider's state, so the check that Collider::Raycast
        // makes is repeated here. Under the default mask an object on layer 2 is skipped.
        if (c->IsDestroyed() || !c->isActiveAndEnabled() || !InMask(c->gameObject()->layer(), layerMask)) continue;
        RaycastHit hit;
        if (c->CastChecked(ray, maxDistance, hit)) hits.push_back(hit);
    }
    // CastChecked lets only finite distances through; a NaN would break the ordering that the sort
    // relies on. Equal distances fall back to the instance ID: distances 4, 2, 4 with IDs 7, 9, 3
    // come out as 9, 3, 7.
    std::stable_sort(hits.begin(), hits.end(), [](const RaycastHit& a, const RaycastHit& b) {
        if (a.distance != b.distance) return a.distance < b.distance;
        return a.colliderRef.raw()->GetInstanceID() < b.colliderRef.raw()->GetInstanceID();
    });
    return hits;
}

std::vector<RaycastHit> Physics::RaycastAll(Vector3 origin, Vector3 direction, float maxDistance, int layerMask) {
    return RaycastAll(Ray(origin, direction), maxDistance, layerMask);
}

bool Physics::Raycast(const Ray& ray, RaycastHit& hit, float maxDistance, int layerMask) {
    // Gathers and sorts every hit even though one is wanted, so the cost grows with the colliders
    // along the ray.
    auto hits = RaycastAll(ray, maxDistance, layerMask);
    hit = hits.empty() ? RaycastHit{} : hits.front();
    return !hits.empty();
}

bool Physics::Raycast(Vector3 origin, Vector3 direction, RaycastHit& hit, float maxDistance, int layerMask) {
    return Raycast(Ray(origin, direction), hit, maxDistance, layerMask);
}

}  // namespace engine
