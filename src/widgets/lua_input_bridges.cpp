/*
 * Passes engine events (2D triggers, drags, pointer events, dropdown changes, event triggers) on
 * to callbacks bound from Lua. Most components follow one pattern: a bind method stores the
 * callbacks and subscribes to the Lua teardown, engine events go through Forward, and teardown or
 * destruction drops the callbacks so that none is called afterwards. UIEventReceiver differs: all
 * its instances report to one static hook, which is cleared through the hook registry instead. The
 * registrations at the end expose the components and their delegate types by name.
 */
#include "widgets/lua_input_bridges.h"

#include "boot/lua_hooks.h"
#include "boot/lua_manager.h"
#include "engine/log.h"
#include "engine/type_registry.h"
#include "services/transform_extends.h"

using engine::PointerEventData;

namespace {

// The constant exists for its initializer, which hands the registry a function that clears the
// static hook. UIEventReceiver has no teardown subscription of its own, so this is how its hook
// gets dropped.
const bool kHookRegistered = boot::LuaHookRegistry::Register(boot::LuaHookRegistry::UIEventReceiver_OnEventReceived,
                                                       [] { UIEventReceiver::OnEventReceived = nullptr; });

// Calls a callback on a copy, so a callback that rebinds or drops itself finishes safely.
template <class D, class... A>
void Forward(const D& callback, A&&... args) {
    D call = callback;
    // An unbound callback is skipped, so events that arrive before binding or after teardown do
    // nothing.
    if (call) call(std::forward<A>(args)...);
}

}  // namespace

// ---- the shared teardown subscription ----

void LuaBridgeComponent::SubscribeDispose() {
    // Each bind method calls this, so binding again must not add a second handler; a set
    // disposeHandler_ means already subscribed.
    if (disposeHandler_) return;
    // The handler holds a Ref instead of a plain this pointer, and get() is tested before use, so
    // a teardown that comes after the component is gone does nothing.
    engine::Ref<LuaBridgeComponent> self(this);
    disposeHandler_ = Delegate<void()>([self] {
        if (LuaBridgeComponent* b = self.get()) b->OnLuaDeleteDelegate();
    });
    LuaManager::AddLuaEvnDispose(disposeHandler_);
}

void LuaBridgeComponent::OnDestroy() {
    // The virtual call clears the callbacks of the concrete component. The handler is reset last
    // because the removal needs the same delegate that was added.
    OnLuaDeleteDelegate();
    if (disposeHandler_) LuaManager::RemoveLuaEvnDispose(disposeHandler_);
    disposeHandler_ = nullptr;
}

// ---- QuilCollider ----

void QuilCollider::BandEvent(const OnEnter2DDelegate& onEnter, const OnExit2DDelegate& onExit,
                             const OnStay2DDelegate& onStay) {
    // Binding replaces all three callbacks at once, and an empty argument unbinds its event. Mind
    // the order of the parameters: enter, exit, stay.
    m_onEnter = onEnter;
    m_onExit = onExit;
    m_onStay = onStay;
    SubscribeDispose();
}

void QuilCollider::OnLuaDeleteDelegate() {
    m_onEnter = nullptr;
    m_onExit = nullptr;
    m_onStay = nullptr;
}

void QuilCollider::OnTriggerEnter2D(engine::Collider2D* other) { Forward(m_onEnter, other); }
void QuilCollider::OnTriggerStay2D(engine::Collider2D* other) { Forward(m_onStay, other); }
void QuilCollider::OnTriggerExit2D(engine::Collider2D* other) { Forward(m_onExit, other); }

// ---- QuilDrag ----

