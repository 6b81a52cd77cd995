// Random loops, the group system and the auto-play components.
#include <set>

#include "sound/audio_group_system.h"
#include "audio_fixture.h"

using namespace audiotest;

namespace {

class GroupTest : public AudioTest {
protected:
    void TearDown() override {
        // The group system has statics of its own, which ResetFacade does not touch. A current
        // group left here would turn a later Play of the same key into a no-op.
        AudioGroupSystem::currentAudioGroupData.reset();
        AudioGroupSystem::audioGroupPlayState = AudioGroupPlayState::Stoped;
        AudioGroupSystem::isInit = false;
        AudioGroupSystem::instance.reset();
        AudioTest::TearDown();
    }
    // Clip names of the music stops Lua's hook hears while `frames` frames run.
    std::vector<std::string> MusicStops(int frames) {
        std::vector<std::string> stops;
        // This replaces whatever music stop hook the test had set, and the hook is empty
        // afterwards, since the lambda refers to the local vector that is about to be returned.
        AudioPlayManager::OnMusicStopCallBack = [&](std::string n, int, std::string) { stops.push_back(n); };
        for (int i = 0; i < frames; ++i) Frame();
        AudioPlayManager::OnMusicStopCallBack = nullptr;
        return stops;
    }
    AudioGroupSystem* System() { return AudioGroupSystem::instance.get(); }
};

// A complete JSON array, brackets included, to be spliced in as the value of "musicDatas". With
// isLoop false each clip ends by itself, and that end is what moves a loop on to its next track.
const char* kTracks = R"([{"name": "t1", "fadeTime": 0, "isLoop": false}, {"name": "t2", "fadeTime": 0, "isLoop": false},
                          {"name": "t3", "fadeTime": 0, "isLoop": false}])";

}  // namespace

TEST_F(GroupTest, ASequentialLoopPlaysItsCountOfPassesThenFinishes) {
    Boot({{"t1", 0.5f}, {"t2", 0.5f}, {"t3", 0.5f}});
    AudioPlayManager::FillGroups(std::string(R"([{"keyName": "g", "loopMusicDatas": [{"loopTimes": 2, "musicDatas": )") +
                                 kTracks + "}]}]");
    AudioGroupSystem::Play("g", 0);
    ASSERT_TRUE(System());
    ASSERT_EQ(System()->randomLoopMusicDatas.size(), 1u);
    // The flag is copied now because the runner is gone from the list once its passes are done;
    // the channel is compared with this copy at the end.
    std::string flag = System()->randomLoopMusicDatas[0]->flag;
    EXPECT_FALSE(flag.empty());
    // Two passes over three tracks make six stops. They need 3 s of sound, and 80 frames give 8 s,
    // which leaves room for the switches between tracks and for a seventh stop to show up if the
    // loop ran on.
    EXPECT_EQ(MusicStops(80), (std::vector<std::string>{"t1", "t2", "t3", "t1", "t2", "t3"}));
    EXPECT_TRUE(System()->randomLoopMusicDatas.empty()) << "finished and closed";
    EXPECT_EQ(AudioPlayManager::a2DPlayer->bgMusicDic.at(0)->flag, flag);
}

