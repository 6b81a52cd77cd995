// Rectangle transforms: a transform placed and sized inside its parent's rectangle by anchors, a
// pivot, an anchored position and a size delta. size = (anchorMax - anchorMin) x parent size +
// sizeDelta; the local rectangle is (-pivot x size, size); the local position is the anchor
// reference point in the parent plus the anchored position. A parent that is not a rectangle
// counts as a zero-sized rectangle at its origin.
#pragma once

#include <array>

#include "engine/math.h"
#include "engine/transform.h"

namespace engine {

class RectTransform : public Transform {
public:
    enum class Axis { Horizontal = 0, Vertical = 1 };
    enum class Edge { Left = 0, Right = 1, Top = 2, Bottom = 3 };

    RectTransform();
    ~RectTransform() override;

    Vector2 anchorMin() const { return anchorMin_; }
    void set_anchorMin(Vector2 v);
    Vector2 anchorMax() const { return anchorMax_; }
    void set_anchorMax(Vector2 v);
    Vector2 pivot() const { return pivot_; }
    void set_pivot(Vector2 v);
    Vector2 sizeDelta() const { return sizeDelta_; }
    void set_sizeDelta(Vector2 v);
    Vector2 anchoredPosition() const;
    void set_anchoredPosition(Vector2 v);
    Vector3 anchoredPosition3D() const;
    void set_anchoredPosition3D(Vector3 v);
    Vector2 offsetMin() const { return anchoredPosition() - Vector2::Scale(sizeDelta_, pivot_); }
    void set_offsetMin(Vector2 v);
    Vector2 offsetMax() const { return anchoredPosition() + Vector2::Scale(sizeDelta_, Vector2::one() - pivot_); }
    void set_offsetMax(Vector2 v);
    // In local space: x, y is the bottom-left corner.
    Rect rect() const { return {-pivot_.x * size_.x, -pivot_.y * size_.y, size_.x, size_.y}; }

    // Bottom-left, top-left, top-right, bottom-right.
    std::array<Vector3, 4> GetLocalCorners() const;
    std::array<Vector3, 4> GetWorldCorners() const;

    // Sets the size along one axis, keeping the anchors.
    void SetSizeWithCurrentAnchors(Axis axis, float size);
    // Anchors to one edge of the parent, `inset` from it, with `size` along that edge's axis.
    void SetInsetAndSizeFromParentEdge(Edge edge, float inset, float size);

    // Re-reads the size from the parent's rectangle (after fields were set from outside).
    void ForceUpdateRectTransforms();

    // Hooks for the fields written through the registry.
    void AfterAnchorsOrSizeSet(Vector2 keepAnchoredPosition);

protected:
    void ParentChanged() override;

private:
    friend struct RectTransformFields;
    Vector2 ParentSize() const;
    // The anchor reference point in the parent's local space, for a parent rectangle `parentRect`.
    Vector2 AnchorReference(const Rect& parentRect) const;
    Rect ParentRect() const;
    // Recomputes the size from the parent and, when the rectangle changed, tells this rectangle's
    // components and carries the change down to the children.
    void UpdateSize();
    static void RectChanged(RectTransform* changed, Rect oldRect);

    Vector2 anchorMin_{0.5f, 0.5f};
    Vector2 anchorMax_{0.5f, 0.5f};
    Vector2 pivot_{0.5f, 0.5f};
    Vector2 sizeDelta_{100, 100};
    Vector2 size_{100, 100};
};

}  // namespace engine