void QuilDrag::BindDragEvent(const services::CallBack<float, float>& back_event) {
    // The callback is stored and the teardown subscribed before the listener is looked up, so
    // teardown clears the callback even when the early return below is taken.
    drag_event = back_event;
    SubscribeDispose();
    auto* found = GetComponent<EngineBridge::UI::QuilUIEventListener>();
    listener = engine::Ref<EngineBridge::UI::QuilUIEventListener>(found);
    if (!found || !found->onEventDrag()) {
        engine::Debug::LogError("QuilDrag.BindDragEvent: no QuilUIEventListener on '" + name() + "'; no drags will arrive");
        return;
    }
    // The listener belongs to another component, so the lambda keeps a Ref and checks it in case
    // this one is destroyed first.
    engine::Ref<QuilDrag> self(this);
    found->onEventDrag()->AddListener([self](engine::GameObject* go, PointerEventData* data) {
        if (QuilDrag* q = self.get()) q->Drag(go, data);
    });
}

void QuilDrag::Drag(engine::GameObject*, PointerEventData* data) {
    if (!data) return;
    // Only horizontal movement is reported: a delta of (12, -5) reaches the callback as 12 and 0.
    Forward(drag_event, data->delta.x, 0.0f);
}

// ---- QuilUIDropDownEventListener ----

void QuilUIDropDownEventListener::Awake() {
    auto* dropdown = GetComponent<engine::TMP_Dropdown>();
    _Dropdown = engine::Ref<engine::TMP_Dropdown>(dropdown);
    // Without a dropdown nothing is hooked up; BindOnValueChange still stores its callback, but
    // the dropdown never triggers it.
    if (!dropdown || !dropdown->onValueChanged) {
        engine::Debug::LogError("QuilUIDropDownEventListener: no TMP_Dropdown on '" + name() + "'");
        return;
    }
    engine::Ref<QuilUIDropDownEventListener> self(this);
    // The engine listener is added once, here, and looks up onValueChangeEvent at the time of each
    // change. Rebinding therefore only swaps the callback and adds no listener.
    dropdown->onValueChanged->AddListener([self](int index) {
        if (QuilUIDropDownEventListener* l = self.get()) l->OnValueChangeBack(index);
    });
}

void QuilUIDropDownEventListener::BindOnValueChange(const services::CallBack<int>& call) {
    onValueChangeEvent = call;
    SubscribeDispose();
}

void QuilUIDropDownEventListener::OnValueChangeBack(int index) { Forward(onValueChangeEvent, index); }

// ---- DragItem and RoleDragItem ----

void DragItem::BindDragEvent(const OnBeginDragDelegate& onBeginDrag, const OnDragDelegate& onDrag,
                             const OnEndDragDelegate& onEndDrag, const OnPointerEnterDelegate& onPointerEnter,
                             const OnPointerExitDelegate& onPointerExit) {
    // All five callbacks are replaced together, so a caller that wants to change one has to pass
    // the other four again.
    m_onBeginDragDelegate = onBeginDrag;
    m_onDragDelegate = onDrag;
    m_onEndDragDelegate = onEndDrag;
    m_onPointerEnterDelegate = onPointerEnter;
    m_onPointerExitDelegate = onPointerExit;
    SubscribeDispose();
}

void DragItem::OnLuaDeleteDelegate() {
    m_onBeginDragDelegate = nullptr;
    m_onDragDelegate = nullptr;
    m_onEndDragDelegate = nullptr;
    m_onPointerEnterDelegate = nullptr;
    m_onPointerExitDelegate = nullptr;
}

// The callbacks receive the address of the engine's event data, not a copy, so what they change in
// it is seen by the caller.
void DragItem::OnBeginDrag(PointerEventData& d) { Forward(m_onBeginDragDelegate, &d); }
void DragItem::OnDrag(PointerEventData& d) { Forward(m_onDragDelegate, &d); }
void DragItem::OnEndDrag(PointerEventData& d) { Forward(m_onEndDragDelegate, &d); }
void DragItem::OnPointerEnter(PointerEventData& d) { Forward(m_onPointerEnterDelegate, &d); }
void DragItem::OnPointerExit(PointerEventData& d) { Forward(m_onPointerExitDelegate, &d); }

