// One playing sound: an engine audio source with its clip name, caller's flag, volume levels and play
// state. An asset whose source was destroyed is inert and stops at its next state check.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "engine/audio/audio_source.h"
#include "engine/game_object.h"

enum class AudioSourceType { Music = 0, SFX = 1 };
enum class AudioPlayState { Playing = 0, Pause = 1, Stoping = 2, Stop = 3 };

namespace sound {
// What an asset reports: its effect stopped, its music is about to stop, its music stopped.
enum class AudioStopEvent { SFXStop, MusicPreStop, MusicStop };
using AudioStopCallback =
    std::function<void(AudioStopEvent event, const std::string& name, int channel, const std::string& flag)>;
}  // namespace sound

class AudioAsset : public std::enable_shared_from_this<AudioAsset> {
public:
    // What the per-frame state check and fades read come first, in one cache line's span.
    engine::Ref<engine::AudioSource> audioSource;
    AudioPlayState playState = AudioPlayState::Stop;
    float totleVolume = 1;
    float volumeScale = 1;
    bool isCallPreStop = false;

private:
    // The source last resolved, and where its play state was while the list's epoch was
    // `stateEpoch_` (0: not known), so the per-frame paths reach that state directly.
    const engine::AudioSource* handleOf_ = nullptr;
    engine::AudioSource::PlayState* stateAt_ = nullptr;
    std::uint64_t stateEpoch_ = 0;
    // That source's handle, to find its state again after the list changed.
    engine::AudioSource::Handle sourceHandle_;

public:
    AudioSourceType sourceType = AudioSourceType::Music;
    int musicChannel = 0;
    std::string flag;
    std::string assetName;
    // The object the asset was made for; pooled 3D assets go back only to it.
    engine::Ref<engine::GameObject> owner;
    // How the asset tells its player that it stopped; the player that makes it sets it.
    sound::AudioStopCallback stopped;
    // Used by assets no player made (scripts may make one); the facade sets it.
    static inline sound::AudioStopCallback unownedStopped;

    // Starts the clip from its beginning after `delay` seconds.
    void Play(float delay);
    void Pause();
    // Reports the stop through `stopped`.
    void Stop();
    void CheckState() {
        // Inline for the per-frame walks: most frames find nothing to report.
        if (playState == AudioPlayState::Stop) return;
        if (const engine::AudioSource::PlayState* st = SourceState()) {
            if (!st->ClipLive()) return;
            float length = st->length;
            bool preStop = length > 1 && st->time >= length - 1 && !isCallPreStop;
            if (!preStop && (st->playing || playState == AudioPlayState::Pause)) return;
        }
        CheckStateSlow();
    }

    float Volume() const;
    void SetVolume(float v);
    void SetTotleVolume(float v);
    void SetVolumeScale(float v);
    void ResetVolume() { SetVolume(GetMaxRealVolume()); }
    float GetMaxRealVolume() const { return totleVolume * volumeScale; }
    bool IsPlay() const;
    AudioPlayState PlayState() const { return playState; }
    void SetPlayState(AudioPlayState s) { playState = s; }
    std::string AssetName();
    void SetAssetName(std::string n) { assetName = std::move(n); }
    void ResetData();
    // The play state of the live source, or null; valid until a source is enabled.
    engine::AudioSource::PlayState* SourceState() {
        // A handle that still names an enabling is of a source that is live; while no source joins or
        // leaves the list, its play state stays where it was found.
        if (engine::AudioSource* raw = audioSource.raw(); raw && raw == handleOf_) {
            const std::uint64_t epoch = engine::AudioSource::Epoch();
            if (stateEpoch_ == epoch) return stateAt_;
            if (engine::AudioSource::PlayState* st = engine::AudioSource::StateOf(sourceHandle_)) {
                stateAt_ = st;
                stateEpoch_ = epoch;
                return st;
            }
        }
        return ResolveSource();
    }

private:
    engine::AudioSource::PlayState* ResolveSource();
    void CheckStateSlow();
    void Report(sound::AudioStopEvent event, const std::string& name, int channel, const std::string& flag);
};
