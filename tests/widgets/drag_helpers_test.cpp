// The drag tracker and preview, the fly-back copy, pinch zoom and the edge-snapping widget.
#include <gtest/gtest.h>

#include "engine/camera.h"
#include "engine/log.h"
#include "engine/ui/image.h"
#include "engine/ui/text_mesh_label.h"
#include "ui_input_fixture.h"
#include "widgets/drag_helpers.h"
#include "widgets/lua_input_bridges.h"

using namespace engine;

namespace {

struct DragHelpersTest : uiinput::UIInputTest {
    // The tracker is a singleton, so it is dropped on both sides of a test; otherwise a touch
    // still tracked by one test would make the next ignore its first finger.
    DragHelpersTest() { DragTackingManager::ResetInstance(); }
    ~DragHelpersTest() override { DragTackingManager::ResetInstance(); }

    // An orthographic UI camera at "UIManager/DefaultUI/UICamera": screen (400, 300) is world (0, 0),
    // one pixel one unit.
    Camera* MakeUICamera() {
        // The widget under test looks the camera up by this path, so the three names and their
        // nesting must stay as they are.
        GameObject* manager = GameObject::Create("UIManager");
        GameObject* ui = GameObject::Create("DefaultUI");
        ui->transform()->SetParent(manager->transform(), false);
        GameObject* camObject = GameObject::Create("UICamera");
        camObject->transform()->SetParent(ui->transform(), false);
        // Set back along z so that the objects at z = 0 lie in front of the camera.
        camObject->transform()->set_position({0, 0, -10});
        auto* cam = camObject->AddComponent<Camera>();
        cam->orthographic = true;
        // The size is half the visible height: 300 units for a 600 pixel screen gives one unit a
        // pixel.
        cam->orthographicSize = 300;
        return cam;
    }
    // A drag preview and a fly-back copy, each a rectangle with an image and a label below it.
    DragingImgView* MakeView() {
        auto makeItem = [&](const char* name) {
            RectTransform* item = MakeRect(name, canvas->transform(), {50, 50});
            RectTransform* face = MakeRect("face", item, {50, 50});
            face->gameObject()->AddComponent<Image>();
            MakeRect("level", item, {50, 20})->gameObject()->AddComponent<TextMeshProUGUI>();
            return item->gameObject();
        };
        GameObject* host = GameObject::Create("DragView");
        // Kept inactive until both items are assigned, so that what the component does on waking
        // finds them. The first test relies on this when it reads m_dragImg straight after
        // MakeView.
        host->SetActive(false);
        auto* view = host->AddComponent<DragingImgView>();
        view->m_dragItem = Ref<GameObject>(makeItem("preview"));
        view->m_animItem = Ref<GameObject>(makeItem("flyBack"));
        host->SetActive(true);
        return view;
    }
    // A hand-built event that skips the input module. The object in pointerPressRaycast is what
    // the drag began on, and decides whether the tracker accepts it.
    static std::shared_ptr<PointerEventData> Pointer(int id, GameObject* pressed, Vector2 at) {
        auto d = std::make_shared<PointerEventData>();
        d->pointerId = id;
        d->pointerPressRaycast.gameObject = Ref<GameObject>(pressed);
        d->position = at;
        return d;
    }
};

}  // namespace

