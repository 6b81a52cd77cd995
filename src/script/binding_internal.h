// What the binding's sources share among themselves: box helpers, the metatable keys of host values,
// and the builders each section offers the others. Only the binding's own sources include it.
#pragma once

#include <string>
#include <string_view>

#include "script/lua_ref.h"
#include "script/stack.h"

namespace script::detail {

// Registry keys of the metatables of host lists, maps, callables, opaque values and type values.
extern char kListMeta, kMapMeta, kCallableMeta, kOpaqueMeta, kTypeMeta;

inline void Check(lua_State* L, int n) {
    if (!lua_checkstack(L, n)) throw engine::BindingError("Lua stack overflow");
}

// The value at `idx` for messages: the class of a host object, else the Lua type name.
std::string Describe(lua_State* L, int idx);

// ----- objects and members (objects.cpp)

// The object of a box as a pointer to `owner` (an ancestor of its class); throws when it is not one.
void* SelfAs(const Box* b, const engine::TypeInfo* owner);
bool IsOfClass(const Box* b, const engine::TypeInfo* cls);
// Sets a field or property by name on `self` (an object of `type`); false when there is none.
bool SetMember(const engine::TypeInfo* type, void* self, const std::string& name, engine::ValueReader& r, int slot);
// Metamethods every box kind shares.
int IsNullFunction(lua_State* L);
int BoxGc(lua_State* L);
int BoxToString(lua_State* L);
// Calls the constructor overload of `g` that fits the arguments after the class table.
int DispatchConstructor(lua_State* L, const MethodGroup& g);
MethodGroup& NewGroup(EnvCore& core, const engine::TypeInfo* cls, const std::string& name, bool isStatic);
// Fills the table on top with `name -> closure or member entry` for the instance (or static) members
// of `type` and its bases; derived members hide base members of the same name, overloads combine.
void FillMembers(lua_State* L, EnvCore& core, const engine::TypeInfo* type, bool statics);

// ----- containers and callables (containers.cpp)

// Registers the metatables of host lists, maps, callables and opaque values.
void OpenContainers(lua_State* L);

}  // namespace script::detail
