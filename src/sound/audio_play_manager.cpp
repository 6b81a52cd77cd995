/*
 * A static front for one 2D and one 3D player, adding the configuration, the volume settings and
 * the stop events. Init creates the manager object and both players; before that, calls to play,
 * pause or stop do nothing. Load fetches the configuration and FillGroups turns it into tables,
 * which the 2D play calls consult by name before passing their values on. In the other direction,
 * the players report stops through RaiseAssetStop, which passes them to the script hooks and, for
 * music, to the listeners. Update does the players' cleanup and fades each frame.
 */
#include "sound/audio_play_manager.h"

#include "sound/audio_values.h"

#include "engine/log.h"
#include "engine/player.h"
#include "resources/resources_manager.h"

namespace {

// A function-local static is built on first use, so the list exists even for a caller that runs
// during static initialisation.
services::CallBack<std::string, int, std::string>& MusicStopListeners() {
    static services::CallBack<std::string, int, std::string> listeners;
    return listeners;
}

// Remembers which manager object is the current one; Init replaces it and Update compares against
// it.
engine::Ref<engine::GameObject>& ManagerObject() {
    static engine::Ref<engine::GameObject> obj;
    return obj;
}

using sound::Clamp01;

}  // namespace

void AudioPlayManager::AddMusicStopListener(const services::CallBack<std::string, int, std::string>& listener) {
    MusicStopListeners() += listener;
}

// Pass the same callback that was added; RandomLoopMusicData keeps its own in a member for this
// call.
void AudioPlayManager::RemoveMusicStopListener(const services::CallBack<std::string, int, std::string>& listener) {
    MusicStopListeners() -= listener;
}

void AudioPlayManager::RaiseMusicStop(const std::string& name, int channel, const std::string& flag) {
    // The hook is copied before the call, so a script that assigns another hook from inside it
    // does not destroy the function being run. It runs ahead of the listeners, so it sees the stop
    // before the loop runners do.
    if (auto hook = OnMusicStopCallBack) engine::Player::Guarded([&] { hook(name, channel, flag); });
    // Each listener alone, so one that throws does not silence the others.
    for (auto& one : MusicStopListeners().GetInvocationList())
        engine::Player::Guarded([&] { one(name, channel, flag); });
}

// Goes to the hook alone. The listeners are not told, so a loop runner picks its next track after
// the real stop and not at this earlier event.
void AudioPlayManager::RaiseMusicPreStop(const std::string& name, int channel, const std::string& flag) {
    if (auto hook = OnMusicPreStopCallBack) engine::Player::Guarded([&] { hook(name, channel, flag); });
}

void AudioPlayManager::RaiseSFXStop(const std::string& name, const std::string& flag) {
    if (auto hook = OnSFXStopCallBack) engine::Player::Guarded([&] { hook(name, flag); });
}

void AudioPlayManager::RaiseAssetStop(sound::AudioStopEvent event, const std::string& name, int channel,
                                      const std::string& flag) {
    // One function with one signature serves as the callback for both players and for unowned
    // assets, and this switch sorts the events out again. Effects have no channel, so it is
    // dropped for them.
    switch (event) {
    case sound::AudioStopEvent::SFXStop: RaiseSFXStop(name, flag); return;
    case sound::AudioStopEvent::MusicPreStop: RaiseMusicPreStop(name, channel, flag); return;
    case sound::AudioStopEvent::MusicStop: RaiseMusicStop(name, channel, flag); return;
    }
}

namespace {
// Assets a script makes report to the facade too.
const bool g_unownedAssetsReportHere = [] {
    // The constant exists so that this assignment runs during static initialisation, without
    // waiting for Init.
    AudioAsset::unownedStopped = &AudioPlayManager::RaiseAssetStop;
    return true;
}();
}  // namespace

