/*
 * Follows the pull past either end of a one-axis scroll rect and turns it into tip opacity and
 * events. During a drag, LateUpdate calls UpdateTips, which sets the alpha of the head or foot tip
 * and records in _endTipX or _endTipY which end was pulled beyond the threshold. OnEndDrag stops
 * that tracking and starts the fades; once the movement has nearly stopped, LateUpdate raises the
 * update event for the recorded end. OnBeginDrag clears this state, so each drag starts afresh.
 */
#include "widgets/quil_scroll_rect.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/log.h"
#include "engine/platform/application.h"
#include "engine/player.h"
#include "engine/reflection/object_template.h"
#include "engine/transform.h"
#include "engine/type_registry.h"

using namespace engine;
using Q = QuilScrollRect;

namespace {
// Registers the same listener methods for each event type. The word template is needed because the
// builder's type depends on E.
template <class E>
void RegisterEvent(TypeBuilder<E>& type) {
    type.template Constructor<>()
        .Method("AddListener", &E::AddListener)
        .Method("RemoveListener", &E::RemoveListener)
        .Method("RemoveAllListeners", &E::RemoveAllListeners)
        .Method("Invoke", &E::Invoke)
        .Method("GetPersistentEventCount", &E::GetPersistentEventCount);
}

// NaN needs its own test, since std::clamp would pass it through to the alpha.
float Clamp01(float v) { return std::isnan(v) ? 0.0f : std::clamp(v, 0.0f, 1.0f); }
// The pull as a fraction of the threshold; a threshold of zero or below shows any pull in full.
float Opacity(float pull, float threshold) { return threshold > 0 ? Clamp01(pull / threshold) : (pull > 0 ? 1.0f : 0.0f); }
}  // namespace

ENGINE_REGISTER_TYPE(Q::QuilScrollRectDragEvent, "QuilScrollRect.QuilScrollRectDragEvent") { RegisterEvent(type); }
ENGINE_REGISTER_TYPE(Q::QuilScrollRectTipEvent, "QuilScrollRect.QuilScrollRectTipEvent") { RegisterEvent(type); }
ENGINE_REGISTER_TYPE(Q::QuilScrollRectEvent, "QuilScrollRect.QuilScrollRectEvent") { RegisterEvent(type); }

ENGINE_REGISTER_TYPE(QuilScrollRect, "QuilScrollRect") {
    type.Base<ScrollRect>()
        .Field("_updateHeadTipRT", &Q::_updateHeadTipRT)
        .Field("_headTipCG", &Q::_headTipCG)
        .Field("_updateFootTipRT", &Q::_updateFootTipRT)
        .Field("_footTipCG", &Q::_footTipCG)
        .Field("TipFadeDuration", &Q::TipFadeDuration)
        .Field("TipFadeFPS", &Q::TipFadeFPS)
        .Field("_updateTipApplyThreshold", &Q::_updateTipApplyThreshold);
    SerializedEventField(type, "m_onBeginDragEvent", &Q::m_onBeginDragEvent);
    SerializedEventField(type, "m_onDragEvent", &Q::m_onDragEvent);
    SerializedEventField(type, "m_onEndDragEvent", &Q::m_onEndDragEvent);
    SerializedEventField(type, "m_onHeadTipStart", &Q::m_onHeadTipStart);
    SerializedEventField(type, "m_onFootTipStart", &Q::m_onFootTipStart);
    SerializedEventField(type, "m_onEnableHeadUpdate", &Q::m_onEnableHeadUpdate);
    SerializedEventField(type, "m_onEnableFootUpdate", &Q::m_onEnableFootUpdate);
    SerializedEventField(type, "m_onUpdateHeadEvent", &Q::m_onUpdateHeadEvent);
    SerializedEventField(type, "m_onUpdateFootEvent", &Q::m_onUpdateFootEvent);
    type.Property("onBeginDragEvent", &Q::onBeginDragEvent, &Q::set_onBeginDragEvent);
    type.Property("onDragEvent", &Q::onDragEvent, &Q::set_onDragEvent);
    type.Property("onEndDragEvent", &Q::onEndDragEvent, &Q::set_onEndDragEvent);
    type.Property("onUpdateHeadEvent", &Q::onUpdateHeadEvent, &Q::set_onUpdateHeadEvent);
    type.Property("onUpdateFootEvent", &Q::onUpdateFootEvent, &Q::set_onUpdateFootEvent);
    type.Property("onHeadTipStartEvent", &Q::onHeadTipStartEvent, &Q::set_onHeadTipStartEvent);
    type.Property("onFootTipStartEvent", &Q::onFootTipStartEvent, &Q::set_onFootTipStartEvent);
    type.Property("onEnableHeadUpdateEvent", &Q::onEnableHeadUpdateEvent, &Q::set_onEnableHeadUpdateEvent);
    type.Property("onEnableFootUpdateEvent", &Q::onEnableFootUpdateEvent, &Q::set_onEnableFootUpdateEvent);
    // setUpdateTip has two overloads, so a cast picks the one meant for each entry.
    type.Property("RT", &Q::RT)
        .Method("setUpdateTip", static_cast<void (Q::*)(Vector2, GameObject*, GameObject*)>(&Q::setUpdateTip))
        .Method("setUpdateTip", static_cast<void (Q::*)(Vector2, RectTransform*, RectTransform*)>(&Q::setUpdateTip));
}

