/*
 * Checks the label's editable view of its mesh: textInfo lists the visible characters and holds a
 * copy of the vertex positions that callers may move. Canvas::ForceUpdateCanvases builds the mesh
 * from the text, and UpdateVertexData then carries moved positions into it without a new layout.
 * The fixture supplies a canvas and a label, and skips the tests when there is no default font.
 */
#include <gtest/gtest.h>

#include "engine/ui/canvas.h"
#include "engine/ui/text_mesh_pro_ugui.h"
#include "ui_fixture.h"

using namespace engine;
using uitest::NewRect;

namespace {

struct TextMeshLabelTest : uitest::UITest {
    TextMeshProUGUI* label = nullptr;
    void SetUp() override {
        UITest::SetUp();
        // Skipping in SetUp also keeps the test body from running, so no test sees the null label.
        if (!Font::Default()) GTEST_SKIP() << "the system font is not installed";
        auto* canvas = NewRect("Canvas")->gameObject()->AddComponent<Canvas>();
        RectTransform* rt = NewRect("Label", canvas->transform());
        rt->set_sizeDelta({300, 50});
        label = rt->gameObject()->AddComponent<TextMeshProUGUI>();
        label->set_fontSize(24);
    }
};

TEST_F(TextMeshLabelTest, CharacterInfoPointsAtEachVisibleCharactersFourVertices) {
    // The space gets no entry, so three characters are listed and index 1 is already b.
    label->set_text("a b中");
    Canvas::ForceUpdateCanvases();
    const TMP_TextInfo& info = label->textInfo();
    ASSERT_EQ(info.characterCount, 3);
    EXPECT_EQ(info.characterInfo[0].character, U'a');
    EXPECT_EQ(info.characterInfo[1].character, U'b');
    EXPECT_EQ(info.characterInfo[2].character, U'中');
    for (const auto& c : info.characterInfo) {
        EXPECT_TRUE(c.isVisible);
        // vertexIndex is the character's first vertex. It indexes both the textInfo copy and the
        // real mesh, which must agree after a rebuild.
        EXPECT_EQ(info.meshInfo[0].vertices[c.vertexIndex], label->mesh().vertices[c.vertexIndex].position);
    }
    EXPECT_EQ(info.meshInfo[0].vertices.size(), label->mesh().vertices.size());
    MeshBounds b = label->bounds();
    EXPECT_GT(b.size.x, 0);
    EXPECT_GT(b.size.y, 0);
}

TEST_F(TextMeshLabelTest, MovedPositionsReachTheMeshWithoutARebuild) {
    label->set_text("move");
    Canvas::ForceUpdateCanvases();
    // A copy, because the label's own mesh is about to change.
    const Mesh before = label->mesh();
    float centre = label->bounds().center.x;
    // Taken by reference so that the edits below land in the label's own data, which
    // UpdateVertexData reads.
    auto& info = label->textInfo();
    for (const auto& c : info.characterInfo)
        for (int k = 0; k < 4; ++k) info.meshInfo[0].vertices[c.vertexIndex + k].x -= 10;
    label->UpdateVertexData();
    // Clean vertices mean the next canvas update has no reason to lay the text out again and
    // overwrite the moved positions.
    EXPECT_FALSE(label->verticesDirty());
    EXPECT_NEAR(label->bounds().center.x, centre - 10, 1e-3f);
    for (std::size_t i = 0; i < before.vertices.size(); ++i) {
        EXPECT_EQ(label->mesh().vertices[i].uv0, before.vertices[i].uv0);
        EXPECT_FLOAT_EQ(label->mesh().vertices[i].position.x, before.vertices[i].position.x - 10);
    }

    label->set_text("move");  // equal: keeps the moved mesh
    Canvas::ForceUpdateCanvases();
    EXPECT_NEAR(label->bounds().center.x, centre - 10, 1e-3f);
    label->set_text("moved");
    Canvas::ForceUpdateCanvases();
    EXPECT_EQ(label->textInfo().characterCount, 5);
}

TEST_F(TextMeshLabelTest, AHostileSizeOrTextGivesAnEmptyMesh) {
    for (float size : {0.0f, -3.0f, std::nanf("")}) {
        label->set_text("abc");
        // From the second pass on the text is equal to the one before, so the size is the only
        // thing that changes.
        label->set_fontSize(size);
        Canvas::ForceUpdateCanvases();
        EXPECT_TRUE(label->mesh().vertices.empty()) << size;
        EXPECT_EQ(label->textInfo().characterCount, 0);
        EXPECT_EQ(label->bounds().size.x, 0);
    }
}

}  // namespace
