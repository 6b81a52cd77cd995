// The orientation controller (layouts, safe-area offset, following the device under the phone's
// auto-rotation setting) and the screen-adaptation components.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/camera.h"
#include "engine/log.h"
#include "engine/platform/java_bridge.h"
#include "ui_input_fixture.h"
#include "widgets/ui_orientation.h"

using namespace engine;

namespace {

// The key under which the Java bridge is told what to answer for the phone's rotation setting: 1
// is on, 0 is off.
constexpr const char* kRotationSetting = "android.provider.Settings$System.getInt(accelerometer_rotation)";

// The recorded Java calls are static, so they are cleared before and after each test on top of
// what the base fixture resets.
struct OrientationTest : uiinput::UIInputTest {
    OrientationTest() { JavaBridge::ClearCalls(); }
    ~OrientationTest() override { JavaBridge::ClearCalls(); }
    // Call this before MakeController, because the controller measures the safe area once, as it
    // wakes. The orientation is reset last, when the new size is already in place.
    static void SetScreen(int w, int h, Rect safe) {
        Application::settings().screenWidth = w;
        Application::settings().screenHeight = h;
        Application::settings().safeArea = safe;
        Screen::ResetOrientation();
    }
    // The root canvas with its scaler and the controller.
    UIOrientationController* MakeController() {
        GameObject* root = GameObject::Create<RectTransform>("Root");
        root->AddComponent<Canvas>();
        // Added before the controller, which writes the layout into it while waking. The member
        // points to the newest scaler, so it is stale once that controller's object is destroyed.
        scaler = root->AddComponent<CanvasScaler>();
        return root->AddComponent<UIOrientationController>();
    }
    Camera* MainCamera() {
        GameObject* cam = GameObject::Create("Main Camera");
        // The camera is looked up by this tag. It has to be there before a controller wakes if the
        // controller is to set the field of view.
        cam->set_tag("MainCamera");
        return cam->AddComponent<Camera>();
    }
    CanvasScaler* scaler = nullptr;
};

}  // namespace

// The offset is the long side of the screen minus the safe length along it, whether the screen is
// wide or tall. The same controllers also show which reference size each layout picks.
TEST_F(OrientationTest, SafeOffsetIsTheUnsafeLengthAlongTheLongSide) {
    struct Case {
        int w, h;
        Rect safe;
        int offset;
        const char* line;
    };
    // Traced: 2400 - 2320 = 80 for the wide screen; 2400 - 2290.5 = 109.5, which comes out as 110,
    // for the tall one. A safe length of 5000 on a side of 1920 would be negative and gives 0.
    const Case cases[] = {
        {2400, 1080, {40, 0, 2320, 1080}, 80, "CalcSafeOffset40|0|2320|1080      SafeOffset80"},
        {1080, 2400, {0, 0, 1080, 2290.5f}, 110, "CalcSafeOffset0|0|1080|2290.5      SafeOffset110"},
        {1920, 1080, {0, 0, 1920, 1080}, 0, "CalcSafeOffset0|0|1920|1080      SafeOffset0"},
        {1920, 1080, {0, 0, 5000, 1080}, 0, "SafeOffset0"},  // a safe area wider than the screen
    };
    for (const Case& c : cases) {
        SetScreen(c.w, c.h, c.safe);
        // A new capture for each case, so that a line logged for an earlier screen cannot satisfy
        // the check for this one.
        LogCapture log;
        UIOrientationController* controller = MakeController();
        EXPECT_EQ(controller->SafeOffset(), c.offset) << c.w << "x" << c.h;
        EXPECT_TRUE(log.Contains(LogType::Warning, "Screen" + std::to_string(c.w) + "|" + std::to_string(c.h)));
        EXPECT_TRUE(log.Contains(LogType::Warning, c.line)) << c.line;
        const bool landscape = c.w > c.h;
        EXPECT_EQ(controller->CurOrientation(), landscape);
        // Landscape matches the height (1) and portrait the width (0), so the short side of the
        // design, 1080, is what the scale keeps to.
        EXPECT_EQ(scaler->referenceResolution, landscape ? (Vector2{1920, 1080}) : (Vector2{1080, 1920}));
        EXPECT_EQ(scaler->matchWidthOrHeight, landscape ? 1.0f : 0.0f);
        // Removed at once, so that only one controller exists when the next case builds its own.
        Object::DestroyImmediate(controller->gameObject());
    }
}

