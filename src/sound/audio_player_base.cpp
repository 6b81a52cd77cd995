/*
 * Pools audio assets, loads their clips, and turns play, pause and stop requests into volume fades
 * that UpdateFade steps once per call. A request usually goes through AddFade, which keeps one
 * running fade per asset; the actual clip switch, pause or stop sits in that fade's callbacks and
 * happens when a stage ends, or at once if another fade replaces it. Fade state, holds and the
 * asset index are parallel structures sharing one index, and records are compacted only when no
 * pass is running, because callbacks may start new fades in the middle of one.
 */
#include <algorithm>

#include "sound/audio_player.h"
#include "sound/audio_values.h"
#include "sound/live_ref.h"
#include "engine/log.h"
#include "engine/player.h"
#include "resources/resources_manager.h"

using EngineBridge::Resource::ResourcesManager;

// Reuse runs from the front of the pool. A 3D asset is taken only if it already belongs to `obj`,
// as its source sits on that object; a 2D request accepts the first asset whose owner is still
// alive.
std::shared_ptr<AudioAsset> AudioPlayerBase::CreateAudioAssetByPool(engine::GameObject* obj, bool is3D,
                                                                    AudioSourceType type) {
    std::shared_ptr<AudioAsset> au;
    for (auto it = audioAssetsPool.begin(); it != audioAssetsPool.end();) {
        engine::GameObject* owner = (*it)->owner.get();
        if (!owner) {
            it = audioAssetsPool.erase(it);  // its object is gone; nothing can reuse it
            continue;
        }
        if (!is3D || owner == obj) {
            au = *it;
            audioAssetsPool.erase(it);
            break;
        }
        ++it;
    }
    if (au) {
        au->ResetData();
        if (!au->audioSource) au->audioSource = engine::Ref<engine::AudioSource>(obj->AddComponent<engine::AudioSource>());
    } else {
        au = std::make_shared<AudioAsset>();
        au->owner = engine::Ref<engine::GameObject>(obj);
        au->audioSource = engine::Ref<engine::AudioSource>(obj->AddComponent<engine::AudioSource>());
    }
    if (engine::AudioSource* src = au->audioSource.get()) src->set_spatialBlend(is3D ? 1.0f : 0.0f);
    au->sourceType = type;
    // Set for reused and new assets alike, so a pooled one takes on this request's type and the
    // player's present volume level.
    au->stopped = assetStopped;
    au->SetTotleVolume(type == AudioSourceType::SFX ? sfxVolume : musicVolume);
    return au;
}

// Nothing is destroyed: the asset loses its clip and waits for reuse. Hand it in once and drop it
// from the caller's own lists, as duplicates are not checked and a second entry could be given out
// to two users.
void AudioPlayerBase::DestroyAudioAssetByPool(const std::shared_ptr<AudioAsset>& au) {
    UnloadClip(au);
    audioAssetsPool.push_back(au);
}

void AudioPlayerBase::UnloadClip(const std::shared_ptr<AudioAsset>& au) {
    engine::AudioSource* src = au->audioSource.get();
    if (!src || !src->clip()) return;
    // An asset without a name takes the clip's, which has to be read before the clip is cleared.
    if (au->assetName.empty()) au->assetName = src->clip()->name();
    src->set_clip(nullptr);
}

void AudioPlayerBase::GetAudioClip(const std::string& name, const std::function<void(engine::AudioClip*)>& callBack) {
    engine::AudioClip* clip = nullptr;
    std::shared_ptr<EngineBridge::Resource::ResourceRef> ref;
    if (ResourcesManager* m = ResourcesManager::Instance().get()) {
        auto r = m->LoadImmediate("Art/audio/" + name, engine::TypeOf<engine::AudioClip>());
        ref = r.ref;
        if (ref) clip = dynamic_cast<engine::AudioClip*>(ref->Asset());
        // Each clip's bundle stays open once played.
        if (clip && !m->mAudio_res.count(clip->name())) m->mAudio_res[clip->name()] = ref;
    }
    if (!clip) {
        engine::Debug::LogError("音效" + name + "找不到");
        return;
    }
    // Runs before this method returns, which lets PlayClip capture its locals by reference and
    // test `found` right afterwards.
    if (callBack) callBack(clip);
}

