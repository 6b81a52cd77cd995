// A main thread for connection tests: a player with the Lua host (which runs the actions the
// workers post), the relay with the connection events whitelisted, and the console captured.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "engine/platform/application.h"
#include "engine/log.h"
#include "engine/player.h"
#include "boot/lua_manager.h"
#include "boot/zorn_event_lua_helper.h"
#include "net/loopback_server.h"
#include "net/tcp_connect.h"

namespace nettest {

using State = TcpConnect::eConnectState;

struct ConnectResults {
    std::vector<std::pair<int, int>> calls;  // (id, result), main thread only
    TcpConnect::ConnectCallBack Callback() {
        return TcpConnect::ConnectCallBack([this](int id, int result) { calls.emplace_back(id, result); });
    }
};

class NetTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Application::Reset();
        LuaManager::ClearMainThreadActions();
        ZornEventLuaHelper::Reset();
        for (const char* n : {"ConnectSuccess", "Connectfail", "ConnectError"}) ZornEventLuaHelper::AddLuaCallEvent(n);
        ZornEventLuaHelper::HostDispatchEventToLuaHandler =
            boot::HostDispatchEventToLua([this](const std::string& name, const services::EventArgs&) { events.push_back(name); });
        LuaManager::CreateInstance();
    }
    void TearDown() override {
        ZornEventLuaHelper::Reset();
        LuaManager::ClearMainThreadActions();
        engine::Application::Reset();
    }

    // One frame of the main thread: posted actions, log lines, relay delivery.
    void Frame() {
        player.Step(0.016);
        ZornEventLuaHelper::Updata();
    }
    bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
        auto deadline = std::chrono::steady_clock::now() + timeout;
        for (;;) {
            Frame();
            if (done()) {
                // What the workers posted before the condition held (log lines, say) surfaces too.
                Frame();
                return true;
            }
            if (std::chrono::steady_clock::now() > deadline) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    void PumpFor(std::chrono::milliseconds d) {
        PumpUntil([] { return false; }, d);
    }
    size_t Count(const std::string& event) const { return static_cast<size_t>(std::count(events.begin(), events.end(), event)); }
    bool ErrorLogged(const std::string& text) const { return log.Contains(engine::LogType::Error, text); }

    engine::Player player;
    engine::LogCapture log;
    std::vector<std::string> events;
    LoopbackServer server;
};

}  // namespace nettest
