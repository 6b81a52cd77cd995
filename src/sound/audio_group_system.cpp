/*
 * Plays configured sound through AudioPlayManager: two components start a sound when enabled, and
 * the group system plays a named group. Play starts the group's fixed music and effects at once
 * and builds one runner per loop; Update then asks each runner for its next pick while the state
 * is Playing. A music runner waits for the stop event of its last track, while an effect runner
 * waits out a random time. The current group and the play state are static, but the runners belong
 * to the component that Init creates, so loops advance only while that component is updated.
 */
#include "sound/audio_group_system.h"

#include <cmath>
#include <random>

#include "engine/log.h"
#include "engine/player.h"
#include "engine/type_registry.h"

namespace {

// One generator, seeded on first use, serves the track draws, the effect picks and the random
// waits.
std::mt19937& Rng() {
    static std::mt19937 rng(std::random_device{}());
    return rng;
}

// Gives every music runner its own number, which becomes its flag. The increment comes before the
// return, so the first runner gets 13364 and the second 15895.
int NextRunnerHash() {
    static int next = 0x2a51;
    return next += 0x9e3;
}

}  // namespace

// Runs on each enabling, so switching the object off and on plays the music again. If m_audio_path
// names a fixed music entry of the loaded configuration, PlayMusic2D uses that entry's channel,
// volume, loop, fade and delay in place of the fields set here.
void AudioAutoPlayMusic::OnEnable() {
    AudioPlayManager::PlayMusic2D(m_audio_path, channel, volumeScale, isLoop, fadeTime, delay, "");
}

// As with the music component, a fixed effect entry of the same name replaces the volume, delay
// and pitch given here.
void AudioAutoPlaySFX::OnEnable() { AudioPlayManager::PlaySFX2D(m_audio_path, volumeScale, delay, pitch, ""); }

// ----- music loop

RandomLoopMusicData::RandomLoopMusicData(std::shared_ptr<MusicRandomLoopData> config)
    : flag(std::to_string(NextRunnerHash())), configData(std::move(config)) {
    // The other methods dereference configData without a test. A null config becomes an empty one,
    // for which Excute returns null and IsRunFinished stays false.
    if (!configData) configData = std::make_shared<MusicRandomLoopData>();
    // The callback captures this, so it must leave the listener list before the runner dies; the
    // destructor sees to that through Close. It is kept in a member because removal needs the same
    // callback that was added.
    listener_ = services::CallBack<std::string, int, std::string>(
        [this](std::string name, int channel, std::string stopFlag) { OnMusicPlayComplete(name, channel, stopFlag); });
    AudioPlayManager::AddMusicStopListener(listener_);
    subscribed_ = true;
}

RandomLoopMusicData::~RandomLoopMusicData() { Close(); }

void RandomLoopMusicData::Close() {
    // Close may be called several times: Play, Update and OnDestroy call it, and the destructor
    // calls it again. Only the first call removes the listener.
    if (!subscribed_) return;
    subscribed_ = false;
    AudioPlayManager::RemoveMusicStopListener(listener_);
}

void RandomLoopMusicData::OnMusicPlayComplete(const std::string& name, int, const std::string& stopFlag) {
    // Every runner hears every music stop, so the flag handed out with the track picks out its
    // own. The name must also belong to one of its tracks; then clearing isPlaying lets the next
    // Excute choose a new track.
    if (stopFlag != flag) return;
    for (auto& track : configData->musicDatas)
        if (track && track->name == name) {
            isPlaying = false;
            return;
        }
}

bool RandomLoopMusicData::IsRunFinished() const {
    // A loopTimes of -1 means no end, and 0 is finished before the first track. With in-order
    // play, runTime counts completed passes through the list, not tracks.
    return configData->loopTimes != -1 && runTime >= configData->loopTimes;
}

