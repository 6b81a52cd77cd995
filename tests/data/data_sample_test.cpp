/*
 * Runs the data sample twice over one temporary data folder and judges it by its log lines. Global
 * state is reset before and after, so the test neither inherits settings nor leaves any behind.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "data/config_manager.h"
#include "data/data_sample.h"
#include "data/filter_sensitive_words.h"
#include "data/sql_data.h"
#include "engine/application.h"
#include "engine/log.h"
#include "engine/resources.h"

namespace fs = std::filesystem;

// The sample's own resources: its word list and item table.
TEST(DataSampleTest, SecondBootReadsWhatTheFirstStored) {
    engine::Application::Reset();
    // A writable array, because mkdtemp replaces the X characters in place.
    char pattern[] = "/tmp/host-sample-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    engine::Application::settings().persistentDataPath = pattern;
    engine::Resources::SetFolder(std::string(HOST_SOURCE_DIR) + "/sample/app/Resources");
    FilterSensitiveWords::Reset();

    engine::LogCapture log;
    for (int boot = 0; boot < 2; ++boot) {
        // Dropping both managers around each run imitates a restart, so the count of 1 has to come
        // from the store.
        Common::ConfigManager::Reset();
        RunDataSample();
        SQL::SqlManager::Instance().DestroySelf();
    }
    EXPECT_TRUE(log.Contains("[data sample] boot count read back from the store: 0"));
    EXPECT_TRUE(log.Contains("[data sample] boot count read back from the store: 1"));
    // Logged once per boot, hence two.
    EXPECT_EQ(log.Count("[data sample] item 1001: 木剑, price 10, icon Art/icon/sword_wood, tags weapon,starter"), 2u);
    EXPECT_TRUE(log.Contains("[data sample] masked sentence: 我从不开**, no ***** here, 只是运气好"));
    for (auto& e : log.Entries()) EXPECT_NE(e.type, engine::LogType::Error) << e.message;

    Common::ConfigManager::Reset();
    FilterSensitiveWords::Reset();
    engine::Resources::SetFolder("");
    fs::remove_all(pattern);
    engine::Application::Reset();
}
