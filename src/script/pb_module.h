#pragma once

// The "pb" Lua module: protobuf encoding and decoding for scripts, with types loaded at run time from
// serialized FileDescriptorSets (protoc --descriptor_set_out). Each lua_State keeps its own types.
//
//   pb.load(set_bytes)            -> true | false, message
//   pb.encode(type, table)        -> bytes            (raises, naming the field, on a wrongly typed value)
//   pb.decode(type, bytes)        -> table | nil, message
//   pb.clear([type])              pb.type(name)       pb.types()          pb.field(type, name_or_number)
//   pb.fields(type)               pb.enum(type, name_or_number)           pb.defaults(type)
//   pb.tohex(bytes)               pb.fromhex(text)
//
// Type names may start with a dot. Tables are read and written raw (metatables are not consulted);
// 64-bit values are Lua integers (uint64 above 2^63 reads negative); enums decode to their names.

#include <lua.hpp>

namespace script {

// lua_CFunction that builds the module table; usable with luaL_requiref.
int OpenPb(lua_State* L);

// Makes `require "pb"` available in this VM through package.preload.
void RegisterPb(lua_State* L);

}  // namespace script
