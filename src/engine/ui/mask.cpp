/*
 * Decides which pointer hits the two masks let through, computes the clip rectangle in root canvas
 * space, and tells a mask's graphic when its material is out of date. Changing showMaskGraphic,
 * enabling and disabling all end in Touch, which marks the material dirty instead of rebuilding
 * anything on the spot.
 */
#include "engine/ui/mask.h"

#include <algorithm>
#include <cmath>

#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/rect_transform_utility.h"
#include "engine/ui/setter_field.h"
#include "engine/type_registry.h"

namespace engine {

ENGINE_REGISTER_TYPE(Mask, "Mask") {
    type.Base<UIBehaviour>();
    SetterField<bool>(type, "showMaskGraphic", &Mask::showMaskGraphic, &Mask::set_showMaskGraphic);
    type.Property("graphic", &Mask::graphic)
        .Property("rectTransform", &Mask::rectTransform)
        .Method("MaskEnabled", &Mask::MaskEnabled)
        .Method("IsRaycastLocationValid", &Mask::IsRaycastLocationValid);
}
ENGINE_REGISTER_TYPE(RectMask2D, "RectMask2D") {
    type.Base<UIBehaviour>();
    SetterField<Vector4>(type, "padding", &RectMask2D::padding, &RectMask2D::set_padding);
    type.Property("rectTransform", &RectMask2D::rectTransform)
        .Property("canvasRect", &RectMask2D::canvasRect)
        .Method("IsRaycastLocationValid", &RectMask2D::IsRaycastLocationValid);
}

RectTransform* Mask::rectTransform() const { return dynamic_cast<RectTransform*>(transform()); }

void Mask::set_showMaskGraphic(bool on) {
    if (on == showMaskGraphic_) return;
    showMaskGraphic_ = on;
    Touch();
}

bool Mask::MaskEnabled() const { return isActiveAndEnabled() && graphic() != nullptr; }

void Mask::Touch() {
    // A mask may sit on an object without a graphic; there is then nothing to mark.
    if (Graphic* g = graphic()) g->SetMaterialDirty();
}

bool Mask::IsRaycastLocationValid(Vector2 screenPoint, Camera* eventCamera) {
    // A mask that is off must not block input, so it accepts every point.
    if (!isActiveAndEnabled()) return true;
    return RectTransformUtility::RectangleContainsScreenPoint(rectTransform(), screenPoint, eventCamera);
}

RectTransform* RectMask2D::rectTransform() const { return dynamic_cast<RectTransform*>(transform()); }

// Gives the axis-aligned box around the four corners, so a rotated rectangle yields a box larger
// than itself. Without a canvas above it, the box is in world space.
Rect RectMask2D::canvasRect() const {
    RectTransform* rt = rectTransform();
    if (!rt) return {};
    Canvas* c = nullptr;
    // The search starts at this object itself and stops at the nearest canvas, from which the root
    // canvas is then taken.
    for (Transform* t = rt; t && !c; t = t->parent()) c = t->gameObject()->GetComponent<Canvas>();
    Canvas* root = c ? c->rootCanvas() : nullptr;
    auto corners = rt->GetWorldCorners();
    // The bounds start inverted, so the first corner replaces all four of them.
    float x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
    for (Vector3 w : corners) {
        Vector3 p = root ? root->transform()->InverseTransformPoint(w) : w;
        x0 = std::min(x0, p.x);
        y0 = std::min(y0, p.y);
        x1 = std::max(x1, p.x);
        y1 = std::max(y1, p.y);
    }
    // Padding moves the minimum corner and shrinks the size. A box from -50 to 50 with left 10 and
    // right 20 starts at -40 and is 70 wide; insets larger than the box give a size of 0, never a
    // negative one.
    return {x0 + padding_.x, y0 + padding_.y, std::max(0.0f, x1 - x0 - padding_.x - padding_.z),
            std::max(0.0f, y1 - y0 - padding_.y - padding_.w)};
}

bool RectMask2D::IsRaycastLocationValid(Vector2 screenPoint, Camera* eventCamera) {
    if (!isActiveAndEnabled()) return true;
    return RectTransformUtility::RectangleContainsScreenPoint(rectTransform(), screenPoint, eventCamera);
}

}  // namespace engine
