#include "lists/scroll_helpers.h"

#include <algorithm>
#include <cmath>

#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/player.h"
#include "engine/reflection/object_template.h"
#include "engine/tween/dotween.h"
#include "engine/type_registry.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/toggle.h"
#include "widgets/quil_scroll_rect.h"

using engine::PointerEventData;
using engine::RectTransform;
using engine::Ref;
using engine::Vector2;
using engine::Vector3;

ENGINE_REGISTER_TYPE(CarouselUI, "CarouselUI") {
    type.Base<engine::Component>()
        .Field("speed", &CarouselUI::speed)
        .Field("scrollRect", &CarouselUI::scrollRect)
        .Field("toggles", &CarouselUI::toggles)
        .Field("items", &CarouselUI::items)
        .Field("widthItem", &CarouselUI::widthItem)
        .Field("bMove", &CarouselUI::bMove)
        .Field("endTarget", &CarouselUI::endTarget)
        .Field("currentIndex", &CarouselUI::currentIndex)
        .Method("InitItem", &CarouselUI::InitItem);
}

ENGINE_REGISTER_ENUM(TouchType, "TouchType") {
    type.Value("Click", TouchType::Click).Value("Move", TouchType::Move).Value("Scale", TouchType::Scale);
}

ENGINE_REGISTER_TYPE(ScrollView, "ScrollView") {
    type.Base<engine::ScrollRect>()
        .Field("touchType", &ScrollView::touchType)
        .Field("screenPoint", &ScrollView::screenPoint)
        .Field("maxScale", &ScrollView::maxScale)
        .Field("scaleZoom", &ScrollView::scaleZoom)
        .Field("ScaleFactor", &ScrollView::ScaleFactor)
        .Field("OnClickCallBack", &ScrollView::OnClickCallBack)
        .Field("OnScaleCallBack", &ScrollView::OnScaleCallBack)
        .Property("TouchType", [](ScrollView* v) { return v->touchType; });
}

ENGINE_REGISTER_TYPE(ScrollViewNevigation, "ScrollViewNevigation") {
    using N = ScrollViewNevigation;
    type.Base<engine::Component>()
        .StaticField("instance", &N::instance)
        .Field("scrollRect", &N::scrollRect)
        .Field("viewport", &N::viewport)
        .Field("content", &N::content)
        .Method("Nevigate", &N::Nevigate)
        .Method("Init", &N::Init)
        .StaticMethod("ConvertLocalPosToWorldPos", &N::ConvertLocalPosToWorldPos);
}

ENGINE_REGISTER_TYPE(ScrollViewOffset, "ScrollViewOffset") {
    type.Base<engine::Component>()
        .Field("Rect", &ScrollViewOffset::Rect)
        .Field("Scale", &ScrollViewOffset::Scale)
        .Field("RTransform", &ScrollViewOffset::RTransform)
        .Field("startX", &ScrollViewOffset::startX)
        .Field("startL", &ScrollViewOffset::startL);
}

ENGINE_REGISTER_TYPE(ScrollViewOffsetY, "ScrollViewOffsetY") {
    type.Base<ScrollViewOffset>().Property(
        "startY", [](ScrollViewOffsetY* o) { return o->startX; }, [](ScrollViewOffsetY* o, float v) { o->startX = v; });
}

ENGINE_REGISTER_TYPE(ScrollItemEvent, "ScrollItemEvent") {
    type.Base<engine::Component>().Field("Scroll", &ScrollItemEvent::Scroll);
}

// --- CarouselUI --------------------------------------------------------------------------------

