#include <gtest/gtest.h>

#include "engine/ui/canvas.h"
#include "engine/ui/graphic_raycaster.h"
#include "engine/ui/ui_fixture.h"
#include "widgets/guide_height_light_component.h"

using namespace engine;

namespace {

struct GuideHighlightTest : uitest::UITest {
    void Frame() { player.Step(1.0 / 60); }
};

TEST_F(GuideHighlightTest, NodeWithoutCanvasGetsOneAFrameLaterAndLosesItOnClear) {
    RectTransform* root = uitest::NewRect("Root");
    root->gameObject()->AddComponent<Canvas>();
    GameObject* node = uitest::NewRect("Node", root)->gameObject();
    auto* guide = node->AddComponent<GuideHeightLightComponent>();
    guide->order = 40;
    EXPECT_TRUE(guide->RunGuide);
    EXPECT_EQ(node->GetComponent<Canvas>(), nullptr);
    Frame();
    EXPECT_FALSE(guide->RunGuide);
    auto* canvas = node->GetComponent<Canvas>();
    ASSERT_NE(canvas, nullptr);
    EXPECT_NE(node->GetComponent<GraphicRaycaster>(), nullptr);
    EXPECT_TRUE(canvas->overrideSorting());
    EXPECT_EQ(canvas->sortingOrder(), 40);
    EXPECT_EQ(node->layer(), GuideHeightLightComponent::kUILayer);
    guide->ClearGuide();
    Frame();
    EXPECT_EQ(node->GetComponent<Canvas>(), nullptr);
    EXPECT_EQ(node->GetComponent<GraphicRaycaster>(), nullptr);
}

TEST_F(GuideHighlightTest, OwnCanvasIsRestoredAndKeptAndAnAddedRaycasterGoes) {
    RectTransform* root = uitest::NewRect("Root");
    root->gameObject()->AddComponent<Canvas>();
    GameObject* node = uitest::NewRect("Node", root)->gameObject();
    auto* own = node->AddComponent<Canvas>();
    own->set_overrideSorting(true);
    own->set_sortingOrder(3);
    own->set_overrideSorting(false);
    auto* guide = node->AddComponent<GuideHeightLightComponent>();
    guide->order = 500;
    Frame();
    EXPECT_TRUE(own->overrideSorting());
    EXPECT_EQ(own->sortingOrder(), 500);
    EXPECT_FALSE(guide->status.isCreateCanvas);
    EXPECT_TRUE(guide->status.isCreateGraphic);
    guide->ClearGuide();
    Frame();
    ASSERT_EQ(node->GetComponent<Canvas>(), own);
    EXPECT_FALSE(own->overrideSorting());
    EXPECT_EQ(guide->status.OldSortingOrder, own->sortingOrder());
    EXPECT_EQ(node->GetComponent<GraphicRaycaster>(), nullptr);
}

TEST_F(GuideHighlightTest, ReEnablingHighlightsAgainOneFrameLater) {
    GameObject* node = uitest::NewRect("Node")->gameObject();
    auto* guide = node->AddComponent<GuideHeightLightComponent>();
    Frame();
    auto* canvas = node->GetComponent<Canvas>();
    ASSERT_NE(canvas, nullptr);
    canvas->set_sortingOrder(7);
    guide->set_enabled(false);
    guide->set_enabled(true);
    EXPECT_TRUE(guide->RunGuide);
    Frame();
    EXPECT_EQ(canvas->sortingOrder(), 1);
    EXPECT_EQ(guide->status.OldSortingOrder, 7);
}

}  // namespace
