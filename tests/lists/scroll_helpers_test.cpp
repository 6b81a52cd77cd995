/*
 * Exercises four scrolling helpers: a carousel, a pinch and drag view, a jump to an item and a
 * follower that trails a scroll's content. The tests lay out rectangles in a fresh UiScene, then
 * call handlers or raise events directly. Movement that takes time needs ui.Idle to run frames,
 * thirty of which make one second. Where inertia is switched off, it is so that no drift mixes
 * with the positions being checked.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/log.h"
#include "engine/ui/toggle.h"
#include "lists/scroll_helpers.h"
#include "support/ui_scene.h"
#include "widgets/quil_scroll_rect.h"

using namespace engine;

namespace {

TEST(CarouselUITest, PagesRowUpAndTheReleaseGlidesToTheNearestPage) {
    testui::UiScene ui;
    RectTransform* root = ui.Rect("Carousel", {600, 400});
    RectTransform* scrollRt = ui.Rect("Scroll", {600, 400}, {}, root);
    auto* scroll = scrollRt->gameObject()->AddComponent<QuilScrollRect>();
    scroll->inertia = false;
    scroll->movementType = ScrollRect::MovementType::Unrestricted;
    RectTransform* content = ui.Rect("Content", {600, 400}, {}, scrollRt);
    scroll->set_content(content);
    RectTransform* toggles = ui.Rect("Toggles", {100, 20}, {}, root);
    ui.Rect("toggleItem", {20, 20}, {}, toggles)->gameObject()->AddComponent<Toggle>();
    // Added after the scroll and the toggles exist, because the carousel has found its scroll rect
    // by the time AddComponent returns.
    auto* carousel = root->gameObject()->AddComponent<CarouselUI>();
    ASSERT_EQ(carousel->scrollRect.get(), scroll);
    {
        LogCapture log;
        carousel->InitItem({});
        EXPECT_TRUE(log.Contains(LogType::Error, "没有数据"));
    }
    std::vector<RectTransform*> pages;
    for (int i = 0; i < 3; ++i) pages.push_back(ui.Rect("Page", {600, 400}));
    carousel->InitItem(pages);
    // Three pages of 600 make 1800, with page centres at -600, 0 and 600 around the middle of the
    // content.
    EXPECT_FLOAT_EQ(content->sizeDelta().x, 1800);
    EXPECT_FLOAT_EQ(pages[0]->anchoredPosition().x, -600);
    EXPECT_FLOAT_EQ(pages[1]->anchoredPosition().x, 0);
    EXPECT_FLOAT_EQ(pages[2]->anchoredPosition().x, 600);
    ASSERT_EQ(carousel->toggles.size(), 3u);
    EXPECT_TRUE(carousel->toggles[0]->isOn());
    // The content still stands at 0, where the middle page lies, so the selection goes from the
    // first toggle to index 1.
    carousel->OnValueChanged();
    EXPECT_EQ(carousel->currentIndex, 1);
    EXPECT_TRUE(carousel->toggles[1]->isOn());
    PointerEventData data;
    scroll->m_onEndDragEvent->Invoke(&data);
    EXPECT_FLOAT_EQ(carousel->endTarget, -900);
    ui.Idle(30);  // one second at 100 units a second
    // The tolerance of 4 covers about one frame, 100 / 30 = 3.3 units. The whole way of 900 takes
    // 270 frames, so the 330 run in all are enough.
    EXPECT_NEAR(content->anchoredPosition().x, -100, 4);
    ui.Idle(300);
    EXPECT_FLOAT_EQ(content->anchoredPosition().x, -900);
    EXPECT_FALSE(carousel->bMove);
}

struct PinchFixture {
    testui::UiScene ui;
    ScrollView* view = nullptr;
    RectTransform* content = nullptr;
    std::vector<float> scales;
    std::vector<Vector2> clicks;
    // The callbacks capture this, so a fixture must stay where it was built and not be copied.
    PinchFixture() {
        RectTransform* rt = ui.Rect("View", {400, 400});
        view = rt->gameObject()->AddComponent<ScrollView>();
        view->inertia = false;
        view->movementType = ScrollRect::MovementType::Unrestricted;
        content = ui.Rect("Content", {400, 2000}, {}, rt);
        view->set_content(content);
        view->OnScaleCallBack = [this](float s) { scales.push_back(s); };
        view->OnClickCallBack = [this](Vector2 p) { clicks.push_back(p); };
    }
    static PointerEventData Finger(int id, Vector2 at) {
        PointerEventData d;
        d.pointerId = id;
        d.position = d.pressPosition = at;
        return d;
    }
};

// The gap between fingers 0 and 1 starts at 400; at 500 the scale is 1.01 and back at 400 it is
// 1.0. Dragging finger 2 still reports, but the gap of the first two is unchanged, so the third
// value is 1.0 again.
TEST(ScrollViewTest, APinchReportsItsScaleFromTheFirstTwoFingers) {
    PinchFixture f;
    PointerEventData a = PinchFixture::Finger(0, {200, 300}), b = PinchFixture::Finger(1, {600, 300});
    f.view->OnBeginDrag(a);
    EXPECT_EQ(f.view->touchType, TouchType::Move);
    f.view->OnBeginDrag(b);
    EXPECT_EQ(f.view->touchType, TouchType::Scale);
    b.position = {700, 300};
    f.view->OnDrag(b);
    b.position = {600, 300};
    f.view->OnDrag(b);
    PointerEventData c = PinchFixture::Finger(2, {0, 0});
    f.view->OnBeginDrag(c);
    c.position = {900, 900};
    f.view->OnDrag(c);
    EXPECT_EQ(f.scales, (std::vector<float>{1.01f, 1.0f, 1.0f}));
    // Midway between the first two fingers, (200 + 600) / 2; the third at 900 has no part in it.
    EXPECT_FLOAT_EQ(f.view->screenPoint.x, 400);
    f.view->ScaleFactor = 0;  // reports nothing rather than dividing by zero
    f.view->OnDrag(b);
    EXPECT_EQ(f.scales.size(), 3u);
    PointerEventData d = PinchFixture::Finger(3, {0, 0});
    f.view->OnBeginDrag(d);  // a fourth finger is not tracked
    EXPECT_EQ(f.view->points.size(), 3u);
}

TEST(ScrollViewTest, LiftingTheFirstFingerContinuesAsAMoveAndATapClicks) {
    PinchFixture f;
    PointerEventData tap = PinchFixture::Finger(0, {10, 20});
    f.view->OnPointerClick(tap);
    EXPECT_EQ(f.clicks, (std::vector<Vector2>{{10, 20}}));
    PointerEventData a = PinchFixture::Finger(0, {200, 300}), b = PinchFixture::Finger(1, {600, 300});
    f.view->OnBeginDrag(a);
    f.view->OnBeginDrag(b);
    f.view->set_velocity({0, 500});
    // Lifting one of two fingers returns to Move and clears the velocity, so the content does not
    // run on with the 500 set above.
    f.view->OnEndDrag(a);
    EXPECT_EQ(f.view->touchType, TouchType::Move);
    EXPECT_EQ(f.view->velocity(), Vector2(0, 0));
    // Read after the lift: the remaining finger's 50 units count from here, without a jump caused
    // by the finger that left.
    const float y = f.content->anchoredPosition().y;
    b.position = {600, 350};
    f.view->OnDrag(b);
    EXPECT_NEAR(f.content->anchoredPosition().y, y + 50, 1e-3);
    f.view->OnPointerClick(tap);  // not while moving
    EXPECT_EQ(f.clicks.size(), 1u);
    f.view->OnEndDrag(b);
    EXPECT_EQ(f.view->touchType, TouchType::Click);
}

TEST(ScrollViewNevigationTest, CentresTheItemAsFarAsTheContentAllows) {
    struct Case {
        float itemX, before, after;
    };
    // The content is 500 wider than the viewport, so an item 100 right of the centre needs 100 /
    // 500 = 0.2 more: 0.5 becomes 0.7. An item at -400 would need 0.5 - 0.8 = -0.3, which is held
    // at 0.
    for (const Case& c : std::vector<Case>{{0, 0.5f, 0.5f}, {100, 0.5f, 0.7f}, {-400, 0.5f, 0}}) {
        testui::UiScene ui;
        RectTransform* root = ui.Rect("Nav", {500, 500});
        auto* scroll = root->gameObject()->AddComponent<ScrollRect>();
        scroll->movementType = ScrollRect::MovementType::Clamped;
        scroll->inertia = false;
        RectTransform* viewport = ui.Rect("Viewport", {500, 500}, {}, root);
        RectTransform* content = ui.Rect("_Content", {1000, 500}, {}, viewport);
        scroll->set_viewport(viewport);
        scroll->set_content(content);
        auto* nav = root->gameObject()->AddComponent<ScrollViewNevigation>();
        EXPECT_EQ(ScrollViewNevigation::instance.get(), nav);
        ui.Idle();
        ASSERT_EQ(nav->content.get(), content);
        scroll->set_horizontalNormalizedPosition(c.before);
        const float y = scroll->verticalNormalizedPosition();
        RectTransform* item = ui.Rect("Item", {100, 100}, {c.itemX, 0}, viewport);
        nav->Nevigate(item, 0.2f);
        ui.Idle(10);
        EXPECT_NEAR(scroll->horizontalNormalizedPosition(), c.after, 1e-3);
        EXPECT_FLOAT_EQ(scroll->verticalNormalizedPosition(), y);  // content as high as the viewport
    }
}

TEST(ScrollViewOffsetTest, TheFollowerMovesByItsScaleOfTheContentSmoothly) {
    testui::UiScene ui;
    RectTransform* view = ui.Rect("View", {400, 400});
    auto* scroll = view->gameObject()->AddComponent<ScrollRect>();
    RectTransform* content = ui.Rect("Content", {2000, 400}, {}, view);
    scroll->set_content(content);
    GameObject* follower = GameObject::Create("Follower");
    auto* offset = follower->AddComponent<ScrollViewOffset>();
    offset->Rect = Ref<ScrollRect>(scroll);
    // This frame lets the follower take up its starting point before the content moves.
    ui.Idle();
    content->set_localPosition({content->localPosition().x - 100, 0, 0});
    ui.Idle();
    const float first = follower->transform()->localPosition().x;
    // The content moved by -100 and the follower ends at half of that, -50. After one frame it is
    // on its way but not there, which rules out a jump.
    EXPECT_LT(first, -20);
    EXPECT_GT(first, -50);
    ui.Idle(20);
    EXPECT_NEAR(follower->transform()->localPosition().x, -50, 1e-3);
}

}  // namespace
