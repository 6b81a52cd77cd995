/*
 * Drives one engine audio source and tells a callback when its sound is about to end or has
 * stopped. Play, Pause and Stop set both the source and the asset's own state; the per-frame check
 * compares the two and calls Stop once the source has run out. Callbacks may replay, reuse or
 * release the asset, so names are copied and the asset is held alive around them.
 */
#include "sound/audio_asset.h"

#include "sound/audio_values.h"
#include "sound/live_ref.h"

void AudioAsset::Play(float delay) {
    engine::AudioSource* src = audioSource.get();
    if (!src || !src->clip()) return;
    if (!sound::AllFinite("AudioAsset.Play", {{"delay", delay}})) return;
    // Re-arms the pre-stop report for this run; left true from an earlier one, it would suppress
    // the report.
    isCallPreStop = false;
    src->set_time(0);
    src->PlayDelayed(delay);
    playState = AudioPlayState::Playing;
}

void AudioAsset::Pause() {
    engine::AudioSource* src = audioSource.get();
    // Only a playing source becomes Pause. That state exempts the asset from the finished check,
    // so a sound that has ended must not get it.
    if (!src || !src->clip() || !src->isPlaying()) return;
    src->Pause();
    playState = AudioPlayState::Pause;
}

void AudioAsset::Stop() {
    // A callback may drop the last hold on this asset; it lives until the stop is told.
    const std::shared_ptr<AudioAsset> hold = weak_from_this().lock();
    if (engine::AudioSource* src = audioSource.get()) src->Stop();
    // Set before the reports and not written after them, so a callback that calls Play leaves the
    // asset playing.
    playState = AudioPlayState::Stop;
    // Copies: a callback may reuse this asset.
    const std::string name = AssetName(), tag = flag;
    if (sourceType == AudioSourceType::SFX) {
        Report(sound::AudioStopEvent::SFXStop, name, 0, tag);
        return;
    }
    // Music always gets its pre-stop before its stop, even when cut short. The flag is set first,
    // so a nested Stop does not repeat it.
    if (!isCallPreStop) {
        isCallPreStop = true;
        Report(sound::AudioStopEvent::MusicPreStop, name, musicChannel, tag);
    }
    Report(sound::AudioStopEvent::MusicStop, name, musicChannel, tag);
}

void AudioAsset::Report(sound::AudioStopEvent event, const std::string& name, int channel, const std::string& flag) {
    // A copy: the callback may replace it.
    sound::AudioStopCallback tell = stopped ? stopped : unownedStopped;
    if (tell) tell(event, name, channel, flag);
}

engine::AudioSource::PlayState* AudioAsset::ResolveSource() {
    // Forgets the cached address first, so every failure below leaves it marked unknown.
    stateEpoch_ = 0;
    engine::AudioSource* src = sound::LiveOf(audioSource);
    if (!src) return nullptr;
    handleOf_ = src;
    sourceHandle_ = src->handle();
    if (engine::AudioSource::PlayState* st = engine::AudioSource::StateOf(sourceHandle_)) {
        stateAt_ = st;
        stateEpoch_ = engine::AudioSource::Epoch();
    }
    // The handle finds no listed state here, so the source's own is returned uncached and the next
    // call resolves again.
    return &src->state();
}

void AudioAsset::CheckStateSlow() {
    if (playState == AudioPlayState::Stop) return;
    // Held only around what can run callbacks (they may drop the last owner): most frames run none.
    std::shared_ptr<AudioAsset> hold;
    engine::AudioSource::PlayState* st = SourceState();
    if (st) {
        if (!st->ClipLive()) return;
        float length = st->length;
        // With a 30 s clip this holds from 29 s on. Clips of 1 s or less never pass, and for music
        // Stop sends the pre-stop instead.
        if (length > 1 && st->time >= length - 1 && !isCallPreStop) {
            hold = weak_from_this().lock();
            isCallPreStop = true;
            const std::string name = AssetName(), tag = flag;
            Report(sound::AudioStopEvent::MusicPreStop, name, musicChannel, tag);
            st = SourceState();  // the callback may have destroyed the source
        } else if (st->playing || playState == AudioPlayState::Pause) {
            return;  // the common frame: nothing to report
        }
    }
    // A source that is gone counts as finished; one silent because of a pause does not.
    if (!st || (!st->playing && playState != AudioPlayState::Pause)) {
        if (!hold) hold = weak_from_this().lock();
        Stop();
    }
}

float AudioAsset::Volume() const {
    engine::AudioSource* src = sound::LiveOf(audioSource);
    return src ? src->volume() : 0;
}

void AudioAsset::SetVolume(float v) {
    if (!sound::AllFinite("AudioAsset.Volume", {{"volume", v}})) return;
    if (engine::AudioSource* src = sound::LiveOf(audioSource)) src->set_volume(v);
}

void AudioAsset::SetTotleVolume(float v) {
    if (!sound::AllFinite("AudioAsset.TotleVolume", {{"volume", v}})) return;
    totleVolume = v;
    SetVolume(GetMaxRealVolume());
}

void AudioAsset::SetVolumeScale(float v) {
    if (!sound::AllFinite("AudioAsset.VolumeScale", {{"volume", v}})) return;
    // A scale of 1.5 is stored as 1. With totleVolume 0.8 and a scale of 0.5 the source gets 0.4.
    volumeScale = sound::Clamp01(v);
    SetVolume(GetMaxRealVolume());
}

bool AudioAsset::IsPlay() const {
    engine::AudioSource* src = audioSource.get();
    return src && src->isPlaying();
}

std::string AudioAsset::AssetName() {
    // The clip's name is kept once read, so a later clip does not change it until ResetData or
    // SetAssetName does.
    if (assetName.empty())
        if (engine::AudioSource* src = audioSource.get(); src && src->clip()) assetName = src->clip()->name();
    return assetName;
}

// Clears only the name, flag and pitch; volumes, channel and play state stay as they were.
void AudioAsset::ResetData() {
    assetName.clear();
    flag.clear();
    if (engine::AudioSource* src = audioSource.get()) src->set_pitch(1);
}
