/*
 * Logs the state of an AI character, kept in Lua tables, once per frame. Start takes the owner
 * table from the LuaBehaviour on the same object and the `ai` table from the owner; Update reads
 * both and writes one line, or nothing when either is invalid.
 */
#include "host/lua_ai_tree.h"

#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/type_registry.h"
#include "host/lua_behaviour.h"

ENGINE_REGISTER_TYPE(LuaAITree, "LuaAITree") {
    type.Base<engine::Component>().Field("owner", &LuaAITree::owner).Field("aiTree", &LuaAITree::aiTree);
}

namespace {

// An entry that is absent or not a table gives a default LuaTable, which callers test with
// IsValid.
script::LuaTable TableField(const script::LuaTable& t, const char* key) {
    script::LuaValue v = t.RawGet<script::LuaValue>(key);
    return v.IsTable() ? v.AsTable() : script::LuaTable();
}

// Numbers are accepted as well as strings, so a numeric status prints; nil, booleans and tables
// give empty text.
std::string TextField(const script::LuaTable& t, const char* key) {
    script::LuaValue v = t.RawGet<script::LuaValue>(key);
    if (v.Type() == LUA_TSTRING || v.Type() == LUA_TNUMBER) return v.As<std::string>();
    return {};
}

}  // namespace

// The tables are looked up once. An `ai` entry put in the owner later is not noticed unless aiTree
// is set directly.
void LuaAITree::Start() {
    auto* behaviour = gameObject()->GetComponent<LuaBehaviour>();
    if (behaviour && behaviour->lua_component) owner = TableField(behaviour->lua_component->selfTable, "owner");
    aiTree = TableField(owner, "ai");
    if (!aiTree.IsValid()) engine::Debug::LogWarning("没有发现ai");
}

void LuaAITree::Update() {
    if (!aiTree.IsValid() || !owner.IsValid()) return;
    std::string line = "角色:" + TextField(owner, "soleName") +
                       "  当前状态:" + TextField(owner, "status");
    // Fetched anew each frame, because the tree may have moved to another node.
    script::LuaTable endNode = TableField(aiTree, "endNode");
    if (endNode.IsValid())
        line += "   当前行为:" + TextField(endNode, "__cname");
    else
        line += "   没有读取到当前行为节点";
    engine::Debug::Log(line);
}
