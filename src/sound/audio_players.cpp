/*
 * Starts, pauses, stops and releases sounds for two players: one without positions, whose sources
 * sit on the routine host, and one whose sources sit on the game object that owns the sound. A
 * play call checks its numbers, finds or creates an asset through the pool, lists it, then passes
 * it to the shared control code. Music assets stay listed per channel and are reused, while
 * effects are listed one by one until a sweep finds them stopped. Checking an asset can run
 * callbacks that change these lists, so loops here work on copies or look entries up again.
 */
#include <algorithm>

#include "sound/audio_values.h"
#include "sound/audio_player.h"
#include "engine/log.h"
#include "engine/player.h"

// ----- 2D

std::shared_ptr<AudioAsset> Audio2DPlayer::PlayMusic(int channel, const std::string& name, bool isLoop,
                                                     float volumeScale, float delay, float fadeTime,
                                                     const std::string& flag) {
    // The refusal comes before the channel is touched, so a bad number leaves the music already on
    // it as it was.
    if (!sound::AllFinite("Audio2DPlayer.PlayMusic", {{"volumeScale", volumeScale}, {"delay", delay}, {"fadeTime", fadeTime}}))
        return nullptr;
    std::shared_ptr<AudioAsset> au;
    if (auto it = bgMusicDic.find(channel); it != bgMusicDic.end()) {
        au = it->second;
    } else {
        // The host is needed only for a channel's first play. Later plays reuse the stored asset,
        // and a first play without a host returns null and stores nothing.
        engine::Component* host = routineHost.get();
        if (!host) return nullptr;
        au = CreateAudioAssetByPool(host->gameObject(), false, AudioSourceType::Music);
        bgMusicDic[channel] = au;
    }
    // PlayMusicControl takes no channel number, so the asset carries it.
    au->musicChannel = channel;
    PlayMusicControl(au, name, isLoop, volumeScale, delay, fadeTime, flag);
    return au;
}

void Audio2DPlayer::PauseMusic(int channel, bool isPause, float fadeTime) {
    if (!sound::AllFinite("Audio2DPlayer.PauseMusic", {{"fadeTime", fadeTime}})) return;
    if (auto it = bgMusicDic.find(channel); it != bgMusicDic.end()) PauseMusicControl(it->second, isPause, fadeTime);
}

void Audio2DPlayer::StopMusic(int channel, float fadeTime) {
    if (!sound::AllFinite("Audio2DPlayer.StopMusic", {{"fadeTime", fadeTime}})) return;
    if (auto it = bgMusicDic.find(channel); it != bgMusicDic.end()) StopMusicControl(it->second, fadeTime);
}

void Audio2DPlayer::PauseMusicAll(bool isPause, float fadeTime) {
    if (!sound::AllFinite("Audio2DPlayer.PauseMusicAll", {{"fadeTime", fadeTime}})) return;
    // The copy holds a shared pointer to each asset, so the walk and the assets stay valid even if
    // a control call changes bgMusicDic.
    auto snapshot = bgMusicDic;
    for (auto& [channel, au] : snapshot) PauseMusicControl(au, isPause, fadeTime);
}

void Audio2DPlayer::StopMusicAll() {
    auto snapshot = bgMusicDic;
    // The fade is fixed at half a second here, while StopMusic takes it from the caller.
    for (auto& [channel, au] : snapshot) StopMusicControl(au, 0.5f);
}

// Despite its name this doesn't search sfxList for an idle asset: each call takes one from the
// pool and appends it. The result is already listed, so ClearMoreAudioAsset will hand it back once
// it has stopped.
std::shared_ptr<AudioAsset> Audio2DPlayer::GetEmptyAudioAssetFromSFXList() {
    engine::Component* host = routineHost.get();
    if (!host) return nullptr;
    auto au = CreateAudioAssetByPool(host->gameObject(), false, AudioSourceType::SFX);
    sfxList.push_back(au);
    return au;
}

