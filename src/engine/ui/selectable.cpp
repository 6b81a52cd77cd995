/*
 * Turns pointer, selection and canvas-group events into one visual state and fades the target
 * graphic to the matching colour. Event handlers and setters record a flag or value, then call
 * EvaluateAndTransitionToSelectionState, which derives the state from all flags and hands it to
 * the virtual DoStateTransition. Enabling and disabling also maintain a shared list of enabled
 * selectables. Buttons add a click event, raised through a single gate for both clicks and
 * submits. The registrations at the top expose these types to object data and scripts.
 */
#include "engine/ui/selectable.h"

#include <algorithm>

#include "engine/game_object.h"
#include "engine/type_registry.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/events/event_system.h"
#include "engine/ui/graphic.h"
#include "engine/ui/image.h"
#include "engine/ui/setter_field.h"

namespace engine {

void to_json(Json& j, const ColorBlock& c) {
    j = Json{{"normalColor", c.normalColor},     {"highlightedColor", c.highlightedColor},
             {"pressedColor", c.pressedColor},   {"selectedColor", c.selectedColor},
             {"disabledColor", c.disabledColor}, {"colorMultiplier", c.colorMultiplier},
             {"fadeDuration", c.fadeDuration}};
}
// Reads into a fresh default block, so an absent key takes its default and not the value `c` held:
// {"fadeDuration": 0.5} yields the default colours with a 0.5 fade. `c` is assigned last, so a
// conversion that throws leaves it unchanged.
void from_json(const Json& j, ColorBlock& c) {
    ColorBlock out;
    auto take = [&](const char* key, auto& member) {
        if (auto it = j.find(key); it != j.end()) it->get_to(member);
    };
    take("normalColor", out.normalColor);
    take("highlightedColor", out.highlightedColor);
    take("pressedColor", out.pressedColor);
    take("selectedColor", out.selectedColor);
    take("disabledColor", out.disabledColor);
    take("colorMultiplier", out.colorMultiplier);
    take("fadeDuration", out.fadeDuration);
    c = out;
}

ENGINE_REGISTER_TYPE(ColorBlock, "ColorBlock") {
    type.Constructor<>()
        .Field("normalColor", &ColorBlock::normalColor)
        .Field("highlightedColor", &ColorBlock::highlightedColor)
        .Field("pressedColor", &ColorBlock::pressedColor)
        .Field("selectedColor", &ColorBlock::selectedColor)
        .Field("disabledColor", &ColorBlock::disabledColor)
        .Field("colorMultiplier", &ColorBlock::colorMultiplier)
        .Field("fadeDuration", &ColorBlock::fadeDuration)
        .StaticProperty("defaultColorBlock", &ColorBlock::defaultColorBlock);
}
ENGINE_REGISTER_ENUM(Selectable::Transition, "Selectable.Transition") {
    type.Value("None", Selectable::Transition::None)
        .Value("ColorTint", Selectable::Transition::ColorTint)
        .Value("SpriteSwap", Selectable::Transition::SpriteSwap)
        .Value("Animation", Selectable::Transition::Animation);
}
ENGINE_REGISTER_ENUM(Selectable::SelectionState, "Selectable.SelectionState") {
    type.Value("Normal", Selectable::SelectionState::Normal)
        .Value("Highlighted", Selectable::SelectionState::Highlighted)
        .Value("Pressed", Selectable::SelectionState::Pressed)
        .Value("Selected", Selectable::SelectionState::Selected)
        .Value("Disabled", Selectable::SelectionState::Disabled);
}

// Befriended by Selectable, which lets it name the private `colors_` member.
struct SelectableFields {
    static void Register(TypeBuilder<Selectable>& type) {
        type.Base<UIBehaviour>();
        SetterField<bool>(type, "m_Interactable", &Selectable::interactable, &Selectable::set_interactable);
        SetterField<Selectable::Transition>(type, "m_Transition", &Selectable::transition, &Selectable::set_transition);
        SetterObjectField<Graphic>(type, "m_TargetGraphic", &Selectable::targetGraphic, &Selectable::set_targetGraphic);
        // Bound straight to the member, so writing m_Colors starts no fade, whereas the `colors`
        // property goes through set_colors and re-evaluates the state.
        type.Field("m_Colors", &Selectable::colors_)
            .Property("interactable", &Selectable::interactable, &Selectable::set_interactable)
            .Property("transition", &Selectable::transition, &Selectable::set_transition)
            .Property("colors", &Selectable::colors, &Selectable::set_colors)
            .Property("targetGraphic", &Selectable::targetGraphic, &Selectable::set_targetGraphic)
            .Property("image", &Selectable::image)
            .Method("IsInteractable", &Selectable::IsInteractable)
            .Method("IsHighlighted", &Selectable::IsHighlighted)
            .Method("IsPressed", &Selectable::IsPressed)
            .Method("Select", &Selectable::Select)
            .Method("OnPointerEnter", &Selectable::OnPointerEnter)
            .Method("OnPointerExit", &Selectable::OnPointerExit)
            .Method("OnPointerDown", &Selectable::OnPointerDown)
            .Method("OnPointerUp", &Selectable::OnPointerUp)
            .StaticProperty("allSelectableCount", &Selectable::allSelectableCount);
    }
};
ENGINE_REGISTER_TYPE(Selectable, "Selectable") { SelectableFields::Register(type); }

ENGINE_REGISTER_TYPE(Button::ButtonClickedEvent, "Button.ButtonClickedEvent") {
    using E = Button::ButtonClickedEvent;
    type.Constructor<>()
        .Method("AddListener", &E::AddListener)
        .Method("RemoveListener", &E::RemoveListener)
        .Method("RemoveAllListeners", &E::RemoveAllListeners)
        .Method("Invoke", &E::Invoke)
        .Method("GetPersistentEventCount", &E::GetPersistentEventCount);
}
ENGINE_REGISTER_TYPE(Button, "Button") {
    type.Base<Selectable>();
    SerializedEventField(type, "m_OnClick", &Button::m_OnClick);
    type.Property("onClick", &Button::onClick, &Button::set_onClick).Method("OnPointerClick", &Button::OnPointerClick);
}

namespace {
// Built on first use, so it doesn't depend on the order in which statics are initialised. The
// pointers are non-owning: OnEnable adds an entry and Unlist must remove it before the object
// dies.
std::vector<Selectable*>& Enabled() {
    static std::vector<Selectable*> list;
    return list;
}

// Scales alpha along with the colour channels and doesn't clamp: with a multiplier of 2, a channel
// of 0.75 becomes 1.5.
Color Tint(Color c, float multiplier) {
    return {c.r * multiplier, c.g * multiplier, c.b * multiplier, c.a * multiplier};
}
}  // namespace

// Hands out the live list, not a copy. Enabling or disabling a selectable changes it, so a loop
// that may do either should iterate over a copy.
const std::vector<Selectable*>& Selectable::allSelectablesArray() { return Enabled(); }

void Selectable::set_interactable(bool on) {
    if (interactable_ == on) return;
    // Stored before the selection is dropped, so a deselect handled during that call already
    // evaluates to Disabled.
    interactable_ = on;
    if (!on) {
        // A disabled selectable gives up the selection it holds.
        EventSystem* es = EventSystem::current();
        if (es && gameObject() && es->currentSelectedGameObject() == gameObject() && !es->alreadySelecting())
            es->SetSelectedGameObject(nullptr);
    }
    EvaluateAndTransitionToSelectionState();
}

void Selectable::set_transition(Transition t) {
    if (transition_ == t) return;
    transition_ = t;
    EvaluateAndTransitionToSelectionState();
}

// Has no equality check, unlike the neighbouring setters, so assigning the same colours evaluates
// the state again.
void Selectable::set_colors(const ColorBlock& c) {
    colors_ = c;
    EvaluateAndTransitionToSelectionState();
}

void Selectable::set_targetGraphic(Graphic* g) {
    if (targetGraphic_.get() == g) return;
    targetGraphic_ = Ref<Graphic>(g);
    EvaluateAndTransitionToSelectionState();
}

Image* Selectable::image() const { return dynamic_cast<Image*>(targetGraphic_.get()); }

bool Selectable::IsInteractable() const { return groupsAllowInteraction_ && interactable_; }

// The order of the tests is the priority. A selected control held under the pointer is Pressed,
// and on release it becomes Selected, not Highlighted. Disabled only masks the flags, so restoring
// interaction brings back whatever state they still describe.
Selectable::SelectionState Selectable::currentSelectionState() const {
    if (!IsInteractable()) return SelectionState::Disabled;
    if (isPointerDown_) return SelectionState::Pressed;
    if (hasSelection_) return SelectionState::Selected;
    if (isPointerInside_) return SelectionState::Highlighted;
    return SelectionState::Normal;
}

// Only asks the event system; `hasSelection_` changes when OnSelect arrives.
void Selectable::Select() {
    EventSystem* es = EventSystem::current();
    if (!es || es->alreadySelecting() || !gameObject()) return;
    es->SetSelectedGameObject(gameObject());
}

void Selectable::OnPointerEnter(PointerEventData&) {
    isPointerInside_ = true;
    EvaluateAndTransitionToSelectionState();
}

// Leaves `isPointerDown_` set, so dragging off a held control keeps the Pressed tint until the
// button is released, although IsPressed() already returns false.
void Selectable::OnPointerExit(PointerEventData&) {
    isPointerInside_ = false;
    EvaluateAndTransitionToSelectionState();
}

void Selectable::OnPointerDown(PointerEventData& eventData) {
    if (eventData.button != InputButton::Left) return;
    EventSystem* es = EventSystem::current();
    if (IsInteractable() && es && !es->alreadySelecting() && gameObject()) es->SetSelectedGameObject(gameObject(), &eventData);
    // Recorded even when not interactable: the state stays Disabled, but turns to Pressed if
    // interaction is allowed while the button is still held.
    isPointerDown_ = true;
    EvaluateAndTransitionToSelectionState();
}

void Selectable::OnPointerUp(PointerEventData& eventData) {
    if (eventData.button != InputButton::Left) return;
    isPointerDown_ = false;
    EvaluateAndTransitionToSelectionState();
}

void Selectable::OnSelect(BaseEventData&) {
    hasSelection_ = true;
    EvaluateAndTransitionToSelectionState();
}

void Selectable::OnDeselect(BaseEventData&) {
    hasSelection_ = false;
    EvaluateAndTransitionToSelectionState();
}

// Fills in a graphic only when none was assigned. It writes the member directly, so no transition
// starts here; OnEnable applies the first tint.
void Selectable::Awake() {
    if (!targetGraphic_) targetGraphic_ = Ref<Graphic>(GetComponent<Graphic>());
}

// Refreshes the group permission and the selection before choosing a state, because both may have
// changed while disabled. The closing transition is instant, replacing any timed fade the group
// refresh started.
void Selectable::OnEnable() {
    auto& list = Enabled();
    if (std::find(list.begin(), list.end(), this) == list.end()) list.push_back(this);
    OnCanvasGroupChanged();
    EventSystem* es = EventSystem::current();
    hasSelection_ = es && gameObject() && es->currentSelectedGameObject() == gameObject();
    DoStateTransition(currentSelectionState(), true);
}

void Selectable::Unlist() {
    auto& list = Enabled();
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

// Clears the flags directly and resets the colour through InstantClearState, since
// DoStateTransition does nothing unless the component is active and enabled.
void Selectable::OnDisable() {
    Unlist();
    isPointerInside_ = isPointerDown_ = hasSelection_ = false;
    InstantClearState();
}

// Caches the combined permission of the groups and re-evaluates only when it flips. Without a game
// object, interaction counts as allowed.
void Selectable::OnCanvasGroupChanged() {
    bool allow = !gameObject() || CanvasGroup::Effective(gameObject()).interactable;
    if (allow != groupsAllowInteraction_) {
        groupsAllowInteraction_ = allow;
        EvaluateAndTransitionToSelectionState();
    }
}

// Fades to plain white in zero time, whatever `normalColor` holds.
void Selectable::InstantClearState() {
    if (transition_ == Transition::ColorTint)
        if (Graphic* g = targetGraphic_.get()) g->CrossFadeColor(Color::white(), 0, true, true);
}

// While inactive the flags still change but nothing is drawn; OnEnable later applies the resulting
// state.
void Selectable::EvaluateAndTransitionToSelectionState() {
    if (!IsActive()) return;
    DoStateTransition(currentSelectionState(), false);
}

// Only ColorTint has an effect here; other transitions return before a colour is chosen.
void Selectable::DoStateTransition(SelectionState state, bool instant) {
    if (!isActiveAndEnabled() || transition_ != Transition::ColorTint) return;
    Graphic* g = targetGraphic_.get();
    if (!g) return;
    Color c = colors_.normalColor;
    switch (state) {
        case SelectionState::Normal: c = colors_.normalColor; break;
        case SelectionState::Highlighted: c = colors_.highlightedColor; break;
        case SelectionState::Pressed: c = colors_.pressedColor; break;
        case SelectionState::Selected: c = colors_.selectedColor; break;
        case SelectionState::Disabled: c = colors_.disabledColor; break;
    }
    // With the default block, Pressed fades to about 0.784 grey over 0.1, or at once when
    // `instant` is set.
    g->CrossFadeColor(Tint(c, colors_.colorMultiplier), instant ? 0 : colors_.fadeDuration, true, true);
}

// Creates the event up front so listeners can be added immediately. set_onClick may later store
// null, which Press tolerates.
Button::Button() : m_OnClick(std::make_shared<ButtonClickedEvent>()) {}

// Both clicks and submits pass through here, so the active and interactable checks apply equally
// to each.
void Button::Press() {
    if (!IsActive() || !IsInteractable()) return;
    if (auto ev = m_OnClick) ev->Invoke();  // kept: a listener may replace the event
}

void Button::OnPointerClick(PointerEventData& eventData) {
    if (eventData.button != InputButton::Left) return;
    Press();
}

void Button::OnSubmit(BaseEventData&) { Press(); }

}  // namespace engine
