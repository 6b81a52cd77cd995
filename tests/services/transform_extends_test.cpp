/*
 * Exercises the static helpers that work on a transform hierarchy (paths, layers, axis setters,
 * component and interface searches, disposal), then the quaternion, null-check, sprite storage and
 * material linker helpers. A hierarchy test builds its tree with Make, calls a helper on one node
 * and reads back layers, poses or names. Most search results pass through NamesOf, which joins
 * object names with commas, so one string checks both membership and visiting order. Destruction
 * through the dispose helpers is deferred, so those tests step the fixture's Player before looking
 * again. Tests of error messages create a LogCapture before the failing call.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "services/ref_storage.h"
#include "services/transform_extends.h"
#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/player.h"
#include "engine/renderer.h"
#include "engine/type_info.h"

using namespace engine;

namespace {

// Deliberately unrelated to Component: a search for it has to cross-cast from each component, and
// mark() tells the two implementers apart.
struct IMarker {
    virtual ~IMarker() = default;
    virtual int mark() const = 0;
};

struct Marked : Component, IMarker {
    int mark() const override { return 1; }
};
struct OtherMarked : Component, IMarker {
    int mark() const override { return 2; }
};
// Carries no marker, so searches for it find nothing until a helper creates one.
struct Plain : Component {};

struct TransformExtendsTest : ::testing::Test {
    // Siblings are expected in creation order, so the order of Make calls in a test decides the
    // order its walk expectations list.
    GameObject* Make(const std::string& name, GameObject* parent = nullptr) {
        GameObject* g = GameObject::Create(name);
        if (parent) g->transform()->SetParent(parent->transform(), false);
        return g;
    }
    static std::string NamesOf(const std::vector<Component*>& v) {
        std::string s;
        for (Component* c : v) s += (s.empty() ? "" : ",") + c->name();
        return s;
    }
    // Keeps "no list" apart from "empty list": nullopt prints as "none", an empty vector as "".
    template <class T>
    static std::string NamesOf(const std::optional<std::vector<T*>>& v) {
        if (!v) return "none";
        std::string s;
        // T may be an interface without name(), so the name is reached by a cross-cast to
        // Component. Every element must therefore really be a component, or the cast gives null.
        for (T* c : *v) s += (s.empty() ? "" : ",") + dynamic_cast<Component*>(c)->name();
        return s;
    }
    Player player;
};

}  // namespace

TEST_F(TransformExtendsTest, HierarchyPathJoinsNamesFromTheRoot) {
    GameObject* a = Make("A");
    GameObject* b = Make("B", a);
    GameObject* c = Make("C", b);
    // Both spellings of the method exist and must agree.
    EXPECT_EQ(TransformExtends::GetHierarchyPath(c->transform()), "A/B/C");
    EXPECT_EQ(TransformExtends::getHierarchyPath(c->transform()), "A/B/C");
    EXPECT_EQ(SceneObjectExtends::GetHierarchyPath(a), "A");
    // An empty name still takes its place in the path: "A", "" and "C" joined by slashes give
    // "A//C".
    b->set_name("");
    EXPECT_EQ(SceneObjectExtends::getHierarchyPath(c), "A//C");
    LogCapture log;
    EXPECT_EQ(TransformExtends::GetHierarchyPath(nullptr), "");
    EXPECT_TRUE(log.Contains(LogType::Error, "no object given"));
}

TEST_F(TransformExtendsTest, SetLayerSkipsTheIgnoredLayerButStillVisitsItsChildren) {
    GameObject* root = Make("root");
    GameObject* middle = Make("middle", root);
    GameObject* leaf = Make("leaf", middle);
    GameObject* sibling = Make("sibling", root);
    middle->set_layer(5);
    // The third argument is the layer to leave alone. The middle object sits on 5 and keeps it,
    // while its child leaf still moves to 3, so a skipped node does not cut off its subtree.
    TransformExtends::SetLayer(root->transform(), 3, 5);
    EXPECT_EQ(root->layer(), 3);
    EXPECT_EQ(middle->layer(), 5);
    EXPECT_EQ(leaf->layer(), 3);
    EXPECT_EQ(sibling->layer(), 3);

    std::vector<std::string> filtered, done;
    // In this overload the first callback decides whether a transform is changed and the second
    // runs for those that were. The filter sees all four objects, parents before children;
    // rejecting "middle" removes only that one from the second list.
    TransformExtends::SetLayer(
        root->transform(), 7,
        [&](Transform* t) {
            filtered.push_back(t->name());
            return t->name() != "middle";
        },
        [&](Transform* t) { done.push_back(t->name()); });
    EXPECT_EQ(filtered, (std::vector<std::string>{"root", "middle", "leaf", "sibling"}));
    EXPECT_EQ(done, (std::vector<std::string>{"root", "leaf", "sibling"}));
    EXPECT_EQ(middle->layer(), 5);
}

TEST_F(TransformExtendsTest, SavedLayersKeepTheFirstValueAndComeBack) {
    GameObject* root = Make("root");
    GameObject* child = Make("child", root);
    root->set_layer(1);
    child->set_layer(2);
    std::map<int, int> saved;
    TransformExtends::SetLayerAndSaveDic(root->transform(), 5, &saved);
    // The map already holds 1 for root and 2 for child, and this second pass must not overwrite
    // them with 5. Restoring therefore brings back 1 and 2, although the layers went through 5 and
    // 8.
    TransformExtends::SetLayerAndSaveDic(root->transform(), 8, &saved);
    EXPECT_EQ(child->layer(), 8);
    GameObject* late = Make("late", root);  // never saved: left alone
    late->set_layer(9);
    TransformExtends::SetLayerByDic(root->transform(), &saved);
    EXPECT_EQ(root->layer(), 1);
    EXPECT_EQ(child->layer(), 2);
    EXPECT_EQ(late->layer(), 9);
    TransformExtends::SetLayerAndSaveDic(root->transform(), 4, nullptr);  // without a dictionary it only sets
    EXPECT_EQ(late->layer(), 4);
}

TEST_F(TransformExtendsTest, SetPosAndSetRotReplaceOnlyTheGivenAxes) {
    GameObject* parent = Make("parent");
    // The offset makes local and world coordinates differ, so a mix-up of the two spaces shows in
    // the results.
    parent->transform()->set_localPosition({10, 0, 0});
    GameObject* g = Make("g", parent);
    g->transform()->set_localPosition({1, 2, 3});
    // nullopt keeps an axis and the final false selects local space: (1, 2, 3) becomes (1, 7, 3).
    TransformExtends::SetPos(g->transform(), std::nullopt, 7.0f, std::nullopt, false);
    EXPECT_EQ(g->transform()->localPosition(), Vector3(1, 7, 3));
    // In world space the object is at (11, 7, 3). Setting world x to 12 leaves local x at 12 - 10
    // = 2.
    TransformExtends::SetPos(g->transform(), 12.0f, std::nullopt, std::nullopt, true);
    EXPECT_EQ(g->transform()->position(), Vector3(12, 7, 3));
    EXPECT_EQ(g->transform()->localPosition(), Vector3(2, 7, 3));

    TransformExtends::SetRot(g->transform(), std::nullopt, 90.0f, std::nullopt, false);
    Vector3 e = g->transform()->localEulerAngles();
    EXPECT_NEAR(e.x, 0, 1e-3);
    EXPECT_NEAR(e.y, 90, 1e-3);
    // With the parent turned 30 degrees about z, a world angle of 45 must be stored as a local
    // angle of 45 - 30 = 15. Angles are compared within a tolerance because the conversion rounds.
    parent->transform()->set_localEulerAngles({0, 0, 30});
    GameObject* h = Make("h", parent);
    TransformExtends::SetRot(h->transform(), std::nullopt, std::nullopt, 45.0f, true);
    EXPECT_NEAR(h->transform()->eulerAngles().z, 45, 1e-3);
    EXPECT_NEAR(h->transform()->localEulerAngles().z, 15, 1e-3);
}

TEST_F(TransformExtendsTest, ComponentListsWalkChildrenDepthFirstWithInactiveOnes) {
    GameObject* root = Make("root");
    GameObject* a = Make("a", root);
    GameObject* a1 = Make("a1", a);
    GameObject* b = Make("b", root);
    root->AddComponent<Marked>();
    a1->AddComponent<Marked>();
    a1->AddComponent<OtherMarked>();
    b->AddComponent<Marked>();
    // This also takes a1 out of the active hierarchy. The list helpers must still report a1, while
    // FindComponent further down must not find its OtherMarked.
    a->SetActive(false);

    // The starting object is left out unless the second argument is true, in which case it comes
    // first.
    EXPECT_EQ(NamesOf(TransformExtends::FindComponentListInChildren<Marked>(root->transform())), "a1,b");
    EXPECT_EQ(NamesOf(TransformExtends::FindComponentListInChildren<Marked>(root->transform(), true)), "root,a1,b");
    // Finding nothing gives nullopt, not an empty vector.
    EXPECT_EQ(NamesOf(TransformExtends::FindComponentListInChildren<Plain>(root->transform())), "none");
    EXPECT_EQ(NamesOf(SceneObjectExtends::FindComponentsInChildren<Marked>(a1)), "none");

    // The filter chooses what is added; the action runs on everything found below.
    std::vector<std::string> seen;
    // The two callbacks are independent here: a1 is rejected by the filter yet reaches the action,
    // and root is in the list yet never reaches it, because the action covers only objects below
    // the start.
    auto picked = TransformExtends::FindComponentListInChildren<Marked>(
        root->transform(), true, [](Marked* m) { return m->name() != "a1"; }, [&](Marked* m) { seen.push_back(m->name()); });
    EXPECT_EQ(NamesOf(picked), "root,b");
    EXPECT_EQ(seen, (std::vector<std::string>{"a1", "b"}));

    // The climb goes from the start upwards; a has no Marked and is passed over.
    EXPECT_EQ(NamesOf(TransformExtends::FindComponentListInParent<Marked>(a1->transform(), true)), "a1,root");
    // The search covers the whole hierarchy from its topmost object, even when it is started from
    // a leaf.
    EXPECT_EQ(NamesOf(TransformExtends::FindAllComponentList<Marked>(a1->transform())), "root,a1,b");
    // a1 has two markers but appears once, so this walk takes one match per object.
    EXPECT_EQ(NamesOf(TransformExtends::FindAllComponentsInOrder<IMarker>(b->transform())), "root,a1,b");
    EXPECT_EQ(NamesOf(TransformExtends::FindAllComponentsInChildrenInOrder<Component>(root->transform())), "a,a1,b");
    // The engine's own search leaves inactive objects out.
    EXPECT_EQ(TransformExtends::FindComponent<OtherMarked>(root->transform()), nullptr);
    // The object itself is tried before its ancestors: a1 answers with its own component, whereas
    // a has none and gets root's.
    EXPECT_EQ(TransformExtends::FindComponentIncParent<Marked>(a1->transform()), a1->GetComponent<Marked>());
    EXPECT_EQ(TransformExtends::FindComponentIncParent<Marked>(a->transform()), root->GetComponent<Marked>());
    // Nothing matches, so the component is added to a itself. The next lookup must return that
    // same instance rather than add another.
    Plain* made = TransformExtends::FindOrCreateComponent<Plain>(a->transform());
    EXPECT_EQ(made->gameObject(), a);
    EXPECT_EQ(SceneObjectExtends::GetOrAddComponent<Plain>(a), made);
}

TEST_F(TransformExtendsTest, InterfaceFindersTakeOnlyInterfaces) {
    GameObject* root = Make("root");
    GameObject* child = Make("child", root);
    Marked* own = root->AddComponent<Marked>();
    OtherMarked* second = root->AddComponent<OtherMarked>();
    child->AddComponent<OtherMarked>();

    EXPECT_EQ(TransformExtends::GetInterface<Marked>(root->transform()), nullptr);  // a component type
    EXPECT_EQ(TransformExtends::GetInterfacesList<Marked>(root->transform()), std::nullopt);
    // With several implementers on one object, the one added first is returned.
    EXPECT_EQ(TransformExtends::GetInterface<IMarker>(root->transform()), own);
    auto all = SceneObjectExtends::GetInterfaces<IMarker>(root);
    ASSERT_TRUE(all);
    EXPECT_EQ(*all, (std::vector<IMarker*>{own, second}));
    EXPECT_EQ(TransformExtends::GetInterfacesList<IMarker>(child->transform())->size(), 1u);
    // Unlike the one-per-object walks, this collects every implementer, so root is listed twice,
    // and the starting object is included.
    EXPECT_EQ(NamesOf(SceneObjectExtends::GetInterfacesInChildren<IMarker>(root)), "root,root,child");
    EXPECT_EQ(NamesOf(TransformExtends::GetInterfaceListInParent<IMarker>(child->transform())), "child,root,root");
    // Through the component lists only the starting object's transform is seen, never its other components.
    EXPECT_EQ(NamesOf(TransformExtends::FindInterfaceListInChildren<IMarker>(root->transform(), true)), "child");
    // The child has an OtherMarked of its own, yet the answer is root's first marker: even with
    // the flag set, the start contributes only its transform.
    EXPECT_EQ(TransformExtends::FindInterfaceInParent<IMarker>(child->transform(), true), own);
    int acted = 0;
    // The filter keeps markers whose mark() is 2. Root's second component also returns 2 but is
    // not in the result, so this list is not every implementer in the hierarchy.
    auto filtered = TransformExtends::FindAllInterfaceList<IMarker>(
        child->transform(), [](IMarker* m) { return m->mark() == 2; }, [&](IMarker*) { ++acted; });
    EXPECT_EQ(NamesOf(filtered), "child");
    EXPECT_EQ(acted, 1);  // only on what was added
}

TEST_F(TransformExtendsTest, DisposeChildrenDestroysEveryChildAtTheEndOfTheFrame) {
    GameObject* root = Make("root");
    // A Ref turns false once its object is destroyed, which a raw pointer could not show.
    std::vector<Ref<GameObject>> children;
    for (const char* n : {"x", "y", "z"}) children.emplace_back(Make(n, root));
    TransformExtends::DisposeChildren(root->transform());
    EXPECT_TRUE(children[0]);  // deferred while playing
    player.Step(0.016);
    for (const auto& c : children) EXPECT_FALSE(c);
    EXPECT_EQ(root->transform()->childCount(), 0);
    Ref<GameObject> rootRef(root);
    SceneObjectExtends::Dispose(root);
    // Dispose is checked after another step, as for the children.
    player.Step(0.016);
    EXPECT_FALSE(rootRef);
}

// An action that destroys what the walk has not reached yet must not derail it.
TEST_F(TransformExtendsTest, DestroyingChildrenDuringAWalkIsSafe) {
    GameObject* root = Make("root");
    GameObject* a = Make("a", root);
    GameObject* a1 = Make("a1", a);
    GameObject* b = Make("b", root);
    for (GameObject* g : {a, a1, b}) g->AddComponent<Marked>();
    // The walk reaches a first, and the action then destroys a1 and b, which are both still ahead.
    // The result must hold a alone, with no entry for the destroyed objects.
    auto found = TransformExtends::FindComponentListInChildren<Marked>(root->transform(), false, nullptr, [&](Marked* m) {
        if (m->gameObject() == a) {
            Object::DestroyImmediate(a1);
            Object::DestroyImmediate(b);
        }
    });
    EXPECT_EQ(NamesOf(found), "a");
    std::vector<std::string> visited;
    // A null filter accepts every transform. Root's callback destroys its one remaining child, so
    // nothing is left to visit.
    TransformExtends::SetLayer(root->transform(), 2, nullptr, [&](Transform* t) {
        visited.push_back(t->name());
        if (t->gameObject() == root) Object::DestroyImmediate(a);
    });
    EXPECT_EQ(visited, std::vector<std::string>{"root"});
}

TEST_F(TransformExtendsTest, DeepChainsAreWalkedWithoutRecursion) {
    // Long enough that a walk using one stack frame per level would risk exhausting the call
    // stack.
    constexpr int kDepth = 100000;
    GameObject* root = Make("r");
    GameObject* last = root;
    for (int i = 1; i < kDepth; ++i) last = Make("n", last);
    last->AddComponent<Marked>();
    TransformExtends::SetLayer(root->transform(), 3, 5);
    EXPECT_EQ(last->layer(), 3);
    std::map<int, int> saved;
    // Every layer is 3 at this point; the call saves that and sets 4, and the next one restores 3.
    TransformExtends::SetLayerAndSaveDic(root->transform(), 4, &saved);
    TransformExtends::SetLayerByDic(root->transform(), &saved);
    EXPECT_EQ(last->layer(), 3);
    // The root contributes "r" and each of the other 99999 levels adds "/n", so the length is 1 +
    // 2 * 99999 = 199999.
    EXPECT_EQ(TransformExtends::GetHierarchyPath(last->transform()).size(), 1 + 2 * (kDepth - 1u));
    EXPECT_EQ(TransformExtends::FindComponentListInChildren<Marked>(root->transform())->size(), 1u);
    // Started from the deepest object, this climbs to the root and then walks all the way down,
    // finding one Transform per object.
    EXPECT_EQ(TransformExtends::FindAllComponentsInOrder<Transform>(last->transform())->size(), static_cast<size_t>(kDepth));
    // The only marker is on the starting object, which false excludes, so the climb runs to the
    // root and ends empty.
    EXPECT_EQ(TransformExtends::FindInterfaceInParent<IMarker>(last->transform(), false), nullptr);
}

TEST(QuaternionExtendsTest, NormalizedScalesToUnitLengthOrGivesZero) {
    struct Case {
        Quaternion in, out;
    };
    // (3, 0, 4, 0) has length 5 and scales to 0.6 and 0.8. A length of 1e-6 is not zero but counts
    // as too short to divide by, so it gives the zero quaternion as the all-zero input does.
    const Case cases[] = {
        {{0, 0, 0, 2}, {0, 0, 0, 1}},
        {{0, 0, 0, 0}, {0, 0, 0, 0}},
        {{3, 0, 4, 0}, {0.6f, 0, 0.8f, 0}},
        {{0, 0, 0, 1e-6f}, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        Quaternion q = QuaternionExtends::Normalized(c.in);
        EXPECT_FLOAT_EQ(q.x, c.out.x);
        EXPECT_FLOAT_EQ(q.y, c.out.y);
        EXPECT_FLOAT_EQ(q.z, c.out.z);
        EXPECT_FLOAT_EQ(q.w, c.out.w);
    }
}

TEST_F(TransformExtendsTest, IsNullCoversNoneAndDestroyedObjects) {
    GameObject* g = Make("g");
    EXPECT_FALSE(EngineObjectExtention::IsNull(g));
    EXPECT_TRUE(EngineObjectExtention::IsNull(static_cast<Object*>(nullptr)));
    // For a pointer to something that is not an engine object, only the address matters.
    int plain = 0;
    EXPECT_FALSE(EngineObjectExtention::IsNull(&plain));
    EXPECT_TRUE(EngineObjectExtention::IsNull(static_cast<int*>(nullptr)));
    // The variable g keeps its non-null address, so the check has to know that the object was
    // destroyed, not merely compare with nullptr.
    Object::DestroyImmediate(g);
    EXPECT_TRUE(EngineObjectExtention::IsNull(g));
}

TEST_F(TransformExtendsTest, GetOrAddComponentByType) {
    GameObject* g = Make("g");
    const TypeInfo* type = TypeOf<RefStorage>();
    ASSERT_TRUE(type);
    Component* added = SceneObjectExtends::GetOrAddComponent(g, type);
    ASSERT_TRUE(dynamic_cast<RefStorage*>(added));
    EXPECT_EQ(SceneObjectExtends::GetOrAddComponent(g, type), added);
    LogCapture log;
    EXPECT_EQ(SceneObjectExtends::GetOrAddComponent(g, nullptr), nullptr);
    EXPECT_TRUE(log.Contains(LogType::Error, "no component type given"));
    // Material is a type but not a component, so it is refused and the error names it.
    EXPECT_EQ(SceneObjectExtends::GetOrAddComponent(g, TypeOf<Material>()), nullptr);
    EXPECT_TRUE(log.Contains(LogType::Error, "Material"));
}

TEST_F(TransformExtendsTest, RefStorageServesSpritesOfTheAtlasAtElementZero) {
    auto atlas = New<SpriteAtlas>();
    auto sprite = New<Sprite>();
    sprite->set_name("icon");
    atlas->AddSprite(sprite);
    // The component wakes as soon as it is added, while Data is still empty. The atlas must
    // therefore be picked up later, when GetSprite is called.
    auto* storage = Make("s")->AddComponent<RefStorage>();
    EXPECT_FALSE(storage->spriteAtlas);  // woke with nothing set
    storage->Data = {Ref<Object>(atlas.get())};
    auto got = storage->GetSprite("icon");
    ASSERT_TRUE(got);
    // The suffix shows that the caller gets a copy and not the atlas's own sprite.
    EXPECT_EQ(got->name(), "icon(Clone)");
    EXPECT_EQ(storage->spriteAtlas.get(), atlas.get());
    EXPECT_EQ(storage->GetSprite("missing"), nullptr);

    auto* noAtlas = Make("t")->AddComponent<RefStorage>();
    // Element zero is a sprite here rather than an atlas, so there is nothing to search.
    noAtlas->Data = {Ref<Object>(sprite.get())};
    EXPECT_EQ(noAtlas->GetSprite("icon"), nullptr);
    auto* empty = Make("u")->AddComponent<RefStorage>();
    LogCapture log;
    EXPECT_EQ(empty->GetSprite("icon"), nullptr);
    EXPECT_TRUE(log.Contains(LogType::Error, "RefStorage.GetSprite"));
}

TEST_F(TransformExtendsTest, ObjectLinkerSwapsTheSkinnedMeshMaterial) {
    GameObject* g = Make("model");
    auto* renderer = g->AddComponent<SkinnedMeshRenderer>();
    auto* linker = g->AddComponent<ObjectLinker>();
    auto red = New<Material>("Standard");
    auto texture = New<Texture2D>();
    linker->ResourceList = {Ref<Object>(red.get()), Ref<Object>(texture.get())};
    linker->SetMaterials(0);
    EXPECT_EQ(renderer->sharedMaterial(), red.get());
    // Element 1 is a texture, not a material: the index is valid, so the renderer's material is
    // cleared instead of an error being logged.
    linker->SetMaterials(1);
    EXPECT_EQ(renderer->sharedMaterial(), nullptr);
    // Puts red back so that the two out-of-range calls below can be seen to change nothing.
    linker->SetMaterials(0);
    LogCapture log;
    linker->SetMaterials(2);
    linker->SetMaterials(-1);
    EXPECT_TRUE(log.Contains(LogType::Error, "index 2 is outside ResourceList"));
    EXPECT_TRUE(log.Contains(LogType::Error, "index -1 is outside ResourceList"));
    EXPECT_EQ(renderer->sharedMaterial(), red.get());

    // Reading `material` makes the renderer's own copy; the shared asset stays as it was.
    renderer->material()->SetFloat("_Cutoff", 0.5f);
    EXPECT_FALSE(red->HasProperty("_Cutoff"));
    EXPECT_NE(renderer->sharedMaterial(), red.get());
}
