// Animation curves: keys of time, value and tangents evaluated as cubic Hermite segments, clamped to
// the first and last key outside their span. Tweens use them as eases; components as time curves.
#pragma once

#include <vector>

#include "engine/json_types.h"

namespace engine {

struct Keyframe {
    float time = 0, value = 0, inTangent = 0, outTangent = 0;
    constexpr Keyframe() = default;
    constexpr Keyframe(float t, float v) : time(t), value(v) {}
    constexpr Keyframe(float t, float v, float in, float out) : time(t), value(v), inTangent(in), outTangent(out) {}
    constexpr bool operator==(const Keyframe&) const = default;
};

class AnimationCurve {
public:
    AnimationCurve() = default;
    explicit AnimationCurve(std::vector<Keyframe> keys);

    // Keys kept sorted by time; keys with a non-finite member are dropped.
    const std::vector<Keyframe>& keys() const { return keys_; }
    void set_keys(std::vector<Keyframe> keys);
    int length() const { return static_cast<int>(keys_.size()); }
    // The index of the new key.
    int AddKey(float time, float value);
    int AddKey(Keyframe key);
    // 0 without keys; the end keys' values outside their span.
    float Evaluate(float time) const;

    static AnimationCurve Linear(float timeStart, float valueStart, float timeEnd, float valueEnd);
    static AnimationCurve Constant(float timeStart, float timeEnd, float value);
    bool operator==(const AnimationCurve&) const = default;

private:
    std::vector<Keyframe> keys_;
};

// {"keys": [[time, value, inTangent, outTangent], ...]} or the list of keys itself; a key of two
// numbers has flat tangents.
void to_json(Json& j, const AnimationCurve& c);
void from_json(const Json& j, AnimationCurve& c);

}  // namespace engine