void CarouselUI::Awake() {
    engine::Transform* child = transform()->Find("Scroll");
    QuilScrollRect* s = child ? child->gameObject()->GetComponent<QuilScrollRect>() : nullptr;
    scrollRect = Ref<QuilScrollRect>(s);
    if (!s) return;
    Ref<CarouselUI> self(this);
    endDrag_ = Delegate<void(PointerEventData*)>([self](PointerEventData*) { if (auto* c = self.get()) c->OnEndDrag(); });
    beginDrag_ = Delegate<void(PointerEventData*)>([self](PointerEventData*) { if (auto* c = self.get()) c->OnBeginDrag(); });
    valueChanged_ = Delegate<void(Vector2)>([self](Vector2) { if (auto* c = self.get()) c->OnValueChanged(); });
    using Event = QuilScrollRect::QuilScrollRectDragEvent;
    if (!s->m_onEndDragEvent) s->m_onEndDragEvent = std::make_shared<Event>();
    if (!s->m_onBeginDragEvent) s->m_onBeginDragEvent = std::make_shared<Event>();
    if (!s->onValueChanged) s->onValueChanged = std::make_shared<engine::ScrollRect::ScrollRectEvent>();
    s->m_onEndDragEvent->AddListener(endDrag_);
    s->m_onBeginDragEvent->AddListener(beginDrag_);
    s->onValueChanged->AddListener(valueChanged_);
}

void CarouselUI::OnDestroy() {
    QuilScrollRect* s = scrollRect.get();
    if (!s) return;
    if (s->m_onEndDragEvent) s->m_onEndDragEvent->RemoveListener(endDrag_);
    if (s->m_onBeginDragEvent) s->m_onBeginDragEvent->RemoveListener(beginDrag_);
    if (s->onValueChanged) s->onValueChanged->RemoveListener(valueChanged_);
}

void CarouselUI::InitItem(const std::vector<RectTransform*>& pages) {
    std::vector<RectTransform*> live;
    for (RectTransform* p : pages)
        if (p) live.push_back(p);
    QuilScrollRect* s = scrollRect.get();
    RectTransform* content = s ? s->content() : nullptr;
    if (live.empty()) {
        engine::Debug::LogError("没有数据");
        return;
    }
    if (!content) {
        engine::Debug::LogError(name() + ": the carousel has no scroll content");
        return;
    }
    items.clear();
    for (RectTransform* p : live) items.emplace_back(p);
    const auto n = static_cast<float>(live.size());
    for (RectTransform* p : live) p->SetParent(content, true);
    widthItem = content->sizeDelta().x;
    content->set_sizeDelta({widthItem * n, content->sizeDelta().y});
    const float width = content->sizeDelta().x;
    for (size_t i = 0; i < live.size(); ++i)
        live[i]->set_anchoredPosition({widthItem * static_cast<float>(i) - (width - widthItem) / 2, 0});
    toggles.clear();
    engine::Transform* tmplT = transform()->Find("Toggles/toggleItem");
    auto* tmpl = tmplT ? tmplT->gameObject()->GetComponent<engine::Toggle>() : nullptr;
    if (tmpl) {
        toggles.emplace_back(tmpl);
        for (size_t i = 1; i < live.size(); ++i) {
            engine::GameObject* go = engine::TemplateInstantiator::Instantiate(tmpl->gameObject(), tmplT->parent());
            if (auto* t = go ? go->GetComponent<engine::Toggle>() : nullptr) toggles.emplace_back(t);
        }
        tmpl->set_isOn(true);
    }
}

void CarouselUI::OnValueChanged() {
    QuilScrollRect* s = scrollRect.get();
    if (items.empty() || !s) return;
    const float x = s->transform()->position().x;
    int best = 0;
    float bestDist = 0;
    for (size_t i = 0; i < items.size(); ++i) {
        RectTransform* p = items[i].get();
        if (!p) continue;
        const float d = std::fabs(p->position().x - x);
        if (i == 0 || d < bestDist) best = static_cast<int>(i), bestDist = d;
    }
    currentIndex = std::clamp(best, 0, static_cast<int>(items.size()) - 1);
    if (currentIndex < static_cast<int>(toggles.size()))
        if (engine::Toggle* t = toggles[static_cast<size_t>(currentIndex)].get()) t->set_isOn(true);
}

