// The loot-drop hop: the object slides sideways to a local x while it jumps up and falls back with a
// bounce, as one tween sequence; switching the component off stops the hop where it is.
#pragma once

#include <memory>

#include "engine/component.h"
#include "engine/math.h"
#include "engine/tween/tween.h"

class DropLineAnimation : public engine::Component {
public:
    float Distance = 200;
    float Height = 100;
    float Duration = 1;
    float downTime = 0.2f;  // share of the duration spent rising
    bool AutoClose = true;
    engine::Vector3 orgLocalPosition;
    std::shared_ptr<engine::Sequence> seq;

    void PlayAnim();
    void OnDisable() override;

    ENGINE_TYPE_INFO(DropLineAnimation)
};
