// Host classes and objects as Lua sees them: class tables, identity, destroyed engine objects,
// members, overloads, out parameters, lists, maps, types and boxed values.
#include "binding_support.h"

namespace bindtest {
namespace {

// Covers a class table as a whole: building objects, static fields, nested enums and lists, then
// the messages for misuse. The checks run inside one Lua chunk, and a failed Lua assert shows up
// as a non-empty result from Run, so comparing with "" both runs the script and prints the failing
// message.
TEST_F(BindingTest, ClassTablesConstructReadStaticsAndResolveNestedNames) {
    // Created must be 3 after the three constructor calls, so the count has to start from zero
    // when the test begins. The enum loop stores each name at value + 1, which turns 0, 1, 2 into
    // Lua positions 1, 2, 3 and makes the concat independent of the order in which pairs visits
    // the entries. Lists reached from Lua keep the host's zero-based index.
    EXPECT_EQ(Run(R"(
        local C = Host.BindTest.Counter
        assert(C == Host.BindTest.Counter, "class tables are built once")
        local a, b, c = C(), C(5), C("n", 7)
        assert(a.value == 0 and b.value == 5 and c.value == 7 and c.name == "n")
        assert(C.Created == 3)
        C.total = 11
        assert(C.total == 11)
        assert(C.Mode.Fast == 2 and C.Mode[1] == "Slow" and C.Mode[9] == nil)
        local names = {}
        for name, value in pairs(C.Mode) do names[value + 1] = name end
        assert(table.concat(names, ",") == "Off,Slow,Fast")
        assert(Host.BindTest.Nothing == nil and Host.NoSuchNamespace == nil and C.NoSuchMember == nil)
        assert(tostring(C) == "class BindTest.Counter")
        C.EnumName:Add("ConnectError")
        assert(C.EnumName.Count == 1 and C.EnumName[0] == "ConnectError")
    )"), "");
    EXPECT_EQ(Counter::total, 11);
    // The Add above went through a static field, so it must have changed the host's own vector and
    // not a copy.
    EXPECT_EQ(Counter::EnumName, (std::vector<std::string>{"ConnectError"}));
    // Assigning a plain Lua table replaces the whole list: the earlier "ConnectError" is gone and
    // is not followed by a and b.
    EXPECT_EQ(Run("Host.BindTest.Counter.EnumName = {'a', 'b'}"), "");
    EXPECT_EQ(Counter::EnumName, (std::vector<std::string>{"a", "b"}));

    // Reading an unknown name gives nil, as checked above, but assigning one is an error. The
    // constructor is reported under the class's own name, hence 'Counter.Counter'.
    const struct {
        const char* code;
        const char* error;
    } errors[] = {
        {"Host.BindTest.Helpers()", "BindTest.Helpers cannot be constructed from Lua"},
        {"Host.BindTest.Counter(1, 2, 3)", "no overload of 'BindTest.Counter.Counter' takes (number, number, number)"},
        {"Host.BindTest.Counter.Created = 1", "'BindTest.Counter.Created' is read-only"},
        {"Host.BindTest.Counter.Mode.Fast = 1", "enumeration values are read-only"},
        {"Host.BindTest.Counter.Nope = 1", "cannot assign 'Nope' of class BindTest.Counter"},
        {"Host.BindTest.Counter.total = 'x'", "bad value for 'BindTest.Counter.total' (number expected, got string)"},
    };
    // The text is searched for, not compared whole, so a position or traceback around it does not
    // matter. The second Run is evaluated only when the check fails, and it executes the code
    // again.
    for (const auto& e : errors) EXPECT_NE(Run(e.code).find(e.error), std::string::npos) << e.code << " -> " << Run(e.code);
}

// Follows object identity first and lifetime second. The order matters, because the destroyed
// counts at the end hold only if each owner is dropped before its collection.
TEST_F(BindingTest, OneUserdataPerObjectAndLuaKeepsPlainObjectsAlive) {
    auto counter = std::make_shared<Counter>("held", 1);
    env.SetGlobal("held", counter);
    EXPECT_EQ(Run(R"(
        local c = Host.BindTest.Counter("made", 2)
        assert(c:Self() == c and c:Raw() == c and rawequal(c:Self(), c))
        assert(held:Self() == held and held ~= c)
        keep = c
    )"), "");
    EXPECT_TRUE(Eval<bool>("Host.BindTest.Counter.Describe(held) == 'counter held'"));

    // The same host object pushed again is the same userdata.
    env.SetGlobal("again", counter);
    // rawequal bypasses any __eq metamethod, so it holds only for one and the same userdata, not
    // for two wrappers around one object.
    EXPECT_TRUE(Eval<bool>("rawequal(again, held)"));

    // A plain object lives while Lua holds it and goes with the last reference.
    auto kept = env.Get<std::shared_ptr<Counter>>("keep");
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->name, "made");
    // This pointer shares ownership with Lua. If it were still held during the collection below,
    // the object would survive and the count would stay at 0.
    kept.reset();
    Run("keep = nil");
    FullGc();
    // Only "made" is gone: "held" still has the host's pointer and two Lua globals. It takes the
    // release of all three before the count reaches 2.
    EXPECT_EQ(Counter::destroyed, 1);
    counter.reset();
    Run("held = nil again = nil");
    FullGc();
    EXPECT_EQ(Counter::destroyed, 2);
}

TEST_F(BindingTest, DynamicClassDecidesMembersAndBaseMembersStayReachable) {
    // The pointer's static type is the base, so the push has to look at the object's dynamic type
    // for Lua to find extra and the derived Kind.
    std::shared_ptr<Counter> asBase = std::make_shared<SubCounter>("sub", 3);
    env.SetGlobal("obj", asBase);
    // Add changes the object as well as returning the sum: a value of 1 plus 1 and 1 gives 3, and
    // Doubled then reads 6.
    EXPECT_EQ(Run(R"(
        assert(obj.extra == 7, "derived field through a base-typed push")
        assert(obj:Kind() == "SubCounter" and obj:Add(2) == 5)
        assert(Host.BindTest.Counter.Describe(obj) == "counter sub")
        local s = Host.BindTest.SubCounter("made", 1)
        assert(s:Add(1, 1) == 3 and s.Doubled == 6)
    )"), "");
}

// Lua may keep a reference to an engine object longer than the object lives. The userdata stays
// usable for null checks, tostring and argument passing, while member access raises an error.
TEST_F(BindingTest, DestroyedEngineObjectsReadNullAndRefuseMembers) {
    EXPECT_EQ(Run(R"(
        probe = Host.BindTest.Helpers.MakeProbe("P1")
        assert(probe:Hit(2) == 2 and probe.hits == 2 and not probe:IsNull())
        assert(Host.BindTest.Helpers.NameOf(probe) == "P1", "an engine object passes as its base class")
        assert(Host.BindTest.Helpers.MakeProbe("P2") ~= probe)
    )"), "");
    auto* go = engine::GameObject::Find("P1");
    ASSERT_NE(go, nullptr);
    EXPECT_EQ(go->GetComponent<Probe>()->hits, 2);
    // Destroying the game object takes its Probe component with it, while the Lua global probe
    // still refers to that component.
    engine::Object::DestroyImmediate(go);

    // The literal needs its own delimiter, since the expected text "null (BindTest.Probe)"
    // contains the two characters that would end a plain raw string.
    EXPECT_EQ(Run(R"lua(
        assert(probe:IsNull() and Host.IsNull(probe) and Host.IsNull(nil))
        assert(Host.BindTest.Helpers.NameOf(probe) == "null", "a destroyed object passes as null")
        assert(tostring(probe) == "null (BindTest.Probe)")
    )lua"), "");
    // The last entry only reads the method without calling it, so the error has to come from the
    // lookup itself and not from the call.
    for (const char* code : {"return probe.hits", "probe.hits = 1", "return probe:Hit(1)", "return probe.Hit"})
        EXPECT_NE(Run(code).find("BindTest.Probe has been destroyed"), std::string::npos) << code << ": " << Run(code);
}

// An engine object handed over with its ownership lives until destroyed, like every engine object,
// not until the host's last pointer goes: the scripts and the host's handles both still find it.
TEST_F(BindingTest, EngineObjectsHandedOverWithTheirOwnershipLiveUntilDestroyed) {
    EXPECT_EQ(Run(R"(
        note = Host.BindTest.Helpers.MakeNote("hello")
        collectgarbage("collect")
        assert(not note:IsNull() and Host.BindTest.Helpers.NameOf(note) == "note")
        Host.BindTest.Helpers.MakeNote("dropped")  -- not held by the scripts at all
        collectgarbage("collect")
    )"), "");
    // The second MakeNote call moved this handle to the "dropped" note, which no script variable
    // refers to and which has already been through a full collection.
    ASSERT_TRUE(Helpers::lastNote) << "the host's handle still reaches an object nobody destroyed";
    EXPECT_EQ(Helpers::lastNote->text(), "dropped");
    engine::Object::DestroyImmediate(Helpers::lastNote.get());
    // The handle was not reset here. It tests false because the object it refers to has been
    // destroyed.
    EXPECT_FALSE(Helpers::lastNote);
    EXPECT_EQ(Run(R"(
        assert(note.name == "note")
        Host.Object.DestroyImmediate(note)
        assert(note:IsNull())
    )"), "");
    EXPECT_NE(Run("return note.name").find("has been destroyed"), std::string::npos);
    // The handle is static and would otherwise carry over into later tests.
    Helpers::lastNote.reset();
}

// Writes fields and properties from Lua, then reads the same object back on the host through the
// global last, which the error cases also use.
TEST_F(BindingTest, FieldsPropertiesAndTheirErrors) {
    EXPECT_EQ(Run(R"(
        local c = Host.BindTest.Counter()
        c.value = 4; c.name = "x"; c.mode = Host.BindTest.Counter.Mode.Fast
        c.Name = c.Name .. "y"
        assert(c.value == 4 and c.name == "xy" and c.mode == 2 and c.Doubled == 8)
        last = c
    )"), "");
    auto c = env.Get<std::shared_ptr<Counter>>("last");
    EXPECT_EQ(c->mode, Mode::Fast);
    EXPECT_EQ(c->name, "xy");

    // Add(1) with a dot puts the number in the place of self, hence the bad self message. For
    // Add('one') the argument count fits, so the message names the argument; with three numbers no
    // overload fits, and the message lists the types given.
    const struct {
        const char* code;
        const char* error;
    } errors[] = {
        {"last.value = 'four'", "bad value for 'BindTest.Counter.value' (number expected, got string)"},
        {"last.value = 1.5", "bad value for 'BindTest.Counter.value' (number 1.5 has no integer representation)"},
        {"last.Doubled = 3", "'BindTest.Counter.Doubled' is read-only"},
        {"return last.missing", "BindTest.Counter has no member 'missing'"},
        {"last.missing = 1", "cannot assign 'missing' of BindTest.Counter"},
        {"return last.Add(1)", "calling 'BindTest.Counter.Add' on bad self"},
        {"return last:Add('one')", "bad argument #1 to 'BindTest.Counter.Add' (number expected, got string)"},
        {"return last:Add(1, 2, 3)", "no overload of 'BindTest.Counter.Add' takes (number, number, number)"},
    };
    for (const auto& e : errors) EXPECT_NE(Run(e.code).find(e.error), std::string::npos) << e.code << " -> " << Run(e.code);
}

TEST_F(BindingTest, OverloadsByCountThenTypeAndOutParametersAsExtraResults) {
    // Results are compared as text to tell an integer from a float. Twice(2.0) must give "5.0"
    // from the double overload, which multiplies by 2.5, although 2.0 would also convert to int,
    // where the answer would be 4.
    const struct {
        const char* expression;
        const char* expected;
    } calls[] = {
        {"C.Describe(1)", "int"},
        {"C.Describe(1.5)", "double"},
        {"C.Describe('s')", "string"},
        {"C.Describe(C('c', 0))", "counter c"},
        {"C.Describe(1, 2)", "two"},
        {"tostring(C.Twice(3))", "6"},
        {"tostring(C.Twice(2.0))", "5.0"},
        {"tostring(C(1):Add(2, 3))", "6"},
    };
    for (const auto& c : calls)
        EXPECT_EQ(env.Eval<std::string>(std::string("local C = Host.BindTest.Counter return ") + c.expression, "chunk"), c.expected)
            << c.expression;

    // Out parameters follow the return value as further results. The counter starts at 10 and
    // taking 3 leaves 7; the failed take of 30 reports 0 but leaves the value alone, which is why
    // Split still says "n:7" and Bump gives 8.
    EXPECT_EQ(Run(R"(
        local c = Host.BindTest.Counter("n", 10)
        local ok, left = c:TryTake(3)
        assert(ok == true and left == 7, tostring(left))
        local ok2, left2 = c:TryTake(30)
        assert(ok2 == false and left2 == 0)
        local low, label = c:Split()
        assert(low == 3 and label == "n:7", label)
        assert(c:Bump() == 8)
    )"), "");
}

TEST_F(BindingTest, ListsAndMapsAreSharedForFieldsAndCopiedForResults) {
    auto counter = std::make_shared<Counter>("c", 0);
    counter->history = {5, 6};
    counter->tags = {{"a", 1}};
    env.SetGlobal("c", counter);
    // The history goes from {5, 6} to {5, 6, 7}, {50, 6, 7}, {1, 50, 6, 7} and, after Remove, {1,
    // 50, 7}, whose sum is the 58 checked further down. The second Remove finds nothing and
    // returns false. Assigning nil to a map key erases the entry.
    EXPECT_EQ(Run(R"(
        local h = c.history
        assert(h.Count == 2 and #h == 2 and h[0] == 5 and h[1] == 6)
        h:Add(7); h[0] = 50; h:Insert(0, 1)
        assert(h:Contains(7) and h:IndexOf(50) == 1 and not h:Contains(99))
        assert(h:Remove(6) and not h:Remove(6))
        local seen = {}
        for i, v in pairs(h) do seen[#seen + 1] = i .. "=" .. v end
        assert(table.concat(seen, ",") == "0=1,1=50,2=7", table.concat(seen, ","))
        assert(rawequal(c.history, h), "a field is the same list each time")

        local t = c.tags
        t.b = 2; t:Add("c", 3); t.a = nil
        local ok, v = t:TryGetValue("b")
        assert(ok and v == 2 and t.Count == 2 and t:ContainsKey("c") and t.zz == nil)
        local keys = t:Keys(); table.sort(keys)
        assert(table.concat(keys, ",") == "b,c")

        local words = Host.BindTest.Helpers.Words()
        words:Add("d")
        assert(Host.BindTest.Helpers.Words().Count == 3, "a result is a copy")
        assert(table.concat(words:ToTable(), "") == "abcd")
        assert(Host.BindTest.Helpers.Sum({1, 2, 3}) == 6 and Host.BindTest.Helpers.Sum(c.history) == 58)
        assert(Host.BindTest.Helpers.Scores().y == 2)

        local shared = Host.BindTest.Helpers.Shared()
        shared:Add(9)
        assert(rawequal(shared, Host.BindTest.Helpers.Shared()))
    )"), "");
    // The host containers show every edit made in Lua, which proves that the fields were shared
    // and not copied back at some later point.
    EXPECT_EQ(counter->history, (std::vector<int>{1, 50, 7}));
    EXPECT_EQ(counter->tags, (std::map<std::string, int>{{"b", 2}, {"c", 3}}));
    EXPECT_EQ(*Helpers::shared, (std::vector<int>{9}));

    // The list now has three elements, so valid indexes are 0 to 2 and reading index 5 raises an
    // error instead of giving nil as a Lua table would.
    const struct {
        const char* code;
        const char* error;
    } errors[] = {
        {"return c.history[5]", "index 5 out of range"},
        {"c.history:Add('x')", "number expected, got string"},
        {"return Host.BindTest.Helpers.Sum({1, 'x'})", "bad argument #1 to 'BindTest.Helpers.Sum' (number expected, got string)"},
        {"return Host.BindTest.Helpers.Sum(5)", "List or table expected, got number"},
        {"return c.history.Nope", "List has no member 'Nope'"},
    };
    for (const auto& e : errors) EXPECT_NE(Run(e.code).find(e.error), std::string::npos) << e.code << " -> " << Run(e.code);
}

TEST_F(BindingTest, BytesTypesValueTypesAndAnyValues) {
    // The byte string holds a zero in the middle, so a length of 4 shows that nothing stops at the
    // terminator. The select count tells a single nil result from no result at all. In the Point
    // check, comparison operators group from the left, so it reads as (p ~= other) == false and
    // exercises the inequality too.
    EXPECT_EQ(Run(R"(
        local H = Host.BindTest.Helpers
        local raw = "a\0b\255"
        assert(H.Echo(raw) == raw and #H.Echo(raw) == 4)
        assert(H.TypeName(Host.typeof(Host.BindTest.Counter)) == "BindTest.Counter")
        assert(H.TypeName(Host.BindTest.SubCounter) == "BindTest.SubCounter", "a class table passes as its type")
        assert(H.TypeName("Counter") == "BindTest.Counter" and H.TypeName(nil) == "none")
        assert(Host.typeof(Host.BindTest.Counter) == Host.typeof("BindTest.Counter"))
        assert(Host.typeof(Host.BindTest.Counter.Mode).IsEnum)

        assert(H.Length({x = 1, y = 2}) == 3, "a table of fields makes a value")
        local p = H.MakePoint()
        assert(p.x == 3 and p.tag == "made" and H.Length(p) == 7)
        assert(p == H.MakePoint() and p ~= H.MakePoint() == false, "value types compare by value")
        p.tag = "changed"
        assert(p ~= H.MakePoint())
        assert(H.Maybe(nil) == "none" and H.Maybe(4) == "4")
        assert(H.MaybeBytes(true) == "a\0b" and H.MaybeBytes(false) == nil and select('#', H.MaybeBytes(false)) == 1)

        assert(H.AnyKind(nil) == "empty" and H.AnyKind(3) == "int 3" and H.AnyKind(2.5) == "double")
        assert(H.AnyKind("s") == "string s" and H.AnyKind(true) == "bool")
        assert(H.AnyKind(Host.BindTest.Counter("k", 0)) == "counter k")
        assert(H.AnyKind(H.MakeProbe("pr")) == "probe pr")
        assert(H.AnyKind({1, 2}) == "table of 2" and H.AnyKind(print) == "function")
        assert(H.MakeAny(0) == nil and H.MakeAny(1) == 42 and H.MakeAny(2) == "text")
        assert(H.MakeAny(3).name == "boxed")
        local list = H.MakeAny(4)
        assert(list.Count == 2 and list[0] == 1 and list[1] == "two")
        local opaque = H.MakeAny(5)
        assert(type(opaque) == "userdata" and H.AnyKind(opaque) == "other")
    )"), "");
    // An unknown key raises an error instead of being dropped, so a misspelt field name cannot
    // quietly produce a value with y unset.
    EXPECT_NE(Run("return Host.BindTest.Helpers.Length({x = 1, z = 2})").find("BindTest.Point has no settable field 'z'"),
              std::string::npos);
    // Asking typeof for an unknown name is an error, unlike reading an unknown name under Host,
    // which gives nil.
    EXPECT_NE(Run("return Host.typeof('NoSuchType')").find("no host type named 'NoSuchType'"), std::string::npos);
}

}  // namespace
}  // namespace bindtest