void CarouselUI::OnEndDrag() {
    endTarget = -widthItem * (static_cast<float>(currentIndex) + 0.5f);
    bMove = true;
}

void CarouselUI::Update() {
    if (!bMove) return;
    QuilScrollRect* s = scrollRect.get();
    RectTransform* content = s ? s->content() : nullptr;
    if (!content || !std::isfinite(endTarget)) {
        bMove = false;
        return;
    }
    const float step = speed * engine::Time::deltaTime();
    const float x = content->anchoredPosition().x;
    const bool right = endTarget > x;
    const float next = right ? x + step : x - step;
    if (right ? next >= endTarget : next <= endTarget) {
        content->set_anchoredPosition({endTarget, 0});
        bMove = false;
    } else {
        content->set_anchoredPosition({next, content->anchoredPosition().y});
    }
}

// --- ScrollView --------------------------------------------------------------------------------

int ScrollView::Tracked(const PointerEventData& d) const {
    for (size_t i = 0; i < points.size(); ++i)
        if (points[i].pointerId == d.pointerId) return static_cast<int>(i);
    return -1;
}

void ScrollView::OnBeginDrag(PointerEventData& eventData) {
    if (points.size() > 2 || Tracked(eventData) >= 0) return;
    points.push_back(eventData);
    if (points.size() == 1) {
        ScrollRect::OnBeginDrag(eventData);
        touchType = TouchType::Move;
    } else {
        touchType = TouchType::Scale;
    }
}

void ScrollView::OnDrag(PointerEventData& eventData) {
    const int k = Tracked(eventData);
    if (k < 0) return;
    points[static_cast<size_t>(k)] = eventData;
    if (touchType != TouchType::Scale) {
        ScrollRect::OnDrag(eventData);
        return;
    }
    auto call = OnScaleCallBack;
    if (!call || points.size() < 2) return;
    const PointerEventData& a = points[0];
    const PointerEventData& b = points[1];
    const float d = (a.position - b.position).magnitude();
    const float d0 = (a.pressPosition - b.pressPosition).magnitude();
    // A zero (or broken) scale factor reports no scale.
    if (!(d0 > 0) || !std::isfinite(d) || !(std::fabs(ScaleFactor) > 0) || !std::isfinite(ScaleFactor)) return;
    screenPoint = {(a.position.x + b.position.x) / 2, (a.position.y + b.position.y) / 2};
    call(scaleZoom - (d0 - d) / ScaleFactor);
}

void ScrollView::OnEndDrag(PointerEventData& eventData) {
    const int k = Tracked(eventData);
    if (k < 0) return;
    if (k == 0) {
        ScrollRect::OnEndDrag(eventData);
        if (touchType == TouchType::Scale) StopMovement();
    }
    points.erase(points.begin() + k);
    if (points.size() == 1) {
        touchType = TouchType::Move;
        PointerEventData rest = points[0];
        ScrollRect::OnBeginDrag(rest);
    } else {
        touchType = TouchType::Click;
    }
}

void ScrollView::OnPointerClick(PointerEventData& eventData) {
    if (touchType != TouchType::Click) return;
    if (auto call = OnClickCallBack) call(eventData.position);
}

// --- ScrollViewNevigation ----------------------------------------------------------------------

void ScrollViewNevigation::Awake() { instance = Ref<ScrollViewNevigation>(this); }

void ScrollViewNevigation::OnDestroy() {
    if (tween_) tween_->Kill();
    if (instance.get() == this) instance = nullptr;
}

void ScrollViewNevigation::Init() {
    if (!scrollRect) scrollRect = Ref<engine::ScrollRect>(GetComponent<engine::ScrollRect>());
    if (!viewport)
        if (engine::Transform* t = transform()->Find("Viewport")) viewport = Ref<RectTransform>(dynamic_cast<RectTransform*>(t));
    if (!content)
        if (engine::Transform* t = transform()->Find("Viewport/_Content")) content = Ref<RectTransform>(dynamic_cast<RectTransform*>(t));
}

