/*
 * Drives the event system one frame at a time with made-up touches and mouse states, and compares
 * the events that reach the handlers with an exact expected sequence. RectRaycaster decides what
 * lies under the pointer from plain rectangles, so no canvas or camera is needed. The recorder
 * components append to the shared g_log, which the fixture empties for each test. A test places
 * its targets, attaches recorders, then calls Finger, Touches or Mouse, which write the input feed
 * and step the player once. A new event or a changed order within a frame therefore shows up as a
 * failed comparison.
 */
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "engine/game_object.h"
#include "engine/input/input.h"
#include "engine/log.h"
#include "engine/player.h"
#include "engine/transform.h"
#include "engine/ui/events/event_system.h"
#include "engine/ui/events/event_trigger.h"
#include "engine/ui/events/execute_events.h"
#include "engine/ui/events/input_module.h"
#include "engine/screen_fixture.h"

using namespace engine;

namespace {

using Log = std::vector<std::string>;
// Shared by the recorders of all objects, so one log shows the order of events across objects as
// well as within one. Tests that look at one phase alone clear it halfway.
Log g_log;

// Hits plain screen rectangles, each bound to an object, in the order added.
class RectRaycaster : public BaseRaycaster {
public:
    struct Target {
        Ref<GameObject> go;
        Rect rect;
        int depth;
    };
    std::vector<Target> targets;
    // Reported through sortOrderPriority. The lowest int puts this caster behind one with a set
    // priority, as the RaycastAll test does with 5.
    int priority = INT_MIN;

    void Add(GameObject* go, Rect rect, int depth = 0) { targets.push_back({Ref<GameObject>(go), rect, depth}); }
    void Raycast(PointerEventData& data, std::vector<RaycastResult>& out) override {
        for (const Target& t : targets) {
            GameObject* go = t.go.get();
            // A target may have been destroyed by a handler or at the end of a frame. Its Ref then
            // reads null and the rectangle stops being hit without being taken off the list.
            if (!go || !go->activeInHierarchy()) continue;
            Vector2 p = data.position;
            // All four edges count as inside: with a rect from 0 to 100, x = 100 is a hit and x =
            // 101 is not.
            if (p.x < t.rect.x || p.y < t.rect.y || p.x > t.rect.x + t.rect.width || p.y > t.rect.y + t.rect.height)
                continue;
            RaycastResult r;
            r.gameObject = t.go;
            r.module = Ref<BaseRaycaster>(this);
            r.depth = t.depth;
            // The number of hits already in the list, including those of other casters that share
            // it. With all else equal the lower index sorts first, so of two equal rectangles the
            // one added first is in front.
            r.index = static_cast<float>(out.size());
            r.screenPosition = p;
            out.push_back(r);
        }
    }
    Camera* eventCamera() const override { return nullptr; }
    int sortOrderPriority() const override { return priority; }
};

// Records every pointer event as "object.Event".
class Recorder : public Component,
                 public IPointerEnterHandler,
                 public IPointerExitHandler,
                 public IPointerDownHandler,
                 public IPointerUpHandler,
                 public IPointerClickHandler {
public:
    void Note(const char* what, PointerEventData& d) {
        g_log.push_back(gameObject()->name() + "." + what);
        lastPointer = d.pointerId;
    }
    void OnPointerEnter(PointerEventData& d) override { Note("Enter", d); }
    void OnPointerExit(PointerEventData& d) override { Note("Exit", d); }
    void OnPointerDown(PointerEventData& d) override {
        Note("Down", d);
        // Comes after Note, which still needs the object's name. The component goes away with its
        // object, so nothing here may touch a member after this call.
        if (destroyOnDown) Object::DestroyImmediate(gameObject());
    }
    void OnPointerUp(PointerEventData& d) override { Note("Up", d); }
    void OnPointerClick(PointerEventData& d) override { Note("Click", d); }
    bool destroyOnDown = false;
    int lastPointer = 0;
};

// Kept apart from Recorder so that a test can put click handling on one object and drag handling
// on its parent, or both on the same object.
class DragRecorder : public Component,
                     public IInitializePotentialDragHandler,
                     public IBeginDragHandler,
                     public IDragHandler,
                     public IEndDragHandler {
public:
    void Note(const char* what) { g_log.push_back(gameObject()->name() + "." + what); }
    void OnInitializePotentialDrag(PointerEventData&) override { Note("PotentialDrag"); }
    void OnBeginDrag(PointerEventData&) override { Note("BeginDrag"); }
    void OnDrag(PointerEventData&) override { Note("Drag"); }
    void OnEndDrag(PointerEventData&) override { Note("EndDrag"); }
};

class DropRecorder : public Component, public IDropHandler {
public:
    void OnDrop(PointerEventData&) override { g_log.push_back(gameObject()->name() + ".Drop"); }
};

class ScrollRecorder : public Component, public IScrollHandler {
public:
    void OnScroll(PointerEventData& d) override {
        // The cast drops any fraction, so the log text stays a whole number such as "View.Scroll
        // -3".
        g_log.push_back(gameObject()->name() + ".Scroll " + std::to_string(static_cast<int>(d.scrollDelta.y)));
    }
};

class SelectRecorder : public Component, public ISelectHandler, public IDeselectHandler {
public:
    void OnSelect(BaseEventData&) override {
        g_log.push_back(gameObject()->name() + ".Select");
        // Calls back into the event system while it is still sending this very Select, to show
        // that a nested selection is refused rather than carried out.
        if (reselect) EventSystem::current()->SetSelectedGameObject(gameObject());
    }
    void OnDeselect(BaseEventData&) override { g_log.push_back(gameObject()->name() + ".Deselect"); }
    bool reselect = false;
};

// Builds one event system with a standalone input module and one RectRaycaster. The system and
// raycaster pointers are plain borrowed pointers to components; the fixture does not delete them.
struct EventSystemTest : ::testing::Test {
    // Members are set up before the constructor body runs, so the device is in place when the body
    // adds the StandaloneInputModule.
    enginetest::PhoneDevice phone;  // before the input module wakes
    EventSystemTest() {
        // The input feed is static and outlives a test. It is reset here and again in the
        // destructor, so a held button or a touch does not leak into the next test.
        Input::Reset();
        g_log.clear();
        GameObject* root = GameObject::Create("EventSystem");
        system = root->AddComponent<EventSystem>();
        root->AddComponent<StandaloneInputModule>();
        raycaster = GameObject::Create("Raycaster")->AddComponent<RectRaycaster>();
    }
    ~EventSystemTest() override { Input::Reset(); }

