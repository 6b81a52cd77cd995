/*
 * Pointer callbacks record a press in shared state (the held record, the down flag, the
 * milliseconds gathered), and a coroutine reads that state at intervals to raise drag and long
 * press; the other gestures are raised straight from the callbacks. Each gesture leaves through
 * Dispatch, which raises the listener's own event if its switch is on and otherwise walks the
 * parent chain. Subscribers may destroy the listener, so the entry points hold a shared pointer to
 * it while they run. Release and click judge the time gathered since the last press, so a press
 * has to come first.
 */
#include "widgets/quil_ui_event_listener.h"

#include <cmath>

#include "engine/log.h"
#include "engine/player.h"
#include "engine/transform.h"
#include "engine/type_registry.h"

namespace EngineBridge::UI {

using Listener = QuilUIEventListener;
using engine::GameObject;
using engine::PointerEventData;

ENGINE_REGISTER_TYPE(QuilUIEventListener::QuilUIEventListenerEvent,
                     "EngineBridge.UI.QuilUIEventListener.QuilUIEventListenerEvent") {
    using Event = QuilUIEventListener::QuilUIEventListenerEvent;
    type.Constructor<>()
        .Method("Invoke", &Event::Invoke)
        .Method("RemoveAllListeners", &Event::RemoveAllListeners)
        .Method("GetPersistentEventCount", &Event::GetPersistentEventCount)
        .Method("GetPersistentMethodName", &Event::GetPersistentMethodName);
}

ENGINE_REGISTER_TYPE(QuilUIEventListener, "EngineBridge.UI.QuilUIEventListener") {
    type.Base<QuilUIComponent>()
        .Field("Setting", &Listener::Setting)
        .Field("Click", &Listener::Click)
        .Field("LongPress", &Listener::LongPress)
        .Field("Down", &Listener::Down)
        .Field("Up", &Listener::Up)
        .Field("Over", &Listener::Over)
        .Field("Out", &Listener::Out)
        .Field("Drag", &Listener::Drag)
        .Field("Swing", &Listener::Swing);
    engine::SerializedEventField(type, "m_onEventClick", &Listener::m_onEventClick);
    engine::SerializedEventField(type, "m_onEventLongPress", &Listener::m_onEventLongPress);
    engine::SerializedEventField(type, "m_onEventDown", &Listener::m_onEventDown);
    engine::SerializedEventField(type, "m_onEventUp", &Listener::m_onEventUp);
    engine::SerializedEventField(type, "m_onEventOver", &Listener::m_onEventOver);
    engine::SerializedEventField(type, "m_onEventOut", &Listener::m_onEventOut);
    engine::SerializedEventField(type, "m_onEventDrag", &Listener::m_onEventDrag);
    engine::SerializedEventField(type, "m_onEventSwing", &Listener::m_onEventSwing);
    type.Property("onEventClick", &Listener::onEventClick, &Listener::set_onEventClick)
        .Property("onEventLongPress", &Listener::onEventLongPress, &Listener::set_onEventLongPress)
        .Property("onEventDown", &Listener::onEventDown, &Listener::set_onEventDown)
        .Property("onEventUp", &Listener::onEventUp, &Listener::set_onEventUp)
        .Property("onEventOver", &Listener::onEventOver, &Listener::set_onEventOver)
        .Property("onEventOut", &Listener::onEventOut, &Listener::set_onEventOut)
        .Property("onEventDrag", &Listener::onEventDrag, &Listener::set_onEventDrag)
        .Property("onEventSwing", &Listener::onEventSwing, &Listener::set_onEventSwing)
        .Property("parentEventListener", &Listener::parentEventListener, &Listener::set_parentEventListener)
        .StaticMethod("getParentEventListener", &Listener::getParentEventListener)
        .Method("passEventClick", &Listener::passEventClick)
        .Method("passEventLongPress", &Listener::passEventLongPress)
        .Method("passEventDown", &Listener::passEventDown)
        .Method("passEventUp", &Listener::passEventUp)
        .Method("passEventOver", &Listener::passEventOver)
        .Method("passEventOut", &Listener::passEventOut)
        .Method("passEventDrag", &Listener::passEventDrag)
        .Method("passEventSwing", &Listener::passEventSwing)
        .Method("DoLongPressAction", &Listener::DoLongPressAction)
        .Method("DoEndLongPressAction", &Listener::DoEndLongPressAction);
}

namespace {

// Pairs a gesture's switch with its event as member pointers, so the same code can serve each
// gesture on this listener or on an ancestor.
struct Slot {
    bool Listener::*on;
    Listener::EventPtr Listener::*event;
};

// Indexed by Listener::Gesture.
constexpr Slot kSlots[] = {
    {&Listener::Click, &Listener::m_onEventClick}, {&Listener::LongPress, &Listener::m_onEventLongPress},
    {&Listener::Down, &Listener::m_onEventDown},   {&Listener::Up, &Listener::m_onEventUp},
    {&Listener::Over, &Listener::m_onEventOver},   {&Listener::Out, &Listener::m_onEventOut},
    {&Listener::Drag, &Listener::m_onEventDrag},   {&Listener::Swing, &Listener::m_onEventSwing},
};

// In range only while kSlots has one entry per enumerator in the same order; a new gesture needs
// both.
const Slot& SlotOf(Listener::Gesture g) { return kSlots[static_cast<int>(g)]; }

// Straight line from the press point to the present position, not the path travelled: a pointer
// that moves 50 away and returns reads 0.
float Distance(const PointerEventData& d) { return (d.position - d.pressPosition).magnitude(); }

// Keeps a listener alive through a handler whose subscribers may destroy it.
std::shared_ptr<engine::Object> Keep(engine::Object* o) { return o->shared_from_this(); }

}  // namespace

// The events exist from construction, so subscribers can attach before Awake; OnAwake fills in
// those that are null by then.
QuilUIEventListener::QuilUIEventListener()
    : m_onEventClick(std::make_shared<QuilUIEventListenerEvent>()),
      m_onEventLongPress(std::make_shared<QuilUIEventListenerEvent>()),
      m_onEventDown(std::make_shared<QuilUIEventListenerEvent>()),
      m_onEventUp(std::make_shared<QuilUIEventListenerEvent>()),
      m_onEventOver(std::make_shared<QuilUIEventListenerEvent>()),
      m_onEventOut(std::make_shared<QuilUIEventListenerEvent>()),
      m_onEventDrag(std::make_shared<QuilUIEventListenerEvent>()),
      m_onEventSwing(std::make_shared<QuilUIEventListenerEvent>()) {}

// Stops at the first listener found, whatever its switches say. PassOn tests the switches at
// delivery, so flipping one at run time needs no new search.
QuilUIEventListener* QuilUIEventListener::getParentEventListener(engine::Transform* target) {
    if (!target) return nullptr;
    for (engine::Transform* t = target->parent(); t; t = t->parent())
        if (auto* l = t->gameObject()->GetComponent<QuilUIEventListener>()) return l;
    return nullptr;
}

// The first listener with the gesture on ends the walk, even if its event is null. `go` stays the
// origin of the gesture all the way up. When no listener has it on, the gesture is dropped.
void QuilUIEventListener::PassOn(Gesture g, QuilUIEventListener* p, GameObject* go, PointerEventData* data) {
    const Slot& slot = SlotOf(g);
    // A chain set by hand may loop; a lap back to a marked listener ends it (marks double apart).
    const QuilUIEventListener* mark = nullptr;
    // `lap` is how many steps pass before the mark moves; doubling it makes it outgrow a loop of
    // whatever length, without a list of visited listeners. With A and B as each other's parents
    // and both off, A is marked, B is passed, and the return to A ends the walk.
    size_t steps = 0, lap = 1;
    while (p && !p->IsDestroyed()) {
        if (p->*slot.on) {
            EventPtr ev = p->*slot.event;
            if (ev) ev->Invoke(go, data);
            return;
        }
        // Tested before the mark can move, since a listener just marked would match itself.
        if (p == mark) {
            engine::Debug::LogError("QuilUIEventListener: the parent listeners of '" + p->name() + "' form a loop");
            return;
        }
        if (++steps == lap) {
            mark = p;
            lap *= 2;
            steps = 0;
        }
        p = p->parentEventListener();
    }
}

// These wrappers ignore the switches of the listener they are called on; the walk begins at `p`.
void QuilUIEventListener::passEventClick(QuilUIEventListener* p, GameObject* go, PointerEventData* d) { PassOn(Gesture::Click, p, go, d); }
void QuilUIEventListener::passEventLongPress(QuilUIEventListener* p, GameObject* go, PointerEventData* d) { PassOn(Gesture::LongPress, p, go, d); }
void QuilUIEventListener::passEventDown(QuilUIEventListener* p, GameObject* go, PointerEventData* d) { PassOn(Gesture::Down, p, go, d); }
void QuilUIEventListener::passEventUp(QuilUIEventListener* p, GameObject* go, PointerEventData* d) { PassOn(Gesture::Up, p, go, d); }
void QuilUIEventListener::passEventOver(QuilUIEventListener* p, GameObject* go, PointerEventData* d) { PassOn(Gesture::Over, p, go, d); }
void QuilUIEventListener::passEventOut(QuilUIEventListener* p, GameObject* go, PointerEventData* d) { PassOn(Gesture::Out, p, go, d); }
void QuilUIEventListener::passEventDrag(QuilUIEventListener* p, GameObject* go, PointerEventData* d) { PassOn(Gesture::Drag, p, go, d); }
void QuilUIEventListener::passEventSwing(QuilUIEventListener* p, GameObject* go, PointerEventData* d) { PassOn(Gesture::Swing, p, go, d); }

void QuilUIEventListener::Dispatch(Gesture g, PointerEventData* data) {
    // Also covers a second dispatch within one tick, when a drag subscriber has destroyed the
    // listener before the long press is raised.
    if (IsDestroyed() || !gameObject()) return;
    const Slot& slot = SlotOf(g);
    if (this->*slot.on) {
        // The copy keeps the event object alive while it runs, even if a subscriber replaces it or
        // destroys the listener, which resets the member.
        EventPtr ev = this->*slot.event;
        if (ev) ev->Invoke(gameObject(), data);
    } else {
        PassOn(g, parentEventListener(), gameObject(), data);
    }
}

const QuilUIEventListenerSettingAsset& QuilUIEventListener::Thresholds() {
    // A setting removed after the set-up reads as the shared default rather than as nothing.
    if (QuilUIEventListenerSettingAsset* s = Setting.get()) return *s;
    return *QuilUIEventListenerSettingAsset::Default();
}

void QuilUIEventListener::OnAwake() {
    for (auto member : {&Listener::m_onEventClick, &Listener::m_onEventDown, &Listener::m_onEventDrag,
                        &Listener::m_onEventLongPress, &Listener::m_onEventOut, &Listener::m_onEventOver,
                        &Listener::m_onEventSwing, &Listener::m_onEventUp})
        if (!(this->*member)) this->*member = std::make_shared<QuilUIEventListenerEvent>();
}

// Looks the parent up once, replacing one assigned before Start; after a move in the hierarchy the
// link must be set again. The base version is not called, so the component is not marked dirty
// here.
bool QuilUIEventListener::Initialization() {
    if (!Setting) Setting = engine::Ref<QuilUIEventListenerSettingAsset>(QuilUIEventListenerSettingAsset::Default());
    _parentEventListener = engine::Ref<QuilUIEventListener>(getParentEventListener(transform()));
    StartPolling();
    return true;
}

void QuilUIEventListener::StartPolling() {
    // One routine at a time, however often the listener is enabled.
    if (!polling_.IsRunning()) polling_ = StartCoroutine(Poll());
}

engine::Routine QuilUIEventListener::Poll() {
    // The wait object is built once and kept across disabling and enabling, so a later change of
    // FPS does not alter the rate.
    if (!_waitOneFrame) {
        float fps = Thresholds().FPS;
        // Written as a negated test so that NaN, like zero and negatives, falls back to 60, a wait
        // of about 0.0167 s.
        if (!(fps > 0)) fps = 60;
        _waitOneFrame = std::make_shared<engine::WaitForSecondsRealtime>(1.0f / fps);
    }
    for (;;) {
        {
            // The scope closes before the co_await: a pointer held across the wait would keep the
            // listener alive from within its own routine. The destroyed check sits inside, while
            // the object is still held.
            auto keep = Keep(this);
            Tick();
            if (IsDestroyed()) co_return;
        }
        co_await _waitOneFrame;
    }
}

void QuilUIEventListener::Tick() {
    if (!_isDown || !_currentEventData) return;
    double now = engine::Time::realtimeSinceStartup();
    // Adds the real time since the last tick in milliseconds, so a late tick loses nothing: ticks
    // at 10.000 s and 10.020 s add 20. The value moves only on ticks, so a press released before
    // the first one reads 0.
    _downValue += static_cast<float>((now - _timeCache) * 1000.0);
    _timeCache = now;
    const QuilUIEventListenerSettingAsset& s = Thresholds();
    // A second owner for the record, because a subscriber that destroys the listener resets
    // `_currentEventData` during the dispatch.
    std::shared_ptr<PointerEventData> held = _currentEventData;
    PointerEventData* data = held.get();
    // Once past the threshold the press stays a drag, even if the pointer comes back, and Drag is
    // raised on each tick whether or not the pointer moved.
    if (Distance(*data) > s.ClickDistanceThreshold || _isDraged) {
        _isDraged = true;
        Dispatch(Gesture::Drag, data);
    }
    // Thresholds are read afresh, not through `s`, since a drag subscriber may have replaced or
    // destroyed the setting it refers to.
    if (_downValue > Thresholds().LongPressTimeThreshold && !_isLongPressed) {
        // Raised even when the pointer is too far away: distance is judged once, when the time
        // runs out, and moving back later does not bring a long press.
        _isLongPressed = true;
        if (Distance(*data) < Thresholds().LongPressDistanceThreshold) Dispatch(Gesture::LongPress, data);
    }
}

void QuilUIEventListener::DoLongPressAction(PointerEventData* eventData) {
    if (!eventData || _isLongPressed) return;
    auto keep = Keep(this);
    // Shares the flag with the polling, so one press gives at most one long press. The caller
    // decides the moment; no time is tested here.
    _isLongPressed = true;
    if (Distance(*eventData) < Thresholds().LongPressDistanceThreshold) Dispatch(Gesture::LongPress, eventData);
}

void QuilUIEventListener::DoEndLongPressAction(PointerEventData* eventData) {
    if (!eventData) return;
    auto keep = Keep(this);
    // Must run before the clearing below, because the swing test in it reads `_downValue`.
    OnPointerUp(*eventData);
    _isDraged = false;
    _isLongPressed = false;
    _downValue = 0;
}

void QuilUIEventListener::OnPointerDown(PointerEventData& eventData) {
    auto keep = Keep(this);
    // Ticks read the record after this call has returned, so ownership is shared where the record
    // has an owner.
    _currentEventData = std::static_pointer_cast<PointerEventData>(eventData.weak_from_this().lock());
    // A record no shared pointer owns stays its caller's to keep alive.
    if (!_currentEventData) _currentEventData = std::shared_ptr<PointerEventData>(std::shared_ptr<void>(), &eventData);
    _downValue = 0;
    _isDraged = false;
    _isLongPressed = false;
    _isDown = true;
    // Makes the first tick count from this press and not from the last tick of an earlier one.
    _timeCache = engine::Time::realtimeSinceStartup();
    // Comes after the state is set: if a subscriber disables the listener, OnDisable's clearing of
    // `_isDown` has to stand.
    Dispatch(Gesture::Down, &eventData);
}

void QuilUIEventListener::OnPointerUp(PointerEventData& eventData) {
    auto keep = Keep(this);
    // Stops the ticks from adding time, but `_downValue` is kept for the swing test below and for
    // OnPointerClick.
    _isDown = false;
    Dispatch(Gesture::Up, &eventData);
    if (IsDestroyed()) return;
    // A swing is far and quick, both strictly: with limits of, say, 50 and 200 ms, moving 80 in
    // 120 ms counts, while 80 in 200 ms does not.
    if (Distance(eventData) > Thresholds().SwingDistanceThreshold && _downValue < Thresholds().SwingTimeThreshold)
        Dispatch(Gesture::Swing, &eventData);
}

void QuilUIEventListener::OnPointerClick(PointerEventData& eventData) {
    auto keep = Keep(this);
    // Both limits are strict. At exactly the click distance a press is neither a click nor, by the
    // test in Tick, the start of a drag.
    if (_downValue < Thresholds().ClickTimeThreshold && Distance(eventData) < Thresholds().ClickDistanceThreshold)
        Dispatch(Gesture::Click, &eventData);
}

void QuilUIEventListener::OnPointerEnter(PointerEventData& eventData) {
    auto keep = Keep(this);
    Dispatch(Gesture::Over, &eventData);
}

void QuilUIEventListener::OnPointerExit(PointerEventData& eventData) {
    auto keep = Keep(this);
    Dispatch(Gesture::Out, &eventData);
}

void QuilUIEventListener::OnEnable() {
    QuilUIComponent::OnEnable();
    // Before the first Start this does nothing, as Initialization starts the routine; it serves
    // later enables, after OnDisable has stopped it.
    if (_isInit) StartPolling();
}

void QuilUIEventListener::OnDisable() {
    QuilUIComponent::OnDisable();
    // The press is forgotten without an Up gesture, so enabling the listener again does not resume
    // it.
    _isDown = false;
    StopCoroutine(polling_);
}

void QuilUIEventListener::OnApplicationFocus(bool focused) {
    // Regaining focus ends a drag in progress without raising Up; a press that has not become a
    // drag goes on.
    if (focused && _isDraged) _isDown = false;
}

void QuilUIEventListener::OnDestroy() {
    QuilUIComponent::OnDestroy();
    for (auto member : {&Listener::m_onEventSwing, &Listener::m_onEventDrag, &Listener::m_onEventOver,
                        &Listener::m_onEventOut, &Listener::m_onEventClick, &Listener::m_onEventLongPress,
                        &Listener::m_onEventDown, &Listener::m_onEventUp}) {
        // Subscribers are removed before the pointer is dropped, because other holders of the same
        // event would otherwise keep them attached.
        if (EventPtr& ev = this->*member) ev->RemoveAllListeners();
        (this->*member).reset();
    }
    _currentEventData.reset();
}

}  // namespace EngineBridge::UI
