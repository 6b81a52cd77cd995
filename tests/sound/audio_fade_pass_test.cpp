// The frame's fade pass and state checks reach sources through handles of their enabling, and fade
// records stay put while a pass runs: sources disabled, destroyed or replaced mid-fade, and fades
// started or passes run from inside callbacks, leave every fade whole.
#include <functional>

#include "audio_fixture.h"

using namespace audiotest;

namespace {

// Channels 0 to n-1 playing "bgm1" at full volume, their starting fades over.
std::vector<std::shared_ptr<AudioAsset>> PlayChannels(int n, const std::function<void()>& frame) {
    std::vector<std::shared_ptr<AudioAsset>> au;
    for (int ch = 0; ch < n; ++ch) au.push_back(AudioPlayManager::PlayMusic2D("bgm1", ch, 1, true, 0, 0, ""));
    for (int i = 0; i < 10 && AudioPlayManager::a2DPlayer->FadeCount(); ++i) frame();
    EXPECT_EQ(AudioPlayManager::a2DPlayer->FadeCount(), 0u);
    return au;
}

}  // namespace

TEST_F(AudioTest, AFadeFollowsItsAssetsSourceThroughDisablingDestructionAndReplacement) {
    Boot({{"bgm1", 30}});
    std::vector<std::string> stops;
    AudioPlayManager::OnMusicStopCallBack = [&](std::string n, int c, std::string) {
        stops.push_back(n + " " + std::to_string(c));
    };
    Audio2DPlayer& p = *AudioPlayManager::a2DPlayer;
    auto au = PlayChannels(3, [this] { Frame(); });
    for (auto& a : au) p.AddFade(a, VolumeFadeType::FadeIn, 2);  // 0.1 a frame
    Frame();
    for (auto& a : au) EXPECT_NEAR(a->Volume(), 0.1f, 1e-5);

    // A disabled source leaves the dense list (another takes its place) and still fades.
    au[0]->audioSource->set_enabled(false);
    Frame();
    for (auto& a : au) EXPECT_NEAR(a->Volume(), 0.2f, 1e-5);

    // A replacement source, perhaps where the destroyed one lived, is faded from where the fade was.
    engine::Asset* clip = au[2]->audioSource->clip();
    engine::GameObject* host = au[1]->audioSource->gameObject();
    engine::Object::DestroyImmediate(au[1]->audioSource.get());
    auto* replacement = host->AddComponent<engine::AudioSource>();
    replacement->set_clip(clip);
    replacement->set_loop(true);
    replacement->Play();
    replacement->set_volume(0.9f);
    au[1]->audioSource = engine::Ref<engine::AudioSource>(replacement);
    Frame();
    EXPECT_NEAR(replacement->volume(), 0.3f, 1e-5);
    for (int i : {0, 2}) EXPECT_NEAR(au[i]->Volume(), 0.3f, 1e-5) << i;

    // A source destroyed mid-fade ends the fade and stops its asset in the next frame.
    engine::Object::DestroyImmediate(au[2]->audioSource.get());
    Frame();
    EXPECT_EQ(au[2]->playState, AudioPlayState::Stop);
    EXPECT_EQ(stops, std::vector<std::string>{"bgm1 2"});
    EXPECT_EQ(p.FadeCount(), 2u);
    EXPECT_NEAR(au[0]->Volume(), 0.4f, 1e-5);

    au[0]->audioSource->set_enabled(true);
    for (int i = 0; i < 7; ++i) Frame();
    EXPECT_EQ(p.FadeCount(), 0u);
    EXPECT_FLOAT_EQ(au[0]->Volume(), 1);
    EXPECT_FLOAT_EQ(replacement->volume(), 1);
    EXPECT_EQ(au[1]->playState, AudioPlayState::Playing);
}