// Works like DragItem, but takes a click callback in place of pointer enter and exit.
void RoleDragItem::BindDragEvent(const OnBeginDragDelegate& onBeginDrag, const OnDragDelegate& onDrag,
                                 const OnEndDragDelegate& onEndDrag, const OnPointerClickDelegate& onPointerClick) {
    m_onBeginDragDelegate = onBeginDrag;
    m_onDragDelegate = onDrag;
    m_onEndDragDelegate = onEndDrag;
    m_onPointerClickDelegate = onPointerClick;
    SubscribeDispose();
}

void RoleDragItem::OnLuaDeleteDelegate() {
    m_onBeginDragDelegate = nullptr;
    m_onDragDelegate = nullptr;
    m_onEndDragDelegate = nullptr;
    m_onPointerClickDelegate = nullptr;
}

void RoleDragItem::OnBeginDrag(PointerEventData& d) { Forward(m_onBeginDragDelegate, &d); }
void RoleDragItem::OnDrag(PointerEventData& d) { Forward(m_onDragDelegate, &d); }
void RoleDragItem::OnEndDrag(PointerEventData& d) { Forward(m_onEndDragDelegate, &d); }
void RoleDragItem::OnPointerClick(PointerEventData& d) { Forward(m_onPointerClickDelegate, &d); }

// ---- UIEventReceiver ----

void UIEventReceiver::AddListenerToEventTrigger(engine::GameObject* go, int eventType) {
    // The number comes from the caller, so it is checked before the cast to the enum below; values
    // from 0 up to Cancel pass.
    if (eventType < 0 || eventType > static_cast<int>(engine::EventTriggerType::Cancel)) {
        engine::Debug::LogError("UIEventReceiver.AddListenerToEventTrigger: unknown event type " + std::to_string(eventType));
        return;
    }
    if (engine::IsNull(go)) {
        engine::Debug::LogError("UIEventReceiver.AddListenerToEventTrigger: the scene object is missing or destroyed");
        return;
    }
    // The trigger and the receiver are reused when the object already has them, so calls for
    // several event types on one object share both, while each call appends its own entry.
    auto* trigger = SceneObjectExtends::GetOrAddComponent<engine::EventTrigger>(go);
    auto* receiver = SceneObjectExtends::GetOrAddComponent<UIEventReceiver>(go);
    if (!trigger || !receiver) return;
    engine::EventTrigger::Entry entry;
    entry.eventID = static_cast<engine::EventTriggerType>(eventType);
    engine::Ref<UIEventReceiver> target(receiver);
    // The event type is captured because the trigger passes only the event data, and OnEvent has
    // to report which type fired.
    entry.callback->AddListener([target, eventType](engine::BaseEventData* data) {
        if (UIEventReceiver* r = target.get()) r->OnEvent(data, eventType);
    });
    trigger->triggers.push_back(std::move(entry));
}

void UIEventReceiver::OnEvent(engine::BaseEventData* data, int eventType) {
    OnUIEventReceived hook = OnEventReceived;  // the hook may reassign itself
    // One hook serves every receiver, so the instance id is what tells the script which object the
    // event belongs to.
    if (hook && gameObject()) hook(gameObject()->GetInstanceID(), eventType, data);
}

// ---- registration ----