    // The object itself has no size; its rectangle lives only in the raycaster. A child that
    // overlaps its parent is usually given depth 1, which puts it in front of the parent's default
    // 0.
    GameObject* Target(const std::string& name, Rect rect, GameObject* parent = nullptr, int depth = 0) {
        GameObject* go = GameObject::Create(name);
        if (parent) go->transform()->SetParent(parent->transform());
        raycaster->Add(go, rect, depth);
        return go;
    }
    // The list is the complete set of touches for one 16 ms frame. A finger that was down and is
    // missing from it counts as vanished, so tests with several fingers must repeat the ones that
    // stay.
    void Touches(std::vector<Touch> touches) {
        Input::Feed().touches = std::move(touches);
        player.Step(0.016);
    }
    // Replaces the whole touch list with this one finger, so it does not suit a test in which
    // another finger is to stay down.
    void Finger(Vector2 pos, TouchPhase phase, int id = 0) {
        Touch t;
        t.fingerId = id;
        t.position = pos;
        t.phase = phase;
        Touches({t});
    }
    // Passes the state of button 0, not an edge: a press is a call with held true after one with
    // false, and a release the reverse.
    void Mouse(Vector2 pos, bool held, float scroll = 0) {
        Input::set_mousePresent(true);
        Input::Feed().mousePosition = {pos.x, pos.y, 0};
        Input::Feed().mouseButtons[0] = held;
        Input::Feed().mouseScrollDelta = {0, scroll};
        player.Step(0.016);
    }

    Player player;
    EventSystem* system = nullptr;
    RectRaycaster* raycaster = nullptr;
};

// The two rectangles leave x from 100 to 200 empty, so a point such as (150, 50) hits neither of
// them.
const Rect kA{0, 0, 100, 100};
const Rect kB{200, 0, 100, 100};

}  // namespace

