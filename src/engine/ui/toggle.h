// Toggles and toggle groups. A toggle flips its on state on a left click or a submit, shows its
// graphic only while on, and raises its value-changed event with the new state, only on a change.
// A group keeps at most one of its toggles on; without allowSwitchOff it keeps exactly one on.
#pragma once

#include <memory>
#include <vector>

#include "engine/serialized_event.h"
#include "engine/ui/selectable.h"

namespace engine {

class ToggleGroup;

class Toggle : public Selectable, public IPointerClickHandler, public ISubmitHandler {
public:
    enum class ToggleTransition { None = 0, Fade = 1 };
    class ToggleEvent : public SerializedEvent<bool> {};

    Toggle();

    bool isOn() const { return m_IsOn; }
    void set_isOn(bool on) { Set(on, true); }
    void SetIsOnWithoutNotify(bool on) { Set(on, false); }
    ToggleGroup* group() const { return group_.get(); }
    void set_group(ToggleGroup* g);
    Graphic* graphic() const { return graphic_.get(); }
    void set_graphic(Graphic* g);

    ToggleTransition toggleTransition = ToggleTransition::Fade;
    std::shared_ptr<ToggleEvent> onValueChanged;

    void OnPointerClick(PointerEventData& eventData) override;
    void OnSubmit(BaseEventData& eventData) override;

    void OnEnable() override;
    void OnDisable() override;
    void Start() override;

private:
    friend struct ToggleFields;
    friend class ToggleGroup;
    void Set(bool on, bool sendCallback);
    void SetToggleGroup(ToggleGroup* g, bool setMemberValue);
    void PlayEffect(bool instant);
    void InternalToggle();
    bool m_IsOn = false;
    Ref<ToggleGroup> group_;
    Ref<Graphic> graphic_;
};

class ToggleGroup : public UIBehaviour {
public:
    bool allowSwitchOff() const { return allowSwitchOff_; }
    void set_allowSwitchOff(bool on) { allowSwitchOff_ = on; }

    // Turns every other toggle of the group off (their events raised only with `sendCallback`).
    void NotifyToggleOn(Toggle* toggle, bool sendCallback = true);
    void RegisterToggle(Toggle* toggle);
    void UnregisterToggle(Toggle* toggle);
    bool AnyTogglesOn() const;
    std::vector<Toggle*> ActiveToggles() const;
    Toggle* GetFirstActiveToggle() const;
    void SetAllTogglesOff(bool sendCallback = true);
    // Without allowSwitchOff and with none on, turns the first registered toggle on.
    void EnsureValidState();
    int toggleCount() const;

    void Start() override { EnsureValidState(); }
    void OnEnable() override { EnsureValidState(); }

private:
    friend struct ToggleGroupFields;
    bool allowSwitchOff_ = false;
    std::vector<Ref<Toggle>> toggles_;
};

}  // namespace engine