// A turn takes two frames: the first asks the screen to rotate, and the second sees that it has
// and applies the layout. Listeners must hear nothing in between, when the old size may still be
// reported.
TEST_F(OrientationTest, TurningTheDeviceWaitsForTheScreenThenReappliesTheLayout) {
    SetScreen(2400, 1080, {40, 0, 2320, 1080});
    // The answer is set before the controller exists because the setting is read while it wakes.
    JavaBridge::SetIntAnswer(kRotationSetting, 1);
    Camera* cam = MainCamera();
    UIOrientationController* controller = MakeController();
    ASSERT_TRUE(controller->AutoRotationOn);
    EXPECT_FALSE(Screen::autorotateToLandscapeRight) << "the engine's own rotation is switched off";
    EXPECT_EQ(cam->fieldOfView, 30);
    int changed = 0, safe = 0;
    // Landscape adds 1 and portrait 100, so one number tells both counts: 101 later means one turn
    // each way.
    controller->add_OnChangeOrientation([&](bool hor) { changed += hor ? 1 : 100; });
    controller->add_SafeCallBack([&] { ++safe; });

    RectTransform* tagged = MakeRect("Tagged", canvas->transform(), {10, 10});
    auto* orient = tagged->gameObject()->AddComponent<UIOrientation>();
    orient->horPos = {5, 6, 0};
    orient->horWidth = 200;
    orient->horHeight = 40;
    RectTransform* matched = MakeRect("Matched", canvas->transform(), {10, 10});
    auto* match = matched->gameObject()->AddComponent<UIMatch>();
    // A right match shifts only in landscape right, as the two landscape directions put the unsafe
    // edge on opposite sides.
    match->matchType = UIMatch::MatchType::right;
    match->startPos = {30, 20};
    Input::Feed().deviceOrientation = DeviceOrientation::LandscapeLeft;
    player.Step(0.02);
    EXPECT_EQ(matched->anchoredPosition(), (Vector2{30, 20})) << "landscape left does not shift a right match";
    EXPECT_EQ(tagged->sizeDelta(), (Vector2{200, 40}));

    // Both values are spoilt on purpose. Finding 30 and 1920 x 1080 again after the turn proves
    // that the layout was applied anew and not merely left alone.
    cam->fieldOfView = 45;
    scaler->referenceResolution = {1, 1};
    Input::Feed().deviceOrientation = DeviceOrientation::LandscapeRight;
    // After this frame the controller already holds the new orientation, but changeOrientation is
    // still set and no callback has run.
    player.Step(0.02);  // the request
    EXPECT_TRUE(controller->changeOrientation);
    EXPECT_EQ(controller->currentSO(), ScreenOrientation::LandscapeRight);
    EXPECT_EQ(changed, 0);
    player.Step(0.02);  // the screen reports it
    EXPECT_FALSE(controller->changeOrientation);
    EXPECT_EQ(changed, 1);
    EXPECT_EQ(safe, 1);
    EXPECT_EQ(scaler->referenceResolution, (Vector2{1920, 1080}));
    EXPECT_EQ(scaler->matchWidthOrHeight, 1);
    EXPECT_EQ(cam->fieldOfView, 30);
    // The safe offset is 2400 - 2320 = 80, so the right match moves from 30 to -50 in x; y is
    // untouched.
    EXPECT_EQ(matched->anchoredPosition(), (Vector2{30 - 80, 20}));
    EXPECT_EQ(tagged->anchoredPosition(), (Vector2{5, 6}));
    player.Step(0.02);
    EXPECT_EQ(changed, 1) << "nothing more while the device holds still";

    // Both components are gone before the next turn, which must still reach the two callbacks.
    Object::DestroyImmediate(match);
    Object::DestroyImmediate(orient);
    Input::Feed().deviceOrientation = DeviceOrientation::Portrait;
    // Again one frame for the request and one for the screen's report.
    player.Step(0.02);
    player.Step(0.02);
    EXPECT_EQ(changed, 101);
    EXPECT_EQ(safe, 2);
    // The turn has swapped the sides of the 2400 x 1080 screen, so the width is now the former
    // height.
    EXPECT_EQ(Screen::width(), 1080);
    EXPECT_EQ(scaler->referenceResolution, (Vector2{1080, 1920}));
    EXPECT_NEAR(cam->fieldOfView, 56.37357f, 1e-4);
    EXPECT_EQ(controller->SafeOffset(), 80) << "measured at wake only";
}

