/*
 * Logs from the main thread and from a worker and checks who hears what: the main-thread handler
 * gets only "main", while the threaded handler gets both messages. Nobody hears a message logged
 * while logging is off.
 */
#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/log.h"

using namespace engine;

TEST(ConsoleLog, SwitchThreadedAndMainThreadEvents) {
    LogCapture log;
    std::vector<std::string> mainSeen, threadedSeen;
    std::mutex m;
    int a = Debug::AddMainThreadHandler([&](const std::string& msg, const std::string&, LogType) { mainSeen.push_back(msg); });
    int b = Debug::AddThreadedHandler([&](const std::string& msg, const std::string&, LogType t) {
        // This handler also runs on the worker; the join below lets the final reads go without the
        // lock.
        std::lock_guard lock(m);
        threadedSeen.push_back(msg + ":" + std::to_string(static_cast<int>(t)));
    });
    Debug::LogWarning("main");
    std::thread([] { Debug::LogError("worker"); }).join();
    Debug::SetLogEnabled(false);
    Debug::Log("dropped");
    Debug::SetLogEnabled(true);
    Debug::RemoveHandler(a);
    Debug::RemoveHandler(b);
    EXPECT_EQ(mainSeen, (std::vector<std::string>{"main"}));
    EXPECT_EQ(threadedSeen, (std::vector<std::string>{"main:2", "worker:0"}));
    EXPECT_FALSE(log.Contains("dropped"));
    EXPECT_EQ(log.Count("worker"), 1u);
}