// Each event gets its own object here, so listeners can be added before Awake.
QuilScrollRect::QuilScrollRect()
    : m_onBeginDragEvent(std::make_shared<QuilScrollRectDragEvent>()),
      m_onDragEvent(std::make_shared<QuilScrollRectDragEvent>()),
      m_onEndDragEvent(std::make_shared<QuilScrollRectDragEvent>()),
      m_onHeadTipStart(std::make_shared<QuilScrollRectTipEvent>()),
      m_onFootTipStart(std::make_shared<QuilScrollRectTipEvent>()),
      m_onEnableHeadUpdate(std::make_shared<QuilScrollRectTipEvent>()),
      m_onEnableFootUpdate(std::make_shared<QuilScrollRectTipEvent>()),
      m_onUpdateHeadEvent(std::make_shared<QuilScrollRectEvent>()),
      m_onUpdateFootEvent(std::make_shared<QuilScrollRectEvent>()) {}

// Caches the rect that UpdateTips measures; if the transform is not a RectTransform it stays null
// and UpdateTips does nothing. Tips already assigned to the fields are prepared here without a
// call to setUpdateTip.
void QuilScrollRect::Awake() {
    ScrollRect::Awake();
    _rt = Ref<RectTransform>(dynamic_cast<RectTransform*>(transform()));
    SetupTips();
}

// Works on copies, so the templates stay untouched, and the copies take the templates' names. A
// template that is null or has no RectTransform counts as no tip for its side; if neither side is
// left, the current tips stay.
void QuilScrollRect::setUpdateTip(Vector2 threshold, GameObject* head, GameObject* foot) {
    auto copy = [](GameObject* tmpl) -> RectTransform* {
        if (IsNull(tmpl)) return nullptr;
        GameObject* go = TemplateInstantiator::Instantiate(tmpl, nullptr);
        if (!go) return nullptr;
        go->set_name(tmpl->name());
        auto* rt = dynamic_cast<RectTransform*>(go->transform());
        if (!rt) {
            Debug::LogError("QuilScrollRect: the tip template '" + tmpl->name() + "' has no RectTransform; its copy is destroyed");
            Object::DestroyImmediate(go);
        }
        return rt;
    };
    RectTransform* h = copy(head);
    RectTransform* f = copy(foot);
    if (h || f) setUpdateTip(threshold, h, f);
}

void QuilScrollRect::setUpdateTip(Vector2 threshold, RectTransform* head, RectTransform* foot) {
    // A foot tip alone is taken too: it then works on its own.
    if (IsNull(head) && IsNull(foot)) return;
    // A NaN threshold would make every comparison with the pull false, and an infinite one could
    // never be passed, so the old tips and threshold are kept.
    if (!std::isfinite(threshold.x) || !std::isfinite(threshold.y)) {
        Debug::LogError("QuilScrollRect '" + name() + "': a non-finite tip threshold is refused");
        return;
    }
    _updateHeadTipRT = Ref<RectTransform>(head);
    _updateFootTipRT = Ref<RectTransform>(foot);
    _updateTipApplyThreshold = threshold;
    SetupTips();
}

