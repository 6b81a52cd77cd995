/*
 * Checks saved preferences and application settings against a real folder on disk. The fixture
 * points the static Application settings at a temp directory named after the process id, so
 * parallel runs keep apart, and resets them before and after a test because they outlive it.
 * Preferences are saved, reloaded and then spoiled on disk, while settings are applied from JSON
 * and reset to their defaults.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "engine/json_types.h"
#include "engine/platform/application.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {

struct AppFolderTest : ::testing::Test {
    fs::path dir = fs::temp_directory_path() / ("gh-app-" + std::to_string(::getpid()));
    void SetUp() override {
        fs::remove_all(dir);
        fs::create_directories(dir);
        Application::Reset();
        Application::settings().dataPath = dir.string();
        Application::settings().persistentDataPath = (dir / "persistent").string();
    }
    void TearDown() override {
        Application::Reset();
        fs::remove_all(dir);
    }
    void Write(const fs::path& p, const std::string& text) {
        std::ofstream(dir / p, std::ios::binary) << text;
    }
};

}  // namespace

TEST_F(AppFolderTest, PlayerPrefsPersistInTheirFile) {
    PlayerPrefs::SetString("Language", "En");
    PlayerPrefs::SetInt("n", 3);
    PlayerPrefs::Save();
    PlayerPrefs::Reload();
    EXPECT_EQ(PlayerPrefs::GetString("Language", "Ch_zh"), "En");
    EXPECT_EQ(PlayerPrefs::GetInt("n"), 3);
    EXPECT_EQ(PlayerPrefs::GetString("missing", "Ch_zh"), "Ch_zh");
    // SetUp does not create the persistent folder and an ofstream cannot, so this write relies on
    // the folder being there after Save.
    Write("persistent/PlayerPrefs.json", "{garbage");
    PlayerPrefs::Reload();
    EXPECT_FALSE(PlayerPrefs::HasKey("n"));
}

TEST_F(AppFolderTest, ConfigSetsKnownKeysAndKeepsTheRest) {
    std::string error;
    EXPECT_TRUE(Application::ApplyConfig(Json::parse(R"({"platform":"iphoneplayer","version":"2.1","analyticsAppId":"x"})"), &error));
    EXPECT_EQ(Application::platform(), RuntimePlatform::IPhonePlayer);
    EXPECT_EQ(Application::version(), "2.1");
    EXPECT_EQ(Application::Setting("analyticsAppId"), "x");
    // An unknown platform makes the call return false, with the offending name in the error text.
    EXPECT_FALSE(Application::ApplyConfig(Json::parse(R"({"platform":"Amiga"})"), &error));
    EXPECT_NE(error.find("Amiga"), std::string::npos);
    Application::Reset();
    EXPECT_EQ(Application::platform(), RuntimePlatform::Android);
    EXPECT_FALSE(Application::isEditor());
}

