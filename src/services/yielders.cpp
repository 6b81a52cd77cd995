/*
 * Lends out wait objects that many routines can share. One end-of-frame and one fixed-step object
 * live in a static state built on first use, while waits in seconds are cached by duration and
 * added on a miss. Every getter reads the enabled flag on each call, so switching it takes effect
 * at once and leaves the cached objects in place.
 */
#include "services/yielders.h"

#include <cmath>
#include <utility>
#include <vector>

#include "engine/type_registry.h"

ENGINE_REGISTER_TYPE(engine::YieldInstruction, "YieldInstruction") { type.NoConstructor(); }
ENGINE_REGISTER_TYPE(engine::WaitForEndOfFrame, "WaitForEndOfFrame") {
    type.Base<engine::YieldInstruction>().Constructor<>();
}
ENGINE_REGISTER_TYPE(engine::WaitForFixedUpdate, "WaitForFixedUpdate") {
    type.Base<engine::YieldInstruction>().Constructor<>();
}
ENGINE_REGISTER_TYPE(engine::WaitForSeconds, "WaitForSeconds") {
    type.Base<engine::YieldInstruction>().Constructor<float>().Property("seconds", &engine::WaitForSeconds::seconds);
}
ENGINE_REGISTER_TYPE(Yielders, "Yielders") {
    type.NoConstructor()
        .StaticField("Enabled", &Yielders::Enabled)
        .StaticProperty("EndOfFrame", [] { return Yielders::EndOfFrame(); })
        .StaticProperty("FixedStep", [] { return Yielders::FixedStep(); })
        .StaticMethod("GetWaitForSeconds", &Yielders::GetWaitForSeconds)
        .StaticMethod("ClearWaitForSeconds", &Yielders::ClearWaitForSeconds);
}

namespace {

struct State {
    std::shared_ptr<engine::WaitForEndOfFrame> _endOfFrame = std::make_shared<engine::WaitForEndOfFrame>();
    std::shared_ptr<engine::WaitForFixedUpdate> _fixedStep = std::make_shared<engine::WaitForFixedUpdate>();
    // In the order added; lookups scan from the back.
    std::vector<std::pair<float, std::shared_ptr<engine::WaitForSeconds>>> _waitForSecondsYielders;
    // Room for 100 durations up front avoids regrowth while the cache is small; it grows past that
    // when needed.
    State() { _waitForSecondsYielders.reserve(100); }
};

State& S() {
    static State s;
    return s;
}

// An absolute margin in seconds: a request for 0.500005 reuses a wait cached for 0.5. Above 128 s
// neighbouring floats lie further apart than this, so only an equal value matches.
constexpr float kTolerance = 0.00001f;

}  // namespace

std::shared_ptr<engine::WaitForEndOfFrame> Yielders::EndOfFrame() {
    return Enabled ? S()._endOfFrame : std::make_shared<engine::WaitForEndOfFrame>();
}

std::shared_ptr<engine::WaitForFixedUpdate> Yielders::FixedStep() {
    return Enabled ? S()._fixedStep : std::make_shared<engine::WaitForFixedUpdate>();
}

std::shared_ptr<engine::WaitForSeconds> Yielders::GetWaitForSeconds(float seconds) {
    if (!Enabled) return std::make_shared<engine::WaitForSeconds>(seconds);
    auto& cache = S()._waitForSecondsYielders;
    // Compares the duration stored beside each wait, not the wait's own seconds field. The scan is
    // linear, so a miss costs one pass over the whole cache.
    for (auto it = cache.rbegin(); it != cache.rend(); ++it)
        if (std::fabs(it->first - seconds) <= kTolerance) return it->second;  // never true for NaN
    auto wait = std::make_shared<engine::WaitForSeconds>(seconds);
    cache.emplace_back(seconds, wait);
    return wait;
}

// Drops only the cache's hold. A routine that still holds a wait keeps it alive, and the next
// request for that duration makes a new object.
void Yielders::ClearWaitForSeconds() { S()._waitForSecondsYielders.clear(); }

std::size_t Yielders::CachedWaitForSecondsCount() { return S()._waitForSecondsYielders.size(); }