#define HOST_REGISTER_CALLBACK(Name) \
    ENGINE_REGISTER_TYPE(Name, #Name) { engine::RegisterDelegateType(type); }
// Each line registers a delegate type under its own name; a new delegate type used in a bind
// method here needs a line too.
HOST_REGISTER_CALLBACK(OnEnter2DDelegate)
HOST_REGISTER_CALLBACK(OnExit2DDelegate)
HOST_REGISTER_CALLBACK(OnStay2DDelegate)
HOST_REGISTER_CALLBACK(OnBeginDragDelegate)
HOST_REGISTER_CALLBACK(OnDragDelegate)
HOST_REGISTER_CALLBACK(OnEndDragDelegate)
HOST_REGISTER_CALLBACK(OnPointerEnterDelegate)
HOST_REGISTER_CALLBACK(OnPointerExitDelegate)
HOST_REGISTER_CALLBACK(OnPointerClickDelegate)
HOST_REGISTER_CALLBACK(OnUIEventReceived)

ENGINE_REGISTER_TYPE(LuaBridgeComponent, "LuaBridgeComponent") {
    // Registered once on the base: a call through this member pointer is virtual and reaches the
    // override of the concrete component.
    type.Base<engine::Component>().NoConstructor().Method("OnLuaDeleteDelegate", &LuaBridgeComponent::OnLuaDeleteDelegate);
}

ENGINE_REGISTER_TYPE(QuilCollider, "QuilCollider") {
    type.Base<LuaBridgeComponent>()
        .Field("m_onEnter", &QuilCollider::m_onEnter)
        .Field("m_onExit", &QuilCollider::m_onExit)
        .Field("m_onStay", &QuilCollider::m_onStay)
        .Method("BandEvent", &QuilCollider::BandEvent);
}

ENGINE_REGISTER_TYPE(QuilDrag, "QuilDrag") {
    type.Base<LuaBridgeComponent>()
        .Field("drag_event", &QuilDrag::drag_event)
        .Field("listener", &QuilDrag::listener)
        .Method("BindDragEvent", &QuilDrag::BindDragEvent)
        .Method("Drag", &QuilDrag::Drag);
}

ENGINE_REGISTER_TYPE(QuilUIDropDownEventListener, "QuilUIDropDownEventListener") {
    using L = QuilUIDropDownEventListener;
    type.Base<LuaBridgeComponent>()
        .Field("_Dropdown", &L::_Dropdown)
        .Field("onValueChangeEvent", &L::onValueChangeEvent)
        .Method("BindOnValueChange", &L::BindOnValueChange)
        .Method("OnValueChangeBack", &L::OnValueChangeBack);
}

ENGINE_REGISTER_TYPE(DragItem, "DragItem") {
    type.Base<LuaBridgeComponent>()
        .Field("m_onBeginDragDelegate", &DragItem::m_onBeginDragDelegate)
        .Field("m_onDragDelegate", &DragItem::m_onDragDelegate)
        .Field("m_onEndDragDelegate", &DragItem::m_onEndDragDelegate)
        .Field("m_onPointerEnterDelegate", &DragItem::m_onPointerEnterDelegate)
        .Field("m_onPointerExitDelegate", &DragItem::m_onPointerExitDelegate)
        .Method("BindDragEvent", &DragItem::BindDragEvent);
}

ENGINE_REGISTER_TYPE(RoleDragItem, "RoleDragItem") {
    type.Base<LuaBridgeComponent>()
        .Field("m_onBeginDragDelegate", &RoleDragItem::m_onBeginDragDelegate)
        .Field("m_onDragDelegate", &RoleDragItem::m_onDragDelegate)
        .Field("m_onEndDragDelegate", &RoleDragItem::m_onEndDragDelegate)
        .Field("m_onPointerClickDelegate", &RoleDragItem::m_onPointerClickDelegate)
        .Method("BindDragEvent", &RoleDragItem::BindDragEvent);
}

// The base is the plain Component, not LuaBridgeComponent, so OnLuaDeleteDelegate is not available
// on this type.
ENGINE_REGISTER_TYPE(UIEventReceiver, "UIEventReceiver") {
    type.Base<engine::Component>()
        .StaticField("OnEventReceived", &UIEventReceiver::OnEventReceived)
        .StaticMethod("AddListenerToEventTrigger", &UIEventReceiver::AddListenerToEventTrigger)
        .Method("OnEvent", &UIEventReceiver::OnEvent);
}
