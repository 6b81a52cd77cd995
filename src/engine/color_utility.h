// The one parser of HTML colour strings the UI shares: "#" then 3, 4, 6 or 8 hex digits (RGB, RGBA,
// RRGGBB, RRGGBBAA), or one of the rich-text colour names.
#pragma once

#include <string_view>

#include "engine/math.h"

namespace engine {

class ColorUtility {
public:
    // False, and `color` untouched, when the text is no colour.
    static bool TryParseHtmlString(std::string_view text, Color& color);
};

}  // namespace engine
