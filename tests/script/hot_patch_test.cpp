// The hot-patch runtime: patch files parsed with bounds, checked against the registry, and their
// Lua replacements run when scripts call the patched methods.
#include <sstream>

#include "binding_support.h"
#include "script/hot_patch.h"

namespace bindtest {
namespace {

using script::HotPatch;
using Kind = HotPatch::Kind;

struct HotPatchTest : BindingTest {
    void TearDown() override {
        HotPatch::Clear();
        BindingTest::TearDown();
    }
    static void Load(const std::string& bytes) {
        std::istringstream in(bytes);
        HotPatch::Load(in);
    }
    // The PatchError text of loading `bytes`, or "" when it loads.
    static std::string LoadError(const std::string& bytes) {
        try {
            Load(bytes);
            return "";
        } catch (const script::PatchError& e) {
            return e.what();
        }
    }
};

TEST_F(HotPatchTest, PatchedMethodsRunTheReplacementInEveryVm) {
    env.DoString("c = Host.BindTest.Counter(10); sub = Host.BindTest.SubCounter('s', 1)");
    EXPECT_EQ(Eval<int>("c:Add(1)"), 11);
    Load(HotPatch::Write({
        {"BindTest.Counter", "Add", Kind::Instance,
         "local original = ...\nreturn function(self, a, b) return original(self, (a or 0) * 100 + (b or 0)) end"},
        {"BindTest.Counter", "Twice", Kind::Static, "return function(x) return 'patched ' .. tostring(x) end"},
    }));
    EXPECT_EQ(HotPatch::Count(), 2u);
    // The original is reached through the argument the chunk gets; the host state changes.
    EXPECT_EQ(Eval<int>("c:Add(2)"), 211);
    EXPECT_EQ(Eval<int>("c.value"), 211);
    EXPECT_EQ(Eval<std::string>("Host.BindTest.Counter.Twice(4)"), "patched 4");
    // A subclass that inherits the method reaches the patch too.
    EXPECT_EQ(Eval<int>("sub:Add(1, 5)"), 106);
    // A VM created later sees the patch as well.
    script::Env other;
    EXPECT_EQ(other.Eval<int>("return Host.BindTest.Counter(0):Add(3)", "other"), 300);
    // Unpatched methods are untouched; host callers of the method are untouched.
    EXPECT_EQ(Eval<std::string>("c:Kind()"), "Counter");
    Counter direct;
    EXPECT_EQ(direct.Add(2), 2);

    // A later patch replaces the earlier one as a whole; clearing restores the host's methods.
    Load(HotPatch::Write({{"BindTest.Counter", "Kind", Kind::Instance, "return function() return 'K' end"}}));
    EXPECT_EQ(Eval<int>("c:Add(1)"), 212);
    EXPECT_EQ(Eval<std::string>("sub:Kind()"), "K");
    HotPatch::Clear();
    EXPECT_EQ(Eval<std::string>("sub:Kind()"), "SubCounter");
}

TEST_F(HotPatchTest, ErrorsOfReplacementsReachLuaAndTheVmKeepsRunning) {
    Load(HotPatch::Write({
        {"BindTest.Counter", "Add", Kind::Instance, "return function(self) error('patched add failed') end"},
        {"BindTest.Counter", "Kind", Kind::Instance, "return 42"},
        {"BindTest.Counter", "Bump", Kind::Instance, "error('chunk failed')"},
        // Calls itself: the Lua stack runs out, cleanly.
        {"BindTest.Counter", "Twice", Kind::Static, "return function(x) return Host.BindTest.Counter.Twice(x) end"},
    }));
    env.DoString("c = Host.BindTest.Counter(1)");
    EXPECT_NE(Run("c:Add(1)").find("patched add failed"), std::string::npos);
    EXPECT_NE(Run("c:Kind()").find("did not return a function"), std::string::npos);
    EXPECT_NE(Run("c:Bump()").find("chunk failed"), std::string::npos);
    EXPECT_NE(Run("Host.BindTest.Counter.Twice(1)").find("overflow"), std::string::npos);
    EXPECT_EQ(Eval<int>("c.value"), 1);
    EXPECT_EQ(Run("assert(pcall(c.Add, c, 1) == false)"), "");
}

TEST_F(HotPatchTest, DamagedOrWrongPatchesAreRefusedWholeAndChangeNothing) {
    const std::string good = HotPatch::Write({{"BindTest.Counter", "Kind", Kind::Instance, "return function() return 'K' end"}});
    Load(good);
    std::string flipped = good;
    flipped[flipped.size() - 8] ^= 0x40;  // inside the source
    std::string hugeCount = good;
    hugeCount[12] = '\xff';
    hugeCount[13] = '\xff';
    std::string lyingSource = HotPatch::Write({{"BindTest.Counter", "Kind", Kind::Instance, "return 1"}});
    lyingSource[sizeof HotPatch::kMagic + 8 + 1 + 2 + 16 + 2 + 4 + 3] = '\x7f';  // source length high byte
    struct Case {
        const char* name;
        std::string bytes;
        const char* error;
    } cases[] = {
        {"empty", "", "ends inside the header"},
        {"bad magic", "NOTPATCH" + good.substr(8), "bad magic"},
        {"truncated", good.substr(0, good.size() - 3), "ends inside the checksum"},
        {"flipped byte", flipped, "checksum"},
        {"trailing bytes", good + "x", "bytes follow"},
        {"count that lies", hugeCount, "more than"},
        {"source size that lies", lyingSource, "too large"},
        {"missing method",
         HotPatch::Write({{"BindTest.Counter", "Kind", Kind::Instance, "return function() end"},
                          {"BindTest.Counter", "NoSuchMethod", Kind::Instance, "return function() end"}}),
         "BindTest.Counter.NoSuchMethod"},
        {"static named as instance", HotPatch::Write({{"BindTest.Counter", "Twice", Kind::Instance, "return print"}}),
         "not an instance method"},
        {"missing class", HotPatch::Write({{"BindTest.Nothing", "Add", Kind::Instance, "return print"}}), "no class"},
        {"field, not method", HotPatch::Write({{"BindTest.Counter", "value", Kind::Instance, "return print"}}), "not an instance"},
        {"syntax error", HotPatch::Write({{"BindTest.Counter", "Add", Kind::Instance, "return function("}}), "does not compile"},
        {"bytecode", HotPatch::Write({{"BindTest.Counter", "Add", Kind::Instance, std::string("\x1bLua\x54\0", 6)}}),
         "does not compile"},
        {"NUL in a name", HotPatch::Write({{std::string("BindTest.Counter\0x", 18), "Add", Kind::Instance, "return print"}}),
         "identifiers"},
        {"dotted method", HotPatch::Write({{"BindTest", "Counter.Add", Kind::Instance, "return print"}}), "identifiers"},
        {"twice", HotPatch::Write({{"BindTest.Counter", "Add", Kind::Instance, "return print"},
                                   {"BindTest.Counter", "Add", Kind::Instance, "return print"}}), "twice"},
    };
    env.DoString("c = Host.BindTest.Counter(1)");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string error = LoadError(c.bytes);
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
        // The patch loaded before stays in force.
        EXPECT_EQ(HotPatch::Count(), 1u);
        EXPECT_EQ(Eval<std::string>("c:Kind()"), "K");
    }
    // A kind byte out of range.
    std::string badKind = good;
    badKind[sizeof HotPatch::kMagic + 8] = 7;
    EXPECT_NE(LoadError(badKind).find("unknown kind"), std::string::npos);
}

}  // namespace
}  // namespace bindtest
