/*
 * Checks the order, guarding and removal of event handlers in the static GlobalEvent hub, in
 * ZornEvent objects and in the small SwitchEvent pair. Handlers push a name onto a trace, and a
 * test compares that trace with the sequence it expects. GlobalEvent keeps its subscriptions
 * between tests, so its fixture clears them around the body; typed subscriptions survive that call
 * and have to be removed by the test that adds them. Bodies that apply to both enumeration and
 * text keys go through Key and run twice, branching on isEnum where the behaviour differs.
 * Exceptions that GlobalEvent catches are looked for in the captured log.
 */
#include <gtest/gtest.h>

#include <any>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "services/global_event.h"
#include "services/zorn_event.h"
#include "engine/log.h"

namespace {

using Trace = std::vector<std::string>;

// No value names are registered for this enumeration, so log messages fall back to the number:
// Unnamed::One shows up as 1 in the duplicate warning.
enum class Unnamed { Zero, One };

// Runs the same checks against an enumeration key and a text key.
struct Key {
    bool isEnum;
    void Add(const services::EventHandle& h, bool once) const {
        if (isEnum)
            GlobalEvent::AddEvent(E_RedDot::Node, h, once);
        else
            GlobalEvent::AddEvent("Node", h, once);
    }
    // Takes no once flag: the handler is found whether it was added as persistent or as once, and
    // removing one that is already gone does nothing.
    void Remove(const services::EventHandle& h) const {
        if (isEnum)
            GlobalEvent::RemoveEvent(E_RedDot::Node, h);
        else
            GlobalEvent::RemoveEvent("Node", h);
    }
    // Drops persistent and once handlers together. Tests also call it from inside a handler, while
    // the key is being dispatched.
    void RemoveAll() const {
        if (isEnum)
            GlobalEvent::RemoveEvent(E_RedDot::Node);
        else
            GlobalEvent::RemoveEvent(std::string("Node"));
    }
    void Dispatch(const services::EventArgs& args = {}) const {
        if (isEnum)
            GlobalEvent::DispatchEvent(E_RedDot::Node, args);
        else
            GlobalEvent::DispatchEvent("Node", args);
    }
};

// gtest needs a unique, non-empty name for each parameter value; these end up as the suffix of the
// test name, so a failure tells which kind of key broke.
std::string KeyName(const ::testing::TestParamInfo<bool>& info) { return info.param ? "EnumKey" : "TextKey"; }

struct GlobalEventTest : ::testing::Test {
    // Cleared on both sides of the body: before it, so that a leftover subscription can't write
    // into this trace; after it, because the handlers capture this fixture, which is destroyed
    // when the test ends.
    void SetUp() override { GlobalEvent::RemoveAllEvent(); }
    void TearDown() override { GlobalEvent::RemoveAllEvent(); }

    // The handler holds a copy of the name but a bare pointer to the fixture. A test that wants to
    // remove or duplicate it must keep the returned handle and pass that same one again.
    services::EventHandle Recorder(std::string name) {
        return services::EventHandle([this, name](const services::EventArgs&) { trace.push_back(name); });
    }
    // Records its name before throwing, so the trace proves the handler was reached while the log
    // proves that its exception was caught.
    services::EventHandle Thrower(std::string name) {
        return services::EventHandle([this, name](const services::EventArgs&) {
            trace.push_back(name);
            throw std::runtime_error("boom from " + name);
        });
    }