AudioPlayManager* AudioPlayManager::Init() {
    // Init may be called again: the old object is destroyed at once, before its successor is
    // created, and fresh players replace the old ones below. The tables and volume settings are
    // static and keep their values.
    if (engine::GameObject* old = ManagerObject().get()) engine::Object::DestroyImmediate(old);
    engine::GameObject* obj = engine::GameObject::Create("[AudioManager]");
    engine::DontDestroyOnLoad(obj);
    ManagerObject() = engine::Ref<engine::GameObject>(obj);
    auto* manager = obj->AddComponent<AudioPlayManager>();
    a2DPlayer = std::make_shared<Audio2DPlayer>(manager);
    a3DPlayer = std::make_shared<Audio3DPlayer>(manager);
    for (AudioPlayerBase* player : {static_cast<AudioPlayerBase*>(a2DPlayer.get()), static_cast<AudioPlayerBase*>(a3DPlayer.get())}) {
        player->assetStopped = &AudioPlayManager::RaiseAssetStop;
        // Computed at each call and not stored, so a later volume change is picked up: a
        // totleVolume of 0.5 and an sfxVolume of 0.8 give 0.4.
        player->pointSFXLevel = [] { return totleVolume * sfxVolume; };
    }
    return manager;
}

void AudioPlayManager::Load() {
    auto* resources = EngineBridge::Resource::ResourcesManager::Instance().get();
    if (!resources) {
        engine::Debug::LogError(std::string("AudioPlayManager.Load: no resource manager to load \"") + ConfigName + "\"");
        return;
    }
    // The tables are filled inside the callback, so they keep their earlier contents until it
    // runs. Code that plays groups by name has to wait for that.
    resources->LoadAsset(ConfigName, engine::TypeOf<engine::TextAsset>(),
                         EngineBridge::Resource::AssetCallBack([](std::shared_ptr<EngineBridge::Resource::ResourceRef> ref) {
                             auto* text = ref ? dynamic_cast<engine::TextAsset*>(ref->Asset()) : nullptr;
                             // Covers both a failed load and an asset of another type. It throws
                             // before FillGroups is reached, so the tables stay as they were.
                             if (!text) throw std::runtime_error(std::string("AudioPlayManager: \"") + ConfigName + "\" is not a text asset");
                             FillGroups(text->text());
                         }));
}

void AudioPlayManager::FillGroups(const std::string& text) {
    auto groups = sound::ParseAudioGroups(text);  // throws before anything changes
    // Everything is replaced, not added to. A group that is playing survives the clearing, because
    // AudioGroupSystem holds its own shared pointer to it.
    audioGroupDataDic.clear();
    fixedMusicDatas.clear();
    fixedSFXDatas.clear();
    // The name tables of every group are merged; a later entry wins.
    for (auto& g : groups) {
        // A row that could never play (or never end) is dropped here, once, not at every play.
        std::erase_if(g->fixedSFXDatas, [](const std::shared_ptr<SFXPlayData>& s) {
            // The values are tested as float, the type in which they are played: 1e39 is finite as
            // a double but not as a float. The filter runs before the tables are filled, so a
            // dropped row is missing from both the group and the name table.
            return !sound::AllFinite(("AudioGroupConfig: the sound effect \"" + s->name + "\"").c_str(), {{"volume", float(s->volume)}}) ||
                   !sound::OneShotEnds(("AudioGroupConfig: the sound effect \"" + s->name + "\"").c_str(), float(s->delay), float(s->pitch));
        });
        std::erase_if(g->fixedMusicDatas, [](const std::shared_ptr<MusicPlayData>& m) {
            return !sound::AllFinite(("AudioGroupConfig: the music \"" + m->name + "\"").c_str(),
                                            {{"volume", float(m->volume)}, {"delay", float(m->delay)}, {"fadeTime", float(m->fadeTime)}});
        });
        // A repeated key replaces the whole group in the map, but the fixed entries of the earlier
        // group stay in the name tables unless a later entry has the same name.
        if (audioGroupDataDic.count(g->keyName))
            engine::Debug::LogWarning("AudioGroupConfig: the group \"" + g->keyName + "\" is repeated; the later one is used");
        audioGroupDataDic[g->keyName] = g;
        for (auto& m : g->fixedMusicDatas) {
            if (fixedMusicDatas.count(m->name))
                engine::Debug::LogWarning("AudioGroupConfig: the music \"" + m->name + "\" is repeated; the later one is used");
            // The table and the group share one record. As PlayMusic2D looks names up here, a name
            // used by two groups plays with the later entry's settings in both.
            fixedMusicDatas[m->name] = m;
        }
        for (auto& s : g->fixedSFXDatas) {
            if (fixedSFXDatas.count(s->name))
                engine::Debug::LogWarning("AudioGroupConfig: the sound effect \"" + s->name + "\" is repeated; the later one is used");
            fixedSFXDatas[s->name] = s;
        }
    }
}

