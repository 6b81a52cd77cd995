/*
 * Turns screen points into rays, points on a rectangle's plane and hit tests, and measures the box
 * around a subtree of rectangles. A hit test runs as a chain: screen point to ray, ray to world
 * point on the plane, world point to local point, local point against the local rectangle. Failure
 * at any link comes back as false. Nothing is kept between calls; results depend on the transforms
 * and camera as they stand at the call.
 */
#include "engine/ui/rect_transform_utility.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>
#include <memory>

#include "engine/camera.h"
#include "engine/game_object.h"
#include "engine/transform.h"
#include "engine/type_registry.h"
#include "engine/ui/rect_transform.h"

namespace engine {

ENGINE_REGISTER_TYPE(RectTransformUtility, "RectTransformUtility") {
    type.NoConstructor()
        .StaticMethod("ScreenPointToRay", &RectTransformUtility::ScreenPointToRay)
        .StaticMethod("ScreenPointToWorldPointInRectangle",
                      +[](RectTransform* r, Vector2 p, Camera* c, std::shared_ptr<Vector3>& world) {
                          // Allocated before the call, so a registry caller gets a non-null object
                          // holding zero even when the result is false.
                          world = std::make_shared<Vector3>();
                          return RectTransformUtility::ScreenPointToWorldPointInRectangle(r, p, c, *world);
                      })
        .StaticMethod("ScreenPointToLocalPointInRectangle",
                      +[](RectTransform* r, Vector2 p, Camera* c, std::shared_ptr<Vector2>& local) {
                          local = std::make_shared<Vector2>();
                          return RectTransformUtility::ScreenPointToLocalPointInRectangle(r, p, c, *local);
                      })
        .StaticMethod("RectangleContainsScreenPoint", &RectTransformUtility::RectangleContainsScreenPoint)
        .StaticMethod("WorldToScreenPoint", &RectTransformUtility::WorldToScreenPoint)
        .StaticMethod("CalculateRelativeRectTransformBounds",
                      +[](Transform* root, Transform* child) {
                          return RectTransformUtility::CalculateRelativeRectTransformBounds(root, child);
                      })
        .StaticMethod("CalculateRelativeRectTransformBounds", +[](Transform* trans) {
            return RectTransformUtility::CalculateRelativeRectTransformBounds(trans);
        });
}

Bounds RectTransformUtility::CalculateRelativeRectTransformBounds(Transform* root, Transform* child) {
    if (!root || root->IsDestroyed() || !child || child->IsDestroyed() || !child->gameObject()) return {};
    std::vector<RectTransform*> rects = child->gameObject()->GetComponentsInChildren<RectTransform>(false);
    // With no corners to fold in, the infinite starting limits below would reach SetMinMax.
    if (rects.empty()) return {};
    Matrix4x4 toLocal = root->worldToLocalMatrix();
    constexpr float inf = std::numeric_limits<float>::infinity();
    // Inverted limits let the first corner replace both, so the box need not contain root's
    // origin.
    Vector3 lo{inf, inf, inf}, hi{-inf, -inf, -inf};
    for (RectTransform* r : rects) {
        for (const Vector3& corner : r->GetWorldCorners()) {
            Vector3 v = toLocal.MultiplyPoint(corner);
            lo = {std::min(lo.x, v.x), std::min(lo.y, v.y), std::min(lo.z, v.z)};
            hi = {std::max(hi.x, v.x), std::max(hi.y, v.y), std::max(hi.z, v.z)};
        }
    }
    Bounds b;
    b.SetMinMax(lo, hi);
    return b;
}

Ray RectTransformUtility::ScreenPointToRay(Camera* cam, Vector2 sp) {
    // A destroyed camera counts as no camera, as it does in WorldToScreenPoint.
    if (cam && !cam->IsDestroyed()) return cam->ScreenPointToRay({sp.x, sp.y, 0});
    return {{sp.x, sp.y, -100}, {0, 0, 1}};
}

namespace {
// The point where the ray through `sp` meets the plane of `rect` whose world placement is `toWorld`.
bool RayOntoRectangle(RectTransform* rect, const Matrix4x4& toWorld, Vector2 sp, Camera* cam, Vector3& worldPoint) {
    Ray ray = RectTransformUtility::ScreenPointToRay(cam, sp);
    // The normal's sign does not matter: it flips both dot products and cancels in the division.
    Vector3 normal = rect->back();
    // The translation column is the rectangle's pivot in world space, which lies on its plane.
    Vector3 origin{toWorld(0, 3), toWorld(1, 3), toWorld(2, 3)};
    float denom = Vector3::Dot(ray.direction, normal);
    if (std::fabs(denom) < 1e-6f) return false;
    // With no camera and an unrotated rectangle at z = 0, the dot products are -100 and -1, so the
    // distance is 100 and the point keeps the screen x and y.
    float distance = Vector3::Dot(origin - ray.origin, normal) / denom;
    if (!std::isfinite(distance)) return false;
    worldPoint = ray.GetPoint(distance);
    return true;
}
}  // namespace

bool RectTransformUtility::ScreenPointToWorldPointInRectangle(RectTransform* rect, Vector2 sp, Camera* cam,
                                                               Vector3& worldPoint) {
    worldPoint = Vector3::zero();
    if (!rect || rect->IsDestroyed()) return false;
    return RayOntoRectangle(rect, rect->localToWorldMatrix(), sp, cam, worldPoint);
}

bool RectTransformUtility::ScreenPointToLocalPointInRectangle(RectTransform* rect, Vector2 sp, Camera* cam,
                                                               Vector2& localPoint) {
    // Set before any check, so a failed call leaves zero and not the caller's old value.
    localPoint = Vector2::zero();
    if (!rect || rect->IsDestroyed()) return false;
    // Hit tests run this for every graphic under a pointer: the way back into the rectangle is the
    // transform's cached inverse.
    Vector3 world;
    if (!RayOntoRectangle(rect, rect->localToWorldMatrix(), sp, cam, world)) return false;
    Vector3 local = rect->worldToLocalMatrix().MultiplyPoint(world);
    localPoint = {local.x, local.y};
    return true;
}

bool RectTransformUtility::RectangleContainsScreenPoint(RectTransform* rect, Vector2 sp, Camera* cam) {
    Vector2 local;
    if (!ScreenPointToLocalPointInRectangle(rect, sp, cam, local)) return false;
    Rect r = rect->rect();
    // All four edges are inclusive: at width 100 and pivot 0.5, local x from -50 to 50 passes, and
    // a point on an edge shared by two rectangles is in both. A negative width or height contains
    // nothing.
    return local.x >= r.x && local.x <= r.x + r.width && local.y >= r.y && local.y <= r.y + r.height;
}

Vector2 RectTransformUtility::WorldToScreenPoint(Camera* cam, Vector3 world) {
    if (!cam || cam->IsDestroyed()) return {world.x, world.y};
    Vector3 s = cam->WorldToScreenPoint(world);
    return {s.x, s.y};
}

}  // namespace engine
