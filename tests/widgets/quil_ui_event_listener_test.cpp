/*
 * Drives QuilUIEventListener with hand-made pointer calls and simulated frames, and compares the
 * gestures it raises with an expected list. A press starts with OnPointerDown, is polled while the
 * player steps, and is judged again at the up and click calls, so both the pointer offset and the
 * number of frames decide the outcome. Subscribers and template-stored calls write to one shared
 * list, which tests clear between presses. Other tests cover passing gestures to ancestors, shared
 * settings, disabling, destruction and events stored in templates.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/player.h"
#include "engine/reflection/object_template.h"
#include "engine/type_registry.h"
#include "widgets/quil_ui_event_listener.h"

using namespace engine;
using EngineBridge::UI::QuilUIEventListener;
using EngineBridge::UI::QuilUIEventListenerSettingAsset;

namespace {

using Trace = std::vector<std::string>;
// Lives outside the fixture because relays created from a template have no pointer to the running
// test.
Trace g_heard;

// A template-stored call target.
class GestureTestRelay : public Component {
public:
    void Heard(GameObject* go, PointerEventData* data) {
        // The receiving relay comes first and the object that raised the gesture second, so one
        // entry shows both ends of a stored call.
        g_heard.push_back(name() + " heard " + (go ? go->name() : "?") + (data ? "" : " without data"));
    }
};
// Templates name the component and its method as strings, so both have to be registered under
// exactly the names used in the JSON.
ENGINE_REGISTER_TYPE(GestureTestRelay, "GestureTestRelay") {
    type.Base<Component>().Method("Heard", &GestureTestRelay::Heard);
}

struct Gestures : ::testing::Test {
    Player player;
    PointerEventData data;

    // The list outlives the fixture; without this, entries of one test would show up in the next
    // one's comparison.
    void TearDown() override { g_heard.clear(); }

    // A listener with every gesture on, recording "<tag>.<gesture>" (and the origin when it differs).
    QuilUIEventListener* Make(const std::string& name, Transform* parent = nullptr, bool allOn = true) {
        GameObject* go = GameObject::Create(name);
        if (parent) go->transform()->SetParent(parent, false);
        auto* l = go->AddComponent<QuilUIEventListener>();
        // Click is not in this list because it is on from the start, which is why tests that want
        // it passed on switch it off themselves.
        if (allOn) l->LongPress = l->Down = l->Up = l->Over = l->Out = l->Drag = l->Swing = true;
        Record(l, name);
        return l;
    }
    static void Record(QuilUIEventListener* l, const std::string& tag) {
        auto add = [&](const QuilUIEventListener::EventPtr& ev, const std::string& gesture) {
            // The tag and gesture are copied into the subscriber, since it is called long after
            // the references given to this helper have ended.
            ev->AddListener([tag, gesture](GameObject* go, PointerEventData*) {
                g_heard.push_back(tag + "." + gesture + (go && go->name() != tag ? " from " + go->name() : ""));
            });
        };
        add(l->onEventClick(), "click");
        add(l->onEventLongPress(), "long");
        add(l->onEventDown(), "down");
        add(l->onEventUp(), "up");
        add(l->onEventOver(), "over");
        add(l->onEventOut(), "out");
        add(l->onEventDrag(), "drag");
        add(l->onEventSwing(), "swing");
    }
    // Sixty-fourths of a second are exact in binary, so a press can land precisely on a limit and
    // show whether the comparison is strict. The distance limits are left at their defaults.
    static std::shared_ptr<QuilUIEventListenerSettingAsset> Exact() {
        // Ticks of exactly 1/64 s, so press lengths are exact multiples of 15.625 ms.
        auto s = New<QuilUIEventListenerSettingAsset>();
        s->FPS = 64;
        s->ClickTimeThreshold = 62.5f;       // 4 ticks
        s->LongPressTimeThreshold = 125.0f;  // 8 ticks
        s->SwingTimeThreshold = 93.75f;      // 6 ticks
        return s;
    }
    void Frames(int n, double dt) {
        for (int i = 0; i < n; ++i) player.Step(dt);
    }
    void Press(QuilUIEventListener* l, Vector2 at = {100, 100}) {
        // Both positions start equal, so a press has zero offset until MoveBy changes it. No frame
        // passes here, so nothing is polled yet.
        data.pressPosition = data.position = at;
        l->OnPointerDown(data);
    }
    // The offset counts from the press and does not add up over calls: {60, 0} followed by {0, 0}
    // puts the pointer back where it was pressed.
    void MoveBy(Vector2 offset) { data.position = data.pressPosition + offset; }
    // The engine's up, then its click on the same element.
    void Release(QuilUIEventListener* l) {
        l->OnPointerUp(data);
        l->OnPointerClick(data);
    }
};

struct Segment {
    Vector2 offset;  // where the pointer is, from the press position
    int frames;      // frames held there
};
struct GestureCase {
    const char* name;
    // Segments run in order within one press. Zero frames means the pointer moves after the last
    // poll, so just the release sees the new offset.
    std::vector<Segment> path;
    Trace heard;
};

}  // namespace

// Default settings, frames of 20 ms (the 1/60 s wait passes every frame).
TEST_F(Gestures, PressesWithDefaultSettings) {
    // At 20 ms a frame, 5 frames are 100 ms and under the 150 ms click limit, 8 are 160 ms and
    // over it, and 13 are 260 ms and past the 200 ms long-press limit. Beyond 50 px each polled
    // frame gives one drag, and dragging goes on after the pointer returns: 1 frame at 60 px and 8
    // at home make 9 drags. In the last case the 200 ms pass while the pointer is 55 px away,
    // which uses up the long-press test for that press.
    const GestureCase cases[] = {
        {"short still press clicks", {{{10, 0}, 5}}, {"l.down", "l.up", "l.click"}},
        {"160 ms is too long for a click", {{{10, 0}, 8}}, {"l.down", "l.up"}},
        {"held still: one long press, no click", {{{0, 0}, 13}}, {"l.down", "l.long", "l.up"}},
        {"moved 60: drag every tick, no click", {{{0, 0}, 1}, {{60, 0}, 4}},
         {"l.down", "l.drag", "l.drag", "l.drag", "l.drag", "l.up"}},
        {"quick and far: swing after up", {{{0, 0}, 1}, {{90, 0}, 4}},
         {"l.down", "l.drag", "l.drag", "l.drag", "l.drag", "l.up", "l.swing"}},
        {"a drag stays a drag when it comes back", {{{60, 0}, 1}, {{0, 0}, 8}},
         {"l.down", "l.drag", "l.drag", "l.drag", "l.drag", "l.drag", "l.drag", "l.drag", "l.drag", "l.drag", "l.up"}},
        {"moved when the long-press time passes: none even back home", {{{55, 0}, 11}, {{0, 0}, 2}},
         {"l.down", "l.drag", "l.drag", "l.drag", "l.drag", "l.drag", "l.drag", "l.drag", "l.drag", "l.drag", "l.drag",
          "l.drag", "l.drag", "l.drag", "l.up"}},
    };
    // One listener serves all the cases, so a press that left state behind would also spoil the
    // case after it.
    auto* l = Make("l");
    player.Step(0.02);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        g_heard.clear();
        Press(l);
        for (const auto& s : c.path) {
            MoveBy(s.offset);
            Frames(s.frames, 0.02);
        }
        Release(l);
        EXPECT_EQ(g_heard, c.heard);
    }
}

TEST_F(Gestures, ThresholdsAreStrict) {
    // A tick is 15.625 ms. Four ticks are 62.5 ms, equal to the click limit, so no click; eight
    // are 125 ms, equal to the long-press limit, so a ninth is needed. Five ticks, 78.125 ms,
    // still swing, while six reach the 93.75 ms limit and do not. Distances behave alike: 50 px is
    // too far for a click or long press but too near for a drag, and 80 px is too near for a
    // swing.
    const GestureCase cases[] = {
        {"4 ticks is too long for a click", {{{0, 0}, 4}}, {"l.down", "l.up"}},
        {"3 ticks clicks", {{{0, 0}, 3}}, {"l.down", "l.up", "l.click"}},
        {"49 px still clicks", {{{49, 0}, 1}}, {"l.down", "l.up", "l.click"}},
        {"exactly 50 px: neither click nor drag", {{{50, 0}, 1}}, {"l.down", "l.up"}},
        {"51 px drags", {{{51, 0}, 1}}, {"l.down", "l.drag", "l.up"}},
        {"exactly 8 ticks: not yet a long press", {{{0, 0}, 8}}, {"l.down", "l.up"}},
        {"9 ticks: long press", {{{0, 0}, 9}}, {"l.down", "l.long", "l.up"}},
        {"exactly 50 px at the long-press test: none", {{{0, 0}, 8}, {{0, 50}, 1}}, {"l.down", "l.up"}},
        {"exactly 80 px is no swing", {{{0, 0}, 4}, {{80, 0}, 0}}, {"l.down", "l.up"}},
        {"81 px in 5 ticks swings", {{{0, 0}, 4}, {{81, 0}, 1}}, {"l.down", "l.drag", "l.up", "l.swing"}},
        {"exactly 6 ticks is too long for a swing", {{{0, 0}, 5}, {{81, 0}, 1}}, {"l.down", "l.drag", "l.up"}},
    };
    auto setting = Exact();
    auto* l = Make("l");
    // The setting is assigned before the first step, and a listener that already has one keeps it
    // instead of taking the shared default.
    l->Setting = Ref<QuilUIEventListenerSettingAsset>(setting);
    player.Step(1.0 / 64);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        g_heard.clear();
        Press(l);
        for (const auto& s : c.path) {
            MoveBy(s.offset);
            Frames(s.frames, 1.0 / 64);
        }
        Release(l);
        EXPECT_EQ(g_heard, c.heard);
    }
}

TEST_F(Gestures, SwitchedOffGesturesGoToTheNearestAncestorThatHasThemOn) {
    auto* top = Make("top");
    auto* mid = Make("mid", top->transform(), false);
    auto* child = Make("child", mid->transform(), false);
    mid->Click = false;
    child->Click = false;
    child->Drag = true;
    top->Drag = false;
    player.Step(0.02);
    EXPECT_EQ(child->parentEventListener(), mid);
    // The search starts above the given transform, so mid's own listener is not returned for mid.
    EXPECT_EQ(QuilUIEventListener::getParentEventListener(mid->transform()), top);
    EXPECT_EQ(QuilUIEventListener::getParentEventListener(top->transform()), nullptr);

    Press(child);
    MoveBy({60, 0});
    Frames(1, 0.02);
    // Bringing the pointer home lets the release count as a click although a drag was raised:
    // distance is judged where the pointer is at the release.
    data.position = data.pressPosition;
    Release(child);
    child->OnPointerEnter(data);
    // Drag is the child's own; the rest passes mid (all off) to top, carrying the child's object.
    EXPECT_EQ(g_heard, (Trace{"top.down from child", "child.drag", "top.up from child", "top.click from child",
                              "top.over from child"}));

    // Nobody on the chain has drag on now: the gesture is dropped.
    g_heard.clear();
    child->Drag = false;
    child->passEventDrag(child->parentEventListener(), child->gameObject(), &data);
    EXPECT_TRUE(g_heard.empty());

    // A destroyed link ends the chain quietly, even with an ancestor that has the gesture on.
    LogCapture log;
    // This removes the component and leaves its object in place. The child still holds the link to
    // it and does not search again for top.
    Object::DestroyImmediate(mid);
    child->OnPointerEnter(data);
    EXPECT_TRUE(g_heard.empty());
    EXPECT_TRUE(log.Entries().empty());
}

TEST_F(Gestures, AnAncestorWithTheSwitchOnButNoEventEndsTheChain) {
    auto* top = Make("top");
    auto* mid = Make("mid", top->transform(), false);
    auto* child = Make("child", mid->transform(), false);
    child->Click = false;
    player.Step(0.02);
    // Click is still on for mid, and the switch alone decides where the chain stops. With no event
    // there, nothing is raised, and top is not tried either.
    mid->set_onEventClick(nullptr);
    child->passEventClick(mid, child->gameObject(), &data);
    EXPECT_TRUE(g_heard.empty());
}

TEST_F(Gestures, ALoopOfParentsEndsWithAnError) {
    auto* a = Make("a", nullptr, false);
    auto* b = Make("b", nullptr, false);
    // Click is on by default, and either listener having it on would end the chain there before
    // the loop could show.
    a->Click = b->Click = false;
    player.Step(0.02);
    a->set_parentEventListener(b);
    b->set_parentEventListener(a);
    LogCapture log;
    // The call goes from b to a and back to b with no switch on, so without loop detection it
    // would never return.
    a->passEventClick(b, a->gameObject(), &data);
    EXPECT_TRUE(log.Contains(LogType::Error, "form a loop"));
    EXPECT_TRUE(g_heard.empty());
}

TEST_F(Gestures, TimeScaleDoesNotMoveTheThresholds) {
    auto* l = Make("l");
    player.Step(0.02);
    // Thirteen frames are 260 ms of real time but 13 ms at this scale. A scaled clock would make
    // this a click instead of a long press.
    player.set_timeScale(0.05f);
    Press(l);
    Frames(13, 0.02);
    player.set_timeScale(0);
    Frames(1, 0.02);
    Release(l);
    EXPECT_EQ(g_heard, (Trace{"l.down", "l.long", "l.up"}));
}

TEST_F(Gestures, ListenersWithoutSettingsShareTheDefault) {
    auto* a = Make("a");
    auto* b = Make("b");
    auto* own = Make("own");
    auto mine = Exact();
    own->Setting = Ref<QuilUIEventListenerSettingAsset>(mine);
    player.Step(0.02);
    auto shared = QuilUIEventListenerSettingAsset::Default();
    EXPECT_EQ(a->Setting.get(), shared.get());
    EXPECT_EQ(b->Setting.get(), shared.get());
    EXPECT_EQ(own->Setting.get(), mine.get());
    EXPECT_EQ(shared->ClickTimeThreshold, 150);
    EXPECT_EQ(shared->LongPressTimeThreshold, 200);
    EXPECT_EQ(shared->SwingDistanceThreshold, 80);

    // Destroyed, it is made again with the defaults.
    shared->ClickTimeThreshold = 1;
    // The local shared pointer keeps the memory alive, so a non-null check is not enough for
    // Default(): it has to notice the destroyed state, or the changed limit of 1 would come back
    // instead of 150.
    Object::DestroyImmediate(shared.get());
    auto fresh = QuilUIEventListenerSettingAsset::Default();
    EXPECT_NE(fresh.get(), nullptr);
    EXPECT_FALSE(fresh->IsDestroyed());
    EXPECT_EQ(fresh->ClickTimeThreshold, 150);
}

TEST_F(Gestures, ARateAtOrBelowZeroPollsAtSixty) {
    // Taken literally, 0 would give an endless wait between polls and -5 a negative one. With the
    // 1/60 s fallback, 20 ms frames are each polled and the long press arrives.
    for (float fps : {0.0f, -5.0f}) {
        SCOPED_TRACE(fps);
        auto s = New<QuilUIEventListenerSettingAsset>();
        s->FPS = fps;
        auto* l = Make("l");
        l->Setting = Ref<QuilUIEventListenerSettingAsset>(s);
        player.Step(0.02);
        g_heard.clear();
        Press(l);
        Frames(13, 0.02);
        Release(l);
        EXPECT_EQ(g_heard, (Trace{"l.down", "l.long", "l.up"}));
        Object::DestroyImmediate(l->gameObject());
    }
}

TEST_F(Gestures, DisableEndsThePressAndReEnablingPollsOnce) {
    auto* l = Make("l");
    player.Step(0.02);
    Press(l);
    Frames(2, 0.02);
    // The press is 40 ms old here. If it survived the disable, the 12 frames after enabling would
    // take it past 200 ms and raise a long press.
    l->set_enabled(false);
    Frames(2, 0.02);
    l->set_enabled(true);
    Frames(12, 0.02);
    EXPECT_EQ(g_heard, (Trace{"l.down"}));  // no long press: the press ended without an up

    // Nothing polls a disabled listener, even when a press reaches it.
    l->set_enabled(false);
    g_heard.clear();
    Press(l);
    MoveBy({60, 0});
    Frames(2, 0.02);
    EXPECT_EQ(g_heard, (Trace{"l.down"}));
    // Closes the press that began while disabled; the entries it adds are wiped before the next
    // comparison.
    l->OnPointerUp(data);

    // Each enabling could start another polling loop. Three frames at 60 px must then give three
    // drags, while one leftover loop would double them.
    for (int i = 0; i < 3; ++i) {
        l->set_enabled(false);
        l->set_enabled(true);
    }
    l->gameObject()->SetActive(false);
    l->gameObject()->SetActive(true);
    g_heard.clear();
    Press(l);
    MoveBy({60, 0});
    Frames(3, 0.02);
    Release(l);
    EXPECT_EQ(g_heard, (Trace{"l.down", "l.drag", "l.drag", "l.drag", "l.up"}));
}

TEST_F(Gestures, RegainingFocusEndsADrag) {
    auto* l = Make("l");
    player.Step(0.02);
    Press(l);
    MoveBy({60, 0});
    Frames(2, 0.02);
    // The pointer stays 60 px away with no up call, so the three frames after this would add three
    // more drags if the press were still open.
    player.Focus(true);
    Frames(3, 0.02);
    EXPECT_EQ(g_heard, (Trace{"l.down", "l.drag", "l.drag"}));
}

TEST_F(Gestures, LongPressOnDemandAndItsEnd) {
    auto* l = Make("l");
    player.Step(0.02);
    // No frame passes in this test, so polling takes no part and the entries come from the direct
    // calls and the press alone.
    Press(l);
    l->DoLongPressAction(&data);
    l->DoLongPressAction(&data);  // once per press
    l->DoEndLongPressAction(&data);
    l->DoLongPressAction(&data);  // the end cleared the test
    MoveBy({50, 0});
    l->DoEndLongPressAction(&data);
    l->DoLongPressAction(&data);  // too far now
    l->DoLongPressAction(nullptr);
    l->DoEndLongPressAction(nullptr);
    EXPECT_EQ(g_heard, (Trace{"l.down", "l.long", "l.up", "l.long", "l.up"}));
}

TEST_F(Gestures, ASubscriberThatDestroysTheListenerEndsTheGestureSafely) {
    auto* l = Make("l");
    player.Step(0.02);
    GameObject* go = l->gameObject();
    // The recording subscriber was added first, so the up is written before this one destroys the
    // object. At 90 px and no elapsed time the release would otherwise go on to a swing.
    l->onEventUp()->AddListener([go](GameObject*, PointerEventData*) { Object::DestroyImmediate(go); });
    Press(l);
    MoveBy({90, 0});
    l->OnPointerUp(data);  // no swing after the object went
    EXPECT_EQ(g_heard, (Trace{"l.down", "l.up"}));

    auto* d = Make("d");
    player.Step(0.02);
    GameObject* dgo = d->gameObject();
    // The first poll destroys the object from inside its own drag event; polling has to stop
    // there, so the other two frames add nothing.
    d->onEventDrag()->AddListener([dgo](GameObject*, PointerEventData*) { Object::DestroyImmediate(dgo); });
    g_heard.clear();
    Press(d);
    MoveBy({60, 0});
    Frames(3, 0.02);
    EXPECT_EQ(g_heard, (Trace{"d.down", "d.drag"}));
}

TEST_F(Gestures, DestroyClearsEveryEvent) {
    auto* l = Make("l");
    player.Step(0.02);
    // Holding the event separately keeps it readable after the listener lets go of it, which shows
    // that its subscribers were removed and not just the pointer dropped.
    auto click = l->onEventClick();
    Object::DestroyImmediate(l);
    EXPECT_EQ(click->listenerCount(), 0);
    EXPECT_EQ(l->onEventClick(), nullptr);
    EXPECT_EQ(l->onEventSwing(), nullptr);
}

TEST_F(Gestures, TemplateStoredCallsReachTheirTargetAndSurviveCopies) {
    // A call without a target goes to a component on the listener's own object, while "icon" is
    // found by name among its children. The unknown target does not stop instantiation; it is
    // reported when the long press is raised.
    const char* kTree = R"({
      "name": "button",
      "components": [
        { "type": "QuilUIEventListener", "fields": { "LongPress": true,
          "m_onEventClick": { "calls": [ { "component": "GestureTestRelay", "method": "Heard" },
                                         { "target": "icon", "component": "GestureTestRelay", "method": "Heard" } ] },
          "m_onEventLongPress": { "calls": [ { "target": "missing", "method": "Heard" } ] } } },
        { "type": "GestureTestRelay" } ],
      "children": [ { "name": "icon", "components": [ { "type": "GestureTestRelay" } ] } ] })";
    auto tmpl = ObjectTemplate::Parse("button", kTree, "button.json");
    ASSERT_NE(tmpl, nullptr);
    GameObject* go = TemplateInstantiator::Instantiate(*tmpl);
    ASSERT_NE(go, nullptr);
    // The copy is taken from the live object before any step. Its own relay must answer its
    // clicks, which the doubled "(Clone)" in the expected names shows.
    GameObject* copy = TemplateInstantiator::Instantiate(go);
    ASSERT_NE(copy, nullptr);
    player.Step(0.02);
    auto* l = go->GetComponent<QuilUIEventListener>();
    auto* lc = copy->GetComponent<QuilUIEventListener>();
    ASSERT_NE(lc, nullptr);
    EXPECT_EQ(l->onEventClick()->GetPersistentEventCount(), 2);
    EXPECT_EQ(l->onEventDown()->GetPersistentEventCount(), 0);  // missing from the template: made at wake

    Press(l);
    Release(l);
    Press(lc);
    Release(lc);
    EXPECT_EQ(g_heard, (Trace{"button(Clone) heard button(Clone)", "icon heard button(Clone)",
                              "button(Clone)(Clone) heard button(Clone)(Clone)", "icon heard button(Clone)(Clone)"}));

    LogCapture log;
    l->DoLongPressAction(&data);
    EXPECT_TRUE(log.Contains(LogType::Error, "no such target"));
}

TEST_F(Gestures, MalformedStoredEventsFailTheTemplate) {
    // In turn: an event that is no object, calls that are no array, an entry that is no object, a
    // method that is absent, empty or not a string, and a target that is not a string.
    const char* bad[] = {
        R"("click")",
        R"({ "calls": "Heard" })",
        R"({ "calls": [ 7 ] })",
        R"({ "calls": [ { "component": "GestureTestRelay" } ] })",
        R"({ "calls": [ { "method": "" } ] })",
        R"({ "calls": [ { "method": 12 } ] })",
        R"({ "calls": [ { "method": "Heard", "target": ["a"] } ] })",
    };
    for (const char* value : bad) {
        SCOPED_TRACE(value);
        std::string tree = std::string(R"({ "name": "b", "components": [ { "type": "QuilUIEventListener", "fields": { "m_onEventClick": )") +
                           value + "} } ] }";
        auto tmpl = ObjectTemplate::Parse("b", tree, "b.json");
        // Parsing accepts the tree because the event's shape is checked when the field is filled,
        // so the failure belongs to instantiation.
        ASSERT_NE(tmpl, nullptr);
        // A fresh capture for each value keeps an earlier error from satisfying the check for a
        // later one.
        LogCapture log;
        EXPECT_EQ(TemplateInstantiator::Instantiate(*tmpl), nullptr);
        EXPECT_TRUE(log.Contains(LogType::Error, "m_onEventClick"));
    }
}
