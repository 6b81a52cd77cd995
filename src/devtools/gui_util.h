// The developer tools' immediate-mode toolkit: skin sizing by screen density, a paged text area for
// texts too long for one text area, and stacked tip windows on the boot component's GUI chain.
#pragma once

#include <string>
#include <vector>

#include "services/callback.h"
#include "engine/math.h"

class GUIUtil {
public:
    static inline bool s_isInit = false;
    static inline int s_fontSize = 20;
    static constexpr int maxContent = 15000;  // characters a page
    static inline std::vector<std::string> log;
    static inline int page = 0;  // shared by every paged text area
    static inline std::vector<std::string> tiplist;
    static constexpr int tipWindowStartID = 1000;
    static inline engine::Vector2 TipsScrollPos;

    // Half the screen, integer-divided, taken when the class is first used.
    static float tipWidth();
    static float tipHeight();
    static void set_tipWidth(float w);
    static void set_tipHeight(float h);

    // Once per process: sizes the skin's fonts and scrollbars by the screen density.
    static void SetGUIStyle();
    static int FontSize() { return s_fontSize; }
    static void set_FontSize(int size) { s_fontSize = size; }

    static void SafeTextArea(const std::string& content);
    static void ShowTips(const std::string& content);
    static void TipsGUI();
    static engine::Vector2 GetTipPos(int i);
    static void TipsWindow(int windowID);

    // Characters of `text` (UTF-8 code points) and the byte offset of character `index`.
    static size_t CharCount(const std::string& text);
    static size_t ByteOffset(const std::string& text, size_t index);

    // The chain entry of TipsGUI (one identity, so it can be removed again).
    static const services::ApplicationVoidCallback& TipsGUICallback();
    // Type-initialisation state again (tests).
    static void Reset();
};
