// Selectables and buttons: UI behaviours that take pointer input when interactable (their own flag
// and every canvas group above them), tint their target graphic by state (normal, highlighted,
// pressed, selected, disabled) and follow the event system's selection. A button raises its click
// event on a left click or a submit while active and interactable.
#pragma once

#include <memory>
#include <vector>

#include "engine/json_types.h"
#include "engine/serialized_event.h"
#include "engine/ui/events/event_data.h"
#include "engine/ui/graphic.h"
#include "engine/ui/ui_behaviour.h"

namespace engine {

class Graphic;
class Image;

struct ColorBlock {
    Color normalColor{1, 1, 1, 1};
    Color highlightedColor{0.9607843f, 0.9607843f, 0.9607843f, 1};
    Color pressedColor{0.7843137f, 0.7843137f, 0.7843137f, 1};
    Color selectedColor{0.9607843f, 0.9607843f, 0.9607843f, 1};
    Color disabledColor{0.7843137f, 0.7843137f, 0.7843137f, 0.5019608f};
    float colorMultiplier = 1;
    float fadeDuration = 0.1f;
    bool operator==(const ColorBlock&) const = default;
    static ColorBlock defaultColorBlock() { return {}; }
};
// Template form: an object of the members above, each optional.
void to_json(Json& j, const ColorBlock& c);
void from_json(const Json& j, ColorBlock& c);

class Selectable : public UIBehaviour,
                   public IPointerEnterHandler,
                   public IPointerExitHandler,
                   public IPointerDownHandler,
                   public IPointerUpHandler,
                   public ISelectHandler,
                   public IDeselectHandler {
public:
    enum class Transition { None = 0, ColorTint = 1, SpriteSwap = 2, Animation = 3 };
    enum class SelectionState { Normal = 0, Highlighted = 1, Pressed = 2, Selected = 3, Disabled = 4 };

    bool interactable() const { return interactable_; }
    void set_interactable(bool on);
    Transition transition() const { return transition_; }
    void set_transition(Transition t);
    const ColorBlock& colors() const { return colors_; }
    void set_colors(const ColorBlock& c);
    Graphic* targetGraphic() const { return targetGraphic_.get(); }
    void set_targetGraphic(Graphic* g);
    // The target graphic when it is an image.
    Image* image() const;

    // The own flag and every canvas group above allow interaction.
    virtual bool IsInteractable() const;
    SelectionState currentSelectionState() const;
    bool IsHighlighted() const { return isPointerInside_ && !isPointerDown_ && !hasSelection_; }
    bool IsPressed() const { return IsActive() && isPointerInside_ && isPointerDown_; }
    // Makes this the event system's selection.
    virtual void Select();

    void OnPointerEnter(PointerEventData& eventData) override;
    void OnPointerExit(PointerEventData& eventData) override;
    void OnPointerDown(PointerEventData& eventData) override;
    void OnPointerUp(PointerEventData& eventData) override;
    void OnSelect(BaseEventData& eventData) override;
    void OnDeselect(BaseEventData& eventData) override;

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnCanvasGroupChanged() override;
    void OnTransformParentChanged() override { OnCanvasGroupChanged(); }

    // Enabled selectables, in enable order.
    static const std::vector<Selectable*>& allSelectablesArray();
    static int allSelectableCount() { return static_cast<int>(allSelectablesArray().size()); }

protected:
    virtual void DoStateTransition(SelectionState state, bool instant);
    void EvaluateAndTransitionToSelectionState();
    // Back to the normal look without touching the pointer state.
    void InstantClearState();

private:
    friend struct SelectableFields;
    void Unlist();
    bool interactable_ = true;
    Transition transition_ = Transition::ColorTint;
    ColorBlock colors_;
    Ref<Graphic> targetGraphic_;
    bool groupsAllowInteraction_ = true;
    bool isPointerInside_ = false;
    bool isPointerDown_ = false;
    bool hasSelection_ = false;
};

class Button : public Selectable, public IPointerClickHandler, public ISubmitHandler {
public:
    class ButtonClickedEvent : public SerializedEvent<> {};

    Button();
    const std::shared_ptr<ButtonClickedEvent>& onClick() const { return m_OnClick; }
    void set_onClick(std::shared_ptr<ButtonClickedEvent> e) { m_OnClick = std::move(e); }

    // Left button only.
    void OnPointerClick(PointerEventData& eventData) override;
    void OnSubmit(BaseEventData& eventData) override;

    std::shared_ptr<ButtonClickedEvent> m_OnClick;

protected:
    // Raises the click event when active and interactable.
    void Press();
};

}  // namespace engine