TEST_F(DragHelpersTest, TheTrackerFollowsOnePointerThatBeganOnADragItem) {
    MakeUICamera();
    DragingImgView* view = MakeView();
    ASSERT_EQ(DragingImgView::_instance.get(), view);
    Image* img = view->m_dragImg.get();
    ASSERT_NE(img, nullptr);
    EXPECT_FALSE(img->enabled());
    EXPECT_FALSE(img->raycastTarget);
    EXPECT_TRUE(img->preserveAspect());
    EXPECT_FALSE(view->m_animItem->activeSelf());
    auto* previewRect = dynamic_cast<RectTransform*>(view->m_dragItem->transform());
    EXPECT_EQ(previewRect->anchorMin(), (Vector2{0, 0}));

    GameObject* plain = GameObject::Create("plain");
    GameObject* item = GameObject::Create("item");
    item->AddComponent<DragItem>();
    auto tracker = DragTackingManager::Instance();
    EXPECT_EQ(tracker, DragTackingManager::Instance());
    const Vector3 before = view->m_dragItem->transform()->position();

    auto stray = Pointer(0, plain, {500, 300});
    tracker->OnBeginDrag(stray.get());
    tracker->OnDrag(stray.get());
    EXPECT_FALSE(tracker->IsTouchDown()) << "a drag that began off a DragItem is not tracked";
    EXPECT_EQ(view->m_dragItem->transform()->position(), before);

    // The ids differ from 0, so a match on _touchId cannot come from a default value.
    auto first = Pointer(3, item, {500, 300});
    auto second = Pointer(4, item, {100, 100});
    tracker->OnBeginDrag(first.get());
    tracker->OnBeginDrag(second.get());
    EXPECT_EQ(tracker->_touchId, 3) << "a second finger is ignored";
    tracker->OnDrag(second.get());
    EXPECT_EQ(view->m_dragItem->transform()->position(), before);
    tracker->OnDrag(first.get());
    const Vector3 moved = view->m_dragItem->transform()->position();
    // Screen point (500, 300) is 100 pixels right of the centre, so world (100, 0).
    EXPECT_NEAR(moved.x, 100, 1e-3);
    EXPECT_NEAR(moved.y, 0, 1e-3);

    // The image is shown even with a null sprite; the level argument governs only the label.
    view->ShowDragingImage(nullptr, -1);
    EXPECT_TRUE(img->enabled());
    EXPECT_FALSE(view->m_dragText->enabled()) << "level -1 hides the label";
    view->ShowDragingImage(nullptr, 7);
    EXPECT_TRUE(view->m_dragText->enabled());
    EXPECT_EQ(view->m_dragText->text(), "7");

    // Only the finger that began the drag can end it, and that end also hides the image and the
    // label.
    tracker->OnEndDrag(second.get());
    EXPECT_TRUE(tracker->IsTouchDown());
    tracker->OnEndDrag(first.get());
    EXPECT_FALSE(tracker->IsTouchDown());
    EXPECT_FALSE(img->enabled());
    EXPECT_FALSE(view->m_dragText->enabled());
    // A null event has to be survived; no expectation follows.
    tracker->OnBeginDrag(nullptr);
}

TEST_F(DragHelpersTest, FlyBackReachesTheItemIn02SecondsThenHides) {
    MakeUICamera();
    DragingImgView* view = MakeView();
    GameObject* target = GameObject::Create("target");
    target->transform()->set_position({60, 40, 0});
    auto* item = target->AddComponent<DragItem>();
    // Screen (400, 300) is world (0, 0), so the copy flies from x = 0 to the item's x = 60.
    view->CreateFlyBackObj(item, {400, 300});
    GameObject* fly = view->m_animItem.get();
    EXPECT_TRUE(fly->activeSelf());
    ASSERT_TRUE(view->FlyBackAnim);
    player.Step(0.1);
    const float mid = fly->transform()->position().x;
    // Halfway in time the copy only has to be somewhere between the ends, so the test does not fix
    // the easing curve.
    EXPECT_GT(mid, 0);
    EXPECT_LT(mid, 60);
    EXPECT_TRUE(fly->activeSelf());
    player.Step(0.1);  // 0.2 s in: the copy has arrived and hides
    EXPECT_FALSE(fly->activeSelf());
    EXPECT_FALSE(view->FlyBackAnim);
    // The copy is back at its resting place, ready for the next flight.
    EXPECT_EQ(dynamic_cast<RectTransform*>(fly->transform())->anchoredPosition(), (Vector2{0, 0}));

    LogCapture log;
    view->CreateFlyBackObj(nullptr, {400, 300});
    // A NaN position is refused like a null item: each logs once and the copy stays hidden.
    view->CreateFlyBackObj(item, {std::numeric_limits<float>::quiet_NaN(), 0});
    EXPECT_EQ(log.Count("CreateFlyBackObj"), 2u);
    EXPECT_FALSE(fly->activeSelf());
}

