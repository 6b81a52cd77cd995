/*
 * Every draw comes from one generator shared by the whole program, so results depend on the order
 * of calls, and InitState restarts the sequence.
 */
#include "engine/random.h"

#include <algorithm>
#include <cmath>
#include <random>

namespace engine {

namespace {
std::mt19937& Engine() {
    static std::mt19937 engine(5489u);
    return engine;
}
constexpr float kTwoPi = 6.28318530717958647692f;
}  // namespace

void Random::InitState(std::uint32_t seed) { Engine().seed(seed); }

float Random::value() {
    // 24 bits, so that 0 and 1 both come out exactly.
    return static_cast<float>(Engine()() >> 8) / static_cast<float>((1u << 24) - 1);
}

float Random::Range(float min, float max) { return min + (max - min) * value(); }

int Random::Range(int min, int max) {
    if (max <= min) return min;
    // The distribution includes both its ends, so max - 1 keeps max out: Range(0, 3) picks 0, 1 or
    // 2.
    std::uniform_int_distribution<long long> pick(min, static_cast<long long>(max) - 1);
    return static_cast<int>(pick(Engine()));
}

Vector2 Random::insideUnitCircle() {
    // Area grows with the radius squared, so without the root the points would crowd the centre.
    float r = std::sqrt(value());
    float a = value() * kTwoPi;
    return {r * std::cos(a), r * std::sin(a)};
}

Vector3 Random::onUnitSphere() {
    float z = Range(-1.0f, 1.0f);
    float a = value() * kTwoPi;
    float r = std::sqrt(std::max(0.0f, 1 - z * z));
    return {r * std::cos(a), r * std::sin(a), z};
}

}  // namespace engine
