// The "pb" decoder: the input's first byte picks one of the test descriptors' message types, the rest
// is decoded as that message's wire bytes. What decodes must encode again and decode again; errors are
// expected, crashes, leaks and hangs are not.
#include <google/protobuf/descriptor.pb.h>
#include <google/protobuf/text_format.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <lua.hpp>

#include "script/pb_module.h"

namespace {

// The descriptor set of tests/script/fixtures (scalars.proto with common.proto, and legacy.proto).
const char kDescriptors[] = R"(
file {
  name: "common.proto"
  package: "test.common"
  message_type {
    name: "Point"
    field { name: "x" number: 1 label: LABEL_OPTIONAL type: TYPE_INT32 }
    field { name: "y" number: 2 label: LABEL_OPTIONAL type: TYPE_INT32 }
  }
  enum_type {
    name: "Color"
    value { name: "COLOR_UNSET" number: 0 }
    value { name: "RED" number: 1 }
    value { name: "GREEN" number: 2 }
    value { name: "BLUE" number: 3 }
    value { name: "INFRARED" number: -1 }
  }
  syntax: "proto3"
}
file {
  name: "scalars.proto"
  package: "test"
  dependency: "common.proto"
  message_type {
    name: "Scalars"
    field { name: "i32" number: 1 label: LABEL_OPTIONAL type: TYPE_INT32 }
    field { name: "i64" number: 2 label: LABEL_OPTIONAL type: TYPE_INT64 }
    field { name: "u32" number: 3 label: LABEL_OPTIONAL type: TYPE_UINT32 }
    field { name: "u64" number: 4 label: LABEL_OPTIONAL type: TYPE_UINT64 }
    field { name: "s32" number: 5 label: LABEL_OPTIONAL type: TYPE_SINT32 }
    field { name: "s64" number: 6 label: LABEL_OPTIONAL type: TYPE_SINT64 }
    field { name: "f32" number: 7 label: LABEL_OPTIONAL type: TYPE_FIXED32 }
    field { name: "f64" number: 8 label: LABEL_OPTIONAL type: TYPE_FIXED64 }
    field { name: "sf32" number: 9 label: LABEL_OPTIONAL type: TYPE_SFIXED32 }
    field { name: "sf64" number: 10 label: LABEL_OPTIONAL type: TYPE_SFIXED64 }
    field { name: "fl" number: 11 label: LABEL_OPTIONAL type: TYPE_FLOAT }
    field { name: "db" number: 12 label: LABEL_OPTIONAL type: TYPE_DOUBLE }
    field { name: "b" number: 13 label: LABEL_OPTIONAL type: TYPE_BOOL }
    field { name: "s" number: 14 label: LABEL_OPTIONAL type: TYPE_STRING }
    field { name: "by" number: 15 label: LABEL_OPTIONAL type: TYPE_BYTES }
    field { name: "color" number: 16 label: LABEL_OPTIONAL type: TYPE_ENUM type_name: ".test.common.Color" }
    field { name: "opt" number: 17 label: LABEL_OPTIONAL type: TYPE_INT32 oneof_index: 0 proto3_optional: true }
    field { name: "point" number: 18 label: LABEL_OPTIONAL type: TYPE_MESSAGE type_name: ".test.common.Point" }
    oneof_decl {
      name: "_opt"
    }
  }
  message_type {
    name: "Repeated"
    field { name: "i32" number: 1 label: LABEL_REPEATED type: TYPE_INT32 }
    field { name: "s64" number: 2 label: LABEL_REPEATED type: TYPE_SINT64 }
    field { name: "f32" number: 3 label: LABEL_REPEATED type: TYPE_FIXED32 }
    field { name: "db" number: 4 label: LABEL_REPEATED type: TYPE_DOUBLE }
    field { name: "b" number: 5 label: LABEL_REPEATED type: TYPE_BOOL }
    field { name: "colors" number: 6 label: LABEL_REPEATED type: TYPE_ENUM type_name: ".test.common.Color" }
    field { name: "s" number: 7 label: LABEL_REPEATED type: TYPE_STRING }
    field { name: "points" number: 8 label: LABEL_REPEATED type: TYPE_MESSAGE type_name: ".test.common.Point" }
    field { name: "unpacked" number: 9 label: LABEL_REPEATED type: TYPE_INT32 options { packed: false } }
    field { name: "u64" number: 10 label: LABEL_REPEATED type: TYPE_UINT64 }
  }
  message_type {
    name: "Maps"
    field { name: "counts" number: 1 label: LABEL_REPEATED type: TYPE_MESSAGE type_name: ".test.Maps.CountsEntry" }
    field { name: "points" number: 2 label: LABEL_REPEATED type: TYPE_MESSAGE type_name: ".test.Maps.PointsEntry" }
    field { name: "flags" number: 3 label: LABEL_REPEATED type: TYPE_MESSAGE type_name: ".test.Maps.FlagsEntry" }
    field { name: "colors" number: 4 label: LABEL_REPEATED type: TYPE_MESSAGE type_name: ".test.Maps.ColorsEntry" }
    field { name: "blobs" number: 5 label: LABEL_REPEATED type: TYPE_MESSAGE type_name: ".test.Maps.BlobsEntry" }
    nested_type {
      name: "CountsEntry"
      field { name: "key" number: 1 label: LABEL_OPTIONAL type: TYPE_STRING }
      field { name: "value" number: 2 label: LABEL_OPTIONAL type: TYPE_INT32 }
      options { map_entry: true }
    }
    nested_type {
      name: "PointsEntry"
      field { name: "key" number: 1 label: LABEL_OPTIONAL type: TYPE_INT32 }
      field { name: "value" number: 2 label: LABEL_OPTIONAL type: TYPE_MESSAGE type_name: ".test.common.Point" }
      options { map_entry: true }
    }
    nested_type {
      name: "FlagsEntry"
      field { name: "key" number: 1 label: LABEL_OPTIONAL type: TYPE_BOOL }
      field { name: "value" number: 2 label: LABEL_OPTIONAL type: TYPE_STRING }
      options { map_entry: true }
    }
    nested_type {
      name: "ColorsEntry"
      field { name: "key" number: 1 label: LABEL_OPTIONAL type: TYPE_SINT64 }
      field { name: "value" number: 2 label: LABEL_OPTIONAL type: TYPE_ENUM type_name: ".test.common.Color" }
      options { map_entry: true }
    }
    nested_type {
      name: "BlobsEntry"
      field { name: "key" number: 1 label: LABEL_OPTIONAL type: TYPE_UINT64 }
      field { name: "value" number: 2 label: LABEL_OPTIONAL type: TYPE_BYTES }
      options { map_entry: true }
    }
  }
  message_type {
    name: "Tree"
    field { name: "name" number: 1 label: LABEL_OPTIONAL type: TYPE_STRING }
    field { name: "left" number: 2 label: LABEL_OPTIONAL type: TYPE_MESSAGE type_name: ".test.Tree" }
    field { name: "right" number: 3 label: LABEL_OPTIONAL type: TYPE_MESSAGE type_name: ".test.Tree" }
    field { name: "kids" number: 4 label: LABEL_REPEATED type: TYPE_MESSAGE type_name: ".test.Tree" }
    field { name: "num" number: 5 label: LABEL_OPTIONAL type: TYPE_INT32 oneof_index: 0 }
    field { name: "text" number: 6 label: LABEL_OPTIONAL type: TYPE_STRING oneof_index: 0 }
    field { name: "named" number: 7 label: LABEL_REPEATED type: TYPE_MESSAGE type_name: ".test.Tree.NamedEntry" }
    nested_type {
      name: "NamedEntry"
      field { name: "key" number: 1 label: LABEL_OPTIONAL type: TYPE_STRING }
      field { name: "value" number: 2 label: LABEL_OPTIONAL type: TYPE_MESSAGE type_name: ".test.Tree" }
      options { map_entry: true }
    }
    oneof_decl {
      name: "choice"
    }
  }
  message_type {
    name: "Wide"
    field { name: "a" number: 1 label: LABEL_OPTIONAL type: TYPE_INT32 }
    field { name: "b" number: 100 label: LABEL_OPTIONAL type: TYPE_FIXED64 }
    field { name: "c" number: 2000 label: LABEL_OPTIONAL type: TYPE_STRING }
    field { name: "d" number: 30000 label: LABEL_OPTIONAL type: TYPE_FIXED32 }
    field { name: "e" number: 536870911 label: LABEL_OPTIONAL type: TYPE_UINT64 }
    field { name: "inner" number: 7 label: LABEL_OPTIONAL type: TYPE_MESSAGE type_name: ".test.Wide" }
  }
  message_type {
    name: "Narrow"
    field { name: "a" number: 1 label: LABEL_OPTIONAL type: TYPE_INT32 }
  }
  syntax: "proto3"
}
file {
  name: "legacy.proto"
  package: "test.legacy"
  message_type {
    name: "Record"
    field { name: "id" number: 1 label: LABEL_REQUIRED type: TYPE_INT32 }
    field { name: "label" number: 2 label: LABEL_OPTIONAL type: TYPE_STRING default_value: "none" }
    field { name: "zero" number: 3 label: LABEL_OPTIONAL type: TYPE_INT32 }
    field { name: "kind" number: 4 label: LABEL_OPTIONAL type: TYPE_ENUM type_name: ".test.legacy.Kind" default_value: "SECOND" }
    field { name: "ratio" number: 5 label: LABEL_OPTIONAL type: TYPE_DOUBLE default_value: "0.5" }
    field { name: "plain" number: 6 label: LABEL_REPEATED type: TYPE_INT32 }
    field { name: "packed" number: 7 label: LABEL_REPEATED type: TYPE_INT32 options { packed: true } }
    field { name: "extra" number: 8 label: LABEL_OPTIONAL type: TYPE_GROUP type_name: ".test.legacy.Record.Extra" }
    field { name: "item" number: 11 label: LABEL_REPEATED type: TYPE_GROUP type_name: ".test.legacy.Record.Item" }
    field { name: "flag" number: 13 label: LABEL_OPTIONAL type: TYPE_BOOL default_value: "true" }
    field { name: "big" number: 14 label: LABEL_OPTIONAL type: TYPE_SINT64 default_value: "-9223372036854775808" }
    field { name: "raw" number: 15 label: LABEL_OPTIONAL type: TYPE_BYTES default_value: "a\\001b" }
    field { name: "huge" number: 16 label: LABEL_OPTIONAL type: TYPE_UINT64 default_value: "18446744073709551615" }
    field { name: "plain_kind" number: 17 label: LABEL_OPTIONAL type: TYPE_ENUM type_name: ".test.legacy.Kind" }
    nested_type {
      name: "Extra"
      field { name: "a" number: 9 label: LABEL_OPTIONAL type: TYPE_INT32 }
      field { name: "b" number: 10 label: LABEL_OPTIONAL type: TYPE_STRING }
    }
    nested_type {
      name: "Item"
      field { name: "n" number: 12 label: LABEL_REQUIRED type: TYPE_INT32 }
    }
  }
  enum_type {
    name: "Kind"
    value { name: "FIRST" number: 5 }
    value { name: "SECOND" number: 6 }
  }
}
)";