std::shared_ptr<AudioAsset> Audio2DPlayer::PlaySFX(const std::string& name, float volumeScale, float delay,
                                                   float pitch, const std::string& flag) {
    // Tested before an asset is taken, so a refused effect leaves nothing in sfxList. The lowest
    // pitch is 1/64 = 0.015625, so 0.01, zero and negative pitches are refused, as is a delay of
    // 3601.
    if (!sound::AllFinite("Audio2DPlayer.PlaySFX", {{"volumeScale", volumeScale}}) ||
        !sound::OneShotEnds("Audio2DPlayer.PlaySFX", delay, pitch))
        return nullptr;
    auto au = GetEmptyAudioAssetFromSFXList();
    if (!au) return nullptr;
    au->flag = flag;
    PlayClip(au, name, false, volumeScale, delay, pitch);
    return au;
}

void Audio2DPlayer::PauseSFXAll(bool isPause) {
    auto snapshot = sfxList;
    for (auto& au : snapshot) {
        if (isPause)
            au->Pause();
        else
            au->Play(0);
    }
}

void Audio2DPlayer::ClearMoreAudioAsset() {
    // Stopped effects are collected first and removed in a second loop, so the indexes of the
    // first loop don't shift under it. The list is a member used as scratch space, emptied at the
    // end so that it keeps no asset alive.
    clearList.clear();
    // Callbacks may append effects (checked from the next frame); none leaves the list before the end.
    for (size_t i = 0, n = sfxList.size(); i < n && i < sfxList.size(); ++i) {
        // A copy of the pointer, not a reference into the vector: an append made by a callback can
        // reallocate sfxList.
        std::shared_ptr<AudioAsset> au = sfxList[i];
        au->CheckState();
        if (au->playState == AudioPlayState::Stop) clearList.push_back(std::move(au));
    }
    for (auto& au : clearList) {
        // Looked up by identity because positions may have changed. An asset no longer listed is
        // skipped, so this sweep doesn't hand it to the pool.
        auto it = std::find(sfxList.begin(), sfxList.end(), au);
        if (it == sfxList.end()) continue;
        sfxList.erase(it);
        DestroyAudioAssetByPool(au);
    }
    clearList.clear();
    // In key order over the dense list; a callback that adds or removes channels sends the walk on
    // from the first key after the one just checked, as a walk of the tree would go on.
    const auto& dense = bgMusicDic.Dense();
    // With channels 1, 3 and 5, suppose the check of 3 at index 1 removes channel 1. The list is
    // now 3, 5, and IndexAfter(3) gives 1, which is channel 5; a plain increment would give 2 and
    // end the walk without checking it.
    for (size_t i = 0; i < dense.size();) {
        const int key = dense[i].key;
        const std::uint64_t version = bgMusicDic.Version();
        if (AudioAsset* au = dense[i].value->get()) au->CheckState();
        i = bgMusicDic.Version() == version ? i + 1 : bgMusicDic.IndexAfter(key);
    }
}

void Audio2DPlayer::SetMusicVolume(float level) {
    AudioPlayerBase::SetMusicVolume(level);
    // Assets already listed get the new level here, so a change is applied to music under way and
    // not just to the next play.
    for (auto& [channel, au] : bgMusicDic) au->SetTotleVolume(level);
}

void Audio2DPlayer::SetSFXVolume(float level) {
    AudioPlayerBase::SetSFXVolume(level);
    for (auto& au : sfxList) au->SetTotleVolume(level);
}

// ----- 3D

Audio3DPlayer::OwnerMusic* Audio3DPlayer::MusicOf(engine::GameObject* owner) {
    // The pointer returned leads into the vector and is good only until an entry is added or
    // erased. A null argument would match an entry whose owner is gone, so callers refuse a null
    // owner first.
    for (auto& e : bgMusicDic)
        if (e.owner.get() == owner) return &e;
    return nullptr;
}

