// The audio facade Lua and the host play sound through: music channels and effects in 2D on its own
// object or in 3D on owner objects, three volume levels, stop callbacks, and per-clip parameters from
// the audio group configuration "AudioGroupConfig". All state is static; main thread only.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "sound/audio_group_data.h"
#include "sound/audio_player.h"
#include "services/callback.h"
#include "engine/component.h"

class AudioPlayManager : public engine::Component {
public:
    static inline std::shared_ptr<Audio2DPlayer> a2DPlayer;
    static inline std::shared_ptr<Audio3DPlayer> a3DPlayer;
    // Lua's hooks: assigning one replaces only the hook, never the host's subscribers below.
    static inline services::CallBack<std::string, int, std::string> OnMusicStopCallBack;
    static inline services::CallBack<std::string, int, std::string> OnMusicPreStopCallBack;
    static inline services::CallBack<std::string, std::string> OnSFXStopCallBack;
    static constexpr const char* ConfigName = "AudioGroupConfig";
    static inline std::map<std::string, std::shared_ptr<AudioGroupData>> audioGroupDataDic;
    static inline std::map<std::string, std::shared_ptr<MusicPlayData>> fixedMusicDatas;
    static inline std::map<std::string, std::shared_ptr<SFXPlayData>> fixedSFXDatas;
    static inline float totleVolume = 1, musicVolume = 1, sfxVolume = 1;

    // Host subscribers of music stops (the loop runners), called after Lua's hook.
    static void AddMusicStopListener(const services::CallBack<std::string, int, std::string>& listener);
    static void RemoveMusicStopListener(const services::CallBack<std::string, int, std::string>& listener);
    // Each hook and listener inside its own guard.
    static void RaiseMusicStop(const std::string& name, int channel, const std::string& flag);
    static void RaiseMusicPreStop(const std::string& name, int channel, const std::string& flag);
    static void RaiseSFXStop(const std::string& name, const std::string& flag);
    // The callback the players give their assets: one of the three above.
    static void RaiseAssetStop(sound::AudioStopEvent event, const std::string& name, int channel, const std::string& flag);

    static AudioPlayManager* Init();
    static void Load();
    // Fills the maps from the configuration's text; throws when it is not a JSON array of groups.
    static void FillGroups(const std::string& text);

    static float TotleVolume() { return totleVolume; }
    static void SetTotleVolume(float v);
    static float MusicVolume() { return musicVolume; }
    static void SetMusicVolume(float v);
    static float SFXVolume() { return sfxVolume; }
    static void SetSFXVolume(float v);
    static void SaveVolume() {}

    static std::shared_ptr<AudioAsset> PlayMusic2D(std::string name, int channel, float volumeScale, bool isLoop,
                                                   float fadeTime, float delay, const std::string& flag);
    static void PlaySFX2D(std::string name, float volumeScale, float delay, float pitch, const std::string& flag);
    static void PauseMusic2D(int channel, bool isPause, float fadeTime);
    static void PauseMusicAll2D(bool isPause, float fadeTime);
    static void StopMusic2D(int channel, float fadeTime);
    static void StopMusicAll2D();
    static void PauseSFXAll2D(bool isPause);

    static std::shared_ptr<AudioAsset> PlayMusic3D(engine::GameObject* owner, const std::string& audioName, int channel,
                                                   float volumeScale, bool isLoop, float fadeTime, float delay,
                                                   const std::string& flag);
    static void PauseMusic3D(engine::GameObject* owner, int channel, bool isPause, float fadeTime);
    static void PauseMusicAll3D(bool isPause, float fadeTime);
    static void StopMusic3D(engine::GameObject* owner, int channel, float fadeTime);
    static void StopMusicOneAll3D(engine::GameObject* owner);
    static void StopMusicAll3D();
    static void ReleaseMusic3D(engine::GameObject* owner);
    static void ReleaseMusicAll3D();
    static void PlaySFX3D(engine::GameObject* owner, const std::string& name, float delay, float volumeScale);
    static void PlaySFX3D(engine::Vector3 position, const std::string& name, float delay, float volumeScale);
    static void PauseSFXAll3D(bool isPause);
    static void ReleaseSFX3D(engine::GameObject* owner);
    static void ReleaseSFXAll3D();

    void Update() override;
};
