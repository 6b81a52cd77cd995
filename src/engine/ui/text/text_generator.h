// Lays text out into glyph quads: line breaking, alignment, overflow, best fit and the rich-text
// tags b, i, size, color, material and quad. Whitespace and tags make no quad; every other
// character and every quad tag makes exactly one, so four vertices per visible character.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/math.h"
#include "engine/ui/text/font_face.h"

namespace engine {

enum class TextAnchor {
    UpperLeft = 0, UpperCenter, UpperRight, MiddleLeft, MiddleCenter, MiddleRight, LowerLeft, LowerCenter, LowerRight
};
enum class HorizontalWrapMode { Wrap = 0, Overflow = 1 };
enum class VerticalWrapMode { Truncate = 0, Overflow = 1 };
enum class FontStyle { Normal = 0, Bold = 1, Italic = 2, BoldAndItalic = 3 };

struct TextGenerationSettings {
    std::shared_ptr<FontFace> font;  // null: the default face
    int fontSize = 14;
    float lineSpacing = 1;
    bool richText = true;
    float scaleFactor = 1;  // canvas pixels per unit; glyphs are rendered at fontSize x scaleFactor
    FontStyle fontStyle = FontStyle::Normal;
    TextAnchor textAnchor = TextAnchor::UpperLeft;
    bool resizeTextForBestFit = false;
    int resizeTextMinSize = 10;
    int resizeTextMaxSize = 40;
    HorizontalWrapMode horizontalOverflow = HorizontalWrapMode::Wrap;
    VerticalWrapMode verticalOverflow = VerticalWrapMode::Truncate;
    Vector2 generationExtents;  // the rectangle's size
    Vector2 pivot{0.5f, 0.5f};
    Color color{1, 1, 1, 1};
};

// One glyph or quad-tag box, corners in the rectangle's local space (pivot at the origin) in the
// order top-left, top-right, bottom-right, bottom-left.
struct TextQuad {
    Vector2 corners[4];
    Vector4 uv;  // xMin, yMin, xMax, yMax in the atlas; zero for quad tags
    Color color;
    bool isQuadTag = false;
    int charIndex = 0;  // index of the character in the decoded text
};

struct UICharInfo {
    Vector2 cursorPos;
    float charWidth = 0;
};

struct UILineInfo {
    int startCharIdx = 0;
    float height = 0;
    float topY = 0;
};

class TextGenerator {
public:
    // Lays `text` (UTF-8; invalid bytes read as U+FFFD) out; false when nothing could be laid out
    // (no font, or no line fits a truncating rectangle).
    bool Populate(std::string_view text, const TextGenerationSettings& settings);

    const std::vector<TextQuad>& quads() const { return quads_; }
    const std::vector<UICharInfo>& characters() const { return characters_; }
    const std::vector<UILineInfo>& lines() const { return lines_; }
    int characterCountVisible() const { return visible_; }
    int fontSizeUsedForBestFit() const { return fontSizeUsed_; }
    // Bounds of the laid-out quads in local space.
    Rect rectExtents() const { return extents_; }
    // The atlas the uvs refer to, for the settings last populated.
    FontAtlas* atlas() const { return atlas_; }

    // Width of the longest line without wrapping; height with wrapping at the settings' width and
    // without truncation. Both in local units.
    float GetPreferredWidth(std::string_view text, const TextGenerationSettings& settings);
    float GetPreferredHeight(std::string_view text, const TextGenerationSettings& settings);

    // The atlas shared by every generator for a face and a pixel size.
    static FontAtlas& AtlasFor(const std::shared_ptr<FontFace>& face, int pixelSize);

private:
    struct Layout;
    bool Run(std::string_view text, const TextGenerationSettings& settings, int fontSize, bool commit, Layout& out);

    std::vector<TextQuad> quads_;
    std::vector<UICharInfo> characters_;
    std::vector<UILineInfo> lines_;
    int visible_ = 0;
    int fontSizeUsed_ = 0;
    Rect extents_;
    FontAtlas* atlas_ = nullptr;
};

}  // namespace engine
