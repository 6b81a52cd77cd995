/*
 * Reads a colour from text that is either a known name or '#' followed by 3, 4, 6 or 8 hex digits.
 * The output colour is written only on success, so a caller's value survives text that does not
 * parse. The script binding wraps the same parser and returns an optional in place of the output
 * parameter.
 */
#include "engine/color_utility.h"

#include <array>
#include <optional>
#include <string>
#include <utility>

#include "engine/type_registry.h"

namespace engine {

ENGINE_REGISTER_TYPE(ColorUtility, "ColorUtility") {
    // Scripts get the colour, or nil when the text is none.
    type.NoConstructor().StaticMethod("TryParseHtmlString", [](const std::string& text) {
        Color c;
        return ColorUtility::TryParseHtmlString(text, c) ? std::optional<Color>(c) : std::nullopt;
    });
}

namespace {

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Lowers only the first argument, and only ASCII letters, so the second must already be lower
// case, as the names in the table are.
bool EqualIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i] >= 'A' && a[i] <= 'Z' ? static_cast<char>(a[i] - 'A' + 'a') : a[i];
        if (x != b[i]) return false;
    }
    return true;
}

}  // namespace

bool ColorUtility::TryParseHtmlString(std::string_view s, Color& color) {
    static constexpr std::array<std::pair<std::string_view, Color>, 23> kNames = {{
        {"red", {1, 0, 0, 1}}, {"green", {0, 0.5f, 0, 1}}, {"blue", {0, 0, 1, 1}}, {"white", {1, 1, 1, 1}},
        {"black", {0, 0, 0, 1}}, {"yellow", {1, 1, 0, 1}}, {"cyan", {0, 1, 1, 1}}, {"magenta", {1, 0, 1, 1}},
        {"grey", {0.5f, 0.5f, 0.5f, 1}}, {"gray", {0.5f, 0.5f, 0.5f, 1}}, {"orange", {1, 0.647f, 0, 1}},
        {"purple", {0.5f, 0, 0.5f, 1}}, {"brown", {0.647f, 0.165f, 0.165f, 1}}, {"lime", {0, 1, 0, 1}},
        {"silver", {0.753f, 0.753f, 0.753f, 1}}, {"olive", {0.5f, 0.5f, 0, 1}}, {"navy", {0, 0, 0.5f, 1}},
        {"maroon", {0.5f, 0, 0, 1}}, {"teal", {0, 0.5f, 0.5f, 1}}, {"aqua", {0, 1, 1, 1}},
        {"darkblue", {0, 0, 0.627f, 1}}, {"lightblue", {0.678f, 0.847f, 0.902f, 1}}, {"fuchsia", {1, 0, 1, 1}},
    }};
    if (s.empty()) return false;
    // The first character alone picks the form: hex digits without '#' are looked up as a name and
    // fail.
    if (s[0] != '#') {
        for (const auto& [name, c] : kNames)
            if (EqualIgnoringCase(s, name)) {
                color = c;
                return true;
            }
        return false;
    }
    std::string_view hex = s.substr(1);
    if (hex.size() != 3 && hex.size() != 4 && hex.size() != 6 && hex.size() != 8) return false;
    // All digits are checked before any is converted, so the -1 of HexDigit never enters the
    // arithmetic below.
    for (char c : hex)
        if (HexDigit(c) < 0) return false;
    // Alpha starts at 1 and stays there for 3 or 6 digits, which fill only the first three
    // channels.
    float v[4] = {1, 1, 1, 1};
    bool shortForm = hex.size() <= 4;
    std::size_t channels = shortForm ? hex.size() : hex.size() / 2;
    for (std::size_t k = 0; k < channels; ++k) {
        // Multiplying by 17 doubles a short digit: '8' gives 136, the same as "88". In the long
        // form "80" gives 8 * 16 + 0 = 128, or about 0.502 after the division.
        int byte = shortForm ? HexDigit(hex[k]) * 17 : HexDigit(hex[2 * k]) * 16 + HexDigit(hex[2 * k + 1]);
        v[k] = static_cast<float>(byte) / 255.0f;
    }
    color = {v[0], v[1], v[2], v[3]};
    return true;
}

}  // namespace engine
