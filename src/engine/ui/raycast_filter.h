// Raycast filters: a component that can turn down a pointer hit on its object or its descendants.
#pragma once

#include "engine/math.h"

namespace engine {

class Camera;

struct ICanvasRaycastFilter {
    virtual ~ICanvasRaycastFilter() = default;
    virtual bool IsRaycastLocationValid(Vector2 screenPoint, Camera* eventCamera) = 0;
};

}  // namespace engine
