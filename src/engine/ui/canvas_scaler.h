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
    // The scale of ConstantPixelSize.
    float scaleFactor = 1;

    // The canvas scale for a screen (or camera view) of `screenSize` pixels: ScaleWithScreenSize
    // gives 2^lerp(log2(W / refW), log2(H / refH), match); the other modes give scaleFactor.
    float ComputeScaleFactor(Vector2 screenSize) const;
    // Applies the scale to the canvas on this object.
    void Handle();
    void OnEnable() override { Handle(); }
};

}  // namespace engine
