/*
 * Builds the meshes of a hollow or circular image and of a partly filled sliced bar, and checks
 * their vertices directly without drawing. The shapes are set through ShowHollow, ShowCircle or
 * SetFillAmount, and a new VertexHelper is then filled, so counts and positions belong to that one
 * build. Bad input such as NaN, negative counts or oversized rings must still give finite
 * vertices.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_fixture.h"
#include "widgets/shaped_image.h"

using namespace engine;

namespace {

// Exposes the mesh build.
struct Hollow : HollowCircleOutImage {
    void Build(VertexHelper& vh) { OnPopulateMesh(vh); }
};

struct ShapedImageTest : uitest::UITest {
    template <class T>
    T* NewOn(float w, float h) {
        RectTransform* rt = uitest::NewRect("Shape");
        // A pivot at the lower left makes the local rectangle start at 0, 0, so expected vertex
        // positions can be written as plain distances from that corner.
        rt->set_pivot({0, 0});
        rt->set_sizeDelta({w, h});
        return rt->gameObject()->AddComponent<T>();
    }
    static void ExpectInside(const VertexHelper& vh, Rect r) {
        for (const UIVertex& v : vh.vertices()) {
            // Finiteness is tested first, as comparisons with NaN say nothing about position. A
            // failure here leaves this helper, not the calling test.
            ASSERT_TRUE(std::isfinite(v.position.x) && std::isfinite(v.position.y));
            EXPECT_GE(v.position.x, r.x);
            EXPECT_LE(v.position.x, r.x + r.width);
            EXPECT_GE(v.position.y, r.y);
            EXPECT_LE(v.position.y, r.y + r.height);
        }
    }
};

TEST_F(ShapedImageTest, ZeroRadiusDrawsThePlainImage) {
    auto* h = NewOn<Hollow>(100, 100);
    h->ShowHollow({50, 50}, 0);
    VertexHelper vh;
    h->Build(vh);
    EXPECT_EQ(vh.currentVertCount(), 4);
    EXPECT_EQ(vh.currentIndexCount(), 6);
}

TEST_F(ShapedImageTest, HoleIsTwoBandsAndPairedStripsClampedIntoTheRectangle) {
    auto* h = NewOn<Hollow>(200, 100);
    // The circle reaches from x = -30 to 50, so its left part lies outside the image and has to be
    // clamped to 0.
    h->ShowHollow({10, 50}, 40);
    VertexHelper vh;
    h->Build(vh);
    // Two full bands plus 32 pairs of strips are 66 quads of four vertices, 264 in all. The bands
    // take vertices 0 to 7, so the strips begin at index 8.
    EXPECT_EQ(vh.currentVertCount(), (2 + 2 * 32) * 4);
    ExpectInside(vh, {0, 0, 200, 100});
    // The first strip starts on the circle's left point, clamped to the left edge.
    uitest::ExpectNear(vh.vertices()[8].position, {0, 50, 0});
}

TEST_F(ShapedImageTest, PieAndRingFillCounterClockwiseFromTheTop) {
    auto* h = NewOn<Hollow>(200, 200);
    // Sixteen segments cover a quarter turn, so a full circle has 64.
    h->_showCount = 16;
    h->ShowCircle({100, 100}, 50, 0);
    VertexHelper pie;
    h->Build(pie);
    ASSERT_EQ(pie.currentVertCount(), 16 * 3);
    // A pie triangle is stored as rim, centre, next rim, so the last vertex of the mesh is where
    // the arc ends.
    uitest::ExpectNear(pie.vertices()[0].position, {100, 150, 0});
    uitest::ExpectNear(pie.vertices()[1].position, {100, 100, 0});
    uitest::ExpectNear(pie.vertices().back().position, {50, 100, 0});  // a quarter turn: the left

    h->ShowCircle({100, 100}, 50, 10);
    VertexHelper ring;
    h->Build(ring);
    ASSERT_EQ(ring.currentVertCount(), 16 * 4);
    const auto& v = ring.vertices();
    // Ring quads alternate outer and inner points: radius 50 gives y = 150 and radius 50 - 10
    // gives y = 140 at the top.
    uitest::ExpectNear(v[0].position, {100, 150, 0});
    uitest::ExpectNear(v[1].position, {100, 140, 0});
    uitest::ExpectNear(v[v.size() - 2].position, {50, 100, 0});
    uitest::ExpectNear(v[v.size() - 1].position, {60, 100, 0});

    // A ring as wide as the radius, or wider, is a disc.
    for (float w : {50.0f, 80.0f, -1.0f}) {
        h->ShowCircle({100, 100}, 50, w);
        VertexHelper disc;
        h->Build(disc);
        EXPECT_EQ(disc.currentVertCount(), 16 * 3) << w;
    }
}

TEST_F(ShapedImageTest, SegmentCountsOutOfRangeAreBroughtIntoRange) {
    auto* h = NewOn<Hollow>(100, 100);
    // A circle has at least 3 segments, and the shown number is held between 0 and that count: 0
    // with 64 shown gives 3 triangles, or 9 vertices, while -1 shown gives an empty mesh.
    struct Case {
        int circle, show, verts;
    } cases[] = {{0, 64, 3 * 3}, {-5, 2, 2 * 3}, {64, -1, 0}, {std::numeric_limits<int>::max(), 1, 3}};
    for (const Case& c : cases) {
        h->_circleCount = c.circle;
        h->_showCount = c.show;
        h->ShowCircle({50, 50}, 20, 0);
        VertexHelper vh;
        h->Build(vh);
        EXPECT_EQ(vh.currentVertCount(), c.verts) << c.circle << " " << c.show;
    }
    h->_circleCount = 64;
    h->ShowCircle({NAN, 50}, 20, 0);
    VertexHelper vh;
    h->Build(vh);
    ExpectInside(vh, {0, 0, 100, 100});
}

struct FilledCase {
    float fill;
    std::vector<float> xs;  // left and right x of each quad
    std::vector<float> us;
};

TEST_F(ShapedImageTest, FilledSlicedBarKeepsItsBorders) {
    RectTransform* rt = uitest::NewRect("Bar");
    rt->set_pivot({0, 0});
    rt->set_sizeDelta({200, 20});
    auto* image = rt->gameObject()->AddComponent<Image>();
    auto tex = std::make_shared<Texture2D>("bar", 100, 20);
    auto sprite = std::make_shared<Sprite>();
    sprite->set_texture(tex);
    sprite->set_rect({0, 0, 100, 20});
    sprite->set_textureRect({0, 0, 100, 20});
    sprite->set_border({20, 0, 20, 0});
    image->set_sprite(sprite.get());
    image->set_type(Image::Type::Sliced);
    auto* fill = rt->gameObject()->AddComponent<ImageFilledModify>();

    // The bar is 200 wide with borders of 20. At 0.05 it ends at 10, halfway through the left
    // border, so u stops at 0.1. At 0.5 the middle ends at 100 but still spans u from 0.2 to 0.8,
    // squeezed and not cut. At 0.95 half of the right border shows. Values above 1 count as 1, and
    // 0 and NaN leave one quad of no width.
    const FilledCase cases[] = {
        {0.05f, {0, 10}, {0, 0.1f}},
        {0.5f, {0, 20, 20, 100}, {0, 0.2f, 0.2f, 0.8f}},
        {0.95f, {0, 20, 20, 180, 180, 190}, {0, 0.2f, 0.2f, 0.8f, 0.8f, 0.9f}},
        {1.5f, {0, 20, 20, 180, 180, 200}, {0, 0.2f, 0.2f, 0.8f, 0.8f, 1}},
        {0, {0, 0}, {0, 0}},
        {NAN, {0, 0}, {0, 0}},
    };
    for (const FilledCase& c : cases) {
        fill->SetFillAmount(c.fill);
        VertexHelper vh;
        fill->ModifyMesh(vh);
        // A quad has two entries in xs and four vertices, hence twice the size.
        ASSERT_EQ(static_cast<size_t>(vh.currentVertCount()), c.xs.size() * 2) << c.fill;
        for (size_t q = 0; q < c.xs.size() / 2; ++q) {
            const auto& v = vh.vertices();
            // Vertex 0 of a quad lies on its left edge and vertex 2, the opposite corner, on its
            // right edge, so these two give the full horizontal span.
            EXPECT_NEAR(v[q * 4].position.x, c.xs[q * 2], 1e-3) << c.fill;
            EXPECT_NEAR(v[q * 4 + 2].position.x, c.xs[q * 2 + 1], 1e-3) << c.fill;
            EXPECT_NEAR(v[q * 4].uv0.x, c.us[q * 2], 1e-4) << c.fill;
            EXPECT_NEAR(v[q * 4 + 2].uv0.x, c.us[q * 2 + 1], 1e-4) << c.fill;
        }
    }
    // A sprite without borders fills to the end without dividing by zero.
    sprite->set_border({0, 0, 0, 0});
    fill->SetFillAmount(1);
    VertexHelper vh;
    fill->ModifyMesh(vh);
    for (const UIVertex& v : vh.vertices()) EXPECT_TRUE(std::isfinite(v.uv0.x));
}

}  // namespace
