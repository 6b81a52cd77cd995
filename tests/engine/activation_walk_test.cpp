// Hiding and showing objects as their component lists change under them: every live component is
// told, in order, and none that is gone (freed at a frame's end) is touched again.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/player.h"
#include "engine/type_registry.h"

using namespace engine;

namespace {

// Shared by all callbacks in these tests. Toggle clears it first; a test that switches activity
// itself must clear it before the part it checks.
std::vector<std::string> g_calls;

class Flip : public Component {
public:
    std::string label;
    void OnEnable() override { g_calls.push_back(label + "+"); }
    void OnDisable() override { g_calls.push_back(label + "-"); }
};

class FlipTransform : public Transform {
public:
    void OnEnable() override { g_calls.push_back("T+"); }
    void OnDisable() override { g_calls.push_back("T-"); }
};
ENGINE_REGISTER_TYPE(FlipTransform, "Test.FlipTransform") { type.Base<Transform>(); }

// The label is set only after AddComponent returns, so a callback made while the component is
// being added is recorded with an empty label. Toggle's clear drops such entries.
Flip* AddFlip(GameObject* go, const std::string& label) {
    auto* f = go->AddComponent<Flip>();
    f->label = label;
    return f;
}

using Calls = std::vector<std::string>;

// The whole disabling walk comes before the enabling one, so components b and c give b-, c-, b+,
// c+ and not pairs.
Calls Toggle(GameObject* go) {
    g_calls.clear();
    go->SetActive(false);
    go->SetActive(true);
    return g_calls;
}

struct ActivationWalkTest : ::testing::Test {
    Player player;
};

}  // namespace

TEST_F(ActivationWalkTest, EveryLiveComponentIsToldAsTheListGrowsAndShrinks) {
    GameObject* go = GameObject::Create("go");
    EXPECT_EQ(Toggle(go), Calls{});
    Flip* a = AddFlip(go, "a");
    EXPECT_EQ(Toggle(go), (Calls{"a-", "a+"}));

    // Removed ones are freed at the frame's end, and their memory goes to new objects; the walks
    // must not reach them afterwards.
    Object::Destroy(a);
    // Destroy only queues the component; this step ends the frame and frees it.
    player.Step(0.016);
    AddFlip(GameObject::Create("other"), "x");
    EXPECT_EQ(Toggle(go), Calls{});

    Flip* b = AddFlip(go, "b");
    Flip* c = AddFlip(go, "c");
    Flip* d = AddFlip(go, "d");
    EXPECT_EQ(Toggle(go), (Calls{"b-", "c-", "d-", "b+", "c+", "d+"}));
    // Removing the first two of three leaves the last one to be found at a new place in the list.
    Object::Destroy(b);
    Object::Destroy(c);
    player.Step(0.016);
    EXPECT_EQ(Toggle(go), (Calls{"d-", "d+"}));
    Object::Destroy(d);
    player.Step(0.016);
    AddFlip(GameObject::Create("another"), "y");
    EXPECT_EQ(Toggle(go), Calls{});
    AddFlip(go, "e");
    EXPECT_EQ(Toggle(go), (Calls{"e-", "e+"}));
}

TEST_F(ActivationWalkTest, AComponentRemovedByACallbackIsSkippedInTheSameWalk) {
    GameObject* go = GameObject::Create("go");
    struct Remover : Component {
        Component* victim = nullptr;
        void OnDisable() override {
            g_calls.push_back("r-");
            // Destroys another component of the same object while the disabling walk is still
            // under way. In the second round victim is null and the call has nothing to destroy.
            Object::DestroyImmediate(victim);
        }
    };
    auto* r = go->AddComponent<Remover>();
    r->victim = AddFlip(go, "v");
    g_calls.clear();
    go->SetActive(false);
    // r- is recorded first, then DestroyImmediate disables the victim, which gives v-. The walk
    // must then pass over it, or v- would appear twice.
    EXPECT_EQ(g_calls, (Calls{"r-", "v-"})) << "the victim is disabled as it is destroyed, once";
    player.Step(0.016);
    // The victim is gone, so the pointer is cleared before the next SetActive(false) runs the
    // callback again.
    r->victim = nullptr;
    g_calls.clear();
    go->SetActive(true);
    go->SetActive(false);
    EXPECT_EQ(g_calls, (Calls{"r-"}));
}

TEST_F(ActivationWalkTest, AReplacedTransformIsNotReachedAfterItIsFreed) {
    GameObject* go = GameObject::Create("go");
    AddFlip(go, "a");
    // An object has one transform, so adding a derived one replaces the one it was created with.
    // The step below frees the old one.
    auto* t = go->AddComponent<FlipTransform>();
    ASSERT_TRUE(t);
    EXPECT_EQ(go->transform(), t);
    player.Step(0.016);
    // T comes before a although it was added later: the new transform takes the first place in the
    // walk.
    EXPECT_EQ(Toggle(go), (Calls{"T-", "a-", "T+", "a+"}));
}

TEST_F(ActivationWalkTest, HandlesOutliveTheirObjectsAndReadNone) {
    Ref<GameObject> kept;
    Ref<Component> part;
    {
        GameObject* go = GameObject::Create("go");
        kept = go;
        part = Ref<Component>(AddFlip(go, "a"));
        Object::Destroy(go);
    }
    EXPECT_TRUE(kept) << "destroying waits for the frame's end";
    player.Step(0.016);
    EXPECT_FALSE(kept);
    EXPECT_FALSE(part);
    // HasTarget stays true after the object is gone, while the handle itself tests false, so the
    // two checks are not interchangeable.
    EXPECT_TRUE(kept.HasTarget());
    // New objects reuse freed slots only once no handle refers to them.
    for (int i = 0; i < 64; ++i) AddFlip(GameObject::Create("more"), "m");
    EXPECT_FALSE(kept);
    EXPECT_FALSE(part);
}
