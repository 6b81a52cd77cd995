/*
 * Runs the shadow and outline effects directly on a one-triangle mesh and compares the resulting
 * vertex stream. The effects put shifted, tinted copies before the original, and as later
 * triangles are drawn over earlier ones, the copies lie underneath. Vertices pass through a
 * VertexHelper on the way in and out, three per triangle, so a plain list can be compared by
 * index.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/shadow.h"
#include "engine/ui/vertex_helper.h"
#include "engine/ui/ui_fixture.h"

using namespace engine;

namespace {

UIVertex V(float x, float y, Color32 c) {
    UIVertex out;
    out.position = {x, y, 0};
    out.color = c;
    return out;
}

// One triangle with distinct vertex alphas, so alpha scaling shows per vertex.
std::vector<UIVertex> Triangle() {
    return {V(0, 0, {10, 20, 30, 255}), V(0, 4, {40, 50, 60, 128}), V(4, 4, {70, 80, 90, 0})};
}

std::vector<UIVertex> Modify(IMeshModifier& effect, const std::vector<UIVertex>& in) {
    VertexHelper vh;
    vh.AddUIVertexTriangleStream(in);
    effect.ModifyMesh(vh);
    std::vector<UIVertex> out;
    vh.GetUIVertexStream(out);
    return out;
}

struct ShadowTest : uitest::UITest {
    template <class T>
    T* NewEffect() {
        RectTransform* rt = uitest::NewRect("Graphic");
        rt->gameObject()->AddComponent<Image>();
        return rt->gameObject()->AddComponent<T>();
    }
};

TEST_F(ShadowTest, ShadowDrawsAnOffsetTintedCopyUnderTheOriginal) {
    const std::vector<UIVertex> in = Triangle();
    for (bool useAlpha : {true, false}) {
        auto* shadow = NewEffect<Shadow>();
        EXPECT_EQ(shadow->effectDistance(), (Vector2{1, -1}));
        shadow->set_effectColor({1, 0, 0, 1});
        shadow->set_effectDistance({3, -2});
        shadow->set_useGraphicAlpha(useAlpha);
        auto out = Modify(*shadow, in);
        ASSERT_EQ(out.size(), 6u);
        for (size_t i = 0; i < 3; ++i) {
            EXPECT_EQ(out[3 + i], in[i]) << i;
            EXPECT_FLOAT_EQ(out[i].position.x, in[i].position.x + 3);
            EXPECT_FLOAT_EQ(out[i].position.y, in[i].position.y - 2);
            EXPECT_EQ(out[i].uv0, in[i].uv0);
            // The graphic's alpha scales the effect's: with an effect alpha of 255 the three
            // vertices give 255, 128 and 0. Red, green and blue come from the effect colour alone.
            std::uint8_t a = useAlpha ? static_cast<std::uint8_t>(255 * in[i].color.a / 255) : 255;
            EXPECT_EQ(out[i].color, (Color32{255, 0, 0, a})) << i << " alpha " << useAlpha;
        }
    }
}

TEST_F(ShadowTest, OutlineDrawsFourDiagonalShadowsThenTheOriginal) {
    auto* outline = NewEffect<Outline>();
    outline->set_effectDistance({2, 5});
    outline->set_useGraphicAlpha(false);
    const std::vector<UIVertex> in = Triangle();
    auto out = Modify(*outline, in);
    // Four copies of 3 vertices plus the original 3. The table below also fixes the order of the
    // copies.
    ASSERT_EQ(out.size(), 15u);
    const float offsets[4][2] = {{2, 5}, {2, -5}, {-2, 5}, {-2, -5}};
    for (size_t s = 0; s < 4; ++s)
        for (size_t i = 0; i < 3; ++i) {
            const UIVertex& v = out[s * 3 + i];
            EXPECT_FLOAT_EQ(v.position.x, in[i].position.x + offsets[s][0]) << s;
            EXPECT_FLOAT_EQ(v.position.y, in[i].position.y + offsets[s][1]) << s;
            // No effect colour is set in this test, so this pins the default: black at alpha 128,
            // unscaled because the graphic's alpha is switched off.
            EXPECT_EQ(v.color, (Color32{0, 0, 0, 128})) << s;
        }
    for (size_t i = 0; i < 3; ++i) EXPECT_EQ(out[12 + i], in[i]);
}

TEST_F(ShadowTest, DisabledEffectAndEmptyMeshLeaveTheMeshAlone) {
    auto* outline = NewEffect<Outline>();
    EXPECT_TRUE(Modify(*outline, {}).empty());
    outline->set_enabled(false);
    // Modify calls ModifyMesh itself, so the effect has to check its enabled state on its own.
    EXPECT_EQ(Modify(*outline, Triangle()), Triangle());
}

TEST_F(ShadowTest, HostileDistancesAreClampedAndNaNReadsAsZero) {
    auto* shadow = NewEffect<Shadow>();
    const float inf = std::numeric_limits<float>::infinity();
    // Each component is limited to 600 either way, infinity included. NaN becomes 0 and leaves the
    // other component alone, so (NaN, 7) reads as (0, 7).
    shadow->set_effectDistance({1e30f, -inf});
    EXPECT_EQ(shadow->effectDistance(), (Vector2{600, -600}));
    shadow->set_effectDistance({std::nanf(""), 7});
    EXPECT_EQ(shadow->effectDistance(), (Vector2{0, 7}));
    for (const UIVertex& v : Modify(*shadow, Triangle())) EXPECT_FALSE(std::isnan(v.position.x));
}

}  // namespace
