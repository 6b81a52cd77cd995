#include "lists/text_ext.h"

#include <exception>

#include "boot/lua_hooks.h"
#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/type_registry.h"

using engine::ContentSizeFitter;

namespace {

const bool kHookRegistered =
    boot::LuaHookRegistry::Register(boot::LuaHookRegistry::TextExt_lanaguage, [] { TextExt::lanaguage = nullptr; });

}  // namespace

ENGINE_REGISTER_TYPE(LanaguageCallBack, "LanaguageCallBack") { engine::RegisterDelegateType(type); }

ENGINE_REGISTER_TYPE(TextExt, "TextExt") {
    type.Base<engine::Text>()
        .StaticField("lanaguage", &TextExt::lanaguage)
        .Field("oldColor", &TextExt::oldColor)
        .Field("grayColor", &TextExt::grayColor)
        .Field("Key", &TextExt::Key)
        .Field("changeCallBack", &TextExt::changeCallBack)
        .Field("fitter", &TextExt::fitter)
        .Property("text", [](TextExt* t) { return t->text(); }, &TextExt::set_text_ext)
        .Method("SetGray", &TextExt::SetGray)
        .Method("SetActive", &TextExt::SetActive)
        .Method("AddChangeCallBack", &TextExt::AddChangeCallBack)
        .Method("RemoveChangeCallBack", &TextExt::RemoveChangeCallBack)
        .Method("SetLayoutVertical", &TextExt::SetLayoutVertical)
        .Method("SetLayoutHorizontal", &TextExt::SetLayoutHorizontal)
        .Method("SetLayoutHorizontalFitMode", &TextExt::SetLayoutHorizontalFitMode)
        .Method("SetLayoutVerticalFitMode", &TextExt::SetLayoutVerticalFitMode);
}

void TextExt::Awake() {
    Text::Awake();
    oldColor = color();
    fitter = gameObject()->GetComponent<ContentSizeFitter>();
    if (Key == 0 || !lanaguage) return;
    std::string t;
    try {
        t = lanaguage(Key);
    } catch (const std::exception& e) {
        // A failing script lookup leaves the template's text, as an empty answer does.
        engine::Debug::LogError("TextExt: the language lookup of " + std::to_string(Key) + " failed: " + e.what());
        return;
    }
    if (!t.empty()) set_text_ext(t);
}

void TextExt::set_text_ext(const std::string& value) {
    set_text(value);
    if (changeCallBack) changeCallBack();
}

void TextExt::SetGray(bool isGray) { set_color(isGray ? grayColor : oldColor); }

void TextExt::SetActive(bool bActive) {
    if (gameObject()->activeSelf() == bActive) return;
    set_enabled(bActive);
    gameObject()->SetActive(bActive);
}

void TextExt::AddChangeCallBack(const Common::CallBack<>& callBack) { changeCallBack += callBack; }

void TextExt::RemoveChangeCallBack(const Common::CallBack<>& callBack) { changeCallBack -= callBack; }

void TextExt::SetLayoutVertical() {
    if (ContentSizeFitter* f = fitter.get()) f->SetLayoutVertical();
}

void TextExt::SetLayoutHorizontal() {
    if (ContentSizeFitter* f = fitter.get()) f->SetLayoutHorizontal();
}

void TextExt::SetLayoutHorizontalFitMode(ContentSizeFitter::FitMode mode) {
    if (ContentSizeFitter* f = fitter.get()) f->set_horizontalFit(mode);
}

void TextExt::SetLayoutVerticalFitMode(ContentSizeFitter::FitMode mode) {
    if (ContentSizeFitter* f = fitter.get()) f->set_verticalFit(mode);
}
