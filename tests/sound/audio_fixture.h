// A player with the resource manager over bundles of audio clips, and a fresh audio facade.
#pragma once

#include <vector>

#include "sound/audio_play_manager.h"
#include "resources/fixture.h"

namespace audiotest {

// A test calls Boot with its clips before it touches a player, then drives time by Frame. The
// facade keeps its players, callbacks and levels in statics, so they are reset both before and
// after a test and nothing set in one reaches the next.
class AudioTest : public restest::ManagerTest {
protected:
    void SetUp() override {
        restest::ManagerTest::SetUp();
        ResetFacade();
    }
    void TearDown() override {
        ResetFacade();
        restest::ManagerTest::TearDown();
    }
    static void ResetFacade() {
        AudioPlayManager::a2DPlayer.reset();
        AudioPlayManager::a3DPlayer.reset();
        // Tests set these to lambdas that capture their own locals by reference; left in place, a
        // later stop event would call into a dead stack frame.
        AudioPlayManager::OnMusicStopCallBack = nullptr;
        AudioPlayManager::OnMusicPreStopCallBack = nullptr;
        AudioPlayManager::OnSFXStopCallBack = nullptr;
        AudioPlayManager::audioGroupDataDic.clear();
        AudioPlayManager::fixedMusicDatas.clear();
        AudioPlayManager::fixedSFXDatas.clear();
        AudioPlayManager::totleVolume = AudioPlayManager::musicVolume = AudioPlayManager::sfxVolume = 1;
        engine::AudioSource::PlayedAtPoint().clear();
    }
    // Clips "Art/audio/<name>" of the given lengths, then the manager and the facade.
    void Boot(std::vector<std::pair<std::string, float>> clips) {
        // The clips go into the bundles before the base Boot runs. The sample count follows from
        // the length: 0.5 s at 44100 Hz gives 22050 samples.
        for (auto& [name, length] : clips)
            bundles_.Add("Art/audio/" + name + ".ogg").AddAudioClip(name, length, 44100, 2, int(length * 44100));
        restest::ManagerTest::Boot();
        AudioPlayManager::Init();
    }
    void Frame(double dt = 0.1) { player_->Step(dt); }
    // The volume after each of `frames` frames.
    std::vector<float> Volumes(const std::shared_ptr<AudioAsset>& au, int frames, double dt = 0.1) {
        std::vector<float> out;
        for (int i = 0; i < frames; ++i) {
            Frame(dt);
            out.push_back(au->Volume());
        }
        return out;
    }
    static void ExpectCurve(const std::vector<float>& got, const std::vector<float>& want) {
        // The sizes are compared first because the loop indexes both vectors. A failed ASSERT
        // leaves only this helper, and the calling test runs on.
        ASSERT_EQ(got.size(), want.size());
        for (size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], want[i], 1e-4) << "frame " << i + 1;
    }
    static std::string ClipOf(const std::shared_ptr<AudioAsset>& au) {
        auto* src = au->audioSource.get();
        return src && src->clip() ? src->clip()->name() : "<none>";
    }
};

}  // namespace audiotest
