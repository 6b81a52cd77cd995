// Registrations of the binding tests' classes, one line per member as host classes do it.
#include "binding_support.h"
#include "engine/type_registry.h"

namespace bindtest {

// The name goes to the game object, and NameOf reads it back through the component: a probe made
// with 'p' answers "p". The result is a plain pointer, so the caller gets no ownership.
Probe* Helpers::MakeProbe(const std::string& name) { return engine::GameObject::Create(name)->AddComponent<Probe>(); }

// Names the C++ type inside the any, which shows a test what a Lua value became on its way to the
// host. std::any matches exact types only, so an int, a float or a shared_ptr to SubCounter ends
// as "other".
std::string Helpers::AnyKind(const std::any& a) {
    // Checked first because an empty any has type void and would otherwise fall through to
    // "other".
    if (!a.has_value()) return "empty";
    if (a.type() == typeid(std::int64_t)) return "int " + std::to_string(std::any_cast<std::int64_t>(a));
    if (a.type() == typeid(double)) return "double";
    if (a.type() == typeid(bool)) return "bool";
    if (a.type() == typeid(std::string)) return "string " + std::any_cast<std::string>(a);
    if (a.type() == typeid(std::shared_ptr<Counter>)) return "counter " + std::any_cast<std::shared_ptr<Counter>>(a)->name;
    if (a.type() == typeid(engine::Ref<Probe>)) return "probe " + std::any_cast<engine::Ref<Probe>>(a)->name();
    if (a.type() == typeid(script::LuaTable)) return "table of " + std::to_string(std::any_cast<script::LuaTable>(a).Length());
    if (a.type() == typeid(script::LuaFunction)) return "function";
    return "other";
}

// The opposite direction to AnyKind: each number picks a different kind of content for the binding
// to turn into a Lua value.
std::any Helpers::MakeAny(int which) {
    switch (which) {
        case 0: return {};
        // Holds an int, not the std::int64_t AnyKind looks for, so passing this any straight to
        // AnyKind in C++ would give "other".
        case 1: return 42;
        case 2: return std::string("text");
        case 3: return std::make_shared<Counter>("boxed", 5);
        // A list of mixed content, an int beside a string, with each element wrapped in its own
        // any.
        case 4: return std::vector<std::any>{1, std::string("two")};
        // Every number outside 0 to 4 lands here, negative ones included, and yields a registered
        // struct held by value.
        default: return Point{1, 2, "opaque"};
    }
}

// Mode sits beside Counter in C++, but the dotted name puts it under the class for scripts, as
// Host.BindTest.Counter.Mode.
ENGINE_REGISTER_ENUM(Mode, "BindTest.Counter.Mode") {
    type.Value("Off", Mode::Off).Value("Slow", Mode::Slow).Value("Fast", Mode::Fast);
}

ENGINE_REGISTER_TYPE(Counter, "BindTest.Counter") {
    // Registering a name again adds an overload, and the casts pick which C++ function each line
    // means, since &Counter::Add alone is ambiguous. The name field and the Name property differ
    // only in case and reach the same string. Doubled has a getter and no setter, and Bump exists
    // only as a lambda here.
    type.Constructor<>()
        .Constructor<int>()
        .Constructor<std::string, int>()
        .Field("value", &Counter::value)
        .Field("name", &Counter::name)
        .Field("mode", &Counter::mode)
        .Field("history", &Counter::history)
        .Field("tags", &Counter::tags)
        .Field("onValue", &Counter::onValue)
        .Property("Doubled", [](Counter* c) { return c->value * 2; })
        .Property("Name", [](Counter* c) { return c->name; }, [](Counter* c, const std::string& n) { c->name = n; })
        .Method("Add", static_cast<int (Counter::*)(int)>(&Counter::Add))
        .Method("Add", static_cast<int (Counter::*)(int, int)>(&Counter::Add))
        .Method("Kind", &Counter::Kind)
        .Method("TryTake", &Counter::TryTake)
        .Method("Split", &Counter::Split)
        .Method("Self", &Counter::Self)
        .Method("Raw", &Counter::Raw)
        .Method("Apply", &Counter::Apply)
        .Method("ApplyGuarded", &Counter::ApplyGuarded)
        .Method("Throw", &Counter::Throw)
        .Method("Bump", [](Counter& c) { return ++c.value; })
        .StaticField("OnChanged", &Counter::OnChanged)
        .StaticField("lanaguage", &Counter::lanaguage)
        .StaticField("EnumName", &Counter::EnumName)
        .StaticField("OnEvent", &Counter::OnEvent)
        .StaticField("total", &Counter::total)
        .StaticProperty("Created", [] { return Counter::created; })
        .StaticMethod("Twice", static_cast<int (*)(int)>(&Counter::Twice))
        .StaticMethod("Twice", static_cast<double (*)(double)>(&Counter::Twice))
        .StaticMethod("Describe", static_cast<std::string (*)(int)>(&Counter::Describe))
        .StaticMethod("Describe", static_cast<std::string (*)(double)>(&Counter::Describe))
        .StaticMethod("Describe", static_cast<std::string (*)(const std::string&)>(&Counter::Describe))
        .StaticMethod("Describe", static_cast<std::string (*)(Counter*)>(&Counter::Describe))
        .StaticMethod("Describe", static_cast<std::string (*)(int, int)>(&Counter::Describe))
        .StaticMethod("Fire", &Counter::Fire);
}

ENGINE_REGISTER_TYPE(SubCounter, "BindTest.SubCounter") {
    // Base lets the members registered for Counter serve a SubCounter too, so only extra is added.
    // Of the constructors inherited in C++, only the one taking a name and a start value is
    // offered to scripts.
    type.Base<Counter>().Constructor<std::string, int>().Field("extra", &SubCounter::extra);
}

ENGINE_REGISTER_TYPE(Point, "BindTest.Point") {
    // Only the three fields are registered; the C++ operator== is not.
    type.Field("x", &Point::x).Field("y", &Point::y).Field("tag", &Point::tag);
}

ENGINE_REGISTER_TYPE(Probe, "BindTest.Probe") {
    // With engine::Component as base, a Probe can go where an engine object is expected, as in
    // NameOf.
    type.Base<engine::Component>().Field("hits", &Probe::hits).Method("Hit", &Probe::Hit);
}

ENGINE_REGISTER_TYPE(Helpers, "BindTest.Helpers") {
    // Scripts use this type only through its static functions. onPoke and lastNote are not
    // registered, so scripts reach them only indirectly: Poke calls the first and MakeNote sets
    // the second.
    type.NoConstructor()
        .StaticMethod("MakeProbe", &Helpers::MakeProbe)
        .StaticMethod("NameOf", &Helpers::NameOf)
        .StaticMethod("TypeName", &Helpers::TypeName)
        .StaticMethod("Sum", &Helpers::Sum)
        .StaticMethod("Words", &Helpers::Words)
        .StaticMethod("Echo", &Helpers::Echo)
        .StaticMethod("Scores", &Helpers::Scores)
        .StaticMethod("Shared", &Helpers::Shared)
        .StaticMethod("AnyKind", &Helpers::AnyKind)
        .StaticMethod("MakeAny", &Helpers::MakeAny)
        .StaticMethod("Length", &Helpers::Length)
        .StaticMethod("MakePoint", &Helpers::MakePoint)
        .StaticMethod("Maybe", &Helpers::Maybe)
        .StaticMethod("MaybeBytes", &Helpers::MaybeBytes)
        .StaticMethod("Poke", &Helpers::Poke)
        .StaticMethod("MakeNote", &Helpers::MakeNote);
}

}  // namespace bindtest