// Works as MusicOf does, over the effects, and its result has the same short life.
Audio3DPlayer::OwnerSFX* Audio3DPlayer::SFXOf(engine::GameObject* owner) {
    for (auto& e : sfxDic)
        if (e.owner.get() == owner) return &e;
    return nullptr;
}

std::shared_ptr<AudioAsset> Audio3DPlayer::PlayMusic(engine::GameObject* owner, const std::string& name, int channel,
                                                     bool isLoop, float volumeScale, float delay, float fadeTime,
                                                     const std::string& flag) {
    if (!sound::AllFinite("Audio3DPlayer.PlayMusic", {{"volumeScale", volumeScale}, {"delay", delay}, {"fadeTime", fadeTime}}))
        return nullptr;
    if (engine::IsNull(owner)) {
        engine::Debug::LogError("can not play 3d player, owner is null");
        return nullptr;
    }
    OwnerMusic* entry = MusicOf(owner);
    if (!entry) {
        bgMusicDic.push_back({engine::Ref<engine::GameObject>(owner), {}});
        // Taken after the append, since push_back may have moved the entries.
        entry = &bgMusicDic.back();
    }
    std::shared_ptr<AudioAsset> au;
    // Channel numbers count within one owner, so two objects can each play their own channel 1.
    if (auto it = entry->channels.find(channel); it != entry->channels.end()) {
        au = it->second;
    } else {
        au = CreateAudioAssetByPool(owner, true, AudioSourceType::Music);
        entry->channels[channel] = au;
    }
    PlayMusicControl(au, name, isLoop, volumeScale, delay, fadeTime, flag);
    return au;
}

void Audio3DPlayer::PauseMusic(engine::GameObject* owner, int channel, bool isPause, float fadeTime) {
    if (!sound::AllFinite("Audio3DPlayer.PauseMusic", {{"fadeTime", fadeTime}})) return;
    if (engine::IsNull(owner)) {
        engine::Debug::LogError("can not Pause , owner is null");
        return;
    }
    if (OwnerMusic* entry = MusicOf(owner))
        if (auto it = entry->channels.find(channel); it != entry->channels.end())
            PauseMusicControl(it->second, isPause, fadeTime);
}

void Audio3DPlayer::StopMusic(engine::GameObject* owner, int channel, float fadeTime) {
    if (!sound::AllFinite("Audio3DPlayer.StopMusic", {{"fadeTime", fadeTime}})) return;
    if (engine::IsNull(owner)) return;
    if (OwnerMusic* entry = MusicOf(owner))
        if (auto it = entry->channels.find(channel); it != entry->channels.end())
            StopMusicControl(it->second, fadeTime);
}

void Audio3DPlayer::PauseMusicAll(bool isPause, float fadeTime) {
    if (!sound::AllFinite("Audio3DPlayer.PauseMusicAll", {{"fadeTime", fadeTime}})) return;
    auto snapshot = bgMusicDic;
    for (auto& e : snapshot)
        for (auto& [channel, au] : e.channels) PauseMusicControl(au, isPause, fadeTime);
}

void Audio3DPlayer::StopMusicOneAll(engine::GameObject* owner) {
    if (engine::IsNull(owner)) return;
    OwnerMusic* entry = MusicOf(owner);
    if (!entry) return;
    // Stopping works on a copy of the owner's channels, so the loop doesn't depend on the entry
    // staying in place.
    auto channels = entry->channels;
    for (auto& [channel, au] : channels) StopMusicControl(au, 0.5f);
}

void Audio3DPlayer::StopMusicAll() {
    // Owners are gathered first, and StopMusicOneAll finds each entry anew. Entries whose owner is
    // gone are passed over.
    std::vector<engine::GameObject*> owners;
    for (auto& e : bgMusicDic)
        if (auto* o = e.owner.get()) owners.push_back(o);
    for (auto* o : owners) StopMusicOneAll(o);
}

