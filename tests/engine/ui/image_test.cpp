/*
 * Builds small UI scenes and checks the meshes, native sizes and hit tests that come out of them
 * against numbers worked out by hand. A test typically hangs an image under the fixture's canvas,
 * changes its settings, forces a canvas update and reads the rebuilt mesh. Quads list their
 * corners as bottom left, top left, top right, bottom right, so vertices 0 and 2 of a quad give
 * its minimum and maximum. When a sprite or texture changes after a build, the test marks the
 * image's vertices dirty itself before building again.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "engine/asset_types.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/mask.h"
#include "engine/ui/raw_image.h"
#include "ui_fixture.h"

using namespace engine;
using uitest::ExpectNear;
using uitest::NewRect;

namespace {

// A texture whose left half is transparent and right half opaque.
std::shared_ptr<Texture2D> HalfTexture(int w, int h) {
    auto t = std::make_shared<Texture2D>("half", w, h);
    // All four bytes start at 255, so the loop below only has to clear the alpha byte, at offset 3
    // of a texel. With w = 64, columns 0 to 31 become transparent and 32 to 63 stay opaque white.
    std::vector<std::uint8_t> px(std::size_t(w) * h * 4, 255);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w / 2; ++x) px[(std::size_t(y) * w + x) * 4 + 3] = 0;
    t->SetPixels32(std::move(px));
    return t;
}

// The position of rect within the texture goes only into textureRect; the sprite's own rect keeps
// the size but starts at the origin. In border, x and z are the horizontal insets and y and w the
// vertical ones, in pixels.
std::shared_ptr<Sprite> MakeSprite(std::shared_ptr<Texture2D> tex, Rect rect, Vector4 border = {}, float ppu = 100) {
    auto s = std::make_shared<Sprite>();
    s->set_name("sprite");
    s->set_texture(std::move(tex));
    s->set_rect({0, 0, rect.width, rect.height});
    s->set_textureRect(rect);
    s->set_border(border);
    s->set_pixelsPerUnit(ppu);
    return s;
}

// Sums half the absolute cross product of each triangle's edges, so winding does not matter.
// Overlapping triangles count twice, which lets a comparison with the expected area show overlaps
// as well as gaps. An empty mesh gives 0.
float MeshArea(const Mesh& m) {
    float area = 0;
    for (std::size_t i = 0; i + 2 < m.indices.size(); i += 3) {
        Vector3 a = m.vertices[m.indices[i]].position, b = m.vertices[m.indices[i + 1]].position,
                c = m.vertices[m.indices[i + 2]].position;
        area += std::fabs((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y)) / 2;
    }
    return area;
}

struct ImageTest : uitest::UITest {
    Canvas* canvas = nullptr;
    std::shared_ptr<Texture2D> texture = HalfTexture(64, 64);
    // Must stay declared after texture, because member initialisers run in declaration order and
    // this one reads it.
    std::shared_ptr<Sprite> whole = MakeSprite(texture, {0, 0, 64, 64});

    void SetUp() override {
        UITest::SetUp();
        canvas = NewRect("Canvas")->gameObject()->AddComponent<Canvas>();
    }
    // The sprite is passed as a raw pointer, so the caller's shared_ptr has to outlive the use of
    // the image. The rectangle is centred on its pivot by default: a size of 200 x 100 spans
    // -100..100 by -50..50.
    Image* MakeImage(Vector2 size, Sprite* sprite) {
        RectTransform* rt = NewRect("Image", canvas->transform());
        rt->set_sizeDelta(size);
        auto* img = rt->gameObject()->AddComponent<Image>();
        img->set_sprite(sprite);
        return img;
    }
    // Runs the pending rebuild before handing out the image's mesh by reference. Read what you
    // need from one result before building the same image again.
    const Mesh& Built(Image* img) {
        Canvas::ForceUpdateCanvases();
        return img->mesh();
    }
};

TEST_F(ImageTest, SimpleQuadTakesTheSpriteOuterUvAndKeepsAspectWhenAsked) {
    auto part = MakeSprite(texture, {16, 0, 32, 64});
    Image* img = MakeImage({200, 100}, part.get());
    const Mesh& m = Built(img);
    ASSERT_EQ(m.vertices.size(), 4u);
    EXPECT_EQ(m.indices, (std::vector<int>{0, 1, 2, 2, 3, 0}));
    Vector3 pos[4] = {{-100, -50, 0}, {-100, 50, 0}, {100, 50, 0}, {100, -50, 0}};
    // The sprite covers texels 16 to 48 of 64, hence u from 16/64 = 0.25 to 48/64 = 0.75, with the
    // full height in v.
    Vector2 uv[4] = {{0.25f, 0}, {0.25f, 1}, {0.75f, 1}, {0.75f, 0}};
    for (int i = 0; i < 4; ++i) {
        ExpectNear(m.vertices[i].position, pos[i]);
        ExpectNear({m.vertices[i].uv0.x, m.vertices[i].uv0.y}, uv[i]);
    }

    // A 1:2 sprite in a 2:1 rectangle: 50 wide, centred by the pivot.
    img->set_preserveAspect(true);
    const Mesh& kept = Built(img);
    ExpectNear(kept.vertices[0].position, {-25, -50, 0});
    ExpectNear(kept.vertices[2].position, {25, 50, 0});

    // With the pivot in the corner the rectangle runs from 0 to 200, and the 50 wide quad stays at
    // the pivot's side instead of moving to the middle.
    img->rectTransform()->set_pivot({0, 0});
    const Mesh& left = Built(img);
    ExpectNear(left.vertices[0].position, {0, 0, 0});
    ExpectNear(left.vertices[2].position, {50, 100, 0});
}

TEST_F(ImageTest, SlicedMeshKeepsBordersAndShrinksThemToASmallRectangle) {
    auto framed = MakeSprite(texture, {0, 0, 64, 64}, {8, 4, 8, 4});
    Image* img = MakeImage({200, 100}, framed.get());
    img->set_type(Image::Type::Sliced);
    const Mesh& m = Built(img);
    // Nine slices of four vertices each. Turning the centre off below drops one quad, leaving 32.
    ASSERT_EQ(m.vertices.size(), 36u);
    // Quads run column by column, bottom to top; the centre quad is the fifth.
    ExpectNear(m.vertices[0].position, {-100, -50, 0});
    ExpectNear(m.vertices[2].position, {-92, -46, 0});
    // The centre is column 1, row 1, so quad 1 * 3 + 1 = 4, whose first vertex is 4 * 4 = 16.
    const UIVertex* centre = &m.vertices[16];
    ExpectNear(centre[0].position, {-92, -46, 0});
    ExpectNear(centre[2].position, {92, 46, 0});
    ExpectNear({centre[0].uv0.x, centre[0].uv0.y}, {8 / 64.0f, 4 / 64.0f});
    ExpectNear({centre[2].uv0.x, centre[2].uv0.y}, {56 / 64.0f, 60 / 64.0f});
    ExpectNear(m.vertices[35 - 1].position, {100, 50, 0});

    img->set_fillCenter(false);
    EXPECT_EQ(Built(img).vertices.size(), 32u);

    // Borders of 8 + 8 in a rectangle 10 wide become 5 + 5.
    img->rectTransform()->set_sizeDelta({10, 100});
    const Mesh& small = Built(img);
    // The left border ends at -5 + 5 = 0. The height of 100 still has room for 4 + 4, so the
    // vertical border keeps its size and ends at -46. Each axis shrinks on its own.
    ExpectNear(small.vertices[2].position, {0, -46, 0});

    // Pixels per unit scale the borders: 200 pixels per unit halves them.
    framed->set_pixelsPerUnit(200);
    img->rectTransform()->set_sizeDelta({200, 100});
    // The density was changed on the sprite, not through the image, so the rebuild is requested
    // here. The borders become 8 / 2 = 4 and 4 / 2 = 2 units.
    img->SetVerticesDirty();
    ExpectNear(Built(img).vertices[2].position, {-96, -48, 0});
}

TEST_F(ImageTest, SlicedVerticesCarryTheFreshVertexFieldsAndTheirQuadTriangles) {
    auto framed = MakeSprite(texture, {0, 0, 64, 64}, {8, 8, 8, 8});
    Image* img = MakeImage({200, 100}, framed.get());
    img->set_type(Image::Type::Sliced);
    img->set_color({1, 0.5f, 0, 1});
    for (bool centre : {true, false}) {
        img->set_fillCenter(centre);
        const Mesh& m = Built(img);
        ASSERT_EQ(m.vertices.size(), centre ? 36u : 32u);
        ASSERT_EQ(m.indices.size(), centre ? 54u : 48u);
        for (std::size_t i = 0; i < m.vertices.size(); ++i) {
            // A default vertex with only position, uv0 and colour filled in. Comparing whole
            // vertices therefore requires the remaining fields to hold their defaults. Position
            // and uv are copied from the mesh, so this test does not check them.
            UIVertex fresh;
            fresh.position = m.vertices[i].position;
            fresh.uv0 = {m.vertices[i].uv0.x, m.vertices[i].uv0.y, 0, 0};
            // A component of 0.5 gives 0.5 * 255 = 127.5, which rounds up to 128.
            fresh.color = {255, 128, 0, 255};
            EXPECT_EQ(m.vertices[i], fresh) << i;
        }
        for (std::size_t q = 0; q * 6 < m.indices.size(); ++q) {
            int s = static_cast<int>(q * 4);
            EXPECT_EQ(std::vector<int>(m.indices.begin() + q * 6, m.indices.begin() + q * 6 + 6),
                      (std::vector<int>{s, s + 1, s + 2, s + 2, s + 3, s}))
                << q;
        }
    }
}

TEST_F(ImageTest, TiledMeshRepeatsTheInnerRegionAndClipsTheLastTile) {
    // Clamping cannot repeat the texture through uvs, so the mesh needs a separate quad for each
    // tile.
    texture->set_wrapMode(TextureWrapMode::Clamp);
    Image* img = MakeImage({160, 64}, whole.get());
    img->rectTransform()->set_pivot({0, 0});
    img->set_type(Image::Type::Tiled);
    const Mesh& m = Built(img);
    ASSERT_EQ(m.vertices.size(), 12u);  // three tiles across, one up
    // 160 / 64 = 2.5 tiles, so the third quad, starting at vertex 8, runs from 2 * 64 = 128 to
    // 160. It is 32 wide, half a tile, and its u stops at 0.5.
    ExpectNear(m.vertices[8].position, {128, 0, 0});
    ExpectNear(m.vertices[10].position, {160, 64, 0});
    EXPECT_NEAR(m.vertices[10].uv0.x, 0.5f, 1e-4f);  // the clipped tile shows the start of the tile

    // A repeating texture is one quad whose uvs run past 1.
    texture->set_wrapMode(TextureWrapMode::Repeat);
    img->SetVerticesDirty();
    const Mesh& one = Built(img);
    ASSERT_EQ(one.vertices.size(), 4u);
    // The same 2.5 tiles across and one up, now expressed as the far corner's uv.
    EXPECT_NEAR(one.vertices[2].uv0.x, 2.5f, 1e-4f);
    EXPECT_NEAR(one.vertices[2].uv0.y, 1.0f, 1e-4f);
}

TEST_F(ImageTest, TilingThatWouldNeedTooManyVerticesUsesFewerLargerTiles) {
    texture->set_wrapMode(TextureWrapMode::Clamp);
    auto tiny = MakeSprite(texture, {0, 0, 1, 1});
    // One unit per tile would take 4000 * 4000 = 16 million quads, or 64 million vertices, far
    // above the limit of 65000 checked below.
    Image* img = MakeImage({4000, 4000}, tiny.get());
    img->set_type(Image::Type::Tiled);
    const Mesh& m = Built(img);
    EXPECT_GT(m.vertices.size(), 0u);
    EXPECT_LE(m.vertices.size(), 65000u);
    // The coarser tiles must still cover the whole rectangle; the tolerance is a thousandth of its
    // area.
    EXPECT_NEAR(MeshArea(m), 4000.0f * 4000.0f, 4000.0f * 4000.0f * 1e-3f);
}

TEST_F(ImageTest, LinearFillCutsPositionsAndUvsFromItsOrigin) {
    struct Case {
        Image::FillMethod method;
        int origin;
        float amount;
        Vector2 min, max;  // of the positions in a 200 x 100 rectangle
    } cases[] = {
        {Image::FillMethod::Horizontal, 0, 0.25f, {-100, -50}, {-50, 50}},
        {Image::FillMethod::Horizontal, 1, 0.25f, {50, -50}, {100, 50}},
        {Image::FillMethod::Vertical, 0, 0.5f, {-100, -50}, {100, 0}},
        {Image::FillMethod::Vertical, 1, 0.5f, {-100, 0}, {100, 50}},
    };
    Image* img = MakeImage({200, 100}, whole.get());
    img->set_type(Image::Type::Filled);
    for (const Case& c : cases) {
        img->set_fillMethod(c.method);
        img->set_fillOrigin(c.origin);
        img->set_fillAmount(c.amount);
        const Mesh& m = Built(img);
        ASSERT_EQ(m.vertices.size(), 4u);
        ExpectNear({m.vertices[0].position.x, m.vertices[0].position.y}, c.min);
        ExpectNear({m.vertices[2].position.x, m.vertices[2].position.y}, c.max);
        for (const UIVertex& v : m.vertices)  // the whole texture over the whole rectangle: uv follows position
            ExpectNear({v.uv0.x, v.uv0.y}, {(v.position.x + 100) / 200, (v.position.y + 50) / 100});
    }
}

TEST_F(ImageTest, RadialFillCoversItsShareOfTheRectangleFromItsOrigin) {
    struct Case {
        Image::FillMethod method;
        int origin;
        bool clockwise;
        float amount;
        float share;
        Vector2 min, max;  // bounds of the positions in a 100 x 100 rectangle
    } cases[] = {
        {Image::FillMethod::Radial360, 0, true, 0.25f, 0.25f, {-50, -50}, {0, 0}},
        {Image::FillMethod::Radial360, 0, false, 0.25f, 0.25f, {0, -50}, {50, 0}},
        {Image::FillMethod::Radial360, 0, true, 0.5f, 0.5f, {-50, -50}, {0, 50}},
        {Image::FillMethod::Radial360, 2, true, 0.5f, 0.5f, {0, -50}, {50, 50}},
        {Image::FillMethod::Radial360, 0, true, 0.125f, 0.125f, {-50, -50}, {0, 0}},
        {Image::FillMethod::Radial360, 0, true, 0.75f, 0.75f, {-50, -50}, {50, 50}},
        {Image::FillMethod::Radial180, 0, true, 0.5f, 0.5f, {-50, -50}, {0, 50}},
        {Image::FillMethod::Radial90, 0, true, 0.5f, 0.5f, {-50, -50}, {50, 50}},
        {Image::FillMethod::Radial360, 0, true, 0.0f, 0.0f, {0, 0}, {0, 0}},
    };
    Image* img = MakeImage({100, 100}, whole.get());
    img->set_type(Image::Type::Filled);
    for (const Case& c : cases) {
        img->set_fillMethod(c.method);
        img->set_fillOrigin(c.origin);
        img->set_fillClockwise(c.clockwise);
        img->set_fillAmount(c.amount);
        const Mesh& m = Built(img);
        SCOPED_TRACE(testing::Message() << "method " << int(c.method) << " origin " << c.origin << " amount " << c.amount);
        EXPECT_NEAR(MeshArea(m), c.share * 10000, 1.0f);
        // A zero fill may give no vertices at all; the bounds would then keep their starting
        // values of plus and minus 1e9 and fail the comparison.
        if (m.vertices.empty()) continue;
        Vector2 lo{1e9f, 1e9f}, hi{-1e9f, -1e9f};
        for (const UIVertex& v : m.vertices) {
            lo = {std::min(lo.x, v.position.x), std::min(lo.y, v.position.y)};
            hi = {std::max(hi.x, v.position.x), std::max(hi.y, v.position.y)};
            ExpectNear({v.uv0.x, v.uv0.y}, {(v.position.x + 50) / 100, (v.position.y + 50) / 100});
        }
        ExpectNear(lo, c.min);
        ExpectNear(hi, c.max);
    }
}

TEST_F(ImageTest, NativeSizeIsTheSpritePixelsOverPixelsPerUnit) {
    auto wide = MakeSprite(texture, {0, 0, 64, 32}, {}, 200);
    Image* img = MakeImage({10, 10}, wide.get());
    // Stretched anchors make sizeDelta relative to the parent. SetNativeSize has to bring
    // anchorMax back to anchorMin so that sizeDelta is the size itself.
    img->rectTransform()->set_anchorMin({0, 0});
    img->rectTransform()->set_anchorMax({1, 1});
    img->SetNativeSize();
    // 200 sprite pixels per unit over the canvas's 100 is 2, so 64 x 32 pixels become 32 x 16.
    ExpectNear(img->rectTransform()->sizeDelta(), {32, 16});
    ExpectNear(img->rectTransform()->anchorMax(), {0, 0});

    canvas->set_referencePixelsPerUnit(50);  // sprite pixels per canvas unit: 4
    img->SetNativeSize();
    ExpectNear(img->rectTransform()->sizeDelta(), {16, 8});

    // Without a sprite there is no native size, and the previous one must survive.
    img->set_sprite(nullptr);
    img->SetNativeSize();
    ExpectNear(img->rectTransform()->sizeDelta(), {16, 8});
}

TEST_F(ImageTest, AlphaHitTestTurnsDownTransparentTexels) {
    Image* img = MakeImage({64, 64}, whole.get());  // centred on the 800 x 600 screen
    Canvas::ForceUpdateCanvases();
    EXPECT_TRUE(img->IsRaycastLocationValid({400 - 16, 300}, nullptr)) << "no threshold takes every hit";
    img->alphaHitTestMinimumThreshold = 0.5f;
    // 16 left of the centre is texel 32 - 16 = 16, in the transparent half; 16 right is texel 48,
    // in the opaque half.
    EXPECT_FALSE(img->IsRaycastLocationValid({400 - 16, 300}, nullptr));
    EXPECT_TRUE(img->IsRaycastLocationValid({400 + 16, 300}, nullptr));

    // A sliced image maps the point through the slices onto the sprite.
    auto framed = MakeSprite(texture, {0, 0, 64, 64}, {8, 8, 8, 8});
    img->set_sprite(framed.get());
    img->set_type(Image::Type::Sliced);
    img->rectTransform()->set_sizeDelta({400, 64});
    Canvas::ForceUpdateCanvases();
    // The image now spans 200 to 600 on screen, and its 384 wide middle shows 48 texels. Screen x
    // 300 lies 100 from the left edge and maps to texel 8 + (100 - 8) / 8 = 19.5, which is
    // transparent. Screen x 500 maps to 8 + (300 - 8) / 8 = 44.5, which is opaque.
    EXPECT_FALSE(img->IsRaycastLocationValid({400 - 100, 300}, nullptr));
    EXPECT_TRUE(img->IsRaycastLocationValid({400 + 100, 300}, nullptr));
    // 4 units inside the right edge falls in the unscaled border, at texel 64 - 4 = 60.
    EXPECT_TRUE(img->IsRaycastLocationValid({400 + 196, 300}, nullptr));  // the right border

    // Alpha never exceeds 1, so a threshold above that rejects even opaque texels.
    img->alphaHitTestMinimumThreshold = 1.5f;
    EXPECT_FALSE(img->IsRaycastLocationValid({400 + 16, 300}, nullptr));
}

TEST_F(ImageTest, DegenerateSizesAndSettingsNeverYieldNonFiniteVertices) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Each sprite sets up a possible division by zero: no size at all, zero pixels per unit, and
    // borders of 8 + 8 that leave a 16 pixel sprite no middle to tile.
    auto empty = MakeSprite(texture, {0, 0, 0, 0}, {8, 8, 8, 8});
    auto noPixels = MakeSprite(texture, {0, 0, 64, 64}, {8, 8, 8, 8}, 0);
    auto bordersOnly = MakeSprite(texture, {0, 0, 16, 16}, {8, 8, 8, 8});
    struct Case {
        Sprite* sprite;
        Vector2 size;
        Image::Type type;
        float fill;
    } cases[] = {
        {whole.get(), {0, 0}, Image::Type::Simple, 1},   {whole.get(), {0, 0}, Image::Type::Sliced, 1},
        {whole.get(), {0, 0}, Image::Type::Tiled, 1},    {whole.get(), {0, 0}, Image::Type::Filled, 0.3f},
        {empty.get(), {50, 50}, Image::Type::Simple, 1}, {empty.get(), {50, 50}, Image::Type::Tiled, 1},
        {empty.get(), {50, 50}, Image::Type::Sliced, 1}, {noPixels.get(), {50, 50}, Image::Type::Sliced, 1},
        {noPixels.get(), {50, 50}, Image::Type::Tiled, 1}, {bordersOnly.get(), {50, 50}, Image::Type::Tiled, 1},
        {whole.get(), {-30, -30}, Image::Type::Tiled, 1}, {whole.get(), {50, 50}, Image::Type::Filled, nan},
        {whole.get(), {nan, 50}, Image::Type::Sliced, 1}, {whole.get(), {50, 50}, Image::Type::Filled, inf},
        {whole.get(), {50, 50}, Image::Type::Filled, -5},
    };
    texture->set_wrapMode(TextureWrapMode::Clamp);
    Image* img = MakeImage({1, 1}, nullptr);
    img->set_fillMethod(Image::FillMethod::Radial360);
    // Zero here, together with keeping the aspect of a sprite without size, adds two more zero
    // divisors to the cases.
    img->set_pixelsPerUnitMultiplier(0);
    img->set_preserveAspect(true);
    for (const Case& c : cases) {
        img->set_sprite(c.sprite);
        img->rectTransform()->set_sizeDelta(c.size);
        img->set_type(c.type);
        img->set_fillAmount(c.fill);
        img->SetVerticesDirty();
        const Mesh& m = Built(img);
        EXPECT_LE(m.vertices.size(), 65000u);
        // An empty mesh passes; the rule is only that any vertex produced is finite.
        for (const UIVertex& v : m.vertices) {
            ASSERT_TRUE(std::isfinite(v.position.x) && std::isfinite(v.position.y)) << int(c.type);
            ASSERT_TRUE(std::isfinite(v.uv0.x) && std::isfinite(v.uv0.y)) << int(c.type);
        }
        // This overwrites sizeDelta, which is why the loop sets the size afresh for each case.
        img->SetNativeSize();
        EXPECT_TRUE(std::isfinite(img->rectTransform()->sizeDelta().x));
    }
    // Relies on the -5 case staying last in the table, and shows that the setter clamps it to 0.
    EXPECT_EQ(img->fillAmount(), 0.0f) << "the last amount was negative";
}

TEST_F(ImageTest, RawImageDrawsItsUvRectangleOfTheTexture) {
    RectTransform* rt = NewRect("Raw", canvas->transform());
    rt->set_sizeDelta({10, 20});
    auto* raw = rt->gameObject()->AddComponent<RawImage>();
    raw->set_texture(texture.get());
    raw->set_uvRect({0.5f, 0.25f, 0.5f, 0.5f});
    Canvas::ForceUpdateCanvases();
    const Mesh& m = raw->mesh();
    ASSERT_EQ(m.vertices.size(), 4u);
    ExpectNear({m.vertices[0].uv0.x, m.vertices[0].uv0.y}, {0.5f, 0.25f});
    // The uv rectangle is position then size, so its far corner is 0.5 + 0.5 = 1 and 0.25 + 0.5 =
    // 0.75.
    ExpectNear({m.vertices[2].uv0.x, m.vertices[2].uv0.y}, {1, 0.75f});
    ExpectNear(m.vertices[2].position, {5, 10, 0});
    EXPECT_EQ(raw->mainTexture(), texture.get());
    raw->SetNativeSize();
    // Native size counts only the texels shown: half of 64 each way.
    ExpectNear(rt->sizeDelta(), {32, 32});
}

TEST_F(ImageTest, MasksTurnDownHitsOutsideTheirRectangle) {
    RectTransform* rt = NewRect("Masked", canvas->transform());
    rt->set_sizeDelta({100, 100});
    auto* clip = rt->gameObject()->AddComponent<RectMask2D>();
    EXPECT_TRUE(clip->IsRaycastLocationValid({400, 300}, nullptr));
    // The rectangle reaches 50 from the screen centre at (400, 300), so 60 to the side is outside.
    EXPECT_FALSE(clip->IsRaycastLocationValid({400 + 60, 300}, nullptr));
    Rect r = clip->canvasRect();
    // Canvas coordinates have their origin at the canvas centre, unlike the screen points above.
    EXPECT_NEAR(r.x, -50, 1e-3f);
    EXPECT_NEAR(r.width, 100, 1e-3f);

    // Added before the Image on purpose, so that MaskEnabled can be seen both without and with a
    // graphic on the same object.
    auto* mask = rt->gameObject()->AddComponent<Mask>();
    EXPECT_FALSE(mask->MaskEnabled()) << "no graphic to take the shape from";
    rt->gameObject()->AddComponent<Image>();
    EXPECT_TRUE(mask->MaskEnabled());
    EXPECT_FALSE(mask->IsRaycastLocationValid({400, 300 + 51}, nullptr));
}

}  // namespace
