#include "engine/imgui/gui.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <memory>

#include "engine/log.h"
#include "engine/player.h"
#include "engine/utf8.h"

namespace engine {

namespace {

constexpr float kDefaultFontSize = 14;
// A window's content sits inside its frame and below its title bar.
constexpr float kWindowBorder = 4, kWindowTitle = 18;

// Elements are laid out from the area's origin plus the cursor. In a vertical group the cursor
// adds up heights and the extent keeps the widest element; in a horizontal one the two swap roles.
struct Group {
    Rect area;
    bool horizontal = false;
    float cursor = 0;  // along the group's axis
    float extent = 0;  // across it
    bool scroll = false;
    Rect view;  // a scroll view's viewport
};

// Aimed either at a screen point or at the n-th control with a given text. `used` lets one press
// answer a single control.
struct Press {
    std::string text;
    int occurrence = 0;
    bool byPoint = false;
    Vector2 point;
    bool used = false;
};

struct OpenWindow {
    int id;
    Vector2 origin;
};

Group MakeGroup(const Rect& area, bool horizontal = false) {
    Group g;
    g.area = area;
    g.horizontal = horizontal;
    return g;
}

struct State {
    GUISkin skin;
    std::vector<GUICall> calls;
    // New presses wait in `queued`; Begin moves them to `active`, where the controls of that pass
    // can take them.
    std::vector<Press> queued, active;
    std::map<std::string, int, std::less<>> seen;  // buttons and toggles met this pass, by text
    std::vector<Group> groups;
    std::vector<OpenWindow> windows;
    bool inPass = false;
    int screenWidth = 1920, screenHeight = 1080;
    // Weak, so it expires once the player drops its hooks, which tells EnsureHooked to register
    // with the next player.
    std::weak_ptr<int> hook;  // owned by the player's phase hooks
};

State& S() {
    static State* s = new State;  // never freed: players destroyed at exit still run their hooks
    return *s;
}

void EnsureHooked() {
    State& s = S();
    if (!s.hook.expired()) return;
    Player* p = Player::Current();
    if (!p) return;
    // Both lambdas hold the token by value, so it lives as long as the player keeps either hook.
    auto token = std::make_shared<int>(0);
    int begin = p->AddPhaseHook(Phase::PreRender, [token] { GUIPass::Begin(); });
    int end = p->AddPhaseHook(Phase::GUI, [token] { GUIPass::End(); });
    if (begin && end) s.hook = token;
}

// Calls made outside the player's phases, or with no player at all, still open a pass and are
// recorded.
void EnsurePass() {
    EnsureHooked();
    if (!S().inPass) GUIPass::Begin();
}

std::string Lower(std::string_view t) {
    std::string out(t);
    // tolower is undefined for negative values other than EOF, and a plain char above 127 may be
    // negative, hence the cast to unsigned.
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Empty text is one line, and a trailing newline adds another.
size_t Lines(const std::string& text) { return 1 + static_cast<size_t>(std::count(text.begin(), text.end(), '\n')); }

float FontSizeOf(const GUIStyle& style) { return style.fontSize > 0 ? static_cast<float>(style.fontSize) : kDefaultFontSize; }

// The right and bottom edges are outside: of two buttons at x 0 and x 100, each 100 wide, a press
// at x = 100 hits just the second.
bool Contains(const Rect& r, Vector2 p) { return p.x >= r.x && p.x < r.x + r.width && p.y >= r.y && p.y < r.y + r.height; }

int CurrentWindow() { return S().windows.empty() ? -1 : S().windows.back().id; }

// A rect given inside the current window, in screen pixels.
Rect ToScreen(Rect r) {
    // Needed for rects given by the caller. Layout rects come from group areas that are already in
    // screen pixels and must not be shifted again.
    if (!S().windows.empty()) {
        r.x += S().windows.back().origin.x;
        r.y += S().windows.back().origin.y;
    }
    return r;
}

// The pass is ensured first because opening one clears `calls`. The reference points into that
// vector and is good until the next call is recorded.
GUICall& Record(GUICallKind kind, const Rect& rect, const std::string& text, const GUIStyle& style) {
    EnsurePass();
    S().calls.push_back(GUICall{kind, rect, text, style, CurrentWindow()});
    return S().calls.back();
}

// Whether a queued press lands on this button or toggle.
bool TakePress(const Rect& rect, const std::string& text) {
    State& s = S();
    // Counts even when no press is waiting, so n is the control's zero based place among those of
    // the same text: the second "OK" gets 1 and answers PressButton("OK", 1). Call this once per
    // control or the numbering shifts; buttons and toggles share the count.
    int n = s.seen[text]++;
    for (Press& p : s.active) {
        if (p.used) continue;
        if (p.byPoint ? Contains(rect, p.point) : (p.text == text && p.occurrence == n)) {
            p.used = true;
            return true;
        }
    }
    return false;
}

// Zero means the option was not given, so an explicit width of 0 falls back to the style or the
// natural size.
struct Options {
    float width = 0, height = 0, minWidth = 0, minHeight = 0;
    int stretchWidth = -1, stretchHeight = -1;  // -1: the style decides
};

// When a type is given twice the later one wins. The stretch options become 0 or 1, leaving -1 for
// those not given.
Options Read(GUILayoutOptions options) {
    Options o;
    for (const GUILayoutOption& opt : options) {
        switch (opt.type) {
            case GUILayoutOption::Type::FixedWidth: o.width = opt.value; break;
            case GUILayoutOption::Type::FixedHeight: o.height = opt.value; break;
            case GUILayoutOption::Type::MinWidth: o.minWidth = opt.value; break;
            case GUILayoutOption::Type::MinHeight: o.minHeight = opt.value; break;
            case GUILayoutOption::Type::StretchWidth: o.stretchWidth = opt.value != 0; break;
            case GUILayoutOption::Type::StretchHeight: o.stretchHeight = opt.value != 0; break;
        }
    }
    return o;
}

// The bottom group is a vertical one over the whole screen, made on first need with the screen
// size of that moment.
Group& Top() {
    State& s = S();
    if (s.groups.empty())
        s.groups.push_back(MakeGroup(Rect{0, 0, static_cast<float>(s.screenWidth), static_cast<float>(s.screenHeight)}));
    return s.groups.back();
}

// The next slot of the current layout group for an element of the natural size given.
Rect Place(float naturalWidth, float naturalHeight, const GUIStyle& style, const Options& o) {
    Group& g = Top();
    // An option beats the style's fixed size, which beats the natural size. The minimum comes
    // afterwards and can raise even a fixed one: width 50 with minWidth 80 gives 80.
    float w = o.width > 0 ? o.width : style.fixedWidth > 0 ? style.fixedWidth : naturalWidth;
    float h = o.height > 0 ? o.height : style.fixedHeight > 0 ? style.fixedHeight : naturalHeight;
    w = std::max(w, o.minWidth);
    h = std::max(h, o.minHeight);
    bool stretch = o.stretchWidth >= 0 ? o.stretchWidth == 1 : style.stretchWidth;
    Rect r;
    if (g.horizontal) {
        // In a row starting at x 10, two elements 40 wide land at 10 and 50, and the cursor ends
        // at 80. Stretching is not applied along a row.
        r = Rect{g.area.x + g.cursor, g.area.y, w, h};
        g.cursor += w;
        g.extent = std::max(g.extent, h);
    } else {
        // An explicit or fixed width outranks stretching; otherwise the element fills the column.
        if (stretch && o.width <= 0 && style.fixedWidth <= 0) w = std::max(g.area.width, 0.0f);
        r = Rect{g.area.x, g.area.y + g.cursor, w, h};
        g.cursor += h;
        g.extent = std::max(g.extent, w);
    }
    return r;
}

Rect PlaceText(const std::string& text, const GUIStyle& style, const Options& o, size_t lines = 1) {
    float size = FontSizeOf(style);
    float width = static_cast<float>(utf8::Length(text)) * size * 0.6f + static_cast<float>(style.padding.horizontal());
    float height = style.LineHeight() + static_cast<float>(lines - 1) * size * 1.2f;
    return Place(std::max(width, 1.0f), height, style, o);
}

void Recorded(GUICallKind kind, const Rect& rect, const std::string& text, const GUIStyle& style, const Options& o) {
    GUICall& c = Record(kind, rect, text, style);
    // Goes by the option alone: -1, where the style would decide, is recorded as no expansion.
    c.expandHeight = o.stretchHeight == 1;
}

// The group opens where the parent's next element would go. The parent's cursor stays put until
// PopGroup knows the final size.
void PushGroup(bool horizontal, const Options& o) {
    Group& parent = Top();
    float x = parent.horizontal ? parent.area.x + parent.cursor : parent.area.x;
    float y = parent.horizontal ? parent.area.y : parent.area.y + parent.cursor;
    // In a column the new group takes the full width; in a row its width is unknown until its
    // contents are in, so it starts at 0.
    float width = o.width > 0 ? o.width : parent.horizontal ? 0 : parent.area.width;
    S().groups.push_back(MakeGroup(Rect{x, y, width, o.height}, horizontal));
}

// Closes the top group and advances its parent by the space it took.
Rect PopGroup() {
    State& s = S();
    // The screen group at the bottom is never popped here. An unmatched End logs an error and gets
    // an empty rect, leaving the layout as it was.
    if (s.groups.size() < 2) {
        Debug::LogError("GUILayout: an End call without its Begin");
        return {};
    }
    Group g = s.groups.back();
    s.groups.pop_back();
    // A row holding elements of 30 x 20 and 50 x 24 takes 80 x 24. A column is as tall as its
    // cursor and at least as wide as its area.
    float width = g.horizontal ? g.cursor : std::max(g.area.width, g.extent);
    float height = g.horizontal ? g.extent : g.cursor;
    // A scroll view takes up its viewport in the parent, however long its content grew.
    Rect used = g.scroll ? g.view : Rect{g.area.x, g.area.y, width, height};
    width = used.width;
    height = used.height;
    Group& parent = s.groups.back();
    if (parent.horizontal) {
        parent.cursor += width;
        parent.extent = std::max(parent.extent, height);
    } else {
        parent.cursor += height;
        parent.extent = std::max(parent.extent, width);
    }
    return used;
}

}  // namespace

float GUIStyle::LineHeight() const {
    // A size of zero or less means the default, so such a style without padding has lines of 14 *
    // 1.2 = 16.8.
    float size = fontSize > 0 ? static_cast<float>(fontSize) : kDefaultFontSize;
    return size * 1.2f + static_cast<float>(padding.vertical());
}

// The built-in names must stay lower case: FindStyle lowers the wanted name but compares these as
// they are.
GUISkin::GUISkin()
    : box("box"),
      button("button"),
      toggle("toggle"),
      label("label"),
      textField("textfield"),
      textArea("textarea"),
      window("window"),
      scrollView("scrollview"),
      horizontalScrollbar("horizontalscrollbar"),
      horizontalScrollbarThumb("horizontalscrollbarthumb"),
      horizontalScrollbarLeftButton("horizontalscrollbarleftbutton"),
      horizontalScrollbarRightButton("horizontalscrollbarrightbutton"),
      verticalScrollbar("verticalscrollbar"),
      verticalScrollbarThumb("verticalscrollbarthumb"),
      verticalScrollbarUpButton("verticalscrollbarupbutton"),
      verticalScrollbarDownButton("verticalscrollbardownbutton") {
    for (GUIStyle* s : {&box, &button, &toggle, &textField, &textArea})
        s->padding = RectOffset{4, 4, 3, 3}, s->margin = RectOffset{4, 4, 4, 4};
    box.alignment = button.alignment = TextAnchor::MiddleCenter;
    label.margin = RectOffset{4, 4, 4, 4};
    label.wordWrap = textArea.wordWrap = true;
    for (GUIStyle* s : {&box, &button, &toggle, &label, &textField, &textArea, &window}) s->normal.textColor = {1, 1, 1, 1};
}

// Built-in styles win over custom ones of the same name. The pointer leads into the skin itself,
// so changes through it stick, and one into customStyles is good until that vector changes.
GUIStyle* GUISkin::FindStyle(std::string_view styleName) {
    std::string want = Lower(styleName);
    for (GUIStyle* s : {&box, &button, &toggle, &label, &textField, &textArea, &window, &scrollView, &horizontalScrollbar,
                        &horizontalScrollbarThumb, &horizontalScrollbarLeftButton, &horizontalScrollbarRightButton,
                        &verticalScrollbar, &verticalScrollbarThumb, &verticalScrollbarUpButton,
                        &verticalScrollbarDownButton})
        if (s->name == want) return s;
    for (GUIStyle& s : customStyles)
        if (Lower(s.name) == want) return &s;
    return nullptr;
}

// Gives a copy. An unknown name is logged and yields a fresh style bearing that name, so callers
// get a usable value either way.
GUIStyle GUISkin::GetStyle(std::string_view styleName) {
    if (GUIStyle* s = FindStyle(styleName)) return *s;
    Debug::LogError("Unable to find style '" + std::string(styleName) + "' in skin");
    return GUIStyle(std::string(styleName));
}

const char* GUICallKindName(GUICallKind kind) {
    // Indexed by the enum's value, so the order must match GUICallKind and a new kind needs its
    // name at the same position.
    static const char* const names[] = {"Window",         "BringWindowToFront", "Label",           "Box",
                                        "Button",         "TextArea",           "TextField",       "Toggle",
                                        "BeginScrollView", "EndScrollView",     "BeginHorizontal", "EndHorizontal",
                                        "BeginVertical",  "EndVertical",        "Space",           "FlexibleSpace"};
    return names[static_cast<int>(kind)];
}

GUISkin& GUI::skin() { return S().skin; }
void GUI::ResetSkin() { S().skin = GUISkin(); }

void GUI::Label(const Rect& position, const std::string& text) { Label(position, text, skin().label); }
void GUI::Label(const Rect& position, const std::string& text, const GUIStyle& style) {
    Record(GUICallKind::Label, ToScreen(position), text, style);
}
void GUI::Box(const Rect& position, const std::string& text) { Box(position, text, skin().box); }
void GUI::Box(const Rect& position, const std::string& text, const GUIStyle& style) {
    Record(GUICallKind::Box, ToScreen(position), text, style);
}
bool GUI::Button(const Rect& position, const std::string& text) { return Button(position, text, skin().button); }
bool GUI::Button(const Rect& position, const std::string& text, const GUIStyle& style) {
    Rect r = ToScreen(position);
    // Recording must come before TakePress: it may open the pass, which fills `active` and resets
    // the counts TakePress works with. The reference stays valid because TakePress records
    // nothing.
    GUICall& c = Record(GUICallKind::Button, r, text, style);
    c.value = TakePress(r, text);
    return c.value;
}
std::string GUI::TextArea(const Rect& position, const std::string& text) {
    Record(GUICallKind::TextArea, ToScreen(position), text, skin().textArea);
    return text;
}
std::string GUI::TextField(const Rect& position, const std::string& text) {
    Record(GUICallKind::TextField, ToScreen(position), text, skin().textField);
    return text;
}
bool GUI::Toggle(const Rect& position, bool value, const std::string& text) {
    Rect r = ToScreen(position);
    Record(GUICallKind::Toggle, r, text, skin().toggle);
    if (TakePress(r, text)) value = !value;
    // The record gets the value after the press. back() is still this toggle, as nothing was
    // recorded in between.
    S().calls.back().value = value;
    return value;
}

Rect GUI::Window(int id, const Rect& clientRect, const WindowFunction& func, const std::string& title) {
    // Record stores the enclosing window's id, or -1, so it is replaced by the window's own.
    // clientRect is taken as screen pixels even when windows are nested.
    Record(GUICallKind::Window, clientRect, title, skin().window).windowId = id;
    if (!func) return clientRect;
    State& s = S();
    Top();  // the screen group stays below the window's own
    size_t groupDepth = s.groups.size();
    s.windows.push_back(OpenWindow{id, Vector2{clientRect.x, clientRect.y}});
    // A window at (10, 20) sized 200 x 100 gets a content area at (14, 38) sized 192 x 78. Calls
    // with explicit rects inside it count from the window's corner instead, since the origin
    // pushed above leaves out border and title.
    s.groups.push_back(MakeGroup(Rect{clientRect.x + kWindowBorder, clientRect.y + kWindowTitle,
                                      std::max(clientRect.width - 2 * kWindowBorder, 0.0f),
                                      std::max(clientRect.height - kWindowTitle - kWindowBorder, 0.0f)}));
    // A destructor, so the stacks are restored even if `func` throws. It tests them first because
    // a Begin, End or Reset inside `func` may have emptied them.
    struct Restore {
        size_t depth;
        ~Restore() {
            State& st = S();
            if (st.groups.size() > depth) st.groups.resize(depth);
            if (!st.windows.empty()) st.windows.pop_back();
        }
    } restore{groupDepth};
    func(id);
    // The extra one is the window's own group, which is still open at this point and is removed by
    // `restore`.
    if (S().groups.size() > groupDepth + 1) Debug::LogError("GUILayout: a window ended with an open layout group");
    return clientRect;
}

// Just the request is recorded; the order of the calls already made doesn't change.
void GUI::BringWindowToFront(int windowID) {
    Record(GUICallKind::BringWindowToFront, Rect{}, std::string(), GUIStyle()).windowId = windowID;
}

void GUILayout::Label(const std::string& text, GUILayoutOptions options) { Label(text, GUI::skin().label, options); }
void GUILayout::Label(const std::string& text, const GUIStyle& style, GUILayoutOptions options) {
    Options o = Read(options);
    Recorded(GUICallKind::Label, PlaceText(text, style, o, Lines(text)), text, style, o);
}
void GUILayout::Box(const std::string& text, GUILayoutOptions options) { Box(text, GUI::skin().box, options); }
void GUILayout::Box(const std::string& text, const GUIStyle& style, GUILayoutOptions options) {
    Options o = Read(options);
    Recorded(GUICallKind::Box, PlaceText(text, style, o, Lines(text)), text, style, o);
}
bool GUILayout::Button(const std::string& text, GUILayoutOptions options) { return Button(text, GUI::skin().button, options); }
bool GUILayout::Button(const std::string& text, const GUIStyle& style, GUILayoutOptions options) {
    Options o = Read(options);
    // Uses PlaceText's default of one line, so a newline in a button's text doesn't make it taller
    // as it does for labels and boxes.
    Rect r = PlaceText(text, style, o);
    Recorded(GUICallKind::Button, r, text, style, o);
    bool pressed = TakePress(r, text);
    S().calls.back().value = pressed;
    return pressed;
}
std::string GUILayout::TextArea(const std::string& text, GUILayoutOptions options) {
    Options o = Read(options);
    const GUIStyle& style = GUI::skin().textArea;
    Recorded(GUICallKind::TextArea, PlaceText(text, style, o, Lines(text)), text, style, o);
    return text;
}
std::string GUILayout::TextField(const std::string& text, GUILayoutOptions options) {
    Options o = Read(options);
    const GUIStyle& style = GUI::skin().textField;
    Recorded(GUICallKind::TextField, PlaceText(text, style, o), text, style, o);
    return text;
}
bool GUILayout::Toggle(bool value, const std::string& text, GUILayoutOptions options) {
    Options o = Read(options);
    const GUIStyle& style = GUI::skin().toggle;
    Rect r = PlaceText(text, style, o);
    Recorded(GUICallKind::Toggle, r, text, style, o);
    if (TakePress(r, text)) value = !value;
    S().calls.back().value = value;
    return value;
}

Vector2 GUILayout::BeginScrollView(Vector2 scrollPosition, GUILayoutOptions options) {
    Options o = Read(options);
    // Must precede Top(): opening a pass clears the group stack, which would leave `parent`
    // dangling.
    EnsurePass();
    Group& parent = Top();
    float x = parent.horizontal ? parent.area.x + parent.cursor : parent.area.x;
    float y = parent.horizontal ? parent.area.y : parent.area.y + parent.cursor;
    float width = o.width > 0 ? o.width : parent.area.width;
    // Without an option the view takes what is left of the parent: a column 1080 high with its
    // cursor at 100 leaves 980. The result is held at 0 when nothing is left.
    float height = o.height > 0 ? o.height : std::max(parent.area.height - (parent.horizontal ? 0 : parent.cursor), 0.0f);
    Recorded(GUICallKind::BeginScrollView, Rect{x, y, width, height}, std::string(), GUI::skin().scrollView, o);
    // The viewport stays where it is: the content inside moves by the scroll position.
    Group g = MakeGroup(Rect{x - scrollPosition.x, y - scrollPosition.y, width, 0});
    // Makes PopGroup report the viewport below rather than the shifted area. For y 100 and a
    // scroll of 30 the content starts at 70 while the view stays at 100.
    g.scroll = true;
    g.view = Rect{x, y, width, height};
    S().groups.push_back(g);
    // Handed back unchanged; no input moves the scroll position here.
    return scrollPosition;
}
void GUILayout::EndScrollView() {
    Rect r = PopGroup();
    Record(GUICallKind::EndScrollView, r, std::string(), GUIStyle());
}
void GUILayout::BeginHorizontal(GUILayoutOptions options) {
    Options o = Read(options);
    EnsurePass();
    PushGroup(true, o);
    // The contents are not known yet, so the recorded height is 0 unless an option gave one. The
    // matching End call records the size really taken.
    Recorded(GUICallKind::BeginHorizontal, S().groups.back().area, std::string(), GUIStyle(), o);
}
void GUILayout::EndHorizontal() { Record(GUICallKind::EndHorizontal, PopGroup(), std::string(), GUIStyle()); }
void GUILayout::BeginVertical(GUILayoutOptions options) {
    Options o = Read(options);
    EnsurePass();
    PushGroup(false, o);
    Recorded(GUICallKind::BeginVertical, S().groups.back().area, std::string(), GUIStyle(), o);
}
void GUILayout::EndVertical() { Record(GUICallKind::EndVertical, PopGroup(), std::string(), GUIStyle()); }
void GUILayout::Space(float pixels) {
    EnsurePass();
    Group& g = Top();
    Rect r = g.horizontal ? Rect{g.area.x + g.cursor, g.area.y, pixels, 0} : Rect{g.area.x, g.area.y + g.cursor, 0, pixels};
    // Moves the cursor but not the extent, so a space lengthens the group without widening it.
    g.cursor += pixels;
    Record(GUICallKind::Space, r, std::string(), GUIStyle());
}
// Takes no room: the zero-sized rect just marks where in the group the call was made.
void GUILayout::FlexibleSpace() {
    EnsurePass();
    Group& g = Top();
    Rect r = g.horizontal ? Rect{g.area.x + g.cursor, g.area.y, 0, 0} : Rect{g.area.x, g.area.y + g.cursor, 0, 0};
    Record(GUICallKind::FlexibleSpace, r, std::string(), GUIStyle());
}

// End leaves this list alone, so a finished pass can be read until the next Begin clears it.
const std::vector<GUICall>& GUIPass::Calls() { return S().calls; }

// The text must match exactly and the first match in call order is returned. The pointer goes
// stale when another call is recorded.
const GUICall* GUIPass::Find(GUICallKind kind, std::string_view text) {
    for (const GUICall& c : S().calls)
        if (c.kind == kind && c.text == text) return &c;
    return nullptr;
}

std::vector<std::string> GUIPass::Texts(GUICallKind kind) {
    std::vector<std::string> out;
    for (const GUICall& c : S().calls)
        if (c.kind == kind) out.push_back(c.text);
    return out;
}

void GUIPass::PressButton(std::string text, int occurrence) {
    // Hooks the player but opens no pass: the press waits for the next Begin, and a pass already
    // running doesn't see it.
    EnsureHooked();
    Press p;
    p.text = std::move(text);
    p.occurrence = occurrence;
    S().queued.push_back(std::move(p));
}

void GUIPass::PressAt(Vector2 point) {
    EnsureHooked();
    Press p;
    p.byPoint = true;
    // In screen pixels, since TakePress compares it with rects already moved out of their window.
    p.point = point;
    S().queued.push_back(std::move(p));
}

// Negative sizes become 0. A screen group that already exists keeps its old size until the stack
// is cleared.
void GUIPass::SetScreenSize(int width, int height) {
    S().screenWidth = std::max(width, 0);
    S().screenHeight = std::max(height, 0);
}

void GUIPass::Begin() {
    State& s = S();
    s.calls.clear();
    s.groups.clear();
    s.windows.clear();
    s.seen.clear();
    s.active = std::move(s.queued);
    // A moved-from vector has no guaranteed contents, so it is cleared to make sure no press is
    // delivered twice.
    s.queued.clear();
    s.inPass = true;
}

void GUIPass::End() {
    State& s = S();
    // One group is normal, the screen itself; more means a Begin call without its End.
    if (s.groups.size() > 1) Debug::LogError("GUILayout: the pass ended with an open layout group");
    s.groups.clear();
    s.windows.clear();
    // Presses that hit nothing are dropped here instead of reaching into the next pass.
    s.active.clear();
    s.inPass = false;
}

bool GUIPass::InPass() { return S().inPass; }

void GUIPass::Reset() {
    State& s = S();
    // Skin, presses and screen size go back to their defaults, but the hook is carried over. The
    // player still holds the registered hooks, and forgetting them would make EnsureHooked add a
    // second pair.
    std::weak_ptr<int> hook = s.hook;
    s = State();
    s.hook = hook;
}

}  // namespace engine
