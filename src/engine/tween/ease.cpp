/*
 * Turns a tween's progress into an eased fraction and converts eases to and from names and
 * numbers. EvaluateEase is a pure function: it picks a formula by ease and leaves the bounce,
 * elastic and flash families to helpers. The conversions share one name table indexed by the
 * enum's number, so table and enum must keep the same order.
 */
#include "engine/tween/ease.h"

#include <cmath>
#include <string>

#include "engine/log.h"

namespace engine {

namespace {

constexpr float kPi = 3.14159265358979323846f;
constexpr float kHalfPi = kPi * 0.5f;
constexpr float kTwoPi = kPi * 2;

// Position is meaning here: entry i names the ease whose number is i. A new ease needs its name at
// the matching place, since an entry left out at the end would be a null pointer that EaseFromName
// then compares.
constexpr const char* kNames[kEaseCount] = {
    "Unset",     "Linear",     "InSine",     "OutSine",     "InOutSine",   "InQuad",    "OutQuad",   "InOutQuad",
    "InCubic",   "OutCubic",   "InOutCubic", "InQuart",     "OutQuart",    "InOutQuart", "InQuint",  "OutQuint",
    "InOutQuint", "InExpo",    "OutExpo",    "InOutExpo",   "InCirc",      "OutCirc",   "InOutCirc", "InElastic",
    "OutElastic", "InOutElastic", "InBack",  "OutBack",     "InOutBack",   "InBounce",  "OutBounce", "InOutBounce",
    "Flash",     "InFlash",    "OutFlash",   "InOutFlash"};

// Four parabolas of the same steepness, each shifted to its own centre and raised so that the
// pieces meet at 1. For t = 0.5 the second applies: t becomes about -0.0455, and 7.5625 * t * t +
// 0.75 gives 0.765625. At t = 1 the last gives exactly 0.015625 + 0.984375 = 1.
float OutBounce(float t) {
    if (t < 1 / 2.75f) return 7.5625f * t * t;
    if (t < 2 / 2.75f) {
        t -= 1.5f / 2.75f;
        return 7.5625f * t * t + 0.75f;
    }
    if (t < 2.5f / 2.75f) {
        t -= 2.25f / 2.75f;
        return 7.5625f * t * t + 0.9375f;
    }
    t -= 2.625f / 2.75f;
    return 7.5625f * t * t + 0.984375f;
}

// Elastic: `amplitude` below 1 is raised to 1; `period` 0 takes the standard one.
float ElasticShift(float& amplitude, float period) {
    // The amplitude is a reference because the caller multiplies by it afterwards and must see the
    // raised value. asin needs an argument of at most 1, hence the floor. At amplitude 1 both
    // formulas agree: asin(1) is a quarter turn, so a period of 0.3 gives a shift of 0.075.
    if (amplitude < 1) {
        amplitude = 1;
        return period / 4;
    }
    return period / kTwoPi * std::asin(1 / amplitude);
}

// The Flash family: `flashes` steps that alternately rise to the end value and fall back, each step
// shaped by `shape` (0 linear, 1 in, 2 out, 3 in-out); `period` weights the steps.
float FlashEase(float t, float flashes, float period, int shape) {
    // Written as a negation so that NaN is caught along with zero and negatives; the count is a
    // divisor further down.
    if (!(flashes > 0)) flashes = 1;
    float scaled = t * flashes;
    // Rounding up puts a boundary in the step that ends there: with 4 flashes, t = 0.5 scales to
    // 2, which is step 2 with local = 1, a completed fall.
    int step = static_cast<int>(std::ceil(scaled));  // 1..flashes
    if (step < 1) return 0;
    float local = scaled - static_cast<float>(step - 1);  // 0..1 within the step
    bool rising = step % 2 != 0;
    float u = rising ? local : 1 - local;
    float res;
    switch (shape) {
        case 1: res = u * u; break;
        case 2: res = -u * (u - 2); break;
        case 3: {
            float h = u * 2;
            res = h < 1 ? 0.5f * h * h : -0.5f * ((h - 1) * (h - 3) - 1);
            break;
        }
        default: res = u; break;
    }
    // Weighting: steps fade in towards the start or out towards the end.
    int weightStep = step;
    int whole = static_cast<int>(flashes);
    // Adjusts the weight by parity: with 4 flashes, steps 1 to 4 weigh 2, 2, 4, 4; with 3 flashes
    // they weigh 1, 3, 3.
    if (rising && whole % 2 == 0) ++weightStep;
    else if (!rising && whole % 2 != 0) ++weightStep;
    float weighted = 0, decimals = 0;
    // A positive period shrinks later steps, a negative one shrinks earlier ones. With 4 flashes
    // and period 1, the peak of step 1 drops to (4 - 2) / 4 = 0.5 and that of step 3 to 0; with
    // period -1 they are 0.5 and 1.
    if (period > 0) {
        float truncated = std::trunc(flashes);
        decimals = flashes - truncated;
        // For an odd count this offset brings the last step back up: with 3 flashes and period 1,
        // the weighted peak is 0 and the offset is 1, so the tween still ends at 1.
        if (std::fmod(truncated, 2.0f) > 0) decimals = 1 - decimals;
        decimals = decimals * static_cast<float>(weightStep) / flashes;
        weighted = res * (flashes - static_cast<float>(weightStep)) / flashes;
    } else if (period < 0) {
        period = -period;
        weighted = res * static_cast<float>(weightStep) / flashes;
    }
    // The size of the period is the blend between the plain and the weighted step; 0 leaves the
    // step as it was. The offset can push the sum past 1, hence the cap.
    res += (weighted - res) * period + decimals;
    return res > 1 ? 1 : res;
}

}  // namespace

// `t` is progress from 0 to 1 and doubles as scratch space. `s` is the overshoot for Back, the
// amplitude for Elastic and the number of flashes for Flash; other eases ignore it.
float EvaluateEase(Ease ease, float t, float s, float period) {
    switch (ease) {
        case Ease::Unset:
        case Ease::Linear: return t;
        case Ease::InSine: return 1 - std::cos(t * kHalfPi);
        case Ease::OutSine: return std::sin(t * kHalfPi);
        case Ease::InOutSine: return -0.5f * (std::cos(kPi * t) - 1);
        case Ease::InQuad: return t * t;
        case Ease::OutQuad: return -t * (t - 2);
        // The in-out curves double t and run each half at half height: 0.25 gives 0.125 and 0.75
        // gives 0.875.
        case Ease::InOutQuad:
            t *= 2;
            if (t < 1) return 0.5f * t * t;
            t -= 1;
            return -0.5f * (t * (t - 2) - 1);
        case Ease::InCubic: return t * t * t;
        case Ease::OutCubic: t -= 1; return t * t * t + 1;
        case Ease::InOutCubic:
            t *= 2;
            if (t < 1) return 0.5f * t * t * t;
            t -= 2;
            return 0.5f * (t * t * t + 2);
        case Ease::InQuart: return t * t * t * t;
        case Ease::OutQuart: t -= 1; return -(t * t * t * t - 1);
        case Ease::InOutQuart:
            t *= 2;
            if (t < 1) return 0.5f * t * t * t * t;
            t -= 2;
            return -0.5f * (t * t * t * t - 2);
        case Ease::InQuint: return t * t * t * t * t;
        case Ease::OutQuint: t -= 1; return t * t * t * t * t + 1;
        case Ease::InOutQuint:
            t *= 2;
            if (t < 1) return 0.5f * t * t * t * t * t;
            t -= 2;
            return 0.5f * (t * t * t * t * t + 2);
        // The ends are tested exactly because the power never reaches them: 2^-10 is about 0.001,
        // which would show as a small jump.
        case Ease::InExpo: return t == 0 ? 0 : std::pow(2.0f, 10 * (t - 1));
        case Ease::OutExpo: return t == 1 ? 1 : 1 - std::pow(2.0f, -10 * t);
        case Ease::InOutExpo:
            if (t == 0) return 0;
            if (t == 1) return 1;
            t *= 2;
            if (t < 1) return 0.5f * std::pow(2.0f, 10 * (t - 1));
            return 0.5f * (2 - std::pow(2.0f, -10 * (t - 1)));
        // The root is real only while t stays within -1 to 1; progress beyond the end would give
        // NaN.
        case Ease::InCirc: return -(std::sqrt(1 - t * t) - 1);
        case Ease::OutCirc: t -= 1; return std::sqrt(1 - t * t);
        case Ease::InOutCirc:
            t *= 2;
            if (t < 1) return -0.5f * (std::sqrt(1 - t * t) - 1);
            t -= 2;
            return 0.5f * (std::sqrt(1 - t * t) + 1);
        case Ease::InElastic: {
            if (t == 0) return 0;
            if (t == 1) return 1;
            // A period of 0 is replaced before it is used as a divisor.
            float p = period == 0 ? 0.3f : period;
            float shift = ElasticShift(s, p);
            t -= 1;
            return -(s * std::pow(2.0f, 10 * t) * std::sin((t - shift) * kTwoPi / p));
        }
        case Ease::OutElastic: {
            if (t == 0) return 0;
            if (t == 1) return 1;
            float p = period == 0 ? 0.3f : period;
            float shift = ElasticShift(s, p);
            return s * std::pow(2.0f, -10 * t) * std::sin((t - shift) * kTwoPi / p) + 1;
        }
        case Ease::InOutElastic: {
            if (t == 0) return 0;
            if (t == 1) return 1;
            float p = period == 0 ? 0.45f : period;
            float shift = ElasticShift(s, p);
            // Time in half durations, centred on the middle, as the standard curve has it.
            float h = t * 2 - 1;
            if (h < 0) return -0.5f * (s * std::pow(2.0f, 10 * h) * std::sin((h - shift) * kTwoPi / p));
            return s * std::pow(2.0f, -10 * h) * std::sin((h - shift) * kTwoPi / p) * 0.5f + 1;
        }
        // A positive `s` first pulls the value below 0: s = 2 at t = 0.5 gives 0.25 * (1.5 - 2) =
        // -0.125.
        case Ease::InBack: return t * t * ((s + 1) * t - s);
        case Ease::OutBack: t -= 1; return t * t * ((s + 1) * t + s) + 1;
        case Ease::InOutBack: {
            float k = s * 1.525f;
            t *= 2;
            if (t < 1) return 0.5f * (t * t * ((k + 1) * t - k));
            t -= 2;
            return 0.5f * (t * t * ((k + 1) * t + k) + 2);
        }
        // The in form is the out curve mirrored in both time and value.
        case Ease::InBounce: return 1 - OutBounce(1 - t);
        case Ease::OutBounce: return OutBounce(t);
        case Ease::InOutBounce:
            if (t < 0.5f) return (1 - OutBounce(1 - t * 2)) * 0.5f;
            return OutBounce(t * 2 - 1) * 0.5f + 0.5f;
        case Ease::Flash: return FlashEase(t, s, period, 0);
        case Ease::InFlash: return FlashEase(t, s, period, 1);
        case Ease::OutFlash: return FlashEase(t, s, period, 2);
        case Ease::InOutFlash: return FlashEase(t, s, period, 3);
    }
    // Reached only by a number outside the enum, which then behaves as linear.
    return t;
}

// The match is exact, including case; an unknown name gives nullopt and no warning.
std::optional<Ease> EaseFromName(std::string_view name) {
    for (int i = 0; i < kEaseCount; ++i)
        if (name == kNames[i]) return static_cast<Ease>(i);
    return std::nullopt;
}

const char* EaseName(Ease ease) {
    int i = static_cast<int>(ease);
    // Yields an empty string and not null for a bad number, so callers can append the result
    // directly.
    return i >= 0 && i < kEaseCount ? kNames[i] : "";
}

Ease EaseFromNumber(double number, Ease fallback) {
    double whole = std::trunc(number);
    // Fractions are cut off, so 6.9 becomes 6. The negated test also rejects NaN, and it must come
    // before the cast, as converting an out-of-range double to int is undefined.
    if (!(whole >= 0 && whole < kEaseCount)) {
        Debug::LogWarning("ease number " + std::to_string(number) + " is not in the ease list; using " +
                          EaseName(fallback));
        return fallback;
    }
    return static_cast<Ease>(static_cast<int>(whole));
}

}  // namespace engine
