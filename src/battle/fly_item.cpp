/*
 * Flies a reward item to its target by setting its rigid body's velocity from a coroutine.
 * SetTarget supplies the goal, the report and the scale; OnEnable starts Fly, which reads target
 * and scale afresh on each pass, so a new target bends a flight already under way. The report must
 * not outlive the Lua VM, so both the teardown event and OnDestroy drop it through
 * OnLuaDeleteDelegate.
 */
#include "battle/fly_item.h"

#include <algorithm>
#include <cmath>

#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/player.h"
#include "engine/random.h"
#include "engine/type_registry.h"
#include "boot/lua_manager.h"

using engine::Vector2;
using engine::Vector3;

ENGINE_REGISTER_TYPE(FlyItem, "FlyItem") {
    type.Base<engine::Component>().Method("SetTarget", &FlyItem::SetTarget).Method("Init", &FlyItem::Init);
}

namespace {
// Unclamped progress is clamped here, as the interpolation of the flight's curves expects.
float Lerp(float a, float b, float t) { return a + (b - a) * std::clamp(t, 0.0f, 1.0f); }
constexpr float kArrivalDistance = 0.2f;
}  // namespace

float FlyItem::InQuint(float b, float to, float t, float d) { return (to - b) * std::pow(t / d, 5.0f) + b; }

float FlyItem::OutQuart(float b, float to, float t, float d) { return b - (to - b) * (std::pow(t / d - 1, 4.0f) - 1); }

void FlyItem::SetTarget(Vector2 newTarget, ArriveCallback newCallback, float newScale) {
    target = newTarget;
    callback = std::move(newCallback);
    scale = newScale;
    if (!disposeHandler_) {
        engine::Ref<FlyItem> self(this);
        // The handler holds a Ref and asks it at each call, so a teardown that comes after the
        // item is gone finds nothing to clear.
        disposeHandler_ = Delegate<void()>([self] {
            if (FlyItem* item = self.get()) item->OnLuaDeleteDelegate();
        });
    }
    // A teardown empties the event, so an item bound again under a new VM subscribes again.
    const std::uint64_t generation = LuaManager::LuaEvnDisposeGeneration();
    if (!subscribed_ || subscribedGeneration_ != generation) {
        LuaManager::AddLuaEvnDispose(disposeHandler_);
        subscribed_ = true;
        subscribedGeneration_ = generation;
    }
}

void FlyItem::Init() {
    Vector2 d = engine::Random::insideUnitCircle().normalized();
    float r = engine::Random::Range(0.7f, 1.3f);
    boom_V2 = {d.x * r, -std::fabs(d.y * r)};
}

Vector2 FlyItem::targetface() const {
    Vector3 p = transform()->position();
    return Vector2{p.x, p.y} - target;
}

void FlyItem::OnLuaDeleteDelegate() { callback = nullptr; }

void FlyItem::Awake() {
    body = engine::Ref<engine::Rigidbody2D>(GetComponent<engine::Rigidbody2D>());
    if (!body) engine::Debug::LogError("FlyItem '" + name() + "' has no Rigidbody2D: it cannot fly");
    Init();
}

void FlyItem::OnEnable() {
    transform()->set_localScale(Vector3::one());
    // The first cycle runs at once, with the burst drawn before this activation.
    StartCoroutine(Fly());
    // Fly reads boom_V2 on each pass, so the cycles after the first take the direction drawn here.
    Init();
}

void FlyItem::OnDestroy() {
    OnLuaDeleteDelegate();
    if (disposeHandler_ && subscribed_) LuaManager::RemoveLuaEvnDispose(disposeHandler_);
    subscribed_ = false;
    disposeHandler_ = nullptr;
}

engine::Routine FlyItem::Fly() {
    float i = 0;
    const float office = engine::Random::Range(0.1f, 1.0f);
    if (auto* b = body.get()) b->set_velocity({0, 0});
    for (;;) {
        i += 10 * engine::Time::deltaTime();
        // The burst's speed works out as 25 * (t / 3 - 1)^4: 25 at i = 0, about 1.56 at 1.5, and 0
        // from 3 on.
        Vector2 burst = boom_V2.normalized() * OutQuart(25, 0, std::min(3.0f, i), 3);
        Vector2 f = targetface().normalized();
        float pull1 = Lerp(0, 11, std::min(5.0f, i) / 5);
        // f points away from the target, so this negative pull is a brake. With all three pulls at
        // their ends, the speed towards the target is 11 - 10 + 8 = 9. The brake is complete at i
        // = 6 + office, so items started together spread out.
        float pull2 = Lerp(0, -10, std::clamp(i - 3, 0.0f, office + 3) / (office + 3));
        float pull3 = InQuint(0, 8, std::clamp(i - 5, 0.0f, 1.0f), 1);
        if (auto* b = body.get()) b->set_velocity(burst - f * pull1 - f * pull2 - f * pull3);
        transform()->set_localScale(Vector3::one() * (Lerp(1, 0.5f, std::max(0.0f, i - 6) * 0.25f) * scale));
        co_await engine::WaitForFixedUpdate{};
        if (targetface().magnitude() <= kArrivalDistance) {
            // The report may destroy or deactivate the item: nothing of it is touched afterwards.
            if (callback) {
                // The copy keeps the function alive if the call leads to OnLuaDeleteDelegate,
                // which empties callback.
                ArriveCallback report = callback;
                report(transform());
            }
            co_return;
        }
        co_await engine::WaitForFixedUpdate{};
    }
}
