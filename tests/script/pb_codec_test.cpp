// pb.encode / pb.decode against libprotobuf: our bytes must parse to the reference message, and bytes
// written by libprotobuf must decode to the table we started from.

#include <google/protobuf/util/message_differencer.h>

#include "pb_test_support.h"

namespace pbtest {
namespace {

// Checks the Lua protobuf codec against libprotobuf in both directions. Table rows feed
// parameterized tests: a round-trip row is encoded from Lua and compared with a reference message
// built from text, then the reference bytes are decoded and compared with the expected table.
// Hand-written byte rows cover encodings that libprotobuf would not itself produce, and separate
// tests cover merging and long lengths. Each test case builds its own Vm, where the empty string
// from Run means that the chunk ran without an error.
struct RoundTrip {
    const char* type;
    const char* lua;      // table given to pb.encode
    const char* text;     // the same content in protobuf text format, for libprotobuf
    const char* decoded;  // what pb.decode gives back, when it differs from `lua`
    // When false, only the byte comparison is relaxed; the parsed message must still equal the
    // reference.
    bool exact = true;    // false where map order makes the bytes differ (the length still matches)
};

// GoogleTest finds this by argument-dependent lookup and uses it to print the parameter, in place
// of a dump of the struct's raw bytes.
void PrintTo(const RoundTrip& c, std::ostream* os) {
    *os << CaseName(c.type, c.lua);
}

// Lua integers are signed 64-bit, so the upper half of an unsigned 64-bit field appears as
// negative numbers: u64 = -1 stands for 18446744073709551615, and math.mininteger for
// 9223372036854775808. Unsigned 32-bit values fit and stay positive. The fourth column is needed
// where decoding normalizes the input: color = 2 comes back as 'GREEN', and empty lists or maps
// leave no trace on the wire, so they come back as {}. A number without an enum name, such as 42,
// stays a number.
const RoundTrip kRoundTrips[] = {
    {"test.Scalars", "{}", "", nullptr},
    {"test.Scalars", "{i32 = -1}", "i32: -1", nullptr},
    {"test.Scalars", "{i32 = 2147483647, i64 = math.mininteger, u32 = 4294967295, u64 = -1}",
     "i32: 2147483647 i64: -9223372036854775808 u32: 4294967295 u64: 18446744073709551615", nullptr},
    {"test.Scalars", "{i32 = -2147483648, i64 = math.maxinteger, u64 = math.mininteger}",
     "i32: -2147483648 i64: 9223372036854775807 u64: 9223372036854775808", nullptr},
    {"test.Scalars", "{s32 = -2147483648, s64 = math.mininteger}",
     "s32: -2147483648 s64: -9223372036854775808", nullptr},
    {"test.Scalars", "{s32 = -1, s64 = math.maxinteger}", "s32: -1 s64: 9223372036854775807", nullptr},
    {"test.Scalars", "{f32 = 4294967295, f64 = -1, sf32 = -2147483648, sf64 = math.mininteger}",
     "f32: 4294967295 f64: 18446744073709551615 sf32: -2147483648 sf64: -9223372036854775808", nullptr},
    {"test.Scalars", "{fl = 1.5, db = -0.1}", "fl: 1.5 db: -0.1", nullptr},
    {"test.Scalars", "{fl = -0.0, db = 1e308}", "fl: -0.0 db: 1e308", nullptr},
    {"test.Scalars", "{fl = 3, db = 2}", "fl: 3 db: 2", nullptr},
    {"test.Scalars", "{b = true, s = 'h\\195\\169llo', by = '\\0\\1\\255'}",
     R"(b: true s: "h\303\251llo" by: "\000\001\377")", nullptr},
    // proto3 fields without presence leave zero values out; `optional` ones keep them.
    {"test.Scalars", "{i32 = 0, u64 = 0, db = 0.0, b = false, s = '', by = '', color = 'COLOR_UNSET'}", "",
     "{}"},
    {"test.Scalars", "{opt = 0}", "opt: 0", nullptr},
    {"test.Scalars", "{color = 'BLUE'}", "color: BLUE", nullptr},
    {"test.Scalars", "{color = 2}", "color: GREEN", "{color = 'GREEN'}"},
    {"test.Scalars", "{color = 'INFRARED'}", "color: INFRARED", nullptr},
    {"test.Scalars", "{color = 42}", "color: 42", nullptr},
    {"test.Scalars", "{point = {x = 1, y = -2}}", "point { x: 1 y: -2 }", nullptr},
    {"test.Scalars", "{point = {}}", "point {}", nullptr},

    {"test.Repeated", "{i32 = {1, -1, 300}, s64 = {-5, math.maxinteger}, f32 = {1, 2}, db = {0.5, -2.25}}",
     "i32: [1, -1, 300] s64: [-5, 9223372036854775807] f32: [1, 2] db: [0.5, -2.25]", nullptr},
    {"test.Repeated", "{b = {true, false}, u64 = {0, -1}}", "b: [true, false] u64: [0, 18446744073709551615]",
     nullptr},
    {"test.Repeated", "{colors = {'RED', 3, 'COLOR_UNSET'}, s = {'a', '', 'c'}}",
     "colors: [RED, BLUE, COLOR_UNSET] s: ['a', '', 'c']",
     "{colors = {'RED', 'BLUE', 'COLOR_UNSET'}, s = {'a', '', 'c'}}"},
    {"test.Repeated", "{points = {{x = 1}, {}, {y = 2}}, unpacked = {7, 8}}",
     "points { x: 1 } points {} points { y: 2 } unpacked: [7, 8]", nullptr},
    {"test.Repeated", "{i32 = {}, points = {}}", "", "{}"},

    {"test.Maps", "{counts = {b = 0}}", "counts { key: 'b' value: 0 }", nullptr},
    {"test.Maps", "{counts = {a = 1, b = 2, c = 3}}",
     "counts { key: 'a' value: 1 } counts { key: 'b' value: 2 } counts { key: 'c' value: 3 }", nullptr,
     false},
    {"test.Maps", "{points = {[1] = {x = 5}, [-7] = {}}, flags = {[true] = 'yes', [false] = ''}}",
     "points { key: 1 value { x: 5 } } points { key: -7 value {} } flags { key: true value: 'yes' } "
     "flags { key: false value: '' }",
     nullptr, false},
    {"test.Maps", "{colors = {[-3] = 'RED', [math.maxinteger] = 2}, blobs = {[-1] = '\\0'}}",
     "colors { key: -3 value: RED } colors { key: 9223372036854775807 value: GREEN } "
     "blobs { key: 18446744073709551615 value: '\\000' }",
     "{colors = {[-3] = 'RED', [math.maxinteger] = 'GREEN'}, blobs = {[-1] = '\\0'}}", false},
    {"test.Maps", "{counts = {}}", "", "{}"},

    {"test.Tree",
     "{name = 'root', left = {name = 'l', num = 3}, kids = {{text = 'x'}, {kids = {{name = 'deep'}}}}}",
     "name: 'root' left { name: 'l' num: 3 } kids { text: 'x' } kids { kids { name: 'deep' } }", nullptr},
    {"test.Tree", "{num = 0}", "num: 0", nullptr},
    {"test.Tree", "{named = {x = {name = 'n', named = {y = {}}}}}",
     "named { key: 'x' value { name: 'n' named { key: 'y' value {} } } }", nullptr},
    {"test.Wide", "{a = 1, b = -1, c = 'c', d = 7, e = 9, inner = {e = 1, inner = {a = -5}}}",
     "a: 1 b: 18446744073709551615 c: 'c' d: 7 e: 9 inner { e: 1 inner { a: -5 } }", nullptr},

    // proto2: presence keeps zero values, repeated is unpacked unless [packed = true], groups.
    {"test.legacy.Record", "{id = 0, zero = 0, label = '', flag = false}",
     "id: 0 zero: 0 label: '' flag: false", nullptr},
    {"test.legacy.Record", "{id = 1, plain = {1, 2}, packed = {3, 4}}", "id: 1 plain: [1, 2] packed: [3, 4]",
     nullptr},
    {"test.legacy.Record", "{id = 2, extra = {a = 1, b = 'x'}, item = {{n = 1}, {n = 2}}}",
     "id: 2 Extra { a: 1 b: 'x' } Item { n: 1 } Item { n: 2 }", nullptr},
    {"test.legacy.Record", "{id = 3, kind = 'FIRST', big = math.mininteger, huge = -1, raw = 'a\\1b'}",
     "id: 3 kind: FIRST big: -9223372036854775808 huge: 18446744073709551615 raw: 'a\\001b'", nullptr},
    {"test.legacy.Record", "{id = 4, kind = 5}", "id: 4 kind: FIRST", "{id = 4, kind = 'FIRST'}"},
};

class PbRoundTrip : public ::testing::TestWithParam<RoundTrip> {};

// Encoder and decoder are checked apart, each against libprotobuf, so matching mistakes in the two
// cannot cancel out.
TEST_P(PbRoundTrip, MatchesLibprotobuf) {
    const RoundTrip& c = GetParam();
    Vm vm;
    // The text column is the independent source of truth; the Lua column never takes part in
    // building the reference.
    auto ref = Fixtures().FromText(c.type, c.text);
    std::string ref_bytes = ref->SerializeAsString();

    // ASSERT, because without a result in out the comparisons below would mean nothing. out is a
    // global so that GetString can reach it after the chunk ends.
    ASSERT_EQ(vm.Run(std::string("out = pb.encode('") + c.type + "', " + c.lua + ")"), "");
    std::string ours = vm.GetString("out");
    // Table traversal decides the order of map entries. Reordering whole entries keeps the total
    // length, so the size is still a useful check for a, b and c written in another order.
    if (c.exact)
        EXPECT_EQ(Hex(ours), Hex(ref_bytes));
    else
        EXPECT_EQ(ours.size(), ref_bytes.size());
    // Parsing our bytes back catches what a length check misses, such as a wrong key inside a map
    // entry.
    auto parsed = Fixtures().New(c.type);
    ASSERT_TRUE(parsed->ParseFromString(ours));
    EXPECT_TRUE(gpb::util::MessageDifferencer::Equals(*parsed, *ref)) << parsed->DebugString();

    // Passed as a variable, since raw bytes may hold quotes, newlines or zeros that would break a
    // quoted Lua literal.
    vm.SetString("ref_bytes", ref_bytes);
    // Decodes libprotobuf's bytes and not ours. assert turns a nil result into an error carrying
    // the decoder's message, and show(got) prints the actual table on a mismatch.
    EXPECT_EQ(vm.Run(std::string("got = assert(pb.decode('") + c.type + "', ref_bytes))\n" + "want = " +
                     (c.decoded ? c.decoded : c.lua) + "\n" + "assert(same(got, want), show(got))"),
              "");
}

// One test per row, numbered from 0 by position, so a row inserted in the middle renumbers those
// after it.
INSTANTIATE_TEST_SUITE_P(Cases, PbRoundTrip, ::testing::ValuesIn(kRoundTrips));

// hex holds the wire bytes, with spaces for readability, and want is a Lua table expression.
struct DecodeCase {
    const char* type;
    const char* hex;
    const char* want;
};

void PrintTo(const DecodeCase& c, std::ostream* os) {
    *os << CaseName(c.type, c.hex);
}

// A tag byte is the field number times 8 plus the wire type. In "0A 01 01 08 02 0A 02 03 04", 0A
// opens a packed run of field 1 with one byte, 08 adds a single 2, and the second run adds 3 and
// 4, giving {1, 2, 3, 4}. In "28 01", field 5 is zigzag encoded, so 1 means -1. "0D" is field 1 as
// a fixed32, which does not fit field a, so its four bytes are skipped and the later 08 05 gives
// 5.
const DecodeCase kDecodes[] = {
    {"test.Narrow", "", "{}"},
    // Packed and unpacked encodings are both accepted, and runs of either append.
    {"test.Repeated", "08 01 08 02", "{i32 = {1, 2}}"},
    {"test.Repeated", "0A 01 01 08 02 0A 02 03 04", "{i32 = {1, 2, 3, 4}}"},
    {"test.Repeated", "4A 02 07 08", "{unpacked = {7, 8}}"},
    {"test.legacy.Record", "08 01 32 02 01 02", "{id = 1, plain = {1, 2}}"},
    {"test.Repeated", "2A 00", "{b = {}}"},
    // Unknown fields of every wire type, including a group with a nested group, are skipped.
    {"test.Narrow",
     "10 96 01 19 01 02 03 04 05 06 07 08 22 02 61 62 2B 08 01 33 10 02 34 2C 35 01 02 03 04 08 07",
     "{a = 7}"},
    // A known field with the wrong wire type is unknown, as in libprotobuf.
    {"test.Narrow", "0D 01 00 00 00 08 05", "{a = 5}"},
    {"test.Narrow", "08 01 08 02", "{a = 2}"},
    {"test.Scalars", "92 01 02 08 01 92 01 02 10 02", "{point = {x = 1, y = 2}}"},
    {"test.Scalars", "80 01 07", "{color = 7}"},
    {"test.Scalars", "28 01", "{s32 = -1}"},
    // Map entries: absent key or value reads as the zero value, fields in any order.
    {"test.Maps", "0A 03 0A 01 61", "{counts = {a = 0}}"},
    {"test.Maps", "0A 02 10 05", "{counts = {[''] = 5}}"},
    {"test.Maps", "0A 05 10 05 0A 01 61 0A 05 0A 01 61 10 06", "{counts = {a = 6}}"},
    {"test.Maps", "12 02 08 03", "{points = {[3] = {}}}"},
    {"test.Maps", "22 02 08 02", "{colors = {[1] = 'COLOR_UNSET'}}"},
    {"test.Maps", "0A 05 18 01 0A 01 61", "{counts = {a = 0}}"},
    // A later oneof member replaces the earlier one.
    {"test.Tree", "28 01 32 01 78", "{text = 'x'}"},
    {"test.Tree", "32 01 78 28 01", "{num = 1}"},
};

class PbDecode : public ::testing::TestWithParam<DecodeCase> {};

// These rows only decode. Several are not in the form an encoder would choose, so encoding the
// result need not give the same bytes back.
TEST_P(PbDecode, ReadsHandWrittenBytes) {
    const DecodeCase& c = GetParam();
    Vm vm;
    // The first assert reports the decoder's own message; without it a failed decode would show up
    // only as a table mismatch against nil.
    EXPECT_EQ(vm.Run(std::string("local got, err = pb.decode('") + c.type + "', pb.fromhex('" + c.hex +
                     "'))\n" + "assert(got, err)\n" + "assert(same(got, " + c.want + "), show(got))"),
              "");
}

INSTANTIATE_TEST_SUITE_P(Cases, PbDecode, ::testing::ValuesIn(kDecodes));

// Concatenated messages merge: libprotobuf and a decode/encode pass through Lua must agree. (Map keys
// repeat only in the hand-written cases: DynamicMessage's reflection keeps both entries.)
TEST(PbMerge, ConcatenatedMessagesMergeLikeLibprotobuf) {
    // Each row is one message cut in two. In the first, num in the second half replaces text from
    // the first, since they share a oneof, while left is merged: it keeps name 'l', gains num 4
    // and ends with kids k1 and k2. The map keys x, w and z are distinct on purpose.
    const char* parts[][2] = {
        {"name: 'a' text: 'first' left { name: 'l' kids { name: 'k1' } } named { key: 'x' value { num: 1 } }",
         "num: 2 left { num: 4 kids { name: 'k2' } } kids { name: 'top' } named { key: 'w' value { text: 'y' "
         "} } "
         "named { key: 'z' value {} }"},
        {"kids { name: 'a' } num: 9", "text: 'last' kids { num: 1 } right { name: 'r' }"},
    };
    for (const auto& [a, b] : parts) {
        // Joining two serialized messages is itself a valid encoding of their merge, so no merge
        // call is needed.
        std::string bytes = Fixtures().FromText("test.Tree", a)->SerializeAsString() +
                            Fixtures().FromText("test.Tree", b)->SerializeAsString();
        // The expected result comes from libprotobuf parsing the same joined bytes.
        auto want = Fixtures().New("test.Tree");
        ASSERT_TRUE(want->ParseFromString(bytes));

        Vm vm;
        vm.SetString("bytes", bytes);
        // The merge happens in pb.decode; encoding the table afterwards brings it back to a form
        // libprotobuf can compare.
        ASSERT_EQ(vm.Run("out = pb.encode('test.Tree', assert(pb.decode('test.Tree', bytes)))"), "");
        auto got = Fixtures().New("test.Tree");
        ASSERT_TRUE(got->ParseFromString(vm.GetString("out")));
        // Messages are compared and not bytes, because the entries of named may be written in any
        // order.
        EXPECT_TRUE(gpb::util::MessageDifferencer::Equals(*got, *want))
            << "got " << got->ShortDebugString() << "\nwant " << want->ShortDebugString();
    }
}

// Lengths past one varint byte, where the encoder has to move the body it already wrote.
TEST(PbLargeMessages, LongLengthsAndManyElements) {
    Vm vm;
    // A length takes one byte up to 127, two up to 16383 and three up to 2097151. The kid names
    // grow from 1 to 300 bytes and so cross the first limit, and the 70000-byte name needs three.
    // The integers start at -12081 and -4162 before turning positive, so ten-byte varints are
    // mixed with short ones. The same kids table is used at two levels, which is sharing and not a
    // cycle. The outputs are globals so that C++ can read them.
    ASSERT_EQ(vm.Run(R"(
        local kids = {}
        for i = 1, 300 do kids[i] = {name = string.rep("n", i), num = i} end
        local ints = {}
        for i = 1, 5000 do ints[i] = i * 7919 - 20000 end
        tree = {name = string.rep("x", 70000), kids = kids, left = {kids = kids}}
        rep = {i32 = ints, s = {string.rep("y", 200), ""}}
        tree_out = pb.encode("test.Tree", tree)
        rep_out = pb.encode("test.Repeated", rep)
        assert(same(pb.decode("test.Tree", tree_out), tree))
        assert(same(pb.decode("test.Repeated", rep_out), rep))
    )"),
              "");
    auto tree = Fixtures().New("test.Tree");
    ASSERT_TRUE(tree->ParseFromString(vm.GetString("tree_out")));
    // Serializing again must give identical bytes, which also catches lengths padded with needless
    // varint bytes. This can be exact because the tree sets no map entries.
    EXPECT_EQ(tree->SerializeAsString(), vm.GetString("tree_out"));
    auto rep = Fixtures().New("test.Repeated");
    ASSERT_TRUE(rep->ParseFromString(vm.GetString("rep_out")));
    // Also confirms that the 5000 integers use the packed form libprotobuf writes for this field.
    EXPECT_EQ(rep->SerializeAsString(), vm.GetString("rep_out"));
}

}  // namespace
}  // namespace pbtest
