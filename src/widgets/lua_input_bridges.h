// Small components through which Lua hears the input events of one scene object: 2D trigger
// contacts, the gesture listener's horizontal drags, dropdown choices, and the drag and hover events
// of draggable items; each keeps its Lua callbacks until the Lua host's teardown or its own
// destruction drops them. And one receiver that reports any event-trigger event of any object
// through a static hook.
#pragma once

#include <string>

#include "engine/delegate_type.h"
#include "engine/physics/collider2d.h"
#include "engine/ui/dropdown.h"
#include "engine/ui/events/event_data.h"
#include "engine/ui/events/event_trigger.h"
#include "services/callback.h"
#include "widgets/quil_ui_event_listener.h"

#define HOST_NAMED_CALLBACK(Name, Sig)                           \
    struct Name : engine::DelegateType<Sig> {                    \
        using engine::DelegateType<Sig>::DelegateType;           \
    }

HOST_NAMED_CALLBACK(OnEnter2DDelegate, void(engine::Collider2D*));
HOST_NAMED_CALLBACK(OnExit2DDelegate, void(engine::Collider2D*));
HOST_NAMED_CALLBACK(OnStay2DDelegate, void(engine::Collider2D*));
HOST_NAMED_CALLBACK(OnBeginDragDelegate, void(engine::PointerEventData*));
HOST_NAMED_CALLBACK(OnDragDelegate, void(engine::PointerEventData*));
HOST_NAMED_CALLBACK(OnEndDragDelegate, void(engine::PointerEventData*));
HOST_NAMED_CALLBACK(OnPointerEnterDelegate, void(engine::PointerEventData*));
HOST_NAMED_CALLBACK(OnPointerExitDelegate, void(engine::PointerEventData*));
HOST_NAMED_CALLBACK(OnPointerClickDelegate, void(engine::PointerEventData*));
HOST_NAMED_CALLBACK(OnUIEventReceived, void(int targetIndex, int eventType, engine::BaseEventData* data));

// The part every bridge shares: one subscription to the Lua host's teardown, taken at the first
// binding and given back when the bridge is destroyed.
class LuaBridgeComponent : public engine::Component {
public:
    virtual void OnLuaDeleteDelegate() = 0;
    bool subscribed() const { return static_cast<bool>(disposeHandler_); }
    void OnDestroy() override;

protected:
    void SubscribeDispose();

private:
    Delegate<void()> disposeHandler_;
};

class QuilCollider : public LuaBridgeComponent, public engine::TriggerHandler2D {
public:
    OnEnter2DDelegate m_onEnter;
    OnExit2DDelegate m_onExit;
    OnStay2DDelegate m_onStay;

    void BandEvent(const OnEnter2DDelegate& onEnter, const OnExit2DDelegate& onExit, const OnStay2DDelegate& onStay);
    void OnLuaDeleteDelegate() override;

    void OnTriggerEnter2D(engine::Collider2D* other) override;
    void OnTriggerStay2D(engine::Collider2D* other) override;
    void OnTriggerExit2D(engine::Collider2D* other) override;
};

class QuilDrag : public LuaBridgeComponent {
public:
    services::CallBack<float, float> drag_event;
    engine::Ref<EngineBridge::UI::QuilUIEventListener> listener;

    // Also subscribes Drag to the drag gesture of the listener on this object, once more each call.
    void BindDragEvent(const services::CallBack<float, float>& back_event);
    // The gesture's drag: the last movement on x, and 0.
    void Drag(engine::GameObject* go, engine::PointerEventData* data);
    void OnLuaDeleteDelegate() override { drag_event = nullptr; }
};

class QuilUIDropDownEventListener : public LuaBridgeComponent {
public:
    engine::Ref<engine::TMP_Dropdown> _Dropdown;
    services::CallBack<int> onValueChangeEvent;

    void BindOnValueChange(const services::CallBack<int>& call);
    void OnValueChangeBack(int index);
    void OnLuaDeleteDelegate() override { onValueChangeEvent = nullptr; }
    void Awake() override;
};

class DragItem : public LuaBridgeComponent,
                 public engine::IBeginDragHandler,
                 public engine::IDragHandler,
                 public engine::IEndDragHandler,
                 public engine::IPointerEnterHandler,
                 public engine::IPointerExitHandler,
                 public engine::IPointerClickHandler {
public:
    OnBeginDragDelegate m_onBeginDragDelegate;
    OnDragDelegate m_onDragDelegate;
    OnEndDragDelegate m_onEndDragDelegate;
    OnPointerEnterDelegate m_onPointerEnterDelegate;
    OnPointerExitDelegate m_onPointerExitDelegate;

    void BindDragEvent(const OnBeginDragDelegate& onBeginDrag, const OnDragDelegate& onDrag,
                       const OnEndDragDelegate& onEndDrag, const OnPointerEnterDelegate& onPointerEnter,
                       const OnPointerExitDelegate& onPointerExit);
    void OnLuaDeleteDelegate() override;

    void OnBeginDrag(engine::PointerEventData& eventData) override;
    void OnDrag(engine::PointerEventData& eventData) override;
    void OnEndDrag(engine::PointerEventData& eventData) override;
    void OnPointerEnter(engine::PointerEventData& eventData) override;
    void OnPointerExit(engine::PointerEventData& eventData) override;
    // Taken so that a click does not reach the items behind, and ignored.
    void OnPointerClick(engine::PointerEventData&) override {}
};

class RoleDragItem : public LuaBridgeComponent,
                     public engine::IBeginDragHandler,
                     public engine::IDragHandler,
                     public engine::IEndDragHandler,
                     public engine::IPointerClickHandler {
public:
    OnBeginDragDelegate m_onBeginDragDelegate;
    OnDragDelegate m_onDragDelegate;
    OnEndDragDelegate m_onEndDragDelegate;
    OnPointerClickDelegate m_onPointerClickDelegate;

    void BindDragEvent(const OnBeginDragDelegate& onBeginDrag, const OnDragDelegate& onDrag,
                       const OnEndDragDelegate& onEndDrag, const OnPointerClickDelegate& onPointerClick);
    void OnLuaDeleteDelegate() override;

    void OnBeginDrag(engine::PointerEventData& eventData) override;
    void OnDrag(engine::PointerEventData& eventData) override;
    void OnEndDrag(engine::PointerEventData& eventData) override;
    void OnPointerClick(engine::PointerEventData& eventData) override;
};

class UIEventReceiver : public engine::Component {
public:
    static inline OnUIEventReceived OnEventReceived;

    // Gives `go` an event trigger and a receiver (when missing) and appends one trigger entry for
    // `eventType` (0..16) that reports to the receiver; each call appends another. An unknown type
    // or a missing object is refused with a console error.
    static void AddListenerToEventTrigger(engine::GameObject* go, int eventType);
    // Reports (the object's instance id, eventType, data) through the hook when it is set.
    void OnEvent(engine::BaseEventData* data, int eventType);
};
