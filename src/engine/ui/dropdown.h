// The text-mesh dropdown: a list of options, the index of the chosen one (`value`) shown in its
// caption label, and an event raised with the new index whenever the choice changes. There is no
// pop-up list: choices come from code (and the scripts) through `value`.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/asset_types.h"
#include "engine/serialized_event.h"
#include "engine/ui/text_mesh_label.h"
#include "engine/ui/ui_behaviour.h"

namespace engine {

class TMP_Dropdown : public UIBehaviour {
public:
    struct OptionData {
        std::string text;
        Ref<Sprite> image;
        OptionData() = default;
        explicit OptionData(std::string t) : text(std::move(t)) {}
        bool operator==(const OptionData&) const = default;
    };
    class DropdownEvent : public SerializedEvent<int> {};

    std::vector<OptionData> options;
    std::shared_ptr<DropdownEvent> onValueChanged = std::make_shared<DropdownEvent>();

    int value() const { return value_; }
    // Clamped to the options (0 when there are none); raises onValueChanged when the index changes.
    void set_value(int v);
    void SetValueWithoutNotify(int v);
    TextMeshProUGUI* captionText() const { return captionText_.get(); }
    void set_captionText(TextMeshProUGUI* t);

    void AddOptions(const std::vector<std::string>& texts);
    void AddOptions(const std::vector<OptionData>& list);
    void ClearOptions();
    // Shows the chosen option's text in the caption (empty when there is none).
    void RefreshShownValue();

    void Start() override { RefreshShownValue(); }

private:
    void Set(int v, bool notify);
    int value_ = 0;
    Ref<TextMeshProUGUI> captionText_;
};

}  // namespace engine
