#include "devtools/gui_util.h"

#include <cmath>
#include <optional>

#include "engine/imgui/gui.h"
#include "engine/platform/application.h"
#include "engine/type_registry.h"
#include "engine/utf8.h"
#include "boot/game_root.h"

namespace {

struct TipSize {
    float width, height;
};
std::optional<TipSize>& TipSizeSlot() {
    static std::optional<TipSize> s;
    return s;
}
// Both sizes are filled at first use with half the screen, so setting only the width also fixes
// the height at that moment.
TipSize& Tips() {
    auto& s = TipSizeSlot();
    if (!s)
        s = TipSize{static_cast<float>(engine::Screen::width() / 2), static_cast<float>(engine::Screen::height() / 2)};
    return *s;
}

// Moves `v` back by `step` until `v + size` fits in `limit`; a step of 0 cannot move it.
float WrapInto(float v, float size, float limit, float step) {
    if (step <= 0 || v + size <= limit) return v;
    // Rounded up, as a part step would leave the end outside. With v 95, size 50, limit 100 and
    // step 20 the excess is 45, or 2.25 steps; three steps give 35, ending at 85, while two would
    // end at 105.
    float times = std::ceil((v + size - limit) / step);
    return v - times * step;
}

}  // namespace

ENGINE_REGISTER_TYPE(GUIUtil, "GUIUtil") {
    type.NoConstructor()
        .StaticField("s_isInit", &GUIUtil::s_isInit)
        .StaticField("s_fontSize", &GUIUtil::s_fontSize)
        .StaticProperty("maxContent", [] { return GUIUtil::maxContent; })
        .StaticField("log", &GUIUtil::log)
        .StaticField("page", &GUIUtil::page)
        .StaticField("tiplist", &GUIUtil::tiplist)
        .StaticProperty("tipWindowStartID", [] { return GUIUtil::tipWindowStartID; })
        .StaticProperty("tipWidth", &GUIUtil::tipWidth, &GUIUtil::set_tipWidth)
        .StaticProperty("tipHeight", &GUIUtil::tipHeight, &GUIUtil::set_tipHeight)
        .StaticField("TipsScrollPos", &GUIUtil::TipsScrollPos)
        .StaticProperty("FontSize", &GUIUtil::FontSize, &GUIUtil::set_FontSize)
        .StaticMethod("SetGUIStyle", &GUIUtil::SetGUIStyle)
        .StaticMethod("SafeTextArea", &GUIUtil::SafeTextArea)
        .StaticMethod("ShowTips", &GUIUtil::ShowTips)
        .StaticMethod("TipsGUI", &GUIUtil::TipsGUI)
        .StaticMethod("GetTipPos", &GUIUtil::GetTipPos)
        .StaticMethod("TipsWindow", &GUIUtil::TipsWindow);
}

float GUIUtil::tipWidth() { return Tips().width; }
float GUIUtil::tipHeight() { return Tips().height; }
void GUIUtil::set_tipWidth(float w) { Tips().width = w; }
void GUIUtil::set_tipHeight(float h) { Tips().height = h; }

void GUIUtil::SetGUIStyle() {
    if (s_isInit) return;
    s_isInit = true;
    // The fraction is cut off: 160 dpi gives 20.8, so 20.
    s_fontSize = static_cast<int>(engine::Screen::dpi() * 0.13f);
    engine::GUISkin& skin = engine::GUI::skin();
    for (engine::GUIStyle* s : {&skin.label, &skin.button, &skin.toggle, &skin.textField}) s->fontSize = s_fontSize;
    // Scrollbars become as thick as the font size: the width of vertical ones, the height of
    // horizontal ones.
    float size = static_cast<float>(s_fontSize);
    for (engine::GUIStyle* s : {&skin.verticalScrollbar, &skin.verticalScrollbarUpButton, &skin.verticalScrollbarThumb})
        s->fixedWidth = size;
    for (engine::GUIStyle* s :
         {&skin.horizontalScrollbar, &skin.horizontalScrollbarLeftButton, &skin.horizontalScrollbarThumb})
        s->fixedHeight = size;
    skin.textField.wordWrap = true;
}

size_t GUIUtil::CharCount(const std::string& text) { return engine::utf8::Length(text); }

size_t GUIUtil::ByteOffset(const std::string& text, size_t index) { return engine::utf8::OffsetOf(text, index); }

