/*
 * Checks how text becomes positioned quads: which characters get one, where lines break, what is
 * cut off and how the block sits in its box. Each test lays out a string with Populate under
 * settings from Box, then reads the quads, lines and counts the generator holds for that latest
 * call. Wrapping and truncation limits are multiples of GetPreferredWidth and GetPreferredHeight,
 * so they scale with the font in use. The last test feeds in broken UTF-8, runaway tags and
 * unusable numbers.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "engine/ui/text/text_generator.h"
#include "engine/utf8.h"

namespace engine {
namespace {

// Text laid out in this box runs right from x = 0 towards w and down from y = 0 towards -h.
// Settings not assigned here keep their defaults; tests override them on the returned copy.
TextGenerationSettings Box(float w, float h, int size = 20) {
    TextGenerationSettings s;
    s.fontSize = size;
    s.generationExtents = {w, h};
    s.pivot = {0, 1};  // the box's top-left corner at the origin
    return s;
}

TEST(TextGenerator, OneQuadPerVisibleCharacterOrQuadTagAndNoneForSpacesOrTags) {
    struct Case {
        const char* text;
        int quads;
    } cases[] = {
        {"Hi there", 7},
        {"<b>Hi</b> <i>x</i>", 3},
        {"<color=#FF0000>A</color><size=30>B</size>", 2},
        {"<quad size=24 width=1 />", 1},
        {"a<quad size=10 width=2 />b", 3},
        {"<foo>", 5},         // not a tag it knows: text
        {"a < b", 3},         // a lone '<' is text
        {"<color=nope>x</color>", 13},  // a colour it cannot read leaves the opening tag as text
        {"中文 字", 3},
        {"\n\t \n", 0},
    };
    // A fresh generator per case keeps one layout from influencing the next. For the unreadable
    // colour, the 12 characters of the opening tag plus the x make 13, so the closing tag still
    // yields no quad.
    for (const Case& c : cases) {
        TextGenerator gen;
        gen.Populate(c.text, Box(1000, 1000));
        EXPECT_EQ(gen.characterCountVisible(), c.quads) << c.text;
    }
    // With rich text off, the tags' brackets, slash and letters are ordinary visible characters: 3
    // + 1 + 4 = 8.
    TextGenerator plain;
    auto settings = Box(1000, 1000);
    settings.richText = false;
    plain.Populate("<b>x</b>", settings);
    EXPECT_EQ(plain.characterCountVisible(), 8);
}

TEST(TextGenerator, QuadsRunTopLeftClockwiseAndLeftToRightWithTagColoursAndSizes) {
    TextGenerator gen;
    ASSERT_TRUE(gen.Populate("ab<color=#00FF00>c</color><quad size=24 width=2 />", Box(1000, 1000)));
    const auto& q = gen.quads();
    ASSERT_EQ(q.size(), 4u);
    // Corners 0 to 3 are top left, top right, bottom right and bottom left, with y pointing up.
    for (const TextQuad& quad : q) {
        EXPECT_FLOAT_EQ(quad.corners[0].y, quad.corners[1].y);
        EXPECT_GT(quad.corners[1].x, quad.corners[0].x);
        EXPECT_GT(quad.corners[0].y, quad.corners[3].y);
        EXPECT_FLOAT_EQ(quad.corners[2].y, quad.corners[3].y);
    }
    EXPECT_LT(q[0].corners[0].x, q[1].corners[0].x);
    EXPECT_LT(q[1].corners[0].x, q[2].corners[0].x);
    EXPECT_EQ(q[2].color, (Color{0, 1, 0, 1}));
    EXPECT_EQ(q[0].color, (Color{1, 1, 1, 1}));
    EXPECT_TRUE(q[3].isQuadTag);
    // A quad tag's height is its size and its width is size times width: 24 x 2 = 48.
    EXPECT_FLOAT_EQ(q[3].corners[1].x - q[3].corners[0].x, 48);
    EXPECT_FLOAT_EQ(q[3].corners[0].y - q[3].corners[3].y, 24);
    // Glyph uvs point into the atlas the generator reports.
    ASSERT_NE(gen.atlas(), nullptr);
    EXPECT_GT(q[0].uv.z, q[0].uv.x);
    EXPECT_GT(q[0].uv.w, q[0].uv.y);
}

TEST(TextGenerator, WrapsAtSpacesBetweenWideCharactersAndInsideOverlongWords) {
    TextGenerator gen;
    // The zero-sized box shows that the preferred width ignores the extents and does not wrap.
    float word = gen.GetPreferredWidth("aaa", Box(0, 0));
    ASSERT_GT(word, 0);

    // One and a half words of room hold one word. The space at index 3 stays on the first line, so
    // the second starts at 4.
    gen.Populate("aaa bbb", Box(word * 1.5f, 1000));
    ASSERT_EQ(gen.lines().size(), 2u);
    EXPECT_EQ(gen.lines()[1].startCharIdx, 4);

    float wide = gen.GetPreferredWidth("中", Box(0, 0));
    // Room for two and a half wide characters puts two on each line, although the text has no
    // space.
    gen.Populate("中文中文", Box(wide * 2.5f, 1000));
    ASSERT_EQ(gen.lines().size(), 2u);
    EXPECT_EQ(gen.lines()[1].startCharIdx, 2);

    // Eight letters in a box three letters wide split 3 + 3 + 2, and none is lost.
    gen.Populate("aaaaaaaa", Box(word, 1000));  // no break opportunity: cut between letters
    EXPECT_EQ(gen.lines().size(), 3u);
    EXPECT_EQ(gen.characterCountVisible(), 8);

    auto overflow = Box(word * 1.5f, 1000);
    overflow.horizontalOverflow = HorizontalWrapMode::Overflow;
    gen.Populate("aaa bbb", overflow);
    EXPECT_EQ(gen.lines().size(), 1u);

    // The empty line between the two adjacent newlines counts too.
    gen.Populate("a\nb\n\nc", Box(1000, 1000));
    EXPECT_EQ(gen.lines().size(), 4u);
}

TEST(TextGenerator, TruncationDropsLinesThatDoNotFitAndOverflowKeepsThem) {
    TextGenerator gen;
    float line = gen.GetPreferredHeight("x", Box(1000, 0));
    ASSERT_GT(line, 0);
    // Two lines need 2.0 line heights and three need 3.0, so a box of 2.5 keeps two.
    gen.Populate("a\nb\nc", Box(1000, line * 2.5f));
    EXPECT_EQ(gen.lines().size(), 2u);
    EXPECT_EQ(gen.characterCountVisible(), 2);
    auto overflow = Box(1000, line * 2.5f);
    overflow.verticalOverflow = VerticalWrapMode::Overflow;
    gen.Populate("a\nb\nc", overflow);
    EXPECT_EQ(gen.characterCountVisible(), 3);
    EXPECT_FALSE(gen.Populate("a", Box(1000, line * 0.5f)));  // not even one line fits
    // The preferred height counts all three lines although the box has no height.
    EXPECT_NEAR(gen.GetPreferredHeight("a\nb\nc", Box(1000, 0)), 3 * line, 1e-3);
}

TEST(TextGenerator, AnchorsPlaceTheBlockInsideTheRectangle) {
    TextGenerator gen;
    auto s = Box(400, 200);
    // A central pivot makes the 400 x 200 box span -200..200 across and -100..100 up, so centred
    // text must straddle the origin.
    s.pivot = {0.5f, 0.5f};
    s.textAnchor = TextAnchor::MiddleCenter;
    gen.Populate("Hello", s);
    Rect r = gen.rectExtents();
    EXPECT_NEAR(r.x + r.width / 2, 0, 2.0f);  // glyph boxes sit inside their advances
    EXPECT_LT(r.y, 0);
    EXPECT_GT(r.y + r.height, 0);

    s.textAnchor = TextAnchor::LowerRight;
    gen.Populate("Hello", s);
    r = gen.rectExtents();
    EXPECT_LE(r.x + r.width, 200.5f);
    EXPECT_GT(r.x + r.width, 190);
    EXPECT_GE(r.y, -100 - 10);  // descenders may dip under the baseline, not far
}

TEST(TextGenerator, BestFitShrinksUntilTheTextFits) {
    TextGenerator gen;
    auto s = Box(200, 60);
    s.resizeTextForBestFit = true;
    s.resizeTextMinSize = 4;
    s.resizeTextMaxSize = 60;
    // The sentence has 43 characters, 8 of them spaces. Seeing all 35 others proves the text was
    // shrunk rather than truncated.
    gen.Populate("The quick brown fox jumps over the lazy dog", s);
    EXPECT_LT(gen.fontSizeUsedForBestFit(), 60);
    EXPECT_GE(gen.fontSizeUsedForBestFit(), 4);
    EXPECT_EQ(gen.characterCountVisible(), 35);
    // A result above 30 also shows that best fit is not capped by the font size of 20 that Box
    // sets.
    gen.Populate("x", s);
    EXPECT_GT(gen.fontSizeUsedForBestFit(), 30);
}

TEST(TextGenerator, HostileTextLaysOutWithoutHarm) {
    // Each byte that is not part of a well-formed sequence becomes its own U+FFFD, so a cut-off
    // three-byte character gives two.
    EXPECT_EQ(utf8::ToCodePoints("\xff\xfe"), (std::u32string{0xFFFD, 0xFFFD}));
    EXPECT_EQ(utf8::ToCodePoints("a\xe4\xb8"), (std::u32string{U'a', 0xFFFD, 0xFFFD}));
    EXPECT_EQ(utf8::ToCodePoints("\xc0\xaf"), (std::u32string{0xFFFD, 0xFFFD}));    // overlong '/'
    EXPECT_EQ(utf8::ToCodePoints("\xed\xa0\x80"), (std::u32string{0xFFFD, 0xFFFD, 0xFFFD}));  // a surrogate
    EXPECT_EQ(utf8::ToCodePoints(std::string("a\0b", 3)), (std::u32string{U'a', 0, U'b'}));
    EXPECT_EQ(utf8::ToCodePoints("\xf0\x9f\x98\x80"), std::u32string{0x1F600});

    TextGenerator gen;
    auto s = Box(300, 300);
    gen.Populate(std::string(100000, '<'), s);  // many openings without a close
    std::string deep;
    for (int i = 0; i < 10000; ++i) deep += "<b><size=40>";
    deep += "x";
    gen.Populate(deep, s);
    // Tags make no quads however deeply they nest, so at most the x is visible.
    EXPECT_LE(gen.characterCountVisible(), 1);

    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (float bad : {nan, -50.0f, std::numeric_limits<float>::infinity()}) {
        auto odd = Box(bad, bad, -3);
        odd.scaleFactor = bad;
        odd.lineSpacing = bad;
        gen.Populate("abc", odd);
        // Whether quads come out at all is left open; those that do must have finite corners.
        for (const TextQuad& q : gen.quads())
            for (const Vector2& c : q.corners) EXPECT_TRUE(std::isfinite(c.x) && std::isfinite(c.y));
    }
}

}  // namespace
}  // namespace engine
