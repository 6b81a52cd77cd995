// The VM as the Lua host uses it: module loaders, chunks, paths, references and the release queue.
#include <thread>

#include "binding_support.h"

namespace bindtest {
namespace {

// Loader order shows in the asked log: the first loader answers Shared, so the second hears only
// of Other, and the repeated Require adds no entry because the first result is kept.
TEST_F(BindingTest, LoadersAreAskedInOrderAndModulesCarryTheirNameInErrors) {
    std::vector<std::string> asked;
    env.AddLoader([&](std::string& name) -> std::optional<std::string> {
        asked.push_back("first:" + name);
        if (name == "Shared") return std::string("return 'from first'");
        return std::nullopt;
    });
    env.AddLoader([&](std::string& name) -> std::optional<std::string> {
        asked.push_back("second:" + name);
        if (name == "Shared") return std::string("return 'from second'");
        if (name == "Other") return std::string("return {name = ...}");
        if (name == "Broken") return std::string("return {");
        if (name == "Raises") return std::string("\n\nerror('at load')");
        return std::nullopt;
    });
    EXPECT_EQ(env.Require<std::string>("Shared"), "from first");
    EXPECT_EQ(env.Require<script::LuaTable>("Other").RawGet<std::string>("name"), "Other");
    EXPECT_EQ(env.Require<std::string>("Shared"), "from first");  // loaded once
    // Compared before the failing modules below, whose requests would append more entries.
    EXPECT_EQ(asked, (std::vector<std::string>{"first:Shared", "first:Other", "second:Other"}));

    const struct {
        const char* module;
        const char* error;
    } failures[] = {
        {"Broken", "error loading module 'Broken':\n\tBroken:1:"},
        {"Raises", "Raises:3: at load"},
        {"Missing", "no host module 'Missing'"},
    };
    for (const auto& f : failures) {
        try {
            env.Require(f.module);
            ADD_FAILURE() << f.module;
        } catch (const script::LuaException& e) {
            EXPECT_NE(e.message().find(f.error), std::string::npos) << e.message();
        }
    }
}

TEST_F(BindingTest, ChunksPathsAndGlobals) {
    EXPECT_EQ(env.Eval<int>("local a, b = ... return a + b", "chunk", 2, 3), 5);
    EXPECT_EQ((env.Eval<std::tuple<int, std::string>>("return 1, 'two'", "chunk")), std::make_tuple(1, std::string("two")));
    try {
        env.DoString("local x = nil\nreturn x.y", "chunk");
        FAIL();
    } catch (const script::LuaException& e) {
        EXPECT_EQ(e.message().rfind("[string \"chunk\"]:2:", 0), 0u) << e.message();
    }
    EXPECT_THROW(env.DoString("this is not lua"), script::LuaException);

    Run("GameMain = {Start = function(list) GameMain.count = list.Count return list[0] end}");
    auto list = std::make_shared<std::vector<std::vector<std::uint8_t>>>();
    // The zero byte checks that a byte array becomes a Lua string by length. The expected value
    // passes 3 for the same reason, since a plain literal would end after p.
    list->push_back({'p', 0, 'b'});
    list->push_back({'x'});
    EXPECT_EQ(env.Call<std::string>("GameMain.Start", list), std::string("p\0b", 3));
    EXPECT_EQ(env.Get<int>("GameMain.count"), 2);
    // A missing function reads as an empty delegate, even when the table before the dot does not
    // exist; Call, further down, throws for a missing function instead.
    EXPECT_FALSE(env.Get<Delegate<void()>>("GameMain.Missing"));
    EXPECT_FALSE(env.Get<Delegate<void()>>("NoTable.Missing"));
    EXPECT_TRUE(env.Get<script::LuaValue>("Nothing").IsNil());
    try {
        env.Call("GameMain.Sdk", 1, "code");
        FAIL();
    } catch (const script::LuaException& e) {
        EXPECT_NE(e.message().find("attempt to call a nil value ('GameMain.Sdk')"), std::string::npos) << e.message();
    }

    env.SetGlobal("answer", 42);
    auto table = env.NewTable();
    table.RawSet("k", std::string("v"));
    table.RawSet(1, 10);
    env.SetGlobal("made", table);
    EXPECT_TRUE(Eval<bool>("answer == 42 and made.k == 'v' and made[1] == 10 and #made == 1"));
    Run("made.Hello = function(self, who) return self.k .. ' ' .. who end");
    EXPECT_EQ(table.Call<std::string>("Hello", "there"), "v there");
    EXPECT_THROW(table.Call("Missing"), script::LuaException);
    EXPECT_TRUE(env.Get<script::LuaTable>("made") == table);
}

TEST_F(BindingTest, ReferencesDroppedOnAWorkerThreadAreFreedOnTheNextTick) {
    Run("collected = false guarded = setmetatable({}, {__gc = function() collected = true end})");
    auto ref = std::make_unique<script::LuaTable>(env.Get<script::LuaTable>("guarded"));
    Run("guarded = nil");
    FullGc();
    EXPECT_FALSE(Eval<bool>("collected"));

    // The worker destroys the last reference; joining first makes sure the drop has happened
    // before the collection that must not free the table.
    std::thread worker([&ref] { ref.reset(); });
    worker.join();
    FullGc();
    EXPECT_FALSE(Eval<bool>("collected")) << "a reference dropped off the main thread stays until the tick";
    // Tick only releases the queued reference; the table still needs a collection before its __gc
    // runs.
    env.Tick();
    FullGc();
    EXPECT_TRUE(Eval<bool>("collected"));

    // Dropped on the main thread, a reference goes at once.
    Run("collected = false guarded = setmetatable({}, {__gc = function() collected = true end})");
    auto direct = env.Get<script::LuaTable>("guarded");
    Run("guarded = nil");
    // Overwriting with an empty LuaTable drops the old reference on this thread, so no Tick is
    // needed before collecting.
    direct = script::LuaTable();
    FullGc();
    EXPECT_TRUE(Eval<bool>("collected"));
}

TEST_F(BindingTest, AVmDisposedFromInsideLuaClosesOnceLuaHasReturned) {
    Helpers::onPoke = [this] { env.Dispose(); };
    // This handler would raise, so the empty error from the next Run shows that Fire did not call
    // it after Dispose, though the chunk itself went on without an error.
    Run("Host.BindTest.Counter.OnChanged = function() error('must not run') end");
    EXPECT_EQ(Run("Host.BindTest.Helpers.Poke() Host.BindTest.Counter.Fire(1) after = 1"), "");
    EXPECT_FALSE(env.IsAlive());
    EXPECT_EQ(env.state(), nullptr);
    env.Tick();  // closes it now
    EXPECT_THROW(env.DoString("x = 1"), script::LuaException);
    // OnChanged is static and not tied to env, so the Lua handler set above is cleared here.
    Counter::OnChanged = nullptr;
}

TEST_F(BindingTest, EveryVmHasPbAndItsOwnHostRoot) {
    EXPECT_EQ(Run("local pb = require('pb') assert(type(pb.encode) == 'function' and type(pb.load) == 'function')"), "");
    script::Env other;
    other.DoString("Host.BindTest.Counter.total = 5 marker = Host.BindTest.Counter(1)");
    // marker lives in the other VM's globals, while total is one static C++ field, so both VMs see
    // 5.
    EXPECT_TRUE(Eval<bool>("marker == nil and Host.BindTest.Counter.total == 5"));
    auto value = other.Get<script::LuaValue>("marker");
    // A LuaValue refers into the VM it came from, so env refuses to store one taken from other.
    EXPECT_THROW(env.SetGlobal("moved", value), engine::BindingError);
}

}  // namespace
}  // namespace bindtest