// The release goes to the object that was pressed, wherever the finger is by then; the click also
// needs the finger to be over that object. In the second row the Moved frame sends A.Exit and
// B.Enter, then the Ended frame sends A.Up and B.Exit but no click to either.
TEST_F(EventSystemTest, TapOnOneTargetClicksItAndReleaseElsewhereDoesNot) {
    struct Case {
        const char* name;
        Vector2 releaseAt;
        Log expected;
    };
    const Case cases[] = {
        {"same target", {55, 50}, {"A.Enter", "A.Down", "A.Up", "A.Click", "A.Exit"}},
        {"released on B", {250, 50}, {"A.Enter", "A.Down", "A.Exit", "B.Enter", "A.Up", "B.Exit"}},
        {"released on nothing", {150, 50}, {"A.Enter", "A.Down", "A.Exit", "A.Up"}},
    };
    GameObject* a = Target("A", kA);
    a->AddComponent<Recorder>();
    Target("B", kB)->AddComponent<Recorder>();
    system->pixelDragThreshold = 1000;  // moving between the targets is no drag here
    for (const Case& c : cases) {
        // The rows share one scene, so each starts from an empty log.
        g_log.clear();
        Finger({50, 50}, TouchPhase::Began);
        EXPECT_TRUE(system->IsPointerOverGameObject(0)) << c.name;
        Finger(c.releaseAt, TouchPhase::Moved);
        Finger(c.releaseAt, TouchPhase::Ended);
        EXPECT_EQ(g_log, c.expected) << c.name;
        // A lifted finger hovers over nothing, unlike the mouse, so the record for id 0 must not
        // report an object any more.
        EXPECT_FALSE(system->IsPointerOverGameObject(0)) << c.name;
        // A frame without touches between the rows, so that the next Began starts afresh.
        Touches({});
    }
}

// Going from 10 to 12 while the button is held does not spoil the click, as A is still under the
// pointer at the release.
TEST_F(EventSystemTest, MouseHoverPressAndClick) {
    Target("A", kA)->AddComponent<Recorder>();
    Target("B", kB)->AddComponent<Recorder>();
    Mouse({10, 10}, false);
    Mouse({10, 10}, true);
    Mouse({12, 10}, false);
    Mouse({250, 10}, false);
    Mouse({250, 10}, true);
    Mouse({20, 10}, false);  // released over A after a press on B: no click
    // In the last frame the button goes up and the pointer jumps from B to A at once. The release
    // is handled first, so B.Up stands before B.Exit and A.Enter.
    EXPECT_EQ(g_log, (Log{"A.Enter", "A.Down", "A.Up", "A.Click", "A.Exit", "B.Enter", "B.Down", "B.Up", "B.Exit",
                          "A.Enter"}));
    // The mouse keeps hovering after a release, so the pointer is still over A here.
    EXPECT_TRUE(system->IsPointerOverGameObject());
}

// The threshold is inclusive: from x = 20, a move to 29 is no drag, while 30 and 31 are. All three
// end points stay inside A, so hovering does not change and the rows differ in the drag events
// alone.
TEST_F(EventSystemTest, DragBeginsAtThePixelThreshold) {
    struct Case {
        float move;
        bool drags;
    };
    GameObject* a = Target("A", kA);
    a->AddComponent<Recorder>();
    a->AddComponent<DragRecorder>();
    for (Case c : {Case{9, false}, Case{10, true}, Case{11, true}}) {
        g_log.clear();
        Finger({20, 20}, TouchPhase::Began);
        Finger({20 + c.move, 20}, TouchPhase::Moved);
        Finger({20 + c.move, 20}, TouchPhase::Ended);
        // BeginDrag and the first Drag come in the same Moved frame. The click survives the drag
        // because one object handles both the press and the drag; EndDrag follows the click.
        Log expected = c.drags ? Log{"A.Enter", "A.Down", "A.PotentialDrag", "A.BeginDrag", "A.Drag", "A.Up", "A.Click",
                                     "A.EndDrag", "A.Exit"}
                               : Log{"A.Enter", "A.Down", "A.PotentialDrag", "A.Up", "A.Click", "A.Exit"};
        EXPECT_EQ(g_log, expected) << "moved " << c.move;
    }
}

