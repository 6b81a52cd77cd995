// Numbers that would leave a sound playing for ever, or spread NaN through every volume: each is
// refused where it enters, and many plays leave no more sources than good ones do.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "audio_fixture.h"
#include "engine/audio/audio_source.h"

using namespace audiotest;

namespace {

// NaN compares false with every number, so a range check written as "too small or too large" lets
// it through.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// Effects holding a source: the 2D list and every owner's list.
size_t LiveSources() {
    // Pooled assets are not counted, and a player that does not exist counts as zero.
    size_t n = AudioPlayManager::a2DPlayer ? AudioPlayManager::a2DPlayer->sfxList.size() : 0;
    if (AudioPlayManager::a3DPlayer)
        for (auto& e : AudioPlayManager::a3DPlayer->sfxDic) n += e.assets.size();
    return n;
}

}  // namespace

TEST_F(AudioTest, EffectValuesThatNeverEndAreRefusedAndLeaveNoSources) {
    Boot({{"click", 0.2f}});
    // A value can be finite and still be turned down: 0.2 s at a pitch of 1e-30 would last 2e29 s,
    // and a delay of 1e30 s is no better. Volumes of -1 and 5 do play, since they can be brought
    // into 0 to 1.
    const struct {
        float volume, delay, pitch;
        bool plays;
    } cases[] = {
        {1, 0, 1, true},        {1, 0, 2, true},       {0.5f, 0.3f, 0.5f, true}, {1, 0, 0, false},
        {1, 0, -1, false},      {1, 0, kNaN, false},   {1, 0, 1e-30f, false},    {1, 0, kInf, false},
        {1, kInf, 1, false},    {1, kNaN, 1, false},   {1, -kInf, 1, false},     {1, 1e30f, 1, false},
        {kNaN, 0, 1, false},    {kInf, 0, 1, false},   {-1, 0, 1, true},         {5, 0, 1, true},
    };
    int stops = 0;
    AudioPlayManager::OnSFXStopCallBack = [&](std::string, std::string) { ++stops; };
    int played = 0;
    for (const auto& c : cases) {
        // Two hundred plays of each row make a source that stays behind show up as a large count
        // at the end.
        for (int i = 0; i < 200; ++i) AudioPlayManager::PlaySFX2D("click", c.volume, c.delay, c.pitch, "");
        if (c.plays) played += 200;
    }
    EXPECT_TRUE(log_.Contains(engine::LogType::Warning, "would never end; refused"));
    EXPECT_TRUE(log_.Contains(engine::LogType::Warning, "is not a finite number; refused"));
    // No frame has run yet, so the accepted effects are still listed and their volumes can be
    // looked at before they end.
    for (auto& au : AudioPlayManager::a2DPlayer->sfxList) {
        EXPECT_TRUE(std::isfinite(au->Volume()));
        EXPECT_GE(au->Volume(), 0);
        EXPECT_LE(au->Volume(), 1);
    }
    // Every effect that played ends and reports its stop; none keeps a source.
    for (int i = 0; i < 30; ++i) Frame();
    // Five of the sixteen rows play, so 1000 stops are due. The slowest row waits 0.3 s and then
    // takes 0.4 s at half pitch, well within the 3 s of these frames.
    EXPECT_EQ(stops, played);
    EXPECT_EQ(LiveSources(), 0u);
    EXPECT_TRUE(AudioPlayManager::a2DPlayer->sfxList.empty());

    // One-shot effects on objects and at points take the same rules.
    auto* owner = engine::GameObject::Create("owner");
    for (float delay : {kInf, kNaN, 1e30f}) {
        // On an owner a refused delay gives the caller null. The call for a point returns nothing
        // to check, so it is judged below by the absence of played sounds.
        EXPECT_FALSE(AudioPlayManager::a3DPlayer->PlaySFX(owner, "click", 1, delay));
        AudioPlayManager::PlaySFX3D(engine::Vector3{0, 0, 0}, "click", delay, 1);
    }
    for (int i = 0; i < 5; ++i) Frame();
    EXPECT_TRUE(engine::AudioSource::PlayedAtPoint().empty());
    EXPECT_EQ(LiveSources(), 0u);
}

