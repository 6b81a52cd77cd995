/*
 * Measures and cuts UTF-8 text by display columns, and compares floats within a tolerance. The
 * text functions first turn the string into a table of characters, each with its end offset in
 * bytes and its width, and then add up the widths. Cutting finds character indexes from those
 * widths and maps them back to byte offsets, so a cut never splits a character.
 */
#include "services/global_extends.h"

#include <climits>
#include <cmath>
#include <cstdint>

#include "engine/type_registry.h"
#include "engine/utf8.h"

ENGINE_REGISTER_TYPE(ListEntends, "ListEntends") { type.NoConstructor(); }

ENGINE_REGISTER_TYPE(GlobalExtends, "GlobalExtends") {
    // Absent strings from scripts become empty ones, giving width 0 and an empty cut.
    type.NoConstructor()
        .StaticMethod("GetUWidthLength", +[](const std::optional<std::string>& s) { return GlobalExtends::GetUWidthLength(s ? *s : ""); })
        .StaticMethod("CutByteString", +[](const std::optional<std::string>& s, int start, int len) {
            return GlobalExtends::CutByteString(s ? *s : "", start, len);
        })
        .StaticMethod("FloatEquel", &GlobalExtends::FloatEquel);
}

namespace {

struct Character {
    std::size_t end;  // byte offset just past the character
    int width;
};

std::vector<Character> Characters(std::string_view s) {
    std::vector<Character> out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        engine::utf8::Char c = engine::utf8::Decode(s, i);
        const char32_t code = engine::utf8::IsInvalid(c) ? engine::utf8::kReplacement : c.cp;
        i += c.bytes;
        out.push_back({i, code >= 256 ? 2 : 1});
    }
    return out;
}

// Index past the last character of the prefix whose running width reaches `limit` exactly, or of the
// prefix before the character that first passes it; every character when the text ends first.
std::size_t CutAt(const std::vector<Character>& chars, std::int64_t limit) {
    // A limit of zero or below returns 0, as the first width already passes it. With widths 1, 2,
    // 1 a limit of 2 returns 1 and a limit of 3 returns 2.
    std::int64_t sum = 0;
    for (std::size_t i = 0; i < chars.size(); ++i) {
        sum += chars[i].width;
        if (sum == limit) return i + 1;
        if (sum > limit) return i;
    }
    return chars.size();
}

}  // namespace

int GlobalExtends::GetUWidthLength(std::string_view str) {
    std::int64_t width = 0;
    for (const Character& c : Characters(str)) width += c.width;
    return width > INT_MAX ? INT_MAX : static_cast<int>(width);
}

std::string GlobalExtends::CutByteString(std::string_view str, int startIndex, int bytesLen) {
    if (str.empty()) return {};
    const std::vector<Character> chars = Characters(str);
    // Byte offset where a character starts, which is the end of the one before it; index
    // chars.size() therefore gives the end of the text.
    auto begin = [&](std::size_t index) { return index == 0 ? 0 : chars[index - 1].end; };
    if (startIndex == 0) return std::string(str.substr(0, begin(CutAt(chars, bytesLen))));
    const auto byteCount = static_cast<std::int64_t>(str.size());
    if (startIndex >= byteCount) return {};
    // Widths in 64 bits: startIndex + bytesLen may pass the int range.
    std::size_t first = 0;
    std::int64_t end = static_cast<std::int64_t>(startIndex) + bytesLen;
    std::int64_t sum = 0;
    for (std::size_t i = 0; i < chars.size(); ++i) {
        sum += chars[i].width;
        if (sum == startIndex) {
            first = i + 1;
            break;
        }
        if (sum > startIndex) {
            first = i;
            // The wide character is kept whole although its first column lies before the window,
            // so the end moves back a column too. Widths 2, 2 with start 1 and length 3 give end
            // 3, which keeps just the first character.
            end -= 1;
            break;
        }
    }
    const bool pastEnd = static_cast<std::int64_t>(startIndex) + bytesLen > byteCount;
    const std::size_t last = pastEnd ? chars.size() : CutAt(chars, end);
    // Reached for a zero length, for example; it also keeps the subtraction below from wrapping.
    if (last <= first) return {};
    return std::string(str.substr(begin(first), begin(last) - begin(first)));
}

// The comparison is strict, so an epsilon of 0 fails even for equal values, and a NaN on either
// side gives false.
bool GlobalExtends::FloatEquel(float f1, float f2, float epsilon) { return std::fabs(f1 - f2) < epsilon; }
