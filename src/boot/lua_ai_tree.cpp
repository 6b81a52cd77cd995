/*
 * Logs the AI state of a Lua character each frame. Start follows the tables from the LuaBehaviour
 * on the same object to "owner" and then "ai", and Update reads their current fields through the
 * protected lookup in Index.
 */
#include "boot/lua_ai_tree.h"

#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/type_registry.h"
#include "boot/lua_behaviour.h"
#include "script/stack.h"

ENGINE_REGISTER_TYPE(LuaAITree, "LuaAITree") {
    type.Base<engine::Component>().Field("owner", &LuaAITree::owner).Field("aiTree", &LuaAITree::aiTree);
}

namespace {

// t[key] as Lua reads it, metatables included; none when the lookup raises an error.
script::LuaValue Index(const script::LuaTable& t, const char* key) {
    if (!t.IsValid()) return {};
    lua_State* L = t.handle()->core().Running();
    script::detail::StackTop restore(L);
    lua_checkstack(L, 4);
    // The lookup runs inside a C function so that lua_pcall can catch an error raised by an
    // __index metamethod; outside a protected call it would reach Lua's panic handler.
    lua_pushcfunction(L, [](lua_State* s) {
        lua_gettable(s, 1);
        return 1;
    });
    t.handle()->Push(L);
    lua_pushstring(L, key);
    if (lua_pcall(L, 2, 1, 0) != LUA_OK) return {};
    script::detail::StackReader r(L);
    return engine::Marshal<script::LuaValue>::Read(r, lua_gettop(L));
}

script::LuaTable TableField(const script::LuaTable& t, const char* key) {
    script::LuaValue v = Index(t, key);
    return v.IsTable() ? v.AsTable() : script::LuaTable();
}

std::string TextField(const script::LuaTable& t, const char* key) {
    script::LuaValue v = Index(t, key);
    if (v.Type() == LUA_TSTRING || v.Type() == LUA_TNUMBER) return v.As<std::string>();
    return {};
}

}  // namespace

void LuaAITree::Start() {
    auto* behaviour = gameObject()->GetComponent<LuaBehaviour>();
    if (behaviour && behaviour->lua_component) owner = TableField(behaviour->lua_component->selfTable, "owner");
    // An invalid owner makes Index return none, so a missing behaviour, owner or "ai" table all
    // end in the same warning.
    aiTree = TableField(owner, "ai");
    if (!aiTree.IsValid()) engine::Debug::LogWarning("没有发现ai");
}

void LuaAITree::Update() {
    // The two tables are looked up only in Start, so one assigned later is not noticed here.
    if (!aiTree.IsValid() || !owner.IsValid()) return;
    std::string line = "角色:" + TextField(owner, "soleName") +
                       "  当前状态:" + TextField(owner, "status");
    script::LuaTable endNode = TableField(aiTree, "endNode");
    if (endNode.IsValid())
        line += "   当前行为:" + TextField(endNode, "__cname");
    else
        line += "   没有读取到当前行为节点";
    engine::Debug::Log(line);
}