// Follows the setting through its states: off at wake, on after a focus, and failing. A change of
// the setting takes effect when the application regains focus.
TEST_F(OrientationTest, AutoRotationOffNeverRotatesAndIsReadAgainOnFocus) {
    SetScreen(2400, 1080, {40, 0, 2320, 1080});
    JavaBridge::SetIntAnswer(kRotationSetting, 0);
    UIOrientationController* controller = MakeController();
    EXPECT_FALSE(controller->AutoRotationOn);
    Input::Feed().deviceOrientation = DeviceOrientation::Portrait;
    // Far more than the two frames a turn needs, so a request that was merely delayed would show
    // up.
    for (int i = 0; i < 5; ++i) player.Step(0.02);
    EXPECT_EQ(Screen::orientation(), ScreenOrientation::LandscapeLeft);

    JavaBridge::SetIntAnswer(kRotationSetting, 1);
    // The device has been held in portrait since before. Once the setting reads as on, the turn
    // that was suppressed follows in the usual two frames.
    player.Focus(true);
    EXPECT_TRUE(controller->AutoRotationOn);
    player.Step(0.02);
    player.Step(0.02);
    EXPECT_EQ(Screen::orientation(), ScreenOrientation::Portrait);
    EXPECT_FALSE(controller->CurOrientation());

    // A failing query counts as off and gives its Java handles back.
    JavaBridge::SetFailure("activity.getContentResolver", "java.lang.SecurityException: denied");
    // The answer of 1 is still configured, so it is the failure alone that makes the setting count
    // as off.
    LogCapture log;
    player.Focus(true);
    EXPECT_FALSE(controller->AutoRotationOn);
    EXPECT_TRUE(log.Contains(LogType::Error, "denied"));
    // The query fails halfway through, after handles may have been taken. Those have to be
    // released on the failing path too.
    EXPECT_EQ(JavaBridge::OpenClassHandles(), 0);
    Object::DestroyImmediate(controller->gameObject());
    LogCapture wake;
    // A second controller now wakes while the query still fails. The failure must not cut the wake
    // short, or the safe offset would be missing.
    controller = MakeController();
    EXPECT_FALSE(controller->AutoRotationOn);
    EXPECT_EQ(controller->SafeOffset(), 80) << "the wake still measures the safe area";

    Application::settings().platform = RuntimePlatform::LinuxPlayer;
    // Cleared just before the call, so the empty list proves that another platform is answered
    // without touching Java at all.
    JavaBridge::ClearCalls();
    EXPECT_FALSE(UIOrientationController::DeviceAutoRotationIsOn());
    EXPECT_TRUE(JavaBridge::Calls().empty());
}

// The editor flag fixes the layout to landscape but not the reported orientation: on this tall
// screen currentSO still says portrait while the scaler gets 1920 x 1080.
TEST_F(OrientationTest, InTheEditorTheLayoutIsLandscapeWhateverTheScreen) {
    SetScreen(1080, 1920, {0, 0, 1080, 1920});
    Application::settings().isEditor = true;
    UIOrientationController* controller = MakeController();
    EXPECT_TRUE(controller->CurOrientation());
    EXPECT_EQ(controller->currentSO(), ScreenOrientation::Portrait);
    EXPECT_EQ(scaler->referenceResolution, (Vector2{1920, 1080}));
}

