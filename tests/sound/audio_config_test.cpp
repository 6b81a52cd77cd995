// The audio group configuration: loading, parameter tables, repeated names and bad text.
#include "audio_fixture.h"

using namespace audiotest;

namespace {
// Members are left out on purpose, such as loopTimes and fadeTime in the "battle" group, so that
// the defaults can be checked.
const char* kConfig = R"([
  {"keyName": "town", "fixedMusicDatas": [{"name": "bgm1", "channel": 2, "volume": 0.5, "fadeTime": 0, "isLoop": false}],
   "fixedSFXDatas": [{"name": "UI/normal_click", "volume": 0.5, "pitch": 1.2}],
   "sFXRandomLoopDatas": [{"loopTimes": 3, "delayRange": {"x": 2, "y": 5}, "SFXDatas": [{"name": "hit"}]}]},
  {"keyName": "battle", "description": "fight", "loopMusicDatas": [{"isRandom": true, "musicDatas": [{"name": "a"}]}]}
])";
}

TEST_F(AudioTest, TheConfigurationLoadsThroughTheResourceManagerAndOverridesCallers) {
    bundles_.Add("AudioGroupConfig.txt").AddText("AudioGroupConfig", kConfig);
    bundles_.Add("Art/audio/UI/normal_click.ogg").AddAudioClip("normal_click", 0.3f, 44100, 1, 100);
    Boot({{"bgm1", 30}});
    AudioPlayManager::Load();
    // The load finishes over later frames, so the map is read only after stepping.
    for (int i = 0; i < 3; ++i) Frame();
    ASSERT_EQ(AudioPlayManager::audioGroupDataDic.size(), 2u);
    auto town = AudioPlayManager::audioGroupDataDic.at("town");
    ASSERT_EQ(town->sFXRandomLoopDatas.size(), 1u);
    EXPECT_EQ(town->sFXRandomLoopDatas[0]->loopTimes, 3);
    EXPECT_EQ(town->sFXRandomLoopDatas[0]->delayRange.y, 5);
    auto loop = AudioPlayManager::audioGroupDataDic.at("battle")->loopMusicDatas.at(0);
    EXPECT_TRUE(loop->isRandom);
    // The "battle" entry gives no loopTimes and gets -1, while the one in "town" reads its own 3.
    EXPECT_EQ(loop->loopTimes, -1);
    EXPECT_EQ(loop->musicDatas.at(0)->fadeTime, 1) << "absent members take their defaults";
    EXPECT_TRUE(loop->musicDatas.at(0)->isLoop);

    // The caller's volume of 1 loses to the configured 0.5, and the configured pitch of 1.2 is
    // applied.
    AudioPlayManager::PlaySFX2D("UI/normal_click", 1, 0, 1, "");
    auto click = AudioPlayManager::a2DPlayer->sfxList.at(0);
    EXPECT_FLOAT_EQ(click->Volume(), 0.5f);
    EXPECT_FLOAT_EQ(click->audioSource->pitch(), 1.2f);
    EXPECT_EQ(ClipOf(click), "normal_click");

    // Channel 2, volume 0.5 and no looping come from the "bgm1" entry in place of the caller's
    // values. The flag has no configured counterpart and stays the caller's.
    auto music = AudioPlayManager::PlayMusic2D("bgm1", 0, 1, true, 3, 0, "keep");
    EXPECT_EQ(music->musicChannel, 2);
    EXPECT_EQ(music->flag, "keep");
    Volumes(music, 4);
    EXPECT_FLOAT_EQ(music->Volume(), 0.5f);
    EXPECT_FALSE(music->audioSource->loop());
}

TEST_F(AudioTest, RepeatedNamesMergeWithTheLaterWinningAndBadTextKeepsTheMaps) {
    AudioPlayManager::FillGroups(R"([
      {"keyName": "k", "fixedSFXDatas": [{"name": "s", "volume": 0.1}, {"name": "t"}]},
      {"keyName": "k", "fixedSFXDatas": [{"name": "s", "volume": 0.9}]}])");
    EXPECT_TRUE(log_.Contains(engine::LogType::Warning, "\"k\""));
    EXPECT_TRUE(log_.Contains(engine::LogType::Warning, "\"s\""));
    ASSERT_EQ(AudioPlayManager::audioGroupDataDic.size(), 1u);
    // The later "k" replaces the earlier group whole, so it holds only "s". The flat table is
    // merged by name instead: "s" takes 0.9 from the later group and "t" survives from the
    // replaced one.
    EXPECT_EQ(AudioPlayManager::audioGroupDataDic.at("k")->fixedSFXDatas.size(), 1u);
    EXPECT_EQ(AudioPlayManager::fixedSFXDatas.at("s")->volume, 0.9);
    EXPECT_TRUE(AudioPlayManager::fixedSFXDatas.count("t")) << "the tables of every group are kept";

    // The inputs cover a wrong root, a wrong element, wrong member types, broken syntax, a channel
    // too large for 32 bits and a byte that is not valid UTF-8. Each must throw before any map is
    // touched, so the table still holds "s" and "t".
    for (const char* bad : {"{}", "[1]", "[{\"keyName\": 5}]", "[{\"fixedSFXDatas\": {}}]", "not json",
                            "[{\"fixedMusicDatas\": [{\"channel\": 99999999999}]}]", "[{\"keyName\": \"\xff\"}]"}) {
        EXPECT_ANY_THROW(AudioPlayManager::FillGroups(bad)) << bad;
        EXPECT_EQ(AudioPlayManager::fixedSFXDatas.size(), 2u) << bad;
    }
}

TEST_F(AudioTest, ABadConfigurationAssetIsLoggedByTheLoadGuard) {
    bundles_.Add("AudioGroupConfig.txt").AddText("AudioGroupConfig", "[{\"keyName\": []}]");
    Boot({});
    // Seeds a group before the load, so that its survival proves the failed load replaced nothing.
    // Called directly, FillGroups throws on such text; through Load the error ends up in the log.
    AudioPlayManager::FillGroups(R"([{"keyName": "old"}])");
    AudioPlayManager::Load();
    for (int i = 0; i < 3; ++i) Frame();
    EXPECT_TRUE(log_.Contains("keyName"));
    EXPECT_EQ(AudioPlayManager::audioGroupDataDic.count("old"), 1u);
}
