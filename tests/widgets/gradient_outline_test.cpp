#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/vertex_helper.h"
#include "engine/ui/ui_fixture.h"
#include "widgets/gradient_outline.h"

using namespace engine;
using EngineBridge::GUI::QuilUI::effects::Gradient;

namespace {

UIVertex V(float x, float y, Color32 c) {
    UIVertex out;
    out.position = {x, y, 0};
    out.color = c;
    return out;
}

struct GradientOutlineTest : uitest::UITest {
    Gradient* NewGradient() {
        RectTransform* rt = uitest::NewRect("Label");
        rt->gameObject()->AddComponent<Image>();
        auto* g = rt->gameObject()->AddComponent<Gradient>();
        // Black to white along the axis; the outline copies stay out of the way at distance 0.
        g->GetGradient().colorKeys = {{Color{0, 0, 0, 1}, 0}, {Color{1, 1, 1, 1}, 1}};
        g->set_effectDistance({0, 0});
        return g;
    }
    static std::vector<UIVertex> Modify(Gradient& g, const std::vector<UIVertex>& in) {
        VertexHelper vh;
        vh.AddUIVertexTriangleStream(in);
        g.ModifyMesh(vh);
        std::vector<UIVertex> out;
        vh.GetUIVertexStream(out);
        return out;
    }
};

TEST_F(GradientOutlineTest, ColoursAlongTheAxisByBlendModeThenOutlines) {
    const Color32 grey{128, 64, 255, 255};
    const std::vector<UIVertex> tri = {V(0, 0, grey), V(10, 4, grey), V(10, 0, grey)};
    struct Case {
        Gradient::Type type;
        Gradient::Blend blend;
        float offset;
        std::uint8_t want[3];  // red channel of each vertex
    } cases[] = {
        {Gradient::Type::Vertical, Gradient::Blend::Override, 0, {0, 255, 0}},
        {Gradient::Type::Horizontal, Gradient::Blend::Override, 0, {0, 255, 255}},
        {Gradient::Type::Horizontal, Gradient::Blend::Multiply, 0, {0, 128, 128}},
        {Gradient::Type::Horizontal, Gradient::Blend::Add, 0, {128, 255, 255}},
        {Gradient::Type::Horizontal, Gradient::Blend::Override, 0.5f, {0, 128, 128}},
    };
    for (const Case& c : cases) {
        Gradient* g = NewGradient();
        EXPECT_EQ(g->GradientType(), Gradient::Type::Vertical);
        EXPECT_EQ(g->BlendMode(), Gradient::Blend::Multiply);
        g->set_GradientType(c.type);
        g->set_BlendMode(c.blend);
        g->set_Offset(c.offset);
        auto out = Modify(*g, tri);
        ASSERT_EQ(out.size(), 15u);
        for (size_t i = 0; i < 3; ++i) {
            const UIVertex& v = out[12 + i];
            EXPECT_NEAR(v.color.r, c.want[i], 1) << int(c.type) << " " << int(c.blend) << " " << i;
            EXPECT_EQ(v.position, tri[i].position);
            // Add clips at 255: the blue channel was already full.
            if (c.blend == Gradient::Blend::Add) {
                EXPECT_EQ(v.color.b, 255);
            }
            // Outline copies take the effect colour, not the gradient.
            EXPECT_EQ(out[i].color, (Color32{0, 0, 0, 128}));
        }
    }
}

TEST_F(GradientOutlineTest, FlatMeshTakesTheGradientStartAndEmptyMeshGetsNoOutline) {
    Gradient* g = NewGradient();
    g->set_BlendMode(Gradient::Blend::Override);
    const Color32 white{255, 255, 255, 255};
    auto out = Modify(*g, {V(0, 2, white), V(5, 2, white), V(9, 2, white)});
    ASSERT_EQ(out.size(), 15u);
    for (size_t i = 12; i < 15; ++i) EXPECT_EQ(out[i].color, (Color32{0, 0, 0, 255}));
    EXPECT_TRUE(Modify(*g, {}).empty());
    g->set_Offset(std::nanf(""));
    out = Modify(*g, {V(0, 0, white), V(0, 4, white), V(4, 4, white)});
    ASSERT_EQ(out.size(), 15u);
    for (size_t i = 12; i < 15; ++i) EXPECT_EQ(out[i].color, (Color32{0, 0, 0, 255}));
}

TEST_F(GradientOutlineTest, GreyingSavesAndRestoresTheGradientAndOutlineColour) {
    Gradient* g = NewGradient();
    g->GetGradient().alphaKeys = {{0.5f, 0}};
    g->set_effectColor({0.9f, 0.1f, 0.1f, 0.7f});
    const auto keys = g->GetGradient().colorKeys;
    for (int round = 0; round < 2; ++round) {
        g->SetGray(true);
        g->SetGray(true);
        EXPECT_TRUE(g->IsGray());
        ASSERT_EQ(g->GetGradient().colorKeys.size(), 1u);
        EXPECT_EQ(g->GetGradient().colorKeys[0].color, (Color{0.5f, 0.5f, 0.5f, 1}));
        EXPECT_EQ(g->GetGradient().alphaKeys.size(), 1u);
        EXPECT_EQ(g->effectColor(), (Color{0.02f, 0.02f, 0.02f, 0.7f}));
        g->SetGray(false);
        g->SetGray(false);
        EXPECT_FALSE(g->IsGray());
        ASSERT_EQ(g->GetGradient().colorKeys.size(), keys.size());
        EXPECT_EQ(g->GetGradient().colorKeys[1].color, keys[1].color);
        EXPECT_EQ(g->effectColor(), (Color{0.9f, 0.1f, 0.1f, 0.7f}));
    }
}

}  // namespace
