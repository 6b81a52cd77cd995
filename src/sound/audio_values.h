// The numbers a play, fade or volume takes, checked where they enter: a non-finite one is refused
// with a warning, and so is a one-shot effect that could never reach its end (it would keep its
// source, and its stop would never be reported).
#pragma once

#include <cmath>
#include <initializer_list>
#include <string>
#include <utility>

#include "engine/log.h"

namespace sound {

// The slowest pitch and the longest wait a one-shot effect may have.
constexpr float kMinOneShotPitch = 1.0f / 64;
constexpr float kMaxOneShotDelay = 3600;

// NaN reads as 0.
inline float Clamp01(float v) { return v > 0 ? (v < 1 ? v : 1) : 0; }

// True when every value is finite; otherwise warns, naming the call and the first bad value.
inline bool AllFinite(const char* where, std::initializer_list<std::pair<const char*, float>> values) {
    for (const auto& [name, v] : values)
        if (!std::isfinite(v)) {
            engine::Debug::LogWarning(std::string(where) + ": " + name + " " + std::to_string(v) + " is not a finite number; refused");
            return false;
        }
    return true;
}

// True when an effect played once with these values ends; otherwise warns.
inline bool OneShotEnds(const char* where, float delay, float pitch) {
    if (!AllFinite(where, {{"delay", delay}, {"pitch", pitch}})) return false;
    if (pitch < kMinOneShotPitch || delay > kMaxOneShotDelay) {
        engine::Debug::LogWarning(std::string(where) + ": an effect with pitch " + std::to_string(pitch) + " and delay " +
                                  std::to_string(delay) + " would never end; refused");
        return false;
    }
    return true;
}

}  // namespace sound
