// The immediate-mode GUI: windows, labels, boxes, buttons, text areas and fields, toggles, scroll
// views and layout groups, called from the components' OnGUI in the player's GUI pass. Nothing is
// drawn: each pass records its calls (kind, screen rect, text, style), and presses queued between
// passes are answered by the matching button or toggle of the next pass.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "engine/math.h"

namespace engine {

enum class TextAnchor {
    UpperLeft = 0,
    UpperCenter = 1,
    UpperRight = 2,
    MiddleLeft = 3,
    MiddleCenter = 4,
    MiddleRight = 5,
    LowerLeft = 6,
    LowerCenter = 7,
    LowerRight = 8
};

struct GUIStyleState {
    Color textColor{0, 0, 0, 1};
};

struct GUIStyle {
    GUIStyle() = default;
    explicit GUIStyle(std::string styleName) : name(std::move(styleName)) {}

    std::string name;
    int fontSize = 0;  // 0: the skin's default size
    bool richText = false;
    bool wordWrap = false;
    TextAnchor alignment = TextAnchor::UpperLeft;
    GUIStyleState normal;
    float fixedWidth = 0, fixedHeight = 0;  // 0: sized by the layout
    RectOffset margin, padding;
    bool stretchWidth = true, stretchHeight = false;

    // Height of one line of text in this style, padding included.
    float LineHeight() const;
};

// The styles the GUI calls fall back on, and named custom styles.
struct GUISkin {
    GUISkin();
    GUIStyle box, button, toggle, label, textField, textArea, window, scrollView;
    GUIStyle horizontalScrollbar, horizontalScrollbarThumb, horizontalScrollbarLeftButton, horizontalScrollbarRightButton;
    GUIStyle verticalScrollbar, verticalScrollbarThumb, verticalScrollbarUpButton, verticalScrollbarDownButton;
    std::vector<GUIStyle> customStyles;

    // A built-in or custom style by name, case-insensitively; null when there is none.
    GUIStyle* FindStyle(std::string_view styleName);
    // As FindStyle; a miss logs an error and gives a plain style of that name.
    GUIStyle GetStyle(std::string_view styleName);
};

struct GUIContent {
    GUIContent() = default;
    GUIContent(std::string t) : text(std::move(t)) {}
    GUIContent(const char* t) : text(t) {}
    std::string text;
    std::string tooltip;
};

struct GUILayoutOption {
    enum class Type { FixedWidth, FixedHeight, MinWidth, MinHeight, StretchWidth, StretchHeight };
    Type type;
    float value;
};
using GUILayoutOptions = std::initializer_list<GUILayoutOption>;

enum class GUICallKind {
    Window,
    BringWindowToFront,
    Label,
    Box,
    Button,
    TextArea,
    TextField,
    Toggle,
    BeginScrollView,
    EndScrollView,
    BeginHorizontal,
    EndHorizontal,
    BeginVertical,
    EndVertical,
    Space,
    FlexibleSpace
};
const char* GUICallKindName(GUICallKind kind);

// One recorded call of a pass.
struct GUICall {
    GUICallKind kind;
    Rect rect;         // in screen pixels, inside its window
    std::string text;  // the text, or a window's title
    GUIStyle style;
    int windowId = -1;  // the window the call sits in (a window's own id for Window)
    bool value = false;  // a toggle's state, or whether a button or toggle was pressed
    bool expandHeight = false;
};

class GUI {
public:
    static GUISkin& skin();
    static void ResetSkin();

    static void Label(const Rect& position, const std::string& text);
    static void Label(const Rect& position, const std::string& text, const GUIStyle& style);
    static void Box(const Rect& position, const std::string& text);
    static void Box(const Rect& position, const std::string& text, const GUIStyle& style);
    static bool Button(const Rect& position, const std::string& text);
    static bool Button(const Rect& position, const std::string& text, const GUIStyle& style);
    static std::string TextArea(const Rect& position, const std::string& text);
    static std::string TextField(const Rect& position, const std::string& text);
    static bool Toggle(const Rect& position, bool value, const std::string& text);

    using WindowFunction = std::function<void(int id)>;
    // Records the window and runs its content at once; calls inside are placed relative to it.
    static Rect Window(int id, const Rect& clientRect, const WindowFunction& func, const std::string& title);
    static void BringWindowToFront(int windowID);
};

class GUILayout {
public:
    static void Label(const std::string& text, GUILayoutOptions options = {});
    static void Label(const std::string& text, const GUIStyle& style, GUILayoutOptions options = {});
    static void Box(const std::string& text, GUILayoutOptions options = {});
    static void Box(const std::string& text, const GUIStyle& style, GUILayoutOptions options = {});
    static bool Button(const std::string& text, GUILayoutOptions options = {});
    static bool Button(const std::string& text, const GUIStyle& style, GUILayoutOptions options = {});
    static std::string TextArea(const std::string& text, GUILayoutOptions options = {});
    static std::string TextField(const std::string& text, GUILayoutOptions options = {});
    static bool Toggle(bool value, const std::string& text, GUILayoutOptions options = {});

    static Vector2 BeginScrollView(Vector2 scrollPosition, GUILayoutOptions options = {});
    static void EndScrollView();
    static void BeginHorizontal(GUILayoutOptions options = {});
    static void EndHorizontal();
    static void BeginVertical(GUILayoutOptions options = {});
    static void EndVertical();
    static void Space(float pixels);
    static void FlexibleSpace();

    static GUILayoutOption Width(float w) { return {GUILayoutOption::Type::FixedWidth, w}; }
    static GUILayoutOption Height(float h) { return {GUILayoutOption::Type::FixedHeight, h}; }
    static GUILayoutOption MinWidth(float w) { return {GUILayoutOption::Type::MinWidth, w}; }
    static GUILayoutOption MinHeight(float h) { return {GUILayoutOption::Type::MinHeight, h}; }
    static GUILayoutOption ExpandWidth(bool on) { return {GUILayoutOption::Type::StretchWidth, on ? 1.0f : 0.0f}; }
    static GUILayoutOption ExpandHeight(bool on) { return {GUILayoutOption::Type::StretchHeight, on ? 1.0f : 0.0f}; }
};

// The pass bookkeeping: the player's GUI phase opens and closes a pass; tests read what it recorded
// and queue presses for the next one.
class GUIPass {
public:
    // The calls of the pass running now or, between passes, of the last one.
    static const std::vector<GUICall>& Calls();
    // The first recorded call of `kind` with exactly `text`, or null.
    static const GUICall* Find(GUICallKind kind, std::string_view text);
    // The texts of the recorded calls of `kind`, in call order.
    static std::vector<std::string> Texts(GUICallKind kind);

    // Presses the `occurrence`-th (from 0) button or toggle showing `text` in the next pass.
    static void PressButton(std::string text, int occurrence = 0);
    // Presses the first button or toggle of the next pass whose rect holds `point` (screen pixels).
    static void PressAt(Vector2 point);

    // The area the top-level layout fills (the screen; 1920 x 1080 until set).
    static void SetScreenSize(int width, int height);

    // Opens a pass: the calls so far are dropped and the queued presses become this pass's. The
    // player's GUI phase opens and closes passes by itself once any GUI call or press was made; a call
    // made outside a pass opens one.
    static void Begin();
    // Closes the pass; presses no call answered are dropped.
    static void End();
    static bool InPass();

    // Everything back to the start (tests).
    static void Reset();
};

}  // namespace engine
