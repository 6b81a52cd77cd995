#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>

#include "engine/delegate.h"

namespace {

// Counts how many times the target holding it was destroyed; reads of `text` after the target is gone
// are what the sanitizers catch.
struct Witness {
    int* destroyed;
    std::string text = "still here";
    explicit Witness(int* d) : destroyed(d) {}
    Witness(const Witness& o) = default;
    ~Witness() { ++*destroyed; }
};

using Callback = Delegate<std::string(int)>;

// The ways a running target lets go of the delegate it is called through.
enum class Release { Clear, Reassign, ClearThenThrow };

class RunningTargetTest : public ::testing::TestWithParam<Release> {};

TEST_P(RunningTargetTest, ATargetReleasedDuringItsCallLivesUntilTheCallReturns) {
    int destroyed = 0;
    auto* holder = new Callback;
    {
        auto w = std::make_shared<Witness>(&destroyed);
        *holder = Callback([holder, w](int) -> std::string {
            const Witness& self = *w;
            switch (GetParam()) {
                case Release::Clear: *holder = nullptr; break;
                case Release::Reassign: *holder = Callback([](int) { return std::string("new"); }); break;
                case Release::ClearThenThrow:
                    *holder = nullptr;
                    throw std::runtime_error(self.text);
            }
            return self.text;  // the target's captures are still alive
        });
    }
    Callback& d = *holder;
    if (GetParam() == Release::ClearThenThrow) {
        EXPECT_THROW(d(1), std::runtime_error);
    } else {
        EXPECT_EQ(d(1), "still here");
    }
    EXPECT_EQ(destroyed, 1);  // destroyed once, when its call was over
    if (GetParam() == Release::Reassign) {
        EXPECT_EQ(d(1), "new");
    }
    delete holder;
}

INSTANTIATE_TEST_SUITE_P(Releases, RunningTargetTest,
                         ::testing::Values(Release::Clear, Release::Reassign, Release::ClearThenThrow));

TEST(RunningTargetTest, AReentrantTargetReleasedInItsInnerCallLivesUntilTheOuterCallReturns) {
    int destroyed = 0;
    int depthSeen = 0;
    Callback d;
    {
        auto w = std::make_shared<Witness>(&destroyed);
        d = Callback([&d, &destroyed, &depthSeen, w](int depth) -> std::string {
            if (depth < 3) {
                std::string inner = d(depth + 1);
                EXPECT_EQ(destroyed, 0) << "destroyed while an outer call still runs";
                return w->text + "/" + inner;
            }
            depthSeen = depth;
            d = nullptr;
            return w->text;
        });
    }
    EXPECT_EQ(d(1), "still here/still here/still here");
    EXPECT_EQ(depthSeen, 3);
    EXPECT_EQ(destroyed, 1);
    EXPECT_FALSE(d);
}

TEST(RunningTargetTest, TargetsReleasedByAnotherTargetsTeardownAreNotMistakenForRunningOnes) {
    // A running target whose release destroys a second, idle delegate's target: only the running
    // one waits; the idle one goes at once.
    int runningGone = 0, idleGone = 0;
    Callback idle;
    Callback running;
    {
        auto wi = std::make_shared<Witness>(&idleGone);
        idle = Callback([wi](int) { return wi->text; });
        auto wr = std::make_shared<Witness>(&runningGone);
        running = Callback([&, wr](int) {
            running = nullptr;
            idle = nullptr;
            EXPECT_EQ(idleGone, 1);
            EXPECT_EQ(runningGone, 0);
            return wr->text;
        });
    }
    EXPECT_EQ(running(0), "still here");
    EXPECT_EQ(runningGone, 1);
}

TEST(RunningTargetTest, ACopyHeldElsewhereKeepsTheTargetAfterTheCall) {
    int destroyed = 0;
    Callback d;
    Callback copy;
    {
        auto w = std::make_shared<Witness>(&destroyed);
        d = Callback([&d, w](int) {
            d = nullptr;
            return w->text;
        });
    }
    copy = d;
    EXPECT_EQ(d(0), "still here");
    EXPECT_EQ(destroyed, 0);
    EXPECT_EQ(copy(0), "still here");  // clears `d`, which is already empty
    copy = nullptr;
    EXPECT_EQ(destroyed, 1);
}

}  // namespace
