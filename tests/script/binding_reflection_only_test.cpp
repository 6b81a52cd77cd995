/*
 * Registers a host type with one ordinary method and one that has only a reflective invoker, and
 * checks that Lua can call the first and gets an error from the second.
 */
#include <gtest/gtest.h>

#include "engine/type_registry.h"
#include "script/env.h"
#include "script/lua_exception.h"

namespace {

struct ReflectOnly {
    static int Twice(int x) { return 2 * x; }
};

ENGINE_REGISTER_TYPE(ReflectOnly, "BindTest.ReflectOnly") {
    type.StaticMethod("Twice", &ReflectOnly::Twice);
    // A member with a reflective invoker only, as a registration that skips the typed builder makes.
    engine::MethodInfo m;
    m.name = "Hidden";
    m.isStatic = true;
    m.arity = 1;
    m.invoke = [](engine::Object*, std::vector<engine::Variant>&) -> engine::Variant { return {}; };
    type.info().methods.push_back(std::move(m));
}

}  // namespace

TEST(BindingReflectionOnly, MembersWithoutAScriptCallFailCleanly) {
    script::Env env;
    // Twice works first, so the failure below belongs to Hidden and not to the type's
    // registration.
    EXPECT_EQ(env.Eval<int>("return Host.BindTest.ReflectOnly.Twice(21)", "t"), 42);
    try {
        env.DoString("Host.BindTest.ReflectOnly.Hidden(1)", "t");
        FAIL() << "expected a Lua error";
    } catch (const script::LuaException& e) {
        EXPECT_NE(e.message().find("cannot be called from scripts"), std::string::npos) << e.message();
    }
}
