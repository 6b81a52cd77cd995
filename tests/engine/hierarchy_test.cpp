/*
 * Builds small object trees, changes them through their transforms and compares the result with an
 * independent expectation: plain vectors of children, lists of expected events, or a matrix
 * composed from the root. The fixture owns a Player, whose active scene receives the objects, and
 * a LogCapture for errors that a test provokes. Watcher components append to the shared g_events,
 * so a test that reads it has to clear it just before the action it measures. Player::Step is
 * called only where a frame has to pass, for instance to advance routines or to free destroyed
 * objects.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/player.h"
#include "engine/type_registry.h"

using namespace engine;

namespace {

// A transform subclass of the kind a UI layer adds.
class BoxTransform : public Transform {
public:
    float width = 0;
};
// Related to BoxTransform only through Transform, so neither can stand in for the other; the test
// of a refused second transform depends on that.
class OtherTransform : public Transform {};

// The registered base mirrors the C++ base. TypeOf for this type is handed to GameObject::Create,
// which accepts transform types only.
ENGINE_REGISTER_TYPE(BoxTransform, "Test.BoxTransform") {
    type.Base<Transform>().Field("width", &BoxTransform::width);
}
ENGINE_REGISTER_TYPE(OtherTransform, "Test.OtherTransform") { type.Base<Transform>(); }

// One list for all watchers, so it shows the order of calls across objects and not just within
// one.
std::vector<std::string> g_events;

// Each entry is the object's name plus a suffix, such as "I.Parent" for the object I, so a single
// list tells who was notified, of what and when.
class Watcher : public Component {
public:
    void OnBeforeTransformParentChanged() override { g_events.push_back(name() + ".BeforeParent"); }
    void OnTransformParentChanged() override { g_events.push_back(name() + ".Parent"); }
    void OnTransformChildrenChanged() override { g_events.push_back(name() + ".Children"); }
};

// gtest builds a new fixture for each test, so no tree or captured message carries over. Members
// are destroyed in reverse order: log goes before player, and messages from the player's own
// teardown are not captured.
struct HierarchyTest : ::testing::Test {
    Player player;
    LogCapture log;

    // The object is created as a root and attached afterwards, at the end of the parent's child
    // list. Passing false keeps the local placement instead of the world one, so a new child
    // starts at its parent's origin wherever the parent is.
    GameObject* Make(const std::string& name, Transform* parent = nullptr) {
        GameObject* g = GameObject::Create(name);
        if (parent) g->transform()->SetParent(parent, false);
        return g;
    }
    // Reads the children by index, so a comparison with the result checks order as well as
    // membership.
    static std::vector<std::string> Names(Transform* t) {
        std::vector<std::string> out;
        for (int i = 0; i < t->childCount(); ++i) out.push_back(t->GetChild(i)->name());
        return out;
    }
};

// Random detaches, moves and re-parentings against a plain model of two ordered child lists and the
// scene roots: every child's index and every list's order must match after each step.
TEST_F(HierarchyTest, SiblingOrderAndIndicesFollowEveryChange) {
    GameObject* a = Make("A");
    GameObject* b = Make("B");
    // model[p] mirrors the children of parents[p]. Each branch below applies the same change to
    // the engine's tree and to this model.
    std::vector<std::vector<GameObject*>> model(2);
    Transform* parents[2] = {a->transform(), b->transform()};
    // The fixed seed gives the same sequence in every run, so the step number in a failure message
    // leads back to the same operation.
    std::mt19937 rng(7);
    int made = 0;
    auto check = [&](int step) {
        for (int p = 0; p < 2; ++p) {
            // The counts are compared first, and a mismatch leaves the lambda, so GetChild below
            // is asked only for indices that exist.
            ASSERT_EQ(parents[p]->childCount(), static_cast<int>(model[p].size())) << "step " << step;
            for (size_t i = 0; i < model[p].size(); ++i) {
                ASSERT_EQ(parents[p]->GetChild(static_cast<int>(i)), model[p][i]->transform()) << "step " << step;
                // The child's own idea of its index is checked apart from the parent's list,
                // because a removal or insertion has to update both.
                ASSERT_EQ(model[p][i]->transform()->GetSiblingIndex(), static_cast<int>(i)) << "step " << step;
            }
        }
    };
    for (int step = 0; step < 3000; ++step) {
        int p = static_cast<int>(rng() % 2);
        auto& list = model[p];
        int op = static_cast<int>(rng() % 5);
        // Lists shorter than four always grow, so the other branches have a child to pick and
        // rng() % list.size() never divides by zero.
        if (list.size() < 4 || op == 0) {
            list.push_back(Make(std::to_string(made++), parents[p]));
        } else if (op == 1) {  // destroy
            size_t i = rng() % list.size();
            // The child has to leave its parent's list at once, since check runs in this same step
            // with no frame in between.
            Object::DestroyImmediate(list[i]);
            list.erase(list.begin() + static_cast<long>(i));
        } else if (op == 2) {  // move within
            size_t i = rng() % list.size();
            // With 5 children this is rng() % 7 - 1, so -1 to 5, while the valid indices are 0 to
            // 4.
            int to = static_cast<int>(rng() % (list.size() + 2)) - 1;  // out of range too: clamped
            GameObject* g = list[i];
            g->transform()->SetSiblingIndex(to);
            // The erase comes before the clamp, which must use the shortened size. With 5 children
            // and to = 5, four remain and g is inserted at 4, the end; with to = -1 it goes to 0.
            list.erase(list.begin() + static_cast<long>(i));
            list.insert(list.begin() + std::clamp(to, 0, static_cast<int>(list.size())), g);
        } else if (op == 3) {  // to the other parent's end
            size_t i = rng() % list.size();
            GameObject* g = list[i];
            g->transform()->SetParent(parents[1 - p]);
            list.erase(list.begin() + static_cast<long>(i));
            model[1 - p].push_back(g);
        } else {  // first or last
            size_t i = rng() % list.size();
            GameObject* g = list[i];
            list.erase(list.begin() + static_cast<long>(i));
            if (rng() % 2) {
                g->transform()->SetAsFirstSibling();
                list.insert(list.begin(), g);
            } else {
                g->transform()->SetAsLastSibling();
                list.push_back(g);
            }
        }
        check(step);
        // A failed ASSERT inside check returns only from the lambda. Without this test the loop
        // would go on from a state that no longer matches the model.
        if (HasFatalFailure()) return;
    }
    // Roots keep their order too when one between them goes.
    GameObject* c = Make("C");
    // A takes its remaining children with it. The roots were A, B, C, so C's index drops from 2 to
    // 1.
    Object::DestroyImmediate(a);
    auto roots = player.activeScene()->GetRootGameObjects();
    ASSERT_EQ(roots.size(), 2u);
    EXPECT_EQ(roots[0], b);
    EXPECT_EQ(roots[1], c);
    EXPECT_EQ(c->transform()->GetSiblingIndex(), 1);
    c->transform()->SetAsFirstSibling();
    EXPECT_EQ(c->transform()->GetSiblingIndex(), 0);
    EXPECT_EQ(b->transform()->GetSiblingIndex(), 1);
}

// The expected lists fix the order of a move: the moved object and its descendants before it, the
// same objects after it, then the old parent and last the new one. A root has no parent to notify,
// so moves to or from the root have one Children event fewer.
TEST_F(HierarchyTest, ChangesNotifyTheObjectsConcerned) {
    GameObject* left = Make("L");
    GameObject* right = Make("R");
    GameObject* item = Make("I", left->transform());
    GameObject* leaf = Make("F", item->transform());
    GameObject* other = Make("O", left->transform());
    // Every object gets a watcher so that silence is tested too: an object absent from an expected
    // list was not notified.
    for (GameObject* g : {left, right, item, leaf, other}) g->AddComponent<Watcher>();
    struct Case {
        const char* what;
        std::function<void()> act;
        std::vector<std::string> events;
    };
    std::vector<Case> cases = {
        {"re-parent", [&] { item->transform()->SetParent(right->transform()); },
         {"I.BeforeParent", "F.BeforeParent", "I.Parent", "F.Parent", "L.Children", "R.Children"}},
        {"same parent again", [&] { item->transform()->SetParent(right->transform()); }, {}},
        {"to the root", [&] { item->transform()->SetParent(nullptr); },
         {"I.BeforeParent", "F.BeforeParent", "I.Parent", "F.Parent", "R.Children"}},
        {"sibling index", [&] { other->transform()->SetAsFirstSibling(); }, {}},  // it is alone: no change
        {"back under L", [&] { item->transform()->SetParent(left->transform()); },
         {"I.BeforeParent", "F.BeforeParent", "I.Parent", "F.Parent", "L.Children"}},
        {"moved first", [&] { item->transform()->SetSiblingIndex(0); }, {"L.Children"}},
        {"deactivated", [&] { other->SetActive(false); }, {"L.Children"}},
        {"inactive again", [&] { other->SetActive(false); }, {}},
        {"activated", [&] { other->SetActive(true); }, {"L.Children"}},
        {"child destroyed", [&] { Object::DestroyImmediate(leaf); }, {"I.Children"}},
        {"parent destroyed", [&] { Object::DestroyImmediate(left); }, {}},
    };
    for (auto& c : cases) {
        g_events.clear();
        c.act();
        EXPECT_EQ(g_events, c.events) << c.what;
    }
}

TEST_F(HierarchyTest, AHookThatDestroysTheMovingObjectStopsTheMove) {
    struct Destroyer : Component {
        // Destroys its own object while SetParent is still running, so the move has to check after
        // the hook whether there is still something to attach.
        void OnBeforeTransformParentChanged() override { Object::DestroyImmediate(gameObject()); }
    };
    GameObject* parent = Make("P");
    GameObject* item = Make("I");
    // The Ref turns false once its target is destroyed, which lets the test ask about the item
    // after the call.
    Ref<GameObject> held(item);
    item->AddComponent<Destroyer>();
    item->transform()->SetParent(parent->transform());
    EXPECT_FALSE(held);
    // A dead item linked into the parent after the hook would show up here as a child count of 1.
    EXPECT_EQ(parent->transform()->childCount(), 0);
}

TEST_F(HierarchyTest, TransformTypeChosenWhenTheObjectIsMade) {
    GameObject* boxed = GameObject::Create("Boxed", *TypeOf<BoxTransform>());
    ASSERT_TRUE(boxed);
    // transform() returns the base type, so the cast is what proves that a real BoxTransform was
    // made.
    auto* box = dynamic_cast<BoxTransform*>(boxed->transform());
    ASSERT_TRUE(box);
    // The transform is itself a component and comes first in the list, so a new object has one
    // component and not zero.
    EXPECT_EQ(boxed->components().front().get(), box);
    EXPECT_EQ(boxed->GetComponent<Transform>(), box);
    EXPECT_EQ(boxed->components().size(), 1u);
    // Asking again for the transform's type or a base gives the transform back.
    EXPECT_EQ(boxed->AddComponent<BoxTransform>(), box);
    EXPECT_EQ(boxed->AddComponent<Transform>(), box);
    EXPECT_EQ(boxed->components().size(), 1u);
    // A transform of an unrelated type is refused.
    EXPECT_EQ(boxed->AddComponent<OtherTransform>(), nullptr);
    EXPECT_TRUE(log.Contains(LogType::Error, "already has a transform"));
    EXPECT_EQ(GameObject::Create<BoxTransform>("Typed")->transform()->GetTypeInfo(), TypeOf<BoxTransform>());
    // A type that is no transform makes Create return null and log an error; it does not fall back
    // to a plain transform.
    EXPECT_EQ(GameObject::Create("Bad", *TypeOf<Component>()), nullptr);
    EXPECT_TRUE(log.Contains(LogType::Error, "is not a transform type"));
}

// A plain Transform gives way to a subclass, unlike the BoxTransform above, which refuses an
// unrelated one. The newcomer has to take over the parent, the sibling index, the children, the
// local placement and the first place among the components.
TEST_F(HierarchyTest, AddedTransformSubclassTakesOverThePlainTransform) {
    GameObject* parent = Make("P");
    // Siblings on both sides make index 1 a place that neither appending nor prepending the new
    // transform would give.
    Make("First", parent->transform());
    GameObject* go = Make("Go", parent->transform());
    Make("Last", parent->transform());
    GameObject* kid = Make("Kid", go->transform());
    auto* w = go->AddComponent<Watcher>();
    go->transform()->set_localPosition({1, 2, 3});
    // AddComponent below destroys this transform, so it is watched through a Ref, and
    // go->transform() is asked again afterwards.
    Ref<Transform> plain(go->transform());
    auto* box = go->AddComponent<BoxTransform>();
    ASSERT_TRUE(box);
    EXPECT_FALSE(plain) << "the plain transform is gone";
    EXPECT_EQ(go->transform(), box);
    EXPECT_EQ(go->components().front().get(), box);
    EXPECT_EQ(go->components().size(), 2u);
    // The watcher was added while the plain transform was in place, so a pointer it had kept from
    // then would fail here.
    EXPECT_EQ(w->transform(), box);
    EXPECT_EQ(box->parent(), parent->transform());
    EXPECT_EQ(box->GetSiblingIndex(), 1);
    EXPECT_EQ(parent->transform()->GetChild(1), box);
    // The link is checked from both ends, kid to parent and parent to kid, because the swap has to
    // rewrite each of them.
    EXPECT_EQ(kid->transform()->parent(), box);
    EXPECT_EQ(box->GetChild(0), kid->transform());
    EXPECT_EQ(box->localPosition(), Vector3(1, 2, 3));
    player.Step(0.016);  // the old transform is freed at the frame's end; the tree stays whole
    EXPECT_EQ(Names(parent->transform()), (std::vector<std::string>{"First", "Go", "Last"}));
    EXPECT_EQ(kid->transform()->root(), parent->transform());
}

// Destroying a parent of many children and hiding a tree whose objects run routines, with the
// hosts' routines stopped and the others untouched.
TEST_F(HierarchyTest, WideTreesTearDownAndDeactivateWholly) {
    struct Runner : Component {
        int steps = 0;
        // The loop never ends by itself, so a count that stops rising means the routine was
        // stopped from outside.
        Routine Loop() {
            for (;;) {
                ++steps;
                co_await NextFrame{};
            }
        }
    };
    GameObject* root = Make("Root");
    std::vector<Runner*> runners;
    for (int i = 0; i < 2000; ++i) {
        auto* r = Make("c", root->transform())->AddComponent<Runner>();
        // StartCoroutine runs the body up to its first co_await at once, so steps is already 1
        // here, and each frame that resumes the routine adds one.
        r->StartCoroutine(r->Loop());
        runners.push_back(r);
    }
    auto* outside = Make("Outside")->AddComponent<Runner>();
    RoutineHandle kept = outside->StartCoroutine(outside->Loop());
    player.Step(0.016);
    // Hiding the root stops the routines of all 2000 children. They stay at 2, one from the start
    // and one from the first frame, while the outside runner goes on to 3 in the next frame.
    root->SetActive(false);
    player.Step(0.016);
    EXPECT_TRUE(std::all_of(runners.begin(), runners.end(), [](Runner* r) { return r->steps == 2; }));
    EXPECT_EQ(outside->steps, 3);
    Object::DestroyImmediate(root);
    // The handle belongs to the object outside the destroyed tree, so tearing down the others must
    // leave its routine running.
    EXPECT_TRUE(kept.IsRunning());
    player.Step(0.016);
    EXPECT_EQ(outside->steps, 4);
    EXPECT_EQ(player.activeScene()->GetRootGameObjects().size(), 1u);
}

}  // namespace

namespace {

// A chain far deeper than the call stack could follow by recursion.
TEST_F(HierarchyTest, DeepChainsAreWalkedWithoutRecursion) {
    // Only the deepest object carries this component, so finding it from the root means passing
    // through the whole chain.
    struct Leaf : Component {};
    constexpr int kDepth = 100000;
    GameObject* root = Make("root");
    GameObject* last = root;
    for (int i = 1; i < kDepth; ++i) {
        // The last pass has i = 99999, which together with the root makes 100000 objects. Only
        // that object is named "leaf", so Find by that name has a single match.
        GameObject* g = GameObject::Create(i + 1 == kDepth ? "leaf" : "n");
        g->transform()->SetParent(last->transform(), false);
        last = g;
    }
    last->AddComponent<Leaf>();
    // Only the two ends are offset, so the world position is their sum: (1, 0, 0) + (0, 2, 0) =
    // (1, 2, 0).
    last->transform()->set_localPosition({1, 0, 0});
    root->transform()->set_localPosition({0, 2, 0});
    EXPECT_EQ(last->transform()->position(), Vector3(1, 2, 0));
    EXPECT_EQ(last->transform()->lossyScale(), Vector3(1, 1, 1));
    EXPECT_TRUE(root->GetComponentInChildren<Leaf>());
    EXPECT_EQ(GameObject::Find("leaf"), last);
    root->SetActive(false);
    EXPECT_FALSE(last->activeInHierarchy());
    EXPECT_FALSE(root->GetComponentInChildren<Leaf>());
    // The search skips inactive objects by default, as the check above shows; passing true
    // includes them.
    EXPECT_EQ(root->GetComponentsInChildren<Leaf>(true).size(), 1u);
    root->SetActive(true);
    EXPECT_TRUE(last->activeInHierarchy());
    Ref<GameObject> leaf(last);
    // The handle to the far end proves that the teardown reached the bottom of the chain and not
    // just the root.
    Object::DestroyImmediate(root);
    EXPECT_FALSE(leaf);
    player.Step(0.016);
    EXPECT_TRUE(player.activeScene()->GetRootGameObjects().empty());
}

}  // namespace

namespace {
// The world matrix by composing local placements from the root, as a fresh walk does.
Matrix4x4 WalkFromRoot(const Transform* t) {
    // Filled from t upwards, so the root ends up at the back. t must not be null, or chain.back()
    // would have no element to return.
    std::vector<const Transform*> chain;
    for (; t; t = t->parent()) chain.push_back(t);
    Matrix4x4 m = Matrix4x4::TRS(chain.back()->localPosition(), chain.back()->localRotation(), chain.back()->localScale());
    // Starts at the root's child and multiplies parent by child on the way down, so a, b, c give
    // (A * B) * C. The grouping matters because the results are compared without a tolerance.
    for (auto it = chain.rbegin() + 1; it != chain.rend(); ++it)
        m = m * Matrix4x4::TRS((*it)->localPosition(), (*it)->localRotation(), (*it)->localScale());
    return m;
}

// Reads its object's world position as it is destroyed.
class PositionOnDestroy : public Component {
public:
    // Has to point at a variable that is still alive when the object is destroyed, since OnDestroy
    // writes through it.
    Vector3* out = nullptr;
    void OnDestroy() override { *out = transform()->position(); }
};
}  // namespace

// World placements are kept between reads; every kind of change must show in the next read.
TEST_F(HierarchyTest, WorldPlacementsFollowEveryChangeAboveThem) {
    // The three form one chain and the reads are made on c, so the changes come from one or two
    // levels above the reader.
    GameObject* a = Make("a");
    GameObject* b = Make("b", a->transform());
    GameObject* c = Make("c", b->transform());
    Transform* ct = c->transform();
    // Compares c's kept matrix and its inverse with a fresh walk, element by element and exactly,
    // and its directions with its rotation.
    auto same = [&](const char* step) {
        Matrix4x4 want = WalkFromRoot(ct), got = ct->localToWorldMatrix();
        Matrix4x4 wantInverse = want.inverse(), gotInverse = ct->worldToLocalMatrix();
        for (int r = 0; r < 4; ++r)
            for (int k = 0; k < 4; ++k) {
                EXPECT_EQ(got(r, k), want(r, k)) << step;
                EXPECT_EQ(gotInverse(r, k), wantInverse(r, k)) << step;
            }
        EXPECT_EQ(ct->forward(), ct->rotation() * Vector3::forward()) << step;
        EXPECT_EQ(ct->back(), ct->rotation() * Vector3(0, 0, -1)) << step;
    };
    ct->set_localPosition({1, 2, 3});
    same("first read");
    // Each change builds on the ones before. "reparented" makes b a root with its local placement
    // kept, and the last one puts it back under a with its world placement kept.
    const std::vector<std::pair<const char*, std::function<void()>>> changes = {
        {"root moved", [&] { a->transform()->set_localPosition({10, 0, 0}); }},
        {"middle turned", [&] { b->transform()->set_localRotation(Quaternion::Euler(0, 0, 90)); }},
        {"middle scaled", [&] { b->transform()->set_localScale({2, 2, 2}); }},
        {"euler angles", [&] { a->transform()->set_localEulerAngles({0, 30, 0}); }},
        {"world position", [&] { b->transform()->set_position({5, 5, 5}); }},
        {"world rotation", [&] { b->transform()->set_rotation(Quaternion::Euler(10, 0, 0)); }},
        {"reparented", [&] { b->transform()->SetParent(nullptr, false); }},
        {"reparented keeping the world", [&] { b->transform()->SetParent(a->transform(), true); }},
    };
    for (auto& [step, change] : changes) {
        // Cached before the change.
        ct->worldToLocalMatrix();
        ct->forward();
        change();
        same(step);
        Quaternion q = ct->rotation();
        Quaternion w = b->transform()->localRotation();
        // While b is a root, a must stay out of the product, leaving b * c; otherwise it is (a *
        // b) * c.
        if (b->transform()->parent()) w = a->transform()->localRotation() * w;
        w = w * ct->localRotation();
        EXPECT_EQ(q, w) << step;
    }

    // A transform subclass taking the middle object's place keeps the placement below it.
    Vector3 before = ct->position();
    // This swaps the transform object that c hangs from. Both c's parent link and its kept
    // placement have to carry over to the new one.
    b->AddComponent<BoxTransform>();
    EXPECT_EQ(ct->position(), before);
    same("transform replaced");

    // Destroying the middle detaches as it goes: a component below reads its place on the way out.
    Vector3 seen{-1, -1, -1};
    c->AddComponent<PositionOnDestroy>()->out = &seen;
    // The middle is let go of its parent before the objects below it are torn down.
    Transform* bt = b->transform();
    // When c's OnDestroy runs, b has already left a, so a's placement has no part in the result.
    // It is worked out before the destroy, while both transforms can still be read.
    Vector3 expected =
        Matrix4x4::TRS(bt->localPosition(), bt->localRotation(), bt->localScale()).MultiplyPoint(ct->localPosition());
    Object::DestroyImmediate(b);
    EXPECT_EQ(seen, expected);
}
