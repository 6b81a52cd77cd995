// The Lua input bridges: event-trigger events through the receiver's hook, 2D trigger contacts, the
// gesture listener's drags, dropdown choices and draggable items, and their silence after the Lua
// host's teardown or their own destruction.
#include <gtest/gtest.h>

#include "boot/lua_hooks.h"
#include "boot/lua_loader.h"
#include "boot/lua_manager.h"
#include "engine/log.h"
#include "engine/physics/physics2d.h"
#include "engine/ui/events/event_trigger.h"
#include "script/env.h"
#include "ui_input_fixture.h"
#include "widgets/lua_input_bridges.h"

using namespace engine;

namespace {

// Joins simulated touches with a Lua environment, so a test can bind Lua functions to a component
// and read back what they heard.
struct BridgeTest : uiinput::UIInputTest {
    void Tap(Vector2 at = {400, 300}) {
        Finger(at, TouchPhase::Began);
        Finger(at, TouchPhase::Ended);
        Lift();
    }
    // The Lua host's teardown event, as LuaManager raises it.
    static void Teardown() {
        // The local keeps its own delegate while the handlers run, and an empty event is skipped.
        if (auto dispose = LuaManager::OnLuaEvnDispose()) dispose();
    }
    // Joins the entries of the Lua global heard with commas, giving an empty string when nothing
    // was noted. A script must have created that table first.
    std::string Heard() { return env.Eval<std::string>("return table.concat(heard, ',')", "read"); }
    script::Env env;
};

}  // namespace