void AudioPlayerBase::PlayClip(const std::shared_ptr<AudioAsset>& au, const std::string& name, bool isLoop,
                               float volumeScale, float delay, float pitch) {
    UnloadClip(au);
    au->SetAssetName(name);
    bool found = false;
    GetAudioClip(name, [&](engine::AudioClip* clip) {
        found = true;
        engine::AudioSource* src = au->audioSource.get();
        if (!src) return;
        src->set_clip(clip);
        src->set_loop(isLoop);
        src->set_pitch(pitch);
        au->SetVolumeScale(volumeScale);
        au->Play(delay);
    });
    // With no clip loaded, Play was never reached, so the state is set here; otherwise the asset
    // would keep the state of its previous clip.
    if (!found) au->SetPlayState(AudioPlayState::Stop);
}

void AudioPlayerBase::PlayMusicControl(const std::shared_ptr<AudioAsset>& au, const std::string& name, bool isLoop,
                                       float volumeScale, float delay, float fadeTime, const std::string& flag) {
    engine::AudioSource* src = au->audioSource.get();
    if (src && src->clip() && au->AssetName() == name) {
        src->set_loop(isLoop);
        if (au->playState == AudioPlayState::Playing) return;
        // A stop or pause fade still running is settled inside AddFade, and its callback stops or
        // pauses the asset. Play comes after it so that the new request wins.
        AddFade(au, VolumeFadeType::FadeIn, fadeTime, delay, flag);
        au->Play(0);
        return;
    }
    // The out stage lasts the whole time and the rise half of it. With fadeTime 2, a playing asset
    // gets 2 s out and 1 s in, any other 1 s and 0.5 s; without a live clip the out stage ends on
    // its first step.
    float time = au->playState == AudioPlayState::Playing ? fadeTime : fadeTime / 2;
    AudioPlayerBase* self = this;
    // The callback runs in a later frame, so the request's values are captured by copy. The same
    // delay goes to Play and to the fade's delay stage, which keeps the volume at zero while the
    // start is pending.
    AddFade(au, VolumeFadeType::FadeOut2In, time, delay, flag, nullptr,
            sound::FadeCallBack([self, name, isLoop, volumeScale, delay](std::shared_ptr<AudioAsset> a) {
                self->PlayClip(a, name, isLoop, volumeScale, delay, 1);
            }));
}

void AudioPlayerBase::PauseMusicControl(const std::shared_ptr<AudioAsset>& au, bool isPause, float fadeTime) {
    if (isPause && au->playState == AudioPlayState::Playing) {
        // Marked before the sound has actually paused: during the fade a second pause is ignored,
        // while a resume is already accepted.
        au->SetPlayState(AudioPlayState::Pause);
        AddFade(au, VolumeFadeType::FadeOut, fadeTime, 0, std::nullopt,
                sound::FadeCallBack([](std::shared_ptr<AudioAsset> a) { a->Pause(); }));
        // A replaced cross-fade's clip switch may have set it playing again.
        au->SetPlayState(AudioPlayState::Pause);
    } else if (!isPause && au->playState == AudioPlayState::Pause) {
        // The fade first: the pause it replaces must not pause the resumed clip.
        AddFade(au, VolumeFadeType::FadeIn, fadeTime);
        au->Play(0);
    }
}

// A paused asset goes through the fade too. Stop itself is left to the callback, so the clip is
// not cut off before the fade ends.
void AudioPlayerBase::StopMusicControl(const std::shared_ptr<AudioAsset>& au, float fadeTime) {
    if (au->playState == AudioPlayState::Stop) return;
    au->SetPlayState(AudioPlayState::Stoping);
    AddFade(au, VolumeFadeType::FadeOut, fadeTime, 0, std::nullopt,
            sound::FadeCallBack([](std::shared_ptr<AudioAsset> a) {
                // The clip may have ended during the fade, and its stop been reported already.
                if (a->playState != AudioPlayState::Stop) a->Stop();
            }));
    // A replaced cross-fade's clip switch may have set it playing again.
    au->SetPlayState(AudioPlayState::Stoping);
}

sound::VolumeFadeData* AudioPlayerBase::FindFade(const AudioAsset* au) {
    auto it = fadeIndex_.find(au);
    return it == fadeIndex_.end() ? nullptr : &fades_[it->second];
}