void Audio3DPlayer::ReleaseMusic(engine::GameObject* owner) {
    if (engine::IsNull(owner)) return;
    StopMusicOneAll(owner);
    // Searched for only after the stop, which could have moved or removed the entry.
    auto it = std::find_if(bgMusicDic.begin(), bgMusicDic.end(), [&](auto& e) { return e.owner.get() == owner; });
    if (it == bgMusicDic.end()) return;
    // The channels are moved out and the entry erased before any source is destroyed, so code run
    // by the destruction no longer finds this owner listed.
    auto channels = std::move(it->channels);
    bgMusicDic.erase(it);
    for (auto& [channel, au] : channels)
        if (auto* src = au->audioSource.get()) engine::Object::DestroyImmediate(src);
}

void Audio3DPlayer::ReleaseMusicAll() {
    std::vector<engine::GameObject*> owners;
    for (auto& e : bgMusicDic)
        if (auto* o = e.owner.get()) owners.push_back(o);
    for (auto* o : owners) ReleaseMusic(o);
    // Drops what the loop passed over: entries whose owner no longer exists.
    bgMusicDic.clear();
}

std::shared_ptr<AudioAsset> Audio3DPlayer::PlaySFX(engine::GameObject* owner, const std::string& name,
                                                   float volumeScale, float delay) {
    // The last argument is the pitch: effects of this player run at pitch 1, so only the delay can
    // make this check fail.
    if (!sound::AllFinite("Audio3DPlayer.PlaySFX", {{"volumeScale", volumeScale}}) ||
        !sound::OneShotEnds("Audio3DPlayer.PlaySFX", delay, 1))
        return nullptr;
    if (engine::IsNull(owner)) {
        engine::Debug::LogError("can not play 3d player, owner is null");
        return nullptr;
    }
    OwnerSFX* entry = SFXOf(owner);
    if (!entry) {
        sfxDic.push_back({engine::Ref<engine::GameObject>(owner), {}});
        entry = &sfxDic.back();
    }
    auto au = CreateAudioAssetByPool(owner, true, AudioSourceType::SFX);
    entry->assets.push_back(au);
    PlayClip(au, name, false, volumeScale, delay, 1);
    // The entry is looked up again because PlayClip may have led to changes in sfxDic. Each new
    // effect thus also sweeps out the same owner's finished ones.
    if (OwnerSFX* again = SFXOf(owner)) ClearMoreAudioAsset(*again);
    return au;
}

void Audio3DPlayer::ClearMoreAudioAsset(OwnerSFX& entry) {
    // The owner is copied out because the reference to the entry can go stale once CheckState runs
    // callbacks; from then on the entry is reached through SFXOf.
    engine::Ref<engine::GameObject> owner = entry.owner;
    tempClearList.clear();
    auto snapshot = entry.assets;
    for (auto& au : snapshot) {
        au->CheckState();
        if (au->playState == AudioPlayState::Stop) tempClearList.push_back(au);
    }
    OwnerSFX* live = SFXOf(owner.get());
    for (auto& au : tempClearList) {
        // The source is a component on the owner, so it is destroyed here before the asset goes
        // back to the pool.
        if (auto* src = au->audioSource.get()) engine::Object::DestroyImmediate(src);
        if (live) {
            auto it = std::find(live->assets.begin(), live->assets.end(), au);
            if (it == live->assets.end()) continue;
            live->assets.erase(it);
        }
        DestroyAudioAssetByPool(au);
    }
    tempClearList.clear();
}

