// LuaBehaviour and its hooks as Lua drives them.
#include "engine/log.h"
#include "engine/player.h"
#include "boot/lua_ai_tree.h"
#include "support.h"

namespace luacomp {
namespace {

// Gives each test a player, a log capture and a VM whose four Lua hooks write their calls to a
// record that vm.Calls() returns as one string. Members are destroyed in reverse order, so the VM
// goes before the log and the player.
struct BehaviourTest : ::testing::Test {
    void SetUp() override {
        // The hooks outlive a single test, so they are reset on both sides of it; TearDown does so
        // while the VM they came from still exists.
        ResetHooks();
        vm.Run(R"(
            local C = Host.luaComponent
            C.luaOnEnable = record("enable")
            C.luaStart = record("start")
            C.luaDisable = record("disable")
            C.luaOnDestory = record("destroy")
        )");
    }
    void TearDown() override { ResetHooks(); }
    engine::Player player;
    engine::LogCapture log;
    RecordingVm vm;
};

TEST_F(BehaviourTest, HooksRunInLifecycleOrderAndOnCreateReplaysTheMissedEnable) {
    engine::GameObject* go = engine::GameObject::Create("Hero");
    vm.env->SetGlobal("go", go);
    // self, b and id are left as globals on purpose: later chunks and the C++ side read them after
    // this chunk has ended.
    vm.Run(R"(
        self = { name = "hero" }
        b = Host.LuaBehaviour.AddLuaBehaviour(go, self, "HeroView")
        id = b.componentID
        assert(b.lua_component.selfTable == self and b.className == "HeroView" and b.hasEnable)
    )");
    const std::string id = std::to_string(vm.env->Get<int>("id"));
    const std::string goId = std::to_string(go->GetInstanceID());
    EXPECT_EQ(vm.Calls(), "") << "the first enable happens before the table is attached";

    // OnCreate reports the enable that was missed, the step then runs start, and switching the
    // object off and on adds a disable and a second enable. The destroy request adds nothing to
    // the record yet.
    vm.Run("b:OnCreate()");
    player.Step(0.016);
    go->SetActive(false);
    go->SetActive(true);
    vm.Run("Host.LuaBehaviour.DestroyLuaBehaviour(go, id)");
    EXPECT_EQ(vm.Calls(), "enable:" + id + " start:" + id + " disable:" + id + " enable:" + id)
        << "destruction waits for the end of the frame";
    player.Step(0.016);
    // The next step carries the destruction out: a disable comes first, then the destroy hook,
    // which gets two values, the object's id and the component's id.
    EXPECT_EQ(vm.Calls(), "enable:" + id + " start:" + id + " disable:" + id + " enable:" + id + " disable:" + id +
                              " destroy:" + goId + "," + id);
    EXPECT_TRUE(go->GetComponents<LuaBehaviour>().empty());
}

TEST_F(BehaviourTest, DuplicateClassNameKeepsTheFirstTableAndOtherNamesAddComponents) {
    engine::GameObject* go = engine::GameObject::Create("Hero");
    vm.env->SetGlobal("go", go);
    vm.Run(R"(
        first = {}
        a = Host.LuaBehaviour.AddLuaBehaviour(go, first, "View")
        again = Host.LuaBehaviour.AddLuaBehaviour(go, {}, "View")
        other = Host.LuaBehaviour.AddLuaBehaviour(go, {}, "Other")
        assert(rawequal(again, a), "the existing component comes back")
        assert(a.lua_component.selfTable == first, "its table is not replaced")
        assert(other.componentID ~= a.componentID)
    )");
    // The second "View" is reported as an error but still returns a usable component, so a caller
    // that passed a new table gets one bound to the old table. Three calls thus leave two
    // components.
    EXPECT_TRUE(log.Contains(engine::LogType::Error, "重复添加：View"));
    EXPECT_EQ(go->GetComponents<LuaBehaviour>().size(), 2u);
    // An unknown id destroys nothing.
    LuaBehaviour::DestroyLuaBehaviour(go, -12345);
    // Destruction is carried out during a step, so the count is checked after one; a wrongly
    // accepted id would show up only then.
    player.Step(0.016);
    EXPECT_EQ(go->GetComponents<LuaBehaviour>().size(), 2u);
}

TEST_F(BehaviourTest, ClearedHooksAndADisposedVmSilenceTheComponent) {
    engine::GameObject* go = engine::GameObject::Create("Hero");
    vm.env->SetGlobal("go", go);
    vm.Run(R"(b = Host.LuaBehaviour.AddLuaBehaviour(go, {}, "View") b:OnCreate())");
    // OnCreate has already recorded an enable, so the record is emptied first. What the check
    // below sees can then come only from the SetActive(false) that follows the removal of the
    // hooks.
    vm.Clear();
    LuaLoader::DeleteDelegate();
    go->SetActive(false);
    EXPECT_EQ(vm.Calls(), "");
    // Hooks assigned again, then the VM goes: the component's later steps do nothing and raise nothing.
    vm.Run(R"(Host.luaComponent.luaOnEnable = record("enable") Host.luaComponent.luaOnDestory = record("destroy"))");
    // The object is inactive at this point, so SetActive(true) leads to the enable step and
    // DestroyImmediate to the destroy step, both with hooks assigned but their VM disposed.
    vm.env->Dispose();
    go->SetActive(true);
    engine::Object::DestroyImmediate(go);
    // The message after the check is built only when the check fails, so back() is not reached on
    // an empty log in a passing run.
    EXPECT_FALSE(log.Contains(engine::LogType::Error, "")) << log.Messages().back();
}

// The AI debug component reads its Lua object the way Lua does: fields supplied by a metatable count.
TEST_F(BehaviourTest, AiTreeLogsStateReadThroughMetatables) {
    engine::GameObject* go = engine::GameObject::Create("Hero");
    vm.env->SetGlobal("go", go);
    // Of the fields the component needs, only ai is stored directly on owner. soleName and status
    // come from Unit, endNode comes from Ai, and __cname comes from a third metatable, so a raw
    // read would miss them. The second owner raises an error on any lookup.
    vm.Run(R"(
        local Unit = { soleName = "hero", status = 3 }
        local Ai = { endNode = setmetatable({}, { __index = { __cname = "Patrol" } }) }
        local owner = setmetatable({ ai = setmetatable({}, { __index = Ai }) }, { __index = Unit })
        Host.LuaBehaviour.AddLuaBehaviour(go, { owner = owner }, "Unit")
        bare = Host.GameObject.Create("Bare")
        Host.LuaBehaviour.AddLuaBehaviour(bare, { owner = setmetatable({}, { __index = function() error("no") end }) }, "Unit")
    )");
    // Added after the Lua behaviour on both objects, so the table to read is in place when the
    // step below runs the component.
    go->AddComponent<LuaAITree>();
    vm.env->Get<engine::GameObject*>("bare")->AddComponent<LuaAITree>();
    player.Step(0.016);
    EXPECT_TRUE(log.Contains(engine::LogType::Log, "角色:hero  当前状态:3   当前行为:Patrol"));
    // An owner whose lookups raise errors has no AI: one warning, then silence.
    EXPECT_TRUE(log.Contains(engine::LogType::Warning, "没有发现ai"));
    EXPECT_FALSE(log.Contains(engine::LogType::Error, ""));
}

}  // namespace
}  // namespace luacomp
