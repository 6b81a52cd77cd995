// The scroll view: drags, scroll-wheel steps and the late-frame physics move a content rectangle
// inside a viewport. Movement is unrestricted, elastic (the content may be pulled past its edges and
// springs back with a critically damped return) or clamped; after a release the content keeps its
// velocity and decelerates (inertia). Scrollbars follow the normalized position and drive it back;
// each may hide while the content fits. Every position change raises the value-changed event with
// the normalized position.
#pragma once

#include <memory>

#include "engine/serialized_event.h"
#include "engine/ui/events/event_data.h"
#include "engine/ui/rect_transform_utility.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/slider.h"
#include "engine/ui/ui_behaviour.h"

namespace engine {

class RectTransform;
class Scrollbar;

class ScrollRect : public UIBehaviour,
                   public IInitializePotentialDragHandler,
                   public IBeginDragHandler,
                   public IEndDragHandler,
                   public IDragHandler,
                   public IScrollHandler {
public:
    enum class MovementType { Unrestricted = 0, Elastic = 1, Clamped = 2 };
    enum class ScrollbarVisibility { Permanent = 0, AutoHide = 1, AutoHideAndExpandViewport = 2 };
    class ScrollRectEvent : public SerializedEvent<Vector2> {};

    ScrollRect();

    RectTransform* content() const { return content_.get(); }
    void set_content(RectTransform* r) { content_ = Ref<RectTransform>(r); }
    RectTransform* viewport() const { return viewport_.get(); }
    void set_viewport(RectTransform* r) { viewport_ = Ref<RectTransform>(r); }
    Scrollbar* horizontalScrollbar() const { return horizontalScrollbar_.get(); }
    void set_horizontalScrollbar(Scrollbar* s);
    Scrollbar* verticalScrollbar() const { return verticalScrollbar_.get(); }
    void set_verticalScrollbar(Scrollbar* s);

    bool horizontal = true;
    bool vertical = true;
    MovementType movementType = MovementType::Elastic;
    float elasticity = 0.1f;
    bool inertia = true;
    float decelerationRate = 0.135f;
    float scrollSensitivity = 1;
    ScrollbarVisibility horizontalScrollbarVisibility = ScrollbarVisibility::Permanent;
    ScrollbarVisibility verticalScrollbarVisibility = ScrollbarVisibility::Permanent;
    float horizontalScrollbarSpacing = 0;
    float verticalScrollbarSpacing = 0;
    std::shared_ptr<ScrollRectEvent> onValueChanged;

    Vector2 velocity() const { return velocity_; }
    // Non-finite components are refused with a console error.
    void set_velocity(Vector2 v);
    Vector2 normalizedPosition() const { return {horizontalNormalizedPosition(), verticalNormalizedPosition()}; }
    void set_normalizedPosition(Vector2 v);
    float horizontalNormalizedPosition() const;
    void set_horizontalNormalizedPosition(float v) { SetNormalizedPosition(v, 0); }
    float verticalNormalizedPosition() const;
    void set_verticalNormalizedPosition(float v) { SetNormalizedPosition(v, 1); }
    // The viewport, or the scroll rect's own rectangle without one.
    RectTransform* viewRect() const;
    bool dragging() const { return dragging_; }

    void StopMovement() { velocity_ = Vector2::zero(); }

    void OnInitializePotentialDrag(PointerEventData& eventData) override;
    void OnBeginDrag(PointerEventData& eventData) override;
    void OnEndDrag(PointerEventData& eventData) override;
    void OnDrag(PointerEventData& eventData) override;
    void OnScroll(PointerEventData& eventData) override;

    void LateUpdate() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnRectTransformDimensionsChange() override { UpdateBounds(); }

    // The elastic pull-back of an over-stretch, as a fraction of the view size.
    static float RubberDelta(float overStretching, float viewSize);
    // A critically damped spring towards `target` (the engine's smooth damp).
    static float SmoothDamp(float current, float target, float& currentVelocity, float smoothTime, float deltaTime);

protected:
    // Moves the content to `position` on the scrolling axes.
    virtual void SetContentAnchoredPosition(Vector2 position);
    void UpdateBounds() const;
    // How far the content must move (after moving by `delta`) to sit inside the view.
    Vector2 CalculateOffset(Vector2 delta) const;
    void UpdatePrevData();
    void UpdateScrollbars(Vector2 offset);
    void UpdateScrollbarVisibility();
    bool hScrollingNeeded() const;
    bool vScrollingNeeded() const;

    mutable Bounds contentBounds_, viewBounds_;

private:
    friend struct ScrollRectFields;
    void SetNormalizedPosition(float value, int axis);
    Bounds GetBounds() const;
    void HookScrollbar(Scrollbar* old, Scrollbar* now, int axis);

    Ref<RectTransform> content_, viewport_;
    Ref<Scrollbar> horizontalScrollbar_, verticalScrollbar_;
    Vector2 pointerStartLocalCursor_, contentStartPosition_;
    Vector2 velocity_;
    bool dragging_ = false, scrolling_ = false;
    Vector2 prevPosition_;
    Bounds prevContentBounds_, prevViewBounds_;
    Delegate<void(float)> hListener_, vListener_;
};

}  // namespace engine
