// Sliders and scrollbars: selectables whose value follows a pointer dragged along one axis of their
// rectangle. A slider maps min..max (optionally whole numbers) onto its fill and handle; a scrollbar
// holds a value and a handle size in 0..1 (optionally in steps) and steps by its size towards a press
// outside the handle. Each raises its value-changed event only when the value changes.
#pragma once

#include <memory>

#include "engine/routine.h"
#include "engine/serialized_event.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"

namespace engine {

class RectTransform;

class Slider : public Selectable, public IDragHandler, public IInitializePotentialDragHandler {
public:
    enum class Direction { LeftToRight = 0, RightToLeft = 1, BottomToTop = 2, TopToBottom = 3 };
    class SliderEvent : public SerializedEvent<float> {};

    Slider();

    RectTransform* fillRect() const { return fillRect_.get(); }
    void set_fillRect(RectTransform* r);
    RectTransform* handleRect() const { return handleRect_.get(); }
    void set_handleRect(RectTransform* r);
    Direction direction() const { return direction_; }
    void set_direction(Direction d);
    float minValue() const { return minValue_; }
    void set_minValue(float v);
    float maxValue() const { return maxValue_; }
    void set_maxValue(float v);
    bool wholeNumbers() const { return wholeNumbers_; }
    void set_wholeNumbers(bool on);
    float value() const;
    // NaN is refused with a console error.
    void set_value(float v) { Set(v, true); }
    void SetValueWithoutNotify(float v) { Set(v, false); }
    float normalizedValue() const;
    void set_normalizedValue(float v);

    std::shared_ptr<SliderEvent> onValueChanged;

    void OnPointerDown(PointerEventData& eventData) override;
    void OnDrag(PointerEventData& eventData) override;
    void OnInitializePotentialDrag(PointerEventData& eventData) override { eventData.useDragThreshold = false; }

    void OnEnable() override;
    void OnRectTransformDimensionsChange() override { UpdateVisuals(); }

private:
    friend struct SliderFields;
    void Set(float input, bool sendCallback);
    float ClampValue(float input) const;
    void UpdateVisuals();
    void UpdateDrag(PointerEventData& eventData, Camera* cam);
    bool MayDrag(const PointerEventData& eventData) const;
    int axis() const { return direction_ == Direction::LeftToRight || direction_ == Direction::RightToLeft ? 0 : 1; }
    bool reverseValue() const { return direction_ == Direction::RightToLeft || direction_ == Direction::TopToBottom; }
    RectTransform* ClickRect() const;

    Ref<RectTransform> fillRect_, handleRect_;
    Direction direction_ = Direction::LeftToRight;
    float minValue_ = 0, maxValue_ = 1;
    bool wholeNumbers_ = false;
    float value_ = 0;
    Vector2 offset_;
};

class Scrollbar : public Selectable, public IBeginDragHandler, public IDragHandler, public IInitializePotentialDragHandler {
public:
    // The slider's: one registered type, as two of one leaf name would make the name ambiguous.
    using Direction = Slider::Direction;
    class ScrollEvent : public SerializedEvent<float> {};

    Scrollbar();

    RectTransform* handleRect() const { return handleRect_.get(); }
    void set_handleRect(RectTransform* r);
    Direction direction() const { return direction_; }
    void set_direction(Direction d);
    // Rounded to the steps when there are more than one.
    float value() const;
    void set_value(float v) { Set(v, true); }
    void SetValueWithoutNotify(float v) { Set(v, false); }
    float size() const { return size_; }
    void set_size(float s);
    int numberOfSteps() const { return numberOfSteps_; }
    void set_numberOfSteps(int n);

    std::shared_ptr<ScrollEvent> onValueChanged;

    void OnBeginDrag(PointerEventData& eventData) override;
    void OnDrag(PointerEventData& eventData) override;
    void OnInitializePotentialDrag(PointerEventData& eventData) override { eventData.useDragThreshold = false; }
    void OnPointerDown(PointerEventData& eventData) override;
    void OnPointerUp(PointerEventData& eventData) override;

    void OnEnable() override;
    void OnDisable() override;
    void OnRectTransformDimensionsChange() override { UpdateVisuals(); }

private:
    friend struct ScrollbarFields;
    void Set(float input, bool sendCallback);
    void UpdateVisuals();
    void UpdateDrag(PointerEventData& eventData);
    bool MayDrag(const PointerEventData& eventData) const;
    Routine ClickRepeat(Ref<Camera> cam);
    int axis() const { return direction_ == Direction::LeftToRight || direction_ == Direction::RightToLeft ? 0 : 1; }
    bool reverseValue() const { return direction_ == Direction::RightToLeft || direction_ == Direction::TopToBottom; }
    RectTransform* ContainerRect() const;

    Ref<RectTransform> handleRect_;
    Direction direction_ = Direction::LeftToRight;
    float value_ = 0, size_ = 0.2f;
    int numberOfSteps_ = 0;
    Vector2 offset_;
    Vector2 pressPoint_;
    bool isPointerDownAndNotDragging_ = false;
    RoutineHandle repeat_;
};

}  // namespace engine
