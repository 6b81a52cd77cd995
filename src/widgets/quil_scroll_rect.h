// The framework's scroll view: the engine scroll rect, re-publishing its begin-drag, drag and end-drag
// as events of its own, with pull-to-update tips in a scroll rect that scrolls along one axis. A tip
// shows with growing opacity while the content is pulled past its start (head) or end (foot), arms an
// update once the pull passes the threshold, fades after the release, and the armed update is
// reported once the released content comes to rest.
#pragma once

#include <memory>

#include "engine/game_object.h"
#include "engine/routine.h"
#include "engine/serialized_event.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/scroll_rect.h"

class QuilScrollRect : public engine::ScrollRect {
public:
    class QuilScrollRectDragEvent : public engine::SerializedEvent<engine::PointerEventData*> {};
    class QuilScrollRectTipEvent : public engine::SerializedEvent<engine::RectTransform*> {};
    class QuilScrollRectEvent : public engine::SerializedEvent<> {};
    using DragEventPtr = std::shared_ptr<QuilScrollRectDragEvent>;
    using TipEventPtr = std::shared_ptr<QuilScrollRectTipEvent>;
    using EventPtr = std::shared_ptr<QuilScrollRectEvent>;

    QuilScrollRect();

    engine::Ref<engine::RectTransform> _updateHeadTipRT;
    engine::Ref<engine::CanvasGroup> _headTipCG;
    engine::Ref<engine::RectTransform> _updateFootTipRT;
    engine::Ref<engine::CanvasGroup> _footTipCG;
    float TipFadeDuration = 0.5f;
    float TipFadeFPS = 60;
    engine::Vector2 _updateTipApplyThreshold{100, 100};
    engine::Ref<engine::RectTransform> _rt;
    engine::RoutineHandle _headTipRoutine, _footTipRoutine;
    int _endTipX = 0, _endTipY = 0;
    bool _hasHeadTipInit = false, _hasFootTipInit = false;
    bool _hasHeadEventSended = false, _hasFootEventSended = false;
    bool _isKMoving = false;
    bool _dragPlus = false;
    DragEventPtr m_onBeginDragEvent, m_onDragEvent, m_onEndDragEvent;
    TipEventPtr m_onHeadTipStart, m_onFootTipStart;
    TipEventPtr m_onEnableHeadUpdate, m_onEnableFootUpdate;
    EventPtr m_onUpdateHeadEvent, m_onUpdateFootEvent;

    engine::RectTransform* RT() const { return _rt.get(); }
    const DragEventPtr& onBeginDragEvent() const { return m_onBeginDragEvent; }
    void set_onBeginDragEvent(DragEventPtr e) { m_onBeginDragEvent = std::move(e); }
    const DragEventPtr& onDragEvent() const { return m_onDragEvent; }
    void set_onDragEvent(DragEventPtr e) { m_onDragEvent = std::move(e); }
    const DragEventPtr& onEndDragEvent() const { return m_onEndDragEvent; }
    void set_onEndDragEvent(DragEventPtr e) { m_onEndDragEvent = std::move(e); }
    const EventPtr& onUpdateHeadEvent() const { return m_onUpdateHeadEvent; }
    void set_onUpdateHeadEvent(EventPtr e) { m_onUpdateHeadEvent = std::move(e); }
    const EventPtr& onUpdateFootEvent() const { return m_onUpdateFootEvent; }
    void set_onUpdateFootEvent(EventPtr e) { m_onUpdateFootEvent = std::move(e); }
    const TipEventPtr& onHeadTipStartEvent() const { return m_onHeadTipStart; }
    void set_onHeadTipStartEvent(TipEventPtr e) { m_onHeadTipStart = std::move(e); }
    const TipEventPtr& onFootTipStartEvent() const { return m_onFootTipStart; }
    void set_onFootTipStartEvent(TipEventPtr e) { m_onFootTipStart = std::move(e); }
    const TipEventPtr& onEnableHeadUpdateEvent() const { return m_onEnableHeadUpdate; }
    void set_onEnableHeadUpdateEvent(TipEventPtr e) { m_onEnableHeadUpdate = std::move(e); }
    const TipEventPtr& onEnableFootUpdateEvent() const { return m_onEnableFootUpdate; }
    void set_onEnableFootUpdateEvent(TipEventPtr e) { m_onEnableFootUpdate = std::move(e); }

    // Copies the templates given (at the scene root, named like the template); a copy without a
    // rectangle is destroyed. Then the rectangle form with what resulted.
    void setUpdateTip(engine::Vector2 threshold, engine::GameObject* head, engine::GameObject* foot);
    // Takes the tips (either may be absent) and the threshold and sets the tips up.
    void setUpdateTip(engine::Vector2 threshold, engine::RectTransform* head, engine::RectTransform* foot);

    void Awake() override;
    void OnBeginDrag(engine::PointerEventData& eventData) override;
    void OnEndDrag(engine::PointerEventData& eventData) override;
    void OnDrag(engine::PointerEventData& eventData) override;
    void LateUpdate() override;
    void OnDisable() override;

private:
    void SetupTips();
    void StopFades();
    void UpdateTips();
    engine::Routine FadeTip(engine::Ref<engine::CanvasGroup> group, float interval, float rate, bool clearAtOnce);
    template <class E, class... A>
    static void Raise(const std::shared_ptr<E>& e, A... args) {
        if (auto keep = e) keep->Invoke(args...);
    }
};
