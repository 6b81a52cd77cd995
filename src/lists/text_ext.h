// The text label the UI screens use in place of the engine's plain one: it fills itself from a
// language id through a lookup the scripts supply, shows a grey colour on request, tells listeners
// whenever its text is assigned, and drives the content-size fitter on its own object.
#pragma once

#include <string>

#include "engine/delegate_type.h"
#include "engine/ui/layout/layout_group.h"
#include "engine/ui/text.h"
#include "services/callback.h"

// Takes a language id, gives the text for it.
struct LanaguageCallBack : engine::DelegateType<std::string(int)> {
    using engine::DelegateType<std::string(int)>::DelegateType;
};

class TextExt : public engine::Text {
public:
    // The lookup the scripts assign; the Lua host's teardown clears it.
    static inline LanaguageCallBack lanaguage;

    engine::Color oldColor{0.5f, 0.5f, 0.5f, 1};
    engine::Color grayColor{0.5f, 0.5f, 0.5f, 1};
    int Key = 0;  // 0: no language id
    Common::CallBack<> changeCallBack;
    engine::Ref<engine::ContentSizeFitter> fitter;

    // Assigns through the label's own setter (an equal text changes nothing there), then tells every
    // listener, whether or not the text changed.
    void set_text_ext(const std::string& value);
    void SetGray(bool isGray);
    void SetActive(bool bActive);
    void AddChangeCallBack(const Common::CallBack<>& callBack);
    void RemoveChangeCallBack(const Common::CallBack<>& callBack);
    void SetLayoutVertical();
    void SetLayoutHorizontal();
    void SetLayoutHorizontalFitMode(engine::ContentSizeFitter::FitMode mode);
    void SetLayoutVerticalFitMode(engine::ContentSizeFitter::FitMode mode);

    void Awake() override;
};
