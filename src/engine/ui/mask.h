// Masks over a graphic's children: Mask cuts them to its graphic's shape through the stencil (drawing
// the graphic itself only when showMaskGraphic), RectMask2D clips them to its rectangle. Both turn
// pointer hits outside their rectangle down.
#pragma once

#include "engine/ui/graphic.h"
#include "engine/ui/raycast_filter.h"
#include "engine/ui/ui_behaviour.h"

namespace engine {

class RectTransform;

class Mask : public UIBehaviour, public ICanvasRaycastFilter {
public:
    bool showMaskGraphic() const { return showMaskGraphic_; }
    void set_showMaskGraphic(bool on);
    // The graphic on the same object that gives the mask its shape.
    Graphic* graphic() const { return GetComponent<Graphic>(); }
    RectTransform* rectTransform() const;
    // Active, enabled and with a graphic.
    bool MaskEnabled() const;
    bool IsRaycastLocationValid(Vector2 screenPoint, Camera* eventCamera) override;

    void OnEnable() override { Touch(); }
    void OnDisable() override { Touch(); }

private:
    void Touch();
    bool showMaskGraphic_ = true;
};

class RectMask2D : public UIBehaviour, public ICanvasRaycastFilter {
public:
    RectTransform* rectTransform() const;
    // The rectangle in the local space of the root canvas.
    Rect canvasRect() const;
    // Left, bottom, right, top insets of the clip rectangle.
    Vector4 padding() const { return padding_; }
    void set_padding(Vector4 p) { padding_ = p; }
    bool IsRaycastLocationValid(Vector2 screenPoint, Camera* eventCamera) override;

private:
    Vector4 padding_{};
};

}  // namespace engine
