// Fonts read from font files through FreeType, and their glyphs packed into atlases of one coverage
// byte per texel (white texels whose alpha is the glyph's coverage) that text meshes sample.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/math.h"

namespace engine {

// Where a rendered glyph sits and how it advances, in pixels at the atlas's size; y grows upwards
// from the baseline.
struct GlyphInfo {
    char32_t codepoint = 0;
    bool found = false;  // the face has a glyph for it (else the face's missing-glyph box)
    int width = 0, height = 0;
    int bearingX = 0;  // from the pen to the bitmap's left edge
    int bearingY = 0;  // from the baseline to the bitmap's top edge
    float advance = 0;
    Vector4 uv;  // xMin, yMin, xMax, yMax in the atlas, v = 0 at the bottom
};

class FontFace {
public:
    // Null with a console error when the file cannot be read as a font.
    static std::shared_ptr<FontFace> Open(const std::string& path, int faceIndex = 0);
    // The system font that covers Latin and Chinese, opened once; null when it is not installed.
    static std::shared_ptr<FontFace> Default();
    static const char* DefaultPath();

    ~FontFace();
    FontFace(const FontFace&) = delete;
    FontFace& operator=(const FontFace&) = delete;

    const std::string& familyName() const { return family_; }
    bool HasGlyph(char32_t codepoint) const;

private:
    friend class FontAtlas;
    FontFace() = default;
    struct Impl;
    std::unique_ptr<Impl> impl_;
    std::string family_;
};

struct FontMetrics {
    float ascender = 0;
    float descender = 0;  // negative below the baseline
    float lineHeight = 0;
};

// The glyphs of one face at any pixel size, rendered on first use into one texture, so a text of
// several sizes samples a single atlas.
class FontAtlas {
public:
    explicit FontAtlas(std::shared_ptr<FontFace> face);

    const std::shared_ptr<FontFace>& face() const { return face_; }
    // Sizes are clamped to 1..512 pixels here and in GetGlyph.
    FontMetrics Metrics(int pixelSize) const;
    float Kerning(char32_t left, char32_t right, int pixelSize) const;

    // The glyph, rendered into the atlas when first asked for. Whitespace has an advance and no
    // bitmap. When the atlas is full a glyph comes back with its metrics and no bitmap. The
    // reference stays valid; its uv changes when the atlas grows.
    const GlyphInfo& GetGlyph(char32_t codepoint, int pixelSize);

    int width() const { return width_; }
    int height() const { return height_; }
    // One coverage byte per texel, rows top to bottom.
    const std::vector<std::uint8_t>& alpha() const { return alpha_; }
    // The same texels as white RGBA, expanded when asked for after a change.
    const std::vector<std::uint8_t>& rgba() const;
    // Bumped whenever texels or uvs change.
    int version() const { return version_; }

private:
    bool Place(int w, int h, int& x, int& y);
    void Grow();

    std::shared_ptr<FontFace> face_;
    int width_ = 256, height_ = 256;
    std::vector<std::uint8_t> alpha_;
    mutable std::vector<std::uint8_t> rgba_;
    mutable int rgbaVersion_ = -1;
    int shelfX_ = 1, shelfY_ = 1, shelfHeight_ = 0;
    int version_ = 0;
    std::unordered_map<std::uint64_t, GlyphInfo> glyphs_;
};

}  // namespace engine
