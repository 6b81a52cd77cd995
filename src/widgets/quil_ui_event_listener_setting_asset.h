// The gesture listener's thresholds: a data asset templates can reference, with one shared default.
#pragma once

#include <memory>

#include "engine/asset.h"

namespace EngineBridge::UI {

class QuilUIEventListenerSettingAsset : public engine::ScriptableObject {
public:
    QuilUIEventListenerSettingAsset();

    float FPS;                         // polling ticks per real second
    float ClickDistanceThreshold;      // pixels
    float ClickTimeThreshold;          // milliseconds
    float LongPressDistanceThreshold;  // pixels
    float LongPressTimeThreshold;      // milliseconds
    float SwingDistanceThreshold;      // pixels
    float SwingTimeThreshold;          // milliseconds

    // The shared default instance, made again when it is missing or was destroyed.
    static std::shared_ptr<QuilUIEventListenerSettingAsset> Default();
    static inline std::shared_ptr<QuilUIEventListenerSettingAsset> _default;
};

}  // namespace EngineBridge::UI
