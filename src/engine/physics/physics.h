// Ray queries over every enabled 3D collider of an active object, filtered by the layer mask of the
// collider's object. Hits come nearest first; hits at the same distance in creation order.
#pragma once

#include <limits>
#include <vector>

#include "engine/math.h"
#include "engine/physics/collider.h"

namespace engine {

class Physics {
public:
    static constexpr int IgnoreRaycastLayer = 1 << 2;
    static constexpr int DefaultRaycastLayers = ~IgnoreRaycastLayer;
    static constexpr int AllLayers = ~0;
    static constexpr float kInfinity = std::numeric_limits<float>::infinity();

    // The nearest hit; false (and `hit` reset) when nothing is hit.
    static bool Raycast(const Ray& ray, RaycastHit& hit, float maxDistance = kInfinity,
                        int layerMask = DefaultRaycastLayers);
    static bool Raycast(Vector3 origin, Vector3 direction, RaycastHit& hit, float maxDistance = kInfinity,
                        int layerMask = DefaultRaycastLayers);
    // One hit per collider hit.
    static std::vector<RaycastHit> RaycastAll(const Ray& ray, float maxDistance = kInfinity,
                                              int layerMask = DefaultRaycastLayers);
    static std::vector<RaycastHit> RaycastAll(Vector3 origin, Vector3 direction, float maxDistance = kInfinity,
                                              int layerMask = DefaultRaycastLayers);

    // Whether an object on `layer` passes `layerMask`; layers outside 0..31 never do.
    static bool InMask(int layer, int layerMask) {
        return layer >= 0 && layer < 32 && (static_cast<unsigned>(layerMask) >> layer & 1u);
    }
};

}  // namespace engine
