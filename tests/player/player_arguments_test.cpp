// The player's numeric arguments: whole frame counts in range and finite positive frame times only;
// anything else stops the player with 2 before it starts.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "player/run_player.h"

namespace fs = std::filesystem;

TEST(PlayerArguments, BadNumbersStopThePlayerWithTwo) {
    if (!fs::exists(fs::path(HOST_BINARY_DIR) / "tools/gamehost")) GTEST_SKIP() << "the player is not built";
    // The app folder is checked after the options: a bad number is what stops each of these.
    const fs::path app = fs::path(HOST_BINARY_DIR) / "no-such-app";
    const struct {
        const char* option;
        const char* value;
    } bad[] = {
        {"--frames", "-1"},   {"--frames", "abc"},  {"--frames", "99999999999999999999"}, {"--frames", "1.5"},
        {"--frames", ""},     {"--frames", "10x"},  {"--frames", "+5"},  {"--frames", " 5"},
        {"--frames", "1000000001"},
        {"--dt", "nan"},      {"--dt", "inf"},      {"--dt", "-inf"},    {"--dt", "1e308"},
        {"--dt", "0"},        {"--dt", "-0.016"},   {"--dt", "abc"},     {"--dt", "0.016s"},
        {"--dt", ""},         {"--dt", "1e-400"},   {"--dt", "3601"},
    };
    for (const auto& b : bad) {
        PlayerRun r = RunPlayer({b.option, b.value, app.string()});
        EXPECT_EQ(r.status, 2) << b.option << " '" << b.value << "': " << r.output;
        EXPECT_NE(r.output.find(std::string("gamehost: ") + b.option), std::string::npos) << b.option << " '" << b.value << "': " << r.output;
    }
    // Good numbers pass the options and stop only at the missing app folder.
    for (const auto& good : {std::pair{"--frames", "0"}, {"--frames", "1000000000"}, {"--dt", "0.016"}, {"--dt", "1e-3"}, {"--dt", "3600"}}) {
        PlayerRun r = RunPlayer({good.first, good.second, app.string()});
        EXPECT_EQ(r.status, 2) << r.output;
        EXPECT_NE(r.output.find("no such folder"), std::string::npos) << good.first << " " << good.second << ": " << r.output;
    }
}