// Plays at a fixed point with no owner. No asset is created or listed, so the pause, release and
// volume calls of this player don't reach the sound.
void Audio3DPlayer::PlaySFX(engine::Vector3 position, const std::string& name, float volumeScale, float delay) {
    if (!sound::AllFinite("Audio3DPlayer.PlaySFX", {{"volumeScale", volumeScale}, {"x", position.x}, {"y", position.y}, {"z", position.z}}) ||
        !sound::OneShotEnds("Audio3DPlayer.PlaySFX", delay, 1))
        return;
    engine::Component* host = routineHost.get();
    GetAudioClip(name, [&](engine::AudioClip* clip) {
        if (!host) return;
        // The volume is fixed when the clip arrives, before the delay: a level of 0.5 and a scale
        // of 0.8 play at 0.4. Without a level function the level counts as 1.
        float volume = (pointSFXLevel ? pointSFXLevel() : 1.0f) * volumeScale;
        engine::Ref<engine::AudioClip> held(clip);
        // The lambda captures nothing and takes its values as parameters, because a coroutine
        // copies parameters into its frame, while captures would die with the temporary lambda at
        // the first wait.
        host->StartCoroutine([](engine::Ref<engine::AudioClip> c, engine::Vector3 at, float wait,
                                float v) -> engine::Routine {
            if (wait > 0) co_await engine::WaitForSeconds(wait);
            engine::AudioSource::PlayClipAtPoint(c.get(), at, v);
        }(held, position, delay, volume));
    });
}

void Audio3DPlayer::PauseSFXAll(bool isPause) {
    auto snapshot = sfxDic;
    for (auto& e : snapshot)
        for (auto& au : e.assets) {
            if (isPause)
                au->Pause();
            else
                au->Play(0);
        }
}

void Audio3DPlayer::ReleaseSFX(engine::GameObject* owner) {
    if (engine::IsNull(owner)) return;
    auto it = std::find_if(sfxDic.begin(), sfxDic.end(), [&](auto& e) { return e.owner.get() == owner; });
    if (it == sfxDic.end()) return;
    // Same order as in ReleaseMusic, the entry going before the sources, but with no fade or stop
    // call first.
    auto assets = std::move(it->assets);
    sfxDic.erase(it);
    for (auto& au : assets)
        if (auto* src = au->audioSource.get()) engine::Object::DestroyImmediate(src);
}

void Audio3DPlayer::ReleaseSFXAll() {
    std::vector<engine::GameObject*> owners;
    for (auto& e : sfxDic)
        if (auto* o = e.owner.get()) owners.push_back(o);
    for (auto* o : owners) ReleaseSFX(o);
    sfxDic.clear();
}

void Audio3DPlayer::ClearDestroyObjectData() {
    // Entries of destroyed owners go first, so the checks below run only for owners that were
    // alive at this point.
    std::erase_if(bgMusicDic, [](const OwnerMusic& e) { return !e.owner; });
    auto music = bgMusicDic;
    for (auto& e : music)
        for (auto& [channel, au] : e.channels) au->CheckState();

    std::erase_if(sfxDic, [](const OwnerSFX& e) { return !e.owner; });
    // Handles are kept instead of indexes or pointers, as callbacks from CheckState can reorder or
    // shrink sfxDic. Each owner's entry is looked up when its turn comes, and once more before the
    // erase.
    std::vector<engine::Ref<engine::GameObject>> owners;
    for (auto& e : sfxDic) owners.push_back(e.owner);
    for (auto& owner : owners) {
        OwnerSFX* entry = SFXOf(owner.get());
        if (!entry) continue;
        auto assets = entry->assets;
        for (auto& au : assets) {
            au->CheckState();
            if (au->playState != AudioPlayState::Stop) continue;
            if (OwnerSFX* live = SFXOf(owner.get())) {
                auto it = std::find(live->assets.begin(), live->assets.end(), au);
                if (it != live->assets.end()) live->assets.erase(it);
            }
            DestroyAudioAssetByPool(au);
            // The break also ends the checks: effects listed after the removed one wait for a
            // later call.
            break;  // one per owner per frame
        }
    }
}

void Audio3DPlayer::SetMusicVolume(float level) {
    AudioPlayerBase::SetMusicVolume(level);
    for (auto& e : bgMusicDic)
        for (auto& [channel, au] : e.channels) au->SetTotleVolume(level);
}

void Audio3DPlayer::SetSFXVolume(float level) {
    AudioPlayerBase::SetSFXVolume(level);
    for (auto& e : sfxDic)
        for (auto& au : e.assets) au->SetTotleVolume(level);
}
