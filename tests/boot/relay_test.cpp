/*
 * Tests the two queues that carry work to a later frame: events posted for Lua and actions posted
 * to the main thread. Posted events wait until the GameRoot update event hands them to the
 * installed handler, while main-thread actions wait for a player step. Both queues are static, so
 * leftovers are cleared before use. In both, an exception from one entry is logged and the next
 * entry still runs.
 */
#include <gtest/gtest.h>

#include <any>
#include <stdexcept>
#include <thread>

#include "engine/log.h"
#include "engine/player.h"
#include "boot/game_root.h"
#include "boot/lua_manager.h"
#include "boot/zorn_event_lua_helper.h"

using namespace engine;

namespace {

struct RelayTest : ::testing::Test {
    void SetUp() override {
        ZornEventLuaHelper::Reset();
        GameRoot::ResetStatics();
        ZornEventLuaHelper::Init();
        ZornEventLuaHelper::HostDispatchEventToLuaHandler =
            boot::HostDispatchEventToLua([this](const std::string& name, const services::EventArgs& args) {
                std::string entry = name;
                if (!args.empty()) {
                    entry += ':';
                    // Throws std::bad_any_cast unless the argument is a std::string, so tests post
                    // std::string("x") and not a bare literal.
                    entry += std::any_cast<std::string>(args[0]);
                }
                delivered.push_back(std::move(entry));
            });
    }
    void TearDown() override {
        ZornEventLuaHelper::Reset();
        GameRoot::ResetStatics();
    }
    void Frame() { GameRoot::s_OnApplicationUpdate(); }
    std::vector<std::string> delivered;
    LogCapture log;
};

}  // namespace

TEST_F(RelayTest, WhitelistedNamesArriveOnceInPostingOrder) {
    ZornEventLuaHelper::DispatchEventToLua("Connectfail", {std::string("first")});
    ZornEventLuaHelper::DispatchEventToLua("ConnectSuccess", {std::string("x")});
    ZornEventLuaHelper::DispatchEventToLua("Connectfail", {std::string("second")});
    ZornEventLuaHelper::DispatchEventToLua("ConnectError", {});  // not whitelisted
    EXPECT_TRUE(delivered.empty());
    Frame();
    // The second "Connectfail" was posted while the first was still pending: it is dropped, and
    // the earlier arguments and position stay.
    EXPECT_EQ(delivered, (std::vector<std::string>{"Connectfail:first", "ConnectSuccess:x"}));
    EXPECT_EQ(log.Count("ConnectError"), 1u);  // every posted name reaches the console
    delivered.clear();
    Frame();  // nothing new: no handler call
    EXPECT_TRUE(delivered.empty());
    EXPECT_TRUE(ZornEventLuaHelper::NoUpdate());
}

// The whitelist is consulted when an event is posted, not when it is delivered, so a name must be
// added before its first post.
TEST_F(RelayTest, LateWhitelistingDoesNotRevivePostedEvents) {
    ZornEventLuaHelper::DispatchEventToLua("ConnectError", {});
    ZornEventLuaHelper::AddLuaCallEvent("ConnectError");
    Frame();
    EXPECT_TRUE(delivered.empty());
    ZornEventLuaHelper::DispatchEventToLua("ConnectError", {});
    Frame();
    EXPECT_EQ(delivered, (std::vector<std::string>{"ConnectError"}));
}

TEST_F(RelayTest, HandlerRepostGoesToNextFrameAndErrorsAreGuardedPerEvent) {
    ZornEventLuaHelper::HostDispatchEventToLuaHandler =
        boot::HostDispatchEventToLua([this](const std::string& name, const services::EventArgs&) {
            // Recorded before the throw, so a failing event still shows up as delivered.
            delivered.push_back(name);
            if (name == "Connectfail") throw std::runtime_error("handler failed");
            // Posts while the queue is being delivered. The new event must wait for the next
            // frame, or this handler would keep the current one going forever.
            ZornEventLuaHelper::DispatchEventToLua(name, {});
        });
    ZornEventLuaHelper::DispatchEventToLua("Connectfail", {});
    ZornEventLuaHelper::DispatchEventToLua("ConnectSuccess", {});
    Frame();
    EXPECT_EQ(delivered, (std::vector<std::string>{"Connectfail", "ConnectSuccess"}));
    EXPECT_TRUE(log.Contains(LogType::Error, "handler failed"));
    Frame();
    // Connectfail threw before reaching its repost, so ConnectSuccess alone returns.
    EXPECT_EQ(delivered, (std::vector<std::string>{"Connectfail", "ConnectSuccess", "ConnectSuccess"}));
}

// A frame empties the queue even when no handler is set, so a handler installed later does not
// receive old events.
TEST_F(RelayTest, WithoutAHandlerPendingEventsAreDropped) {
    ZornEventLuaHelper::HostDispatchEventToLuaHandler = nullptr;
    ZornEventLuaHelper::DispatchEventToLua("ConnectSuccess", {});
    Frame();
    EXPECT_TRUE(ZornEventLuaHelper::NoUpdate());
}

TEST(LuaManagerQueues, WorkerActionsRunOnTheNextFrameStepAndErrorLinesAreLogged) {
    LuaManager::ClearMainThreadActions();
    Player player;
    LogCapture log;
    auto* manager = GameObject::Create("LuaManager")->AddComponent<LuaManager>();
    std::vector<int> ran;
    std::thread worker([&] {
        LuaManager::PostToMainThread([&] { ran.push_back(1); });
        LuaManager::PostToMainThread([&] { throw std::runtime_error("action failed"); });
        LuaManager::PostToMainThread([&] { ran.push_back(3); });
        manager->AddLog("net : quiet", false);
        manager->AddLog("net : loud", true);
    });
    // Joining first makes the order certain: everything is queued before the step, and the vector
    // is then used by this thread alone.
    worker.join();
    EXPECT_TRUE(ran.empty());
    player.Step(0.016);
    // The second action threw, and the third ran regardless.
    EXPECT_EQ(ran, (std::vector<int>{1, 3}));
    EXPECT_TRUE(log.Contains(LogType::Error, "action failed"));
    EXPECT_TRUE(log.Contains(LogType::Error, "net : loud"));
    EXPECT_FALSE(log.Contains("net : quiet"));
}
