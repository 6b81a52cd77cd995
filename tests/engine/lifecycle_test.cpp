/*
 * Checks when component callbacks run and in what order, from waking and starting through updates
 * to disabling, destruction and quitting. Recorder components append tagged entries to g_events,
 * and a test compares that list after an action or a Player::Step. Waking happens inside the call
 * that adds or activates, while starting and updating wait for a step. The later tests cover named
 * phases, the real-time loop and delayed destruction, which depend on the Player's own timing.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/player.h"

using namespace engine;

namespace {

std::vector<std::string> g_events;

// The tag is read when a callback runs, so Awake and OnEnable on an active object are recorded as
// "?" before a test can set it.
class Recorder : public Component {
public:
    std::string tag = "?";
    bool throwInUpdate = false;
    void Awake() override { g_events.push_back(tag + ".Awake"); }
    void OnEnable() override { g_events.push_back(tag + ".OnEnable"); }
    void Start() override { g_events.push_back(tag + ".Start"); }
    void Update() override {
        g_events.push_back(tag + ".Update");
        // Thrown after the entry is recorded, so the list still shows that the callback ran.
        if (throwInUpdate) throw std::runtime_error("boom in " + tag);
    }
    void LateUpdate() override { g_events.push_back(tag + ".LateUpdate"); }
    void OnDisable() override { g_events.push_back(tag + ".OnDisable"); }
    void OnDestroy() override { g_events.push_back(tag + ".OnDestroy"); }
};

// Clears the list before adding, so earlier entries are lost, while any Awake and OnEnable of the
// new component stay in it under "?".
Recorder* AddRecorder(GameObject* go, const std::string& tag) {
    g_events.clear();
    auto* r = go->AddComponent<Recorder>();
    r->tag = tag;
    return r;
}

struct LifecycleTest : ::testing::Test {
    void SetUp() override { g_events.clear(); }
    Player player;
};

using Events = std::vector<std::string>;

}  // namespace

TEST_F(LifecycleTest, WakeAtOnceStartBeforeFirstUpdateDestroyAtFrameEnd) {
    GameObject* go = GameObject::Create("a");
    auto* r = go->AddComponent<Recorder>();  // tag set after Awake: it reads "?"
    r->tag = "a";
    EXPECT_EQ(g_events, (Events{"?.Awake", "?.OnEnable"}));
    g_events.clear();
    player.Step(0.016);
    player.Step(0.016);
    // Start appears once, in the first frame and just before that frame's Update.
    EXPECT_EQ(g_events, (Events{"a.Start", "a.Update", "a.LateUpdate", "a.Update", "a.LateUpdate"}));

    g_events.clear();
    Object::Destroy(go);
    EXPECT_FALSE(go->IsDestroyed());  // deferred: still alive for the rest of the frame
    EXPECT_TRUE(g_events.empty());
    player.Step(0.016);
    EXPECT_EQ(g_events, (Events{"a.Update", "a.LateUpdate", "a.OnDisable", "a.OnDestroy"}));
}

TEST_F(LifecycleTest, PhasesCallComponentsInCreationOrder) {
    GameObject* b = GameObject::Create("b");
    GameObject* a = GameObject::Create("a");
    // Components are added to the two objects in turn, so the expected 1, 2, 3 can come only from
    // the components' creation order and not from grouping by object.
    auto* r1 = b->AddComponent<Recorder>();
    auto* r2 = a->AddComponent<Recorder>();
    auto* r3 = b->AddComponent<Recorder>();
    r1->tag = "1";
    r2->tag = "2";
    r3->tag = "3";
    player.Step(0.016);
    // Drops the wake and Start entries, leaving one plain frame to compare.
    g_events.clear();
    player.Step(0.016);
    EXPECT_EQ(g_events, (Events{"1.Update", "2.Update", "3.Update", "1.LateUpdate", "2.LateUpdate", "3.LateUpdate"}));
}

TEST_F(LifecycleTest, ImmediateDestroyTearsDownChildrenAndHandlesReadNone) {
    GameObject* parent = GameObject::Create("parent");
    GameObject* child = GameObject::Create("child");
    child->transform()->SetParent(parent->transform());
    GameObject* sleeper = GameObject::Create("sleeper");
    // Made inactive before it gets a component, so its recorder neither wakes nor enables.
    sleeper->SetActive(false);
    sleeper->transform()->SetParent(child->transform());
    AddRecorder(parent, "p");
    AddRecorder(child, "c");
    AddRecorder(sleeper, "s");  // never woke
    // AddRecorder cleared the list just before the last add, so an empty list shows that the
    // sleeper's recorder did not wake.
    EXPECT_TRUE(g_events.empty());

    Ref<GameObject> parentRef(parent), childRef(child);
    Ref<Recorder> recRef(sleeper->GetComponent<Recorder>());
    g_events.clear();
    Object::DestroyImmediate(parent);
    // Parents go before children. The sleeper was never enabled, so it gets OnDestroy without
    // OnDisable.
    EXPECT_EQ(g_events, (Events{"p.OnDisable", "p.OnDestroy", "c.OnDisable", "c.OnDestroy", "s.OnDestroy"}));
    EXPECT_TRUE(parentRef.IsNull());
    EXPECT_TRUE(childRef.IsNull());
    EXPECT_TRUE(recRef.IsNull());
    // A Ref to a destroyed object reads as null but still reports that it has a target.
    EXPECT_TRUE(childRef.HasTarget());
    EXPECT_TRUE(childRef == Ref<GameObject>(childRef));
    EXPECT_EQ(GameObject::Find("parent"), nullptr);
    EXPECT_TRUE(player.activeScene()->GetRootGameObjects().empty());
    player.Step(0.016);  // the graveyard is freed; nothing runs
    EXPECT_TRUE(parentRef.IsNull());
}

TEST_F(LifecycleTest, DestroyingOneComponentKeepsTheObject) {
    GameObject* go = GameObject::Create("go");
    auto* r = AddRecorder(go, "r");
    Object::Destroy(r);
    player.Step(0.016);
    EXPECT_NE(GameObject::Find("go"), nullptr);
    EXPECT_EQ(go->GetComponent<Recorder>(), nullptr);
}

TEST_F(LifecycleTest, ActivationCascadesAndDefersWakeUntilActive) {
    GameObject* parent = GameObject::Create("parent");
    parent->SetActive(false);
    GameObject* child = GameObject::Create("child");
    child->transform()->SetParent(parent->transform());
    auto* r = child->AddComponent<Recorder>();
    r->tag = "c";
    EXPECT_TRUE(g_events.empty());
    EXPECT_FALSE(child->activeInHierarchy());
    // The first activation delivers the Awake and OnEnable that were held back when the component
    // was added.
    parent->SetActive(true);
    EXPECT_EQ(g_events, (Events{"c.Awake", "c.OnEnable"}));
    g_events.clear();
    parent->SetActive(false);
    EXPECT_EQ(g_events, (Events{"c.OnDisable"}));
    player.Step(0.016);
    EXPECT_EQ(g_events, (Events{"c.OnDisable"}));  // inactive: no Start, no Update
}

TEST_F(LifecycleTest, ComponentDisabledBeforeStartStartsAtFirstEnable) {
    GameObject* go = GameObject::Create("go");
    auto* r = AddRecorder(go, "r");
    // Disabled before any frame, so Start has not run yet. The step that follows must not use it
    // up, because it is expected after the next enable.
    r->set_enabled(false);
    player.Step(0.016);
    g_events.clear();
    r->set_enabled(true);
    player.Step(0.016);
    EXPECT_EQ(g_events, (Events{"r.OnEnable", "r.Start", "r.Update", "r.LateUpdate"}));
}

TEST_F(LifecycleTest, ThrowingCallbackIsLoggedAndOthersStillRun) {
    LogCapture log;
    auto* bad = AddRecorder(GameObject::Create("bad"), "bad");
    bad->throwInUpdate = true;
    AddRecorder(GameObject::Create("good"), "good");
    // The component throws in this frame as well, so the second frame shows that it is still
    // called afterwards, including its LateUpdate.
    player.Step(0.016);
    g_events.clear();
    player.Step(0.016);
    EXPECT_EQ(g_events, (Events{"bad.Update", "good.Update", "bad.LateUpdate", "good.LateUpdate"}));
    EXPECT_TRUE(log.Contains(LogType::Exception, "boom in bad"));
}

TEST_F(LifecycleTest, FindByNameAndPathSeesOnlyActiveObjects) {
    GameObject* root = GameObject::Create("UIManager");
    GameObject* ui = GameObject::Create("DefaultUI");
    ui->transform()->SetParent(root->transform());
    GameObject* cam = GameObject::Create("UICamera");
    cam->transform()->SetParent(ui->transform());
    EXPECT_EQ(GameObject::Find("UIManager/DefaultUI/UICamera"), cam);
    EXPECT_EQ(GameObject::Find("UICamera"), cam);
    EXPECT_EQ(GameObject::Find("UIManager/Missing"), nullptr);
    // Hiding the middle object hides the camera below it from GameObject::Find, both by its name
    // and by its path.
    ui->SetActive(false);
    EXPECT_EQ(GameObject::Find("UICamera"), nullptr);
    EXPECT_EQ(GameObject::Find("UIManager/DefaultUI/UICamera"), nullptr);
    EXPECT_EQ(root->transform()->Find("DefaultUI/UICamera"), cam->transform());  // relative find includes inactive
}

TEST_F(LifecycleTest, ReparentingKeepsWorldPlacementUnlessAskedNotTo) {
    GameObject* parent = GameObject::Create("parent");
    parent->transform()->set_position({10, 0, 0});
    parent->transform()->set_localScale({2, 2, 2});
    parent->transform()->set_eulerAngles({0, 90, 0});
    GameObject* child = GameObject::Create("child");
    child->transform()->set_position({10, 0, 4});
    // The child keeps its world place and size, so its local scale has to become 0.5 to cancel the
    // parent's 2 and leave lossyScale at 1.
    child->transform()->SetParent(parent->transform());
    Vector3 p = child->transform()->position();
    EXPECT_NEAR(p.x, 10, 1e-4);
    EXPECT_NEAR(p.z, 4, 1e-4);
    EXPECT_NEAR(child->transform()->lossyScale().x, 1, 1e-4);

    GameObject* other = GameObject::Create("other");
    other->transform()->set_localPosition({1, 2, 3});
    // With false the local values stay as they are, and the world placement changes with the
    // parent instead.
    other->transform()->SetParent(parent->transform(), false);
    EXPECT_EQ(other->transform()->localPosition(), (Vector3{1, 2, 3}));
    EXPECT_EQ(parent->transform()->childCount(), 2);
    other->transform()->SetAsFirstSibling();
    EXPECT_EQ(parent->transform()->GetChild(0), other->transform());
}

TEST_F(LifecycleTest, EulerAnglesRoundTrip) {
    // Angles of 270 and 350 must come back as they are and not as -90 and -10.
    for (Vector3 e : {Vector3{30, 45, 60}, Vector3{0, 270, 0}, Vector3{10, 0, 350}}) {
        Vector3 back = Quaternion::Euler(e).eulerAngles();
        EXPECT_NEAR(back.x, e.x, 1e-3);
        EXPECT_NEAR(back.y, e.y, 1e-3);
        EXPECT_NEAR(back.z, e.z, 1e-3);
    }
}

TEST_F(LifecycleTest, QuitRunsQuitCallbacksThenDestroysEverything) {
    struct Quitter : Component {
        void OnApplicationQuit() override { g_events.push_back("quit"); }
        void OnDestroy() override { g_events.push_back("destroy"); }
    };
    GameObject::Create("q")->AddComponent<Quitter>();
    player.Step(0.016);
    // Both callbacks run inside Quit, with no further step, and the quit callback comes while the
    // object still exists.
    player.Quit();
    EXPECT_EQ(g_events, (Events{"quit", "destroy"}));
    EXPECT_TRUE(player.hasQuit());
}

namespace {

TEST_F(LifecycleTest, NamedPhasesRunInStepOrderAndNewOnesSlotIn) {
    std::vector<std::string> order;
    // The hooks run after this loop has ended, so each one captures its own copy of the name. An
    // id of 0 would mean that the hook was refused.
    for (const std::string& name : player.PhaseNames())
        EXPECT_NE(player.AddPhaseHook(name, [&order, name] { order.push_back(name); }), 0) << name;
    const std::vector<std::string> expected = {
        "FixedUpdate", "Physics", "FixedRoutines", "Input", "Start", "Update", "Routines", "Tweens", "LateUpdate",
        "CanvasRebuild", "Audio", "PreRender", "GUI", "EndOfFrameRoutines", "EndOfFrame"};
    EXPECT_EQ(player.PhaseNames(), expected);
    player.Step(0.02);  // one fixed step due
    EXPECT_EQ(order, expected);

    // The second argument names the phase that the new one follows. A name already taken and an
    // unknown anchor are both refused.
    ASSERT_TRUE(player.AddPhase("Mixer", Phase::Audio));
    EXPECT_FALSE(player.AddPhase("Mixer", Phase::GUI));
    EXPECT_FALSE(player.AddPhase("Echo", "NoSuchPhase"));
    EXPECT_EQ(player.AddPhaseHook("NoSuchPhase", [] {}), 0);
    int mixed = 0;
    int id = player.AddPhaseHook("Mixer", [&] {
        // Only the original phases write to order, so "Audio" as its last entry shows that Mixer
        // runs after Audio and before PreRender.
        EXPECT_EQ(order.back(), "Audio");
        ++mixed;
    });
    order.clear();
    player.Step(0.001);  // no fixed step due
    EXPECT_EQ(mixed, 1);
    // The three phases ahead of Input belong to the fixed step, so they are absent from a frame in
    // which none is due.
    EXPECT_EQ(order.front(), "Input");
    player.RemovePhaseHook(id);
    player.Step(0.001);
    EXPECT_EQ(mixed, 1);
}

}  // namespace

// The real-time loop asks for its frame time before each pause, so a setting changed by a script
// takes effect on the next frame; a time of zero or less (or not a number) means no pause.
TEST(RealtimeLoop, AsksForTheFrameTimeEachFrame) {
    Player player;
    int frames = 0, asked = 0;
    // The condition passes for 0, 1 and 2 and fails on 3, giving three frames. Each asks once for
    // its time and gets -1, not-a-number and 0 in turn.
    player.RunRealtime([&] { return frames++ < 3; }, [&] {
        ++asked;
        return asked == 1 ? -1.0 : asked == 2 ? std::nan("") : 0.0;
    });
    EXPECT_EQ(player.frameCount(), 3);
    EXPECT_EQ(asked, 3);
}

// A destroy with a delay waits for that much scaled game time, then happens at the end of a frame.
TEST_F(LifecycleTest, DelayedDestroyWaitsForScaledTime) {
    GameObject* later = GameObject::Create("later");
    GameObject* now = GameObject::Create("now");
    Ref<GameObject> laterRef(later), nowRef(now);
    // Scaled time reaches 0.2, stays there during the frame at scale 0, then goes to 0.4 and 0.6,
    // so the object goes in the last of these steps.
    Object::Destroy(later, 0.5f);
    Object::Destroy(now, std::nanf(""));  // not a delay: the ordinary end-of-frame destroy
    player.Step(0.2);
    EXPECT_TRUE(laterRef);
    EXPECT_FALSE(nowRef);
    player.set_timeScale(0);
    player.Step(1);
    EXPECT_TRUE(laterRef) << "a time scale of 0 holds it";
    player.set_timeScale(1);
    player.Step(0.2);
    EXPECT_TRUE(laterRef);
    player.Step(0.2);
    EXPECT_FALSE(laterRef);
    // An object destroyed before its time is simply gone; the pending entry does no harm.
    GameObject* gone = GameObject::Create("gone");
    Object::Destroy(gone, 1);
    Object::DestroyImmediate(gone);
    player.Step(2);
}