TEST_F(EventSystemTest, DropLandsOnTheObjectUnderThePointerBeforeEndDrag) {
    GameObject* item = Target("Item", kA);
    item->AddComponent<Recorder>();
    item->AddComponent<DragRecorder>();
    GameObject* slot = Target("Slot", kB);
    // The icon covers x 220 to 230 and y 20 to 30 inside the slot. Depth 1 makes it the object hit
    // at (225, 25), although only its parent has a drop handler.
    Target("SlotIcon", {220, 20, 10, 10}, slot, 1);
    slot->AddComponent<DropRecorder>();
    Finger({50, 50}, TouchPhase::Began);
    // 70 pixels are well past the threshold, so the drag starts here, over empty space. The next
    // move carries it over the slot.
    Finger({120, 50}, TouchPhase::Moved);
    Finger({225, 25}, TouchPhase::Moved);
    // Drops the press, hover and drag events so far, leaving the order of the release frame to be
    // compared.
    g_log.clear();
    Finger({225, 25}, TouchPhase::Ended);
    // The drop bubbles from the icon to its slot; the item gets no click over another object.
    EXPECT_EQ(g_log, (Log{"Item.Up", "Slot.Drop", "Item.EndDrag"}));
}

// The cell handles the press and its parent the drag. When the drag begins on an object other than
// the pressed one, the press is ended early: Cell.Up comes between List.BeginDrag and List.Drag.
// The release then sends neither a second Up nor a click, so scrolling a list does not click its
// cells.
TEST_F(EventSystemTest, DragOnAnAncestorTakesThePressTargetsClickAway) {
    GameObject* list = Target("List", {0, 0, 300, 300});
    list->AddComponent<DragRecorder>();
    Target("Cell", kA, list, 1)->AddComponent<Recorder>();
    Finger({50, 50}, TouchPhase::Began);
    // 20 pixels down passes the threshold but stays inside the cell, so Cell.Exit waits for the
    // release.
    Finger({50, 70}, TouchPhase::Moved);
    Finger({50, 70}, TouchPhase::Ended);
    EXPECT_EQ(g_log, (Log{"Cell.Enter", "Cell.Down", "List.PotentialDrag", "List.BeginDrag", "Cell.Up", "List.Drag",
                          "List.EndDrag", "Cell.Exit"}));
}

// The label is what the raycast hits, but it has no handlers, so press and click climb to the
// button. Entering covers the whole parent chain instead of stopping at the first handler.
TEST_F(EventSystemTest, EventsBubbleToTheNearestHandlerAndEnterWalksTheChain) {
    GameObject* button = Target("Button", kA);
    button->AddComponent<Recorder>();
    GameObject* label = Target("Label", {10, 10, 20, 20}, button, 1);
    Finger({15, 15}, TouchPhase::Began);
    // Read between press and release, while the record still names its targets. The cast relies on
    // the current module being the StandaloneInputModule added by the fixture, a kind of
    // PointerInputModule.
    auto data = static_cast<PointerInputModule*>(system->currentInputModule())->GetLastPointerEventData(0);
    ASSERT_TRUE(data);
    EXPECT_EQ(data->pointerPress.get(), button);
    // The raw press is the object hit, while pointerPress is the ancestor that took the event.
    EXPECT_EQ(data->rawPointerPress.get(), label);
    EXPECT_EQ(data->pointerEnter.get(), label);
    // The label and the button: objects are counted as hovered whether or not they have a handler.
    EXPECT_EQ(data->hovered.size(), 2u);
    Finger({15, 15}, TouchPhase::Ended);
    EXPECT_EQ(g_log, (Log{"Button.Enter", "Button.Down", "Button.Up", "Button.Click", "Button.Exit"}));
    EXPECT_EQ(ExecuteEvents::GetEventHandler<IPointerClickHandler>(label), button);
    // A search that reaches the top of the chain without finding a handler gives null.
    EXPECT_EQ(ExecuteEvents::GetEventHandler<IDropHandler>(label), nullptr);
}

