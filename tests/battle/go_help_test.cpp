// The scene, tween and flight helper API as the Lua scripts use it.
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include "battle/fly_item.h"
#include "battle/go_help.h"
#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/physics/rigidbody2d.h"
#include "engine/platform/application.h"
#include "engine/player.h"
#include "engine/tween/dotween.h"
#include "engine/type_registry.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/slider.h"
#include "engine/ui/text_mesh_pro_ugui.h"
#include "lists/scroll_helpers.h"
#include "support/ui_scene.h"

namespace {

using engine::GameObject;
using engine::Transform;
using engine::Vector3;

// Calls the static GoHelp functions on small scenes, steps a player for a set time and compares
// the outcome with values worked out from the easing curves. Tweens are global state, so the
// fixture clears them before and after each test; it also resets the application settings, which
// the address test fills. Failed searches return null, while bad numbers or a missing label,
// slider or flight component throw std::runtime_error. The scroll test brings its own UI scene
// instead of the fixture and therefore clears the tweens itself.
struct Go : ::testing::Test {
    void SetUp() override { engine::DOTween::Clear(); }
    void TearDown() override {
        engine::DOTween::Clear();
        engine::Application::Reset();
    }
    // Runs n frames of dt seconds. Tests often take one frame more than the duration needs, so
    // that rounding in the summed time cannot leave a tween just short of its end.
    void Steps(int n, double dt) {
        for (int i = 0; i < n; ++i) player.Step(dt);
    }
    engine::Player player;
};

TEST_F(Go, CountingLabelsFormatTheirNumbers) {
    GameObject* g = GameObject::Create<engine::RectTransform>("counter");
    auto* label = g->AddComponent<engine::TextMeshProUGUI>();
    // Short form: below 10,000 the number is written out with separators, from 10,000 it is cut to
    // thousands with K, and from 10,000,000 to millions with M. Digits are dropped, not rounded:
    // 9,999,999 gives 9,999K. Negative numbers are printed plain in both forms.
    struct Case {
        int value;
        const char* unit;     // TextDOValue: NumberUnit
        const char* grouped;  // TextDOValueLong: Permil2
    } cases[] = {
        {999, "999", "999"},
        {1000, "1,000", "1,000"},
        {9999, "9,999", "9,999"},
        {10000, "10K", "10,000"},
        {12345, "12K", "12,345"},
        {9999999, "9,999K", "9,999,999"},
        {10000000, "10M", "10,000,000"},
        {1234567, "1,234K", "1,234,567"},
        {2147483647, "2,147M", "2,147,483,647"},
        {-5, "-5", "-5"},
        {-1234567, "-1234567", "-1234567"},
        {0, "0", "0"},
    };
    for (const auto& c : cases) {
        // Start and end are equal and the 0.01 s duration is shorter than one frame, so a single
        // step shows the final text. The empty callback must be accepted.
        GoHelp::TextDOValue(g, "x", c.value, c.value, 0.01f, {});
        player.Step(0.02);
        EXPECT_EQ(label->text(), std::string("x") + c.unit) << c.value;
        GoHelp::TextDOValueLong(g, "", c.value, c.value, 0.01f, {});
        player.Step(0.02);
        EXPECT_EQ(label->text(), c.grouped) << c.value;
    }
    // The count runs and reports at its end.
    int done = 0;
    GoHelp::TextDOValue(g, "", 0, 12345, 1, services::CallBack<>([&] { ++done; }));
    // Eleven frames of 0.1 s pass the end of the 1 s count. The callback must have run once, not
    // again in the extra frame.
    Steps(11, 0.1);
    EXPECT_EQ(label->text(), "12K");
    EXPECT_EQ(done, 1);
    // An object without a text component is refused with an exception instead of being skipped
    // silently.
    EXPECT_THROW(GoHelp::TextDOValue(GameObject::Create("no label"), "", 0, 1, 1, {}), std::runtime_error);
}

TEST_F(Go, DeepFindOrder) {
    // root ── a ── a1 (named "x")
    //      │    └─ a2
    //      └─ x
    GameObject* root = GameObject::Create("x");
    auto child = [](GameObject* parent, const char* name) {
        GameObject* g = GameObject::Create(name);
        g->transform()->SetParent(parent->transform());
        return g;
    };
    GameObject* a = child(root, "a");
    GameObject* deep = child(a, "x");
    child(a, "a2")->AddComponent<engine::Rigidbody2D>();
    child(root, "x")->AddComponent<engine::Rigidbody2D>();
    // The root gets a body too, which separates the two type searches: DeepFindType passes over
    // the start, DeepFindTypes includes it.
    root->AddComponent<engine::Rigidbody2D>();
    // The first child's subtree is searched before the next child; the start is never tested.
    EXPECT_EQ(GoHelp::DeepFind(root->transform(), "x"), deep->transform());
    EXPECT_EQ(GoHelp::DeepFind(root->transform(), "none"), nullptr);
    EXPECT_EQ(GoHelp::DeepFind(nullptr, "x"), nullptr);
    const engine::TypeInfo* body = engine::TypeOf<engine::Rigidbody2D>();
    // Depth first: a2 lies under the first child and is therefore found before the second child,
    // which also has a body.
    EXPECT_EQ(GoHelp::DeepFindType(root->transform(), body)->gameObject()->name(), "a2");
    std::vector<Transform*> found;
    // Appends matches to the caller's vector, parents before children: the root, then a2, then the
    // second child.
    GoHelp::DeepFindTypes(root->transform(), body, found);
    ASSERT_EQ(found.size(), 3u);
    EXPECT_EQ(found[0], root->transform());
    EXPECT_EQ(found[1]->gameObject()->name(), "a2");
    // Deep chains do not exhaust the stack.
    GameObject* tip = root;
    for (int i = 0; i < 5000; ++i) tip = child(tip, "link");
    // Only the last link is renamed, so the search has to go down all 5000 levels to find it.
    tip->set_name("tip");
    EXPECT_EQ(GoHelp::DeepFind(root->transform(), "tip"), tip->transform());
}

TEST_F(Go, CardCombineMovesLeftForIndexOne) {
    for (int index : {1, 0, 2}) {
        GameObject* g = GameObject::Create("card");
        int done = 0;
        // Index 1 moves the card left; 0 and 2 both move it right. The card ends at the world
        // position (7, 8, 9) either way.
        auto side = GoHelp::DoCombinesCardMove(g->transform(), index, 7, 8, 9, services::CallBack<>([&] { ++done; }), false);
        ASSERT_NE(side, nullptr);
        Steps(2, 0.1);
        // Half way: the sideways leg is linear, the upward one InCubic.
        EXPECT_NEAR(g->transform()->localPosition().x, index == 1 ? -150 : 150, 1e-3f) << index;
        // InCubic has covered 0.5^3 = 0.125 of the 150 units at half time, which is 18.75, while
        // the linear sideways leg has already done half its way.
        EXPECT_NEAR(g->transform()->localPosition().y, 150 * 0.125f, 1e-3f);
        // These five frames cover the rest of the sideways move and the final leg to the target,
        // after which the callback has run once.
        Steps(5, 0.1);
        EXPECT_EQ(g->transform()->position(), (Vector3{7, 8, 9}));
        EXPECT_EQ(done, 1);
    }
}

TEST_F(Go, RotationTurnsThroughEveryAngle) {
    GameObject* g = GameObject::Create<engine::RectTransform>("dial");
    GoHelp::RotationDO(g, -90, 1, {});
    Steps(5, 0.1);
    // Euler angles are read back in the range 0 to 360, so -45 appears as 315 and the final -90 as
    // 270.
    EXPECT_NEAR(g->transform()->rotation().eulerAngles().z, 315, 1e-2f);  // -45 half way (InOutQuart is symmetric)
    Steps(6, 0.1);
    EXPECT_NEAR(g->transform()->rotation().eulerAngles().z, 270, 1e-2f);
    // A quaternion of all zeros or with NaN is no rotation. It is refused before it reaches the
    // transform, which the unchanged 270 afterwards confirms.
    EXPECT_THROW(GoHelp::SetRotation(g->transform(), 0, 0, 0, 0), std::runtime_error);
    EXPECT_THROW(GoHelp::SetRotation(g->transform(), NAN, 0, 0, 1), std::runtime_error);
    EXPECT_NEAR(g->transform()->rotation().eulerAngles().z, 270, 1e-2f);
}

TEST_F(Go, SliderFollowsItsTween) {
    // The slider sits on a child: the first one found under the object is driven.
    GameObject* bar = GameObject::Create<engine::RectTransform>("bar");
    GameObject* child = GameObject::Create<engine::RectTransform>("fill");
    child->transform()->SetParent(bar->transform(), false);
    auto* slider = child->AddComponent<engine::Slider>();
    // The range has to be widened first, so that the tweened values from 2 to 10 fit into it.
    slider->set_maxValue(10);
    std::vector<float> changes;
    slider->onValueChanged = std::make_shared<engine::Slider::SliderEvent>();
    slider->onValueChanged->AddListener(Delegate<void(float)>([&](float v) { changes.push_back(v); }));
    int done = 0;
    GoHelp::SliderDOValue(bar, 2, 10, 1, services::CallBack<>([&] { ++done; }));
    Steps(5, 0.1);
    // OutQuad at half time gives 1 - 0.5^2 = 0.75, so the value is 2 + 8 * 0.75 = 8.
    EXPECT_NEAR(slider->value(), 2 + 8 * 0.75f, 1e-3f);  // the default ease (OutQuad) half way
    EXPECT_EQ(done, 0);
    Steps(6, 0.1);
    EXPECT_FLOAT_EQ(slider->value(), 10);
    EXPECT_EQ(done, 1);
    EXPECT_FALSE(changes.empty());
    // No time: the end value at the next frame.
    GoHelp::SliderDOValue(bar, 10, 4, 0, {});
    player.Step(0.1);
    EXPECT_FLOAT_EQ(slider->value(), 4);

    // Bad input fails before any tween exists and leaves the value.
    const int before = engine::DOTween::TotalPlayingTweens();
    EXPECT_THROW(GoHelp::SliderDOValue(bar, NAN, 1, 1, {}), std::runtime_error);
    EXPECT_THROW(GoHelp::SliderDOValue(bar, 0, INFINITY, 1, {}), std::runtime_error);
    EXPECT_THROW(GoHelp::SliderDOValue(GameObject::Create("no slider"), 0, 1, 1, {}), std::runtime_error);
    EXPECT_THROW(GoHelp::SliderDOValue(nullptr, 0, 1, 1, {}), std::runtime_error);
    EXPECT_EQ(engine::DOTween::TotalPlayingTweens(), before);
    player.Step(0.1);
    EXPECT_FLOAT_EQ(slider->value(), 4);

    // A slider destroyed while its tween runs ends the tween without its callback.
    GoHelp::SliderDOValue(bar, 0, 10, 1, services::CallBack<>([&] { ++done; }));
    player.Step(0.1);
    // Destroys only the slider component; the bar and its child stay. The running tween has to
    // notice this by itself.
    engine::Object::Destroy(slider);
    Steps(12, 0.1);
    // Still 1 from the first run: the interrupted tween must not report completion although its
    // full second has passed.
    EXPECT_EQ(done, 1);
    EXPECT_EQ(engine::DOTween::TotalPlayingTweens(), 0);
    // The bar exists but has no slider left below it, so the search fails as for any object
    // without one.
    EXPECT_THROW(GoHelp::SliderDOValue(bar, 0, 1, 1, {}), std::runtime_error);
}

// The helper finds the scroll view through a navigator component that has to be awake; without one
// it throws. The call takes only the item and a time, not the view.
TEST(GoScroll, NavigatorBringsTheItemIntoView) {
    engine::DOTween::Clear();
    testui::UiScene ui;
    engine::RectTransform* item = ui.Rect("Item", {100, 100});
    // No navigator has woken yet.
    EXPECT_THROW(GoHelp::MoveScrollViewToTarget(item, 0.2f), std::runtime_error);

    engine::RectTransform* root = ui.Rect("Nav", {500, 500});
    auto* scroll = root->gameObject()->AddComponent<engine::ScrollRect>();
    // With clamping on and inertia off, only the helper moves the content, so the end position can
    // be calculated exactly.
    scroll->movementType = engine::ScrollRect::MovementType::Clamped;
    scroll->inertia = false;
    engine::RectTransform* viewport = ui.Rect("Viewport", {500, 500}, {}, root);
    // Content 1000 wide in a viewport of 500 leaves 500 units to scroll, so 100 units equal 0.2 of
    // the normalized position.
    engine::RectTransform* content = ui.Rect("_Content", {1000, 500}, {}, viewport);
    scroll->set_viewport(viewport);
    scroll->set_content(content);
    root->gameObject()->AddComponent<ScrollViewNevigation>();
    ui.Idle();
    scroll->set_horizontalNormalizedPosition(0.5f);
    const float y = scroll->verticalNormalizedPosition();
    // The item hangs from the viewport, not the content, so its offset stays the same while the
    // content scrolls.
    item->SetParent(viewport, false);
    item->set_anchoredPosition({100, 0});
    GoHelp::MoveScrollViewToTarget(item, 0.2f);
    ui.Idle(10);
    // The item lies 100 to the right of the centre: 0.5 + 100 / 500 = 0.7.
    EXPECT_NEAR(scroll->horizontalNormalizedPosition(), 0.7f, 1e-3f);
    EXPECT_FLOAT_EQ(scroll->verticalNormalizedPosition(), y);  // the content is as high as the viewport

    // A time that is not a number moves at once; nothing becomes NaN.
    item->set_anchoredPosition({-400, 0});
    {
        engine::LogCapture log;
        GoHelp::MoveScrollViewToTarget(item, NAN);
        ui.Idle(2);
    }
    // From 0.7 the item at -400 asks for 0.7 - 400 / 500 = -0.1, which is clamped to 0.
    EXPECT_NEAR(scroll->horizontalNormalizedPosition(), 0, 1e-3f);

    // A content no wider than its viewport, or of no size at all, keeps its place (no division by zero).
    for (engine::Vector2 size : {engine::Vector2{500, 500}, engine::Vector2{0, 0}}) {
        content->set_sizeDelta(size);
        ui.Idle();
        const engine::Vector2 before = scroll->normalizedPosition();
        GoHelp::MoveScrollViewToTarget(item, 0.1f);
        ui.Idle(5);
        EXPECT_EQ(scroll->normalizedPosition(), before);
        EXPECT_TRUE(std::isfinite(scroll->normalizedPosition().x));
    }

    // A destroyed item, then a destroyed navigator (each held, so only its destroyed flag is read).
    GameObject* gone = GameObject::Create<engine::RectTransform>("gone");
    auto* goneRect = static_cast<engine::RectTransform*>(gone->transform());
    // Keeps the memory of the destroyed transform alive; without this reference goneRect would
    // dangle and the call itself would be undefined behaviour.
    const auto keepItem = goneRect->shared_from_this();
    engine::Object::DestroyImmediate(gone);
    EXPECT_THROW(GoHelp::MoveScrollViewToTarget(goneRect, 0.2f), std::runtime_error);
    engine::Object::DestroyImmediate(root->gameObject());
    EXPECT_THROW(GoHelp::MoveScrollViewToTarget(item, 0.2f), std::runtime_error);
    engine::DOTween::Clear();
}

TEST_F(Go, FlightsEndWhereTheyAim) {
    GameObject* from = GameObject::Create("from");
    GameObject* to = GameObject::Create("to");
    to->transform()->set_position({10, 4, 0});
    int done = 0;
    GoHelp::UIFly(from->transform(), to->transform(), 1, 3, 8, {0, 1, 0}, services::CallBack<>([&] { ++done; }));
    Steps(11, 0.1);
    Vector3 p = from->transform()->position();
    EXPECT_NEAR(p.x, 10, 1e-3f);
    EXPECT_NEAR(p.y, 4, 1e-3f);
    EXPECT_EQ(done, 1);
    // An empty list of items is accepted and does nothing.
    GoHelp::UIBoomFly(from->transform(), to->transform(), {}, 1, 1, 1, {}, 1);  // nothing to fly
    GameObject* coin = GameObject::Create("coin");
    auto* fly = coin->AddComponent<FlyItem>();
    GoHelp::UIBoomPosFly({}, {3, 4, 5}, {coin->transform()}, 0, 0, 0, {}, 2);
    // The flight is two-dimensional: the z value 5 of the aim is dropped.
    EXPECT_EQ(fly->target, (engine::Vector2{3, 4}));
    EXPECT_EQ(fly->scale, 2);
    // Items fly from the last; a missing component fails after the later ones are set.
    GameObject* plain = GameObject::Create("plain");
    // The list is worked from its end, so coin gets its new target before plain, which has no
    // FlyItem, throws. A caller that catches the error must expect some items to be changed
    // already.
    EXPECT_THROW(GoHelp::UIBoomPosFly({}, {9, 9, 0}, {plain->transform(), coin->transform()}, 0, 0, 0, {}, 1), std::runtime_error);
    EXPECT_EQ(fly->target, (engine::Vector2{9, 9}));
}

TEST_F(Go, IpOfTheLastWirelessOrEthernetAddress) {
    struct Case {
        const char* interfaces;
        const char* expected;
    } cases[] = {
        {R"([{"name": "wlan0", "type": "Wireless80211", "state": "Up", "addresses": ["192.168.1.4", "fe80::1"]},
             {"name": "eth0", "type": "Ethernet", "state": "Up", "addresses": ["10.0.0.2", "2001:db8::7"]},
             {"name": "lo", "type": "Loopback", "state": "Up", "addresses": ["127.0.0.1"]},
             {"name": "eth1", "type": "Ethernet", "state": "Down", "addresses": ["10.9.9.9"]}])",
         "2001:db8::7"},
        {R"([{"name": "rmnet0", "type": "Wwanpp", "state": "Up", "addresses": ["100.64.0.5"]}])", ""},
        {"[]", ""},
    };
    // The winner is the last address of the last interface that is up and either wireless or
    // Ethernet. In the first case eth0 comes after wlan0 and wins with its second entry; the
    // loopback and the eth1 that is down are passed over. A mobile connection does not count, and
    // no match gives an empty string.
    for (const auto& c : cases) {
        engine::Application::settings().extra["networkInterfaces"] = engine::Json::parse(c.interfaces);
        EXPECT_EQ(GoHelp::GetIp(), c.expected);
    }
}

