/*
 * Checks the mesh a Text component builds from its generator's quads, when a change makes it
 * rebuild, and the sizes it asks for. Setters only mark the label as needing work; Built runs the
 * canvas update that does it and hands back the mesh. The fixture puts one label on a canvas and
 * skips the tests when there is no default font.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/ui/canvas.h"
#include "engine/ui/text.h"
#include "ui_fixture.h"

using namespace engine;
using uitest::NewRect;

namespace {

struct TextTest : uitest::UITest {
    Text* label = nullptr;
    void SetUp() override {
        UITest::SetUp();
        if (!Font::Default()) GTEST_SKIP() << "the system font is not installed";
        auto* canvas = NewRect("Canvas")->gameObject()->AddComponent<Canvas>();
        RectTransform* rt = NewRect("Label", canvas->transform());
        rt->set_sizeDelta({400, 60});
        label = rt->gameObject()->AddComponent<Text>();
        label->set_fontSize(24);
    }
    // Call this after the setters: the mesh reflects the text, size and box only once the canvases
    // have been updated.
    const Mesh& Built() {
        Canvas::ForceUpdateCanvases();
        return label->mesh();
    }
};

TEST_F(TextTest, FourVerticesPerVisibleCharacterInTopLeftTopRightBottomRightBottomLeftOrder) {
    label->set_text("Ab 中文<b>!</b>");
    const Mesh& m = Built();
    // The visible characters are A, b, the two wide ones and the exclamation mark. Each takes four
    // vertices and, as two triangles, six indices.
    ASSERT_EQ(m.vertices.size(), 5u * 4u);
    ASSERT_EQ(m.indices.size(), 5u * 6u);
    const auto& quads = label->cachedTextGenerator()->quads();
    for (std::size_t q = 0; q < 5; ++q) {
        const UIVertex* v = &m.vertices[q * 4];
        // Both triangles of a quad touch its first vertex: for the second quad, entries 0, 2 and 5
        // are 4, 6 and 4.
        EXPECT_EQ(m.indices[q * 6], int(q * 4));
        EXPECT_EQ(m.indices[q * 6 + 2], int(q * 4 + 2));
        EXPECT_EQ(m.indices[q * 6 + 5], int(q * 4));
        EXPECT_FLOAT_EQ(v[0].position.x, quads[q].corners[0].x);
        EXPECT_FLOAT_EQ(v[0].position.y, v[1].position.y);  // TL and TR on the top edge
        EXPECT_GT(v[1].position.x, v[0].position.x);
        EXPECT_GT(v[1].position.y, v[2].position.y);        // TR above BR
        EXPECT_FLOAT_EQ(v[3].position.x, v[0].position.x);  // BL under TL
        // The quad's uv holds left, bottom, right and top as x, y, z and w, so the top left vertex
        // takes (x, w) and the bottom right one (z, y).
        EXPECT_FLOAT_EQ(v[0].uv0.x, quads[q].uv.x);
        EXPECT_FLOAT_EQ(v[0].uv0.y, quads[q].uv.w);
        EXPECT_FLOAT_EQ(v[2].uv0.x, quads[q].uv.z);
        EXPECT_FLOAT_EQ(v[2].uv0.y, quads[q].uv.y);
        if (q > 0) {
            EXPECT_GT(v[0].position.x, m.vertices[(q - 1) * 4].position.x) << "left to right";
        }
    }
    EXPECT_NE(label->atlas(), nullptr);
}

TEST_F(TextTest, AnEqualTextChangesNothingAndADifferentOneRebuilds) {
    label->set_text("same");
    // The update clears the dirty flag, without which the next checks could not tell whether
    // set_text had raised it.
    Built();
    EXPECT_FALSE(label->verticesDirty());
    label->set_text("same");
    EXPECT_FALSE(label->verticesDirty());
    label->set_text("other");
    EXPECT_TRUE(label->verticesDirty());
    EXPECT_EQ(Built().vertices.size(), 5u * 4u);
}

TEST_F(TextTest, PreferredSizesGrowWithTheTextAndWrapping) {
    label->set_text("abc");
    float shortWidth = label->preferredWidth();
    label->set_text("abcabcabc");
    float longWidth = label->preferredWidth();
    EXPECT_GT(shortWidth, 0);
    // Three times the letters should be about three times as wide; asking for more than double
    // leaves room for font spacing.
    EXPECT_GT(longWidth, shortWidth * 2);
    float oneLine = label->preferredHeight();
    // A third of the width holds about three of the nine letters. The text has no spaces, so it
    // must break inside the word.
    label->rectTransform()->set_sizeDelta({longWidth / 3, 60});
    EXPECT_GT(label->preferredHeight(), oneLine * 1.5f) << "a narrow box wraps to more lines";
    EXPECT_EQ(label->preferredWidth(), longWidth) << "the preferred width does not wrap";
}

TEST_F(TextTest, NothingToDrawGivesAnEmptyMesh) {
    // The rows cover empty text, whitespace alone, sizes of zero and below, and odd bytes in a box
    // without area. The explicit length of 3 keeps the characters after the embedded zero.
    struct Case {
        std::string text;
        int fontSize;
        Vector2 size;
    } cases[] = {
        {"", 24, {400, 60}},
        {" \n\t", 24, {400, 60}},
        {"abc", 0, {400, 60}},
        {"abc", -7, {400, 60}},
        {std::string("a\0b", 3), 24, {0, 0}},
        {"\xff\xfe", 24, {0, 0}},
    };
    // One label is reused, so each row must also clear whatever the row before left in the mesh.
    for (const Case& c : cases) {
        label->set_text(c.text);
        label->set_fontSize(c.fontSize);
        label->rectTransform()->set_sizeDelta(c.size);
        const Mesh& m = Built();
        EXPECT_TRUE(m.vertices.empty()) << c.text;
        EXPECT_TRUE(m.indices.empty()) << c.text;
    }
}

}  // namespace
