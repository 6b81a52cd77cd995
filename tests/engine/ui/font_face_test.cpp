/*
 * Checks font loading and the glyph atlas with the installed default font. A FontAtlas built on a
 * face draws each glyph when it is first asked for and hands back a record with size, advance and
 * uv. The tests follow those records into the pixel data, before and after the atlas grows, and
 * finish with fonts that cannot be read. Without a default font the first three tests stop at
 * their null check.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/log.h"
#include "engine/ui/text/font_face.h"

namespace engine {
namespace {

// Adds up the alpha of a glyph's pixels, found through its uv alone, so a wrong uv changes the
// sum. uv.w is the top edge measured from the bottom of the atlas, hence the flip: at height 256,
// 0.9375 gives row 16. Adding 0.5 before the cast rounds to the nearest pixel instead of down.
int AlphaSum(const FontAtlas& atlas, const GlyphInfo& g) {
    int left = static_cast<int>(g.uv.x * static_cast<float>(atlas.width()) + 0.5f);
    int top = static_cast<int>((1.0f - g.uv.w) * static_cast<float>(atlas.height()) + 0.5f);
    int sum = 0;
    for (int y = top; y < top + g.height; ++y)
        for (int x = left; x < left + g.width; ++x)
            sum += atlas.rgba()[(static_cast<std::size_t>(y) * static_cast<std::size_t>(atlas.width()) + static_cast<std::size_t>(x)) * 4 + 3];
    return sum;
}

TEST(FontFace, DefaultFaceRendersLatinAndChineseAndSpacesHaveNoBitmap) {
    auto face = FontFace::Default();
    ASSERT_NE(face, nullptr) << "install fonts-wqy-microhei";
    FontAtlas atlas(face);
    EXPECT_GT(atlas.Metrics(24).ascender, 0);
    EXPECT_LT(atlas.Metrics(24).descender, 0);
    EXPECT_GT(atlas.Metrics(48).lineHeight, atlas.Metrics(24).lineHeight);
    // Two Latin and two Chinese characters, each with a size, an advance and some visible
    // coverage.
    for (char32_t cp : {U'A', U'g', U'中', U'文'}) {
        const GlyphInfo& g = atlas.GetGlyph(cp, 24);
        EXPECT_TRUE(g.found);
        EXPECT_GT(g.width, 0);
        EXPECT_GT(g.advance, 0);
        EXPECT_GT(AlphaSum(atlas, g), 0);
    }
    EXPECT_GT(atlas.GetGlyph(U'中', 24).advance, atlas.GetGlyph(U'i', 24).advance);
    // Top edge minus height is the bottom edge relative to the baseline; a negative result means
    // the glyph reaches below it.
    EXPECT_LT(atlas.GetGlyph(U'g', 24).bearingY - atlas.GetGlyph(U'g', 24).height, 0);  // a descender
    const GlyphInfo& space = atlas.GetGlyph(U' ', 24);
    EXPECT_EQ(space.width, 0);
    EXPECT_GT(space.advance, 0);
}

TEST(FontFace, AtlasGrowsAndKeepsEarlierGlyphsWhereTheirUvsPoint) {
    auto face = FontFace::Default();
    ASSERT_NE(face, nullptr);
    FontAtlas atlas(face);
    // Held by reference across the 600 requests below, so the atlas must not move or replace the
    // record when it adds glyphs or grows.
    const GlyphInfo& first = atlas.GetGlyph(U'中', 32);
    int before = AlphaSum(atlas, first);
    int startWidth = atlas.width();
    // Enough glyphs to force growth. The range runs from 0x4E00 to 0x5057 and includes the first
    // character, 0x4E2D, again.
    for (char32_t cp = 0x4E00; cp < 0x4E00 + 600; ++cp) atlas.GetGlyph(cp, 32);
    EXPECT_GT(atlas.width(), startWidth);
    EXPECT_EQ(AlphaSum(atlas, first), before);  // the same record; its uv moved with the growth
}

// The coverage bytes are the atlas; the RGBA view is white texels with that alpha, and follows every
// new glyph and every growth.
TEST(FontFace, RgbaViewFollowsTheCoverageThroughGlyphsAndGrowth) {
    auto face = FontFace::Default();
    ASSERT_NE(face, nullptr);
    FontAtlas atlas(face);
    // Fetches both buffers anew on each call, since growth changes their size. The sizes are
    // compared first so that the loop cannot run past the end of either buffer.
    auto agrees = [&atlas] {
        const auto& a = atlas.alpha();
        const auto& rgba = atlas.rgba();
        if (a.size() != static_cast<std::size_t>(atlas.width()) * static_cast<std::size_t>(atlas.height()) ||
            rgba.size() != a.size() * 4)
            return false;
        for (std::size_t i = 0; i < a.size(); ++i)
            if (rgba[i * 4] != 255 || rgba[i * 4 + 1] != 255 || rgba[i * 4 + 2] != 255 || rgba[i * 4 + 3] != a[i])
                return false;
        return true;
    };
    EXPECT_TRUE(agrees());
    atlas.GetGlyph(U'中', 32);
    EXPECT_TRUE(agrees());
    int startWidth = atlas.width();
    for (char32_t cp = 0x4E00; cp < 0x4E00 + 600; ++cp) atlas.GetGlyph(cp, 32);
    // Without real growth the last check would say nothing about it, so the test stops here.
    ASSERT_GT(atlas.width(), startWidth);
    EXPECT_TRUE(agrees());
}

TEST(FontFace, UnreadableFontsFailCleanly) {
    LogCapture log;
    EXPECT_EQ(FontFace::Open("/nonexistent/font.ttf"), nullptr);
    // The explicit length keeps what follows the zero byte. Read as a C string, the path would end
    // early and name a directory instead.
    EXPECT_EQ(FontFace::Open(std::string("/usr/share/fonts\0/x.ttf", 24)), nullptr);
    // A file that exists and can be read but is not a font.
    EXPECT_EQ(FontFace::Open(HOST_SOURCE_DIR "/CMakeLists.txt"), nullptr);
    EXPECT_EQ(log.Count("Font could not be read"), 3u);
    // A missing face still lays out: empty glyphs with an advance.
    FontAtlas atlas(nullptr);
    // Sizes of zero and below still give a positive line height and advance.
    EXPECT_GT(atlas.Metrics(0).lineHeight, 0);
    EXPECT_GT(atlas.GetGlyph(U'x', -5).advance, 0);
    EXPECT_FALSE(atlas.GetGlyph(U'x', 12).found);
}

}  // namespace
}  // namespace engine
