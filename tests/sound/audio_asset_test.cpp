// How assets report their stops: to the callback of the player that made them, to the facade when
// no player made them, and safely when the report drops the last hold on the asset.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "audio_fixture.h"

namespace audiotest {
namespace {

// Flattens a report into one comparable line: SFXStop for "click" on channel 0 with flag "tag"
// gives "sfx click 0 tag". Any event other than the two tested for reads as "stop".
std::string EventText(sound::AudioStopEvent e, const std::string& name, int channel, const std::string& flag) {
    const char* kind = e == sound::AudioStopEvent::SFXStop ? "sfx" : e == sound::AudioStopEvent::MusicPreStop ? "pre" : "stop";
    return std::string(kind) + " " + name + " " + std::to_string(channel) + " " + flag;
}

TEST_F(AudioTest, AnAssetTellsThePlayerThatMadeItAndOnlyThat) {
    Boot({{"click", 0.5f}});
    std::vector<std::string> told;
    int facadeStops = 0;
    AudioPlayManager::OnSFXStopCallBack = [&](std::string, std::string) { ++facadeStops; };
    // With this callback set on the player, the facade's counter must stay at 0; otherwise one
    // stop would be reported twice.
    AudioPlayManager::a2DPlayer->assetStopped = [&](sound::AudioStopEvent e, const std::string& n, int c, const std::string& f) {
        told.push_back(EventText(e, n, c, f));
    };
    AudioPlayManager::a2DPlayer->PlaySFX("click", 1, 0, 1, "tag");
    // Nothing calls Stop here: the frames let the short clip run out by itself.
    for (int i = 0; i < 8; ++i) Frame();
    EXPECT_EQ(told, (std::vector<std::string>{"sfx click 0 tag"}));
    EXPECT_EQ(facadeStops, 0);
}

TEST_F(AudioTest, AnAssetNoPlayerMadeTellsTheFacade) {
    Boot({});
    std::vector<std::string> seen;
    AudioPlayManager::OnSFXStopCallBack = [&](std::string n, std::string f) { seen.push_back("sfx " + n + " " + f); };
    AudioPlayManager::OnMusicPreStopCallBack = [&](std::string n, int c, std::string f) {
        seen.push_back("pre " + n + " " + std::to_string(c) + " " + f);
    };
    AudioPlayManager::OnMusicStopCallBack = [&](std::string n, int c, std::string f) {
        seen.push_back("stop " + n + " " + std::to_string(c) + " " + f);
    };
    auto effect = std::make_shared<AudioAsset>();
    effect->sourceType = AudioSourceType::SFX;
    effect->flag = "mine";
    // The asset was never named, so the expected text has two spaces where the name would be.
    effect->Stop();
    auto music = std::make_shared<AudioAsset>();
    // The source type is left at its default, which reports as music: a pre-stop, then a stop.
    music->musicChannel = 3;
    music->Stop();
    music->Stop();  // the pre-stop fires once per play
    EXPECT_EQ(seen, (std::vector<std::string>{"sfx  mine", "pre  3 ", "stop  3 ", "stop  3 "}));
}

TEST_F(AudioTest, AReportThatDropsTheLastHoldOnItsAssetEndsTheStopSafely) {
    Boot({});
    std::vector<std::string> told;
    auto holder = std::make_shared<AudioAsset>();
    holder->SetAssetName("theme");
    holder->stopped = [&](sound::AudioStopEvent e, const std::string& n, int c, const std::string& f) {
        told.push_back(EventText(e, n, c, f));
        // Releases the only owner while Stop is still running, already on the first of two
        // reports. The second must still arrive with the name "theme", so the asset has to outlive
        // the callback. Resetting the empty pointer again does nothing.
        holder.reset();
    };
    holder->Stop();
    EXPECT_EQ(holder, nullptr);
    EXPECT_EQ(told, (std::vector<std::string>{"pre theme 0 ", "stop theme 0 "}));
}

}  // namespace
}  // namespace audiotest