void GUIUtil::SafeTextArea(const std::string& content) {
    using engine::GUILayout;
    const size_t length = CharCount(content);
    if (page < 0) page = 0;
    size_t start = static_cast<size_t>(page) * maxContent;
    // page outlives the call and is shared by all texts shown, so a number left from a longer text
    // goes back to the first page.
    if (start > length) {
        page = 0;
        start = 0;
    }
    size_t from = ByteOffset(content, start);
    size_t to = ByteOffset(content, start + maxContent);
    GUILayout::TextArea(content.substr(from, to - from));
    // Rounds up: exactly maxContent characters make 1 page, one more makes 2, and an empty text
    // gives 0.
    size_t pages = (length + maxContent - 1) / maxContent;
    GUILayout::Label("第" + std::to_string(page + 1) + "页 共" + std::to_string(pages) + "页");
    GUILayout::BeginHorizontal();
    // The text is already drawn, so a page chosen by these buttons appears on the next call.
    if (page >= 1 && GUILayout::Button("上一页")) page -= 1;
    if (length > static_cast<size_t>(page + 1) * maxContent && GUILayout::Button("下一页")) page += 1;
    if (GUILayout::Button("首页")) page = 0;
    // The last page that holds text (a text of whole pages has no empty page after it).
    if (GUILayout::Button("末页")) page = length == 0 ? 0 : static_cast<int>((length - 1) / maxContent);
    GUILayout::EndHorizontal();
}

const services::ApplicationVoidCallback& GUIUtil::TipsGUICallback() {
    static const char key = 0;
    static const services::ApplicationVoidCallback callback = services::ApplicationVoidCallback::Keyed(&key, [] { TipsGUI(); });
    return callback;
}

void GUIUtil::ShowTips(const std::string& content) {
    // Tested before the push, so only the first tip adds the callback. After the push the list
    // would never be empty and the tips would not be drawn.
    if (tiplist.empty()) GameRoot::s_OnApplicationOnGUI += TipsGUICallback();
    tiplist.push_back(content);
}

void GUIUtil::TipsGUI() {
    // By index: pressing "OK" removes a tip while the windows are drawn.
    for (size_t i = 0; i < tiplist.size(); ++i) {
        engine::Vector2 pos = GetTipPos(static_cast<int>(i));
        engine::GUI::Window(tipWindowStartID + static_cast<int>(i), engine::Rect{pos.x, pos.y, tipWidth(), tipHeight()},
                            [](int id) { TipsWindow(id); }, "TipsWindow");
    }
    // Puts the newest tip on top. The list is tested again because OK may have emptied it during
    // the loop.
    if (!tiplist.empty()) engine::GUI::BringWindowToFront(tipWindowStartID + static_cast<int>(tiplist.size()) - 1);
}

engine::Vector2 GUIUtil::GetTipPos(int i) {
    const int width = engine::Screen::width(), height = engine::Screen::height();
    // Each tip is 50 further right and down than the one before, until it would leave the screen.
    // At width 1920 and tip width 960, tip 9 starts at 930 and ends at 1890; tip 10 would start at
    // 980 and end at 1940, so it moves back by 960 to 20.
    float x = static_cast<float>(width / 2) - tipWidth() * 0.5f + 50.0f * static_cast<float>(i);
    x = WrapInto(x, tipWidth(), static_cast<float>(width), static_cast<float>(width / 2));
    float y = static_cast<float>(height / 2) - tipHeight() * 0.5f + 50.0f * static_cast<float>(i);
    y = WrapInto(y, tipHeight(), static_cast<float>(height), static_cast<float>(height / 2));
    return {x, y};
}

void GUIUtil::TipsWindow(int windowID) {
    using engine::GUILayout;
    const int index = windowID - tipWindowStartID;
    // A window can still be drawn after the list has shrunk, when its id no longer matches a tip.
    if (index < 0 || static_cast<size_t>(index) >= tiplist.size()) return;
    TipsScrollPos = GUILayout::BeginScrollView(TipsScrollPos);
    GUILayout::Label(tiplist[static_cast<size_t>(index)], {GUILayout::ExpandHeight(true)});
    GUILayout::EndScrollView();
    if (GUILayout::Button("OK")) {
        // Later tips move down one index, so they take over the id and place of the tip before
        // them.
        tiplist.erase(tiplist.begin() + index);
        if (tiplist.empty()) GameRoot::s_OnApplicationOnGUI -= TipsGUICallback();
    }
}

void GUIUtil::Reset() {
    // Must come before the list is cleared, since a non-empty list is the sign that the callback
    // is hooked.
    if (!tiplist.empty()) GameRoot::s_OnApplicationOnGUI -= TipsGUICallback();
    s_isInit = false;
    s_fontSize = 20;
    log.clear();
    page = 0;
    tiplist.clear();
    TipsScrollPos = {};
    TipSizeSlot().reset();
}
