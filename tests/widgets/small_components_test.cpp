// The screen transition, the loading window, the canvas-group fade, the sorting keepers, the pointer
// bridge, the joystick and the template markers.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "boot/lua_manager.h"
#include "engine/animation/animator.h"
#include "engine/camera.h"
#include "engine/particle_system.h"
#include "engine/reflection/object_template.h"
#include "resources/fixture.h"
#include "support/ui_scene.h"
#include "widgets/change_ui.h"
#include "widgets/ex_canvas_group.h"
#include "widgets/scroll_circle.h"
#include "widgets/ui_keepers.h"

using namespace engine;
using namespace EngineBridge::Resource;

namespace {
// Fed to the progress window and to the fade, which must refuse it with the shown value unchanged.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// Adds nothing to ManagerTest. It only names a suite that uses the base's bundles_, player_, Boot
// and Step.
struct Transition : restest::ManagerTest {};
}  // namespace

// Follows one whole transition. BindEvent stores a load and a finish delegate, ChangeUIEvent runs
// the first, and "continue" may be set on the animator only after the manager has had no open
// requests for 0.3 seconds. FinishEvent then runs the second delegate.
TEST_F(Transition, ContinuesOnly0Point3SecondsAfterTheLastOfThreeBundleOpens) {
    for (const char* path : {"UI/A.txt", "UI/B.txt", "UI/C.txt"}) bundles_.Add(path);
    ResourcesManager* m = Boot();
    GameObject* go = GameObject::Create("Transition");
    auto* animator = go->AddComponent<Animator>();
    auto* change = go->AddComponent<ChangeUI>();
    EXPECT_EQ(change->animator.get(), animator);
    int loaded = 0, finished = 0;
    // Both delegates capture locals of this test by reference, so they must not be run after the
    // test body returns. The component is destroyed at the end of the body, while those locals
    // still exist.
    change->BindEvent(Delegate<void()>([&] {
                          for (const char* p : {"UI/A", "UI/B", "UI/C"})
                              m->LoadAsset(p, nullptr, AssetCallBack([&](std::shared_ptr<ResourceRef>) { ++loaded; }));
                      }),
                      Delegate<void()>([&] { ++finished; }));
    // Holding the operations before the event keeps the three opens pending, so the wait has
    // something to wait for. Without the hold they could finish before the loop sees them open.
    player_->HoldAsyncOperations(true);
    change->ChangeUIEvent();  // the animation's covering event
    // -1 means not seen yet. Each time is recorded once, on the first frame where its condition
    // holds, and the 120 frame limit keeps the loop from hanging if "continue" is not set.
    double idleAt = -1, continuedAt = -1;
    for (int frame = 0; frame < 120 && continuedAt < 0; ++frame) {
        // The opens stay held through frames 0 to 19 and are let go before the step of frame 20. A
        // wait measured from the event instead of from the last open would already have ended by
        // then.
        if (frame == 20) player_->HoldAsyncOperations(false);
        Step();
        if (idleAt < 0 && m->RequestCount == 0) idleAt = Time::time();
        if (animator->GetBool("continue")) continuedAt = Time::time();
        // By the second step all three requests must be open at once. This rules out a pass in
        // which nothing was loading during the wait.
        if (frame == 1) {
            EXPECT_EQ(m->RequestCount, 3);
        }
        if (frame < 20) {
            EXPECT_FALSE(animator->GetBool("continue")) << "frame " << frame;
        }
    }
    EXPECT_EQ(loaded, 3);
    ASSERT_GT(idleAt, 0);
    ASSERT_GT(continuedAt, 0);
    // The lower bound allows 1e-6 for rounding. The upper bound allows three sixtieths of a
    // second, so the gap must lie between 0.3 and 0.35 seconds.
    EXPECT_GE(continuedAt - idleAt, 0.3 - 1e-6);
    EXPECT_LE(continuedAt - idleAt, 0.3 + 3.0 / 60);
    change->FinishEvent();
    EXPECT_EQ(finished, 1);

    // The Lua host's shutdown drops the callbacks; binding twice keeps one subscription.
    change->BindEvent(Delegate<void()>([&] { ++loaded; }), nullptr);
    // Counted after the first bind, so it already includes this component. A second bind must
    // leave the number equal, and destroying the component must lower it by exactly one.
    const size_t subscribed = LuaManager::OnLuaEvnDispose().targetCount();
    change->BindEvent(Delegate<void()>([&] { ++loaded; }), nullptr);
    EXPECT_EQ(LuaManager::OnLuaEvnDispose().targetCount(), subscribed);
    LuaManager::OnLuaEvnDispose()();
    EXPECT_FALSE(change->loadEvent);
    Object::DestroyImmediate(go);
    EXPECT_EQ(LuaManager::OnLuaEvnDispose().targetCount(), subscribed - 1);
}