void QuilScrollRect::SetupTips() {
    // Without content there is nothing to pull, so the tips are left as they are.
    if (!content()) return;
    Transform* own = transform();
    auto setup = [&](const Ref<RectTransform>& tip, Ref<CanvasGroup>& group) {
        RectTransform* rt = tip.get();
        if (!rt || !rt->gameObject()) return;
        GameObject* go = rt->gameObject();
        CanvasGroup* cg = go->GetComponent<CanvasGroup>();
        if (!cg) cg = go->AddComponent<CanvasGroup>();
        group = Ref<CanvasGroup>(cg);
        // A transform cannot be its own parent, hence the test. As first sibling the tip is drawn
        // before the other children and so lies behind them.
        if (own && rt != own) {
            rt->SetParent(own, false);
            rt->SetAsFirstSibling();
        }
        // Hidden only while playing, so a tip stays visible when it is edited.
        if (cg && Application::isPlaying()) cg->set_alpha(0);
    };
    setup(_updateHeadTipRT, _headTipCG);
    setup(_updateFootTipRT, _footTipCG);
}

// The handles are emptied so that a finished or stopped fade is not stopped again. A fade left
// running would fight UpdateTips over the alpha.
void QuilScrollRect::StopFades() {
    StopCoroutine(_headTipRoutine);
    StopCoroutine(_footTipRoutine);
    _headTipRoutine = _footTipRoutine = RoutineHandle();
}

void QuilScrollRect::OnBeginDrag(PointerEventData& eventData) {
    ScrollRect::OnBeginDrag(eventData);
    // These flags let each tip event go out once per drag, even though UpdateTips runs every
    // frame.
    _hasHeadTipInit = _hasFootTipInit = _hasHeadEventSended = _hasFootEventSended = false;
    _endTipX = _endTipY = 0;
    StopFades();
    // Cancels an update event still waiting from the previous drag, if its movement had not yet
    // settled.
    _isKMoving = false;
    _dragPlus = true;
    Raise(m_onBeginDragEvent, &eventData);
}

void QuilScrollRect::OnDrag(PointerEventData& eventData) {
    ScrollRect::OnDrag(eventData);
    Raise(m_onDragEvent, &eventData);
}

void QuilScrollRect::OnEndDrag(PointerEventData& eventData) {
    // Holds the object until the method ends, since a listener may destroy it.
    auto keep = shared_from_this();
    ScrollRect::OnEndDrag(eventData);
    // From here LateUpdate waits for the movement to settle, and UpdateTips no longer changes the
    // recorded end.
    _isKMoving = true;
    _dragPlus = false;
    // A fade rate or step rate that is not positive would never end: clear at once, step every frame.
    const bool clearAtOnce = !(TipFadeDuration > 0);
    // Alpha lost per second: a duration of 0.5 gives 2. The interval is the time between steps, so
    // 20 steps per second gives 0.05.
    const float rate = clearAtOnce ? 0.0f : 1.0f / TipFadeDuration;
    const float interval = TipFadeFPS > 0 ? 1.0f / TipFadeFPS : 0.0f;
    if (_headTipCG) _headTipRoutine = StartCoroutine(FadeTip(_headTipCG, interval, rate, clearAtOnce));
    if (_footTipCG) _footTipRoutine = StartCoroutine(FadeTip(_footTipCG, interval, rate, clearAtOnce));
    Raise(m_onEndDragEvent, &eventData);
}

// Clearing _isKMoving keeps a scroll rect that is enabled again from raising an update event for a
// drag made before it was disabled.
void QuilScrollRect::OnDisable() {
    StopFades();
    _dragPlus = _isKMoving = false;
    ScrollRect::OnDisable();
}