void AudioPlayerBase::AddFade(const std::shared_ptr<AudioAsset>& au, VolumeFadeType type, float fadeTime, float delay,
                              std::optional<std::string> flag, sound::FadeCallBack complete, sound::FadeCallBack fadeOutComplete) {
    if (!au) return;
    // Callers refuse non-finite times; one that still arrives fades at once rather than never.
    if (!sound::AllFinite("AudioPlayerBase.AddFade", {{"fadeTime", fadeTime}, {"delay", delay}})) {
        if (!std::isfinite(fadeTime)) fadeTime = 0;
        if (!std::isfinite(delay)) delay = 0;
    }
    auto found = fadeIndex_.find(au.get());
    if (found != fadeIndex_.end()) {
        sound::FadeHold& h = holds_[found->second];
        // The replaced fade's callbacks are taken out first, so one that starts another fade on this
        // asset finds them gone.
        sound::FadeCallBack oldOut = std::move(h.fadeOutCompleteCallBack), oldDone = std::move(h.fadeCompleteCallBack);
        h.fadeOutCompleteCallBack = nullptr;
        h.fadeCompleteCallBack = nullptr;
        if (oldOut) engine::Player::Guarded([&] { oldOut(au); });
        if (oldDone) engine::Player::Guarded([&] { oldDone(au); });
        // A callback may have finished, replaced or moved the record.
        found = fadeIndex_.find(au.get());
    }
    // Looked up afresh because the callbacks above may have grown the vectors, leaving earlier
    // references dangling.
    size_t i;
    if (found != fadeIndex_.end()) {
        i = found->second;
    } else {
        i = fades_.size();
        fades_.emplace_back();
        holds_.emplace_back();
        fadeIndex_[au.get()] = i;
    }
    sound::VolumeFadeData& d = fades_[i];
    sound::FadeHold& h = holds_[i];
    d.au = au.get();
    h.au = au;
    // Assigned after the replaced fade's callbacks, so these still ran under the old flag; without
    // a value the present flag stays.
    if (flag) au->flag = *flag;
    h.fadeCompleteCallBack = std::move(complete);
    h.fadeOutCompleteCallBack = std::move(fadeOutComplete);
    // The steps divide by this time, so zero or less becomes a tiny positive value. At a maximum
    // volume of 1 and a 0.016 s frame, one fade-out step is then 16000, which ends the fade at
    // once.
    d.fadeTime = fadeTime > 0 ? fadeTime : 0.000001f;
    d.fadeType = type;
    // Also rescues a record that ended in the current pass: UpdateFade then skips its completion,
    // and the new fade runs on.
    d.finished = false;
    if (type == VolumeFadeType::FadeIn) {
        au->SetVolume(0);
        d.fadeState = VolumeFadeStateType::FadeIn;
    } else {
        d.fadeState = VolumeFadeStateType::FadeOut;
        au->SetVolume(au->GetMaxRealVolume());
    }
    d.tempVolume = au->Volume();
    d.delayTime = delay;
}

// Inline: the fade pass runs it for every rising fade.
[[gnu::always_inline]] inline bool AudioPlayerBase::FadeIn(sound::VolumeFadeData& d, float dt) {
    AudioAsset& au = *d.au;
    engine::AudioSource::PlayState* st = au.SourceState();
    if (!st) return true;
    float max = au.GetMaxRealVolume();
    if (!st->ClipLive()) {
        au.SetVolume(max);
        d.tempVolume = 1;
        return true;
    }
    // Rises at twice the fade-out rate. With max 0.8, fadeTime 2 and dt 0.1 a step is 0.08, so
    // full volume takes about 1 s; FadeOut steps by 0.04 and takes about 2 s. Max is read on each
    // step, so a changed volume level counts midway.
    float v = d.tempVolume + dt * 2 * max / d.fadeTime;
    d.tempVolume = v;
    if (v >= max) {
        st->SetVolume(max);
        return true;
    }
    st->SetVolume(v);
    return false;
}

bool AudioPlayerBase::FadeOut(sound::VolumeFadeData& d, float dt) {
    AudioAsset& au = *d.au;
    engine::AudioSource::PlayState* st = au.SourceState();
    if (!st) return true;
    if (!st->ClipLive()) {
        st->SetVolume(0);
        d.tempVolume = 0;
        return true;
    }
    float v = d.tempVolume - dt * au.GetMaxRealVolume() / d.fadeTime;
    d.tempVolume = v;
    st->SetVolume(v <= 0 ? 0 : v);
    return v <= 0;
}