namespace {
// Joins the gtest fixture with the UI scene helper, so a test can build rectangles and feed
// touches without a resource manager.
struct Small : ::testing::Test, testui::UiScene {
    int Errors(const LogCapture& capture) const {
        int n = 0;
        // The comparison yields 0 or 1, so the sum is the number of entries logged as errors;
        // warnings do not count.
        for (const LogEntry& e : capture.Entries()) n += e.type == LogType::Error;
        return n;
    }
};
}  // namespace

// A missing animator must not block the loading: the load delegate still runs once, and the two
// uses of the animator each have to be reported.
TEST_F(Small, ATransitionWithoutAnAnimatorLogsAndSkips) {
    auto* change = GameObject::Create("bare")->AddComponent<ChangeUI>();
    LogCapture capture;
    int loaded = 0;
    change->BindEvent(Delegate<void()>([&] { ++loaded; }), nullptr);
    change->ChangeUIEvent();
    // Enough frames for the wait to run out and reach the continue, which is where the later error
    // is logged.
    Idle(30);
    EXPECT_EQ(loaded, 1);
    EXPECT_GE(Errors(capture), 2) << "the play and the continue";
    // Drops the bound delegate while the local counter it refers to still exists. The game object
    // itself is not destroyed in this test body.
    LuaManager::OnLuaEvnDispose()();
}

// Checks the window from its creation to Del: which scene it lives in, how a value reaches slider
// and label, and what happens to a value that is not a number.
TEST_F(Small, TheLoadingWindowSurvivesSceneLoadsAndShowsProgress) {
    GameObject* go = GameObject::Create("ProgressLoginWindow");
    auto* slider = Rect("slider", {200, 20})->gameObject()->AddComponent<Slider>();
    auto* label = Rect("label", {200, 20})->gameObject()->AddComponent<TextMeshProUGUI>();
    auto* window = go->AddComponent<ProgressLoginWindow>();
    // No frame has been stepped yet, so the object must move to the persistent scene while the
    // component is being added.
    EXPECT_EQ(go->scene(), player.dontDestroyScene());
    window->progress_slider = Ref<Slider>(slider);
    window->progress_txt = Ref<TextMeshProUGUI>(label);
    window->SetProgressValue(0.25f);
    // Exact comparison works here because 0.25 has an exact binary form; a value such as 0.1 would
    // need care with its text as well.
    EXPECT_EQ(slider->value(), 0.25f);
    EXPECT_EQ(label->text(), "0.25");
    LogCapture capture;
    // NaN must be stopped before it reaches the label. The old text stays and exactly one error is
    // logged.
    window->SetProgressValue(kNaN);
    EXPECT_EQ(label->text(), "0.25");
    EXPECT_EQ(Errors(capture), 1);
    window->SetProgressTxt("loading");  // no text label set: nothing to show
    // The Ref turns false once its object is destroyed, whereas the raw pointer could not be
    // tested after that. The frame after Del gives a deferred destruction time to happen.
    Ref<GameObject> kept(go);
    window->Del();
    Idle();
    EXPECT_FALSE(kept);
}