TEST_F(GroupTest, RandomLoopsNeverRepeatATrackInARowAndRunUntilClosed) {
    Boot({{"t1", 0.3f}, {"t2", 0.3f}, {"t3", 0.3f}});
    AudioPlayManager::FillGroups(std::string(R"([{"keyName": "r", "loopMusicDatas": [{"loopTimes": 1, "isRandom": true,
        "musicDatas": )") + kTracks + R"(}]}, {"keyName": "one", "loopMusicDatas": [{"isRandom": true,
        "musicDatas": [{"name": "t2", "fadeTime": 0, "isLoop": false}]}]}])");
    AudioGroupSystem::Play("r", 0);
    std::vector<std::string> stops = MusicStops(150);
    // 150 frames are 15 s for clips of 0.3 s, so even with switching frames between tracks ten
    // stops are a low bar. It also keeps the loop below from passing on an empty list.
    ASSERT_GE(stops.size(), 10u);
    for (size_t i = 1; i < stops.size(); ++i) EXPECT_NE(stops[i], stops[i - 1]) << i;
    EXPECT_EQ(std::set<std::string>(stops.begin(), stops.end()).size(), 3u);
    EXPECT_EQ(System()->randomLoopMusicDatas.size(), 1u) << "a random loop does not count its passes";

    // This group has a single track, so the rule against repeats has no other track to pick and t2
    // has to follow itself.
    AudioGroupSystem::Play("one", 0);
    stops = MusicStops(60);
    ASSERT_GE(stops.size(), 4u);
    // The previous group's runner was closed: only the new group's track follows.
    for (size_t i = 1; i < stops.size(); ++i) EXPECT_EQ(stops[i], "t2") << testing::PrintToString(stops);
}

TEST_F(GroupTest, AnEffectLoopWaitsARandomDelayOfScaledTimeBetweenEffects) {
    Boot({{"hit", 0.2f}});
    AudioPlayManager::FillGroups(R"([{"keyName": "e", "sFXRandomLoopDatas": [{"loopTimes": 3, "delayRange": {"x": 2, "y": 5},
        "SFXDatas": [{"name": "hit", "volume": 0.5}]}]}])");
    std::vector<int> playedAt;
    AudioPlayManager::OnSFXStopCallBack = [&](std::string, std::string) {};
    AudioGroupSystem::Play("e", 0);
    for (int frame = 1; frame <= 250; ++frame) {
        // The runner logs "runTime:" when it plays an effect, so a count that grows across one
        // frame tells in which frame the effect started.
        size_t before = log_.Count("runTime:");
        Frame();
        if (log_.Count("runTime:") > before) playedAt.push_back(frame);
    }
    ASSERT_EQ(playedAt.size(), 3u);
    EXPECT_TRUE(log_.Contains("runTime:3"));
    // Starting from frame 0 puts the first effect under the same rule: it too waits out a delay
    // before it plays.
    int last = 0;
    for (int at : playedAt) {
        // A delay of 2 to 5 s is 20 to 50 frames of 0.1 s; the two extra frames at the top allow
        // for the steps in which a wait ends and the next one begins.
        EXPECT_GE(at - last, 20) << at;
        EXPECT_LE(at - last, 52) << at;
        last = at;
    }
    EXPECT_TRUE(System()->randomLoopSFXDatas.empty());
    // Time scale 0 holds the wait.
    RandomLoopSFXData runner(std::make_shared<SFXRandomLoopData>(SFXRandomLoopData{-1, {2, 2}, {}}));
    // Both ends of the range are 2, so the random delay can only be 2 and the time left can be
    // compared exactly. A loop count of -1 keeps the runner from counting as finished.
    player_->set_timeScale(0);
    Frame();
    EXPECT_FLOAT_EQ(runner.currentTime, 2);
    EXPECT_FALSE(runner.IsRunFinished());
}

