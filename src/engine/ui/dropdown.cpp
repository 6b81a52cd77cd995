/*
 * Keeps the chosen index, the caption text and the change event in step. Set does the work for
 * both ways of choosing: it clamps, compares, stores, refreshes the caption and then, if asked,
 * raises the event. Adding or clearing options refreshes the caption too, but raises nothing. Code
 * that edits the public options list directly must call RefreshShownValue itself.
 */
#include "engine/ui/dropdown.h"

#include <algorithm>

#include "engine/ui/setter_field.h"

namespace engine {

ENGINE_REGISTER_TYPE(TMP_Dropdown::OptionData, "TMP_Dropdown.OptionData") {
    type.Constructor<>()
        .Constructor<std::string>()
        .Field("text", &TMP_Dropdown::OptionData::text)
        .Field("image", &TMP_Dropdown::OptionData::image);
}

ENGINE_REGISTER_TYPE(TMP_Dropdown::DropdownEvent, "TMP_Dropdown.DropdownEvent") {
    using E = TMP_Dropdown::DropdownEvent;
    type.Constructor<>()
        .Method("AddListener", &E::AddListener)
        .Method("RemoveListener", &E::RemoveListener)
        .Method("RemoveAllListeners", &E::RemoveAllListeners)
        .Method("Invoke", &E::Invoke);
}

ENGINE_REGISTER_TYPE(TMP_Dropdown, "TMP_Dropdown") {
    type.Base<UIBehaviour>().Field("options", &TMP_Dropdown::options);
    SerializedEventField(type, "onValueChanged", &TMP_Dropdown::onValueChanged);
    SetterField<int>(type, "value", &TMP_Dropdown::value, &TMP_Dropdown::set_value);
    SetterObjectField<TextMeshProUGUI>(type, "captionText", &TMP_Dropdown::captionText, &TMP_Dropdown::set_captionText);
    // The cast picks the overload of AddOptions that takes strings.
    type.Method("SetValueWithoutNotify", &TMP_Dropdown::SetValueWithoutNotify)
        .Method("AddOptions", static_cast<void (TMP_Dropdown::*)(const std::vector<std::string>&)>(&TMP_Dropdown::AddOptions))
        .Method("ClearOptions", &TMP_Dropdown::ClearOptions)
        .Method("RefreshShownValue", &TMP_Dropdown::RefreshShownValue);
}

void TMP_Dropdown::Set(int v, bool notify) {
    const int last = static_cast<int>(options.size()) - 1;
    // std::clamp needs a low bound no greater than the high one, so an empty list (last is -1) is
    // handled apart. With three options, 7 becomes 2 and -4 becomes 0.
    v = last < 0 ? 0 : std::clamp(v, 0, last);
    // The clamped index is compared: with 2 already chosen of three, asking for 7 raises no event.
    if (v == value_) return;
    value_ = v;
    RefreshShownValue();
    if (notify && onValueChanged) {
        auto keep = onValueChanged;  // a listener may replace the event
        keep->Invoke(value_);
    }
}

void TMP_Dropdown::set_value(int v) { Set(v, true); }
void TMP_Dropdown::SetValueWithoutNotify(int v) { Set(v, false); }

void TMP_Dropdown::set_captionText(TextMeshProUGUI* t) {
    captionText_ = Ref<TextMeshProUGUI>(t);
    RefreshShownValue();
}

void TMP_Dropdown::AddOptions(const std::vector<std::string>& texts) {
    for (const auto& t : texts) options.emplace_back(t);
    RefreshShownValue();
}

void TMP_Dropdown::AddOptions(const std::vector<OptionData>& list) {
    options.insert(options.end(), list.begin(), list.end());
    RefreshShownValue();
}

void TMP_Dropdown::ClearOptions() {
    options.clear();
    // Reset directly, not through Set, so onValueChanged stays silent even when the index was not
    // 0.
    value_ = 0;
    RefreshShownValue();
}

void TMP_Dropdown::RefreshShownValue() {
    TextMeshProUGUI* caption = captionText_.get();
    if (!caption) return;
    // The list may have been shortened without touching value_. The sign is tested before the
    // cast, which would turn a negative index into a huge one.
    const bool valid = value_ >= 0 && static_cast<size_t>(value_) < options.size();
    caption->set_text(valid ? options[static_cast<size_t>(value_)].text : std::string());
}

}  // namespace engine