// At x = 150 the finger is over the panel alone, so A is left; at 250 B is entered. The panel is
// an ancestor of both, so it gets neither an Exit nor a second Enter. On the first entry the child
// is told before its parent.
TEST_F(EventSystemTest, MovingBetweenSiblingsLeavesTheirParentEntered) {
    GameObject* panel = Target("Panel", {0, 0, 300, 100});
    panel->AddComponent<Recorder>();
    Target("A", kA, panel, 1)->AddComponent<Recorder>();
    Target("B", kB, panel, 1)->AddComponent<Recorder>();
    system->pixelDragThreshold = 1000;
    Finger({50, 50}, TouchPhase::Began);
    Finger({150, 50}, TouchPhase::Moved);
    Finger({250, 50}, TouchPhase::Moved);
    EXPECT_EQ(g_log, (Log{"A.Enter", "Panel.Enter", "A.Down", "A.Exit", "B.Enter"}));
}

// The ids 3 and 7 are neither consecutive nor positions in the list, so records must be looked up
// by finger id.
TEST_F(EventSystemTest, SeveralPointersKeepTheirOwnRecords) {
    auto* a = Target("A", kA)->AddComponent<Recorder>();
    auto* b = Target("B", kB)->AddComponent<Recorder>();
    auto touch = [](int id, Vector2 p, TouchPhase ph) {
        Touch t;
        t.fingerId = id;
        t.position = p;
        t.phase = ph;
        return t;
    };
    Touches({touch(3, {50, 50}, TouchPhase::Began), touch(7, {250, 50}, TouchPhase::Began)});
    // Finger 7 ends while 3 stays down. B gets its whole release, and A's press is left alone
    // until its own finger ends a frame later.
    Touches({touch(3, {50, 50}, TouchPhase::Stationary), touch(7, {250, 50}, TouchPhase::Ended)});
    EXPECT_EQ(b->lastPointer, 7);
    Touches({touch(3, {50, 50}, TouchPhase::Ended)});
    EXPECT_EQ(a->lastPointer, 3);
    EXPECT_EQ(g_log, (Log{"A.Enter", "A.Down", "B.Enter", "B.Down", "B.Up", "B.Click", "B.Exit", "A.Up", "A.Click",
                          "A.Exit"}));
}

// The finger goes missing from the feed without an Ended phase. The press is still closed with Up
// and Exit, so A is not left looking pressed, but no click is sent. The record for id 4 is dropped
// too.
TEST_F(EventSystemTest, AVanishedTouchIsReleasedWithoutAClick) {
    Target("A", kA)->AddComponent<Recorder>();
    Finger({50, 50}, TouchPhase::Began, 4);
    Touches({});
    EXPECT_EQ(g_log, (Log{"A.Enter", "A.Down", "A.Up", "A.Exit"}));
    EXPECT_FALSE(static_cast<PointerInputModule*>(system->currentInputModule())->GetLastPointerEventData(4));
}

TEST_F(EventSystemTest, HandlerDestroyingItsObjectMidDispatch) {
    GameObject* a = Target("A", kA);
    auto* first = a->AddComponent<Recorder>();
    first->destroyOnDown = true;
    a->AddComponent<Recorder>();  // after the destroyer: never called
    // Both rectangles cover (50, 50) at depth 0. A was added to the raycaster first, so its lower
    // index puts it in front and it takes the press.
    GameObject* parent = Target("Parent", {0, 0, 300, 300});
    parent->AddComponent<Recorder>();
    a->transform()->SetParent(parent->transform());
    // Both recorders on A log Enter, then the first destroys A during Down. The second gets no
    // Down, and the event does not climb to the parent in its place.
    Finger({50, 50}, TouchPhase::Began);
    Finger({50, 52}, TouchPhase::Moved);
    Finger({50, 52}, TouchPhase::Ended);
    // The hovered object is gone: the pointer leaves everything and enters what it is over now.
    EXPECT_EQ(g_log, (Log{"A.Enter", "A.Enter", "Parent.Enter", "A.Down", "Parent.Exit", "Parent.Enter", "Parent.Exit"}));
}

// A deferred Destroy leaves the object working until the frame ends, so the next move still starts
// a drag on it. After that the log stays empty: no Drag, Up, Click or EndDrag follows, even though
// the finger goes on moving and is lifted.
TEST_F(EventSystemTest, DestroyedPressTargetGetsNothingMore) {
    GameObject* a = Target("A", kA);
    a->AddComponent<Recorder>();
    a->AddComponent<DragRecorder>();
    Finger({50, 50}, TouchPhase::Began);
    Object::Destroy(a);
    Finger({80, 50}, TouchPhase::Moved);  // destroyed at the end of this frame
    EXPECT_EQ(g_log, (Log{"A.Enter", "A.Down", "A.PotentialDrag", "A.BeginDrag", "A.Drag"}));
    g_log.clear();
    Finger({90, 50}, TouchPhase::Moved);
    Finger({90, 50}, TouchPhase::Ended);
    EXPECT_TRUE(g_log.empty());
}

