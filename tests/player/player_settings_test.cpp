// Player settings: a setting of the wrong type is an error naming it, whether it comes through the
// settings reader or the headless player, which then exits non-zero before anything starts.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "engine/platform/application.h"
#include "player/run_player.h"

using engine::Application;
using engine::Json;

namespace fs = std::filesystem;

namespace {

// A key with the raw JSON text of its value. The text is spliced into a document as it stands, so
// a string value brings its own quotes: "\"yes\"" becomes "yes", while "3" stays a number.
struct Bad {
    const char* key;
    const char* value;  // JSON
};

// Every known setting with a value of the wrong type (or out of its range).
const Bad kBad[] = {
    {"platform", "3"},          {"platform", "\"Amiga\""},     {"isEditor", "\"yes\""},
    {"isDevelopmentBuild", "1"}, {"version", "1.5"},             {"productName", "null"},
    {"deviceModel", "[\"x\"]"},  {"deviceUniqueIdentifier", "{}"}, {"screenWidth", "1920.5"},
    {"screenWidth", "1e30"},     {"screenHeight", "-5000000000"}, {"screenHeight", "\"1080\""},
    {"screenDpi", "\"320\""},    {"safeArea", "[0, 0, 1]"},      {"safeArea", "[0, 0, 1, 1e300]"},
    {"dataPath", "false"},       {"bootScene", "7"},             {"bootScene", "{\"name\": \"Boot\"}"},
    {"analyticsAppId", "false"}, {"analyticsEndpoint", "1"},     {"meminfoPath", "[]"},
    {"javaActivityMethods", "\"onClick\""}, {"javaActivityMethods", "[\"onClick\", 1]"},
    {"EncryptHelper.defaultKey", "123"}, {"xxteaKey", "true"},   {"server", "8080"},
};

// Creates the parent folders first, since SetUp starts from a removed tree. The temporary stream
// closes at the end of the statement, so the text is on disk before a player process is started to
// read it.
void WriteText(const fs::path& p, const std::string& text) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary | std::ios::trunc) << text;
}

class PlayerSettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        Application::Reset();
        // The process id keeps test processes running at the same time out of each other's
        // folders. An id can come round again, hence the removal before use.
        dir_ = fs::temp_directory_path() / ("gh-settings-" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        WriteText(dir_ / "app/Scenes/Boot.json", R"({"objects": [{"name": "Only"}]})");
    }
    void TearDown() override {
        std::error_code ec;
        // The error_code overload does not throw, so a folder that cannot be removed does not keep
        // the reset below from running.
        fs::remove_all(dir_, ec);
        Application::Reset();
    }
    // The app folder comes last, after the options. Further options are therefore inserted at the
    // front.
    std::vector<std::string> Args() const {
        return {"--frames", "2", "--dt", "0.02", "--persistent", (dir_ / "persistent").string(), (dir_ / "app").string()};
    }
    fs::path dir_;
};

TEST_F(PlayerSettingsTest, AWrongTypeNamesTheSettingAndChangesNothing) {
    for (const Bad& b : kBad) {
        Application::Reset();
        Application::settings().productName = "Before";
        // For {"version", "1.5"} this parses {"productName": "After", "version": 1.5}. The row for
        // productName itself yields the key twice, and its expectation relies on the later null
        // being the one kept.
        Json config = Json::parse(std::string(R"({"productName": "After", ")") + b.key + "\": " + b.value + "}");
        std::string error;
        EXPECT_FALSE(Application::ApplyConfig(config, &error)) << b.key << " = " << b.value;
        EXPECT_NE(error.find("setting '" + std::string(b.key) + "'"), std::string::npos) << error;
        // "After" is a good value standing ahead of the bad one. Seeing "Before" here shows that a
        // refused config is dropped whole, not applied up to the faulty setting.
        EXPECT_EQ(Application::productName(), "Before") << b.key << " = " << b.value;
    }
    std::string error;
    // The counterpart with right types, so the refusals above cannot come from the keys
    // themselves. A fraction is fine for screenDpi, though screenWidth refuses 1920.5.
    ASSERT_TRUE(Application::ApplyConfig(Json::parse(R"({"bootScene": "Main", "screenWidth": 800, "screenDpi": 160.5,
        "safeArea": [0, 0, 800, 600], "javaActivityMethods": ["onClick"], "server": "127.0.0.1:1"})"), &error))
        << error;
    EXPECT_EQ(engine::Screen::width(), 800);
    EXPECT_EQ(Application::Setting("bootScene"), "Main");
}

TEST_F(PlayerSettingsTest, ThePlayerExitsWithAnErrorOnABadSetting) {
    if (!fs::exists(fs::path(HOST_BINARY_DIR) / "tools/gamehost")) GTEST_SKIP() << "the player is not built";
    WriteText(dir_ / "app/player.json", R"({"bootScene": "Boot"})");
    // A control run: the same arguments with a good setting must exit with 0, or the status 1
    // expected below would prove nothing.
    PlayerRun good = RunPlayer(Args());
    ASSERT_EQ(good.status, 0) << good.output;

    for (const Bad& b : kBad) {
        WriteText(dir_ / "app/player.json", std::string("{\"") + b.key + "\": " + b.value + "}");
        PlayerRun r = RunPlayer(Args());
        // RunPlayer reports -1 for a player that did not exit normally, so a crash fails this
        // check as well.
        EXPECT_EQ(r.status, 1) << b.key << " = " << b.value << "\n" << r.output;
        EXPECT_NE(r.output.find("player.json: setting '" + std::string(b.key) + "'"), std::string::npos) << r.output;
    }
    // The same through --config, and a file that is not JSON.
    WriteText(dir_ / "app/player.json", "{}");
    // player.json is an empty object by now, which leaves this file as the one possible source of
    // the error.
    WriteText(dir_ / "extra.json", R"({"bootScene": ["Boot"]})");
    std::vector<std::string> args = Args();
    args.insert(args.begin(), {"--config", (dir_ / "extra.json").string()});
    PlayerRun viaOption = RunPlayer(args);
    EXPECT_EQ(viaOption.status, 1) << viaOption.output;
    EXPECT_NE(viaOption.output.find("setting 'bootScene' must be text"), std::string::npos) << viaOption.output;
    WriteText(dir_ / "app/player.json", "{\"bootScene\": ");
    PlayerRun broken = RunPlayer(Args());
    EXPECT_EQ(broken.status, 1) << broken.output;
    EXPECT_NE(broken.output.find("not valid JSON"), std::string::npos) << broken.output;
}

}  // namespace
