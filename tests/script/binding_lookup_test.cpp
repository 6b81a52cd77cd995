// Name lookups under Host that find nothing, and the debug builds' check of the stack around calls.
#include "binding_support.h"
#include "engine/type_registry.h"

namespace bindtest {
// A host type whose conversion to Lua writes no value at all: a faulty conversion.
struct Unbalanced {};
}  // namespace bindtest

template <>
struct engine::Marshal<bindtest::Unbalanced> {
    static bindtest::Unbalanced Read(ValueReader&, int) { return {}; }
    static void Write(ValueWriter&, const bindtest::Unbalanced&) {}
    static int Match(ValueReader&, int) { return 1; }
};

namespace bindtest {
namespace {

struct Faulty {
    static Unbalanced Make() { return {}; }
    static inline Unbalanced last;
};

ENGINE_REGISTER_TYPE(Faulty, "BindTest.Faulty") {
    type.NoConstructor().StaticMethod("Make", &Faulty::Make).StaticField("last", &Faulty::last);
}

TEST_F(BindingTest, MissingNamesStayMissingAndDoNotHideLaterFinds) {
    EXPECT_EQ(Run(R"(
        for i = 1, 2000 do  -- more misses than are remembered
            assert(Host["Nope" .. (i % 700)] == nil)
            assert(Host.BindTest["Missing" .. (i % 700)] == nil)
            assert(Host.BindTest.Counter["missing" .. (i % 700)] == nil)
        end
        assert(rawget(Host, "Nope1") == nil and rawget(Host.BindTest, "Missing1") == nil)
        assert(Host.BindTest.Counter.Twice(2) == 4 and Host.BindTest.Counter.Mode.Fast == 2)
        assert(type(Host.BindTest.Counter.total) == 'number' and Host.BindTest.Counter.Created >= 0)
    )"), "");
    // A remembered miss is still not assignable, and the class table stays clean.
    EXPECT_NE(Run("Host.BindTest.Counter.missing1 = 1").find("cannot assign 'missing1' of class BindTest.Counter"),
              std::string::npos);
    EXPECT_TRUE(Eval<bool>("rawget(Host.BindTest.Counter, 'missing1') == nil"));
    EXPECT_EQ(Run("for k in pairs(Host.BindTest.Counter.Mode) do assert(type(k) == 'string') end"), "");
}

TEST_F(BindingTest, AConversionThatLeavesTheStackUnbalancedIsCaughtInDebugBuilds) {
#ifdef NDEBUG
    GTEST_SKIP() << "the stack check is compiled into debug builds only";
#else
    // Lua calling the host: a result that pushed nothing.
    const struct {
        const char* code;
        const char* where;
    } fromLua[] = {
        {"return Host.BindTest.Faulty.Make()", "Lua stack unbalanced in Make"},
        {"return Host.BindTest.Faulty.last", "Lua stack unbalanced in BindTest.Faulty.last"},
    };
    for (const auto& c : fromLua) EXPECT_NE(Run(c.code).find(c.where), std::string::npos) << c.code << " -> " << Run(c.code);

    // The host calling Lua: an argument that pushed nothing would shift the call onto the wrong slot.
    Run("called = false function take(x) called = true end");
    auto callback = env.Get<Delegate<void(Unbalanced)>>("take");
    try {
        callback(Unbalanced{});
        ADD_FAILURE() << "no error";
    } catch (const engine::BindingError& e) {
        EXPECT_NE(std::string(e.what()).find("Lua stack unbalanced in the arguments of a Lua callback"), std::string::npos)
            << e.what();
    }
    try {
        env.Call("take", Unbalanced{});
        ADD_FAILURE() << "no error";
    } catch (const engine::BindingError& e) {
        EXPECT_NE(std::string(e.what()).find("Lua stack unbalanced in the arguments of a call into Lua"), std::string::npos)
            << e.what();
    }
    EXPECT_FALSE(Eval<bool>("called"));
    // The VM is still usable afterwards.
    EXPECT_EQ(Eval<int>("1 + 1"), 2);
#endif
}

}  // namespace
}  // namespace bindtest