    Trace trace;
    engine::LogCapture log;
};

struct GlobalEventKeyTest : GlobalEventTest, ::testing::WithParamInterface<bool> {
    // gtest sets the parameter before it constructs the fixture, so GetParam() can already be used
    // in a member initialiser.
    Key key{GetParam()};
};

// If the hub looked at the number alone, one dispatch would run handlers of the other enumerations
// too. Unnamed::Zero is subscribed but not dispatched; it is there to turn up in the trace if keys
// get mixed.
TEST_F(GlobalEventTest, EnumKeysOfDifferentTypesWithTheSameValueAreDifferentKeys) {
    GlobalEvent::AddEvent(E_RedDot::Node, Recorder("node"), false);
    GlobalEvent::AddEvent(MemoryEvent::FreeHeapMemory, Recorder("heap"), false);
    GlobalEvent::AddEvent(Unnamed::Zero, Recorder("unnamed"), false);
    GlobalEvent::DispatchEvent(MemoryEvent::FreeHeapMemory);
    EXPECT_EQ(trace, (Trace{"heap"}));
    GlobalEvent::DispatchEvent(E_RedDot::Node);
    EXPECT_EQ(trace, (Trace{"heap", "node"}));
    GlobalEvent::DispatchEvent(MemoryEvent::FreeMemory);  // no handler: nothing happens
    EXPECT_EQ(trace.size(), 2u);
}

// Arguments arrive as std::any by position: {7} gives 7 at index 0, {1, 9} gives 9 at index 1. The
// cast must name the exact stored type, here int. The first handler stays subscribed until
// TearDown and refers to the local seen, so nothing may dispatch that key after this body.
TEST_F(GlobalEventTest, HandlersReceiveTheArguments) {
    std::vector<int> seen;
    GlobalEvent::AddEvent(E_RedDot::Node, services::EventHandle([&](const services::EventArgs& a) { seen.push_back(std::any_cast<int>(a.at(0))); }), false);
    GlobalEvent::AddEvent("k", services::EventHandle([&](const services::EventArgs& a) { seen.push_back(std::any_cast<int>(a.at(1))); }), true);
    GlobalEvent::DispatchEvent(E_RedDot::Node, {7});
    GlobalEvent::DispatchEvent("k", {1, 9});
    EXPECT_EQ(seen, (std::vector<int>{7, 9}));
}

// Persistent handlers of an enumeration key act like one combined delegate, so adding h twice
// calls it twice without a warning. A text key checks its list first, keeps the single entry and
// logs the refusal.
TEST_F(GlobalEventTest, EnumPersistentDuplicateRunsTwiceWhileTextDuplicateIsRefused) {
    services::EventHandle h = Recorder("h");
    GlobalEvent::AddEvent(E_RedDot::Node, h, false);
    GlobalEvent::AddEvent(E_RedDot::Node, h, false);
    GlobalEvent::DispatchEvent(E_RedDot::Node);
    EXPECT_EQ(trace, (Trace{"h", "h"}));
    EXPECT_FALSE(log.Contains("already existing EventType"));

    trace.clear();
    GlobalEvent::AddEvent("Text", h, false);
    GlobalEvent::AddEvent("Text", h, false);
    EXPECT_TRUE(log.Contains(engine::LogType::Warning, "already existing EventType: Text handle: EventHandle"));
    GlobalEvent::DispatchEvent("Text");
    EXPECT_EQ(trace, (Trace{"h"}));
}

// Once handlers are checked for duplicates under both kinds of key. Each second AddEvent gives one
// warning, and the trace holds h twice because two different keys are dispatched, not because a
// duplicate ran.
TEST_F(GlobalEventTest, DuplicateOnceHandlerIsRefusedWithTheKeysName) {
    services::EventHandle h = Recorder("h");
    GlobalEvent::AddEvent(E_RedDot::Node, h, true);
    GlobalEvent::AddEvent(E_RedDot::Node, h, true);
    GlobalEvent::AddEvent(Unnamed::One, h, true);
    GlobalEvent::AddEvent(Unnamed::One, h, true);
    GlobalEvent::AddEvent("Once", h, true);
    GlobalEvent::AddEvent("Once", h, true);
    EXPECT_EQ(log.Count("already existing EventType: Node handle: EventHandle"), 1u);
    EXPECT_EQ(log.Count("already existing EventType: 1 handle: EventHandle"), 1u);  // no names given
    EXPECT_EQ(log.Count("already existing EventType: Once handle: EventHandle"), 1u);
    GlobalEvent::DispatchEvent(E_RedDot::Node);
    GlobalEvent::DispatchEvent("Once");
    EXPECT_EQ(trace, (Trace{"h", "h"}));
}

TEST_P(GlobalEventKeyTest, ThrowInSecondPersistentHandler) {
    key.Add(Recorder("a"), false);
    key.Add(Thrower("b"), false);
    key.Add(Recorder("c"), false);
    key.Dispatch();  // must not throw
    // Enumeration keys call their persistent handlers as one guarded call; text keys guard each.
    EXPECT_EQ(trace, key.isEnum ? (Trace{"a", "b"}) : (Trace{"a", "b", "c"}));
    EXPECT_TRUE(log.Contains(engine::LogType::Error, "runtime_error: boom from b"));
}

// The guard sits around each target inside a combined handle, not around the handle as a whole.
// Here two holds a throwing and a recording target; one guard for both would lose "second". Two
// throwers give two log entries.
TEST_P(GlobalEventKeyTest, OnceHandlersAreGuardedPerTarget) {
    services::EventHandle two = Thrower("first");
    two += Recorder("second");
    key.Add(two, true);
    key.Add(Thrower("third"), true);
    key.Add(Recorder("fourth"), true);
    key.Dispatch();
    EXPECT_EQ(trace, (Trace{"first", "second", "third", "fourth"}));
    EXPECT_EQ(log.Count("boom from"), 2u);
}

// The first dispatch runs p then o and drops o, the second runs p alone. After o2 is added the
// third gives p, o2, so persistent handlers come before once handlers.
TEST_P(GlobalEventKeyTest, OnceHandlerRunsAtTheNextDispatchOnlyPersistentAtEvery) {
    key.Add(Recorder("p"), false);
    key.Add(Recorder("o"), true);
    key.Dispatch();
    key.Dispatch();
    EXPECT_EQ(trace, (Trace{"p", "o", "p"}));
    // The once handler may subscribe again after it ran.
    key.Add(Recorder("o2"), true);
    key.Dispatch();
    EXPECT_EQ(trace, (Trace{"p", "o", "p", "p", "o2"}));
}

// Emptying a key must leave it usable: dispatching it with no handlers left is harmless, and a
// later Add has to work as on a new key.
TEST_P(GlobalEventKeyTest, RemovingTheLastHandlerLeavesAWorkingKey) {
    services::EventHandle p = Recorder("p"), o = Recorder("o");
    key.Add(p, false);
    key.Add(o, true);
    key.Remove(p);
    key.Remove(o);
    key.Remove(o);  // already gone: nothing
    key.Dispatch();
    EXPECT_TRUE(trace.empty());
    key.Add(p, false);
    key.Dispatch();
    EXPECT_EQ(trace, (Trace{"p"}));

    key.RemoveAll();
    key.Dispatch();
    EXPECT_EQ(trace, (Trace{"p"}));
}

// With a, b, c at positions 0, 1, 2, removing a while b runs moves c to position 1. A walk that
// simply went on to 2 would end without calling c.
TEST_P(GlobalEventKeyTest, HandlerRemovingAnEarlierOneDoesNotSkipTheNext) {
    // Lists walked by position: the once lists, and the text key's persistent list.
    for (bool once : {false, true}) {
        if (key.isEnum && !once) continue;
        SCOPED_TRACE(once ? "once" : "persistent");
        trace.clear();
        services::EventHandle a = Recorder("a");
        services::EventHandle b([&](const services::EventArgs&) {
            trace.push_back("b");
            key.Remove(a);
        });
        key.Add(a, once);
        key.Add(b, once);
        key.Add(Recorder("c"), once);
        key.Dispatch();
        EXPECT_EQ(trace, (Trace{"a", "b", "c"}));
        // The handler b refers to this pass's a, so the key is emptied before both go out of
        // scope. Persistent entries would otherwise still be there in the next pass.
        key.RemoveAll();
    }
}

TEST_P(GlobalEventKeyTest, HandlerRemovingALaterOneOrItselfDuringDispatch) {
    for (bool once : {false, true}) {
        SCOPED_TRACE(once ? "once" : "persistent");
        trace.clear();
        services::EventHandle c = Recorder("c");
        services::EventHandle self;
        // Declared empty first and assigned afterwards, because the lambda captures self by
        // reference to remove the very handle that contains it. By the time it is called, self is
        // filled in.
        self = services::EventHandle([&](const services::EventArgs&) {
            trace.push_back("self");
            key.Remove(self);
        });
        services::EventHandle a([&](const services::EventArgs&) {
            trace.push_back("a");
            key.Remove(c);
        });
        key.Add(a, once);
        key.Add(self, once);
        key.Add(c, once);
        key.Add(Recorder("d"), once);
        key.Dispatch();
        // The persistent handlers of an enumeration key run as the set subscribed when the dispatch began.
        if (key.isEnum && !once)
            EXPECT_EQ(trace, (Trace{"a", "self", "c", "d"}));
        else
            EXPECT_EQ(trace, (Trace{"a", "self", "d"}));
        trace.clear();
        // Second round: once handlers are used up, so nothing runs. Of the persistent ones, c and
        // self were removed in the first round under either kind of key, which leaves a and d; a
        // then removes c again without effect.
        key.Dispatch();
        EXPECT_EQ(trace, once ? Trace{} : (Trace{"a", "d"}));
        key.RemoveAll();
    }
}

// The expected trace covers both dispatches together: first runs once, late runs once after it,
// and the list is not thrown away with late still waiting in it.
TEST_P(GlobalEventKeyTest, OnceHandlerAddedDuringDispatchRunsInTheSameDispatch) {
    services::EventHandle late = Recorder("late");
    key.Add(services::EventHandle([&](const services::EventArgs&) {
                trace.push_back("first");
                key.Add(late, true);
            }),
            true);
    key.Dispatch();
    key.Dispatch();
    EXPECT_EQ(trace, (Trace{"first", "late"}));
}

// A handler may destroy the list that is being walked, so the walk has to notice this after each
// call. In the first half the dropper removes the key and "after" must not run, although it was
// subscribed when the dispatch began.
TEST_P(GlobalEventKeyTest, DroppingTheWholeKeyOrRedispatchingDuringDispatchIsSafe) {
    key.Add(services::EventHandle([&](const services::EventArgs&) {
                trace.push_back("dropper");
                key.RemoveAll();
            }),
            true);
    key.Add(Recorder("after"), true);
    key.Dispatch();
    EXPECT_EQ(trace, (Trace{"dropper"}));

    trace.clear();
    // A once handler is still in the list while it runs, so the nested dispatch calls it again.
    // The counter lets the first call alone dispatch; without it the recursion would not end.
    int depth = 0;
    key.Add(services::EventHandle([&](const services::EventArgs&) {
                trace.push_back("outer");
                if (depth++ == 0) key.Dispatch();
            }),
            true);
    key.Add(Recorder("next"), true);
    key.Dispatch();
    // The nested dispatch ran the list and dropped it; the outer walk stops there.
    EXPECT_EQ(trace, (Trace{"outer", "outer", "next"}));
    trace.clear();
    key.Dispatch();
    EXPECT_TRUE(trace.empty());
}

// Bool() yields false and true, so the TEST_P bodies above run once with the text key and once
// with the enumeration key.
INSTANTIATE_TEST_SUITE_P(Keys, GlobalEventKeyTest, ::testing::Bool(), KeyName);

// The type itself is the key for typed events. Handlers get the value as a typed reference, ahead
// of the usual argument list.
struct Hit {
    int value;
};
struct OtherHit {};

// RemoveAllEvent clears enumeration and text keys but leaves typed ones. Although o is added
// before p, p runs first: Hit{1} gives p1, o1, and Hit{2} gives p2 because o was used up.
TEST_F(GlobalEventTest, TypedEventsRunPersistentThenOnceAndSurviveRemoveAllEvent) {
    services::EventHandleOf<Hit> p([&](const Hit& h, const services::EventArgs&) { trace.push_back("p" + std::to_string(h.value)); });
    services::EventHandleOf<Hit> o([&](const Hit& h, const services::EventArgs&) { trace.push_back("o" + std::to_string(h.value)); });
    GlobalEvent::AddTypeEvent<Hit>(o, true);
    GlobalEvent::AddTypeEvent<Hit>(p, false);
    GlobalEvent::AddTypeEvent<OtherHit>(services::EventHandleOf<OtherHit>([&](const OtherHit&, const services::EventArgs&) { trace.push_back("other"); }), false);
    GlobalEvent::AddEvent(E_RedDot::Node, Recorder("enum"), false);
    GlobalEvent::AddEvent("text", Recorder("text"), true);
    GlobalEvent::RemoveAllEvent();

    GlobalEvent::DispatchEvent(E_RedDot::Node);
    GlobalEvent::DispatchEvent("text");
    GlobalEvent::DispatchTypeEvent(Hit{1});
    GlobalEvent::DispatchTypeEvent(Hit{2});
    EXPECT_EQ(trace, (Trace{"p1", "o1", "p2"}));

    GlobalEvent::RemoveTypeEvent<Hit>(p, false);
    GlobalEvent::DispatchTypeEvent(Hit{3});
    GlobalEvent::DispatchTypeEvent(OtherHit{});
    EXPECT_EQ(trace, (Trace{"p1", "o1", "p2", "other"}));
    // Without a handle this drops the type's persistent handlers. It is needed here because
    // TearDown does not clear typed events, and the lambda points to a trace that is about to
    // disappear.
    GlobalEvent::RemoveTypeEvent<OtherHit>(false);
    GlobalEvent::DispatchTypeEvent(OtherHit{});
    EXPECT_EQ(trace.size(), 4u);
}

// Unlike once handlers of enumeration and text keys, typed targets run under one guard: the first
// target throws, the second is skipped, and the error is logged. Adding without a handle is
// different, as that exception reaches the caller.
TEST_F(GlobalEventTest, TypedHandlersShareOneGuard) {
    services::EventHandleOf<Hit> both([&](const Hit&, const services::EventArgs&) { throw std::logic_error("typed boom"); });
    both += services::EventHandleOf<Hit>([&](const Hit&, const services::EventArgs&) { trace.push_back("second"); });
    GlobalEvent::AddTypeEvent<Hit>(both, false);
    GlobalEvent::DispatchTypeEvent(Hit{0});
    EXPECT_TRUE(trace.empty());
    EXPECT_TRUE(log.Contains(engine::LogType::Error, "logic_error: typed boom"));
    GlobalEvent::RemoveTypeEvent<Hit>(false);
    EXPECT_THROW(GlobalEvent::AddTypeEvent<Hit>(), std::logic_error);
}

// RemoveListener takes off the stored handle, not the whole key, so "other" stays subscribed. A
// default-constructed object has to tolerate the call as well.
TEST_F(GlobalEventTest, RegisterInfoUndoesItsSubscription) {
    EventHandRegisterInfo info;
    info.m_EventKey = MemoryEvent::FreeMemory;
    info.m_hande = Recorder("h");
    GlobalEvent::AddEvent(info.m_EventKey, info.m_hande, false);
    GlobalEvent::AddEvent(MemoryEvent::FreeMemory, Recorder("other"), false);
    info.RemoveListener();
    GlobalEvent::DispatchEvent(MemoryEvent::FreeMemory);
    EXPECT_EQ(trace, (Trace{"other"}));
    EventHandRegisterInfo().RemoveListener();  // never filled in: nothing
}

TEST(SwitchEventTest, KeepsOnAndOffInOrder) {
    Trace trace;
    SwitchEvent e(services::CallBack<>([&] { trace.push_back("on"); }), services::CallBack<>([&] { trace.push_back("off"); }));
    e.callTrue();
    e.callFalse();
    EXPECT_EQ(trace, (Trace{"on", "off"}));
}

// The hub is a member, so each test gets a new one and its handlers go away with the fixture; no
// clearing is needed as it is for GlobalEvent.
struct ZornEventTest : ::testing::Test {
    Common::EventCallBack Recorder(std::string name) {
        return Common::EventCallBack([this, name](const services::EventArgs&) { trace.push_back(name); });
    }
    Common::ZornEvent hub;
    Trace trace;
};

// The two flags are once and then isFirst. Adding a, b and then c in front gives c, a, b. Adding c
// again at the back gives a, b, c, and b again at the front gives b, a, c.
TEST_F(ZornEventTest, IsFirstPutsInFrontAndReAddingMovesInsteadOfDuplicating) {
    auto a = Recorder("a"), b = Recorder("b"), c = Recorder("c");
    hub.AddEvent(E_RedDot::Node, a, false, false);
    hub.AddEvent(E_RedDot::Node, b, false, false);
    hub.AddEvent(E_RedDot::Node, c, false, true);
    hub.DispatchEvent(E_RedDot::Node, {});
    EXPECT_EQ(trace, (Trace{"c", "a", "b"}));

    trace.clear();
    hub.AddEvent(E_RedDot::Node, c, false, false);  // moved to the back
    hub.AddEvent(E_RedDot::Node, b, false, true);   // moved to the front
    hub.DispatchEvent(E_RedDot::Node, {});
    EXPECT_EQ(trace, (Trace{"b", "a", "c"}));
}

// ContainedEvent looks at the persistent list and ContainedOnceEvent at the once list; without a
// handler they ask whether the key has an entry in that list. The order of adding does not matter
// between the lists: o comes first but runs after p.
TEST_F(ZornEventTest, OnceHandlersRunAfterPersistentAndAreEmptied) {
    auto p = Recorder("p"), o = Recorder("o");
    hub.AddEvent(MemoryEvent::FreeMemory, o, true, false);
    hub.AddEvent(MemoryEvent::FreeMemory, p, false, false);
    EXPECT_TRUE(hub.ContainedOnceEvent(MemoryEvent::FreeMemory, o));
    EXPECT_FALSE(hub.ContainedEvent(MemoryEvent::FreeMemory, o));
    hub.DispatchEvent(MemoryEvent::FreeMemory, {});
    hub.DispatchEvent(MemoryEvent::FreeMemory, {});
    EXPECT_EQ(trace, (Trace{"p", "o", "p"}));
    EXPECT_FALSE(hub.ContainedOnceEvent(MemoryEvent::FreeMemory));
    EXPECT_TRUE(hub.ContainedEvent(MemoryEvent::FreeMemory));
}

TEST_F(ZornEventTest, RemovalsAndDispose) {
    auto p = Recorder("p"), o = Recorder("o");
    hub.AddEvent(E_RedDot::Node, p, false, false);
    hub.AddEvent(E_RedDot::Node, p, true, false);
    hub.RemoveEvent(E_RedDot::Node, p);  // from both lists
    EXPECT_FALSE(hub.ContainedEvent(E_RedDot::Node));
    EXPECT_FALSE(hub.ContainedOnceEvent(E_RedDot::Node));

    hub.AddEvent(E_RedDot::Node, p, false, false);
    hub.AddEvent(MemoryEvent::FreeMemory, o, true, false);
    // Removal by key leaves other keys alone, so o stays until Dispose empties the hub.
    // Dispatching afterwards is still allowed and runs nothing.
    hub.RemoveEvent(E_RedDot::Node);
    EXPECT_FALSE(hub.ContainedEvent(E_RedDot::Node));
    EXPECT_TRUE(hub.ContainedOnceEvent(MemoryEvent::FreeMemory));
    hub.Dispose();
    EXPECT_FALSE(hub.ContainedOnceEvent(MemoryEvent::FreeMemory));
    hub.DispatchEvent(MemoryEvent::FreeMemory, {});
    EXPECT_TRUE(trace.empty());
}

// ZornEvent has no guard of its own, in contrast to GlobalEvent: the caller must be ready for
// whatever a handler throws, and the handlers behind it are not called.
TEST_F(ZornEventTest, HandlerExceptionReachesTheCallerAndEndsTheDispatch) {
    hub.AddEvent(E_RedDot::Node, Common::EventCallBack([](const services::EventArgs&) { throw std::runtime_error("zorn"); }), false, false);
    hub.AddEvent(E_RedDot::Node, Recorder("after"), false, false);
    EXPECT_THROW(hub.DispatchEvent(E_RedDot::Node, {}), std::runtime_error);
    EXPECT_TRUE(trace.empty());
}

// While b runs at position 1, removing a would shift c down and skip it, and inserting front would
// shift b up and run it twice. The walk must adjust for both. front lands before the current
// position, so it waits for the next dispatch, where adding it again keeps it in front.
TEST_F(ZornEventTest, ChangesDuringDispatchNeitherSkipNorRepeat) {
    auto a = Recorder("a"), c = Recorder("c"), front = Recorder("front");
    auto b = Common::EventCallBack([&](const services::EventArgs&) {
        trace.push_back("b");
        hub.RemoveEvent(E_RedDot::Node, a);
        hub.AddEvent(E_RedDot::Node, front, false, true);
    });
    hub.AddEvent(E_RedDot::Node, a, false, false);
    hub.AddEvent(E_RedDot::Node, b, false, false);
    hub.AddEvent(E_RedDot::Node, c, false, false);
    hub.DispatchEvent(E_RedDot::Node, {});
    EXPECT_EQ(trace, (Trace{"a", "b", "c"}));
    trace.clear();
    hub.DispatchEvent(E_RedDot::Node, {});
    EXPECT_EQ(trace, (Trace{"front", "b", "c"}));
}

}  // namespace
