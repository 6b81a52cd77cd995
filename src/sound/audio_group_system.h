// Small pieces over the audio facade: components that play a sound when their object becomes active,
// the loop runners of the audio group configuration, and the group system that plays a named group
// (its fixed music and effects at once, its loops stepped each frame). Main thread only.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "sound/audio_play_manager.h"

class AudioAutoPlayMusic : public engine::Component {
public:
    std::string m_audio_path;
    int channel = 0;
    float volumeScale = 1;
    bool isLoop = false;
    float fadeTime = 1;
    float delay = 0;
    void OnEnable() override;
};

class AudioAutoPlaySFX : public engine::Component {
public:
    std::string m_audio_path;
    float volumeScale = 1;
    float delay = 0;
    float pitch = 1;
    void OnEnable() override;
};

// Plays the tracks of one music loop one after another, each after the previous one's stop event.
class RandomLoopMusicData {
public:
    explicit RandomLoopMusicData(std::shared_ptr<MusicRandomLoopData> config);
    ~RandomLoopMusicData();
    RandomLoopMusicData(const RandomLoopMusicData&) = delete;
    RandomLoopMusicData& operator=(const RandomLoopMusicData&) = delete;

    std::string flag;
    int runTime = 0;
    bool isPlaying = false;
    int currentPlayIndex = -1;
    std::shared_ptr<MusicRandomLoopData> configData;

    void Close();
    void OnMusicPlayComplete(const std::string& name, int channel, const std::string& stopFlag);
    bool IsRunFinished() const;
    // The track to play now, or null.
    std::shared_ptr<MusicPlayData> Excute();

private:
    services::CallBack<std::string, int, std::string> listener_;
    bool subscribed_ = false;
};

// Plays a random effect of one effect loop after each random wait.
class RandomLoopSFXData {
public:
    explicit RandomLoopSFXData(std::shared_ptr<SFXRandomLoopData> config);

    float currentTime = 0;
    int runTime = 0;
    std::shared_ptr<SFXRandomLoopData> configData;

    void RandomTime();
    bool IsRunFinished() const;
    std::shared_ptr<SFXPlayData> Excute();
};

enum class AudioGroupPlayState { Playing = 0, Pause = 1, Stoped = 2 };

class AudioGroupSystem : public engine::Component {
public:
    static constexpr const char* ConfigName = "AudioGroupConfig";
    // The facade's group map, shared.
    static std::map<std::string, std::shared_ptr<AudioGroupData>>& audioGroupDataDic() {
        return AudioPlayManager::audioGroupDataDic;
    }
    static inline std::shared_ptr<AudioGroupData> currentAudioGroupData;
    static inline AudioGroupPlayState audioGroupPlayState = AudioGroupPlayState::Stoped;
    static inline bool isInit = false;
    static inline engine::Ref<AudioGroupSystem> instance;

    std::vector<std::shared_ptr<RandomLoopSFXData>> randomLoopSFXDatas;
    std::vector<std::shared_ptr<RandomLoopSFXData>> clearRandomList;
    std::vector<std::shared_ptr<RandomLoopMusicData>> randomLoopMusicDatas;
    std::vector<std::shared_ptr<RandomLoopMusicData>> clearLoopMusicDatas;

    static void Init();
    static void Play(const std::string& keyName, float fadeTime);
    static void PlayMusicData(const MusicPlayData& data, const std::string& flag);
    static void PlaySFXData(const SFXPlayData& data);
    static void Pause(bool isPause, float fadeTime);

    void Update() override;
    void OnDestroy() override;
};