std::shared_ptr<MusicPlayData> RandomLoopMusicData::Excute() {
    const auto& tracks = configData->musicDatas;
    // Null means nothing to start now: the last track has not reported its stop, or the list is
    // empty.
    if (isPlaying || tracks.empty()) return nullptr;
    const int count = static_cast<int>(tracks.size());
    int index;
    if (configData->isRandom) {
        if (count == 1) {
            index = 0;
        } else {
            // Avoids playing the same track twice in a row by drawing from one index fewer and
            // stepping over the current one. With four tracks and track 1 current, the draw is 0
            // to 2 and maps to 0, 2 or 3. Before the first track the index is -1, so all four can
            // be drawn.
            bool hasCurrent = currentPlayIndex >= 0 && currentPlayIndex < count;
            int draw = std::uniform_int_distribution<int>(0, count - (hasCurrent ? 2 : 1))(Rng());
            index = hasCurrent && draw >= currentPlayIndex ? draw + 1 : draw;
        }
    } else {
        // Starting from -1 makes the first track index 0. With three tracks and loopTimes 2 the
        // order is 0, 1, 2, 0, 1, 2; the next call raises runTime to 2 and returns null.
        index = currentPlayIndex + 1;
        if (index >= count) {
            ++runTime;
            index = 0;
            // The pass that completes the count ends the loop instead of starting another.
            if (IsRunFinished()) return nullptr;
        }
    }
    // Set before the caller starts the track, so a stop event raised during the start is not
    // overwritten afterwards. The caller has to play what it gets, as only the stop event clears
    // this flag.
    isPlaying = true;
    currentPlayIndex = index;
    return tracks[index];
}

// ----- effect loop

RandomLoopSFXData::RandomLoopSFXData(std::shared_ptr<SFXRandomLoopData> config) : configData(std::move(config)) {
    if (!configData) configData = std::make_shared<SFXRandomLoopData>();
    RandomTime();
}

void RandomLoopSFXData::RandomTime() {
    float lo = configData->delayRange.x, hi = configData->delayRange.y;
    // The distribution requires ordered bounds, so a range of 5 to 2 is drawn as 2 to 5. The
    // negated test also catches NaN, and the finite check on the next line then turns a range with
    // a NaN or infinite end into a wait of 0.
    if (!(lo <= hi)) std::swap(lo, hi);
    currentTime = std::isfinite(lo) && std::isfinite(hi) ? std::uniform_real_distribution<float>(lo, hi)(Rng()) : 0;
}

bool RandomLoopSFXData::IsRunFinished() const {
    // Here runTime counts elapsed waits, so loopTimes is the number of picks and not of passes
    // through the list; -1 again means no end.
    return configData->loopTimes != -1 && runTime >= configData->loopTimes;
}

std::shared_ptr<SFXPlayData> RandomLoopSFXData::Excute() {
    // The call that uses up the wait still returns null, and the pick comes on the next one. A
    // wait of 0.05 with frames of 0.02 leaves 0.03, 0.01 and -0.01, so the fourth call picks. With
    // a wait of 0 each call picks.
    if (currentTime > 0) {
        currentTime -= engine::Time::deltaTime();
        return nullptr;
    }
    std::shared_ptr<SFXPlayData> pick;
    const auto& list = configData->SFXDatas;
    // The empty test comes first because size() - 1 would wrap round to a huge index. An empty
    // list gives a null pick but still counts as a run, so a limited loop ends all the same.
    if (!list.empty()) pick = list[std::uniform_int_distribution<size_t>(0, list.size() - 1)(Rng())];
    ++runTime;
    engine::Debug::Log("runTime:" + std::to_string(runTime));
    RandomTime();
    return pick;
}

// ----- group system

void AudioGroupSystem::Init() {
    // Both conditions are needed: isInit can still be true when instance no longer refers to a
    // component, and then a new object is created.
    if (isInit && instance) return;
    engine::GameObject* obj = engine::GameObject::Create("[AudioGroupSystem]");
    instance = engine::Ref<AudioGroupSystem>(obj->AddComponent<AudioGroupSystem>());
    isInit = true;
}

// The flag travels with the track and comes back in its stop event, which is how a runner
// recognises its own music. PlayMusic2D looks the name up again, so a loop track that shares its
// name with a fixed music entry plays with the fixed entry's settings.
void AudioGroupSystem::PlayMusicData(const MusicPlayData& d, const std::string& flag) {
    AudioPlayManager::PlayMusic2D(d.name, d.channel, static_cast<float>(d.volume), d.isLoop,
                                  static_cast<float>(d.fadeTime), static_cast<float>(d.delay), flag);
}

void AudioGroupSystem::PlaySFXData(const SFXPlayData& d) {
    AudioPlayManager::PlaySFX2D(d.name, static_cast<float>(d.volume), static_cast<float>(d.delay),
                                static_cast<float>(d.pitch), "");
}

