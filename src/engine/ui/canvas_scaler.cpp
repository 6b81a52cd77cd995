#include "engine/ui/canvas_scaler.h"

#include "engine/json_types.h"
#include "engine/type_registry.h"

namespace engine {

ENGINE_REGISTER_TYPE(CanvasScaler, "CanvasScaler") {
    type.Base<Component>();
    type.Field("uiScaleMode", &CanvasScaler::uiScaleMode);
    type.Field("referenceResolution", &CanvasScaler::referenceResolution);
    type.Field("matchWidthOrHeight", &CanvasScaler::matchWidthOrHeight);
    type.Field("referencePixelsPerUnit", &CanvasScaler::referencePixelsPerUnit);
}

}  // namespace engine