TEST_F(OrientationTest, MatchShiftsOnlyTheSidesItNamesForTheCurrentOrientation) {
    UIOrientationController* controller = MakeController();
    // Set by hand, which makes the expected shifts independent of the screen and its safe area.
    controller->set_SafeOffset(50);
    using M = UIMatch::MatchType;
    struct Case {
        ScreenOrientation so;
        int type;
        Vector2 expected;
    };
    // Traced from (10, 20) with an offset of 50: up gives 20 - 50 = -30, down 20 + 50 = 70, left
    // 10 + 50 = 60 and right 10 - 50 = -40. With both sides named, the orientation picks one; a
    // side that does not belong to it changes nothing.
    const Case cases[] = {
        {ScreenOrientation::Portrait, int(M::up), {10, -30}},
        {ScreenOrientation::PortraitUpsideDown, int(M::down), {10, 70}},
        {ScreenOrientation::LandscapeLeft, int(M::left) | int(M::right), {60, 20}},
        {ScreenOrientation::LandscapeRight, int(M::left) | int(M::right), {-40, 20}},
        {ScreenOrientation::LandscapeRight, int(M::left), {10, 20}},
        {ScreenOrientation::Portrait, int(M::none), {10, 20}},
    };
    for (const Case& c : cases) {
        // Set before the component's first frame, because that frame places the rectangle for the
        // orientation it finds.
        controller->set_currentSO(c.so);
        RectTransform* rt = MakeRect("m", canvas->transform(), {10, 10});
        auto* match = rt->gameObject()->AddComponent<UIMatch>();
        match->matchType = static_cast<M>(c.type);
        match->startPos = {10, 20};
        player.Step(0.02);
        // Each run starts from startPos. Starting from the current position would turn -30 into
        // -80 in the first case.
        match->Match();  // again: the shift does not add up
        EXPECT_EQ(rt->anchoredPosition(), c.expected) << static_cast<int>(c.so) << " " << c.type;
        Object::DestroyImmediate(rt->gameObject());
    }
    // A bare object without a game object is enough here, since HasType is the only call and looks
    // only at matchType.
    UIMatch probe;
    probe.matchType = static_cast<M>(int(M::left) | int(M::up));
    EXPECT_TRUE(probe.HasType(M::left));
    EXPECT_TRUE(probe.HasType(static_cast<M>(int(M::left) | int(M::up))));
    // The test asks for all the named bits: left and up holds left, and holds left with up, but
    // not left with right, even though one of the two is there.
    EXPECT_FALSE(probe.HasType(static_cast<M>(int(M::left) | int(M::right))));

    // With an orientation component its position is the base, however often the match runs.
    RectTransform* rt = MakeRect("both", canvas->transform(), {10, 10});
    auto* orient = rt->gameObject()->AddComponent<UIOrientation>();
    orient->horPos = {100, 0, 0};
    auto* match = rt->gameObject()->AddComponent<UIMatch>();
    // startPos is left unset, so the base of 100 can only come from the orientation component.
    match->matchType = M::left;
    controller->set_currentSO(ScreenOrientation::LandscapeLeft);
    player.Step(0.02);
    // Two more runs after the first frame. The result stays at 100 + 50 = 150; shifts that added
    // up would go past it.
    controller->ChangeOrientation(true);
    controller->ChangeOrientation(true);
    EXPECT_EQ(rt->anchoredPosition(), (Vector2{150, 0}));

    LogCapture log;
    // A plain object has no rectangle transform, so the component can only report the error at its
    // first frame.
    GameObject::Create("plain")->AddComponent<UIMatch>();
    player.Step(0.02);
    EXPECT_TRUE(log.Contains(LogType::Error, "needs a rectangle transform"));
}

