/*
 * Posts actions to a static queue from two threads and checks the order in which a drain runs
 * them, first by calling Drain directly and then through a Player's step.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>
#include <vector>

#include "engine/log.h"
#include "engine/main_thread_queue.h"
#include "engine/player.h"

namespace engine {
namespace {

struct MainThreadQueueTest : ::testing::Test {
    // The queue is static and outlives the fixture, so leftovers would run in the next test.
    void TearDown() override { MainThreadQueue::Clear(); }
};

TEST_F(MainThreadQueueTest, RunsInPostingOrderAndAFailingActionStopsNoOther) {
    LogCapture log;
    std::vector<int> ran;
    std::thread worker([&] {
        for (int i = 0; i < 3; ++i) MainThreadQueue::Post([&ran, i] { ran.push_back(i); });
    });
    worker.join();
    MainThreadQueue::Post([] { throw std::runtime_error("broken action"); });
    MainThreadQueue::Post([&] {
        ran.push_back(3);
        MainThreadQueue::Post([&] { ran.push_back(4); });  // waits for the next drain
    });
    MainThreadQueue::Post(nullptr);
    // Three from the worker, the throwing one and the nesting one make five; the null action is
    // not queued.
    EXPECT_EQ(MainThreadQueue::Pending(), 5u);
    MainThreadQueue::Drain();
    EXPECT_EQ(ran, (std::vector<int>{0, 1, 2, 3}));
    EXPECT_TRUE(log.Contains(LogType::Error, "broken action"));
    MainThreadQueue::Drain();
    EXPECT_EQ(ran.back(), 4);
}

TEST_F(MainThreadQueueTest, ThePlayerDrainsItInItsUpdatePhase) {
    Player player;
    int ran = 0;
    MainThreadQueue::Post([&] { ++ran; });
    player.Step(0.016);
    EXPECT_EQ(ran, 1);
    EXPECT_EQ(MainThreadQueue::Pending(), 0u);
}

}  // namespace
}  // namespace engine