void AudioGroupSystem::Play(const std::string& keyName, float fadeTime) {
    Init();
    // Asking for the group that is already playing changes nothing. If that group is paused, the
    // call goes on and starts it afresh.
    if (currentAudioGroupData && currentAudioGroupData->keyName == keyName &&
        audioGroupPlayState == AudioGroupPlayState::Playing)
        return;
    // The lookup comes before any change of state, so an unknown name leaves the current group
    // playing.
    auto it = audioGroupDataDic().find(keyName);
    if (it == audioGroupDataDic().end()) {
        engine::Debug::LogWarning("AudioGroupSystem: no audio group \"" + keyName + "\"");
        return;
    }
    audioGroupPlayState = AudioGroupPlayState::Playing;
    // The local copy keeps the old group alive through the loops even if a stop callback changes
    // the current group. Its loop tracks are stopped by channel too, since any of them may be the
    // one sounding.
    if (auto old = currentAudioGroupData) {
        for (auto& m : old->fixedMusicDatas) AudioPlayManager::StopMusic2D(m->channel, fadeTime);
        for (auto& loop : old->loopMusicDatas)
            for (auto& m : loop->musicDatas) AudioPlayManager::StopMusic2D(m->channel, fadeTime);
    }
    auto group = it->second;
    currentAudioGroupData = group;
    for (auto& m : group->fixedMusicDatas) PlayMusicData(*m, "");
    for (auto& s : group->fixedSFXDatas) PlaySFXData(*s);
    AudioGroupSystem* self = instance.get();
    if (!self) return;
    self->randomLoopSFXDatas.clear();
    for (auto& loop : group->sFXRandomLoopDatas) self->randomLoopSFXDatas.push_back(std::make_shared<RandomLoopSFXData>(loop));
    // Closed explicitly and not left to the destructor: when Play is reached from Update, the
    // snapshot there still holds these runners, and they would stay subscribed until it is
    // released.
    for (auto& runner : self->randomLoopMusicDatas) runner->Close();
    self->randomLoopMusicDatas.clear();
    for (auto& loop : group->loopMusicDatas)
        self->randomLoopMusicDatas.push_back(std::make_shared<RandomLoopMusicData>(loop));
}

// The state moves only between Playing and Pause, so a system that has played nothing stays
// Stoped, though the calls to the facade are still made. Leaving Playing also halts Update, which
// freezes the countdowns of the effect runners. PauseSFXAll2D reaches all 2D effects, not just
// those of this group.
void AudioGroupSystem::Pause(bool isPause, float fadeTime) {
    if (isPause && audioGroupPlayState == AudioGroupPlayState::Playing)
        audioGroupPlayState = AudioGroupPlayState::Pause;
    else if (!isPause && audioGroupPlayState == AudioGroupPlayState::Pause)
        audioGroupPlayState = AudioGroupPlayState::Playing;
    if (auto group = currentAudioGroupData)
        for (auto& m : group->fixedMusicDatas) AudioPlayManager::PauseMusic2D(m->channel, isPause, fadeTime);
    AudioPlayManager::PauseSFXAll2D(isPause);
}

void AudioGroupSystem::Update() {
    if (audioGroupPlayState != AudioGroupPlayState::Playing) return;
    // Snapshots: playing may reach Lua, which may start another group.
    clearRandomList.clear();
    auto effects = randomLoopSFXDatas;
    for (auto& runner : effects) {
        // Tested before Excute, so a runner that has used up its count is removed without another
        // pick.
        if (runner->IsRunFinished()) {
            clearRandomList.push_back(runner);
            continue;
        }
        if (auto pick = runner->Excute()) PlaySFXData(*pick);
    }
    // Removal waits until the loop is over and works by pointer; if Play has replaced the list
    // meanwhile, there is no match and nothing is erased.
    for (auto& runner : clearRandomList) std::erase(randomLoopSFXDatas, runner);
    clearRandomList.clear();

    clearLoopMusicDatas.clear();
    auto music = randomLoopMusicDatas;
    for (auto& runner : music) {
        if (runner->IsRunFinished()) {
            clearLoopMusicDatas.push_back(runner);
            continue;
        }
        if (auto pick = runner->Excute()) PlayMusicData(*pick, runner->flag);
    }
    for (auto& runner : clearLoopMusicDatas) {
        // The snapshot still owns the runner here, so erasing it would not yet run the destructor;
        // Close ends its subscription at once.
        runner->Close();
        std::erase(randomLoopMusicDatas, runner);
    }
    clearLoopMusicDatas.clear();
}

void AudioGroupSystem::OnDestroy() {
    for (auto& runner : randomLoopMusicDatas) runner->Close();
    // A component that is not the current instance must not reset the flag of the one that
    // replaced it.
    if (instance.get() == this || !instance) isInit = false;
}

