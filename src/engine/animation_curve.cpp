/*
 * Keeps a curve as keys sorted by time and evaluates it with cubic Hermite interpolation. The
 * constructor, the builders and the JSON reader all go through set_keys, which drops keys with
 * non-finite numbers and sorts the rest; AddKey upholds the same two rules for a single key.
 * Evaluate depends on both, since it finds its segment by binary search.
 */
#include "engine/animation_curve.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "engine/type_registry.h"

namespace engine {

ENGINE_REGISTER_TYPE(Keyframe, "Keyframe") {
    type.Constructor<>()
        .Constructor([](float t, float v) { return std::make_shared<Keyframe>(t, v); })
        .Constructor([](float t, float v, float in, float out) { return std::make_shared<Keyframe>(t, v, in, out); })
        .Field("time", &Keyframe::time)
        .Field("value", &Keyframe::value)
        .Field("inTangent", &Keyframe::inTangent)
        .Field("outTangent", &Keyframe::outTangent);
}

ENGINE_REGISTER_TYPE(AnimationCurve, "AnimationCurve") {
    type.Constructor<>()
        .Property("keys", &AnimationCurve::keys, &AnimationCurve::set_keys)
        .Property("length", &AnimationCurve::length)
        .Method("Evaluate", &AnimationCurve::Evaluate)
        .Method("AddKey", +[](AnimationCurve* c, float t, float v) { return c->AddKey(t, v); })
        .StaticMethod("Linear", &AnimationCurve::Linear)
        .StaticMethod("Constant", &AnimationCurve::Constant);
}

namespace {
bool Finite(const Keyframe& k) {
    return std::isfinite(k.time) && std::isfinite(k.value) && std::isfinite(k.inTangent) && std::isfinite(k.outTangent);
}
}  // namespace

AnimationCurve::AnimationCurve(std::vector<Keyframe> keys) { set_keys(std::move(keys)); }

void AnimationCurve::set_keys(std::vector<Keyframe> keys) {
    // Filtering comes before sorting because a NaN time would break the ordering the sort
    // requires.
    std::erase_if(keys, [](const Keyframe& k) { return !Finite(k); });
    std::stable_sort(keys.begin(), keys.end(), [](const Keyframe& a, const Keyframe& b) { return a.time < b.time; });
    keys_ = std::move(keys);
}

int AnimationCurve::AddKey(float time, float value) { return AddKey(Keyframe(time, value)); }

// Returns the index of the new key, or -1 if it was refused. A key with an existing time is placed
// behind it, not merged: adding time 1 to keys at 0, 1 and 2 returns 2.
int AnimationCurve::AddKey(Keyframe key) {
    if (!Finite(key)) return -1;
    auto at = std::upper_bound(keys_.begin(), keys_.end(), key.time,
                               [](float t, const Keyframe& k) { return t < k.time; });
    return static_cast<int>(keys_.insert(at, key) - keys_.begin());
}

float AnimationCurve::Evaluate(float time) const {
    if (keys_.empty()) return 0;
    // NaN fails both range tests below, and the search would then return the end iterator.
    if (std::isnan(time)) return keys_.front().value;
    if (time <= keys_.front().time) return keys_.front().value;
    if (time >= keys_.back().time) return keys_.back().value;
    // Time is strictly between the first and last key here, so hi and its predecessor both exist.
    // Where two inner keys share a time, that exact time yields the later key's value.
    auto hi = std::upper_bound(keys_.begin(), keys_.end(), time, [](float t, const Keyframe& k) { return t < k.time; });
    const Keyframe& b = *hi;
    const Keyframe& a = *(hi - 1);
    const float dt = b.time - a.time;
    if (!(dt > 0)) return b.value;
    const float t = (time - a.time) / dt;
    const float t2 = t * t, t3 = t2 * t;
    // Hermite weights; tangents are slopes per unit of time, hence the factor dt. For Linear(0, 0,
    // 2, 4) at time 1, t is 0.5 and the terms 0 + 0.5 + 2 - 0.5 give 2.
    const float h00 = 2 * t3 - 3 * t2 + 1, h10 = t3 - 2 * t2 + t, h01 = -2 * t3 + 3 * t2, h11 = t3 - t2;
    return h00 * a.value + h10 * dt * a.outTangent + h01 * b.value + h11 * dt * b.inTangent;
}

AnimationCurve AnimationCurve::Linear(float timeStart, float valueStart, float timeEnd, float valueEnd) {
    // Equal times would divide by zero in the slope, so the curve shrinks to its start key.
    if (timeStart == timeEnd) return AnimationCurve({Keyframe(timeStart, valueStart)});
    const float slope = (valueEnd - valueStart) / (timeEnd - timeStart);
    // The outer tangents can be 0 because values outside the keys are clamped.
    return AnimationCurve({Keyframe(timeStart, valueStart, 0, slope), Keyframe(timeEnd, valueEnd, slope, 0)});
}

AnimationCurve AnimationCurve::Constant(float timeStart, float timeEnd, float value) {
    return AnimationCurve({Keyframe(timeStart, value), Keyframe(timeEnd, value)});
}

void to_json(Json& j, const AnimationCurve& c) {
    Json keys = Json::array();
    for (const auto& k : c.keys()) keys.push_back(Json::array({k.time, k.value, k.inTangent, k.outTangent}));
    j = Json{{"keys", keys}};
}

void from_json(const Json& j, AnimationCurve& c) {
    // Accepts both the object that to_json writes and a bare list of keys.
    const Json& keys = j.is_object() ? j.at("keys") : j;
    if (!keys.is_array()) throw std::runtime_error("an animation curve is a list of keys");
    std::vector<Keyframe> out;
    for (const auto& k : keys) {
        if (k.is_object()) {
            out.emplace_back(k.value("time", 0.0f), k.value("value", 0.0f), k.value("inTangent", 0.0f),
                             k.value("outTangent", 0.0f));
        } else if (k.is_array() && (k.size() == 2 || k.size() == 4)) {
            out.emplace_back(k.at(0).get<float>(), k.at(1).get<float>(), k.size() == 4 ? k.at(2).get<float>() : 0.0f,
                             k.size() == 4 ? k.at(3).get<float>() : 0.0f);
        } else {
            throw std::runtime_error("a curve key is [time, value] or [time, value, inTangent, outTangent]");
        }
    }
    // Keys may come in any order. The curve is replaced only after the whole list was read, so a
    // malformed key leaves it unchanged.
    c.set_keys(std::move(out));
}

}  // namespace engine