TEST_F(BridgeTest, EventTriggerEventsReachTheLuaHookOncePerRegistration) {
    // The hook notes id, kind and x position; x is a Lua float, hence 400.0 in the expected text.
    env.DoString(R"(
      heard = {}
      Host.UIEventReceiver.OnEventReceived = function(id, kind, data)
        heard[#heard + 1] = id .. ":" .. kind .. ":" .. tostring(data.position.x)
      end)");
    ASSERT_EQ(panel->GetComponent<EventTrigger>(), nullptr);
    // Registering twice adds two trigger entries but one receiver component, so a single tap is
    // heard twice.
    UIEventReceiver::AddListenerToEventTrigger(panel, 4);
    UIEventReceiver::AddListenerToEventTrigger(panel, 4);
    ASSERT_NE(panel->GetComponent<EventTrigger>(), nullptr);
    EXPECT_EQ(panel->GetComponents<UIEventReceiver>().size(), 1u);
    Tap();
    const std::string click = std::to_string(panel->GetInstanceID()) + ":4:400.0";
    EXPECT_EQ(Heard(), click + "," + click);

    LogCapture log;
    // Neither the unknown type nor the null target adds an entry: the count below stays at the two
    // made earlier.
    UIEventReceiver::AddListenerToEventTrigger(panel, 17);
    UIEventReceiver::AddListenerToEventTrigger(nullptr, 4);
    EXPECT_TRUE(log.Contains(LogType::Error, "unknown event type 17"));
    EXPECT_EQ(panel->GetComponent<EventTrigger>()->triggers.size(), 2u);

    // A hook that clears itself mid-event: the second entry finds no hook.
    env.DoString(R"(
      heard = {}
      Host.UIEventReceiver.OnEventReceived = function(id, kind)
        heard[#heard + 1] = "once"
        Host.LuaLoader.DeleteDelegate()
      end)");
    Tap();
    EXPECT_EQ(Heard(), "once");
    EXPECT_FALSE(UIEventReceiver::OnEventReceived);
    // Both trigger entries are still on the panel; with the hook gone, a tap reaches them without
    // reaching Lua.
    env.DoString("heard = {}");
    Tap();
    EXPECT_EQ(Heard(), "");
}

TEST_F(BridgeTest, TriggerContactsReachLuaUntilTheTeardownOrDestruction) {
    Physics2D::Attach();
    GameObject* a = GameObject::Create("a");
    auto* ca = a->AddComponent<BoxCollider2D>();
    ca->isTrigger = true;
    auto* collider = a->AddComponent<QuilCollider>();
    GameObject* b = GameObject::Create("b");
    auto* cb = b->AddComponent<BoxCollider2D>();
    env.SetGlobal("bridge", collider);
    // BandEvent takes enter, exit, stay, in that order. The two bindings use different words, so
    // the result shows which one is in force.
    env.DoString(R"(
      heard = {}
      local function note(what) return function(other) heard[#heard + 1] = what .. ":" .. other.gameObject.name end end
      bridge:BandEvent(note("enter"), note("exit"), note("stay"))
      bridge:BandEvent(note("in"), note("out"), note("here")))");
    // Counted while the collider is subscribed, so its destruction must later leave exactly one
    // fewer.
    const size_t subscribers = LuaManager::OnLuaEvnDispose().targetCount();
    // The first step delivers the enter, the second the stay, and the step after the contact ends
    // delivers the exit.
    ASSERT_TRUE(Physics2D::BeginTriggerContact(ca, cb));
    player.Step(0.02);
    player.Step(0.02);
    Physics2D::EndTriggerContact(ca, cb);
    player.Step(0.02);
    EXPECT_EQ(Heard(), "in:b,here:b,out:b") << "a second binding replaces the first";
    EXPECT_TRUE(collider->subscribed());

    env.DoString("heard = {}");
    Teardown();
    Physics2D::BeginTriggerContact(ca, cb);
    player.Step(0.02);
    EXPECT_EQ(Heard(), "");

    // Binding again after the teardown gives the destruction something to undo.
    env.DoString(R"(bridge:BandEvent(function() heard[#heard + 1] = "again" end, nil, nil))");
    Object::DestroyImmediate(collider);
    EXPECT_EQ(LuaManager::OnLuaEvnDispose().targetCount(), subscribers - 1) << "destruction gives the subscription back";
    // The contact begun after the teardown is still open, so it is ended before a fresh one
    // begins. An enter would now note "again" if the destroyed bridge still listened.
    Physics2D::EndTriggerContact(ca, cb);
    Physics2D::BeginTriggerContact(ca, cb);
    player.Step(0.02);
    EXPECT_EQ(Heard(), "");
}

TEST_F(BridgeTest, DragsArriveOnlyThroughAListenerWithDragOn) {
    auto* listener = panel->AddComponent<EngineBridge::UI::QuilUIEventListener>();
    auto* drag = panel->AddComponent<QuilDrag>();
    std::vector<std::pair<float, float>> heard;
    // Here a second binding adds to the first, unlike the collider's, so each drag is heard twice.
    drag->BindDragEvent([&](float dx, float dy) { heard.emplace_back(dx, dy); });
    drag->BindDragEvent([&](float dx, float dy) { heard.emplace_back(dx, dy); });
    EXPECT_EQ(drag->listener.get(), listener);
    // Six moves of 20 pixels carry the finger from x 360 to 480 at a constant height, so dy is 0
    // and dx is not negative.
    auto swipe = [&] {
        Finger({360, 300}, TouchPhase::Began);
        for (int i = 1; i <= 6; ++i) Finger({360.0f + 20 * i, 300}, TouchPhase::Moved);
        Finger({480, 300}, TouchPhase::Ended);
        Lift();
    };
    swipe();
    EXPECT_TRUE(heard.empty()) << "the listener's Drag switch is off";

    // The switch is read from the listener, so the drag bindings made earlier start working
    // without being made again.
    listener->Drag = true;
    swipe();
    ASSERT_FALSE(heard.empty());
    EXPECT_EQ(heard.size() % 2, 0u) << "bound twice: each drag is reported twice";
    for (auto& [dx, dy] : heard) {
        EXPECT_FLOAT_EQ(dy, 0);
        EXPECT_GE(dx, 0);
    }
    heard.clear();
    // The teardown drops both bindings though the Drag switch stays on.
    Teardown();
    swipe();
    EXPECT_TRUE(heard.empty());

    LogCapture log;
    // A binding on an object without a listener logs an error instead of failing.
    GameObject::Create("bare")->AddComponent<QuilDrag>()->BindDragEvent([](float, float) {});
    EXPECT_TRUE(log.Contains(LogType::Error, "no QuilUIEventListener"));
}

TEST_F(BridgeTest, DropdownChoicesReachTheCallbackUntilTeardown) {
    auto* dropdown = panel->AddComponent<TMP_Dropdown>();
    dropdown->AddOptions(std::vector<std::string>{"a", "b", "c"});
    // The dropdown is already on the panel, as the bridge looks for it there and logs an error
    // when there is none.
    auto* bridge = panel->AddComponent<QuilUIDropDownEventListener>();
    EXPECT_EQ(bridge->_Dropdown.get(), dropdown);
    env.SetGlobal("bridge", bridge);
    env.DoString("heard = {}; bridge:BindOnValueChange(function(i) heard[#heard + 1] = tostring(i) end)");
    // Both values differ from the one before, so both are changes. The index reaches Lua
    // zero-based, as the dropdown counts it.
    dropdown->set_value(2);
    dropdown->set_value(1);
    EXPECT_EQ(Heard(), "2,1");
    Teardown();
    // A real change, from 1 to 0, that must go unheard after the teardown.
    dropdown->set_value(0);
    EXPECT_EQ(Heard(), "2,1");
    // A fresh binding, so that the destruction, not the earlier teardown, is what silences it.
    env.DoString("bridge:BindOnValueChange(function(i) heard[#heard + 1] = 'late' end)");
    Object::DestroyImmediate(bridge);
    dropdown->set_value(2);
    EXPECT_EQ(Heard(), "2,1");

    LogCapture log;
    GameObject::Create("bare")->AddComponent<QuilUIDropDownEventListener>();
    EXPECT_TRUE(log.Contains(LogType::Error, "no TMP_Dropdown"));
}

TEST_F(BridgeTest, DraggableItemsForwardTheirEventsAndTakeClicks) {
    auto* item = panel->AddComponent<DragItem>();
    std::vector<std::string> heard;
    // The inner function copies the pointer what, because the outer parameter is gone by the time
    // an event arrives; heard is shared by reference.
    auto note = [&](const char* what) { return [&heard, what](PointerEventData*) { heard.push_back(what); }; };
    item->BindDragEvent(note("begin"), note("drag"), note("end"), note("enter"), note("exit"));
    Finger({400, 300}, TouchPhase::Began);
    Finger({430, 300}, TouchPhase::Moved);
    Finger({600, 300}, TouchPhase::Ended);
    Lift();
    // Only the first two events have a fixed place. The later ones are searched for, since the
    // number of drag events is left open.
    ASSERT_GE(heard.size(), 4u);
    EXPECT_EQ(heard.front(), "enter");
    EXPECT_EQ(heard[1], "begin");
    EXPECT_NE(std::find(heard.begin(), heard.end(), "drag"), heard.end());
    EXPECT_NE(std::find(heard.begin(), heard.end(), "end"), heard.end());

    // The first item is removed so that it cannot take the tap meant for the second. This
    // binding's fourth handler is the click, not the enter.
    Object::DestroyImmediate(item);
    auto* role = panel->AddComponent<RoleDragItem>();
    heard.clear();
    role->BindDragEvent(note("begin"), note("drag"), note("end"), note("click"));
    Tap();
    // A tap that does not move starts no drag, so the click is the only event.
    EXPECT_EQ(heard, std::vector<std::string>{"click"});
    Teardown();
    Tap();
    EXPECT_EQ(heard, std::vector<std::string>{"click"});
}