TEST_F(Go, ObjectsAndComponents) {
    GameObject* parent = GameObject::Create("parent");
    // Offset and scale make the parent's space differ from world space, so the zero position and
    // unit scale of the new child show that they are set locally.
    parent->transform()->set_position({5, 0, 0});
    parent->transform()->set_localScale({2, 2, 2});
    GameObject* g = GoHelp::CreateGo("made", parent->transform());
    EXPECT_EQ(g->transform()->parent(), parent->transform());
    EXPECT_EQ(g->transform()->localPosition(), (Vector3{0, 0, 0}));
    EXPECT_EQ(g->transform()->localScale(), (Vector3{1, 1, 1}));
    const engine::TypeInfo* body = engine::TypeOf<engine::Rigidbody2D>();
    EXPECT_EQ(GoHelp::GetComponent(g, body), nullptr);
    // Adds the component when it is absent and returns the present one otherwise, so the second
    // call must give the same pointer. Plain GetComponent returned null without adding anything.
    engine::Component* added = GoHelp::MustGetComponent(g, body);
    EXPECT_EQ(GoHelp::MustGetComponent(g, body), added);
    GoHelp::SetVector(g, 1, 2);
    EXPECT_EQ(g->GetComponent<engine::Rigidbody2D>()->velocity(), (engine::Vector2{1, 2}));
    EXPECT_EQ(GoHelp::FindComponent(parent, "made", body), added);
    EXPECT_EQ(GoHelp::FindComponent(parent, "none", body), nullptr);
    // The layer is applied to the children as well, not just to the object passed in.
    GoHelp::SetLayer(parent, 5);
    EXPECT_EQ(g->layer(), 5);
    // Placing an object under its own child would close a loop in the hierarchy, so the call is
    // refused.
    EXPECT_THROW(GoHelp::SetParent(parent->transform(), g->transform(), true), std::runtime_error);
    GoHelp::DestroyAllChild(nullptr);
    GameObject* ui = GameObject::Create<engine::RectTransform>("ui");
    GoHelp::ResetAnchors(ui->transform());
    EXPECT_EQ(static_cast<engine::RectTransform*>(ui->transform())->anchoredPosition(), (engine::Vector2{0.5f, 0.5f}));
    GoHelp::ShowDebugger(true);
    GoHelp::ShowDebugger(false);
    GameObject* debugger = nullptr;
    // Switching the debugger off keeps the object and only deactivates it. It is looked up among
    // the scene's root objects, which include inactive ones.
    for (GameObject* r : player.activeScene()->GetRootGameObjects())
        if (r->name() == "debugger") debugger = r;
    ASSERT_NE(debugger, nullptr);
    EXPECT_FALSE(debugger->activeSelf());
}

}  // namespace
