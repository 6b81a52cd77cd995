// The player's scripted pointer: a click and a long press on the sample's button reach its Lua, and a
// script that cannot be used stops the player before it starts.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "player/run_player.h"

namespace fs = std::filesystem;

namespace {

// Runs the built player on the sample app with a pointer script. The two paths are member
// initialisers, so they are set before SetUp looks at them.
struct PointerOptionTest : ::testing::Test {
    void SetUp() override {
        // Skipping in SetUp keeps the test body from running when either build product is absent.
        if (!fs::exists(fs::path(HOST_BINARY_DIR) / "tools/gamehost") || !fs::exists(app))
            GTEST_SKIP() << "the player or the sample app is not built";
        fs::remove_all(persistent);
    }
    void TearDown() override { fs::remove_all(persistent); }
    // RunPlayer wraps each argument in single quotes, so the semicolons of a script reach the
    // player instead of splitting the shell command, and an empty script still arrives as an empty
    // argument. A script must not contain a single quote itself.
    PlayerRun Boot(const std::string& frames, const std::string& script) {
        return RunPlayer({"--frames", frames, "--dt", "0.016", "--persistent", persistent.string(), "--pointer", script,
                       app.string()});
    }
    fs::path app = fs::path(HOST_BINARY_DIR) / "sample-app";
    fs::path persistent = fs::temp_directory_path() / ("gamehost-pointer-" + std::to_string(::getpid()));
};

}  // namespace

// At 0.016 s a frame, the first press lasts 2 frames (0.032 s) and drifts by a pixel or two, yet
// counts as a click. The second lasts 20 frames (0.32 s) and counts as a long press. The last
// entry is on frame 114, within the 120 frames run.
TEST_F(PointerOptionTest, AClickAndALongPressOnTheSampleButtonReachItsLua) {
    // The button is centred on the 1920 x 1080 screen; the badge beside it hears nothing.
    PlayerRun r = Boot("120", "80:down:960,540;82:up:962,541;90:down:900,500;110:up:900,500;112:down:1360,840;114:up:1360,840");
    EXPECT_EQ(r.status, 0) << r.output;
    size_t click = r.output.find("[Log] clicked Button");
    size_t hold = r.output.find("[Log] long press Button");
    EXPECT_NE(click, std::string::npos) << r.output;
    EXPECT_NE(hold, std::string::npos) << r.output;
    EXPECT_LT(click, hold);
    // The matched text is 20 characters long, so the search resumes right behind it.
    EXPECT_EQ(r.output.find("clicked", click + 20), std::string::npos) << r.output;  // one click, no click after the hold
    EXPECT_EQ(r.output.find("[Error]"), std::string::npos) << r.output;
}

TEST_F(PointerOptionTest, AnUnusableScriptStopsThePlayer) {
    const struct {
        const char* frames;
        std::string script;
        const char* says;
    } cases[] = {
        {"10", "", "no entries"},
        {"10", "1:down:5", "not FRAME"},
        {"10", "x:down:5,5", "whole number"},
        {"10", "-1:down:5,5", "whole number"},
        {"10", "10:down:5,5", "from 0 to 9"},
        {"10", "99999999999999999999999:down:5,5", "whole number"},
        {"10", "1:tap:5,5", "down, move or up"},
        {"10", "1:up:5,5", "not down"},
        {"10", "1:down:5,5;2:down:5,5", "already down"},
        {"10", "2:down:5,5;2:up:5,5", "must increase"},
        {"10", "3:down:5,5;2:up:5,5", "must increase"},
        {"10", "1:down:nan,5", "numbers"},
        {"10", "1:down:5,inf", "numbers"},
        {"10", "1:down:1e300,5", "numbers"},
        {"10", "1:down:5,5x", "numbers"},
        {"5000", [] {
             std::string s;
             // 1001 presses make 2002 entries on frames 0 to 2001. They increase, alternate
             // between down and up and stay below 5000, so the number of entries is what remains
             // to refuse.
             for (int i = 0; i < 1001; ++i) s += std::to_string(2 * i) + ":down:1,1;" + std::to_string(2 * i + 1) + ":up:1,1;";
             return s;
         }(),
         "entries"},
        {"10", std::string(70000, '1'), "longer than"},
    };
    for (const auto& c : cases) {
        // Shortened because one of the scripts is 70000 characters long.
        SCOPED_TRACE(c.script.substr(0, 60));
        PlayerRun r = Boot(c.frames, c.script);
        // A bad script exits with 2, unlike a bad setting in player.json, which exits with 1.
        EXPECT_EQ(r.status, 2) << r.output;
        EXPECT_NE(r.output.find("--pointer"), std::string::npos) << r.output;
        EXPECT_NE(r.output.find(c.says), std::string::npos) << r.output;
        // The line would show that the game's Lua had started, so its absence proves the script is
        // checked beforehand.
        EXPECT_EQ(r.output.find("GameMain.Start"), std::string::npos) << r.output;
    }
}
