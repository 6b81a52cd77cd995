// The players behind the audio facade: the shared base (pooled assets, clip loading, volume fades
// stepped in unscaled time), the 2D player (music channels and effects on the facade's own object)
// and the 3D player (channels and effects per owner object, one-shot effects at a point).
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "sound/audio_asset.h"
#include "sound/channel_map.h"
#include "services/callback.h"
#include "engine/asset_types.h"

enum class VolumeFadeType { FadeIn = 0, FadeOut = 1, FadeOut2In = 2 };
enum class VolumeFadeStateType { FadeIn = 0, FadeOut = 1, Delay = 2, Complete = 3 };

namespace sound {
using FadeCallBack = services::CallBack<std::shared_ptr<AudioAsset>>;

// A running fade's per-frame state; its callbacks and the hold on its asset sit apart (FadeHold), so
// the frame's fade pass walks small contiguous records.
struct VolumeFadeData {
    AudioAsset* au = nullptr;  // null once the fade ended (the record leaves at the pass's end)
    float fadeTime = 0.000001f;
    float tempVolume = 0;
    float delayTime = 0;
    VolumeFadeType fadeType = VolumeFadeType::FadeIn;
    VolumeFadeStateType fadeState = VolumeFadeStateType::FadeIn;
    bool finished = false;  // its step reported the end in this frame
};

struct FadeHold {
    std::shared_ptr<AudioAsset> au;
    FadeCallBack fadeCompleteCallBack;
    FadeCallBack fadeOutCompleteCallBack;
};
}  // namespace sound

class AudioPlayerBase {
public:
    explicit AudioPlayerBase(engine::Component* host) : routineHost(host) {}
    virtual ~AudioPlayerBase() = default;

    engine::Ref<engine::Component> routineHost;
    float musicVolume = 1;
    std::deque<std::shared_ptr<AudioAsset>> audioAssetsPool;
    float sfxVolume = 1;
    std::vector<std::shared_ptr<AudioAsset>> deleteAssets;

    // What this player's assets report when they stop; the facade sets it.
    sound::AudioStopCallback assetStopped;
    // The level one-shot effects at a point play at before their own scale; the facade sets it.
    std::function<float()> pointSFXLevel;

    virtual void SetMusicVolume(float level) { musicVolume = level; }
    virtual void SetSFXVolume(float level) { sfxVolume = level; }

    std::shared_ptr<AudioAsset> CreateAudioAssetByPool(engine::GameObject* obj, bool is3D, AudioSourceType type);
    void DestroyAudioAssetByPool(const std::shared_ptr<AudioAsset>& au);
    void UnloadClip(const std::shared_ptr<AudioAsset>& au);
    // Loads "Art/audio/" + name at once; the callback runs only with a clip.
    void GetAudioClip(const std::string& name, const std::function<void(engine::AudioClip*)>& callBack);
    void PlayClip(const std::shared_ptr<AudioAsset>& au, const std::string& name, bool isLoop, float volumeScale,
                  float delay, float pitch);

    void PlayMusicControl(const std::shared_ptr<AudioAsset>& au, const std::string& name, bool isLoop,
                          float volumeScale, float delay, float fadeTime, const std::string& flag);
    void PauseMusicControl(const std::shared_ptr<AudioAsset>& au, bool isPause, float fadeTime);
    void StopMusicControl(const std::shared_ptr<AudioAsset>& au, float fadeTime);
    void AddFade(const std::shared_ptr<AudioAsset>& au, VolumeFadeType type, float fadeTime, float delay = 0,
                 std::optional<std::string> flag = std::nullopt, sound::FadeCallBack complete = nullptr,
                 sound::FadeCallBack fadeOutComplete = nullptr);
    void UpdateFade();

