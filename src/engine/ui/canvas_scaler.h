// The UI canvas scaler: how a canvas is scaled to the screen. Only its settings are kept here; the
// UI toolkit computes the scale from them.
#pragma once

#include "engine/component.h"
#include "engine/math.h"

namespace engine {

class CanvasScaler : public Component {
public:
    enum class ScaleMode { ConstantPixelSize = 0, ScaleWithScreenSize = 1, ConstantPhysicalSize = 2 };

    int uiScaleMode = static_cast<int>(ScaleMode::ConstantPixelSize);
    Vector2 referenceResolution{800, 600};
    // 0 matches the width, 1 the height.
    float matchWidthOrHeight = 0;
    float referencePixelsPerUnit = 100;
};

}  // namespace engine