TEST_F(AudioTest, FadesStartedAndPassesRunFromCallbacksLeaveEveryFadeWhole) {
    Boot({{"bgm1", 30}});
    Audio2DPlayer& p = *AudioPlayManager::a2DPlayer;
    auto au = PlayChannels(4, [this] { Frame(); });
    int doneCalls = 0, outCalls = 0;
    // Ends in its first step; its completion restarts it, starts a new fade and runs a pass.
    p.AddFade(au[0], VolumeFadeType::FadeIn, 0.2f, 0, std::nullopt, sound::FadeCallBack([&](std::shared_ptr<AudioAsset> a) {
                  ++doneCalls;
                  p.AddFade(a, VolumeFadeType::FadeIn, 2);
                  p.AddFade(au[3], VolumeFadeType::FadeOut, 1);
                  p.UpdateFade();
              }));
    p.AddFade(au[1], VolumeFadeType::FadeIn, 2);
    // Silent after one step; the switch callback replaces the fade before it and runs a pass while
    // the outer pass is still stepping (the passes it runs finish this fade, and run the first's
    // completion).
    p.AddFade(au[2], VolumeFadeType::FadeOut2In, 0.1f, 0, std::nullopt, nullptr,
              sound::FadeCallBack([&](std::shared_ptr<AudioAsset>) {
                  ++outCalls;
                  p.AddFade(au[1], VolumeFadeType::FadeIn, 2);
                  p.UpdateFade();
              }));
    EXPECT_EQ(p.FadeCount(), 3u);
    Frame();
    EXPECT_EQ(doneCalls, 1);
    EXPECT_EQ(outCalls, 1);
    EXPECT_EQ(p.FadeCount(), 3u);
    for (int i : {0, 1, 3}) EXPECT_NE(p.FindFade(au[i].get()), nullptr) << i;
    EXPECT_EQ(p.FindFade(au[2].get()), nullptr);
    EXPECT_FLOAT_EQ(au[2]->Volume(), 1);

    for (int i = 0; i < 30; ++i) Frame();
    EXPECT_EQ(p.FadeCount(), 0u);
    EXPECT_EQ(doneCalls, 1);
    EXPECT_EQ(outCalls, 1);
    for (int i : {0, 1, 2}) EXPECT_FLOAT_EQ(au[i]->Volume(), 1) << i;
    EXPECT_FLOAT_EQ(au[3]->Volume(), 0);
}

// The frame's state check walks the channels in key order; a stop callback that removes a channel
// and adds others sends it on as a walk of the ordered map would: later keys in this frame, earlier
// ones in the next, removed ones never.
TEST_F(AudioTest, ChannelsAddedOrRemovedByAStopCallbackKeepTheWalkInKeyOrder) {
    Boot({{"short", 0.5f}});
    Audio2DPlayer& p = *AudioPlayManager::a2DPlayer;
    engine::GameObject* host = p.routineHost->gameObject();
    std::map<int, std::shared_ptr<AudioAsset>> made;
    for (int ch : {0, 1, 3, 4, 5}) {
        auto au = p.CreateAudioAssetByPool(host, false, AudioSourceType::Music);
        au->musicChannel = ch;
        p.PlayClip(au, "short", false, 1, 0, 1);
        made[ch] = au;
    }
    for (int ch : {1, 3, 5}) p.bgMusicDic[ch] = made[ch];
    p.bgMusicDic[7] = nullptr;  // a channel without an asset is passed over
    std::vector<int> stops;
    AudioPlayManager::OnMusicStopCallBack = [&](std::string, int c, std::string) {
        stops.push_back(c);
        if (c != 1) return;
        EXPECT_EQ(p.bgMusicDic.erase(3), 1u);
        p.bgMusicDic[4] = made[4];
        p.bgMusicDic.insert_or_assign(0, made[0]);
    };
    for (int i = 0; i < 20 && stops.empty(); ++i) Frame();
    EXPECT_EQ(stops, (std::vector<int>{1, 4, 5}));
    Frame();
    EXPECT_EQ(stops, (std::vector<int>{1, 4, 5, 0}));
    EXPECT_EQ(made[3]->playState, AudioPlayState::Playing) << "no longer a channel, never checked";

    // Copies and moves keep their own dense lists.
    sound::ChannelMap copy = p.bgMusicDic;
    p.bgMusicDic.clear();
    ASSERT_EQ(copy.Dense().size(), 5u);
    for (size_t i = 0; i < copy.Dense().size(); ++i) EXPECT_EQ(copy.Dense()[i].value, &copy.at(copy.Dense()[i].key));
    sound::ChannelMap moved = std::move(copy);
    EXPECT_EQ(moved.IndexAfter(4), 3u);
    EXPECT_EQ(moved.Dense()[3].value, &moved.at(5));
    EXPECT_TRUE(p.bgMusicDic.Dense().empty());
}
