#include <gtest/gtest.h>
#include <unistd.h>

#include <any>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>

#include "services/game_data_monitor.h"
#include "services/game_log.h"
#include "services/game_setting.h"
#include "services/git_tools.h"
#include "services/yielders.h"
#include "engine/platform/application.h"
#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/player.h"
#include "engine/assets/resources.h"

namespace fs = std::filesystem;

namespace {

void Write(const std::string& path, const std::string& bytes) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

struct TempFolderTest : ::testing::Test {
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        root = "/tmp/h-core-settings-" + std::to_string(getpid()) + "-" + info->name();
        fs::remove_all(root);
        fs::create_directories(root);
    }
    void TearDown() override {
        GameLog::Reset();
        engine::Application::Reset();
        engine::Resources::SetFolder("");
        fs::remove_all(root);
    }
    std::string root;
    engine::LogCapture log;
};

// ---- GameSetting ----

struct GameSettingTest : TempFolderTest {
    void SetUp() override {
        TempFolderTest::SetUp();
        engine::Application::settings().dataPath = root;
        Forget();
    }
    void TearDown() override {
        Forget();
        TempFolderTest::TearDown();
    }
    // A destroyed asset counts as missing, so the next access loads again.
    static void Forget() { engine::Object::DestroyImmediate(GameSetting::Instance().get()); }
};

TEST_F(GameSettingTest, MissingAssetIsReplacedByDefaultsOnce) {
    log.Clear();
    auto s = GameSetting::Instance();
    ASSERT_TRUE(s);
    EXPECT_TRUE(log.Contains(engine::LogType::Log, "创建GameSetting"));
    EXPECT_EQ(s->name(), "GameSetting");
    EXPECT_TRUE(s->autoImportLua);
    EXPECT_FALSE(s->encryptLua);
    EXPECT_EQ(s->TakeDamageColor, (engine::Color{1, 0, 0, 1}));
    EXPECT_EQ(GameSetting::Instance(), s);  // cached
    EXPECT_EQ(log.Count("创建GameSetting"), 1u);
}

TEST_F(GameSettingTest, LoadsTheBuiltInAssetAndReloadsOnceDestroyed) {
    Write(root + "/Resources/GameSetting.asset.json",
          R"({"type": "GameSetting", "fields": {"encryptLua": true, "TakeDamageColor": [0, 0.5, 1, 1]}})");
    log.Clear();
    auto s = GameSetting::Instance();
    EXPECT_TRUE(s->encryptLua);
    EXPECT_TRUE(s->autoImportLua);  // not in the file: the default
    EXPECT_EQ(s->TakeDamageColor, (engine::Color{0, 0.5f, 1, 1}));
    EXPECT_FALSE(log.Contains("创建GameSetting"));

    Write(root + "/Resources/GameSetting.asset.json", R"({"type": "GameSetting", "fields": {"encryptLua": false}})");
    EXPECT_TRUE(GameSetting::Instance()->encryptLua);  // still the cached one
    engine::Object::DestroyImmediate(s.get());
    EXPECT_FALSE(GameSetting::Instance()->encryptLua);
}

// ---- Yielders ----

struct YieldersTest : ::testing::Test {
    void SetUp() override { Yielders::ClearWaitForSeconds(); }
    void TearDown() override {
        Yielders::Enabled = true;
        Yielders::ClearWaitForSeconds();
    }
};

TEST_F(YieldersTest, SecondsMatchWithinAnAbsoluteTolerance) {
    auto one = Yielders::GetWaitForSeconds(1);
    EXPECT_FLOAT_EQ(one->seconds(), 1.0f);
    EXPECT_EQ(Yielders::GetWaitForSeconds(1), one);
    EXPECT_EQ(Yielders::GetWaitForSeconds(1.000005f), one);
    EXPECT_EQ(Yielders::GetWaitForSeconds(0.999995f), one);
    auto other = Yielders::GetWaitForSeconds(1.0001f);
    EXPECT_NE(other, one);
    EXPECT_FLOAT_EQ(other->seconds(), 1.0001f);  // made for exactly the requested time
    // Absolute, not relative: large durations need the same closeness.
    auto big = Yielders::GetWaitForSeconds(1000.0f);
    EXPECT_NE(Yielders::GetWaitForSeconds(1000.001f), big);
    EXPECT_EQ(Yielders::CachedWaitForSecondsCount(), 4u);
}

TEST_F(YieldersTest, MostRecentlyCachedMatchWins) {
    auto first = Yielders::GetWaitForSeconds(1.0f);
    auto second = Yielders::GetWaitForSeconds(1.000015f);
    ASSERT_NE(first, second);
    EXPECT_EQ(Yielders::GetWaitForSeconds(1.000008f), second);
    EXPECT_EQ(Yielders::GetWaitForSeconds(0.999999f), first);
}

TEST_F(YieldersTest, NotANumberNeverMatches) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    auto a = Yielders::GetWaitForSeconds(nan);
    auto b = Yielders::GetWaitForSeconds(nan);
    EXPECT_NE(a, b);
    EXPECT_EQ(Yielders::CachedWaitForSecondsCount(), 2u);
    EXPECT_NE(Yielders::GetWaitForSeconds(0), a);
}

