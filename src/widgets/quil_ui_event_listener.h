// The gesture listener: turns the engine's pointer events on a UI element into eight gestures
// (click, long press, down, up, over, out, drag, swing). A gesture switched off here goes to the
// nearest ancestor listener that has it on. Time-based gestures come from a polling routine that
// ticks at a fixed real-time rate.
#pragma once

#include <memory>

#include "engine/game_object.h"
#include "engine/routine.h"
#include "engine/serialized_event.h"
#include "engine/ui/events/event_data.h"
#include "engine/ui/ui_behaviour.h"
#include "widgets/quil_ui_component.h"
#include "widgets/quil_ui_event_listener_setting_asset.h"

namespace EngineBridge::UI {

class QuilUIEventListener : public QuilUIComponent,
                            public engine::IPointerDownHandler,
                            public engine::IPointerUpHandler,
                            public engine::IPointerEnterHandler,
                            public engine::IPointerExitHandler,
                            public engine::IPointerClickHandler {
public:
    // The scene object where the gesture began, and the pointer record.
    class QuilUIEventListenerEvent : public engine::SerializedEvent<engine::GameObject*, engine::PointerEventData*> {};
    using EventPtr = std::shared_ptr<QuilUIEventListenerEvent>;

    QuilUIEventListener();

    engine::Ref<QuilUIEventListenerSettingAsset> Setting;
    bool Click = true;
    bool LongPress = false;
    bool Down = false;
    bool Up = false;
    bool Over = false;
    bool Out = false;
    bool Drag = false;
    bool Swing = false;
    EventPtr m_onEventClick, m_onEventLongPress, m_onEventDown, m_onEventUp, m_onEventOver, m_onEventOut,
        m_onEventDrag, m_onEventSwing;

    const EventPtr& onEventClick() const { return m_onEventClick; }
    void set_onEventClick(EventPtr e) { m_onEventClick = std::move(e); }
    const EventPtr& onEventLongPress() const { return m_onEventLongPress; }
    void set_onEventLongPress(EventPtr e) { m_onEventLongPress = std::move(e); }
    const EventPtr& onEventDown() const { return m_onEventDown; }
    void set_onEventDown(EventPtr e) { m_onEventDown = std::move(e); }
    const EventPtr& onEventUp() const { return m_onEventUp; }
    void set_onEventUp(EventPtr e) { m_onEventUp = std::move(e); }
    const EventPtr& onEventOver() const { return m_onEventOver; }
    void set_onEventOver(EventPtr e) { m_onEventOver = std::move(e); }
    const EventPtr& onEventOut() const { return m_onEventOut; }
    void set_onEventOut(EventPtr e) { m_onEventOut = std::move(e); }
    const EventPtr& onEventDrag() const { return m_onEventDrag; }
    void set_onEventDrag(EventPtr e) { m_onEventDrag = std::move(e); }
    const EventPtr& onEventSwing() const { return m_onEventSwing; }
    void set_onEventSwing(EventPtr e) { m_onEventSwing = std::move(e); }

    // Null once that listener is destroyed.
    QuilUIEventListener* parentEventListener() const { return _parentEventListener.get(); }
    void set_parentEventListener(QuilUIEventListener* p) { _parentEventListener = engine::Ref<QuilUIEventListener>(p); }
    // The first listener on the target's ancestors, starting at its parent.
    static QuilUIEventListener* getParentEventListener(engine::Transform* target);

    // Hand one gesture that began on `go` to the ancestor chain starting at `p`.
    void passEventClick(QuilUIEventListener* p, engine::GameObject* go, engine::PointerEventData* eventData);
    void passEventLongPress(QuilUIEventListener* p, engine::GameObject* go, engine::PointerEventData* eventData);
    void passEventDown(QuilUIEventListener* p, engine::GameObject* go, engine::PointerEventData* eventData);
    void passEventUp(QuilUIEventListener* p, engine::GameObject* go, engine::PointerEventData* eventData);
    void passEventOver(QuilUIEventListener* p, engine::GameObject* go, engine::PointerEventData* eventData);
    void passEventOut(QuilUIEventListener* p, engine::GameObject* go, engine::PointerEventData* eventData);
    void passEventDrag(QuilUIEventListener* p, engine::GameObject* go, engine::PointerEventData* eventData);
    void passEventSwing(QuilUIEventListener* p, engine::GameObject* go, engine::PointerEventData* eventData);

    // The polling routine's long-press test, made on demand.
    void DoLongPressAction(engine::PointerEventData* eventData);
    // The pointer-up handling, then the press state cleared.
    void DoEndLongPressAction(engine::PointerEventData* eventData);

    void OnPointerDown(engine::PointerEventData& eventData) override;
    void OnPointerUp(engine::PointerEventData& eventData) override;
    void OnPointerEnter(engine::PointerEventData& eventData) override;
    void OnPointerExit(engine::PointerEventData& eventData) override;
    void OnPointerClick(engine::PointerEventData& eventData) override;

    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
    void OnApplicationFocus(bool focused) override;

    enum class Gesture { Click, LongPress, Down, Up, Over, Out, Drag, Swing };

protected:
    void OnAwake() override;
    bool Initialization() override;

private:
    void Dispatch(Gesture g, engine::PointerEventData* data);
    static void PassOn(Gesture g, QuilUIEventListener* p, engine::GameObject* go, engine::PointerEventData* data);
    const QuilUIEventListenerSettingAsset& Thresholds();
    void StartPolling();
    engine::Routine Poll();
    void Tick();

    engine::Ref<QuilUIEventListener> _parentEventListener;
    std::shared_ptr<engine::WaitForSecondsRealtime> _waitOneFrame;
    double _timeCache = 0;
    bool _isDraged = false;
    bool _isLongPressed = false;
    bool _isDown = false;
    float _downValue = 0;
    // The record of the pressed pointer, shared with the event system, which may drop it on release.
    std::shared_ptr<engine::PointerEventData> _currentEventData;
    engine::RoutineHandle polling_;
};

}  // namespace EngineBridge::UI
