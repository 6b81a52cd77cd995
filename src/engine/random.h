// The engine's one seeded random source (main thread). Tests fix the sequence with InitState.
#pragma once

#include <cstdint>

#include "engine/math.h"

namespace engine {

class Random {
public:
    static void InitState(std::uint32_t seed);
    // In [0, 1], both ends included.
    static float value();
    // In [min, max], both ends included (either order).
    static float Range(float min, float max);
    // In [min, max), max excluded; min when the range is empty.
    static int Range(int min, int max);
    // Uniform over the disc of radius 1.
    static Vector2 insideUnitCircle();
    // Uniform over the sphere of radius 1.
    static Vector3 onUnitSphere();
};

}  // namespace engine
