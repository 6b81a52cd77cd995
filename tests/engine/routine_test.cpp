/*
 * Drives coroutines through a real player and checks when each kind of wait lets them go on. The
 * fixture gives a test a fresh player and one host component; a routine runs its first part inside
 * StartCoroutine and afterwards moves on when the test calls Step with a chosen number of seconds,
 * so timing does not depend on the clock. Host callbacks and routine bodies append to one global
 * trace, which shows their order within a frame.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/player.h"

using namespace engine;

namespace {

std::vector<std::string> g_trace;

class Host : public Component {
public:
    void Update() override { g_trace.push_back("Update"); }
    void LateUpdate() override { g_trace.push_back("LateUpdate"); }
};

struct RoutineTest : ::testing::Test {
    void SetUp() override {
        g_trace.clear();
        host = GameObject::Create("host")->AddComponent<Host>();
    }
    // Built with the fixture, before SetUp runs, so a player exists by the time the host object is
    // created.
    Player player;
    Host* host = nullptr;
};

using Trace = std::vector<std::string>;

// The name is taken by value so that the coroutine frame owns a copy; a reference to the caller's
// temporary would dangle after the first wait.
Routine Steps(std::string name) {
    g_trace.push_back(name + "0");
    co_await NextFrame{};
    g_trace.push_back(name + "1");
    co_await std::make_shared<WaitForEndOfFrame>();
    g_trace.push_back(name + "2");
}

}  // namespace

TEST_F(RoutineTest, FirstStepRunsAtOnceThenNextFrameThenEndOfFrame) {
    player.Step(0.016);  // host started
    g_trace.clear();
    host->StartCoroutine(Steps("r"));
    EXPECT_EQ(g_trace, (Trace{"r0"}));
    player.Step(0.016);
    // r1 falls between Update and LateUpdate, and r2 still belongs to the same step, because the
    // end-of-frame wait begins before that frame is over.
    EXPECT_EQ(g_trace, (Trace{"r0", "Update", "r1", "LateUpdate", "r2"}));
}

TEST_F(RoutineTest, ScaledSecondsFollowTheTimeScale) {
    auto wait = std::make_shared<WaitForSeconds>(0.5f);
    // The wait is a parameter, not a capture: parameters are copied into the coroutine frame,
    // while captures live in the lambda object, a temporary that is gone after this statement.
    auto r = host->StartCoroutine([](std::shared_ptr<WaitForSeconds> w) -> Routine {
        co_await w;
        g_trace.push_back("done");
    }(wait));
    // Scaled time reaches 0.3 here and stays there through the ten frozen steps. The two steps of
    // 0.1 then bring it to 0.4, still waiting, and to 0.5, done.
    player.Step(0.3);
    player.set_timeScale(0);
    for (int i = 0; i < 10; ++i) player.Step(0.3);
    EXPECT_TRUE(r.IsRunning());
    player.set_timeScale(1);
    player.Step(0.1);
    EXPECT_TRUE(r.IsRunning());
    player.Step(0.1);
    EXPECT_FALSE(r.IsRunning());
}

TEST_F(RoutineTest, RealtimeWaitRestartsEachTimeItIsYielded) {
    auto wait = std::make_shared<WaitForSecondsRealtime>(1.0f);
    int laps = 0;
    host->StartCoroutine([](std::shared_ptr<WaitForSecondsRealtime> w, int& laps) -> Routine {
        for (;;) {
            co_await w;
            ++laps;
        }
    }(wait, laps));
    player.set_timeScale(0);  // real time ignores the scale
    // 25 steps of 0.1 make 2.5 real seconds, so the waits end near 1.0 and 2.0 and the third is
    // still open. If the shared wait object kept its first deadline, each later lap would end at
    // once.
    for (int i = 0; i < 25; ++i) player.Step(0.1);
    EXPECT_EQ(laps, 2);
}

TEST_F(RoutineTest, FixedStepWaitResumesInsideFixedSteps) {
    int fixedSeen = 0;
    host->StartCoroutine([](Player& p, int& seen) -> Routine {
        for (int i = 0; i < 3; ++i) {
            co_await std::make_shared<WaitForFixedUpdate>();
            if (p.inFixedStep()) ++seen;
        }
    }(player, fixedSeen));
    player.Step(0.05);  // two fixed steps of 0.02
    EXPECT_EQ(fixedSeen, 2);
    // The 0.01 left over from the first call plus this 0.02 makes 0.03, enough for one more fixed
    // step.
    player.Step(0.02);
    EXPECT_EQ(fixedSeen, 3);
}

TEST_F(RoutineTest, NestedRoutineRunsToItsEndFirst) {
    host->StartCoroutine([]() -> Routine {
        g_trace.push_back("outer-begin");
        co_await Steps("inner");
        g_trace.push_back("outer-end");
    }());
    for (int i = 0; i < 3; ++i) player.Step(0.016);
    std::vector<std::string> order;
    for (auto& t : g_trace)
        if (t != "Update" && t != "LateUpdate") order.push_back(t);
    EXPECT_EQ(order, (Trace{"outer-begin", "inner0", "inner1", "inner2", "outer-end"}));
}

TEST_F(RoutineTest, AsyncOperationCompletesNoEarlierThanNextFrameAndCanBeHeldOrForced) {
    auto op = AsyncOperation::Start([] { g_trace.push_back("work"); });
    bool resumed = false;
    host->StartCoroutine([](std::shared_ptr<AsyncOperation> op, bool& resumed) -> Routine {
        co_await op;
        resumed = true;
    }(op, resumed));
    EXPECT_FALSE(op->isDone());
    // While held, the operation stays open through a whole step; once released, a single step both
    // completes it and resumes the routine waiting on it.
    player.HoldAsyncOperations(true);
    player.Step(0.016);
    EXPECT_FALSE(op->isDone());
    player.HoldAsyncOperations(false);
    player.Step(0.016);
    EXPECT_TRUE(op->isDone());
    EXPECT_TRUE(resumed);

    auto forced = AsyncOperation::Start([] {});
    forced->ForceComplete();
    EXPECT_TRUE(forced->isDone());
    EXPECT_EQ(forced->progress(), 1.0f);
}

TEST_F(RoutineTest, RoutineStopsWithItsHost) {
    // Lives in the coroutine frame, so its destructor shows that the suspended frame itself was
    // destroyed, not merely that the routine was marked as stopped.
    struct Probe {
        bool* destroyed;
        ~Probe() { *destroyed = true; }
    };
    bool frameFreed = false;
    auto r = host->StartCoroutine([](bool* flag) -> Routine {
        Probe p{flag};
        for (;;) co_await NextFrame{};
    }(&frameFreed));
    player.Step(0.016);
    EXPECT_TRUE(r.IsRunning());
    host->gameObject()->SetActive(false);
    EXPECT_FALSE(r.IsRunning());
    EXPECT_TRUE(frameFreed);

    // An inactive host refuses new routines, so it is switched on again before the second one
    // starts.
    host->gameObject()->SetActive(true);
    auto r2 = host->StartCoroutine([]() -> Routine {
        for (;;) co_await NextFrame{};
    }());
    Object::DestroyImmediate(host->gameObject());
    // The handle is asked after its host is gone, so it cannot rely on the host's memory.
    EXPECT_FALSE(r2.IsRunning());
}

TEST_F(RoutineTest, HostCanDestroyItselfFromInsideItsRoutine) {
    host->StartCoroutine([](Host* h) -> Routine {
        co_await NextFrame{};
        Object::DestroyImmediate(h->gameObject());
    }(host));
    player.Step(0.016);
    // A second step shows that the player carries on after a host vanished in the middle of its
    // own routine.
    player.Step(0.016);
    EXPECT_EQ(GameObject::Find("host"), nullptr);
}

TEST_F(RoutineTest, StopCoroutineAndExceptions) {
    LogCapture log;
    auto r = host->StartCoroutine([]() -> Routine {
        for (;;) co_await NextFrame{};
    }());
    host->StopCoroutine(r);
    EXPECT_FALSE(r.IsRunning());

    auto bad = host->StartCoroutine([]() -> Routine {
        co_await NextFrame{};
        // The exception ends this routine and goes to the log; it does not come out of Step.
        throw std::runtime_error("routine failed");
    }());
    player.Step(0.016);
    EXPECT_FALSE(bad.IsRunning());
    EXPECT_TRUE(log.Contains(LogType::Exception, "routine failed"));
}

TEST_F(RoutineTest, InactiveHostCannotStartRoutines) {
    LogCapture log;
    host->gameObject()->SetActive(false);
    auto r = host->StartCoroutine(Steps("x"));
    EXPECT_FALSE(r.IsRunning());
    // Steps appends x0 before its first wait, so an empty trace shows that neither creating the
    // routine nor the refused start ran any of its body.
    EXPECT_TRUE(g_trace.empty());
    EXPECT_TRUE(log.Contains(LogType::Error, "inactive"));
}
