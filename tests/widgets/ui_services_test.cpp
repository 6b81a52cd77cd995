/*
 * Tests the static helpers UIHelp and UIUtils and the floating item that follows a world target on
 * the canvas. A shared fixture builds an 800 x 600 screen with one canvas, and derived fixtures
 * add a camera with a target, or an event system with a raycaster that counts. Conversions run
 * from screen or world points into canvas coordinates, whose origin is the screen centre (400,
 * 300). UIHelp keeps cameras and raycast results in static caches, so these are cleared around
 * each test that uses the fixture. Floating items move only when the player steps.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/camera.h"
#include "engine/input/input.h"
#include "engine/physics/collider.h"
#include "engine/ui/events/event_system.h"
#include "engine/ui/graphic.h"
#include "engine/ui/graphic_raycaster.h"
#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/platform/application.h"
#include "engine/player.h"
#include "engine/type_info.h"
#include "engine/ui/canvas.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/rect_transform.h"
#include "widgets/ex_canvas_group.h"
#include "widgets/floating_item_handler.h"
#include "widgets/ui_help.h"
#include "widgets/ui_utils.h"

using namespace engine;

namespace {

// Compares both axes separately, so a failure tells which one is off. The default tolerance of
// 0.01 covers the rounding of a trip through a camera.
void ExpectNear(Vector2 a, Vector2 b, float tol = 1e-2f) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
}

// The cast is valid because the object is created with a rectangle transform. A null parent leaves
// it at the root, which the canvas itself needs.
RectTransform* NewRect(const std::string& name, Transform* parent) {
    GameObject* go = GameObject::Create<RectTransform>(name);
    auto* rt = static_cast<RectTransform*>(go->transform());
    if (parent) rt->SetParent(parent, false);
    return rt;
}

// The position is a world position and is set after the parent, so the parent's own placement does
// not shift the camera.
Camera* NewCamera(const std::string& name, Transform* parent, Vector3 position) {
    GameObject* go = GameObject::Create(name);
    if (parent) go->transform()->SetParent(parent, false);
    go->transform()->set_position(position);
    return go->AddComponent<Camera>();
}

// The player is a member, so it exists before SetUp creates objects and outlives TearDown. Derived
// fixtures must call this SetUp first, as they build on its canvas.
struct UIServicesTest : ::testing::Test {
    Player player;
    Canvas* canvas = nullptr;
    void SetUp() override {
        Application::settings().screenWidth = 800;
        Application::settings().screenHeight = 600;
        // A cached camera or canvas from an earlier test would point to an object of a player that
        // no longer exists.
        UIHelp::ResetCaches();
        canvas = NewRect("Canvas", nullptr)->gameObject()->AddComponent<Canvas>();
    }
    void TearDown() override {
        UIHelp::ResetCaches();
        Application::Reset();
    }
    RectTransform* CanvasRect() const { return static_cast<RectTransform*>(canvas->transform()); }
    // A UI camera at "UIManager/DefaultUI/UICamera": orthographic, one world unit per pixel, looking
    // at the origin from z = -10.
    Camera* MakeUICamera() {
        // The names and the parent links matter, not just the camera: UIHelp finds it by this
        // path.
        Transform* manager = GameObject::Create("UIManager")->transform();
        Transform* def = GameObject::Create("DefaultUI")->transform();
        def->SetParent(manager, false);
        Camera* cam = NewCamera("UICamera", def, {0, 0, -10});
        cam->orthographic = true;
        // Half of the 600 pixel screen height, which gives one world unit per pixel.
        cam->orthographicSize = 300;
        return cam;
    }
};

TEST_F(UIServicesTest, OverlayConversionsAndGeometry) {
    RectTransform* item = NewRect("Item", CanvasRect());
    Vector2 local;
    // The item's parent is the canvas, centred on the screen, so (500, 350) becomes (500 - 400,
    // 350 - 300) = (100, 50). The Apply form below also writes the result to the item.
    ASSERT_TRUE(UIHelp::ScreenPointToLocalPoint(item, {500, 350}, local));
    ExpectNear(local, {100, 50});
    ASSERT_TRUE(UIHelp::ScreenPointToLocalPointApply(item, {500, 350}, local));
    ExpectNear(item->anchoredPosition(), {100, 50});
    UIHelp::SetSizeDelta(item, 100, 50);
    // The item's centre is at screen (500, 350) and its size 100 x 50, so its lower left corner is
    // (450, 325).
    EXPECT_EQ(UIHelp::RectTransformToScreenSpace(item), (Rect{450, 325, 100, 50}));
    UIHelp::SetAnchoredPositionAndScale(item, 0, 0, 2, 3);
    EXPECT_EQ(item->localScale(), (Vector3{2, 3, 1}));
    // Now centred at (400, 300) and scaled by 2 and 3, the size is 200 x 150 and the corner (300,
    // 225). The scale counts although the size delta is still 100 x 50.
    EXPECT_EQ(UIHelp::RectTransformToScreenSpace(item), (Rect{300, 225, 200, 150}));
    UIHelp::SetAnchoredPositionAndDelta(item, 1, 2, 3, 4);
    EXPECT_EQ(item->sizeDelta(), (Vector2{3, 4}));

    // A target without a parent rectangle cannot be converted into.
    LogCapture log;
    // The canvas sits at the root. The conversion works in the space of the target's parent, so
    // here it has to fail.
    EXPECT_FALSE(UIHelp::ScreenPointToLocalPoint(CanvasRect(), {1, 1}, local));
    EXPECT_FALSE(UIHelp::ScreenPointToLocalPoint(nullptr, {1, 1}, local));
    UIHelp::SetRTFillInParent(nullptr);
    EXPECT_TRUE(log.Contains(LogType::Warning, "rect is null"));

    // The item gets a rotation first, besides the offset, scale and size left from above, so that
    // filling the parent has something to undo in each check.
    item->set_localEulerAngles({0, 0, 30});
    UIHelp::SetRTFillInParent(item);
    EXPECT_EQ(item->rect(), CanvasRect()->rect());
    EXPECT_EQ(item->localPosition(), (Vector3{0, 0, 0}));
    EXPECT_EQ(item->localRotation(), Quaternion::identity());
}

// A lookup that found nothing must not be remembered, and a remembered camera must not be returned
// after its destruction. Each step changes the scene and then asks again.
TEST_F(UIServicesTest, CamerasAreFoundByPathAndFoundAgainWhenDestroyed) {
    EXPECT_EQ(UIHelp::UICamera(), nullptr);
    EXPECT_EQ(UIHelp::MainCanvas(), canvas);
    Camera* first = MakeUICamera();
    EXPECT_EQ(UIHelp::UICamera(), first);
    Object::DestroyImmediate(GameObject::Find("UIManager"));
    // The first camera was cached by the call above. Its destruction has to be noticed, or this
    // would hand out a dangling pointer.
    EXPECT_EQ(UIHelp::UICamera(), nullptr);
    Camera* second = MakeUICamera();
    EXPECT_EQ(UIHelp::UICamera(), second);

    Camera* main = NewCamera("Main", nullptr, {});
    // The camera exists but carries no tag yet. Once it is tagged, the same question succeeds.
    EXPECT_EQ(UIHelp::MainCamera(), nullptr);
    main->gameObject()->set_tag("MainCamera");
    EXPECT_EQ(UIHelp::MainCamera(), main);
}

TEST_F(UIServicesTest, CameraConversions) {
    MakeUICamera();
    Camera* world = NewCamera("3DCamera", nullptr, {});
    world->fieldOfView = 90;  // at depth 10 the view is 20 high and 26.67 wide
    // The UI camera is centred on the origin with one unit per pixel, so the world point is the
    // distance from the screen centre: (460 - 400, 330 - 300).
    Vector3 w = UIHelp::ScreenToWorldPointByUICamera({460, 330});
    EXPECT_NEAR(w.x, 60, 1e-2f);
    EXPECT_NEAR(w.y, 30, 1e-2f);
    // At depth 10 with a 90 degree view, half the height is 10 units over 300 pixels, or 30 pixels
    // a unit. The point (2, 1) therefore lies 60 and 30 pixels from the centre. The UI camera
    // turns that into world (60, 30), with z set to 0.
    Vector3 over = UIHelp::ScreenToWorldPointBy3DCamera({2, 1, 10});
    EXPECT_NEAR(over.x, 60, 1e-2f);
    EXPECT_NEAR(over.y, 30, 1e-2f);
    EXPECT_EQ(over.z, 0);

    // Through the main camera into a rectangle.
    world->gameObject()->set_tag("MainCamera");
    RectTransform* item = NewRect("Item", CanvasRect());
    Vector2 local;
    // The same 60 and 30 pixels from the centre, this time found through the tagged main camera
    // and expressed in the canvas.
    ASSERT_TRUE(UIHelp::WorldPointToLocalPoint(item, {2, 1, 10}, local));
    ExpectNear(local, {60, 30});
    // Without a 3D camera the conversion reports an error and gives zero.
    Object::DestroyImmediate(world->gameObject());
    LogCapture log;
    EXPECT_EQ(UIHelp::ScreenToWorldPointBy3DCamera({2, 1, 10}), Vector3::zero());
    EXPECT_TRUE(log.Contains(LogType::Error, "3D camera"));
    // The destroyed camera was also the main one, so this conversion has no camera either and
    // falls back to zero.
    EXPECT_EQ(UIHelp::WorldPointToScreenLocalPointInRectangle(item, {}), Vector2::zero());
}

// Adds a tagged camera at the origin, a target straight ahead at depth 10, which it sees at the
// screen centre, and an item on the canvas to follow it.
struct FloatingTest : UIServicesTest {
    Camera* cam = nullptr;
    GameObject* target = nullptr;
    RectTransform* item = nullptr;
    void SetUp() override {
        UIServicesTest::SetUp();
        cam = NewCamera("Main", nullptr, {});
        cam->gameObject()->set_tag("MainCamera");
        target = GameObject::Create("Unit");
        target->transform()->set_position({0, 0, 10});
        item = NewRect("NamePlate", CanvasRect());
    }
    // Moves the target to where the camera sees screen point (x, y) at depth 10.
    void PutAtScreen(float x, float y) { target->transform()->set_position(cam->ScreenToWorldPoint({x, y, 10})); }
};

// An item follows its target while the target is on the screen or at most a tenth of the screen
// width beyond it; further out it stays where it was.
TEST_F(FloatingTest, FollowsItsTargetWithinTheMargin) {
    FloatingItemHandler* h = UIHelp::AddFloatingUIItem(target->transform(), item, {5, 0}, {});
    ASSERT_NE(h, nullptr);
    player.Step(0.016);
    // The target is seen at the screen centre, which is zero on the canvas, so what is left is the
    // offset of 5.
    ExpectNear(item->anchoredPosition(), {5, 0});

    // The margin is 10 % of 800 pixels, 80 on each side. -40 is within it and -120 is not; above
    // the top, 670 is 70 past the edge and 690 is 90 past it. The margin for the height also comes
    // from the width: 10 % of 600 would refuse 670.
    struct Case {
        const char* what;
        Vector2 screen;
        bool follows;
    } cases[] = {
        {"inside", {600, 450}, true},
        {"5 % beyond the left edge", {-40, 300}, true},
        {"15 % beyond the left edge", {-120, 300}, false},
        {"above the top by less than 10 % of the width", {400, 670}, true},
        {"above the top by more", {400, 690}, false},
    };
    // Carries the last position from case to case, since a refused case must leave the item
    // exactly there.
    Vector2 last = item->anchoredPosition();
    for (auto& c : cases) {
        PutAtScreen(c.screen.x, c.screen.y);
        player.Step(0.016);
        // Moves the origin from the screen corner to the centre and adds the offset. For (600,
        // 450) that is (205, 150).
        Vector2 expected = c.follows ? Vector2{c.screen.x - 400 + 5, c.screen.y - 300} : last;
        EXPECT_NEAR(item->anchoredPosition().x, expected.x, 1e-2f) << c.what;
        EXPECT_NEAR(item->anchoredPosition().y, expected.y, 1e-2f) << c.what;
        last = item->anchoredPosition();
    }

    // Adding again re-targets the same handler and replaces both offsets.
    GameObject* other = GameObject::Create("Other");
    other->transform()->set_position(cam->ScreenToWorldPoint({400, 300, 10}));
    EXPECT_EQ(UIHelp::AddFloatingUIItem(other->transform(), item, {0, 7}, {0, 0, 0}), h);
    // The item must carry one handler. Two of them would each write the position every frame.
    EXPECT_EQ(item->gameObject()->GetComponents<FloatingItemHandler>().size(), 1u);
    player.Step(0.016);
    ExpectNear(item->anchoredPosition(), {0, 7});
}

// The scale is the reference distance divided by the actual one, and the offset is scaled along
// with it.
TEST_F(FloatingTest, ScalesByDistance) {
    target->transform()->set_position({0, 0, 40});
    FloatingItemHandler* h = FloatingItemHandler::CreateFloatingItemHandler(target->transform(), item, cam, canvas,
                                                                            {3, 4}, true, 80);
    player.Step(0.016);
    // 80 / 40 = 2, and the offset (3, 4) becomes (6, 8). The target is straight ahead, so the
    // offset alone decides the position.
    EXPECT_EQ(item->localScale(), (Vector3{2, 2, 2}));
    ExpectNear(item->anchoredPosition(), {6, 8});
    // A target at the camera keeps the last scale.
    target->transform()->set_position({0, 0, 0});
    // The distance is now zero and 80 / 0 has no usable result. The scale of 2 must stay, and the
    // position must remain finite.
    player.Step(0.016);
    EXPECT_EQ(item->localScale(), (Vector3{2, 2, 2}));
    EXPECT_TRUE(std::isfinite(item->anchoredPosition().x));
    EXPECT_FALSE(h->InCameraFarward());
}

// Covers the ends of following: a target set again, a target destroyed and a camera destroyed. The
// latter two count as normal, so they may log nothing.
TEST_F(FloatingTest, RetargetingPlacesAgainAndADestroyedTargetEndsQuietly) {
    FloatingItemHandler* h = FloatingItemHandler::CreateFloatingItemHandler(target->transform(), item, cam, canvas);
    player.Step(0.016);
    EXPECT_TRUE(h->InCameraFarward());
    // The same target again: nothing moved, yet the next late step places the item again.
    item->set_anchoredPosition({123, 0});
    // Neither the camera nor the target has moved, so an update that skips still targets would
    // leave the item at 123. Setting the target has to force one placement.
    h->set_FloatingTarget(target->transform());
    player.Step(0.016);
    ExpectNear(item->anchoredPosition(), {0, 0});

    LogCapture log;
    // Destroy takes effect later, not at the call. Two frames make sure that at least one full
    // update runs with the target gone.
    Object::Destroy(target);
    player.Step(0.016);
    player.Step(0.016);
    EXPECT_TRUE(log.Entries().empty());
    EXPECT_EQ(h->FloatingTarget(), nullptr);
    ExpectNear(item->anchoredPosition(), {0, 0});
    Object::DestroyImmediate(cam->gameObject());
    // Asks for a placement directly, with neither target nor camera left. It must return without
    // an error.
    h->UpdatePosOnScreen(true);
    EXPECT_TRUE(log.Entries().empty());
}

// Incomplete arguments are handled at two points: without an item no handler is made, while
// without a target one is made and reports the problem when it first runs.
TEST_F(FloatingTest, MissingPiecesAreReportedNotFollowed) {
    LogCapture log;
    EXPECT_EQ(UIHelp::AddFloatingUIItem(target->transform(), nullptr, {}, {}), nullptr);
    EXPECT_TRUE(log.Contains(LogType::Error, "AddFloatingUiItem fail with 'displayUIObject == null'."));

    FloatingItemHandler* h = FloatingItemHandler::CreateFloatingItemHandler(nullptr, item, cam, canvas);
    player.Step(0.016);
    EXPECT_TRUE(log.Contains(LogType::Error, "参数不足"));
    // An item with nothing to follow is hidden, so that it does not sit at an arbitrary place on
    // the screen.
    EXPECT_FALSE(item->gameObject()->activeSelf());

    // Showing and hiding goes through the canvas-group facade; without one it is reported.
    h->set_Alpha(false);
    EXPECT_TRUE(log.Contains(LogType::Error, "no canvas group"));
    auto* facade = item->gameObject()->AddComponent<EXCanvasGroup>();
    // The handler was created before the facade existed, so its reference has to be filled in by
    // hand.
    h->_CanvasGroup = Ref<EXCanvasGroup>(facade);
    h->set_Alpha(false);
    auto* group = item->gameObject()->GetComponent<CanvasGroup>();
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->alpha(), 0);
    // Hiding must also stop the group from blocking raycasts. At alpha 0 it would otherwise go on
    // catching touches unseen.
    EXPECT_FALSE(group->blocksRaycasts());
    h->set_Alpha(true);
    EXPECT_EQ(group->alpha(), 1);
    EXPECT_TRUE(group->interactable());
}

// A plain graphic that gives the raycaster a target at the screen centre.
struct Quad : MaskableGraphic {};

// Counts the raycasts the event system asks for.
struct CountingRaycaster : BaseRaycaster {
    int calls = 0;
    // Counts the call and leaves the result list alone, so the hits found by the other raycaster
    // are not changed.
    void Raycast(PointerEventData&, std::vector<RaycastResult>&) override { ++calls; }
    Camera* eventCamera() const override { return nullptr; }
};

// Adds a touch source, an event system and two raycasters: the counter, and a real one on the
// canvas that can hit the button. No input module is added, so the raycasts counted are those that
// UIHelp asks for.
struct PointerTest : UIServicesTest {
    CountingRaycaster* counter = nullptr;
    void SetUp() override {
        UIServicesTest::SetUp();
        Input::Reset();
        Input::Attach();
        GameObject* es = GameObject::Create("EventSystem");
        es->AddComponent<EventSystem>();
        counter = es->AddComponent<CountingRaycaster>();
        canvas->gameObject()->AddComponent<GraphicRaycaster>();
        NewRect("Button", CanvasRect())->gameObject()->AddComponent<Quad>();
    }
    // Runs in the reverse order of SetUp: the input is reset while the base fixture's state is
    // still in place.
    void TearDown() override {
        Input::Reset();
        UIServicesTest::TearDown();
    }
    // Each call steps exactly one frame, so the frame number that the cached answer depends on
    // changes with it.
    void Touching(bool down) {
        Touch t;
        t.position = {400, 300};
        Input::Feed().touches.clear();
        if (down) Input::Feed().touches.push_back(t);
        player.Step(0.016);
    }
};

// The answer is kept for the frame it was computed in. Callers may ask as often as they like and
// pay for one raycast.
TEST_F(PointerTest, OverUIRaycastsOncePerFrame) {
    Touching(true);
    EXPECT_EQ(UIHelp::IsPointerOverUIObject(), 1);
    EXPECT_EQ(UIHelp::IsPointerOverUIObject(), 1);
    EXPECT_EQ(counter->calls, 1);
    EXPECT_EQ(UIHelp::resultsFrame, Time::frameCount());
    EXPECT_FALSE(UIHelp::results.empty());
    // The touch is lifted: the next frame answers 0, however the last one ended.
    Touching(false);
    // The answer of 1 belongs to the frame before and must not be reused. Without a touch there is
    // no point to test, so the count stays at 1 and the old hits are cleared.
    EXPECT_EQ(UIHelp::IsPointerOverUIObject(), 0);
    EXPECT_EQ(UIHelp::IsPointerOverUIObject(), 0);
    EXPECT_EQ(counter->calls, 1);
    EXPECT_TRUE(UIHelp::results.empty());
}

TEST_F(PointerTest, TouchPositionByPlatform) {
    // Starts with a value other than zero, so that the check below shows the failing call clearing
    // its output.
    Vector2 p{9, 9};
    EXPECT_FALSE(UIHelp::GetTouchPosition(p));  // Android, no touch
    EXPECT_EQ(p, Vector2::zero());
    Touching(true);
    EXPECT_TRUE(UIHelp::GetTouchPosition(p));
    EXPECT_EQ(p, (Vector2{400, 300}));
    Application::settings().platform = RuntimePlatform::LinuxPlayer;
    // The touch is still fed, so it is the platform alone that makes the call fail.
    EXPECT_FALSE(UIHelp::GetTouchPosition(p));
    Application::settings().platform = RuntimePlatform::WindowsPlayer;
    // The touches are cleared as well, so on Windows the position can only come from the mouse;
    // its z is dropped.
    Input::Feed().mousePosition = {12, 34, 0};
    Input::Feed().touches.clear();
    player.Step(0.016);
    EXPECT_TRUE(UIHelp::GetTouchPosition(p));
    EXPECT_EQ(p, (Vector2{12, 34}));
}

TEST_F(UIServicesTest, ScreenPointOntoOneCollider) {
    Camera* main = NewCamera("Main", nullptr, {});
    main->gameObject()->set_tag("MainCamera");
    GameObject* ball = GameObject::Create("Ball");
    ball->transform()->set_position({0, 0, 10});
    auto* sphere = ball->AddComponent<SphereCollider>();
    sphere->radius = 1;
    Vector3 point;
    // A null camera means the main one. The ray through the screen centre meets the sphere of
    // radius 1 around z = 10 on its near side, at z = 9.
    ASSERT_TRUE(UIHelp::ScreenToWorldPointCollider(sphere, {400, 300}, nullptr, point));
    EXPECT_NEAR(point.z, 9, 1e-3f);
    GameObject* marker = GameObject::Create("Marker");
    // The Apply form gives the same point and also moves the marker there.
    ASSERT_TRUE(UIHelp::ScreenToWorldPointColliderApply(marker->transform(), sphere, {400, 300}, main, point));
    EXPECT_NEAR(marker->transform()->position().z, 9, 1e-3f);
    // A ray near the corner misses the sphere. The output still holds the earlier hit, so it has
    // to be set back to zero.
    EXPECT_FALSE(UIHelp::ScreenToWorldPointCollider(sphere, {10, 10}, main, point));
    EXPECT_EQ(point, Vector3::zero());
    LogCapture log;
    EXPECT_FALSE(UIHelp::ScreenToWorldPointCollider(nullptr, {400, 300}, main, point));
    EXPECT_TRUE(log.Contains(LogType::Error, "collider"));
}

// Colours are written as two hex digits a channel and alpha is ignored: 0.5 * 255 = 127.5 becomes
// 128, or 80. Values above 1 are not clamped, so 2 gives 510, the three digits 1FE. NaN counts as
// 0. Braces in the text are kept as they are.
TEST(UIUtilsTest, FormatStringAndPaths) {
    EXPECT_EQ(UIUtils::FormatString({1, 0, 0, 1}, "HP"), "<color=#FF0000>HP</color>");
    EXPECT_EQ(UIUtils::FormatString({0.5f, 0, 1, 0}, "{x}"), "<color=#8000FF>{x}</color>");
    EXPECT_EQ(UIUtils::FormatString({2, 0, 0, 1}, ""), "<color=#1FE0000></color>");
    EXPECT_EQ(UIUtils::FormatString({std::nanf(""), 0, 0, 1}, ""), "<color=#000000></color>");
    EXPECT_EQ(UIUtils::ParseRolePicture("1001"), "UI/Texture/head/1001");
}

// Link and colour markup is removed and the text between it stays. An opening tag needs at least
// one character before its closing bracket, so an empty link stays, and in the doubled bracket the
// first counts as content. A link's value may contain a line break but a colour's may not; in that
// case only the closing tag goes.
TEST(UIUtilsTest, ReplaceRegexEmpty) {
    struct Case {
        std::string in, out;
    } cases[] = {
        {"<a href=http://x>link</a> and <color=#FF0000>red</color>", "link and red"},
        {"<a href=a\nb>t</a>", "t"},
        {"<color=#FF\n00>x</color>", "<color=#FF\n00>x"},
        {"<color=#>>y</color>", "y"},
        {"<a href=>", "<a href=>"},
        {"plain", "plain"},
        {"<color=#\n>z", "<color=#\n>z"},
    };
    for (auto& c : cases) EXPECT_EQ(UIUtils::ReplaceRegexEmpty(c.in), c.out) << c.in;
    // Long unterminated markup takes no deep stack and no quadratic time.
    std::string hostile;
    // 17 characters repeated 100000 times, with no closing bracket anywhere. Each opening is a
    // possible start that leads nowhere, so a search to the end from each would take far too long.
    // The text must come back unchanged.
    for (int i = 0; i < 100000; ++i) hostile += "<a href=<color=#x";
    EXPECT_EQ(UIUtils::ReplaceRegexEmpty(hostile), hostile);
}

TEST_F(UIServicesTest, ParentingActivationAndComponents) {
    Transform* a = GameObject::Create("A")->transform();
    Transform* b = GameObject::Create("B")->transform();
    // The parent is moved away from the origin so that local and world positions differ: the
    // child's local (1, 2, 3) must survive, although its world position becomes (11, 2, 3).
    a->set_position({10, 0, 0});
    b->set_localPosition({1, 2, 3});
    UIUtils::SetParent(a, b);
    EXPECT_EQ(b->parent(), a);
    EXPECT_EQ(b->localPosition(), (Vector3{1, 2, 3}));
    // A null parent is ignored. It does not detach the child.
    UIUtils::SetParent(nullptr, b);
    EXPECT_EQ(b->parent(), a);

    GameObject* root = a->gameObject();
    // Both the object and its canvas group are switched off first, so one call has to turn both on
    // and also carry the layer down to the child.
    root->SetActive(false);
    auto* group = root->AddComponent<CanvasGroup>();
    group->set_enabled(false);
    UIUtils::SetTargetActive(root, 5);
    EXPECT_TRUE(root->activeSelf());
    EXPECT_EQ(b->gameObject()->layer(), 5);
    EXPECT_TRUE(group->enabled());

    EXPECT_EQ(UIUtils::GetComponent<CanvasGroup>(root), group);
    // The child has no canvas group yet, so the lookup adds one. The path lookup below must then
    // find this same component, not create a second.
    auto* added = UIUtils::GetComponent(b->gameObject(), TypeOf<CanvasGroup>());
    EXPECT_NE(dynamic_cast<CanvasGroup*>(added), nullptr);
    EXPECT_EQ(UIUtils::GetComponent(nullptr, TypeOf<CanvasGroup>()), nullptr);
    EXPECT_EQ(UIUtils::GetUIComp<CanvasGroup>(a, "B"), added);
    // A path that leads nowhere gives null and creates nothing, and a null root is handled the
    // same way.
    EXPECT_EQ(UIUtils::GetUIComp<CanvasGroup>(a, "Nope"), nullptr);
    EXPECT_EQ(UIUtils::GetUIComp<CanvasGroup>(nullptr, "B"), nullptr);
    // The parent sits at x = 10, so local 1 is world 11, and the second call takes it back. Only x
    // is compared; y is filled with zeros.
    ExpectNear(Vector2{UIUtils::TransformPoint2World(a, {1, 0, 0}).x, 0}, {11, 0});
    ExpectNear(Vector2{UIUtils::TransformWorld2Point(a, {11, 0, 0}).x, 0}, {1, 0});
}

}  // namespace