    // The running fade of an asset, or null; valid until the next fade starts or a fade pass ends.
    sound::VolumeFadeData* FindFade(const AudioAsset* au);
    size_t FadeCount() const { return fadeIndex_.size(); }

protected:
    bool FadeIn(sound::VolumeFadeData& d, float dt);
    bool FadeOut(sound::VolumeFadeData& d, float dt);
    // May run a callback, which may start fades: `i` is the record's index, stable within a pass.
    bool FadeOut2In(size_t i, float dt);

private:
    // Drops the ended records, keeping the others in the order they started.
    void CompactFades();

    // Running fades in the order they started (ended ones until the pass's end), the holds at the
    // same index, and each running fade's index by asset.
    std::vector<sound::VolumeFadeData> fades_;
    std::vector<sound::FadeHold> holds_;
    std::unordered_map<const AudioAsset*, size_t> fadeIndex_;
    int fadePasses_ = 0;  // running fade passes: records move only when none runs
    size_t endedFades_ = 0;  // ended records not yet dropped
};

class Audio2DPlayer : public AudioPlayerBase {
public:
    using AudioPlayerBase::AudioPlayerBase;

    sound::ChannelMap bgMusicDic;
    std::vector<std::shared_ptr<AudioAsset>> sfxList;
    std::vector<std::shared_ptr<AudioAsset>> clearList;

    std::shared_ptr<AudioAsset> PlayMusic(int channel, const std::string& name, bool isLoop, float volumeScale,
                                          float delay, float fadeTime, const std::string& flag);
    void PauseMusic(int channel, bool isPause, float fadeTime);
    void StopMusic(int channel, float fadeTime);
    void PauseMusicAll(bool isPause, float fadeTime);
    void StopMusicAll();
    std::shared_ptr<AudioAsset> PlaySFX(const std::string& name, float volumeScale, float delay, float pitch,
                                        const std::string& flag);
    void PauseSFXAll(bool isPause);
    void ClearMoreAudioAsset();
    void SetMusicVolume(float level) override;
    void SetSFXVolume(float level) override;

private:
    std::shared_ptr<AudioAsset> GetEmptyAudioAssetFromSFXList();
};

class Audio3DPlayer : public AudioPlayerBase {
public:
    using AudioPlayerBase::AudioPlayerBase;

    struct OwnerMusic {
        engine::Ref<engine::GameObject> owner;
        std::map<int, std::shared_ptr<AudioAsset>> channels;
    };
    struct OwnerSFX {
        engine::Ref<engine::GameObject> owner;
        std::vector<std::shared_ptr<AudioAsset>> assets;
    };
    std::vector<OwnerMusic> bgMusicDic;
    std::vector<OwnerSFX> sfxDic;
    std::vector<std::shared_ptr<AudioAsset>> tempClearList;
    std::vector<engine::Ref<engine::GameObject>> clearList;

    std::shared_ptr<AudioAsset> PlayMusic(engine::GameObject* owner, const std::string& name, int channel,
                                          bool isLoop, float volumeScale, float delay, float fadeTime,
                                          const std::string& flag);
    void PauseMusic(engine::GameObject* owner, int channel, bool isPause, float fadeTime);
    void StopMusic(engine::GameObject* owner, int channel, float fadeTime);
    void PauseMusicAll(bool isPause, float fadeTime);
    void StopMusicOneAll(engine::GameObject* owner);
    void StopMusicAll();
    void ReleaseMusic(engine::GameObject* owner);
    void ReleaseMusicAll();
    std::shared_ptr<AudioAsset> PlaySFX(engine::GameObject* owner, const std::string& name, float volumeScale,
                                        float delay);
    void PlaySFX(engine::Vector3 position, const std::string& name, float volumeScale, float delay);
    void PauseSFXAll(bool isPause);
    void ReleaseSFX(engine::GameObject* owner);
    void ReleaseSFXAll();
    void ClearDestroyObjectData();
    void SetMusicVolume(float level) override;
    void SetSFXVolume(float level) override;

private:
    OwnerMusic* MusicOf(engine::GameObject* owner);
    OwnerSFX* SFXOf(engine::GameObject* owner);
    void ClearMoreAudioAsset(OwnerSFX& entry);
};
