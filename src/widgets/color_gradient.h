// A colour gradient: colour keys and alpha keys over 0..1, blended linearly between keys.
#pragma once

#include <vector>

#include "engine/math.h"

namespace widgets {
struct GradientColorKey {
    engine::Color color;
    float time = 0;
};

struct GradientAlphaKey {
    float alpha = 1;
    float time = 0;
};
}  // namespace widgets

class ColorGradient {
public:
    std::vector<widgets::GradientColorKey> colorKeys;
    std::vector<widgets::GradientAlphaKey> alphaKeys;
    // t outside 0..1 is clamped; NaN reads as 0. Without keys: white, opaque.
    engine::Color Evaluate(float t) const;
};