// The factor is the screen's aspect divided by that of 1920 x 1080. It drives the scale and, on
// screens narrower than the design, the width.
TEST_F(OrientationTest, AdaptionScalesAgainstTheDesignAspect) {
    struct Case {
        int w, h;
        bool ignoreAmplification;
        float factor;
        Vector3 scale;
        Vector2 size;
    };
    // 1440 / 1080 = 1.333 against 1.778 gives 0.75, and the width becomes 200 * 0.75 = 150. 2400 /
    // 1080 = 2.222 gives 1.25: the scale grows unless amplification is ignored, and the width
    // stays 200.
    const Case cases[] = {
        {1440, 1080, false, 0.75f, {0.75f, 0.75f, 0.75f}, {150, 50}},
        {2400, 1080, false, 1.25f, {1.25f, 1.25f, 1.25f}, {200, 50}},
        {2400, 1080, true, 1.25f, {1, 1, 1}, {200, 50}},
    };
    for (const Case& c : cases) {
        SetScreen(c.w, c.h, {0, 0, float(c.w), float(c.h)});
        RectTransform* rt = MakeRect("adapt", canvas->transform(), {200, 50});
        // Kept inactive while the options are set, because the component works when it wakes. On
        // an active object it would run with its default options.
        rt->gameObject()->SetActive(false);
        auto* a = rt->gameObject()->AddComponent<UIAdaption>();
        a->isScale = true;
        a->ScaleW = true;
        a->IgnoreAmplification = c.ignoreAmplification;
        rt->gameObject()->SetActive(true);
        EXPECT_NEAR(a->scaleFactor, c.factor, 1e-5) << c.w;
        EXPECT_NEAR(UIAdaption::CalculateScaleFactor(1920, 1080), c.factor, 1e-5);
        EXPECT_NEAR(rt->localScale().x, c.scale.x, 1e-5) << c.w << " " << c.ignoreAmplification;
        EXPECT_NEAR(rt->localScale().z, c.scale.z, 1e-5);
        EXPECT_NEAR(rt->sizeDelta().x, c.size.x, 1e-3) << "the size shrinks only on narrow screens";
        Object::DestroyImmediate(rt->gameObject());
    }
    LogCapture log;
    // A design size of zero has no aspect to divide by, so the answer is the neutral factor 1
    // together with an error.
    EXPECT_EQ(UIAdaption::CalculateScaleFactor(0, 1080), 1);
    EXPECT_TRUE(log.Contains(LogType::Error, "positive sizes"));
}

// Two separate components: one scales an object by screen size over design size on each axis, the
// other shrinks a grid's cells and gaps to fit its container.
TEST_F(OrientationTest, ResolutionAdaptionAndTheAdaptiveGrid) {
    struct Case {
        int w, h;
        bool minOne;
        Vector3 scale;
    };
    // 1280 / 1920 and 720 / 1080 are both two thirds, so (2, 3) would become (1.33, 2); with the
    // minimum of one it stays (2, 3). At 3840 x 2160 the factor is 2, giving (4, 6). The z scale
    // stays 4 throughout.
    const Case cases[] = {
        {1280, 720, true, {2, 3, 4}},
        {1280, 720, false, {2 * 1280 / 1920.0f, 3 * 720 / 1080.0f, 4}},
        {3840, 2160, true, {4, 6, 4}},
    };
    for (const Case& c : cases) {
        SetScreen(c.w, c.h, {0, 0, float(c.w), float(c.h)});
        GameObject* go = GameObject::Create("scaled");
        go->transform()->set_localScale({2, 3, 4});
        // The option is set after the component is added but before the first frame, which is when
        // the scale is applied.
        go->AddComponent<ResolutionAdaption>()->isMinScaleOne = c.minOne;
        player.Step(0.02);
        EXPECT_NEAR(go->transform()->localScale().x, c.scale.x, 1e-4) << c.w << " " << c.minOne;
        EXPECT_NEAR(go->transform()->localScale().y, c.scale.y, 1e-4) << c.w << " " << c.minOne;
        EXPECT_EQ(go->transform()->localScale().z, 4);
        Object::DestroyImmediate(go);
    }

    // The adaptive component sits on the list, above the grid it changes, and the whole branch
    // hangs under UIManager/DefaultUI.
    GameObject* manager = GameObject::Create("UIManager");
    RectTransform* defaultUI = MakeRect("DefaultUI", manager->transform(), {900, 600});
    RectTransform* list = MakeRect("List", defaultUI, {900, 600});
    RectTransform* gridRect = MakeRect("Grid", list, {900, 600});
    auto* grid = gridRect->gameObject()->AddComponent<GridLayoutGroup>();
    grid->set_cellSize({120, 60});
    grid->set_spacing({12, 6});
    list->gameObject()->AddComponent<GridLayoutGroupAdaptive>();
    // Cell and gap shrink by the same factor, five sixths: 120 to 100, 60 to 50, 12 to 10 and 6 to
    // 5. No frame is stepped, so this happens as the component is added.
    EXPECT_NEAR(grid->cellSize().x, 100, 1e-3);
    EXPECT_NEAR(grid->cellSize().y, 50, 1e-3);
    EXPECT_NEAR(grid->spacing().x, 10, 1e-3);
    EXPECT_NEAR(grid->spacing().y, 5, 1e-3);
    LogCapture log;
    // This object has no grid and no such branch around it, so the component must report itself by
    // name.
    GameObject::Create("lonely")->AddComponent<GridLayoutGroupAdaptive>();
    EXPECT_TRUE(log.Contains(LogType::Error, "GridLayoutGroupAdaptive"));
}