TEST_F(GroupTest, PlayingTheCurrentGroupAgainDoesNothingAndUnknownKeysWarn) {
    Boot({{"bgm1", 30}, {"bgm2", 30}, {"bgm3", 30}, {"hit", 1}});
    AudioPlayManager::FillGroups(R"([{"keyName": "a", "fixedMusicDatas": [{"name": "bgm1", "channel": 1, "fadeTime": 0}],
        "fixedSFXDatas": [{"name": "hit"}], "loopMusicDatas": [{"musicDatas": [{"name": "bgm2", "channel": 2}]}]},
        {"keyName": "b", "fixedMusicDatas": [{"name": "bgm3", "channel": 3, "fadeTime": 0}]}])");
    AudioGroupSystem::Play("a", 0);
    EXPECT_EQ(AudioPlayManager::a2DPlayer->sfxList.size(), 1u);
    // The runner itself is kept for comparison, because a restarted group would also show one
    // runner in its list, only a different one.
    auto runner = System()->randomLoopMusicDatas.at(0);
    Frame();
    AudioGroupSystem::Play("a", 0);
    EXPECT_EQ(System()->randomLoopMusicDatas.at(0), runner);
    // A restart would have played the fixed effect again and made this two.
    EXPECT_EQ(AudioPlayManager::a2DPlayer->sfxList.size(), 1u);

    AudioGroupSystem::Play("nope", 0);
    EXPECT_TRUE(log_.Contains(engine::LogType::Warning, "\"nope\""));
    // An unknown key is turned down before anything is stopped, so the group that was playing
    // stays current.
    EXPECT_EQ(AudioGroupSystem::currentAudioGroupData->keyName, "a");

    for (int i = 0; i < 5; ++i) Frame();
    // A reference, not a copy: the checks below read the channels as they are after each call.
    auto& channels = AudioPlayManager::a2DPlayer->bgMusicDic;
    AudioGroupSystem::Pause(true, 0);
    EXPECT_EQ(AudioGroupSystem::audioGroupPlayState, AudioGroupPlayState::Pause);
    EXPECT_EQ(channels.at(1)->playState, AudioPlayState::Pause);
    AudioGroupSystem::Pause(false, 0);
    EXPECT_EQ(channels.at(1)->playState, AudioPlayState::Playing);

    AudioGroupSystem::Play("b", 0);
    // The state changes inside Play while the volume has yet to fall. Channel 1 comes from the
    // fixed music and channel 2 from the loop, so both kinds are stopped.
    EXPECT_EQ(channels.at(1)->playState, AudioPlayState::Stoping) << "the old group's music stops";
    EXPECT_EQ(channels.at(2)->playState, AudioPlayState::Stoping);
    EXPECT_TRUE(System()->randomLoopMusicDatas.empty());
    // Even with a fade time of 0 the new clip is set by the fade pass, so one frame has to run
    // before channel 3 can name it.
    Frame();
    EXPECT_EQ(channels.at(3)->AssetName(), "bgm3");
}

TEST_F(GroupTest, AutoPlayComponentsPlayWhenTheirObjectBecomesActive) {
    Boot({{"bgm1", 30}, {"hit", 1}});
    // The row gives no pitch to the component; it is matched by clip name, and the effect below is
    // expected at its 0.5.
    AudioPlayManager::FillGroups(R"([{"fixedSFXDatas": [{"name": "hit", "pitch": 0.5}]}])");
    auto* obj = engine::GameObject::Create("auto");
    // The object is inactive before the components are added, so path, channel and fade time are
    // in place by the time they are enabled and play.
    obj->SetActive(false);
    auto* music = obj->AddComponent<AudioAutoPlayMusic>();
    music->m_audio_path = "bgm1";
    music->channel = 4;
    music->fadeTime = 0;
    auto* sfx = obj->AddComponent<AudioAutoPlaySFX>();
    sfx->m_audio_path = "hit";
    EXPECT_TRUE(AudioPlayManager::a2DPlayer->bgMusicDic.empty());
    obj->SetActive(true);
    // Both sounds were started within SetActive, with no frame in between; only the music's clip
    // needs the frame below.
    ASSERT_EQ(AudioPlayManager::a2DPlayer->bgMusicDic.count(4), 1u);
    ASSERT_EQ(AudioPlayManager::a2DPlayer->sfxList.size(), 1u);
    EXPECT_FLOAT_EQ(AudioPlayManager::a2DPlayer->sfxList[0]->audioSource->pitch(), 0.5f);
    Frame();
    EXPECT_EQ(ClipOf(AudioPlayManager::a2DPlayer->bgMusicDic.at(4)), "bgm1");
    EXPECT_FALSE(AudioPlayManager::a2DPlayer->bgMusicDic.at(4)->audioSource->loop());
}