// Covers a plain linear fade, a fade with a completion callback and a refused one, in that order
// on the same group. The last check relies on the alpha of 0.2 left by the second fade.
TEST_F(Small, DOFadeStartsAtOnceAndEndsAfterItsDuration) {
    auto* group = Rect("panel", {10, 10})->gameObject()->AddComponent<EXCanvasGroup>();
    // The test adds only the facade, so the canvas group it drives has to be in place as soon as
    // AddComponent returns.
    ASSERT_TRUE(group->canvasGroup);
    // With 0.05 seconds a frame, the 0.5 second fade takes ten frames. Five frames are 0.25
    // seconds, which puts a linear fade from 0 to 1 at 0.5. One frame moves the alpha by 0.1, so
    // the tolerance of 0.051 is about half a frame.
    dt = 0.05;
    int completed = 0;
    group->DOFade(0, 1, 0.5f, Ease::Linear, nullptr);
    // Read before any frame is stepped: the call itself must write the start value, or the panel
    // would show its old alpha for a frame.
    EXPECT_EQ(group->Alpha(), 0);
    Idle(5);
    EXPECT_NEAR(group->Alpha(), 0.5f, 0.051f);
    Idle(5);
    EXPECT_FLOAT_EQ(group->Alpha(), 1);
    // A fade of 0.1 seconds needs two frames. Four are run, so a callback repeated after the end
    // would raise the count above 1.
    group->DOFade(1, 0.2f, 0.1f, Ease::OutQuad, Delegate<void()>([&] { ++completed; }));
    Idle(4);
    EXPECT_FLOAT_EQ(group->Alpha(), 0.2f);
    EXPECT_EQ(completed, 1);
    LogCapture capture;
    // A start value of NaN starts no fade: the result tests false and the alpha keeps the 0.2 of
    // the fade before.
    EXPECT_FALSE(group->DOFade(kNaN, 1, 1, Ease::Linear, nullptr));
    EXPECT_FLOAT_EQ(group->Alpha(), 0.2f);
}

// Each keeper captures its own order once and writes the holding canvas's order plus that offset.
// With an offset of 5, canvas orders of 10, 200 and 50 must give 15, 205 and 55.
TEST_F(Small, SortingKeepersHoldTheirOffsetOverTheHoldingCanvas) {
    canvas->set_sortingOrder(10);
    GameObject* nested = Rect("nested", {10, 10})->gameObject();
    auto* own = nested->AddComponent<Canvas>();
    own->set_overrideSorting(true);
    // The order is set before the keeper is added because the keeper takes it as its startOrder.
    // The renderer below is prepared in the same way.
    own->set_sortingOrder(5);
    auto* keeper = nested->AddComponent<AutosortingOrder>();
    GameObject* fx = Rect("fx", {10, 10})->gameObject();
    auto* renderer = fx->AddComponent<ParticleSystemRenderer>();
    renderer->sortingOrder = 5;
    auto* particle = fx->AddComponent<UIParticle>();
    Idle();
    EXPECT_EQ(own->sortingOrder(), 15);
    EXPECT_EQ(renderer->sortingOrder, 15);
    // Set must add the captured 5 to the new 200. Adding the order currently shown, 15, would give
    // 215 and drift further on each call.
    canvas->set_sortingOrder(200);
    keeper->Set();
    particle->Set();
    EXPECT_EQ(own->sortingOrder(), 205);
    EXPECT_EQ(renderer->sortingOrder, 205);
    EXPECT_EQ(keeper->startOrder, 5) << "captured once";
    // Re-applied on every enable.
    canvas->set_sortingOrder(50);
    // No call to Set here: switching the object off and on must be enough to pick up the canvas's
    // new order.
    fx->SetActive(false);
    fx->SetActive(true);
    EXPECT_EQ(renderer->sortingOrder, 55);

    // Without a canvas above or an effect of its own: an error, nothing changes.
    LogCapture capture;
    // The object has no parent, so neither keeper can find a canvas above it. Two errors are
    // expected in total, and the renderer keeps its 3.
    GameObject* loose = GameObject::Create("loose");
    auto* lonely = loose->AddComponent<ParticleSystemRenderer>();
    lonely->sortingOrder = 3;
    loose->AddComponent<UIParticle>();
    loose->AddComponent<AutosortingOrder>();
    Idle();
    EXPECT_EQ(lonely->sortingOrder, 3);
    EXPECT_EQ(Errors(capture), 2);
}

