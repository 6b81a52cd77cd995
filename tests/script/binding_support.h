// Host classes registered for the binding tests, and a fixture with one VM.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/asset.h"
#include "engine/component.h"
#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/player.h"
#include "engine/type_info.h"
#include "script/env.h"

namespace bindtest {

enum class Mode { Off = 0, Slow = 1, Fast = 2 };

// Counts destructions of whatever a test scopes it around.
struct Sentinel {
    // Not owned; the int must outlive the sentinel. A copy of a sentinel would count its own
    // destruction as well.
    int* count;
    ~Sentinel() { ++*count; }
};

// The target of most binding tests. The three constructors count into created and the destructor
// into destroyed, so a test can compare the two after a collection. The implicit copy constructor
// does not count, so a copy would raise destroyed alone.
class Counter : public std::enable_shared_from_this<Counter> {
public:
    Counter() { ++created; }
    explicit Counter(int start) : value(start) { ++created; }
    Counter(std::string n, int start) : value(start), name(std::move(n)) { ++created; }
    virtual ~Counter() { ++destroyed; }

    int value = 0;
    std::string name;
    Mode mode = Mode::Off;
    std::vector<int> history;
    std::map<std::string, int> tags;
    Delegate<void(int)> onValue;

    // The callback runs last, when value and history are already updated, so an exception from it
    // undoes neither. With value 4, Add(3) stores 7, appends 3 and calls onValue(7). The result is
    // read after the callback and includes any change made there.
    int Add(int by) {
        value += by;
        history.push_back(by);
        if (onValue) onValue(value);
        return value;
    }
    // Goes through the one-argument form once, so Add(2, 3) records a single 5 and notifies once.
    int Add(int a, int b) { return Add(a + b); }
    virtual std::string Kind() const { return "Counter"; }
    // On refusal both value and left stay untouched. With value 4, taking 3 gives true and left 1;
    // taking exactly 4 is allowed and leaves 0.
    bool TryTake(int n, int& left) {
        if (n > value) return false;
        value -= n;
        left = value;
        return true;
    }
    // Two output parameters and no result. Integer division drops the remainder: value 7 and name
    // "a" give low 3 and label "a:7".
    void Split(int& low, std::string& label) const {
        low = value / 2;
        label = name + ":" + std::to_string(value);
    }
    // Needs an object already owned by a shared_ptr; otherwise shared_from_this throws
    // std::bad_weak_ptr.
    std::shared_ptr<Counter> Self() { return shared_from_this(); }
    Counter* Raw() { return this; }
    // Calls `fn` with the value and adds what it returns.
    int Apply(const Delegate<int(int)>& fn) { return Add(fn(value)); }
    // Runs the callback while a host local with a destructor is alive.
    void ApplyGuarded(const Delegate<void()>& fn) {
        // Counted when fn returns or throws, because both run destructors. A jump out of this
        // frame without C++ unwinding would leave sentinels unchanged.
        Sentinel s{&sentinels};
        fn();
    }
    void Throw() {
        Sentinel s{&sentinels};
        throw std::runtime_error("counter broke at " + std::to_string(value));
    }

