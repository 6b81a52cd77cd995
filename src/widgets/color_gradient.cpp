/*
 * Evaluates a gradient by running one sampling routine twice, over the colour keys and over the
 * alpha keys, so the two lists may differ in length and times.
 */
#include "widgets/color_gradient.h"

#include <algorithm>
#include <cmath>

#include "engine/type_registry.h"

ENGINE_REGISTER_TYPE(ColorGradient, "ColorGradient") {
    type.Constructor<>().Method("Evaluate", &ColorGradient::Evaluate);
}

namespace {

template <class Key, class V, class Get>
V Sample(const std::vector<Key>& keys, float t, V fallback, Get get) {
    if (keys.empty()) return fallback;
    std::vector<const Key*> sorted;
    sorted.reserve(keys.size());
    for (const Key& k : keys) sorted.push_back(&k);
    // Sorts pointers, leaving the caller's list as it is. Being stable, it keeps keys of equal
    // time in list order: with A then B at 0.5, t = 0.5 gives A and anything just above blends
    // from B, a hard step.
    std::stable_sort(sorted.begin(), sorted.end(), [](const Key* a, const Key* b) { return a->time < b->time; });
    if (t <= sorted.front()->time) return get(*sorted.front());
    for (size_t i = 1; i < sorted.size(); ++i) {
        const Key& a = *sorted[i - 1];
        const Key& b = *sorted[i];
        if (t <= b.time) {
            float span = b.time - a.time;
            // Between keys at 0.25 and 0.75, t = 0.5 gives f = 0.5, halfway.
            float f = span > 0 ? (t - a.time) / span : 1;
            V va = get(a), vb = get(b);
            return va + (vb - va) * f;
        }
    }
    return get(*sorted.back());
}

}  // namespace

engine::Color ColorGradient::Evaluate(float t) const {
    // Needed before the clamp, which would pass NaN through.
    if (!(t == t)) t = 0;
    t = std::clamp(t, 0.0f, 1.0f);
    struct Rgb {
        float r, g, b;
        Rgb operator+(Rgb o) const { return {r + o.r, g + o.g, b + o.b}; }
        Rgb operator-(Rgb o) const { return {r - o.r, g - o.g, b - o.b}; }
        Rgb operator*(float f) const { return {r * f, g * f, b * f}; }
    };
    Rgb rgb = Sample(colorKeys, t, Rgb{1, 1, 1}, [](const widgets::GradientColorKey& k) { return Rgb{k.color.r, k.color.g, k.color.b}; });
    float a = Sample(alphaKeys, t, 1.0f, [](const widgets::GradientAlphaKey& k) { return k.alpha; });
    return {rgb.r, rgb.g, rgb.b, a};
}
