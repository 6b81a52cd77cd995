// Small components that UI templates carry: the sorting-order keepers that hold a nested canvas or a
// particle effect a fixed amount above the canvas that holds it, the pointer bridge that hands
// pointer down, up and click to Lua, and two markers (an attribute row's parts, and a template node
// that hides itself in every copy).
#pragma once

#include "engine/component.h"
#include "engine/delegate.h"
#include "engine/particle_system.h"
#include "engine/ui/canvas.h"
#include "engine/ui/events/event_data.h"
#include "engine/ui/text.h"
#include "widgets/lua_input_bridges.h"
#include "widgets/quil_image.h"

class AutosortingOrder : public engine::Component {
public:
    engine::Ref<engine::Canvas> parentCanvas;
    engine::Ref<engine::Canvas> effect;
    int startOrder = 0;

    // Own canvas order = holding canvas's order + startOrder (captured from the own canvas once).
    void Set();
    void Start() override { Set(); }
    void OnEnable() override;

private:
    bool captured_ = false;
};

class UIParticle : public engine::Component {
public:
    engine::Ref<engine::Canvas> parentCanvas;
    engine::Ref<engine::ParticleSystemRenderer> effect;
    int startOrder = 0;

    void Set();
    void Start() override { Set(); }
    void OnEnable() override;

private:
    bool captured_ = false;
};

HOST_NAMED_CALLBACK(OnPointerDownDelegate, void(engine::PointerEventData*));
HOST_NAMED_CALLBACK(OnPointerUpDelegate, void(engine::PointerEventData*));

class PointerItem : public engine::Component,
                    public engine::IPointerDownHandler,
                    public engine::IPointerUpHandler,
                    public engine::IPointerClickHandler {
public:
    OnPointerDownDelegate m_onPointerDownDelegate;
    OnPointerUpDelegate m_onPointerUpDelegate;
    OnPointerClickDelegate m_onPointerClickDelegate;

    void BindDragEvent(const OnPointerDownDelegate& onPointerDown, const OnPointerUpDelegate& onPointerUp,
                       const OnPointerClickDelegate& onPointerClick);
    void OnLuaDeleteDelegate();

    void OnPointerDown(engine::PointerEventData& eventData) override;
    void OnPointerUp(engine::PointerEventData& eventData) override;
    void OnPointerClick(engine::PointerEventData& eventData) override;
    void OnDestroy() override;

private:
    Delegate<void()> disposeHandler_;
};

class AttributeView : public engine::Component {
public:
    engine::Ref<engine::Text> attribute;
    engine::Ref<QuilImage> image;
    engine::Ref<engine::Text> value;
};

class CloneNodeHide : public engine::Component {
public:
    void Awake() override;
};
