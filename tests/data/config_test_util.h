// Shared fixture of the configuration-table tests: a fresh manager, logging installed and captured.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <string>

#include "services/game_log.h"
#include "services/logger_utility.h"
#include "data/config_manager.h"
#include "data/config_test_types.h"
#include "engine/log.h"

struct ConfigTest : ::testing::Test {
    void SetUp() override {
        // The log member already exists when SetUp runs, so messages from creating the manager can
        // be captured too.
        GameLog::Init(std::make_shared<EngineLoggerUtility>(""), GameLog::LogLevel::All);
        Common::ConfigManager::Reset();
        mgr = Common::ConfigManager::Instance();
    }
    void TearDown() override {
        // The manager is dropped before logging, while mgr keeps its own reference until the
        // fixture is destroyed.
        Common::ConfigManager::Reset();
        GameLog::Reset();
    }
    // Lines joined with LF.
    static std::string Table(std::initializer_list<std::string> lines) {
        // Every line gets its LF, the last included: {"a", "b"} gives "a\nb\n".
        std::string s;
        for (auto& l : lines) s += l + "\n";
        return s;
    }

    std::shared_ptr<Common::ConfigManager> mgr;
    engine::LogCapture log;
};