Vector3 ScrollViewNevigation::ConvertLocalPosToWorldPos(RectTransform* target) {
    if (!target) return {};
    const engine::Rect r = target->rect();
    const Vector3 local = target->localPosition();
    const Vector3 p{local.x + (0.5f - target->pivot().x) * r.width, local.y + (0.5f - target->pivot().y) * r.height, local.z};
    engine::Transform* parent = target->parent();
    return parent ? parent->TransformPoint(p) : p;
}

void ScrollViewNevigation::Nevigate(RectTransform* item, float time) {
    Init();
    engine::ScrollRect* s = scrollRect.get();
    RectTransform* v = viewport.get();
    RectTransform* c = content.get();
    if (!item || !s || !v || !c) {
        engine::Debug::LogError(name() + ": Nevigate needs an item, a scroll rect, a viewport and a content");
        return;
    }
    const engine::Matrix4x4 toLocal = s->transform()->worldToLocalMatrix();
    const Vector3 ci = toLocal.MultiplyVector(ConvertLocalPosToWorldPos(item));
    const Vector3 vi = toLocal.MultiplyVector(ConvertLocalPosToWorldPos(v));
    const Vector2 now = s->normalizedPosition();
    // On an axis where the content fits the viewport exactly the current value is kept.
    auto axis = [](float current, float delta, float span) {
        if (!(std::fabs(span) > 0) || !std::isfinite(span) || !std::isfinite(delta)) return current;
        return std::clamp(current - delta / span, 0.0f, 1.0f);
    };
    const Vector2 target{axis(now.x, vi.x - ci.x, c->rect().width - v->rect().width),
                         axis(now.y, vi.y - ci.y, c->rect().height - v->rect().height)};
    if (tween_) tween_->Kill();
    Ref<engine::ScrollRect> ref(s);
    tween_ = engine::DOTween::To(
        [ref] { return ref.get() ? ref->normalizedPosition() : Vector2{}; },
        [ref](Vector2 p) {
            if (engine::ScrollRect* r = ref.get()) r->set_normalizedPosition(p);
        },
        target, time);
}

// --- ScrollViewOffset --------------------------------------------------------------------------

void ScrollViewOffset::Awake() {
    engine::ScrollRect* s = Rect.get();
    RTransform = Ref<RectTransform>(s ? s->content() : nullptr);
    if (RectTransform* c = RTransform.get()) startX = Axis() == 0 ? c->localPosition().x : c->localPosition().y;
    startL = transform()->localPosition();
    target = startL;
}

void ScrollViewOffset::Update() {
    if (!RTransform.get() && Rect.get()) Awake();  // the scroll rect may be set after waking
    RectTransform* c = RTransform.get();
    if (!c) return;
    Vector3 cur = transform()->localPosition();
    target = cur;
    if (Axis() == 0)
        target.x = startL.x - (c->localPosition().x - startX) * Scale;
    else
        target.y = startL.y - (c->localPosition().y - startX) * Scale;
    const float t = std::clamp(engine::Time::deltaTime() * 20, 0.0f, 1.0f);
    cur = {cur.x + (target.x - cur.x) * t, cur.y + (target.y - cur.y) * t, cur.z + (target.z - cur.z) * t};
    transform()->set_localPosition(cur);
}

// --- ScrollItemEvent ---------------------------------------------------------------------------

void ScrollItemEvent::OnBeginDrag(PointerEventData& eventData) {
    if (engine::ScrollRect* s = Scroll.get()) s->OnBeginDrag(eventData);
}
void ScrollItemEvent::OnDrag(PointerEventData& eventData) {
    if (engine::ScrollRect* s = Scroll.get()) s->OnDrag(eventData);
}
void ScrollItemEvent::OnEndDrag(PointerEventData& eventData) {
    if (engine::ScrollRect* s = Scroll.get()) s->OnEndDrag(eventData);
}
