/*
 * Keeps a toggle's on state, its graphic and its group's exclusivity in step. Clicks, submits and
 * both setters end in Toggle::Set, which stores the state, consults the group, fades the graphic
 * and raises the event. The group turns members off through the same setters, so Set runs on other
 * toggles while the first call is still in progress, and the order of its steps matters. A group
 * knows only the toggles registered with it; they join on enable and leave on disable.
 */
#include "engine/ui/toggle.h"

#include <algorithm>

#include "engine/log.h"
#include "engine/type_registry.h"
#include "engine/ui/graphic.h"
#include "engine/ui/setter_field.h"

namespace engine {

ENGINE_REGISTER_ENUM(Toggle::ToggleTransition, "Toggle.ToggleTransition") {
    type.Value("None", Toggle::ToggleTransition::None).Value("Fade", Toggle::ToggleTransition::Fade);
}
ENGINE_REGISTER_TYPE(Toggle::ToggleEvent, "Toggle.ToggleEvent") {
    using E = Toggle::ToggleEvent;
    type.Constructor<>()
        .Method("AddListener", &E::AddListener)
        .Method("RemoveListener", &E::RemoveListener)
        .Method("RemoveAllListeners", &E::RemoveAllListeners)
        .Method("Invoke", &E::Invoke)
        .Method("GetPersistentEventCount", &E::GetPersistentEventCount);
}

struct ToggleFields {
    static void Register(TypeBuilder<Toggle>& type) {
        type.Base<Selectable>();
        // This field is written through the silent setter, so listeners are not called; the isOn
        // property below does raise the event.
        SetterField<bool>(type, "m_IsOn", &Toggle::isOn, &Toggle::SetIsOnWithoutNotify);
        SetterObjectField<ToggleGroup>(type, "m_Group", &Toggle::group, &Toggle::set_group);
        SetterObjectField<Graphic>(type, "graphic", &Toggle::graphic, &Toggle::set_graphic);
        type.Field("toggleTransition", &Toggle::toggleTransition);
        SerializedEventField(type, "onValueChanged", &Toggle::onValueChanged);
        type.Property("isOn", &Toggle::isOn, &Toggle::set_isOn)
            .Property("group", &Toggle::group, &Toggle::set_group)
            .Method("SetIsOnWithoutNotify", &Toggle::SetIsOnWithoutNotify)
            .Method("OnPointerClick", &Toggle::OnPointerClick);
    }
};
ENGINE_REGISTER_TYPE(Toggle, "Toggle") { ToggleFields::Register(type); }

struct ToggleGroupFields {
    static void Register(TypeBuilder<ToggleGroup>& type) {
        type.Base<UIBehaviour>();
        SetterField<bool>(type, "m_AllowSwitchOff", &ToggleGroup::allowSwitchOff, &ToggleGroup::set_allowSwitchOff);
        // Member pointers carry no default arguments, so the shorter forms of NotifyToggleOn and
        // SetAllTogglesOff are registered as separate lambdas.
        type.Property("allowSwitchOff", &ToggleGroup::allowSwitchOff, &ToggleGroup::set_allowSwitchOff)
            .Method("NotifyToggleOn", &ToggleGroup::NotifyToggleOn)
            .Method("NotifyToggleOn", +[](ToggleGroup* g, Toggle* t) { g->NotifyToggleOn(t); })
            .Method("RegisterToggle", &ToggleGroup::RegisterToggle)
            .Method("UnregisterToggle", &ToggleGroup::UnregisterToggle)
            .Method("AnyTogglesOn", &ToggleGroup::AnyTogglesOn)
            .Method("ActiveToggles", &ToggleGroup::ActiveToggles)
            .Method("GetFirstActiveToggle", &ToggleGroup::GetFirstActiveToggle)
            .Method("SetAllTogglesOff", &ToggleGroup::SetAllTogglesOff)
            .Method("SetAllTogglesOff", +[](ToggleGroup* g) { g->SetAllTogglesOff(); })
            .Method("EnsureValidState", &ToggleGroup::EnsureValidState);
    }
};
ENGINE_REGISTER_TYPE(ToggleGroup, "ToggleGroup") { ToggleGroupFields::Register(type); }

Toggle::Toggle() : onValueChanged(std::make_shared<ToggleEvent>()) {}

void Toggle::set_group(ToggleGroup* g) {
    SetToggleGroup(g, true);
    PlayEffect(true);
}

void Toggle::set_graphic(Graphic* g) {
    graphic_ = Ref<Graphic>(g);
    PlayEffect(true);
}

void Toggle::SetToggleGroup(ToggleGroup* g, bool setMemberValue) {
    // The stored group is left first. With setMemberValue false, group_ itself is kept, which is
    // how a disabled toggle remembers the group to rejoin.
    if (ToggleGroup* old = group_.get()) old->UnregisterToggle(this);
    if (setMemberValue) group_ = Ref<ToggleGroup>(g);
    if (g && IsActive()) g->RegisterToggle(this);
    // A toggle that joins a group already on tells the group, which switches the others off.
    if (g && m_IsOn && IsActive()) g->NotifyToggleOn(this);
}

void Toggle::Set(bool on, bool sendCallback) {
    if (m_IsOn == on) return;
    m_IsOn = on;
    ToggleGroup* g = group_.get();
    if (g && g->isActiveAndEnabled() && IsActive()) {
        // m_IsOn is already written, so AnyTogglesOn sees the new state. Turning off the only lit
        // toggle of a group without allowSwitchOff finds none on, and the toggle is put back on;
        // if another is on, the switch-off stands.
        if (m_IsOn || (!g->AnyTogglesOn() && !g->allowSwitchOff())) {
            m_IsOn = true;
            // This toggle must already be on here: the others' own Set(false) asks AnyTogglesOn,
            // and finding none on they would turn themselves back on.
            g->NotifyToggleOn(this, sendCallback);
        }
    }
    PlayEffect(toggleTransition == ToggleTransition::None);
    // The event gets m_IsOn, not `on`, since the group may have overridden the request. The local
    // pointer keeps the event alive if a listener replaces onValueChanged.
    if (sendCallback)
        if (auto ev = onValueChanged) ev->Invoke(m_IsOn);
}

void Toggle::PlayEffect(bool instant) {
    if (Graphic* g = graphic_.get()) g->CrossFadeAlpha(m_IsOn ? 1.0f : 0.0f, instant ? 0.0f : 0.1f, true);
}

void Toggle::InternalToggle() {
    if (!IsActive() || !IsInteractable()) return;
    set_isOn(!m_IsOn);
}

void Toggle::OnPointerClick(PointerEventData& eventData) {
    if (eventData.button != InputButton::Left) return;
    InternalToggle();
}

void Toggle::OnSubmit(BaseEventData&) { InternalToggle(); }

void Toggle::OnEnable() {
    Selectable::OnEnable();
    // Rejoins the remembered group. If this toggle is on, it wins and the group's other members go
    // off.
    SetToggleGroup(group_.get(), false);
    PlayEffect(true);
}

void Toggle::OnDisable() {
    SetToggleGroup(nullptr, false);
    Selectable::OnDisable();
}

void Toggle::Start() { PlayEffect(true); }

void ToggleGroup::RegisterToggle(Toggle* toggle) {
    if (!toggle) return;
    for (const auto& t : toggles_)
        if (t.get() == toggle) return;
    toggles_.emplace_back(toggle);
}

void ToggleGroup::UnregisterToggle(Toggle* toggle) {
    // References that no longer resolve are swept out along with the leaving toggle.
    std::erase_if(toggles_, [toggle](const Ref<Toggle>& t) { return !t || t.get() == toggle; });
}

void ToggleGroup::NotifyToggleOn(Toggle* toggle, bool sendCallback) {
    bool member = false;
    for (const auto& t : toggles_) member = member || t.get() == toggle;
    // For a toggle that is not registered, such as one that left on disable, no other toggle
    // changes; the call only logs an error.
    if (!toggle || !member) {
        Debug::LogError("ToggleGroup '" + name() + "': the toggle is not part of this group");
        return;
    }
    // Copied: a value-changed listener may change the membership.
    std::vector<Ref<Toggle>> others = toggles_;
    for (const auto& r : others) {
        Toggle* t = r.get();
        if (!t || t == toggle) continue;
        if (sendCallback)
            t->set_isOn(false);
        else
            t->SetIsOnWithoutNotify(false);
    }
}

bool ToggleGroup::AnyTogglesOn() const {
    for (const auto& t : toggles_)
        if (t && t->isOn()) return true;
    return false;
}

// Results follow registration order, which decides GetFirstActiveToggle; a toggle disabled and
// enabled again has moved to the end.
std::vector<Toggle*> ToggleGroup::ActiveToggles() const {
    std::vector<Toggle*> on;
    for (const auto& t : toggles_)
        if (t && t->isOn()) on.push_back(t.get());
    return on;
}

Toggle* ToggleGroup::GetFirstActiveToggle() const {
    auto on = ActiveToggles();
    return on.empty() ? nullptr : on.front();
}

void ToggleGroup::SetAllTogglesOff(bool sendCallback) {
    bool old = allowSwitchOff_;
    // Without this, switching off the last lit toggle would make Set turn it back on. The group's
    // own setting returns after the loop.
    allowSwitchOff_ = true;
    std::vector<Ref<Toggle>> all = toggles_;
    for (const auto& r : all) {
        if (Toggle* t = r.get()) {
            if (sendCallback)
                t->set_isOn(false);
            else
                t->SetIsOnWithoutNotify(false);
        }
    }
    allowSwitchOff_ = old;
}

void ToggleGroup::EnsureValidState() {
    if (allowSwitchOff_ || AnyTogglesOn()) return;
    for (const auto& t : toggles_)
        if (t) {
            t->set_isOn(true);
            // Set has already notified an active group; this call covers a group or toggle that is
            // not active, where Set skips that step.
            NotifyToggleOn(t.get());
            return;
        }
}

int ToggleGroup::toggleCount() const {
    int n = 0;
    for (const auto& t : toggles_) n += t ? 1 : 0;
    return n;
}

}  // namespace engine
