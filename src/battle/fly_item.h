// A reward item that bursts out in a random downward direction, then homes in on a target point
// under 2D physics, shrinking as it arrives, and reports its arrival through its callback. Each
// activation restarts the flight; the item is reused (Lua deactivates or pools it on arrival).
#pragma once

#include <cstdint>

#include "services/callback.h"
#include "engine/component.h"
#include "engine/math.h"
#include "engine/object.h"
#include "engine/physics/rigidbody2d.h"
#include "engine/transform.h"

class FlyItem : public engine::Component {
public:
    using ArriveCallback = services::CallBack<engine::Transform*>;

    engine::Ref<engine::Rigidbody2D> body;
    engine::Vector2 boom_V2{};
    engine::Vector2 target{};
    float scale = 1;
    ArriveCallback callback;

    // Stores the flight's goal and its report; binds the callback's release to the Lua teardown once.
    void SetTarget(engine::Vector2 target, ArriveCallback callback, float scale);
    // Draws a new burst vector: length 0.7 to 1.3, never upwards.
    void Init();
    // From the target to the item, in world (x, y).
    engine::Vector2 targetface() const;
    void OnLuaDeleteDelegate();

    static float InQuint(float b, float to, float t, float d);
    static float OutQuart(float b, float to, float t, float d);

    void Awake() override;
    void OnEnable() override;
    void OnDestroy() override;

private:
    engine::Routine Fly();
    Delegate<void()> disposeHandler_;
    bool subscribed_ = false;
    std::uint64_t subscribedGeneration_ = 0;
};