// Binds three Lua callbacks, plays a click through them, then fires the dispose event and repeats
// the click. The callbacks must be silent the second time although the component is still alive.
TEST_F(Small, ThePointerBridgeCallsLuaUntilTheLuaHostShutsDown) {
    RectTransform* rt = Rect("item", {100, 100});
    rt->gameObject()->AddComponent<testui::Panel>();
    auto* item = rt->gameObject()->AddComponent<PointerItem>();
    std::vector<std::string> heard;
    // Makes a delegate that records its name. The inner lambda holds the vector by reference and
    // the name as a pointer, which stays valid because the names are string literals. A call
    // without event data adds a suffix and so fails the comparison below.
    auto note = [&](const char* what) {
        return Delegate<void(PointerEventData*)>([&heard, what](PointerEventData* d) {
            heard.push_back(std::string(what) + (d ? "" : " without data"));
        });
    };
    item->BindDragEvent(note("down"), note("up"), note("click"));
    const size_t subscribed = LuaManager::OnLuaEvnDispose().targetCount();
    // Binding again replaces the callbacks without a second subscription. The single "down", "up"
    // and "click" further on also show that no callback is run twice.
    item->BindDragEvent(note("down"), note("up"), note("click"));
    EXPECT_EQ(LuaManager::OnLuaEvnDispose().targetCount(), subscribed);
    Press({400, 300});
    Release({400, 300});
    EXPECT_EQ(heard, (std::vector<std::string>{"down", "up", "click"}));
    LuaManager::OnLuaEvnDispose()();
    // Emptied after the dispose event, so that anything recorded from here on comes from the
    // second press and release.
    heard.clear();
    Press({400, 300});
    Release({400, 300});
    EXPECT_TRUE(heard.empty());
    // The component gives up its subscription when destroyed. A target left behind would be called
    // by a later dispose event after its object is gone.
    Object::DestroyImmediate(rt->gameObject());
    EXPECT_EQ(LuaManager::OnLuaEvnDispose().targetCount(), subscribed - 1);
}

namespace {
// A joystick in the lower left: 200 x 200 at screen (150, 150), under a "Canvas" with a camera that
// maps one screen pixel to one world unit.
struct Joystick : Small {
    // Both pointers are filled in by SetUp and belong to the scene; the fixture does not delete
    // them.
    ScrollCircle* stick = nullptr;
    RectTransform* knob = nullptr;

    // The camera is built before the joystick, and the knob is assigned before the first frame.
    // The stick needs both to become ready, which the test checks first through _init.
    void SetUp() override {
        GameObject* camGo = GameObject::Create("UICamera");
        camGo->transform()->SetParent(root, false);
        camGo->transform()->set_position({400, 300, -100});
        auto* cam = camGo->AddComponent<Camera>();
        cam->orthographic = true;
        // The orthographic size is half the visible height, so 300 shows 600 units on a screen 600
        // pixels high. With the camera at (400, 300), screen and world coordinates agree in x and
        // y.
        cam->orthographicSize = 300;
        // The offset is measured from the screen centre: (400 - 250, 300 - 150) gives (150, 150).
        RectTransform* rt = Rect("joystick", {200, 200}, {-250, -150});
        rt->gameObject()->AddComponent<CanvasGroup>();
        knob = Rect("knob", {40, 40}, {}, rt);
        stick = rt->gameObject()->AddComponent<ScrollCircle>();
        stick->joyCenter = Ref<RectTransform>(knob);
        Idle();
    }
    float Alpha() const { return stick->alpha->alpha(); }
};
}  // namespace

