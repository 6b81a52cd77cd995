// Lua functions as host callbacks, and errors crossing both ways.
#include <thread>

#include "binding_support.h"

namespace bindtest {
namespace {

TEST_F(BindingTest, LuaFunctionsBecomeCallbacksThatKeepTheirIdentity) {
    EXPECT_EQ(Run(R"(
        calls = {}
        function record(v) calls[#calls + 1] = v end
        Host.BindTest.Counter.OnChanged = record
        assert(rawequal(Host.BindTest.Counter.OnChanged, record), "a hook reads back as the same function")
        Host.BindTest.Counter.lanaguage = function(id) return "text" .. id end
    )"), "");
    Counter::Fire(3);
    EXPECT_EQ(Counter::lanaguage(12), "text12");

    // The same Lua function converts to equal callbacks, so a multicast can remove it.
    auto first = env.Get<Delegate<void(int)>>("record");
    auto second = env.Get<Delegate<void(int)>>("record");
    EXPECT_TRUE(first == second);
    EXPECT_TRUE(first == Counter::OnChanged);
    Counter::OnChanged += second;
    Counter::OnChanged += env.Get<Delegate<void(int)>>("print");
    Counter::OnChanged -= first;
    Counter::OnChanged -= env.Get<Delegate<void(int)>>("print");
    EXPECT_EQ(Counter::OnChanged.targetCount(), 1u);
    Counter::Fire(4);
    EXPECT_EQ(Eval<std::string>("table.concat(calls, ',')"), "3,4");

    // A callback argument runs the Lua function with typed values; nil clears a hook.
    EXPECT_EQ(Eval<int>("Host.BindTest.Counter(2):Apply(function(v) return v * 10 end)"), 22);
    Run("Host.BindTest.Counter.OnChanged = nil");
    EXPECT_FALSE(Counter::OnChanged);

    // Object arrays arrive as host lists.
    Run(R"(Host.BindTest.Counter.OnEvent = function(name, args)
        got = name .. ":" .. args.Length .. ":" .. args[0] .. ":" .. args[1] .. ":" .. args[2].name
    end)");
    Counter::OnEvent("ConnectSuccess", {1, std::string("two"), std::make_shared<Counter>("three", 3)});
    EXPECT_EQ(Eval<std::string>("got"), "ConnectSuccess:3:1:two:three");

    // A host callback that is not a Lua function reaches Lua as a callable value.
    Counter::OnChanged = [](int v) { Counter::total = v; };
    EXPECT_EQ(Run("local hook = Host.BindTest.Counter.OnChanged; hook(77)"), "");
    EXPECT_EQ(Counter::total, 77);
    EXPECT_NE(Run("Host.BindTest.Counter.OnChanged('x')").find("number expected, got string"), std::string::npos);
}

TEST_F(BindingTest, LuaErrorsReachTheHostWithMessageAndTraceback) {
    env.AddLoader([](std::string& name) -> std::optional<std::string> {
        if (name != "Faulty") return std::nullopt;
        return std::string("local M = {}\nfunction M.explode(v)\n  error('bad value ' .. v)\nend\nreturn M\n");
    });
    EXPECT_EQ(Run("local M = require('Faulty') Host.BindTest.Counter.OnChanged = function(v) M.explode(v) end"), "");
    try {
        Counter::Fire(5);
        FAIL() << "no exception";
    } catch (const script::LuaException& e) {
        EXPECT_EQ(e.message(), "Faulty:3: bad value 5");
        EXPECT_NE(e.traceback().find("stack traceback:"), std::string::npos);
        EXPECT_NE(e.traceback().find("Faulty:3: in function"), std::string::npos) << e.traceback();
    }

    // A Lua error through a callback that the host does not guard unwinds the host frames properly and
    // comes back to the Lua caller as a Lua error.
    EXPECT_EQ(Run(R"(
        local c = Host.BindTest.Counter(1)
        local ok, err = pcall(c.ApplyGuarded, c, function() error("inner", 0) end)
        assert(not ok and err == "inner", tostring(err))
    )"), "");
    EXPECT_EQ(Counter::sentinels, 1);
}

TEST_F(BindingTest, HostExceptionsBecomeLuaErrorsAfterHostLocalsAreGone) {
    EXPECT_EQ(Run(R"(
        local c = Host.BindTest.Counter(9)
        local ok, err = pcall(c.Throw, c)
        assert(not ok and err == "counter broke at 9", err)
        local ok2, err2 = pcall(Host.BindTest.Helpers.Sum, {"x"})
        assert(not ok2 and err2:find("bad argument #1", 1, true), err2)
    )"), "");
    EXPECT_EQ(Counter::sentinels, 1);

    // An exception thrown by a host callback that Lua called from a host call is a Lua error in between.
    Counter::OnChanged = [](int) { throw std::runtime_error("host side"); };
    try {
        env.DoString("Host.BindTest.Counter.Fire(1)");
        FAIL() << "no exception";
    } catch (const script::LuaException& e) {
        EXPECT_NE(e.message().find("host side"), std::string::npos) << e.message();
        EXPECT_NE(e.traceback().find("Fire"), std::string::npos) << e.traceback();
    }
}

TEST_F(BindingTest, CallbacksRunOnlyOnTheVmThreadAndNeverIntoADisposedVm) {
    Run("hits = 0 Host.BindTest.Counter.OnChanged = function(v) hits = hits + v end");
    std::thread worker([] { Counter::Fire(1); });
    worker.join();
    EXPECT_EQ(Eval<int>("hits"), 0);
    EXPECT_TRUE(log.Contains(engine::LogType::Error, "a Lua callback was called off the main thread"));

    auto f = env.Get<script::LuaFunction>("tostring");
    auto hook = Counter::OnChanged;
    env.Dispose();
    EXPECT_FALSE(env.IsAlive());
    EXPECT_NO_THROW(hook(2));  // does nothing
    EXPECT_FALSE(f.IsValid());
    EXPECT_THROW(f.Call<std::string>(1), script::LuaException);
    EXPECT_THROW(env.DoString("x = 1"), script::LuaException);
    Counter::OnChanged = nullptr;  // released after the VM: nothing to free
}

TEST_F(BindingTest, CallbacksInsideCoroutinesAndNestedCalls) {
    EXPECT_EQ(Run(R"(
        local co = coroutine.create(function(start)
            local c = Host.BindTest.Counter(start)
            local r = c:Apply(function(v)
                return Host.BindTest.Counter(v):Apply(function(w) return w + 1 end)
            end)
            coroutine.yield(r)
            return c.value
        end)
        local ok, first = coroutine.resume(co, 2)
        assert(ok and first == 7, tostring(first))
        local ok2, second = coroutine.resume(co)
        assert(ok2 and second == 7)
    )"), "");
}

TEST_F(BindingTest, AHookThatReplacesItselfWhileRunningFinishesItsCall) {
    // The hook fires itself again, then drops itself and forces a collection: the running call must
    // still finish and read its results; the replacement runs on the next fire.
    EXPECT_EQ(Run(R"(
        seen = {}
        Host.BindTest.Counter.OnChanged = function(v)
            if v < 3 then Host.BindTest.Counter.Fire(v + 1) end
            if v == 3 then
                Host.BindTest.Counter.OnChanged = function(w) seen[#seen + 1] = 'new' .. w end
                collectgarbage()
            end
            seen[#seen + 1] = v
        end
    )"), "");
    Counter::Fire(1);
    EXPECT_EQ(Eval<std::string>("table.concat(seen, ',')"), "3,2,1");
    Counter::Fire(9);
    EXPECT_EQ(Eval<std::string>("table.concat(seen, ',')"), "3,2,1,new9");
    Counter::OnChanged = nullptr;
}

TEST_F(BindingTest, CallbackValuesOfEveryKindConvertAsElsewhereAndLeaveTheStackAsFound) {
    lua_State* L = env.state();
    const int top = lua_gettop(L);
    EXPECT_EQ(Run(R"(
        function kinds(...)
            local t = {}
            for i = 1, select('#', ...) do
                local v = select(i, ...)
                t[i] = (math.type(v) or type(v)) .. (type(v) == 'string' and #v or '')
            end
            return table.concat(t, ',')
        end
        function give(v) return v end
    )"), "");
    auto kinds = env.Get<Delegate<std::string(bool, std::uint64_t, float, Mode, std::string_view, const char*, const char*,
                                              std::shared_ptr<Counter>)>>("kinds");
    EXPECT_EQ(kinds(true, UINT64_MAX, 0.5f, Mode::Fast, std::string_view("a\0b", 3), nullptr, "xy", std::make_shared<Counter>(1)),
              "boolean,integer,float,integer,string3,nil,string2,userdata");
    EXPECT_EQ(lua_gettop(L), top);

    // Each result type against Lua values that fit, convert, or fail with the message of any other conversion.
    auto as = [&]<class R>(std::type_identity<R>, const char* value) {
        Run(std::string("value = ") + value);
        return env.Get<Delegate<R()>>("give")();
    };
    Run("give = function() return value end");
    EXPECT_FALSE(as(std::type_identity<bool>{}, "nil"));
    EXPECT_TRUE(as(std::type_identity<bool>{}, "true"));
    EXPECT_EQ(as(std::type_identity<int>{}, "2.0"), 2);
    EXPECT_EQ(as(std::type_identity<int>{}, "'7'"), 7);
    EXPECT_EQ(as(std::type_identity<std::uint64_t>{}, "-1"), UINT64_MAX);
    EXPECT_EQ(as(std::type_identity<Mode>{}, "2"), Mode::Fast);
    EXPECT_DOUBLE_EQ(as(std::type_identity<double>{}, "3"), 3.0);
    EXPECT_FLOAT_EQ(as(std::type_identity<float>{}, "0.25"), 0.25f);
    EXPECT_EQ(as(std::type_identity<std::string>{}, "12"), "12");
    EXPECT_EQ(as(std::type_identity<std::optional<int>>{}, "nil"), std::nullopt);
    EXPECT_EQ(lua_gettop(L), top);
    const struct {
        std::function<void()> call;
        const char* error;
    } failures[] = {
        {[&] { as(std::type_identity<bool>{}, "1"); }, "boolean expected, got number"},
        {[&] { as(std::type_identity<int>{}, "2.5"); }, "number 2.5 has no integer representation"},
        {[&] { as(std::type_identity<std::uint8_t>{}, "256"); }, "256 is out of range for uint8"},
        {[&] { as(std::type_identity<std::uint32_t>{}, "-1"); }, "-1 is out of range for uint32"},
        {[&] { as(std::type_identity<double>{}, "'x'"); }, "number expected, got string"},
        {[&] { as(std::type_identity<std::vector<int>>{}, "{1, 'x'}"); }, "number expected, got string"},
    };
    for (const auto& f : failures) {
        try {
            f.call();
            ADD_FAILURE() << "no error for " << f.error;
        } catch (const engine::BindingError& e) {
            EXPECT_NE(std::string(e.what()).find(f.error), std::string::npos) << e.what();
        }
        EXPECT_EQ(lua_gettop(L), top) << f.error;
    }

    // An argument that cannot cross fails the call before Lua runs, after scalars were pushed.
    Run("called = false function mark(n, c) called = true end");
    Counter local(3);
    auto mark = env.Get<Delegate<void(int, Counter*)>>("mark");
    EXPECT_THROW(mark(1, &local), engine::BindingError);
    EXPECT_FALSE(Eval<bool>("called"));
    EXPECT_EQ(lua_gettop(L), top);
    // A Lua error leaves the stack as found too.
    Run("function fail() error('no') end");
    EXPECT_THROW(env.Get<Delegate<int()>>("fail")(), script::LuaException);
    EXPECT_EQ(lua_gettop(L), top);
}

}  // namespace
}  // namespace bindtest
