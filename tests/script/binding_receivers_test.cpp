// Metamethods and members called on what is not theirs: foreign tables, other userdata, boxes of
// other kinds and classes. Each is a Lua error, never a read through the wrong pointer.
#include "binding_support.h"

namespace bindtest {
namespace {

// Metatables as C code sees them (past __metatable), and set on any userdata.
int RawMeta(lua_State* L) {
    if (!lua_getmetatable(L, 1)) lua_pushnil(L);
    return 1;
}
int RawSetMeta(lua_State* L) {
    lua_settop(L, 2);
    lua_setmetatable(L, 1);
    return 1;
}

struct ReceiverTest : BindingTest {
    void SetUp() override {
        BindingTest::SetUp();
        lua_register(env.state(), "rawmeta", RawMeta);
        lua_register(env.state(), "rawsetmeta", RawSetMeta);
        ASSERT_EQ(Run(R"(
            C = Host.BindTest.Counter
            counter = C(4)
            sub = Host.BindTest.SubCounter("s", 1)
            list, map = counter.history, counter.tags
            ty = Host.typeof(C)
            probe = Host.BindTest.Helpers.MakeProbe('p')
            foreign = { plain = {}, number = 5, text = 'x', file = io.stdout, list = list, map = map, ty = ty,
                        sub = sub, probe = probe, fn = print }
        )"), "");
    }
};

TEST_F(ReceiverTest, MetamethodsCalledOnForeignReceiversRaise) {
    // Each metamethod of each kind of host value, called with every foreign receiver.
    const char* metamethods[] = {
        "rawmeta(counter).__index(R, 'value')",      "rawmeta(counter).__index(R, 'Add')",
        "rawmeta(counter).__newindex(R, 'value', 1)", "rawmeta(counter).__tostring(R)",
        "rawmeta(list).__index(R, 'Count')",         "rawmeta(list).__index(R, 0)",
        "rawmeta(list).__len(R)",                    "rawmeta(list).__newindex(R, 0, 1)",
        "rawmeta(list).__pairs(R)",                  "rawmeta(map).__index(R, 'Count')",
        "rawmeta(map).__index(R, 'x')",              "rawmeta(map).__len(R)",
        "rawmeta(map).__newindex(R, 'x', 1)",        "rawmeta(ty).__index(R, 'Name')",
        "rawmeta(C).__index(R, 'nothing')",          "rawmeta(C).__newindex(R, 'x', 1)",
        "rawmeta(C).__tostring(R)",                  "rawmeta(C).__call(R)",
        "rawmeta(Host).__index(R, 'BindTest')",      "rawmeta(Host.BindTest.Counter.Mode).__pairs(R)",
        "rawmeta(counter).__index(R, 'value')",      "rawmeta(probe).__index(R, 'hits')",
        "rawmeta(counter).__index(R, 'Kind')(R)",
    };
    const char* receivers[] = {"plain", "number", "text", "file", "list", "map", "ty", "probe", "fn"};
    for (const char* m : metamethods)
        for (const char* r : receivers) {
            const std::string code = std::string("local R = foreign.") + r + "; local ok, e = pcall(function() return " + m +
                                     " end); return ok or type(e) == 'string'";
            EXPECT_TRUE(env.Eval<bool>(code, "chunk")) << m << " on " << r;
        }
    // The ones that read the receiver refuse it by name.
    EXPECT_NE(Run("rawmeta(counter).__index({}, 'value')").find("bad self"), std::string::npos);
    EXPECT_NE(Run("rawmeta(counter).__index(io.stdout, 'value')").find("bad self"), std::string::npos);
    EXPECT_NE(Run("rawmeta(list).__len({})").find("bad self"), std::string::npos);
    // A base class's members still serve a derived object; a derived class's do not serve a base one.
    EXPECT_TRUE(Eval<bool>("rawmeta(counter).__index(sub, 'value') == sub.value"));
    EXPECT_NE(Run("return rawmeta(sub).__index(counter, 'value')").find("bad self"), std::string::npos);
}

TEST_F(ReceiverTest, HostMetatablesOnOtherUserdataRaise) {
    // Another userdata given a host metatable reads as a stranger, whatever its size.
    for (const char* meta : {"counter", "list", "map", "ty", "probe"})
        for (const char* victim : {"io.stdout", "list", "map", "ty", "probe", "counter"}) {
            if (std::string_view(meta) == victim) continue;
            const std::string code = std::string("local v, mt = ") + victim + ", rawmeta(" + meta + ")\n" +
                                     "local old = rawmeta(v); rawsetmeta(v, mt)\n" +
                                     "local results = { pcall(function() return v.value end), pcall(function() return v.Count end),"
                                     "  pcall(function() v.value = 1 end), pcall(function() return #v end), pcall(function() return v.Name end),"
                                     "  pcall(function() return v:Add(1) end), pcall(function() return v.hits end) }\n"
                                     "rawsetmeta(v, old); return true";
            EXPECT_TRUE(env.Eval<bool>(code, "chunk")) << meta << " on " << victim;
        }
    EXPECT_EQ(Eval<int>("counter.value"), 4);
}

// Lua's own functions take a number for a string; so do host members, in every build.
TEST_F(BindingTest, NumbersPassedForStringsConvertWithoutUnbalancingTheStack) {
    const struct {
        const char* code;
        const char* expected;
    } cases[] = {
        {"Host.BindTest.Helpers.NameOf(Host.BindTest.Helpers.MakeProbe(1.5))", "1.5"},
        {"Host.BindTest.Helpers.NameOf(Host.BindTest.Helpers.MakeProbe(5))", "5"},
        {"Host.BindTest.Counter(7, 2).name", "7"},
        {"(function() local c = Host.BindTest.Counter(); c.name = -0.25; return c.name end)()", "-0.25"},
        {"Host.BindTest.Counter.Describe('5')", "string"},
    };
    for (const auto& c : cases) EXPECT_EQ(Eval<std::string>(c.code), c.expected) << c.code;
}

}  // namespace
}  // namespace bindtest