TEST_F(EventSystemTest, RaycastAllSortsByModuleThenOrderThenDepthThenDistance) {
    auto* front = GameObject::Create("FrontCaster")->AddComponent<RectRaycaster>();
    front->priority = 5;
    GameObject* deep = Target("deep", kA, nullptr, 3);
    GameObject* shallow = Target("shallow", kA, nullptr, 1);
    // Not made with Target, which would add it to the fixture's raycaster as well.
    GameObject* top = GameObject::Create("top");
    front->Add(top, kA, 0);
    PointerEventData data;
    data.position = {50, 50};
    std::vector<RaycastResult> results;
    system->RaycastAll(data, results);
    ASSERT_EQ(results.size(), 3u);
    // The caster's priority outweighs depth: top has depth 0 but comes before deep with depth 3,
    // because its caster's priority is 5. Within one caster the greater depth comes first.
    EXPECT_EQ(results[0].gameObject.get(), top);
    EXPECT_EQ(results[1].gameObject.get(), deep);
    EXPECT_EQ(results[2].gameObject.get(), shallow);

    auto hit = [](int layer, int order, int depth, float distance, float index) {
        RaycastResult r;
        r.sortingLayer = layer;
        r.sortingOrder = order;
        r.depth = depth;
        r.distance = distance;
        r.index = index;
        return r;
    };
    struct Case {
        RaycastResult first, second;
    };
    // In each row the first hit wins on one key and loses on all the keys after it, so comparing
    // the keys in another order would fail. Higher layer, order and depth win, then lower distance
    // and lower index. In row three, depth 2 beats 1 despite distance 9 against 0.
    const Case cases[] = {
        {hit(1, 0, 0, 9, 9), hit(0, 9, 9, 0, 0)},
        {hit(0, 2, 0, 9, 9), hit(0, 1, 9, 0, 0)},
        {hit(0, 0, 2, 9, 9), hit(0, 0, 1, 0, 0)},
        {hit(0, 0, 0, 1, 9), hit(0, 0, 0, 2, 0)},
        {hit(0, 0, 0, 0, 1), hit(0, 0, 0, 0, 2)},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(EventSystem::RaycastComparer(c.first, c.second));
        // The swapped pair must give false, since sorting needs a strict order.
        EXPECT_FALSE(EventSystem::RaycastComparer(c.second, c.first));
    }
}

TEST_F(EventSystemTest, EventTriggerCallsTheEntriesOfTheEventType) {
    GameObject* a = Target("A", kA);
    auto* trigger = a->AddComponent<EventTrigger>();
    auto entry = [](EventTriggerType id, const char* tag) {
        EventTrigger::Entry e;
        e.eventID = id;
        // The listener runs long after this helper has returned, so it copies the tag pointer; the
        // string literals it points to live on.
        e.callback->AddListener([tag](BaseEventData* d) {
            auto* p = dynamic_cast<PointerEventData*>(d);
            // The lock succeeds only if the event data is held by a shared_ptr, so "shared" shows
            // that a listener can keep the data alive beyond the call.
            g_log.push_back(std::string(tag) + (p && p->weak_from_this().lock() ? " shared" : " ?"));
        });
        return e;
    };
    trigger->triggers = {entry(EventTriggerType::PointerClick, "click1"), entry(EventTriggerType::PointerDown, "down"),
                         entry(EventTriggerType::PointerClick, "click2"), entry(EventTriggerType::Drop, "drop")};
    Finger({50, 50}, TouchPhase::Began);
    Finger({50, 50}, TouchPhase::Ended);
    // Two entries for one event type both run, in list order, and the Drop entry stays silent.
    EXPECT_EQ(g_log, (Log{"down shared", "click1 shared", "click2 shared"}));
}

