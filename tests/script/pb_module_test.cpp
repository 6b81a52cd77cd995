// The module around the codec: loading, the type registry and its helpers, and per-VM isolation.

#include "pb_test_support.h"

namespace pbtest {
namespace {

// The empty string parses as a set of zero files, so loading it counts as success. The reversed
// set then has to load into an empty registry, which forces the loader to resolve imports that
// come later in the same set. The last two loads repeat known files in either order and must still
// return true.
TEST(PbLoad, AcceptsAnyFileOrderRepeatsAndEmptySets) {
    gpb::FileDescriptorSet set;
    ASSERT_TRUE(set.ParseFromString(Fixtures().set_bytes()));
    // The set holds common.proto, scalars.proto and legacy.proto, and protoc writes imports ahead
    // of the files that need them. Reversing therefore puts an importer first; a set of one file
    // would make the test pass without testing anything.
    ASSERT_GE(set.file_size(), 3);
    std::reverse(set.mutable_file()->begin(), set.mutable_file()->end());  // importers before imports

    // Passing false matters here: a default Vm has already loaded the fixtures, and the reversed
    // load would then be a mere repeat.
    Vm vm(false);
    vm.SetString("reversed", set.SerializeAsString());
    vm.SetString("fixtures", Fixtures().set_bytes());
    EXPECT_EQ(vm.Run(R"(
        assert(pb.load("") == true)
        assert(pb.load(reversed) == true)
        assert(pb.load(fixtures) == true)
        assert(pb.load(reversed) == true)
        assert(pb.decode("test.Scalars", pb.encode("test.Scalars", {point = {x = 3}})).point.x == 3)
    )"),
              "");
}

// The set names timestamp.proto as a dependency but does not contain it, as when protoc runs
// without --include_imports. The load must find that file elsewhere, and its types must then be
// usable by name too.
TEST(PbLoad, WellKnownImportsResolveWithoutIncludeImports) {
    gpb::FileDescriptorSet set;
    ASSERT_TRUE(gpb::TextFormat::ParseFromString(
        "file { name: 'event.proto' package: 'ev' syntax: 'proto3' dependency: "
        "'google/protobuf/timestamp.proto' "
        "message_type { name: 'Event' field { name: 'at' number: 1 label: LABEL_OPTIONAL type: TYPE_MESSAGE "
        "type_name: '.google.protobuf.Timestamp' } } }",
        &set));
    Vm vm(false);
    vm.SetString("set", set.SerializeAsString());
    // The expected bytes read as field 1, length 8, then the nested message: 08 is the tag of
    // seconds, 80 E2 CF AA 06 is 1700000000 as a five-byte varint, and 10 05 is nanos = 5. That
    // makes 1 + 5 + 2 = 8 bytes inside.
    EXPECT_EQ(vm.Run(R"(
        assert(pb.load(set))
        local bytes = pb.encode("ev.Event", {at = {seconds = 1700000000, nanos = 5}})
        assert(pb.tohex(bytes) == "0A 08 08 80 E2 CF AA 06 10 05", pb.tohex(bytes))
        assert(pb.type("google.protobuf.Timestamp") == ".google.protobuf.Timestamp")
    )"),
              "");
}

TEST(PbRegistry, TypeLookupAndIteration) {
    Vm vm;
    // Lookup takes a name with or without the leading dot and returns the dotted name, the base
    // name and the kind. Where a call is compared with ==, Lua keeps just the first result. The
    // table called names is deliberately global, so the C++ code below can read it after the chunk
    // has ended.
    EXPECT_EQ(vm.Run(R"(
        local function pack(...) return {...} end
        assert(same(pack(pb.type(".test.Scalars")), {".test.Scalars", "Scalars", "message"}))
        assert(same(pack(pb.type("test.Scalars")), {".test.Scalars", "Scalars", "message"}))
        assert(same(pack(pb.type("test.common.Color")), {".test.common.Color", "Color", "enum"}))
        assert(same(pack(pb.type("test.legacy.Record.Extra")), {".test.legacy.Record.Extra", "Extra", "message"}))
        assert(pb.type("test.Maps.CountsEntry") == ".test.Maps.CountsEntry")
        assert(pb.type("test.Nope") == nil and pb.type("") == nil and pb.type(".") == nil)
        names = {}
        for name, base, kind in pb.types() do
          assert(kind == "message" or kind == "enum")
          assert(name:sub(-#base) == base)
          names[#names + 1] = name
        end
    )"),
              "");
    std::vector<std::string> names;
    lua_getglobal(vm.L, "names");
    // The table sits on top of the stack at the start of each pass. The pushed string must be
    // copied into the vector before the pop, since Lua owns its memory.
    for (lua_Integer i = 1; i <= static_cast<lua_Integer>(lua_rawlen(vm.L, -1)); ++i) {
        lua_rawgeti(vm.L, -1, i);
        names.emplace_back(lua_tostring(vm.L, -1));
        lua_pop(vm.L, 1);
    }
    // TypeNames() is sorted and names is not sorted here, so this checks the iteration order of
    // pb.types() as well as missing, extra or repeated types.
    EXPECT_EQ(names, Fixtures().TypeNames());
}

TEST(PbRegistry, FieldsEnumsAndDefaults) {
    Vm vm;
    // table.pack records the result count in n, so n = 5 proves that a nil default still holds its
    // place among the five results. The helper same() compares numbers with ==, so 0 and 0.0 count
    // as equal. A uint64 with all bits set, 18446744073709551615, appears as -1 because Lua
    // integers are signed. For an unknown type pb.fields must still return an iterator, one that
    // yields nothing, or the for loop would raise.
    EXPECT_EQ(vm.Run(R"(
        local function pack(...) return table.pack(...) end
        local function check(got, want) assert(same(got, want), show(got)) end
        check(pack(pb.field("test.legacy.Record", "label")), {"label", 2, "string", "none", "optional", n = 5})
        check(pack(pb.field(".test.legacy.Record", 1)), {"id", 1, "int32", nil, "required", n = 5})
        check(pack(pb.field("test.legacy.Record", "kind")), {"kind", 4, ".test.legacy.Kind", "SECOND", "optional", n = 5})
        check(pack(pb.field("test.legacy.Record", "extra")), {"extra", 8, ".test.legacy.Record.Extra", nil,
              "optional", n = 5})
        check(pack(pb.field("test.Repeated", "colors")), {"colors", 6, ".test.common.Color", nil, "repeated", n = 5})
        check(pack(pb.field("test.Maps", "counts")), {"counts", 1, ".test.Maps.CountsEntry", nil, "repeated", n = 5})
        check(pack(pb.field("test.legacy.Record", "huge")), {"huge", 16, "uint64", -1, "optional", n = 5})
        assert(pb.field("test.Scalars", "nope") == nil and pb.field("test.Scalars", 99) == nil)
        assert(pb.field("test.Nope", "x") == nil and pb.field("test.common.Color", "RED") == nil)

        local order = {}
        for name, number, type in pb.fields("test.legacy.Record") do order[#order + 1] = name .. "=" .. number end
        check(order, {"id=1", "label=2", "zero=3", "kind=4", "ratio=5", "plain=6", "packed=7", "extra=8",
                      "item=11", "flag=13", "big=14", "raw=15", "huge=16", "plain_kind=17"})
        for _ in pb.fields("test.Nope") do error("fields of an unknown type") end

        assert(pb.enum("test.common.Color", "BLUE") == 3)
        assert(pb.enum(".test.common.Color", -1) == "INFRARED")
        assert(pb.enum("test.common.Color", 99) == nil and pb.enum("test.common.Color", "NOPE") == nil)
        assert(pb.enum("test.common.Color", 1.5) == nil and pb.enum("test.Scalars", 1) == nil)

        check(pb.defaults("test.legacy.Record"), {id = 0, label = "none", zero = 0, kind = "SECOND", ratio = 0.5,
              flag = true, big = math.mininteger, raw = "a\1b", huge = -1, plain_kind = "FIRST"})
        check(pb.defaults("test.Scalars"), {i32 = 0, i64 = 0, u32 = 0, u64 = 0, s32 = 0, s64 = 0, f32 = 0,
              f64 = 0, sf32 = 0, sf64 = 0, fl = 0.0, db = 0.0, b = false, s = "", by = "", color = "COLOR_UNSET",
              opt = 0})
        assert(pb.defaults("test.Nope") == nil)
        local d = pb.defaults("test.legacy.Record")
        d.id = 5
        assert(pb.defaults("test.legacy.Record").id == 0, "defaults are a fresh table each call")
    )"),
              "");
}

TEST(PbHex, RoundTripsAndIgnoresWhitespace) {
    Vm vm;
    // The C++ raw string leaves the escapes for Lua to interpret, and Lua's numeric escapes are
    // decimal: \171 is AB and \255 is FF. Output is upper case with single spaces, while input may
    // be in either case, with or without whitespace.
    EXPECT_EQ(vm.Run(R"(
        assert(pb.tohex("") == "")
        assert(pb.tohex("\0\1\171\255") == "00 01 AB FF")
        assert(pb.fromhex("00 01 ab FF") == "\0\1\171\255")
        assert(pb.fromhex("0001\n\tabff") == "\0\1\171\255")
        local all = {}
        for i = 0, 255 do all[#all + 1] = string.char(i) end
        all = table.concat(all)
        assert(pb.fromhex(pb.tohex(all)) == all)
    )"),
              "");
}

TEST(PbClear, OneTypeOrEverything) {
    Vm vm;
    // The two encode calls come first so that both spellings have been used before the clear. A
    // second clear of the same name returns false. The expression pb.types()() calls the fresh
    // iterator once, and nil at that point means the registry is empty.
    EXPECT_EQ(vm.Run(R"(
        -- Both spellings get cached by use; clearing must drop both.
        pb.encode("test.Narrow", {a = 1})
        pb.encode(".test.Narrow", {a = 1})
        assert(pb.clear("test.Narrow") == true)
        assert(pb.type("test.Narrow") == nil)
        assert(not pcall(pb.encode, "test.Narrow", {a = 1}))
        assert(not pcall(pb.encode, ".test.Narrow", {a = 1}))
        assert(pb.clear("test.Narrow") == false and pb.clear("test.Nope") == false)

        -- Types that embed a cleared one keep working.
        assert(pb.clear(".test.common.Point"))
        assert(pb.decode("test.Scalars", pb.encode("test.Scalars", {point = {y = 4}})).point.y == 4)
        assert(pb.type("test.Wide"))

        -- Loading the file again brings the cleared types back.
        assert(pb.load(fixtures))
        assert(pb.type("test.Narrow") and pb.type("test.common.Point"))
        assert(pb.decode("test.Narrow", pb.encode("test.Narrow", {a = 9})).a == 9)

        pb.clear()
        assert(pb.types()() == nil)
        assert(not pcall(pb.encode, "test.Scalars", {}))
        assert(pb.load(fixtures))
        assert(pb.decode("test.Narrow", pb.encode("test.Narrow", {a = 2})).a == 2)
    )"),
              "");
}

TEST(PbClear, NewContentForAFileNameAfterClearAll) {
    gpb::FileDescriptorSet set;
    ASSERT_TRUE(gpb::TextFormat::ParseFromString(
        "file { name: 'common.proto' package: 'test.common' syntax: 'proto3' message_type { name: 'Point' "
        "field { name: 'z' number: 1 label: LABEL_OPTIONAL type: TYPE_STRING } } }",
        &set));
    Vm vm;
    vm.SetString("changed", set.SerializeAsString());
    // The changed set reuses the file name common.proto with other content. While the old file is
    // known, the load returns false instead of raising an error; clearing everything must forget
    // the file names as well, or the second load would be refused too.
    EXPECT_EQ(vm.Run(R"(
        assert(pb.load(changed) == false)
        pb.clear()
        assert(pb.load(changed))
        assert(pb.decode("test.common.Point", pb.encode("test.common.Point", {z = "new"})).z == "new")
    )"),
              "");
}

// Both VMs stay open throughout, and b starts empty while a holds the fixtures, so a registry
// shared across the process would show up in the first two checks.
TEST(PbVms, EachVmHasItsOwnTypes) {
    Vm a;
    Vm b(false);
    EXPECT_EQ(b.Run("assert(pb.type('test.Scalars') == nil)"), "");
    EXPECT_EQ(b.Run("assert(not pcall(pb.encode, 'test.Scalars', {}))"), "");

    gpb::FileDescriptorSet set;
    ASSERT_TRUE(gpb::TextFormat::ParseFromString(
        "file { name: 'common.proto' package: 'test.common' message_type { name: 'Point' "
        "field { name: 'x' number: 1 label: LABEL_OPTIONAL type: TYPE_STRING } } }",
        &set));
    // This definition of test.common.Point makes x a string, whereas the one in a takes the number
    // 7. Each VM must go on using its own, even though file, type and field share their names.
    b.SetString("other", set.SerializeAsString());
    EXPECT_EQ(
        b.Run("assert(pb.load(other))\n"
              "assert(pb.decode('test.common.Point', pb.encode('test.common.Point', {x = 's'})).x == 's')"),
        "");
    EXPECT_EQ(a.Run("assert(pb.decode('test.common.Point', pb.encode('test.common.Point', {x = 7})).x == 7)"),
              "");

    // Clearing b comes last, to show that it leaves the types in a alone.
    EXPECT_EQ(b.Run("pb.clear()"), "");
    EXPECT_EQ(a.Run("assert(pb.type('test.Scalars'))"), "");
}

TEST(PbVms, OneRegistryPerVmHoweverTheModuleIsOpened) {
    Vm vm;
    // luaL_requiref runs the opener a second time under another name, sets the global pb_again and
    // leaves a copy of the module on the stack, hence the pop. The two module tables differ but
    // must share one registry: a type cleared through one is gone from the other.
    luaL_requiref(vm.L, "pb_again", script::OpenPb, 1);
    lua_pop(vm.L, 1);
    EXPECT_EQ(vm.Run(R"(
        assert(require("pb") == pb)
        assert(pb_again ~= pb and pb_again.type("test.Scalars"))
        pb_again.clear("test.Narrow")
        assert(pb.type("test.Narrow") == nil)
    )"),
              "");
}

// A lambda converted to lua_CFunction cannot capture, and the result is read after the state is
// closed, so it lives outside both.
std::string g_late_call;

TEST(PbVms, FinalizersRunAfterTheModuleClosedGetAnError) {
    // lua_close runs finalizers newest first, so one set before require "pb" runs after the module's
    // own: it must get an error, not freed memory.
    for (const char* call :
         {"pb.decode('test.Narrow', '')", "pb.load(fixtures)", "pb.clear()", "pb.type('x')"}) {
        // The state is built by hand because Vm requires "pb" in its constructor, which would
        // leave no chance to set a finalizer before that.
        lua_State* L = luaL_newstate();
        luaL_openlibs(L);
        script::RegisterPb(L);
        lua_pushlstring(L, Fixtures().set_bytes().data(), Fixtures().set_bytes().size());
        lua_setglobal(L, "fixtures");
        // The arguments are the results of pcall: a success flag, then the value or error. The
        // text is copied into the std::string before Lua can release it.
        lua_pushcfunction(L, [](lua_State* L) {
            g_late_call = lua_toboolean(L, 1) ? "ok" : luaL_tolstring(L, 2, nullptr);
            return 0;
        });
        lua_setglobal(L, "report");
        // The finalizer looks up the global pb when it runs, so it may be defined before pb
        // exists. The global holder keeps the object reachable until lua_close, and __gc must
        // already be in the metatable when setmetatable is called, or Lua does not mark the object
        // for finalization.
        std::string code =
            std::string("holder = setmetatable({}, {__gc = function() report(pcall(function() return ") +
            call + " end)) end})";
        ASSERT_EQ(luaL_dostring(L, code.c_str()), LUA_OK);
        ASSERT_EQ(luaL_dostring(L, "pb = require 'pb'; assert(pb.load(fixtures))"), LUA_OK);
        // Emptied so that a message left from the previous call cannot satisfy the check if the
        // finalizer does not run.
        g_late_call.clear();
        lua_close(L);
        EXPECT_NE(g_late_call.find("pb: module is closed"), std::string::npos) << call << ": " << g_late_call;
    }
}


TEST(PbClear, OneFieldOfAType) {
    Vm vm;
    EXPECT_EQ(vm.Run(R"(
        local bytes = pb.encode("test.Tree", {name = "n", num = 3})
        assert(pb.clear("test.Tree", "num") == true)
        -- Neither written nor read any more; the other fields are untouched.
        assert(pb.encode("test.Tree", {name = "n", num = 3}) == pb.encode("test.Tree", {name = "n"}))
        local back = pb.decode("test.Tree", bytes)
        assert(back.name == "n" and back.num == nil)
        assert(pb.field("test.Tree", "num") == nil and pb.field("test.Tree", 5) == nil)
        assert(pb.field("test.Tree", "text") ~= nil and pb.type("test.Tree"))
        local names = {}
        for name in pb.fields("test.Tree") do names[#names + 1] = name end
        assert(table.concat(names, ",") == "name,left,right,kids,text,named", table.concat(names, ","))
        -- The rest of its oneof still works.
        assert(pb.decode("test.Tree", pb.encode("test.Tree", {text = "t"})).text == "t")
        -- Unknown fields and types, and a map entry's key or value, are refused.
        assert(pb.clear("test.Tree", "num") == false and pb.clear("test.Tree", "nope") == false)
        assert(pb.clear("test.Nope", "a") == false)
        assert(pb.clear("test.Maps.CountsEntry", "key") == false)
        assert(pb.decode("test.Maps", pb.encode("test.Maps", {counts = {x = 1}})).counts.x == 1)
        -- Clearing every field leaves an empty message, not a broken one.
        assert(pb.clear("test.Narrow", "a"))
        assert(pb.encode("test.Narrow", {a = 1}) == "")
    )"),
              "");
}

// Extensions join the type they extend: written, read and listed like its own fields.
TEST(PbExtensions, AreKeptOnEncodeAndDecode) {
    gpb::FileDescriptorSet base, more;
    ASSERT_TRUE(gpb::TextFormat::ParseFromString(
        "file { name: 'ext.proto' package: 'ext' message_type { name: 'Base' "
        "  field { name: 'id' number: 1 label: LABEL_OPTIONAL type: TYPE_INT32 } "
        "  extension_range { start: 100 end: 200 } } "
        "extension { name: 'note' number: 100 label: LABEL_OPTIONAL type: TYPE_STRING extendee: '.ext.Base' } "
        "extension { name: 'id' number: 101 label: LABEL_OPTIONAL type: TYPE_INT32 extendee: '.ext.Base' } }",
        &base));
    ASSERT_TRUE(gpb::TextFormat::ParseFromString(
        "file { name: 'more.proto' package: 'more' dependency: 'ext.proto' "
        "message_type { name: 'Holder' extension { name: 'tags' number: 102 label: LABEL_REPEATED type: TYPE_INT32 "
        "  extendee: '.ext.Base' } } }",
        &more));
    Vm vm(false);
    vm.SetString("base", base.SerializeAsString());
    vm.SetString("more", more.SerializeAsString());
    EXPECT_EQ(vm.Run(R"(
        assert(pb.load(base))
        local bytes = pb.encode("ext.Base", {id = 1, note = "hi", ["[ext.id]"] = 2})
        assert(pb.tohex(bytes) == "08 01 A2 06 02 68 69 A8 06 02", pb.tohex(bytes))
        local back = pb.decode("ext.Base", bytes)
        assert(back.id == 1 and back.note == "hi" and back["[ext.id]"] == 2)
        assert(pb.field("ext.Base", "note") == "note" and select(2, pb.field("ext.Base", 101)) == 101)
        -- An extension loaded later, declared inside another message, reaches the same type.
        assert(pb.load(more))
        back = pb.decode("ext.Base", pb.encode("ext.Base", {id = 3, tags = {4, 5}}))
        assert(back.id == 3 and back.tags[1] == 4 and back.tags[2] == 5)
        local names = {}
        for name in pb.fields("ext.Base") do names[#names + 1] = name end
        assert(table.concat(names, ",") == "id,note,[ext.id],tags", table.concat(names, ","))
        -- Loading a file again adds nothing twice.
        assert(pb.load(base) and pb.load(more))
        names = {}
        for name in pb.fields("ext.Base") do names[#names + 1] = name end
        assert(#names == 4)
    )"),
              "");
}

}  // namespace
}  // namespace pbtest
