// The UI toolkit's tween shortcuts: rectangles, graphics, canvas groups, and the camera's size.
#include <gtest/gtest.h>

#include "engine/camera.h"
#include "engine/log.h"
#include "engine/tween/dotween.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/graphic.h"
#include "engine/ui/ui_tweens.h"
#include "ui_fixture.h"

using namespace engine;

namespace {

// A minimal graphic whose colour the tweens can change.
struct Panel : MaskableGraphic {};

// Tweens are kept in static state, so they are cleared around each test. TearDown does it before
// the base class cleans up, while the tweened objects still exist.
struct UITweenTest : uitest::UITest {
    void SetUp() override {
        uitest::UITest::SetUp();
        DOTween::Clear();
        rt = uitest::NewRect("panel");
        rt->set_anchoredPosition({10, 20});
        rt->set_sizeDelta({100, 100});
    }
    void TearDown() override {
        DOTween::Clear();
        uitest::UITest::TearDown();
    }
    // Linear easing makes progress equal to elapsed time, so expected values are plain fractions.
    // The tween must not be null.
    static void Linear(const std::shared_ptr<Tweener>& t) { t->SetEase(Ease::Linear); }
    RectTransform* rt = nullptr;
};

}  // namespace

TEST_F(UITweenTest, RectangleShortcutsMoveTheirOwnAxes) {
    Linear(UITweens::DOAnchorPos(rt, {110, 220}, 1));
    player.Step(0.5);
    // Halfway from (10, 20) to (110, 220). Clearing then leaves the rectangle where it is, and the
    // next tweens start from there.
    uitest::ExpectNear(rt->anchoredPosition(), {60, 120});
    DOTween::Clear();
    Linear(UITweens::DOAnchorPosX(rt, 0, 1));
    Linear(UITweens::DOSizeDelta(rt, {200, 50}, 1, true));
    player.Step(0.25);
    // A quarter of the way from 60 to 0 is 45.
    uitest::ExpectNear(rt->anchoredPosition(), {45, 120});  // y kept
    uitest::ExpectNear(rt->sizeDelta(), {125, 88});          // 87.5 snapped
    DOTween::Clear();
    Linear(UITweens::DOAnchorPosY(rt, 0, 1));
    Linear(TransformTweens::DOScale(rt, 3, 1));
    player.Step(1);
    uitest::ExpectNear(rt->anchoredPosition(), {45, 0});
    // One number scales all three axes.
    uitest::ExpectNear(rt->localScale(), {3, 3, 3});
}

TEST_F(UITweenTest, GraphicsAndGroupsFadeAndTint) {
    auto* g = rt->gameObject()->AddComponent<Panel>();
    g->set_color({1, 0.5f, 0, 1});
    auto* group = rt->gameObject()->AddComponent<CanvasGroup>();
    Linear(UITweens::DOFade(g, 0, 1));
    Linear(UITweens::DOFade(group, 0.5f, 1));
    player.Step(0.5);
    EXPECT_FLOAT_EQ(g->color().a, 0.5f);
    EXPECT_FLOAT_EQ(g->color().g, 0.5f);  // only the alpha moves
    // A quarter less than full: halfway from 1 to 0.5.
    EXPECT_FLOAT_EQ(group->alpha(), 0.75f);
    DOTween::Clear();
    Linear(UITweens::DOColor(g, {0, 0, 1, 1}, 1));
    player.Step(0.5);
    EXPECT_FLOAT_EQ(g->color().r, 0.5f);
    EXPECT_FLOAT_EQ(g->color().b, 0.5f);
    // The fade stopped at an alpha of 0.5, so halfway to 1 is 0.75.
    EXPECT_FLOAT_EQ(g->color().a, 0.75f);
}

TEST_F(UITweenTest, DestroyedOrMissingComponentsEndQuietly) {
    auto* g = rt->gameObject()->AddComponent<Panel>();
    auto t = UITweens::DOFade(g, 0, 1);
    player.Step(0.25);
    // The component dies in mid-tween; the next step has to notice and end the tween without
    // touching it.
    Object::DestroyImmediate(g);
    player.Step(0.25);
    EXPECT_FALSE(t->IsActive());
    LogCapture log;
    // The cast picks the overload, since DOFade takes graphics as well as canvas groups. A null
    // target gives a null tween, so Linear cannot be used here.
    EXPECT_EQ(UITweens::DOFade(static_cast<Graphic*>(nullptr), 0, 1), nullptr);
    EXPECT_EQ(UITweens::DOAnchorPos(nullptr, {}, 1), nullptr);
    EXPECT_TRUE(log.Contains(LogType::Warning, "DOFade"));
    // Neither the destroyed target nor the null ones leave a tween running.
    EXPECT_EQ(DOTween::TotalPlayingTweens(), 0);
}

TEST_F(UITweenTest, CameraOrthographicSize) {
    auto* cam = GameObject::Create("cam")->AddComponent<Camera>();
    cam->orthographicSize = 5;
    DOOrthoSize(cam, 10, 1)->SetEase(Ease::Linear);
    player.Step(0.5);
    EXPECT_FLOAT_EQ(cam->orthographicSize, 7.5f);
}