// Runs the stick through its states in order: presses it must ignore, a press that moves it, a
// wobble, a drag, a drag past the ring and a release. Each later part relies on the release before
// it having restored the resting state.
TEST_F(Joystick, ZoneThresholdRingAndRest) {
    ASSERT_TRUE(stick->_init);
    EXPECT_FLOAT_EQ(stick->joyRadius, 70);
    EXPECT_EQ(Alpha(), 0.5f);
    const Vector3 home = stick->transform()->position();
    // Outside the lower-left zone (x < 400, y < 420): nothing.
    for (Vector2 at : {Vector2{600, 100}, Vector2{100, 500}}) {
        // The first point is too far right and the second too high. The drag of 100 pixels that
        // follows must not wake the stick either.
        Press(at);
        Hold(at + Vector2{100, 0});
        Release(at + Vector2{100, 0});
        EXPECT_FALSE(stick->draging);
        EXPECT_EQ(stick->DirX(), 0);
    }
    // A press inside the zone brings the whole stick under the finger, so later movements are
    // measured from (100, 200) and not from where the stick rested.
    Press({100, 200});
    EXPECT_TRUE(stick->draging);
    EXPECT_EQ(Alpha(), 1);
    EXPECT_NEAR(stick->transform()->position().x, 100, 1e-3f);
    EXPECT_NEAR(stick->transform()->position().y, 200, 1e-3f);
    // The finger has moved by (2, 1), about 2.2 pixels. The knob and the direction both stay at
    // zero.
    Hold({102, 201});  // a wobble below the threshold
    EXPECT_EQ(knob->anchoredPosition(), Vector2::zero());
    EXPECT_EQ(stick->DirX(), 0);
    // Measured from the press the offset is (32, 1), about 32.02 long. The direction in x is 32 /
    // 32.02 = 0.9995, which is within the tolerance of 1.
    Hold({132, 201});
    EXPECT_NEAR(knob->anchoredPosition().x, 32, 1e-3f);
    EXPECT_NEAR(stick->DirX(), 1, 1e-3f);
    // The offset (300, 201) is about 361 long and is cut to the radius of 70. The direction keeps
    // length 1, since it is independent of how far the finger goes.
    Hold({400, 401});  // far outside the ring: on the ring, unit direction
    EXPECT_NEAR(knob->anchoredPosition().magnitude(), 70, 1e-3f);
    EXPECT_NEAR(std::hypot(stick->DirX(), stick->DirY()), 1, 1e-5f);
    Release({400, 401});
    EXPECT_FALSE(stick->draging);
    EXPECT_EQ(stick->DirX(), 0);
    EXPECT_EQ(stick->DirY(), 0);
    EXPECT_EQ(Alpha(), 0.5f);
    // Exact equality is meant: the stick returns to the stored position, not to one computed back
    // from the movement.
    EXPECT_EQ(stick->transform()->position(), home);
    EXPECT_EQ(knob->localPosition(), Vector3::zero());

    // A cancelled touch ends like a release; a knob back at the centre points nowhere.
    Press({100, 200});
    Hold({200, 200});
    // The system can cancel a touch without an ordinary lift. If that did not end the drag, the
    // direction would stay set with no finger on the screen.
    Finger({200, 200}, TouchPhase::Canceled);
    EXPECT_FALSE(stick->draging);
    EXPECT_EQ(stick->DirX(), 0);
    Press({100, 200});
    Hold({110, 200});
    // The offset is zero again. Normalising it would divide zero by zero, so the stick must give 0
    // here and not NaN.
    Hold({100, 200});
    EXPECT_EQ(stick->DirX(), 0);
    EXPECT_FALSE(std::isnan(stick->DirY()));
    Release({100, 200});
    // With a radius of zero, the 80 pixel drag has to leave the knob in the centre. This is set
    // last because the checks above need the radius of 70.
    stick->joyRadius = 0;
    Press({100, 200});
    Hold({180, 200});
    EXPECT_EQ(knob->anchoredPosition(), Vector2::zero());
    Release({180, 200});
}

// With no camera set up as in the Joystick fixture, the stick must log one error and stay unready,
// even when it is pressed directly.
TEST_F(Small, AJoystickWithoutTheCanvasCameraLogsAndStaysIdle) {
    LogCapture capture;
    auto* stick = Rect("joystick", {100, 100}, {-300, -200})->gameObject()->AddComponent<ScrollCircle>();
    Idle();
    EXPECT_FALSE(stick->_init);
    EXPECT_EQ(Errors(capture), 1);
    // The stick's centre lies at (400 - 300, 300 - 200), so this press hits it. Only the failed
    // set-up can keep it from dragging.
    Press({100, 100});
    Release({100, 100});
    EXPECT_FALSE(stick->draging);
}

// The marker hides its node when it wakes. A copy has markers of its own that wake separately, so
// a copy of a shown node must come out hidden too.
TEST_F(Small, ACloneNodeHidesItselfInTheTemplateAndEveryCopy) {
    RectTransform* tmpl = Rect("template", {10, 10});
    GameObject* node = Rect("node", {10, 10}, {}, tmpl)->gameObject();
    node->AddComponent<CloneNodeHide>();
    EXPECT_FALSE(node->activeSelf());
    node->SetActive(true);  // awake once: stays shown until the next copy
    GameObject* copy = TemplateInstantiator::Instantiate(tmpl->gameObject(), root);
    ASSERT_TRUE(copy);
    // An assertion, not an expectation, because GetChild(0) on the next line needs the child to
    // exist.
    ASSERT_EQ(copy->transform()->childCount(), 1);
    EXPECT_FALSE(copy->transform()->GetChild(0)->gameObject()->activeSelf());
}