void AudioPlayManager::SetTotleVolume(float v) {
    // A NaN or infinite value is refused and the old volume kept; clamping alone would not deal
    // with NaN reliably.
    if (!sound::AllFinite("AudioPlayManager.TotleVolume", {{"volume", v}})) return;
    totleVolume = Clamp01(v);
    // Sets the music volume to the value it already has, only to send the new product to the
    // players; the next line does the same for effects.
    SetMusicVolume(musicVolume);
    SetSFXVolume(sfxVolume);
}

void AudioPlayManager::SetMusicVolume(float v) {
    if (!sound::AllFinite("AudioPlayManager.MusicVolume", {{"volume", v}})) return;
    // The stored value leaves out totleVolume, which is multiplied in only on the way to the
    // players. With musicVolume 0.8, a totleVolume of 0.5 sends 0.4, and raising it back to 1
    // sends 0.8 again. Before Init the value is just stored.
    musicVolume = Clamp01(v);
    if (a2DPlayer) a2DPlayer->SetMusicVolume(musicVolume * totleVolume);
    if (a3DPlayer) a3DPlayer->SetMusicVolume(musicVolume * totleVolume);
}

// Works like SetMusicVolume, with the effect volume as the stored part of the product.
void AudioPlayManager::SetSFXVolume(float v) {
    if (!sound::AllFinite("AudioPlayManager.SFXVolume", {{"volume", v}})) return;
    sfxVolume = Clamp01(v);
    if (a2DPlayer) a2DPlayer->SetSFXVolume(sfxVolume * totleVolume);
    if (a3DPlayer) a3DPlayer->SetSFXVolume(sfxVolume * totleVolume);
}

std::shared_ptr<AudioAsset> AudioPlayManager::PlayMusic2D(std::string name, int channel, float volumeScale, bool isLoop,
                                                          float fadeTime, float delay, const std::string& flag) {
    // A configured entry wins over the caller: all five settings are replaced, and just the name
    // and the flag pass through. An entry with channel 2 therefore plays on channel 2 even if the
    // caller asked for 0.
    if (auto it = fixedMusicDatas.find(name); it != fixedMusicDatas.end()) {
        const MusicPlayData& d = *it->second;
        volumeScale = static_cast<float>(d.volume);
        channel = d.channel;
        delay = static_cast<float>(d.delay);
        fadeTime = static_cast<float>(d.fadeTime);
        isLoop = d.isLoop;
    }
    if (!a2DPlayer) return nullptr;
    // The player takes its arguments in another order, with delay before fadeTime. Both are
    // floats, so a swap would compile without complaint.
    return a2DPlayer->PlayMusic(channel, name, isLoop, volumeScale, delay, fadeTime, flag);
}

void AudioPlayManager::PlaySFX2D(std::string name, float volumeScale, float delay, float pitch, const std::string& flag) {
    // The same rule as for music: a configured effect replaces the volume, delay and pitch passed
    // in.
    if (auto it = fixedSFXDatas.find(name); it != fixedSFXDatas.end()) {
        const SFXPlayData& d = *it->second;
        volumeScale = static_cast<float>(d.volume);
        delay = static_cast<float>(d.delay);
        pitch = static_cast<float>(d.pitch);
    }
    if (a2DPlayer) a2DPlayer->PlaySFX(name, volumeScale, delay, pitch, flag);
}

