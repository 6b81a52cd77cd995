// Small helpers screens combine with the engine's scroll rect: a page carousel, a scroll rect that
// tells taps, moves and pinches apart, a navigator that centres an item, parallax followers of a
// content, and an item that hands its drags to the scroll rect around it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/component.h"
#include "engine/delegate.h"
#include "engine/math.h"
#include "engine/ui/events/event_data.h"
#include "engine/ui/scroll_rect.h"

class QuilScrollRect;
namespace engine {
class Toggle;
class Tweener;
}  // namespace engine

class CarouselUI : public engine::Component {
public:
    float speed = 100;
    engine::Ref<QuilScrollRect> scrollRect;
    std::vector<engine::Ref<engine::Toggle>> toggles;
    std::vector<engine::Ref<engine::RectTransform>> items;
    float widthItem = 0;
    bool bMove = false;
    float endTarget = 0;
    int currentIndex = 0;

    void InitItem(const std::vector<engine::RectTransform*>& pages);
    void OnValueChanged();
    void OnEndDrag();
    void OnBeginDrag() { bMove = false; }

    void Awake() override;
    void Update() override;
    void OnDestroy() override;

private:
    Delegate<void(engine::PointerEventData*)> endDrag_, beginDrag_;
    Delegate<void(engine::Vector2)> valueChanged_;
};

enum class TouchType { Click = 0, Move = 1, Scale = 2 };

class ScrollView : public engine::ScrollRect, public engine::IPointerClickHandler {
public:
    TouchType touchType = TouchType::Click;
    // Copies of the tracked pointers' data, told apart by pointer id.
    std::vector<engine::PointerEventData> points;
    engine::Vector2 screenPoint;
    float maxScale = 1.3f;
    float scaleZoom = 1;
    float ScaleFactor = 10000;
    Delegate<void(engine::Vector2)> OnClickCallBack;
    Delegate<void(float)> OnScaleCallBack;

    void OnBeginDrag(engine::PointerEventData& eventData) override;
    void OnDrag(engine::PointerEventData& eventData) override;
    void OnEndDrag(engine::PointerEventData& eventData) override;
    void OnPointerClick(engine::PointerEventData& eventData) override;

private:
    int Tracked(const engine::PointerEventData& d) const;
};

class ScrollViewNevigation : public engine::Component {
public:
    static inline engine::Ref<ScrollViewNevigation> instance;
    engine::Ref<engine::ScrollRect> scrollRect;
    engine::Ref<engine::RectTransform> viewport;
    engine::Ref<engine::RectTransform> content;

    void Nevigate(engine::RectTransform* item, float time);
    void Init();
    static engine::Vector3 ConvertLocalPosToWorldPos(engine::RectTransform* target);

    void Awake() override;
    void Start() override { Init(); }
    void OnDestroy() override;

private:
    std::shared_ptr<engine::Tweener> tween_;
};

// Follows a scroll content on one axis by `Scale` of its movement, smoothed.
class ScrollViewOffset : public engine::Component {
public:
    engine::Ref<engine::ScrollRect> Rect;
    float Scale = -0.5f;
    engine::Ref<engine::RectTransform> RTransform;
    float startX = 0;
    engine::Vector3 startL;
    engine::Vector3 target;

    void Awake() override;
    void Update() override;

protected:
    virtual int Axis() const { return 0; }
};

class ScrollViewOffsetY : public ScrollViewOffset {
public:
    float startY() const { return startX; }

protected:
    int Axis() const override { return 1; }
};

class ScrollItemEvent : public engine::Component,
                        public engine::IBeginDragHandler,
                        public engine::IDragHandler,
                        public engine::IEndDragHandler {
public:
    engine::Ref<engine::ScrollRect> Scroll;
    void OnBeginDrag(engine::PointerEventData& eventData) override;
    void OnDrag(engine::PointerEventData& eventData) override;
    void OnEndDrag(engine::PointerEventData& eventData) override;
};
