/*
 * Exposes the scaler's settings to the type registry by name; the class holds plain values and
 * does no scaling arithmetic of its own.
 */
#include "engine/canvas_scaler.h"

#include "engine/type_registry.h"

namespace engine {

ENGINE_REGISTER_TYPE(CanvasScaler, "CanvasScaler") {
    type.Base<Component>()
        .Field("uiScaleMode", &CanvasScaler::uiScaleMode)
        .Field("referenceResolution", &CanvasScaler::referenceResolution)
        .Field("matchWidthOrHeight", &CanvasScaler::matchWidthOrHeight)
        .Field("referencePixelsPerUnit", &CanvasScaler::referencePixelsPerUnit);
}

}  // namespace engine
