// Conversions between screen points and rectangles. Without a camera a rectangle is taken to be on a
// screen-space overlay canvas: world x, y are screen pixels, and the ray through a screen point
// starts at z = -100 and runs along +z.
#pragma once

#include "engine/math.h"

namespace engine {

class Camera;
class RectTransform;
class Transform;

// An axis-aligned box by centre and half-size.
struct Bounds {
    Vector3 center{};
    Vector3 extents{};
    constexpr bool operator==(const Bounds&) const = default;
    Vector3 size() const { return extents * 2.0f; }
    Vector3 min() const { return center - extents; }
    Vector3 max() const { return center + extents; }
    void SetMinMax(Vector3 lo, Vector3 hi);
    void Encapsulate(Vector3 p);
    static Bounds FromCenterSize(Vector3 center, Vector3 size) { return {center, size * 0.5f}; }
};

struct RectTransformUtility {
    static Ray ScreenPointToRay(Camera* cam, Vector2 screenPoint);
    // The point where the ray through `screenPoint` meets the rectangle's plane; false when it runs
    // parallel to the plane or `rect` is null.
    static bool ScreenPointToWorldPointInRectangle(RectTransform* rect, Vector2 screenPoint, Camera* cam, Vector3& worldPoint);
    static bool ScreenPointToLocalPointInRectangle(RectTransform* rect, Vector2 screenPoint, Camera* cam, Vector2& localPoint);
    static bool RectangleContainsScreenPoint(RectTransform* rect, Vector2 screenPoint, Camera* cam);
    static Vector2 WorldToScreenPoint(Camera* cam, Vector3 worldPoint);
    // The box, in `root`'s local space, around the corners of every active rectangle in `child`'s
    // subtree (child included); zero when there is none or either is missing.
    static Bounds CalculateRelativeRectTransformBounds(Transform* root, Transform* child);
    static Bounds CalculateRelativeRectTransformBounds(Transform* trans) {
        return CalculateRelativeRectTransformBounds(trans, trans);
    }
};

}  // namespace engine