// The old object hears Deselect before the new one hears Select. B then tries to select itself
// from inside its handler; this is refused with an error, which also keeps it from calling itself
// without end, and the outer selection of B still stands.
TEST_F(EventSystemTest, SelectionSendsDeselectThenSelectAndRefusesReentry) {
    auto* a = GameObject::Create("A")->AddComponent<SelectRecorder>();
    auto* b = GameObject::Create("B")->AddComponent<SelectRecorder>();
    b->reselect = true;
    LogCapture log;
    system->SetSelectedGameObject(a->gameObject());
    system->SetSelectedGameObject(b->gameObject());
    EXPECT_EQ(g_log, (Log{"A.Select", "A.Deselect", "B.Select"}));
    EXPECT_EQ(system->currentSelectedGameObject(), b->gameObject());
    EXPECT_TRUE(log.Contains(LogType::Error, "while already selecting an object"));

    // A press on nothing selectable clears the selection.
    g_log.clear();
    // The raycaster has no targets in this test, so the press hits nothing.
    Finger({500, 500}, TouchPhase::Began);
    EXPECT_EQ(g_log, (Log{"B.Deselect"}));
    EXPECT_EQ(system->currentSelectedGameObject(), nullptr);
}

// The item in front has no scroll handler, so the event climbs to the view. A frame with zero
// scroll sends nothing, which leaves one entry for the two frames.
TEST_F(EventSystemTest, ScrollBubblesToTheScrollHandler) {
    GameObject* view = Target("View", {0, 0, 300, 300});
    view->AddComponent<ScrollRecorder>();
    Target("Item", kA, view, 1);
    Mouse({50, 50}, false, -3);
    Mouse({50, 50}, false, 0);
    EXPECT_EQ(g_log, (Log{"View.Scroll -3"}));
}

// Injection delivers its events at once: Up, Click and Exit are already logged after the second
// call, with no frame in between. Without an enabled module it returns false and logs an error.
TEST_F(EventSystemTest, InjectedPointerRunsTheTouchPath) {
    Target("A", kA)->AddComponent<Recorder>();
    EXPECT_TRUE(system->InjectPointer(11, {50, 50}, TouchPhase::Began));
    player.Step(0.016);  // an injected pointer is not a vanished touch
    EXPECT_TRUE(system->InjectPointer(11, {50, 50}, TouchPhase::Ended));
    EXPECT_EQ(g_log, (Log{"A.Enter", "A.Down", "A.Up", "A.Click", "A.Exit"}));

    system->currentInputModule()->set_enabled(false);
    LogCapture log;
    EXPECT_FALSE(system->InjectPointer(11, {50, 50}, TouchPhase::Began));
    EXPECT_TRUE(log.Contains(LogType::Error, "no enabled pointer input module"));
}

TEST_F(EventSystemTest, DeepChainsAndTouchFloods) {
    // 100k nested objects: enter, bubbling and exit walk the chain without recursion.
    GameObject* root = Target("Root", {0, 0, 1000, 1000});
    root->AddComponent<Recorder>();
    GameObject* leaf = root;
    for (int i = 0; i < 100000; ++i) {
        GameObject* child = GameObject::Create("n");
        child->transform()->SetParent(leaf->transform(), false);
        leaf = child;
    }
    // Depth 1 puts the deepest object in front of Root, so each walk starts at the far end of the
    // chain and has to climb all of it to reach the one recorder.
    raycaster->Add(leaf, {0, 0, 1000, 1000}, 1);
    Finger({5, 5}, TouchPhase::Began);
    Finger({5, 5}, TouchPhase::Ended);
    EXPECT_EQ(g_log, (Log{"Root.Enter", "Root.Down", "Root.Up", "Root.Click", "Root.Exit"}));

    // 20000 fingers with ids from -10000 to 9999 arrive as Moved, without a Began. At y = 5000
    // they are all outside the targets. After one empty frame none of the ids probed, including
    // both ends of the range, may still have a record.
    std::vector<Touch> flood(20000);
    for (int i = 0; i < 20000; ++i) {
        flood[i].fingerId = i - 10000;
        flood[i].position = {float(i % 2000), 5000};
        flood[i].phase = TouchPhase::Moved;
    }
    Touches(flood);
    Touches({});
    auto* module = static_cast<PointerInputModule*>(system->currentInputModule());
    for (int id : {-10000, -4, 0, 9999}) EXPECT_FALSE(module->GetLastPointerEventData(id)) << id;
}