// The projection keeps its horizontal extent while the vertical one follows the screen. The matrix
// is rebuilt as frames pass, so each change of the screen is followed by one step.
TEST_F(OrientationTest, CameraAdaptationFixesTheHorizontalExtent) {
    SetScreen(1920, 1080, {0, 0, 1920, 1080});
    Camera* cam = MainCamera();
    cam->fieldOfView = 60;
    cam->nearClipPlane = 0.3f;
    cam->farClipPlane = 1000;
    auto* adapt = cam->gameObject()->AddComponent<CameraAdaptation>();
    EXPECT_EQ(adapt->MainCamera(), cam);
    player.Step(0.02);
    // Half the height of the near plane for 60 degrees: 0.3 * tan(30 degrees) = 0.1732. Then m00 =
    // 0.3 / (0.56 * 0.1732) = 3.093, and the vertical entry on a 1920 x 1080 screen is 3.093 * 16
    // / 9 = 5.499.
    const float t = 0.3f * std::tan(60 * 3.1415927f / 180 * 0.5f);
    const float m00 = 0.3f / (0.56f * t);
    EXPECT_NEAR(cam->projectionMatrix()(0, 0), m00, 1e-4);
    EXPECT_NEAR(cam->projectionMatrix()(1, 1), m00 * 1920 / 1080, 1e-3);
    EXPECT_NEAR(cam->projectionMatrix()(3, 2), -1, 1e-6);
    EXPECT_NEAR(cam->projectionMatrix()(2, 3), 2 * 0.3f * 1000 / (0.3f - 1000), 1e-4);
    // A taller screen at the same width: m00 stays 3.093 and the vertical entry drops to 3.093 *
    // 1920 / 1440 = 4.124, which shows more above and below.
    Application::settings().screenHeight = 1440;
    player.Step(0.02);
    EXPECT_NEAR(cam->projectionMatrix()(0, 0), m00, 1e-4) << "the horizontal extent stays";
    EXPECT_NEAR(cam->projectionMatrix()(1, 1), m00 * 1920 / 1440, 1e-3);

    LogCapture log;
    Application::settings().screenWidth = 0;  // a degenerate screen keeps the last good matrix
    player.Step(0.02);
    EXPECT_TRUE(std::isfinite(cam->projectionMatrix()(1, 1)));
    EXPECT_TRUE(log.Contains(LogType::Error, "CameraAdaptation"));

    // The width is restored first, because the orthographic size depends on the aspect as well: 9
    // * 0.5625 / 1.3333 = 3.797 on this 1920 x 1440 screen.
    Application::settings().screenWidth = 1920;
    cam->orthographic = true;
    player.Step(0.02);
    EXPECT_NEAR(cam->orthographicSize, 9 * (1080 / 1920.0f) / (1920 / 1440.0f), 1e-4);
}