TEST_F(DragHelpersTest, PinchZoomScalesByDistanceWithinItsLimits) {
    RectTransform* panelRect = MakeRect("ZoomPanel", canvas->transform(), {300, 300});
    RectTransform* picture = MakeRect("Picture", panelRect, {300, 300});
    auto* zoom = picture->gameObject()->AddComponent<PictureZoom>();
    zoom->image = Ref<RectTransform>(picture);
    EXPECT_EQ(zoom->panelRectTransform.get(), panelRect);
    // Finger a rests at (100, 100) and b is to its right, so their distance is exactly `from` in
    // the first frame and `to` in the second. Lifting both at the end lets the next pinch start
    // from a fresh distance.
    auto pinch = [&](float from, float to) {
        Touch a, b;
        b.fingerId = 1;
        a.position = {100, 100};
        b.position = {100 + from, 100};
        a.phase = TouchPhase::Stationary;
        b.phase = TouchPhase::Began;
        Touches({a, b});
        b.position = {100 + to, 100};
        b.phase = TouchPhase::Moved;
        Touches({a, b});
        b.phase = TouchPhase::Ended;
        Touches({a, b});
        Lift();
    };
    pinch(200, 300);
    // The 100 pixels gained raise the scale from 1 to 2. The ratio of the distances would give
    // only 1.5, so it is the difference that counts.
    EXPECT_NEAR(picture->localScale().x, 2, 1e-4);
    EXPECT_NEAR(picture->localScale().y, 2, 1e-4);
    EXPECT_EQ(picture->localScale().z, 1);
    pinch(100, 2000);
    // The upper limit. The next pinch starts from this scale and closes by 2000 pixels, which ends
    // at the lower limit of 0.5.
    EXPECT_FLOAT_EQ(picture->localScale().x, 10);
    pinch(2000, 0);
    EXPECT_FLOAT_EQ(picture->localScale().y, 0.5f);

    // The counter is static and keeps its value between tests, so only the step of one is checked.
    const int index = PictureZoom::siblingIndex;
    Finger({10, 10}, TouchPhase::Began);
    EXPECT_EQ(PictureZoom::siblingIndex, index + 1);

    LogCapture log;
    GameObject::Create("loose")->AddComponent<PictureZoom>();
    EXPECT_TRUE(log.Contains(LogType::Error, "needs a parent rectangle"));
}

TEST_F(DragHelpersTest, ReleasedRightOfCentreTheWidgetGlidesToTheRightSnapLine) {
    MakeUICamera();
    RectTransform* widget = MakeRect("Floating", canvas->transform(), {80, 80});
    widget->set_anchoredPosition({100, 50});
    auto* snap = widget->gameObject()->AddComponent<AutoAdsorptiontoEdge>();
    // Gives the component its first frame before the drag, so that its start code has run.
    player.Step(0.02);
    PointerEventData data;
    data.position = {500, 350};
    snap->OnBeginDrag(data);
    // The snap lines lie one fifteenth of the screen in from the edges, less half the screen to
    // get world units: 746.67 - 400 = 346.67 on the right, -346.67 on the left, and 560 - 300 =
    // 260 at the top.
    EXPECT_NEAR(snap->RightAdsorptiontoX, 14 * 800 / 15.0f - 400, 1e-2);
    EXPECT_NEAR(snap->LeftAdsorptiontoX, 800 / 15.0f - 400, 1e-2);
    EXPECT_NEAR(snap->UpAdsorptiontoY, 14 * 600 / 15.0f - 300, 1e-2);
    data.delta = {10, -5};
    snap->OnDrag(data);
    EXPECT_NEAR(widget->localPosition().x, 110, 1e-3);
    // Taken after the drag, so the glide has to keep the height the finger left and not the one
    // the widget started with.
    const float worldY = widget->position().y;
    snap->OnEndDrag(data);
    // 25 steps of 0.02 s give the glide half a second to arrive.
    for (int i = 0; i < 25; ++i) player.Step(0.02);
    EXPECT_NEAR(widget->position().x, 14 * 800 / 15.0f - 400, 1e-2);
    EXPECT_NEAR(widget->position().y, worldY, 1e-2) << "only the horizontal snap lines are used";
    EXPECT_EQ(widget->position().z, 0);
}

TEST_F(DragHelpersTest, WithoutTheUICameraTheWidgetStaysPut) {
    RectTransform* widget = MakeRect("Floating", canvas->transform(), {80, 80});
    LogCapture log;
    auto* snap = widget->gameObject()->AddComponent<AutoAdsorptiontoEdge>();
    player.Step(0.02);
    // The missing camera is reported by the component's start, before any drag.
    EXPECT_TRUE(log.Contains(LogType::Error, "UIManager/DefaultUI/UICamera"));
    PointerEventData data;
    data.position = {500, 350};
    data.delta = {10, 10};
    snap->OnBeginDrag(data);
    snap->OnDrag(data);
    snap->OnEndDrag(data);
    // As long as the glide is given in the test above, so a movement begun by mistake would show.
    player.Step(0.5);
    EXPECT_EQ(widget->localPosition(), (Vector3{0, 0, 0}));
}
