/*
 * Turns the scaler's settings and the canvas's pixel size into a scale factor and hands it to the
 * canvas on the same object. The settings are plain fields, so a changed one takes effect at the
 * next Handle call.
 */
#include "engine/ui/canvas_scaler.h"

#include <algorithm>
#include <cmath>

#include "engine/game_object.h"
#include "engine/json_types.h"
#include "engine/screen_size.h"
#include "engine/ui/canvas.h"
#include "engine/type_registry.h"

namespace engine {

ENGINE_REGISTER_TYPE(CanvasScaler, "CanvasScaler") {
    type.Base<Component>();
    type.Field("uiScaleMode", &CanvasScaler::uiScaleMode);
    type.Field("referenceResolution", &CanvasScaler::referenceResolution);
    type.Field("matchWidthOrHeight", &CanvasScaler::matchWidthOrHeight);
    type.Field("referencePixelsPerUnit", &CanvasScaler::referencePixelsPerUnit);
    type.Field("scaleFactor", &CanvasScaler::scaleFactor);
    type.Method("Handle", &CanvasScaler::Handle);
}

float CanvasScaler::ComputeScaleFactor(Vector2 screenSize) const {
    if (uiScaleMode != static_cast<int>(ScaleMode::ScaleWithScreenSize)) return scaleFactor;
    // The negated tests also catch NaN; past them, both divisions and logarithms below get
    // positive values.
    if (!(referenceResolution.x > 0) || !(referenceResolution.y > 0) || !(screenSize.x > 0) || !(screenSize.y > 0))
        return 1;
    float match = std::clamp(matchWidthOrHeight, 0.0f, 1.0f);
    float w = std::log2(screenSize.x / referenceResolution.x), h = std::log2(screenSize.y / referenceResolution.y);
    // For a 1600x600 screen and an 800x600 reference, w is 1 and h is 0: match 0 gives 2, match 1
    // gives 1 and match 0.5 gives about 1.41.
    return std::exp2(w + (h - w) * match);
}

void CanvasScaler::Handle() {
    auto* canvas = GetComponent<Canvas>();
    if (!canvas || !canvas->isRootCanvas()) return;
    Rect r = canvas->pixelRect();
    canvas->set_scaleFactor(ComputeScaleFactor({r.width, r.height}));
    canvas->set_referencePixelsPerUnit(referencePixelsPerUnit);
}

}  // namespace engine