    static inline int created = 0;
    static inline int destroyed = 0;
    static inline int sentinels = 0;
    // SetUp does not reset this one, so a value set in one test is still there in the next test of
    // the same process.
    static inline int total = 0;
    static inline Delegate<void(int)> OnChanged;
    static inline Delegate<std::string(int)> lanaguage;
    static inline std::vector<std::string> EnumName;
    static inline Delegate<void(const std::string&, const std::vector<std::any>&)> OnEvent;
    // The factors differ so that the result tells which overload ran: 2 gives 4 here and 5.0 in
    // the double form.
    static int Twice(int x) { return 2 * x; }
    static double Twice(double x) { return 2.5 * x; }
    static std::string Describe(int) { return "int"; }
    static std::string Describe(double) { return "double"; }
    static std::string Describe(const std::string&) { return "string"; }
    static std::string Describe(Counter* c) { return c ? "counter " + c->name : "null counter"; }
    static std::string Describe(int, int) { return "two"; }
    static void Fire(int v) {
        if (OnChanged) OnChanged(v);
    }
};

class SubCounter : public Counter {
public:
    using Counter::Counter;
    std::string Kind() const override { return "SubCounter"; }
    int extra = 7;
};

struct Point {
    float x = 0, y = 0;
    std::string tag;
    bool operator==(const Point&) const = default;
};

class Probe : public engine::Component {
public:
    int hits = 0;
    int Hit(int n) { return hits += n; }
};

// Test-only statics reached from Lua.
struct Helpers {
    static Probe* MakeProbe(const std::string& name);
    static std::string NameOf(engine::Object* obj) { return obj ? obj->name() : "null"; }
    static std::string TypeName(const engine::TypeInfo* t) { return t ? t->fullName : "none"; }
    static int Sum(const std::vector<int>& v) {
        int s = 0;
        for (int x : v) s += x;
        return s;
    }
    static std::vector<std::string> Words() { return {"a", "b", "c"}; }
    static std::vector<std::uint8_t> Echo(const std::vector<std::uint8_t>& bytes) { return bytes; }
    static std::map<std::string, int> Scores() { return {{"x", 1}, {"y", 2}}; }
    static std::shared_ptr<std::vector<int>> Shared() { return shared; }
    static std::string AnyKind(const std::any& a);
    static std::any MakeAny(int which);
    // The plain sum of the coordinates, so the point from MakePoint gives 7.
    static float Length(const Point& p) { return p.x + p.y; }
    static Point MakePoint() { return {3, 4, "made"}; }
    static std::string Maybe(std::optional<int> v) { return v ? std::to_string(*v) : "none"; }
    // A result that may be missing comes back typed: the value, or nil.
    static std::optional<std::vector<std::uint8_t>> MaybeBytes(bool some) {
        if (!some) return std::nullopt;
        // The zero in the middle shows whether the length survives the crossing or the bytes are
        // cut at the first NUL.
        return std::vector<std::uint8_t>{'a', 0, 'b'};
    }
    static void Poke() {
        if (onPoke) onPoke();
    }
    // An engine object made for the scripts: the host keeps only a handle to it.
    static std::shared_ptr<engine::TextAsset> MakeNote(const std::string& text) {
        auto note = std::make_shared<engine::TextAsset>("note", text);
        lastNote = engine::Ref<engine::TextAsset>(note.get());
        return note;
    }
    static inline engine::Ref<engine::TextAsset> lastNote;
    static inline std::shared_ptr<std::vector<int>> shared = std::make_shared<std::vector<int>>();
    static inline std::function<void()> onPoke;
};

// Members are destroyed in reverse order, so env goes first while log and player still exist.
struct BindingTest : ::testing::Test {
    engine::Player player;
    engine::LogCapture log;
    script::Env env;

    void SetUp() override {
        Counter::created = Counter::destroyed = Counter::sentinels = 0;
        Counter::OnChanged = nullptr;
        Counter::lanaguage = nullptr;
        Counter::EnumName.clear();
        Counter::OnEvent = nullptr;
        // Emptied in place, not replaced, so the pointer Shared returns refers to the same vector
        // throughout the run.
        Helpers::shared->clear();
        Helpers::onPoke = nullptr;
    }
    void TearDown() override {
        // These delegates are static and outlive env, so a script function left in one would
        // outlast its VM. TearDown runs before the members are destroyed.
        Counter::OnEvent = nullptr;
        Counter::OnChanged = nullptr;
        Counter::lanaguage = nullptr;
    }
    // Runs a chunk; returns the Lua error message, or "" when it ran.
    std::string Run(const std::string& code) {
        // Only LuaException becomes text; any other exception passes through and fails the test.
        try {
            env.DoString(code);
            return "";
        } catch (const script::LuaException& e) {
            return e.message();
        }
    }
    template <class T>
    T Eval(const std::string& expression) {
        // Takes an expression, not statements, and lets a Lua error escape as an exception where
        // Run would return it.
        return env.Eval<T>("return " + expression, "chunk");
    }
    // Lua frees an object that has a finalizer only in the cycle after the one that finalizes it,
    // hence two passes.
    void FullGc() { env.DoString("collectgarbage('collect'); collectgarbage('collect')"); }
};

}  // namespace bindtest
