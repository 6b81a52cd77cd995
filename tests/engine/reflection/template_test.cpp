/*
 * Builds game objects and scenes from JSON trees and checks the result against what the trees
 * describe. Two component types are registered by name so that the instantiator can create them,
 * set their fields and wake them; one records what it saw when it woke, which exposes the order of
 * those steps. Live objects are also cloned, and malformed or overly deep trees must fail with a
 * logged source while leaving nothing in the scene. Scenes loaded through the player go through
 * the same node format.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "engine/log.h"
#include "engine/reflection/object_template.h"
#include "engine/player.h"
#include "engine/type_registry.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {

// Probe component with one field of each kind the templates set: number, text, vector and object
// reference.
class Sample : public Component {
public:
    int count = 0;
    std::string label;
    Vector3 offset;
    Ref<GameObject> target;
    // Starts at -1 so that an Awake that never ran differs from one that saw a count of 0.
    int countSeenAtAwake = -1;
    // Copies the count at wake time; a field set later would leave the default 0 here.
    void Awake() override { countSeenAtAwake = count; }
    int Bump(int by) { return count += by; }
};

// A transform subclass of the kind a UI layer adds.
class BoxTransform : public Transform {
public:
    float width = 0;
};

// Templates can name the type and set fields only through what is registered here, so a new member
// needs its own entry. countSeenAtAwake is left out because no template sets it.
ENGINE_REGISTER_TYPE(Sample, "Test.Sample") {
    type.Base<Component>()
        .Field("count", &Sample::count)
        .Field("label", &Sample::label)
        .Field("offset", &Sample::offset)
        .Field("target", &Sample::target)
        .Method("Bump", &Sample::Bump);
}
// Base<Transform> tells the registry that this type is a transform, which lets a node take it in
// place of the plain one.
ENGINE_REGISTER_TYPE(BoxTransform, "Test.BoxTransform") {
    type.Base<Transform>().Field("width", &BoxTransform::width);
}

// The reference is a path from the node that owns the component, so Child/Leaf names a grandchild.
// Its parent is inactive, which must not stop the lookup.
Json Tree() {
    return Json::parse(R"({
      "name": "Root",
      "components": [ { "type": "Test.Sample",
                        "fields": { "count": 7, "label": "hi", "offset": [1, 2, 3],
                                    "target": { "ref": "Child/Leaf" } } } ],
      "children": [ { "name": "Child", "active": false, "position": [0, 1, 0],
                      "children": [ { "name": "Leaf" } ] } ]
    })");
}

struct TemplateTest : ::testing::Test {
    // Objects are created in this player's active scene, so it has to live as long as the test
    // uses them.
    Player player;
    LogCapture log;
};

}  // namespace

TEST_F(TemplateTest, InstantiatesWithFieldsSetBeforeWake) {
    ObjectTemplate tmpl("Prefab", Tree(), "Prefabs/Prefab.json");
    GameObject* go = TemplateInstantiator::Instantiate(tmpl);
    ASSERT_NE(go, nullptr) << ::testing::PrintToString(log.Messages());
    // The name comes from the template and not from the tree, whose root is called Root.
    EXPECT_EQ(go->name(), "Prefab(Clone)");
    auto* s = go->GetComponent<Sample>();
    ASSERT_NE(s, nullptr);
    // 7 shows that fields were filled before Awake; the other order would give 0.
    EXPECT_EQ(s->countSeenAtAwake, 7);
    EXPECT_EQ(s->label, "hi");
    EXPECT_EQ(s->offset, (Vector3{1, 2, 3}));
    // The target is a descendant of the component's own node, so the reference can be resolved
    // only after the children are built.
    ASSERT_TRUE(s->target);
    EXPECT_EQ(s->target->name(), "Leaf");
    Transform* child = go->transform()->Find("Child");
    ASSERT_NE(child, nullptr);
    EXPECT_FALSE(child->gameObject()->activeSelf());
    EXPECT_EQ(child->localPosition(), (Vector3{0, 1, 0}));
}

TEST_F(TemplateTest, CloneOfALiveObjectCopiesFieldsAndRepointsInnerReferences) {
    ObjectTemplate tmpl("Prefab", Tree());
    GameObject* original = TemplateInstantiator::Instantiate(tmpl);
    // Differs from the template's 7, so a copy showing 42 must have been taken from the live
    // object.
    original->GetComponent<Sample>()->count = 42;
    GameObject* copy = TemplateInstantiator::Instantiate(original);
    ASSERT_NE(copy, nullptr);
    auto* s = copy->GetComponent<Sample>();
    EXPECT_EQ(s->count, 42);
    // A reference copied as it stands would still point into the original's tree. Leaf is two
    // levels down, so IsChildOf has to accept deeper descendants too.
    EXPECT_TRUE(s->target->transform()->IsChildOf(copy->transform()));
}

TEST_F(TemplateTest, MalformedTreesFailCleanlyNamingSourceAndNode) {
    struct Case {
        const char* json;
        const char* expected;
    };
    // The numbers probe conversion to int: 1e30 is far out of range, and 4294967296 is 2 to the
    // 32nd, which would silently become 0 if cut to 32 bits. Node paths in the expected texts
    // start at the clone's name.
    const Case cases[] = {
        {R"({"name":"R","components":[{"type":"NoSuchType"}]})", "unknown component type 'NoSuchType'"},
        {R"({"name":"R","children":[{"name":"K","components":[{"type":"Test.Sample","fields":{"nope":1}}]}]})",
         "node 'Bad(Clone)/K': unknown field 'nope'"},
        {R"({"name":"R","components":[{"type":"Test.Sample","fields":{"count":"x"}}]})", "bad value for field 'count'"},
        {R"({"name":"R","components":[{"type":"Test.Sample","fields":{"count":1e30}}]})", "bad value for field 'count'"},
        {R"({"name":"R","components":[{"type":"Test.Sample","fields":{"count":4294967296}}]})", "bad value for field 'count'"},
        {R"({"name":"R","components":[{"type":"Test.Sample","fields":{"target":{"ref":"Gone"}}}]})", "missing object 'Gone'"},
        {R"({"name":"R","children":5})", "\"children\" must be an array"},
        {R"({"name":"R","children":[{"name":"K","layer":1e30}]})", "node 'Bad(Clone)/K': bad object value"},
        {R"({"name":"R","children":[{"name":"K","children":[{"name":7}]}]})", "node 'Bad(Clone)/K': a node's \"name\" must be text"},
    };
    for (const Case& c : cases) {
        log.Clear();
        ObjectTemplate tmpl("Bad", Json::parse(c.json), "Prefabs/Bad.json");
        EXPECT_EQ(TemplateInstantiator::Instantiate(tmpl), nullptr) << c.json;
        // A second attempt under a parent shows that a partly built tree is detached from it as
        // well, not just removed from the scene's roots.
        GameObject* parent = GameObject::Create("Parent");
        EXPECT_EQ(TemplateInstantiator::Instantiate(tmpl, parent->transform()), nullptr) << c.json;
        EXPECT_EQ(parent->transform()->childCount(), 0) << "nothing is left under the parent: " << c.json;
        // Destroyed at once, so that the check for an empty scene below sees leftovers of the
        // failed build and not this parent.
        Object::DestroyImmediate(parent);
        EXPECT_TRUE(log.Contains(LogType::Error, "Prefabs/Bad.json")) << c.json;
        EXPECT_TRUE(log.Contains(LogType::Error, c.expected)) << c.json;
        EXPECT_TRUE(player.activeScene()->GetRootGameObjects().empty()) << c.json;
    }
    // Text that is not JSON fails already in Parse, which returns null and names the source in the
    // log.
    EXPECT_EQ(ObjectTemplate::Parse("x", "{not json", "Prefabs/x.json"), nullptr);
    EXPECT_TRUE(log.Contains(LogType::Error, "Prefabs/x.json"));
}

// A chain of `depth` nested nodes, as text (the JSON reader itself does not recurse).
std::string Chain(int depth, const char* top) {
    std::string text;
    // Opens depth - 1 wrappers, and the leaf is the last level: depth 3 gives two wrappers around
    // one leaf, closed by two endings.
    for (int i = 1; i < depth; ++i) text += std::string(R"({"name":"n","children":[)");
    text += R"({"name":"leaf","components":[{"type":"Test.Sample","fields":{"count":1}}]})";
    for (int i = 1; i < depth; ++i) text += "]}";
    // A non-empty top has opened an object and an array of its own, which need one more closing
    // pair.
    return std::string(top) + text + (top[0] ? "]}" : "");
}

TEST_F(TemplateTest, DeepTreesBuildToTheLimitAndFailCleanlyBeyondIt) {
    struct Case {
        int depth;
        bool builds;
    };
    const int limit = TemplateInstantiator::kMaxDepth;
    // The cases on either side of the limit pin it to the exact level; 100000 would overflow the
    // stack of a builder that recursed without a check.
    const Case cases[] = {{1000, true}, {limit, true}, {limit + 1, false}, {100000, false}};
    for (const Case& c : cases) {
        log.Clear();
        auto tmpl = ObjectTemplate::Parse("Deep", Chain(c.depth, ""), "Prefabs/Deep.json");
        ASSERT_NE(tmpl, nullptr);
        GameObject* holder = GameObject::Create("Holder");
        GameObject* go = TemplateInstantiator::Instantiate(*tmpl, holder->transform());
        EXPECT_EQ(go != nullptr, c.builds) << c.depth;
        if (c.builds) {
            // Counts the root as level 1 and adds one for each single child on the way down, so t
            // ends on the leaf.
            int levels = 1;
            Transform* t = go->transform();
            for (; t->childCount() == 1; t = t->GetChild(0)) ++levels;
            EXPECT_EQ(levels, c.depth);
            EXPECT_EQ(t->gameObject()->GetComponent<Sample>()->countSeenAtAwake, 1) << "the leaf woke";
            // A copy of the live tree is walked the same way.
            GameObject* copy = TemplateInstantiator::Instantiate(go);
            ASSERT_NE(copy, nullptr) << c.depth;
            Object::DestroyImmediate(copy);
        } else {
            EXPECT_TRUE(log.Contains(LogType::Error, "Prefabs/Deep.json")) << c.depth;
            EXPECT_TRUE(log.Contains(LogType::Error, "nested deeper than " + std::to_string(limit) + " levels")) << c.depth;
            EXPECT_EQ(holder->transform()->childCount(), 0) << "a failed build leaves nothing behind";
        }
        Object::DestroyImmediate(holder);

        // Scenes are the same trees.
        Json scene = Json::parse(Chain(c.depth, R"({"name":"S","objects":[)"));
        // The scene object around the chain is not a node, so the entries of its objects array are
        // level 1 and the same limit applies.
        EXPECT_EQ(TemplateInstantiator::BuildScene(scene, "Scenes/Deep.json"), c.builds) << c.depth;
        if (!c.builds) {
            EXPECT_TRUE(log.Contains(LogType::Error, "Scenes/Deep.json")) << c.depth;
        }
        // Scene roots have no holder to take them along, so they are removed here before the next
        // depth.
        for (GameObject* root : player.activeScene()->GetRootGameObjects()) Object::DestroyImmediate(root);
    }
}

TEST_F(TemplateTest, RegistryFindsMembersByName) {
    // The short class name and the full name must lead to the same entry.
    const TypeInfo* t = TypeRegistry::Get().Find("Sample");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t, TypeRegistry::Get().Find("Test.Sample"));
    EXPECT_TRUE(t->IsComponent());
    EXPECT_NE(t->FindField("count"), nullptr);
    GameObject* go = GameObject::Create("g");
    auto* s = go->AddComponent<Sample>();
    EXPECT_EQ(s->GetTypeInfo(), t);
    auto methods = t->FindMethods("Bump");
    ASSERT_EQ(methods.size(), 1u);
    std::vector<Variant> args{std::int64_t{5}};
    // Arguments and result travel as variants holding 64-bit integers, although Bump takes and
    // returns int. The new component's count is 0, so adding 5 returns 5.
    EXPECT_EQ(std::get<std::int64_t>(methods[0]->invoke(s, args)), 5);
}

TEST_F(TemplateTest, TemplateNodeWithATransformSubclassGetsItAsItsTransform) {
    ObjectTemplate tmpl("Panel", Json::parse(R"({
      "name": "Panel", "position": [4, 0, 0],
      "components": [ { "type": "Test.BoxTransform", "fields": { "width": 120 } } ],
      "children": [ { "name": "Inner", "components": [ { "type": "Test.BoxTransform" } ] } ]
    })"));
    GameObject* go = TemplateInstantiator::Instantiate(tmpl);
    ASSERT_TRUE(go);
    auto* box = dynamic_cast<BoxTransform*>(go->transform());
    ASSERT_TRUE(box);
    EXPECT_EQ(box->width, 120);
    // The position is given on the node and not on the component, and must reach the transform
    // that took the plain one's place.
    EXPECT_EQ(box->localPosition(), Vector3(4, 0, 0));
    // The subclass replaces the default transform; keeping both would give two components.
    EXPECT_EQ(go->components().size(), 1u);
    ASSERT_EQ(box->childCount(), 1);
    EXPECT_TRUE(dynamic_cast<BoxTransform*>(box->GetChild(0)));
    // A copy of the live object keeps the transform type and its fields.
    GameObject* copy = TemplateInstantiator::Instantiate(go);
    ASSERT_TRUE(copy);
    auto* copied = dynamic_cast<BoxTransform*>(copy->transform());
    ASSERT_TRUE(copied);
    EXPECT_EQ(copied->width, 120);
    EXPECT_FALSE(log.Contains(LogType::Error, ""));
}

struct SceneFolderTest : ::testing::Test {
    fs::path dir = fs::temp_directory_path() / ("gh-scenes-" + std::to_string(::getpid()));
    // A folder left by an earlier run with the same process id is cleared first.
    void SetUp() override {
        fs::remove_all(dir);
        fs::create_directories(dir / "Scenes");
    }
    void TearDown() override { fs::remove_all(dir); }
    void Write(const fs::path& p, const std::string& text) {
        std::ofstream(dir / p, std::ios::binary) << text;
    }
};

TEST_F(SceneFolderTest, ScenesLoadFromJsonAndBadScenesReportTheirFile) {
    Write("Scenes/Main.json", R"({"name":"Main","objects":[{"name":"A","components":[{"type":"Test.Sample","fields":{"count":3}}]},{"name":"B"}]})");
    Write("Scenes/Broken.json", R"({"name":"Broken","objects":[{"name":"A","components":[{"type":"Nope"}]}]})");
    // Unlike the template fixture, the player is made here, after the files its loader reads have
    // been written.
    Player player;
    LogCapture log;
    player.SetSceneLoader(JsonSceneLoader((dir / "Scenes").string()));
    ASSERT_TRUE(player.LoadSceneNow("Main"));
    // Scene objects get their fields before waking, just like template instances.
    EXPECT_EQ(GameObject::Find("A")->GetComponent<Sample>()->countSeenAtAwake, 3);
    EXPECT_NE(GameObject::Find("B"), nullptr);
    // The file is valid JSON, so the failure comes from its unknown component type.
    EXPECT_FALSE(player.LoadSceneNow("Broken"));
    EXPECT_TRUE(log.Contains(LogType::Error, "Broken.json"));
    EXPECT_FALSE(player.LoadSceneNow("Missing"));
}