const char* const kTypes[] = {"test.Scalars", "test.Repeated",      "test.Maps",         "test.Tree",
                              "test.Wide",    "test.Narrow",        "test.legacy.Record", "test.common.Point"};

const char kCheck[] = R"(
  local pb, T, bytes = ...
  local msg = pb.decode(T, bytes)
  if msg == nil then return end
  local again = pb.encode(T, msg)
  assert(pb.decode(T, again), "re-encoded bytes do not decode")
)";

lua_State* MakeVm() {
    google::protobuf::FileDescriptorSet set;
    if (!google::protobuf::TextFormat::ParseFromString(kDescriptors, &set)) std::abort();
    const std::string bytes = set.SerializeAsString();
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    luaL_requiref(L, "pb", script::OpenPb, 0);
    lua_getfield(L, -1, "load");
    lua_pushlstring(L, bytes.data(), bytes.size());
    if (lua_pcall(L, 1, 1, 0) != LUA_OK || !lua_toboolean(L, -1)) std::abort();
    lua_pop(L, 1);
    if (luaL_loadstring(L, kCheck) != LUA_OK) std::abort();
    return L;  // the module table and the check chunk stay on the stack
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static lua_State* L = MakeVm();
    if (size == 0) return 0;
    const char* type = kTypes[data[0] % (sizeof kTypes / sizeof kTypes[0])];
    lua_pushvalue(L, 2);  // the check
    lua_pushvalue(L, 1);  // pb
    lua_pushstring(L, type);
    lua_pushlstring(L, reinterpret_cast<const char*>(data + 1), size - 1);
    if (lua_pcall(L, 3, 0, 0) != LUA_OK) {
        // A decode error comes back as nil and a message; an error raised here is a real fault.
        std::fprintf(stderr, "%s: %s\n", type, lua_tostring(L, -1));
        std::abort();
    }
    return 0;
}
