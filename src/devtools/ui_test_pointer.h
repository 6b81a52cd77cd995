// A component that calls a Lua callback when the pointer enters its area.
#pragma once

#include "services/callback.h"
#include "engine/component.h"
#include "engine/ui/events/event_data.h"

class UITestPointer : public engine::Component, public engine::IPointerEnterHandler {
public:
    services::CallBack0 callback;

    // Replaces the callback; subscribes to the Lua host's teardown once.
    void BindEvent(const services::CallBack0& call);
    void OnLuaDeleteDelegate() { callback = nullptr; }
    void OnPointerEnter(engine::PointerEventData& eventData) override;
    void OnDestroy() override;

    bool subscribed() const { return static_cast<bool>(disposeHandler_); }

private:
    Delegate<void()> disposeHandler_;
};