TEST_F(AudioTest, NonFiniteVolumesFadesAndPitchesAreRefusedEverywhere) {
    Boot({{"bgm", 30}, {"hit", 1}});
    // A level other than the default of 1, so that keeping the old value can be told from falling
    // back to the default.
    AudioPlayManager::SetSFXVolume(0.5f);
    for (float bad : {kNaN, kInf, -kInf}) {
        AudioPlayManager::SetTotleVolume(bad);
        AudioPlayManager::SetMusicVolume(bad);
        AudioPlayManager::SetSFXVolume(bad);
    }
    EXPECT_EQ(AudioPlayManager::TotleVolume(), 1);
    EXPECT_EQ(AudioPlayManager::SFXVolume(), 0.5f);
    auto music = AudioPlayManager::PlayMusic2D("bgm", 0, 1, true, 0, 0, "");
    ASSERT_TRUE(music);
    for (int i = 0; i < 3; ++i) Frame();
    for (float bad : {kNaN, kInf}) {
        // Each of the three calls spoils one number, volume, fade time or delay, so each has its
        // own check and none hides behind another.
        EXPECT_FALSE(AudioPlayManager::PlayMusic2D("bgm", 1, bad, true, 0, 0, ""));
        EXPECT_FALSE(AudioPlayManager::PlayMusic2D("bgm", 1, 1, true, bad, 0, ""));
        EXPECT_FALSE(AudioPlayManager::PlayMusic2D("bgm", 1, 1, true, 0, bad, ""));
        // A pause or stop with a bad fade time does nothing, not even an immediate stop: the
        // channel is still playing after the loop.
        AudioPlayManager::PauseMusic2D(0, true, bad);
        AudioPlayManager::StopMusic2D(0, bad);
        // The asset and its source are called directly here, past the facade, so their own setters
        // have to hold without its checks.
        music->SetVolumeScale(bad);
        music->SetVolume(bad);
        music->SetTotleVolume(bad);
        music->Play(bad);
        music->audioSource->set_pitch(bad);
        music->audioSource->set_volume(bad);
    }
    // Frames run before the checks because a bad number kept by a fade or a level would reach the
    // volume only in a later step.
    for (int i = 0; i < 3; ++i) Frame();
    EXPECT_TRUE(std::isfinite(music->Volume()));
    EXPECT_EQ(music->audioSource->pitch(), 1);
    EXPECT_TRUE(music->IsPlay());
    // The engine source's own clamp maps NaN to silence, and a backwards clip ends at its start.
    music->audioSource->set_volume(kNaN);
    EXPECT_EQ(music->audioSource->volume(), 0);
    auto hit = AudioPlayManager::a2DPlayer->PlaySFX("hit", 1, 0, 1, "");
    ASSERT_TRUE(hit);
    // Set on the source itself, the pitch goes past the check made by PlaySFX. This late entry
    // must still lead to an end.
    hit->audioSource->set_pitch(-1);
    for (int i = 0; i < 3; ++i) Frame();
    EXPECT_FALSE(hit->audioSource->isPlaying());
}

TEST_F(AudioTest, AConfigurationRowThatCouldNeverEndIsDroppedOnLoad) {
    // The text is bundled before Boot, as the clips are. Two rows have a pitch that could not end,
    // and one is sound.
    bundles_.Add("AudioGroupConfig.txt").AddText("AudioGroupConfig", R"([
      {"keyName": "ui", "fixedSFXDatas": [{"name": "click", "pitch": 0}, {"name": "tap", "pitch": -2},
                                          {"name": "ok", "pitch": 1.5}]}])");
    Boot({{"click", 0.2f}, {"tap", 0.2f}, {"ok", 0.2f}});
    AudioPlayManager::Load();
    // Loading gets three frames before its results are read.
    for (int i = 0; i < 3; ++i) Frame();
    EXPECT_EQ(AudioPlayManager::fixedSFXDatas.count("click"), 0u);
    EXPECT_EQ(AudioPlayManager::fixedSFXDatas.count("tap"), 0u);
    // Rows are judged one by one: the good one is kept although two beside it were dropped.
    EXPECT_EQ(AudioPlayManager::fixedSFXDatas.count("ok"), 1u);
    EXPECT_TRUE(log_.Contains(engine::LogType::Warning, "AudioGroupConfig: the sound effect \"click\""));
    // Each click now plays at the caller's pitch and ends.
    for (int i = 0; i < 500; ++i) AudioPlayManager::PlaySFX2D("click", 1, 0, 1, "");
    for (int i = 0; i < 10; ++i) Frame();
    // A kept row for "click" would have put its pitch of 0 in place of the caller's 1 and left 500
    // sources here. At pitch 1 the 0.2 s clip is over well within ten frames.
    EXPECT_EQ(LiveSources(), 0u);
}