// Lowers alpha from its current value, so a half-visible tip is gone in half the duration. Time is
// added up until the interval is reached and the whole sum is used, which keeps the speed
// independent of the frame rate. At rate 2 and interval 0.05, frames of 0.016 reach 0.064 on the
// fourth, and alpha drops by 0.128.
Routine QuilScrollRect::FadeTip(Ref<CanvasGroup> group, float interval, float rate, bool clearAtOnce) {
    static const auto endOfFrame = std::make_shared<WaitForEndOfFrame>();
    float t = 0;
    for (;;) {
        CanvasGroup* g = group.get();
        // Tested again after each wait, because the tip may have been destroyed between frames.
        if (!g) co_return;
        if (clearAtOnce) {
            g->set_alpha(0);
            co_return;
        }
        t += Time::deltaTime();
        if (t >= interval) {
            g->set_alpha(g->alpha() - t * rate);
            t = 0;
            if (g->alpha() <= 0) co_return;
        }
        co_await endOfFrame;
    }
}

void QuilScrollRect::LateUpdate() {
    // Kept through the events: a listener may destroy the scroll rect.
    auto keep = shared_from_this();
    ScrollRect::LateUpdate();
    // The base call and UpdateTips can both run listeners, so the object is tested after each
    // before its state is used.
    if (IsDestroyed()) return;
    UpdateTips();
    if (IsDestroyed()) return;
    // Cleared before the events so that they go out once per drag, whatever the listeners do.
    // UpdateTips writes only the scrolling axis: -1 stands for the head and 1 for the foot.
    if (_isKMoving && velocity().magnitude() <= 0.15f) {
        _isKMoving = false;
        if (_endTipX == 1) Raise(m_onUpdateFootEvent);
        if (_endTipX == -1) Raise(m_onUpdateHeadEvent);
        if (_endTipY == 1) Raise(m_onUpdateFootEvent);
        if (_endTipY == -1) Raise(m_onUpdateHeadEvent);
    }
}

void QuilScrollRect::UpdateTips() {
    RectTransform* c = content();
    RectTransform* own = _rt.get();
    // With both axes on, or both off, there is no single start and end, so tips work only for one
    // scrolling direction.
    if (!_dragPlus || horizontal == vertical || !c || !own) return;
    const Vector2 p = c->anchoredPosition();
    const int axis = horizontal ? 0 : 1;
    const float V = axis == 0 ? own->rect().width : own->rect().height;
    const float C = axis == 0 ? c->rect().width : c->rect().height;
    const float T = _updateTipApplyThreshold[axis];
    RectTransform* head = _updateHeadTipRT.get();
    RectTransform* foot = _updateFootTipRT.get();
    // Head side: past the start (right for horizontal, down for vertical); foot side: past the end.
    const float headPull = axis == 0 ? p.x : -p.y;
    // The far limit is the content length minus the view length: with 1000 and 600, a vertical
    // position of 450 is 50 past the limit of 400, and a threshold of 100 shows the foot tip at
    // half opacity.
    const float footPull = axis == 0 ? (V - C) - p.x : p.y - (C - V);
    int& endTip = axis == 0 ? _endTipX : _endTipY;
    if (headPull > 0) {
        if (CanvasGroup* cg = _headTipCG.get()) {
            cg->set_alpha(Opacity(headPull, T));
            if (!_hasHeadTipInit) {
                _hasHeadTipInit = true;
                Raise(m_onHeadTipStart, head);
            }
        }
        // A pull equal to the threshold is not enough. The end is recorded even without a tip, so
        // the final update event still comes; only the enable event needs the tip's CanvasGroup.
        if (headPull > T) {
            endTip = -1;
            if (_headTipCG && !_hasHeadEventSended) {
                _hasHeadEventSended = true;
                Raise(m_onEnableHeadUpdate, head);
            }
        }
    } else if (footPull > 0) {
        if (CanvasGroup* cg = _footTipCG.get()) {
            cg->set_alpha(Opacity(footPull, T));
            if (!_hasFootTipInit) {
                _hasFootTipInit = true;
                Raise(m_onFootTipStart, foot);
            }
        }
        // The last end pulled past the threshold wins, and easing back before release does not
        // clear it.
        if (footPull > T) {
            endTip = 1;
            if (_footTipCG && !_hasFootEventSended) {
                _hasFootEventSended = true;
                Raise(m_onEnableFootUpdate, foot);
            }
        }
    }
}
