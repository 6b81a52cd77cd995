/*
 * Checks how a canvas sizes and places itself on the screen, and how scale, sorting and group
 * settings pass down a hierarchy. Each test builds its own small tree through the fixture, sets
 * properties, then reads back rects, world corners or effective values. Many results are read
 * straight after a setter; changes to the screen size, a scaler or a camera's lifetime are read
 * after player.Step has run a frame. The two table-driven tests destroy their objects at the end
 * of each pass, so cases don't share a hierarchy.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/camera.h"
#include "engine/ui/canvas.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/canvas_scaler.h"
#include "engine/ui/rect_transform_utility.h"
#include "ui_fixture.h"

using namespace engine;
using uitest::ExpectNear;
using uitest::NewRect;

namespace {

struct CanvasTest : uitest::UITest {
    // The canvas is added to an object that already has a RectTransform, which is what makes the
    // cast in RectOf valid. A null parent is passed on to NewRect as is.
    Canvas* MakeCanvas(const std::string& name = "Canvas", Transform* parent = nullptr) {
        RectTransform* rt = NewRect(name, parent);
        return rt->gameObject()->AddComponent<Canvas>();
    }
    // The cast is unchecked, so pass only components whose object was built with a RectTransform.
    static RectTransform* RectOf(Component* c) { return static_cast<RectTransform*>(c->transform()); }
};

TEST_F(CanvasTest, OverlayCanvasCoversTheScreen) {
    Canvas* canvas = MakeCanvas();
    canvas->set_scaleFactor(2);
    RectTransform* rt = RectOf(canvas);
    // Local size is the screen divided by the scale: 800/2 by 600/2 gives 400 by 300. The rect
    // starts at minus half of that because the pivot is in the centre.
    EXPECT_EQ(rt->rect(), (Rect{-200, -150, 400, 300}));
    auto corners = rt->GetWorldCorners();
    ExpectNear(corners[0], {0, 0, 0});
    ExpectNear(corners[2], {800, 600, 0});
    EXPECT_TRUE(canvas->isRootCanvas());
    EXPECT_EQ(canvas->pixelRect(), (Rect{0, 0, 800, 600}));

    // The screen changes size: the next rebuild follows it.
    SetScreen(1000, 500);
    player.Step(0.016);
    EXPECT_EQ(rt->rect(), (Rect{-250, -125, 500, 250}));
    ExpectNear(rt->GetWorldCorners()[2], {1000, 500, 0});
}

// In mode 1 the expected factor blends the width and height ratios in log2 space, with match as
// the weight. The expected values correspond to a reference of 800 by 600. For a 400 by 1200
// screen the ratios are 0.5 and 2, their logs -1 and 1, so match 0.25 gives 2^-0.5, about 0.707.
// Mode 0 uses scaleFactor directly.
TEST_F(CanvasTest, ScalerFormula) {
    struct Case {
        int mode;
        Vector2 screen;
        float match;
        float expected;
    } cases[] = {
        {1, {1600, 600}, 0, 2},
        {1, {1600, 600}, 1, 1},
        {1, {1600, 600}, 0.5f, std::sqrt(2.0f)},
        {1, {400, 1200}, 0.25f, std::exp2(-1 + (1 - -1) * 0.25f)},
        {1, {1600, 600}, 7, 1},  // match clamped to 1
        {0, {1600, 600}, 0, 1.5f},
    };
    for (auto& c : cases) {
        SetScreen(static_cast<int>(c.screen.x), static_cast<int>(c.screen.y));
        Canvas* canvas = MakeCanvas();
        auto* scaler = canvas->gameObject()->AddComponent<CanvasScaler>();
        scaler->uiScaleMode = c.mode;
        scaler->matchWidthOrHeight = c.match;
        scaler->scaleFactor = 1.5f;
        // The formula is checked on its own first; the step below then shows that the scaler hands
        // the same value to its canvas.
        EXPECT_FLOAT_EQ(scaler->ComputeScaleFactor(c.screen), c.expected);
        player.Step(0.016);
        EXPECT_FLOAT_EQ(canvas->scaleFactor(), c.expected);
        // Whatever the factor, rect size times scale must come back to the full screen. The
        // tolerance is wider because of rounding in that round trip.
        ExpectNear(RectOf(canvas)->GetWorldCorners()[2], {c.screen.x, c.screen.y, 0}, 1e-2f);
        Object::DestroyImmediate(canvas->gameObject());
    }
}

TEST_F(CanvasTest, CameraCanvasFillsTheView) {
    GameObject* camGo = GameObject::Create("UICamera");
    camGo->transform()->set_position({5, 0, -20});
    auto* cam = camGo->AddComponent<Camera>();
    Canvas* canvas = MakeCanvas();
    canvas->set_renderMode(RenderMode::ScreenSpaceCamera);
    canvas->set_planeDistance(50);
    canvas->set_worldCamera(cam);
    EXPECT_EQ(canvas->eventCamera(), cam);
    RectTransform* rt = RectOf(canvas);
    // The plane sits planeDistance in front of the camera: z is -20 + 50 = 30, with x and y taken
    // from the camera.
    ExpectNear(rt->position(), {5, 0, 30});
    auto corners = rt->GetWorldCorners();
    ExpectNear(cam->WorldToScreenPoint(corners[0]), {0, 0, 50}, 1e-2f);
    ExpectNear(cam->WorldToScreenPoint(corners[2]), {800, 600, 50}, 1e-2f);

    RectTransform* child = NewRect("Child", rt);
    child->set_anchoredPosition({100, -50});
    Vector2 local;
    // The child's pivot is offset (100, -50) from the screen centre (400, 300), so pixel (500,
    // 250) must land on its local origin.
    ASSERT_TRUE(RectTransformUtility::ScreenPointToLocalPointInRectangle(child, {500, 250}, cam, local));
    ExpectNear(local, {0, 0}, 1e-2f);
    ASSERT_TRUE(RectTransformUtility::ScreenPointToLocalPointInRectangle(rt, {800, 600}, cam, local));
    ExpectNear(local, {400, 300}, 1e-2f);
    // Without its camera the canvas falls back to covering the screen as an overlay.
    Object::DestroyImmediate(camGo);
    player.Step(0.016);
    ExpectNear(rt->GetWorldCorners()[2], {800, 600, 0});
    EXPECT_EQ(canvas->eventCamera(), nullptr);
}

// Settings are looked up through the ancestors, so a change on one canvas shows in its descendants
// without a step.
TEST_F(CanvasTest, NestedCanvasesInheritUnlessOverriding) {
    Canvas* root = MakeCanvas("Root");
    root->set_sortingOrder(3);
    root->set_scaleFactor(2);
    Canvas* nested = MakeCanvas("Nested", root->transform());
    Canvas* deeper = MakeCanvas("Deeper", nested->transform());
    EXPECT_FALSE(nested->isRootCanvas());
    EXPECT_EQ(deeper->rootCanvas(), root);
    EXPECT_EQ(deeper->sortingOrder(), 3);
    // The scale is inherited once, not multiplied per level: it stays 2 rather than becoming 4 or
    // 8.
    EXPECT_FLOAT_EQ(deeper->scaleFactor(), 2);
    nested->set_overrideSorting(true);
    nested->set_sortingOrder(9);
    // The nearest overriding ancestor wins, so deeper now reads 9 from nested instead of 3 from
    // root.
    EXPECT_EQ(deeper->sortingOrder(), 9);
    // A disabled canvas no longer counts as an ancestor, which promotes nested to root.
    root->set_enabled(false);
    EXPECT_TRUE(nested->isRootCanvas());
}

TEST_F(CanvasTest, GroupsCombineUpTheChain) {
    struct Group {
        float alpha;
        bool interactable, blocks, ignoreParents;
    };
    struct Case {
        const char* what;
        Group outer, inner;
        CanvasGroup::State expected;
    } cases[] = {
        {"multiplied", {0.5f, true, true, false}, {0.5f, true, true, false}, {0.25f, true, true}},
        {"flags and-ed", {1, false, true, false}, {1, true, false, false}, {1, false, false}},
        {"inner ignores outer", {0.5f, false, false, false}, {0.8f, true, true, true}, {0.8f, true, true}},
    };
    for (auto& c : cases) {
        RectTransform* outer = NewRect("Outer");
        RectTransform* inner = NewRect("Inner", outer);
        RectTransform* leaf = NewRect("Leaf", inner);
        // Both groups are configured before the leaf is queried; the leaf has no group of its own,
        // so its state comes entirely from its ancestors.
        for (auto [rt, g] : {std::pair{outer, c.outer}, std::pair{inner, c.inner}}) {
            auto* group = rt->gameObject()->AddComponent<CanvasGroup>();
            group->set_alpha(g.alpha);
            group->set_interactable(g.interactable);
            group->set_blocksRaycasts(g.blocks);
            group->set_ignoreParentGroups(g.ignoreParents);
        }
        CanvasGroup::State s = CanvasGroup::Effective(leaf->gameObject());
        EXPECT_FLOAT_EQ(s.alpha, c.expected.alpha) << c.what;
        EXPECT_EQ(s.interactable, c.expected.interactable) << c.what;
        EXPECT_EQ(s.blocksRaycasts, c.expected.blocksRaycasts) << c.what;
        // A disabled group counts for nothing.
        inner->gameObject()->GetComponent<CanvasGroup>()->set_enabled(false);
        // Only outer is left, even in the last case, where disabling inner also drops its
        // ignoreParents flag and alpha goes from 0.8 to 0.5.
        EXPECT_FLOAT_EQ(CanvasGroup::Effective(leaf->gameObject()).alpha, c.outer.alpha) << c.what;
        Object::DestroyImmediate(outer->gameObject());
    }
    // A null object yields full opacity, the neutral value for multiplying alphas.
    EXPECT_FLOAT_EQ(CanvasGroup::Effective(nullptr).alpha, 1);
}

TEST_F(CanvasTest, GroupAlphaIsClamped) {
    auto* group = NewRect("G")->gameObject()->AddComponent<CanvasGroup>();
    // NaN must become 0. It fails every ordered comparison, so a plain min/max clamp could let it
    // through and spoil each product further down the chain.
    for (auto [in, out] : {std::pair{-1.0f, 0.0f}, {2.0f, 1.0f}, {0.3f, 0.3f}, {std::nanf(""), 0.0f}}) {
        group->set_alpha(in);
        EXPECT_FLOAT_EQ(group->alpha(), out) << in;
    }
}

}  // namespace