TEST_F(YieldersTest, DisabledHandsOutNewObjectsAndLeavesTheCache) {
    auto frameEnd = Yielders::EndOfFrame();
    auto fixed = Yielders::FixedStep();
    EXPECT_EQ(Yielders::EndOfFrame(), frameEnd);
    EXPECT_EQ(Yielders::FixedStep(), fixed);
    auto cached = Yielders::GetWaitForSeconds(2);

    Yielders::Enabled = false;
    EXPECT_NE(Yielders::EndOfFrame(), Yielders::EndOfFrame());
    EXPECT_NE(Yielders::EndOfFrame(), frameEnd);
    EXPECT_NE(Yielders::FixedStep(), fixed);
    EXPECT_NE(Yielders::GetWaitForSeconds(2), cached);  // not read
    auto uncached = Yielders::GetWaitForSeconds(3);
    EXPECT_EQ(Yielders::CachedWaitForSecondsCount(), 1u);  // not filled

    Yielders::Enabled = true;
    EXPECT_EQ(Yielders::GetWaitForSeconds(2), cached);
    EXPECT_NE(Yielders::GetWaitForSeconds(3), uncached);
    EXPECT_EQ(Yielders::EndOfFrame(), frameEnd);
}

TEST_F(YieldersTest, ClearDropsOnlyTheSecondsCache) {
    auto frameEnd = Yielders::EndOfFrame();
    auto fixed = Yielders::FixedStep();
    auto one = Yielders::GetWaitForSeconds(1);
    Yielders::ClearWaitForSeconds();
    EXPECT_EQ(Yielders::CachedWaitForSecondsCount(), 0u);
    EXPECT_NE(Yielders::GetWaitForSeconds(1), one);
    EXPECT_EQ(Yielders::EndOfFrame(), frameEnd);
    EXPECT_EQ(Yielders::FixedStep(), fixed);
}

// ---- GameDataMonitor ----

TEST(GameDataMonitorTest, PushReplacesAndRemovingAnUnknownKeyIsLogged) {
    engine::LogCapture log;
    GameDataMonitor::set_GameData({});
    GameDataMonitor::PushData("fps", 30, "frames");
    GameDataMonitor::PushData("fps", 60, "frames per second");
    ASSERT_EQ(GameDataMonitor::GameData().size(), 1u);
    const auto& rec = GameDataMonitor::GameData().at("fps");
    EXPECT_EQ(rec.key, "fps");
    EXPECT_EQ(rec.description, "frames per second");
    EXPECT_EQ(std::any_cast<int>(rec.showValue), 60);

    GameDataMonitor::RemoveData("X");
    EXPECT_TRUE(log.Contains(engine::LogType::Error, "RemoveData dataKey dont exist ! ->X<-"));
    EXPECT_EQ(GameDataMonitor::GameData().size(), 1u);
    GameDataMonitor::RemoveData("fps");
    EXPECT_TRUE(GameDataMonitor::GameData().empty());
    EXPECT_EQ(log.Count("RemoveData dataKey dont exist"), 1u);

    GameDataMonitor::Table replacement;
    replacement.emplace("a", GameDataMonitor::GameMonitorData("a", "d", std::string("v")));
    GameDataMonitor::set_GameData(replacement);
    EXPECT_EQ(GameDataMonitor::GameData().count("a"), 1u);
    GameDataMonitor::set_GameData({});
}

// ---- GitTools ----

struct GitToolsTest : TempFolderTest {
    void SetUp() override {
        TempFolderTest::SetUp();
        data = root + "/proj/client/Assets";
        fs::create_directories(data);
        engine::Application::settings().dataPath = data;
        GameLog::Init(std::make_shared<EngineLoggerUtility>(""), GameLog::LogLevel::All);
    }
    std::string data;
};

TEST_F(GitToolsTest, ReadsTheCheckedOutCommitOfBothRepositories) {
    Write(root + "/proj/.git/HEAD", "ref: refs/heads/master\n");
    Write(root + "/proj/.git/refs/heads/master", "0123abcd\n");
    Write(data + "/GameContent/artRes/.git/HEAD", "89efcdab\n");  // detached head
    EXPECT_EQ(GitTools::GetCurrentCommit(root + "/proj"), "0123abcd\n");
    EXPECT_EQ(GitTools::GetProjectGitHash(), "工程：0123abcd\n美术：89efcdab\n\n");

    engine::Player player;
    auto* tools = engine::GameObject::Create("git")->AddComponent<GitTools>();
    EXPECT_EQ(tools->msg, "工程：0123abcd\n美术：89efcdab\n\n");
    EXPECT_EQ(tools->uIStyle.fontSize, 20);
    EXPECT_EQ(tools->uIStyle.textColor, engine::Color::white());
    EXPECT_EQ(tools->rect, (engine::Rect{20, 1030, 1000, 30}));
}

TEST_F(GitToolsTest, MissingFilesGiveNone) {
    EXPECT_EQ(GitTools::GetProjectGitHash(), "工程：美术：\n");
    EXPECT_TRUE(log.Contains(engine::LogType::Warning, "QuilIO.ReadStringFormFile Error"));

    Write(root + "/proj/.git/HEAD", "");
    EXPECT_EQ(GitTools::GetCurrentCommit(root + "/proj"), std::nullopt);
    Write(root + "/proj/.git/HEAD", "ref: refs/heads/gone\n");
    EXPECT_EQ(GitTools::GetCurrentCommit(root + "/proj"), std::nullopt);
}

TEST_F(GitToolsTest, AReferenceCannotLeaveTheRepository) {
    Write(root + "/secret", "do not show");
    Write(root + "/proj/.git/HEAD", "ref: ../../secret\n");
    EXPECT_EQ(GitTools::GetCurrentCommit(root + "/proj"), std::nullopt);
    Write(root + "/proj/.git/HEAD", "ref: " + root + "/secret\n");
    EXPECT_EQ(GitTools::GetCurrentCommit(root + "/proj"), std::nullopt);
}

}  // namespace