bool AudioPlayerBase::FadeOut2In(size_t i, float dt) {
    sound::VolumeFadeData& d = fades_[i];
    switch (d.fadeState) {
    case VolumeFadeStateType::FadeOut:
        if (FadeOut(d, dt)) {
            // Advanced before the callback runs, since the check below recognises an untouched
            // fade by its Delay state.
            d.fadeState = VolumeFadeStateType::Delay;
            sound::FadeCallBack out = std::move(holds_[i].fadeOutCompleteCallBack);
            holds_[i].fadeOutCompleteCallBack = nullptr;
            std::shared_ptr<AudioAsset> au = holds_[i].au;
            if (out) engine::Player::Guarded([&] { out(au); });
            // The new clip starts silent and rises in the fade-in stage, unless the callback
            // replaced or ended this fade (then its volume is that fade's). Records stay put
            // within a pass, so index `i` is still this asset's or an ended one.
            sound::VolumeFadeData& now = fades_[i];
            if (now.au == au.get() && !now.finished && now.fadeType == VolumeFadeType::FadeOut2In &&
                now.fadeState == VolumeFadeStateType::Delay) {
                au->SetVolume(0);
                now.tempVolume = 0;
            }
        }
        return false;
    case VolumeFadeStateType::Delay:
        d.delayTime -= dt;
        // The rise starts on the pass after this one. A delay of 0.05 with dt 0.02 goes 0.03,
        // 0.01, -0.01 and ends on the third pass; a delay of 0 still uses one.
        if (!(d.delayTime > 0)) d.fadeState = VolumeFadeStateType::FadeIn;
        return false;
    case VolumeFadeStateType::FadeIn:
        if (FadeIn(d, dt)) {
            d.fadeState = VolumeFadeStateType::Complete;
            return true;
        }
        return false;
    case VolumeFadeStateType::Complete:
        return true;
    }
    return true;
}

// Must not run during a pass, as it changes indices. From [A, ended, C], C moves from 2 to 1, its
// index entry follows, and both vectors shrink to two.
void AudioPlayerBase::CompactFades() {
    size_t out = 0;
    for (size_t i = 0; i < fades_.size(); ++i) {
        if (!fades_[i].au) continue;
        if (out != i) {
            fades_[out] = fades_[i];
            holds_[out] = std::move(holds_[i]);
            fadeIndex_[fades_[out].au] = out;
        }
        ++out;
    }
    fades_.resize(out);
    holds_.resize(out);
    endedFades_ = 0;
}

void AudioPlayerBase::UpdateFade() {
    // Unscaled time keeps fades moving while the game's time scale is zero.
    const float dt = engine::Time::unscaledDeltaTime();
    struct Pass {
        AudioPlayerBase& p;
        explicit Pass(AudioPlayerBase& player) : p(player) { ++p.fadePasses_; }
        ~Pass() {
            // The count covers a callback that calls UpdateFade again: only the outermost pass
            // compacts, and the destructor does so on an exception as well.
            if (--p.fadePasses_ == 0 && p.endedFades_) p.CompactFades();
        }
    } pass(*this);
    // Callbacks may append fades (stepped from the next pass); none moves before the pass's end.
    for (size_t i = 0, n = fades_.size(); i < n; ++i) {
        sound::VolumeFadeData& d = fades_[i];
        if (!d.au || d.finished) continue;
        bool end = false;
        switch (d.fadeType) {
        case VolumeFadeType::FadeIn: end = FadeIn(d, dt); break;
        case VolumeFadeType::FadeOut: end = FadeOut(d, dt); break;
        case VolumeFadeType::FadeOut2In: end = FadeOut2In(i, dt); break;
        }
        if (end) {
            // Goes through the index because a callback in FadeOut2In may have reallocated the
            // vector behind `d`.
            fades_[i].finished = true;
            deleteAssets.push_back(holds_[i].au);
        }
    }
    // Completion callbacks wait until all steps are done. Swapping the list out lets a nested pass
    // fill and drain its own without disturbing this loop.
    std::vector<std::shared_ptr<AudioAsset>> done;
    done.swap(deleteAssets);
    for (auto& au : done) {
        auto it = fadeIndex_.find(au.get());
        if (it == fadeIndex_.end() || !fades_[it->second].finished) continue;  // restarted by an earlier callback
        const size_t i = it->second;
        // The fade is taken out of the index and its record cleared before the callback, so a fade
        // started there on the same asset gets a new record. `done` still holds the asset
        // meanwhile.
        fadeIndex_.erase(it);
        sound::FadeCallBack callBack = std::move(holds_[i].fadeCompleteCallBack);
        holds_[i] = sound::FadeHold{};
        fades_[i] = sound::VolumeFadeData{};
        ++endedFades_;
        if (callBack) engine::Player::Guarded([&] { callBack(au); });
    }
}