void AudioPlayManager::PauseMusic2D(int channel, bool isPause, float fadeTime) {
    if (a2DPlayer) a2DPlayer->PauseMusic(channel, isPause, fadeTime);
}
void AudioPlayManager::PauseMusicAll2D(bool isPause, float fadeTime) {
    if (a2DPlayer) a2DPlayer->PauseMusicAll(isPause, fadeTime);
}
// Acts on a channel and not on a name, so it stops whatever music that channel holds, whoever
// started it.
void AudioPlayManager::StopMusic2D(int channel, float fadeTime) {
    if (a2DPlayer) a2DPlayer->StopMusic(channel, fadeTime);
}
void AudioPlayManager::StopMusicAll2D() {
    if (a2DPlayer) a2DPlayer->StopMusicAll();
}
void AudioPlayManager::PauseSFXAll2D(bool isPause) {
    if (a2DPlayer) a2DPlayer->PauseSFXAll(isPause);
}

// Unlike the 2D version, this does not consult the configuration: the channel, volume and timing
// are used as passed. It returns null before Init.
std::shared_ptr<AudioAsset> AudioPlayManager::PlayMusic3D(engine::GameObject* owner, const std::string& audioName,
                                                          int channel, float volumeScale, bool isLoop, float fadeTime,
                                                          float delay, const std::string& flag) {
    if (!a3DPlayer) return nullptr;
    return a3DPlayer->PlayMusic(owner, audioName, channel, isLoop, volumeScale, delay, fadeTime, flag);
}
void AudioPlayManager::PauseMusic3D(engine::GameObject* owner, int channel, bool isPause, float fadeTime) {
    if (a3DPlayer) a3DPlayer->PauseMusic(owner, channel, isPause, fadeTime);
}
void AudioPlayManager::PauseMusicAll3D(bool isPause, float fadeTime) {
    if (a3DPlayer) a3DPlayer->PauseMusicAll(isPause, fadeTime);
}
void AudioPlayManager::StopMusic3D(engine::GameObject* owner, int channel, float fadeTime) {
    if (a3DPlayer) a3DPlayer->StopMusic(owner, channel, fadeTime);
}
void AudioPlayManager::StopMusicOneAll3D(engine::GameObject* owner) {
    if (a3DPlayer) a3DPlayer->StopMusicOneAll(owner);
}
void AudioPlayManager::StopMusicAll3D() {
    if (a3DPlayer) a3DPlayer->StopMusicAll();
}
void AudioPlayManager::ReleaseMusic3D(engine::GameObject* owner) {
    if (a3DPlayer) a3DPlayer->ReleaseMusic(owner);
}
void AudioPlayManager::ReleaseMusicAll3D() {
    if (a3DPlayer) a3DPlayer->ReleaseMusicAll();
}
// Here delay comes before volumeScale, while the player takes them the other way round; both are
// floats, so mind the order when changing either call.
void AudioPlayManager::PlaySFX3D(engine::GameObject* owner, const std::string& name, float delay, float volumeScale) {
    if (a3DPlayer) a3DPlayer->PlaySFX(owner, name, volumeScale, delay);
}
// Overload for a point in space: it needs no owner object, and the same swap of delay and volume
// applies.
void AudioPlayManager::PlaySFX3D(engine::Vector3 position, const std::string& name, float delay, float volumeScale) {
    if (a3DPlayer) a3DPlayer->PlaySFX(position, name, volumeScale, delay);
}
void AudioPlayManager::PauseSFXAll3D(bool isPause) {
    if (a3DPlayer) a3DPlayer->PauseSFXAll(isPause);
}
void AudioPlayManager::ReleaseSFX3D(engine::GameObject* owner) {
    if (a3DPlayer) a3DPlayer->ReleaseSFX(owner);
}
void AudioPlayManager::ReleaseSFXAll3D() {
    if (a3DPlayer) a3DPlayer->ReleaseSFXAll();
}

void AudioPlayManager::Update() {
    if (ManagerObject().get() != gameObject()) return;  // a manager replaced by a later Init
    // The 3D player drops its data for destroyed objects before its fades are advanced at the end
    // of this method.
    if (auto p = a3DPlayer) p->ClearDestroyObjectData();
    // The local copy keeps the player alive until the block ends, even if something called from
    // here runs Init and replaces it. The 3D player is read anew below, so its fade step goes to
    // the current one.
    if (auto p = a2DPlayer) {
        p->ClearMoreAudioAsset();
        p->UpdateFade();
    }
    if (auto p = a3DPlayer) p->UpdateFade();
}