ENGINE_REGISTER_TYPE(AudioAutoPlayMusic, "AudioAutoPlayMusic") {
    type.Base<engine::Component>()
        .Field("m_audio_path", &AudioAutoPlayMusic::m_audio_path)
        .Field("channel", &AudioAutoPlayMusic::channel)
        .Field("volumeScale", &AudioAutoPlayMusic::volumeScale)
        .Field("isLoop", &AudioAutoPlayMusic::isLoop)
        .Field("fadeTime", &AudioAutoPlayMusic::fadeTime)
        .Field("delay", &AudioAutoPlayMusic::delay);
}

ENGINE_REGISTER_TYPE(AudioAutoPlaySFX, "AudioAutoPlaySFX") {
    type.Base<engine::Component>()
        .Field("m_audio_path", &AudioAutoPlaySFX::m_audio_path)
        .Field("volumeScale", &AudioAutoPlaySFX::volumeScale)
        .Field("delay", &AudioAutoPlaySFX::delay)
        .Field("pitch", &AudioAutoPlaySFX::pitch);
}

ENGINE_REGISTER_TYPE(RandomLoopMusicData, "RandomLoopMusicData") {
    // Scripts get a shared runner, and a null config is accepted because the constructor replaces
    // it with an empty one. Such a runner is stepped by whoever made it, as Update knows only
    // those in its own lists.
    type.Constructor([](std::shared_ptr<MusicRandomLoopData> c) { return std::make_shared<RandomLoopMusicData>(c); })
        .Field("flag", &RandomLoopMusicData::flag)
        .Field("runTime", &RandomLoopMusicData::runTime)
        .Field("isPlaying", &RandomLoopMusicData::isPlaying)
        .Field("currentPlayIndex", &RandomLoopMusicData::currentPlayIndex)
        .Field("configData", &RandomLoopMusicData::configData)
        .Method("Close", &RandomLoopMusicData::Close)
        .Method("OnMusicPlayComplete", &RandomLoopMusicData::OnMusicPlayComplete)
        .Method("IsRunFinished", &RandomLoopMusicData::IsRunFinished)
        .Method("Excute", &RandomLoopMusicData::Excute);
}

ENGINE_REGISTER_TYPE(RandomLoopSFXData, "RandomLoopSFXData") {
    type.Constructor([](std::shared_ptr<SFXRandomLoopData> c) { return std::make_shared<RandomLoopSFXData>(c); })
        .Field("currentTime", &RandomLoopSFXData::currentTime)
        .Field("runTime", &RandomLoopSFXData::runTime)
        .Field("configData", &RandomLoopSFXData::configData)
        .Method("RandomTime", &RandomLoopSFXData::RandomTime)
        .Method("IsRunFinished", &RandomLoopSFXData::IsRunFinished)
        .Method("Excute", &RandomLoopSFXData::Excute);
}

ENGINE_REGISTER_ENUM(AudioGroupPlayState, "AudioGroupPlayState") {
    type.Value("Playing", AudioGroupPlayState::Playing)
        .Value("Pause", AudioGroupPlayState::Pause)
        .Value("Stoped", AudioGroupPlayState::Stoped);
}

ENGINE_REGISTER_TYPE(AudioGroupSystem, "AudioGroupSystem") {
    type.Base<engine::Component>()
        .StaticProperty("ConfigName", [] { return std::string(AudioGroupSystem::ConfigName); })
        .StaticField("audioGroupDataDic", &AudioPlayManager::audioGroupDataDic)
        .StaticField("currentAudioGroupData", &AudioGroupSystem::currentAudioGroupData)
        .StaticField("audioGroupPlayState", &AudioGroupSystem::audioGroupPlayState)
        .StaticField("isInit", &AudioGroupSystem::isInit)
        .StaticField("instance", &AudioGroupSystem::instance)
        .StaticMethod("Init", [] { AudioGroupSystem::Init(); })
        .StaticMethod("Play", [](const std::string& key, float fadeTime) { AudioGroupSystem::Play(key, fadeTime); })
        .StaticMethod("PlayMusicData", [](std::shared_ptr<MusicPlayData> d, const std::string& flag) {
            // PlayMusicData takes a reference, so a null record is dropped here before it would be
            // dereferenced.
            if (d) AudioGroupSystem::PlayMusicData(*d, flag);
        })
        .StaticMethod("PlaySFXData", [](std::shared_ptr<SFXPlayData> d) {
            if (d) AudioGroupSystem::PlaySFXData(*d);
        })
        .StaticMethod("Pause", [](bool isPause, float fadeTime) { AudioGroupSystem::Pause(isPause, fadeTime); });
}
