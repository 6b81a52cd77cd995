// Bad input of every kind gives a Lua error or nil plus a message, and never takes the process down
// (these tests are meant to run under AddressSanitizer and UBSan).

#include "pb_test_support.h"

namespace pbtest {
namespace {

// Feeds broken input to each entry point of the Lua protobuf module and checks how the failure is
// reported. Decoding bad bytes yields nil plus a message, loading bad descriptors yields false
// plus a message, and bad encode values or wrong arguments raise a Lua error. The tests build
// small Lua chunks that do the checking with assert, so a non-empty string from Run is the failure
// text. Later tests stress the same calls with nesting, systematic corruption and finalizers that
// reload the types in the middle of a decode.
struct Malformed {
    const char* type;
    const char* hex;
    const char* error;
};

// Makes GoogleTest name the message type and bytes of a failing row.
void PrintTo(const Malformed& c, std::ostream* os) {
    *os << CaseName(c.type, c.hex);
}

// Byte offsets count from 0 over the whole input, also inside nested messages, while list
// positions count from 1. In "92 01 02 08 FF" the tag of point takes bytes 0 and 1, its length is
// byte 2 and the tag of x is byte 3, so the varint that never ends is at byte 4. In "0A 02 01 FF"
// the first packed element is 1 and the second is cut off, hence i32[2]. In "0B 08 01 14", 0B
// opens group 1 and 14 closes group 2.
const Malformed kMalformed[] = {
    {"test.Narrow", "08", "field 'a': truncated varint at byte 1"},
    {"test.Narrow", "08 FF FF", "truncated varint"},
    {"test.Narrow", "08 FF FF FF FF FF FF FF FF FF FF 01", "varint longer than 10 bytes"},
    {"test.Narrow", "FF", "truncated varint at byte 0"},
    {"test.Scalars", "72 05 61 62", "field 's': length 5 runs past the end of the data at byte 1"},
    {"test.Narrow", "22 80 80 80 80 10", "runs past the end"},
    {"test.Narrow", "0F", "invalid wire type 7"},
    {"test.Narrow", "08 01 0E 00", "invalid wire type 6 at byte 2"},
    {"test.Narrow", "00", "invalid field number 0"},
    {"test.Narrow", "0C", "unexpected end-group tag 1"},
    {"test.Narrow", "0B 08 01", "unterminated group 1"},
    {"test.Narrow", "0B 08 01 14", "end-group tag 2 does not match group 1"},
    {"test.Narrow", "15 01 02", "truncated fixed32"},
    {"test.Narrow", "11 01", "truncated fixed64"},
    {"test.Scalars", "5D 00 00", "field 'fl': truncated fixed32"},
    {"test.Scalars", "61 00", "field 'db': truncated fixed64"},
    {"test.Scalars", "92 01 02 08 FF", "field 'point.x': truncated varint at byte 4"},
    {"test.Repeated", "0A 02 01 FF", "field 'i32[2]': truncated varint"},
    {"test.Repeated", "42 03 08 01 00", "field 'points[1]': invalid field number 0 at byte 4"},
    {"test.legacy.Record", "43 48 01", "field 'extra': unterminated group 8"},
    {"test.legacy.Record", "43 4C", "field 'extra': unexpected end-group tag 9"},
    {"test.Maps", "0A 02 0A 05", "field 'counts.key': length 5 runs past"},
    {"test.Maps", "12 04 12 02 08 FF", "field 'points.value.x': truncated varint"},
    {"test.Maps", "0A 01 0F", "field 'counts': invalid wire type 7"},
};

class PbMalformed : public ::testing::TestWithParam<Malformed> {};

// pb.decode is called without pcall on purpose: if it raised in place of returning nil, Run would
// return that error and fail the case.
TEST_P(PbMalformed, DecodeReturnsNilAndMessage) {
    const Malformed& c = GetParam();
    Vm vm;
    // The true passed to find turns pattern matching off, so brackets and dots in the messages are
    // literal. The expected text sits in a [[ ]] literal and so must not contain two closing
    // brackets in a row. The last assert requires the prefix with the type name at position 1,
    // which the rows therefore can leave out.
    EXPECT_EQ(vm.Run(std::string("local t, err = pb.decode('") + c.type + "', pb.fromhex('" + c.hex +
                     "'))\n" + "assert(t == nil and type(err) == 'string', 'decoded: ' .. show(t))\n" +
                     "assert(err:find([[" + c.error + "]], 1, true), err)\n" +
                     "assert(err:find([[pb.decode: " + c.type + ": ]], 1, true) == 1, err)"),
              "");
}

INSTANTIATE_TEST_SUITE_P(Cases, PbMalformed, ::testing::ValuesIn(kMalformed));

TEST(PbMalformedNesting, DepthIsLimited) {
    Vm vm;
    // Lua's "\18" is decimal, so it is byte 0x12: field 2, length-delimited. nest builds from the
    // inside out, each step prefixing the bytes so far with their length. The first 64 levels add
    // two bytes each and reach 128, so the next length is written as 128, 1. 100 levels must pass
    // and 101 must fail, which pins the limit exactly. In the group test "\11" opens and "\12"
    // closes group 1; the counts balance, so depth is the only reason to reject it, even though
    // the groups are unknown fields to be skipped.
    EXPECT_EQ(vm.Run(R"(
        -- Tree.left n deep: each level wraps the one below.
        local function nest(n)
          local s = ""
          for i = 1, n do
            local len = #s
            local prefix = len < 128 and string.char(len) or string.char(len % 128 + 128, len // 128)
            s = "\18" .. prefix .. s
          end
          return s
        end
        assert(pb.decode("test.Tree", nest(100)))
        local t2, err2 = pb.decode("test.Tree", nest(101))
        assert(t2 == nil and err2:find("nested deeper than 100", 1, true), tostring(err2))

        local groups = string.rep("\11", 200) .. string.rep("\12", 200)
        local t3, err3 = pb.decode("test.Narrow", groups)
        assert(t3 == nil and err3:find("groups nested deeper", 1, true), tostring(err3))
    )"),
              "");
}

// Every prefix and many single-byte corruptions of real messages: each decode either succeeds or
// reports, and whatever it returns encodes again.
TEST(PbMalformedFuzz, TruncationsAndCorruptionsNeverRaise) {
    Vm vm;
    // A sample of n bytes gives n + 1 prefixes, from empty to complete, and 6n single-byte
    // changes, so 10 bytes mean 71 decodes. The replacement values include a lone continuation bit
    // (0x80), a full byte, zero and 0x07, whose low bits form an invalid wire type. pcall
    // separates a raised error, which fails the test, from a reported one, which is only counted.
    // A damaged message may still decode, and its table must then be acceptable to pb.encode. The
    // last assert makes sure that both outcomes really occurred.
    EXPECT_EQ(vm.Run(R"(
        local samples = {
          {"test.Tree", {name = "root", num = 5, left = {text = "l", kids = {{name = "k"}}},
                         named = {a = {num = 1}, b = {}}, kids = {{}, {name = "x"}}}},
          {"test.legacy.Record", {id = 7, label = "lbl", plain = {1, 2, 300}, packed = {-1, 5},
                                  extra = {a = 1, b = "b"}, item = {{n = 1}, {n = 2}}, raw = "\0\1"}},
          {"test.Maps", {counts = {a = 1}, points = {[3] = {x = 1}}, flags = {[true] = "t"},
                         colors = {[-1] = "RED"}, blobs = {[7] = "z"}}},
          {"test.Scalars", {i32 = -1, i64 = 5, u64 = -1, s32 = -3, f32 = 9, f64 = 1, sf32 = -1, sf64 = 2,
                            fl = 1.5, db = 2.5, b = true, s = "s", by = "b", color = "RED", point = {x = 1}}},
          {"test.Repeated", {i32 = {1, -1}, s64 = {3}, f32 = {4}, db = {1.5}, b = {true}, colors = {"RED", 7},
                             s = {"a"}, points = {{x = 1}}, unpacked = {9}, u64 = {-1}}},
        }
        local decoded, failed = 0, 0
        local function check(name, bytes)
          local ok, t, err = pcall(pb.decode, name, bytes)
          assert(ok, t)
          if t then
            decoded = decoded + 1
            local ok2, out = pcall(pb.encode, name, t)
            assert(ok2, out)
          else
            failed = failed + 1
            assert(type(err) == "string")
          end
        end
        for _, sample in ipairs(samples) do
          local name, bytes = sample[1], pb.encode(sample[1], sample[2])
          for i = 0, #bytes do check(name, bytes:sub(1, i)) end
          for i = 1, #bytes do
            for _, v in ipairs({0x00, 0x01, 0x07, 0x7F, 0x80, 0xFF}) do
              check(name, bytes:sub(1, i - 1) .. string.char(v) .. bytes:sub(i + 1))
            end
          end
        end
        assert(decoded > 0 and failed > 0)
    )"),
              "");
}

// lua is the table expression to encode, and error is a fragment that the raised message has to
// contain.
struct BadEncode {
    const char* type;
    const char* lua;
    const char* error;
};

void PrintTo(const BadEncode& c, std::ostream* os) {
    *os << CaseName(c.type, c.lua);
}

// Values are not coerced: the number 5 is refused for a string field and '1' for a float field.
// Range rows sit one past the limit, such as 2147483648 for int32. 2^40 is a float with an
// integral value, so it passes as an integer and fails on the enum range. The 0/0 row stops at
// "number" because the printed form of NaN differs between platforms. The table that contains
// itself as left would never end, and the depth limit is what stops it.
const BadEncode kBadEncodes[] = {
    {"test.Scalars", "{i32 = 'x'}", "pb.encode: test.Scalars: field 'i32': integer expected, got string"},
    {"test.Scalars", "{i32 = 1.5}", "field 'i32': number 1.5 has no integer representation"},
    {"test.Scalars", "{i64 = 0/0}", "field 'i64': number"},
    {"test.Scalars", "{i32 = 2147483648}", "field 'i32': 2147483648 is out of range for int32"},
    {"test.Scalars", "{sf32 = -2147483649}", "out of range for sfixed32"},
    {"test.Scalars", "{u32 = -1}", "field 'u32': -1 is out of range for uint32"},
    {"test.Scalars", "{f32 = 4294967296}", "out of range for fixed32"},
    {"test.Scalars", "{b = 1}", "field 'b': boolean expected, got number"},
    {"test.Scalars", "{s = 5}", "field 's': string expected, got number"},
    {"test.Scalars", "{by = {}}", "field 'by': string expected, got table"},
    {"test.Scalars", "{fl = '1'}", "field 'fl': number expected, got string"},
    {"test.Scalars", "{color = 'PURPLE'}",
     "field 'color': 'PURPLE' is not a value of enum test.common.Color"},
    {"test.Scalars", "{color = true}", "field 'color': enum name or number expected, got boolean"},
    {"test.Scalars", "{color = 2^40}", "out of range for enum"},
    {"test.Scalars", "{point = 5}", "field 'point': table expected for test.common.Point, got number"},
    {"test.Scalars", "{point = {x = {}}}", "field 'point.x': integer expected, got table"},
    {"test.Repeated", "{i32 = 5}", "field 'i32': table expected for repeated field, got number"},
    {"test.Repeated", "{i32 = {1, 'two'}}", "field 'i32[2]': integer expected, got string"},
    {"test.Repeated", "{points = {{x = 1}, {y = 'no'}}}", "field 'points[2].y'"},
    {"test.Repeated", "{points = {{x = 1}, 3}}", "field 'points[2]': table expected"},
    {"test.Repeated", "{unpacked = {1, 2, false}}", "field 'unpacked[3]': integer expected, got boolean"},
    {"test.Maps", "{counts = {[1] = 2}}", "field 'counts.key': string expected, got number"},
    {"test.Maps", "{counts = {a = 'b'}}", "field 'counts.value': integer expected, got string"},
    {"test.Maps", "{points = {[1] = {x = 'bad'}}}", "field 'points.value.x'"},
    {"test.Maps", "{points = {[1.5] = {}}}", "field 'points.key': number 1.5 has no integer representation"},
    {"test.Maps", "{flags = 5}", "field 'flags': table expected for map field"},
    {"test.Tree", "(function() local t = {} t.left = t return t end)()", "messages nested deeper than 100"},
    {"test.legacy.Record", "{id = 1, item = {{n = 'x'}}}", "field 'item[1].n'"},
    {"test.legacy.Record", "{extra = {b = false}}", "field 'extra.b': string expected, got boolean"},
};

class PbBadEncode : public ::testing::TestWithParam<BadEncode> {};

// Encoding raises where decoding returns nil, so here the call goes through pcall.
TEST_P(PbBadEncode, RaisesNamingTheField) {
    const BadEncode& c = GetParam();
    Vm vm;
    // The table expression is evaluated before pcall starts, so a mistake in a row's own Lua
    // escapes as a Run error and is not taken for the expected failure.
    EXPECT_EQ(vm.Run(std::string("local ok, err = pcall(pb.encode, '") + c.type + "', " + c.lua + ")\n" +
                     "assert(not ok, 'encoded')\n" + "assert(err:find([[" + c.error + "]], 1, true), err)"),
              "");
}

INSTANTIATE_TEST_SUITE_P(Cases, PbBadEncode, ::testing::ValuesIn(kBadEncodes));

TEST(PbBadArguments, RaiseLuaErrors) {
    Vm vm;
    // Wrong Lua types and missing arguments are reported by argument position, while unknown type
    // names and bad hex digits have messages of their own. An enum name counts as unknown to
    // pb.encode, which wants a message type. The hex digit position counts from 1, so the g in
    // '0g' is at 2.
    const char* calls[][2] = {
        {"pb.encode('test.Nope', {})", "'test.Nope' is not a loaded message type"},
        {"pb.encode('test.common.Color', {})", "is not a loaded message type"},
        {"pb.encode('test.Scalars', 5)", "bad argument #2"},
        {"pb.encode({}, {})", "bad argument #1"},
        {"pb.encode()", "bad argument #1"},
        {"pb.decode('test.Scalars', {})", "bad argument #2"},
        {"pb.decode('test.Nope', '')", "'test.Nope' is not a loaded message type"},
        {"pb.decode()", "bad argument #1"},
        {"pb.load()", "bad argument #1"},
        {"pb.load({})", "bad argument #1"},
        {"pb.type()", "bad argument #1"},
        {"pb.field({}, 'x')", "bad argument #1"},
        {"pb.enum('test.common.Color', {})", "bad argument #2"},
        {"pb.fromhex('0')", "odd number of hex digits"},
        {"pb.fromhex('0g')", "invalid hex digit at position 2"},
        {"pb.tohex()", "bad argument #1"},
    };
    for (const auto& [call, error] : calls) {
        // The call is wrapped in a function so that pcall covers the whole expression, and
        // tostring keeps find working if the error value is not a string.
        EXPECT_EQ(vm.Run(std::string("local ok, err = pcall(function() return ") + call + " end)\n" +
                         "assert(not ok, 'no error')\n" + "assert(tostring(err):find([[" + error +
                         "]], 1, true), err)"),
                  "")
            << call;
    }
}

// FileDescriptorProtos written as text, for sets protoc would refuse to produce.
std::string SetFromText(const std::vector<std::string>& files) {
    // Text that fails to parse is reported with EXPECT, since ASSERT can only be used in functions
    // returning void. The set is serialized regardless.
    gpb::FileDescriptorSet set;
    for (const std::string& text : files)
        EXPECT_TRUE(gpb::TextFormat::ParseFromString(text, set.add_file())) << text;
    return set.SerializeAsString();
}

TEST(PbBadDescriptors, LoadReturnsFalseAndMessage) {
    struct Case {
        std::string bytes;
        const char* error;
    };
    // The first two rows are not valid messages at all; the second announces 5 bytes and supplies
    // 2. The others parse as descriptor sets and fail on their content: a missing name, an absent
    // import, two files importing each other, an undefined type, or field number 1 used twice. The
    // last two rows need a name clash with different content, once inside the set and once with
    // the common.proto that the Vm has already loaded.
    const Case cases[] = {
        {"\xff\xff\xff", "not a FileDescriptorSet"},
        {std::string("\x0a\x05\x0a\x03", 4), "not a FileDescriptorSet"},
        {SetFromText({"package: 'x'"}), "file without a name"},
        {SetFromText({"name: 'a.proto' dependency: 'missing.proto'"}),
         "file 'a.proto' imports 'missing.proto', which is neither loaded nor in the set"},
        {SetFromText({"name: 'a.proto' dependency: 'b.proto'", "name: 'b.proto' dependency: 'a.proto'"}),
         "import cycle among 'a.proto', 'b.proto'"},
        {SetFromText({"name: 'bad.proto' package: 'bad' message_type { name: 'M' field { name: 'f' number: 1 "
                      "label: LABEL_OPTIONAL type_name: 'Undefined' } }"}),
         "cannot load 'bad.proto': bad.proto: bad.M.f: \"Undefined\" is not defined."},
        {SetFromText(
             {"name: 'dup.proto' message_type { name: 'M' field { name: 'f' number: 1 label: LABEL_OPTIONAL "
              "type: TYPE_INT32 } field { name: 'g' number: 1 label: LABEL_OPTIONAL type: TYPE_INT32 } }"}),
         "cannot load 'dup.proto'"},
        {SetFromText({"name: 'twice.proto' package: 'a'", "name: 'twice.proto' package: 'b'"}),
         "file 'twice.proto' appears twice with different content"},
        {SetFromText({"name: 'common.proto' package: 'other'"}),
         "file 'common.proto' is already loaded with different content"},
    };
    // Shared by all the cases, so each load also runs in the state left by the failures before it,
    // and the check after the loop covers their combined effect.
    Vm vm;
    for (const Case& c : cases) {
        vm.SetString("bytes", c.bytes);
        // Compares with false explicitly, so a nil result would not pass.
        EXPECT_EQ(vm.Run(std::string("local ok, err = pb.load(bytes)\n") + "assert(ok == false, 'loaded')\n" +
                         "assert(err:find([[" + c.error + "]], 1, true), err)"),
                  "")
            << c.error;
    }
    // Failed loads leave what was loaded before in working order.
    EXPECT_EQ(vm.Run("assert(pb.decode('test.Narrow', pb.encode('test.Narrow', {a = 1})).a == 1)"), "");
}

// Finalizers run inside the allocations of a decode; one that clears and reloads the types must not pull
// them from under the decode still using them.
TEST(PbReentrancy, FinalizerClearsTypesDuringDecode) {
    Vm vm;
    // arm creates a table that is garbage at once, so its finalizer runs in some later collection
    // step, wherever an allocation triggers it. The finalizer clears and reloads all types, uses
    // one of them and arms the next, which keeps one pending through the 60 decodes. The 400
    // nested kids make each decode allocate enough for collections to start inside it. The
    // traceback search counts those hits, and the final assert on inside keeps the test from
    // passing without ever reaching the case it is about. The last kid is checked because it is
    // decoded after any such interruption.
    EXPECT_EQ(vm.Run(R"(
        local kids = {}
        for i = 1, 400 do kids[i] = {name = "kid" .. i, named = {k = {num = i}}, left = {text = "t"}} end
        local bytes = pb.encode("test.Tree", {name = "root", kids = kids})
        local fired, inside = 0, 0
        local function arm()
          setmetatable({}, {__gc = function()
            fired = fired + 1
            if debug.traceback():find("pb.decode", 1, true) then inside = inside + 1 end
            pb.clear()
            assert(pb.load(fixtures))
            pb.encode("test.Narrow", {a = fired})
            arm()
          end})
        end
        arm()
        for i = 1, 60 do
          local t = assert(pb.decode("test.Tree", bytes))
          assert(#t.kids == 400 and t.kids[400].named.k.num == 400)
          collectgarbage("step")
        end
        assert(fired > 0, "no finalizer ran")
        assert(inside > 0, "no finalizer ran inside pb.decode")
    )"),
              "");
}

}  // namespace
}  // namespace pbtest
