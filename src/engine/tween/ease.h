// Ease curves of the tween wing, numbered as the scripts pass them (0 Unset .. 35 InOutFlash).
#pragma once

#include <optional>
#include <string_view>

namespace engine {

enum class Ease : int {
    Unset, Linear, InSine, OutSine, InOutSine, InQuad, OutQuad, InOutQuad, InCubic, OutCubic, InOutCubic,
    InQuart, OutQuart, InOutQuart, InQuint, OutQuint, InOutQuint, InExpo, OutExpo, InOutExpo, InCirc, OutCirc,
    InOutCirc, InElastic, OutElastic, InOutElastic, InBack, OutBack, InOutBack, InBounce, OutBounce, InOutBounce,
    Flash, InFlash, OutFlash, InOutFlash
};

constexpr int kEaseCount = 36;
// Overshoot of the Back eases and amplitude of the Elastic ones, unless a tween states its own.
constexpr float kDefaultOvershoot = 1.70158f;
// 0: the Elastic eases take their standard period (0.3 of the duration, 0.45 for InOut).
constexpr float kDefaultPeriod = 0;

// The eased progress at `t` (0..1 of the duration). Unset evaluates as Linear here; tweens resolve
// Unset to the default ease before evaluating. For the Flash eases `overshoot` is the number of
// flashes and `period` (-1..1) weights them towards the start (< 0) or the end (> 0).
float EvaluateEase(Ease ease, float t, float overshoot = kDefaultOvershoot, float period = kDefaultPeriod);

// The ease of that exact, case-sensitive name, or none.
std::optional<Ease> EaseFromName(std::string_view name);
const char* EaseName(Ease ease);

// An ease passed as a number: truncated toward zero; a number outside the list (NaN included) gives
// `fallback` with a console warning.
Ease EaseFromNumber(double number, Ease fallback);

}  // namespace engine
