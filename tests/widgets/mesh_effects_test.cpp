/*
 * Feeds small hand-made vertex lists to the mirror, outline and gradient effects and compares the
 * positions, texture coordinates, colours and counts that come back. The mirrors work on whole
 * triangles, three vertices at a time, while the outline tests also pass a single vertex, since
 * outlines copy a list as it stands. Mirrors take their size from an image the fixture builds with
 * its corner at the origin, so mesh coordinates and rectangle coordinates agree. Most effects are
 * called directly; the last test goes through the canvas to see whether a setting asks for a
 * redraw.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <stdexcept>
#include <vector>

#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/vertex_helper.h"
#include "engine/ui/ui_fixture.h"
#include "widgets/gradient_modify.h"
#include "widgets/mirror_image.h"
#include "widgets/modified_shadow.h"

using namespace engine;

namespace {

UIVertex V(float x, float y, float u = 0, float v = 0) {
    UIVertex out;
    out.position = {x, y, 0};
    out.uv0 = {u, v, 0, 0};
    return out;
}

// Two triangles over (x0, y0)-(x1, y1), as an image's quad is streamed.
std::vector<UIVertex> Quad(float x0, float y0, float x1, float y1) {
    // The corners run bottom left, top left, top right, bottom right. Vertex 0 is the bottom left
    // one, which the tile test relies on.
    UIVertex a = V(x0, y0, 0, 0), b = V(x0, y1, 0, 1), c = V(x1, y1, 1, 1), d = V(x1, y0, 1, 0);
    return {a, b, c, c, d, a};
}

struct MeshEffectsTest : uitest::UITest {
    // An image of `w` x `h` whose rectangle starts at (0, 0), under a canvas of reference 1 pixel per unit.
    Image* NewImage(float w, float h) {
        RectTransform* canvasRt = uitest::NewRect("Canvas");
        canvasRt->gameObject()->AddComponent<Canvas>()->set_referencePixelsPerUnit(1);
        RectTransform* rt = uitest::NewRect("Image", canvasRt);
        // A zero pivot puts the rectangle's lower left corner at the origin, matching Quad(0, 0,
        // w, h).
        rt->set_pivot({0, 0});
        rt->set_sizeDelta({w, h});
        return rt->gameObject()->AddComponent<Image>();
    }
    std::shared_ptr<Sprite> NewSprite(float w, float h, float ppu = 1) {
        auto tex = std::make_shared<Texture2D>("tex", static_cast<int>(w), static_cast<int>(h));
        auto s = std::make_shared<Sprite>();
        s->set_texture(tex);
        s->set_rect({0, 0, w, h});
        s->set_textureRect({0, 0, w, h});
        s->set_pixelsPerUnit(ppu);
        // Tests hand the image a raw pointer taken from a temporary, so this list keeps the sprite
        // alive for the rest of the test.
        sprites_.push_back(s);
        return s;
    }
    std::vector<std::shared_ptr<Sprite>> sprites_;
};

TEST_F(MeshEffectsTest, SimpleMirrorSqueezesIntoTheLeftHalfAndAppendsTheMirrorCopy) {
    Image* image = NewImage(200, 100);
    widgets::SimpleMirror m;
    m.Init(MirrorType::HORIZONTAL, image);
    auto verts = Quad(0, 0, 200, 100);
    m.Draw(verts);
    // Six vertices squeezed plus six copies. A squeezed vertex at x 0 has its copy at 200 and one
    // at 100 has it at 100; both keep the same uv, so the right half shows the picture reversed.
    ASSERT_EQ(verts.size(), 12u);
    for (size_t i = 0; i < 6; ++i) {
        EXPECT_LE(verts[i].position.x, 100.0f);
        EXPECT_FLOAT_EQ(verts[i + 6].position.x, 200 - verts[i].position.x);
        EXPECT_EQ(verts[i + 6].uv0, verts[i].uv0);
        EXPECT_FLOAT_EQ(verts[i + 6].position.y, verts[i].position.y);
    }

    // One axis doubles the quad's 2 triangles to 4, and both axes double them again to 8, or 24
    // vertices.
    struct Case {
        MirrorType type;
        size_t triangles;
    } cases[] = {{MirrorType::HORIZONTAL, 4}, {MirrorType::VERTICAL, 4}, {MirrorType::ALL, 8}};
    for (const Case& c : cases) {
        m.Init(c.type, image);
        auto v = Quad(0, 0, 200, 100);
        m.Draw(v);
        EXPECT_EQ(v.size(), c.triangles * 3) << static_cast<int>(c.type);
        if (c.type != MirrorType::HORIZONTAL) {
            // The vertical squeeze goes into the upper half: of a height of 100, the first six
            // vertices stay at 50 or above.
            for (const UIVertex& x : std::vector<UIVertex>(v.begin(), v.begin() + 6)) EXPECT_GE(x.position.y, 50.0f);
        }
    }
}

TEST_F(MeshEffectsTest, DegenerateTrianglesAreDroppedBeforeMirroring) {
    auto verts = Quad(0, 0, 10, 10);
    std::vector<UIVertex> flat = {V(1, 1), V(1, 1), V(5, 5)};
    // The flat triangle goes in at index 3, a triangle boundary, so both good triangles stay whole
    // and 9 vertices shrink to 6.
    verts.insert(verts.begin() + 3, flat.begin(), flat.end());
    widgets::MirrorUtil::RemoveInvalidVertex(verts);
    ASSERT_EQ(verts.size(), 6u);
    for (size_t i = 0; i < verts.size(); i += 3) {
        EXPECT_NE(verts[i].position, verts[i + 1].position);
        EXPECT_NE(verts[i + 1].position, verts[i + 2].position);
    }
    // Only degenerate triangles, and a stream that does not end on a whole triangle.
    std::vector<UIVertex> junk = {V(0, 0), V(0, 0), V(0, 0), V(1, 1)};
    widgets::MirrorUtil::RemoveInvalidVertex(junk);
    EXPECT_TRUE(junk.empty());
}

TEST_F(MeshEffectsTest, MirrorTypeOutOfRangeIsAnArgumentError) {
    auto verts = Quad(0, 0, 1, 1);
    // The helper throws on a type outside the enum, while the component's ModifyMesh leaves the
    // mesh as it was.
    EXPECT_THROW(widgets::MirrorUtil::MirrorVertex({0, 0, 1, 1}, verts, static_cast<MirrorType>(7)), std::invalid_argument);
}

TEST_F(MeshEffectsTest, TiledMirrorFlipsEverySecondTile) {
    Image* image = NewImage(400, 100);
    // The sprite has 1 pixel per unit and so does the canvas, so a 100 pixel sprite fills the 400
    // wide image with four tiles.
    image->set_sprite(NewSprite(100, 100).get());
    image->set_type(Image::Type::Tiled);
    widgets::TiledMirror m;
    m.Init(MirrorType::HORIZONTAL, image);
    ASSERT_TRUE(m.CanDraw());
    std::vector<UIVertex> verts;
    for (int t = 0; t < 4; ++t) {
        auto q = Quad(t * 100.0f, 0, t * 100.0f + 100, 100);
        verts.insert(verts.end(), q.begin(), q.end());
    }
    m.Draw(verts);
    for (int t = 0; t < 4; ++t) {
        bool flipped = t % 2 == 1;
        // The quad's first corner is its left edge: u 0, or 1 when the tile is flipped.
        EXPECT_FLOAT_EQ(verts[static_cast<size_t>(t) * 6].uv0.x, flipped ? 1.0f : 0.0f) << "tile " << t + 1;
        // Flipping changes only the texture coordinates; the tile stays in its place.
        EXPECT_FLOAT_EQ(verts[static_cast<size_t>(t) * 6].position.x, t * 100.0f);
    }
}

TEST_F(MeshEffectsTest, MirrorImageNativeSizeDoublesTheMirroredAxis) {
    Image* image = NewImage(10, 10);
    image->canvas()->set_referencePixelsPerUnit(1);
    // At 100 pixels per unit under a canvas of 1, the sprite measures 1 by 0.5. The vertical
    // mirror doubles the height to 1, giving a square.
    image->set_sprite(NewSprite(100, 50, 100).get());
    auto* mirror = image->gameObject()->AddComponent<MirrorImage>();
    mirror->_mirrorType = MirrorType::VERTICAL;
    mirror->SetNativeSize();
    uitest::ExpectNear(image->rectTransform()->sizeDelta(), {1, 1});
    mirror->_mirrorType = static_cast<MirrorType>(9);
    EXPECT_THROW(mirror->SetNativeSize(), std::invalid_argument);
}

TEST_F(MeshEffectsTest, MirrorImageRewritesTheImageMeshAndLeavesItOnABadType) {
    Image* image = NewImage(200, 100);
    auto* mirror = image->gameObject()->AddComponent<MirrorImage>();
    VertexHelper vh;
    Image::AddQuad(vh, Vector2{0, 0}, Vector2{200, 100}, Color32{255, 255, 255, 255}, Vector2{0, 0}, Vector2{1, 1});
    mirror->ModifyMesh(vh);
    // The quad's 4 shared vertices become 6 when streamed as two triangles, and mirroring on one
    // axis makes 12.
    EXPECT_EQ(vh.currentVertCount(), 12);
    mirror->_mirrorType = static_cast<MirrorType>(-1);
    VertexHelper bad;
    Image::AddQuad(bad, Vector2{0, 0}, Vector2{200, 100}, Color32{255, 255, 255, 255}, Vector2{0, 0}, Vector2{1, 1});
    mirror->ModifyMesh(bad);
    EXPECT_EQ(bad.currentVertCount(), 4);
}

TEST_F(MeshEffectsTest, Outline8MakesEightShadowsAndKeepsTheMeshOnTop) {
    Image* image = NewImage(10, 10);
    auto* outline = image->gameObject()->AddComponent<Outline8>();
    outline->set_effectDistance({2, 3});
    outline->set_effectColor({1, 0, 0, 1});
    std::vector<UIVertex> verts = {V(0, 0), V(0, 1), V(1, 1), V(1, 0)};
    for (auto& v : verts) v.color = {10, 20, 30, 128};
    // ModifyVertices rewrites its argument, so the comparison needs a copy.
    auto original = verts;
    outline->ModifyVertices(verts);
    // Eight shadows of 4 vertices and the mesh itself make 36. The mesh comes last, at index 32,
    // so it is drawn over its shadows.
    ASSERT_EQ(verts.size(), 36u);
    for (size_t k = 0; k < 4; ++k) EXPECT_EQ(verts[32 + k], original[k]);
    const int offsets[8][2] = {{-1, -1}, {-1, 0}, {-1, 1}, {0, -1}, {0, 1}, {1, -1}, {1, 0}, {1, 1}};
    for (size_t s = 0; s < 8; ++s) {
        // The first vertex of each copy started at the origin, so its position is the shadow's
        // offset: (-2, -3) for the first, (2, 3) for the last. The colour is the effect's red,
        // with the mesh's alpha of 128 carried over.
        const UIVertex& v = verts[s * 4];
        EXPECT_FLOAT_EQ(v.position.x, 2.0f * offsets[s][0]) << s;
        EXPECT_FLOAT_EQ(v.position.y, 3.0f * offsets[s][1]) << s;
        EXPECT_EQ(v.color, (Color32{255, 0, 0, 128})) << s;
    }
}

TEST_F(MeshEffectsTest, BoxAndCircleOutlinesSampleTheirGrids) {
    Image* image = NewImage(10, 10);
    auto* box = image->gameObject()->AddComponent<BoxOutline>();
    box->set_halfSampleCountX(2);
    box->set_halfSampleCountY(1);
    box->set_effectDistance({4, 2});
    std::vector<UIVertex> verts = {V(0, 0)};
    box->ModifyVertices(verts);
    // Half counts of 2 and 1 give a grid of 5 by 3. The centre is the mesh itself, so one vertex
    // becomes 14 shadows and the original. The column at x -4 is filled before x moves on.
    ASSERT_EQ(verts.size(), 15u);
    uitest::ExpectNear(verts[0].position, {-4, -2, 0});
    uitest::ExpectNear(verts[1].position, {-4, 0, 0});
    // The setters clamp to the range 1 to 20.
    box->set_halfSampleCountX(99);
    EXPECT_EQ(box->halfSampleCountX(), 20);
    box->set_halfSampleCountY(-5);
    EXPECT_EQ(box->halfSampleCountY(), 1);
    box->set_enabled(false);

    auto* circle = image->gameObject()->AddComponent<CircleOutline>();
    circle->set_effectDistance({2, 2});
    std::vector<UIVertex> one = {V(0, 0)};
    circle->ModifyVertices(one);
    // By default there are two circles, of 4 and 6 samples; with the original that makes 11.
    ASSERT_EQ(one.size(), 11u);
    // The first circle (radius 1, 4 samples) starts half a step round: 45 degrees.
    uitest::ExpectNear(one[0].position, {std::cos(0.785398f), std::sin(0.785398f), 0});
    // The second circle (radius 2, 6 samples) starts at angle 0.
    uitest::ExpectNear(one[4].position, {2, 0, 0});
    // Zero is raised to 2, the smallest first count.
    circle->set_firstSample(0);
    EXPECT_EQ(circle->firstSample(), 2);
    // Counts written straight into the fields that would make an absurd mesh leave it as it is.
    circle->m_circleCount = 1 << 20;
    std::vector<UIVertex> big = {V(0, 0)};
    circle->ModifyVertices(big);
    EXPECT_EQ(big.size(), 1u);
}

TEST_F(MeshEffectsTest, GradientColoursAcrossTheMeshAndFlatMeshesTakeTheStart) {
    Image* image = NewImage(10, 10);
    auto* g = image->gameObject()->AddComponent<GradientModify>();
    // Red at the lowest y and blue at the highest, so a vertex halfway gets 127.5 of each, rounded
    // to 128.
    g->gradient.colorKeys = {{{1, 0, 0, 1}, 0}, {{0, 0, 1, 1}, 1}};
    g->dir = GradientModify::Dir::vertical;
    std::vector<UIVertex> verts = {V(0, 0), V(0, 10), V(5, 5)};
    g->ModifyVertices(verts);
    EXPECT_EQ(verts[0].color, (Color32{255, 0, 0, 255}));
    EXPECT_EQ(verts[1].color, (Color32{0, 0, 255, 255}));
    EXPECT_EQ(verts[2].color, (Color32{128, 0, 128, 255}));
    // All three share y 3, so there is no height to divide by, and the gradient's start colour is
    // used.
    std::vector<UIVertex> flat = {V(0, 3), V(5, 3), V(9, 3)};
    g->ModifyVertices(flat);
    for (const auto& v : flat) EXPECT_EQ(v.color, (Color32{255, 0, 0, 255}));
    std::vector<UIVertex> nan = {V(0, NAN), V(0, 1)};
    g->ModifyVertices(nan);
    for (const auto& v : nan) EXPECT_EQ(v.color.a, 255);
}

}  // namespace

// The outlines are engine shadows: found as one, their settings redraw the graphic, and the
// distance is clamped like every shadow's.
TEST_F(MeshEffectsTest, OutlinesAreShadowsThatRedrawAndClampTheirDistance) {
    Image* image = NewImage(10, 10);
    GameObject* go = image->gameObject();
    auto* outline = go->AddComponent<Outline8>();
    EXPECT_EQ(go->GetComponent<Shadow>(), outline);
    outline->set_enabled(false);
    go->AddComponent<BoxOutline>()->set_enabled(false);
    go->AddComponent<CircleOutline>();
    EXPECT_EQ(go->GetComponents<Shadow>().size(), 3u);

    // The distance is clamped per component: 1000 falls to the maximum, and NaN becomes 0.
    outline->set_effectDistance({1000, std::numeric_limits<float>::quiet_NaN()});
    EXPECT_EQ(outline->effectDistance(), (Vector2{Shadow::kMaxEffectDistance, 0}));
    // The plus turns each lambda into a plain function pointer; without it the three would have
    // different types and could not share one list.
    for (auto set : {+[](ModifiedShadow* s) { s->set_effectColor({1, 1, 1, 1}); },
                     +[](ModifiedShadow* s) { s->set_useGraphicAlpha(false); },
                     +[](ModifiedShadow* s) { s->set_effectDistance({3, 3}); }}) {
        // The update clears the dirty flag, so the flag seen afterwards comes from the setter
        // alone. The outline is disabled here, and its settings still mark the image.
        Canvas::ForceUpdateCanvases();
        ASSERT_FALSE(image->verticesDirty());
        set(outline);
        EXPECT_TRUE(image->verticesDirty());
    }
}
