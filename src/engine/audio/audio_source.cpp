#include "engine/audio/audio_source.h"

#include <cmath>
#include <memory>

#include "engine/log.h"
#include "engine/player.h"
#include "engine/type_registry.h"

namespace engine {

ENGINE_REGISTER_TYPE(AudioSource, "AudioSource") {
    type.Base<Component>()
        .Property("clip", &AudioSource::clip, &AudioSource::set_clip)
        .Property("volume", &AudioSource::volume, &AudioSource::set_volume)
        .Property("pitch", &AudioSource::pitch, &AudioSource::set_pitch)
        .Property("loop", &AudioSource::loop, &AudioSource::set_loop)
        .Property("time", &AudioSource::time, &AudioSource::set_time)
        .Property("spatialBlend", &AudioSource::spatialBlend, &AudioSource::set_spatialBlend)
        .Property("isPlaying", &AudioSource::isPlaying)
        .Method("Play", &AudioSource::Play)
        .Method("PlayDelayed", &AudioSource::PlayDelayed)
        .Method("Pause", &AudioSource::Pause)
        .Method("UnPause", &AudioSource::UnPause)
        .Method("Stop", &AudioSource::Stop);
}

namespace {
struct AudioWing {
    std::vector<AudioSource*> live;
    // Owned by the Audio phase hook: expires with the player that runs it.
    std::weak_ptr<int> hook;
};
// Never freed: players destroyed during static destruction still unlist their sources.
AudioWing& Wing() {
    static AudioWing* w = new AudioWing;
    return *w;
}
}  // namespace

AudioSource::~AudioSource() { Unlist(); }

void AudioSource::OnEnable() {
    AudioWing& w = Wing();
    if (liveIndex_ < 0) {
        liveIndex_ = static_cast<int>(w.live.size());
        w.live.push_back(this);
    }
    if (w.hook.expired())
        if (Player* p = Player::Current()) {
            auto token = std::make_shared<int>(0);
            if (p->AddPhaseHook(Phase::Audio, [token] { StepAll(Time::unscaledDeltaTime()); })) w.hook = token;
        }
}

void AudioSource::OnDisable() { Unlist(); }
void AudioSource::OnDestroy() { Unlist(); }

void AudioSource::Unlist() {
    if (liveIndex_ < 0) return;
    auto& live = Wing().live;
    AudioSource* last = live.back();
    live[liveIndex_] = last;
    last->liveIndex_ = liveIndex_;
    live.pop_back();
    liveIndex_ = -1;
}

void AudioSource::StepAll(float dt) {
    // Stepping calls nothing that could enable, disable or destroy a source.
    for (AudioSource* s : Wing().live)
        if (s->playing_ && s->started()) s->Step(dt);
}

void AudioSource::set_clip(Asset* c) {
    clip_ = Ref<Asset>(c);
    clipLength_ = 0;
    if (!c || !c->GetTypeInfo()) return;
    if (const PropertyInfo* p = c->GetTypeInfo()->FindProperty("length"); p && p->get) {
        Variant v = p->get(c);
        if (auto* d = std::get_if<double>(&v)) clipLength_ = *d > 0 ? static_cast<float>(*d) : 0;
    }
}

void AudioSource::set_time(float t) {
    float length = clipLength();
    time_ = !(t > 0) ? 0 : (t > length ? length : t);
}

void AudioSource::set_pitch(float p) {
    if (!std::isfinite(p)) {
        Debug::LogWarning("AudioSource.pitch: " + std::to_string(p) + " is not a finite number; refused");
        return;
    }
    pitch_ = p;
}

void AudioSource::Play() { PlayDelayed(0); }

void AudioSource::PlayDelayed(float delay) {
    if (!clip_) return;
    if (std::isinf(delay)) {
        Debug::LogWarning("AudioSource.PlayDelayed: an infinite delay never starts; refused");
        return;
    }
    delay_ = delay > 0 ? delay : 0;
    playing_ = true;
    paused_ = false;
}

void AudioSource::Pause() {
    if (!playing_) return;
    playing_ = false;
    paused_ = true;
}

void AudioSource::UnPause() {
    if (!paused_) return;
    paused_ = false;
    playing_ = true;
}

void AudioSource::Stop() {
    playing_ = paused_ = false;
    time_ = delay_ = 0;
}

void AudioSource::PlayClipAtPoint(Asset* clip, Vector3 position, float volume) {
    if (!clip) return;
    PlayedAtPoint().push_back({Ref<Asset>(clip), position, volume});
}

std::vector<AudioSource::PointPlay>& AudioSource::PlayedAtPoint() {
    static std::vector<PointPlay> played;
    return played;
}

void AudioSource::Step(float dt) {
    if (!clip()) {
        Stop();
        return;
    }
    if (delay_ > 0) {
        // The rest of a frame that ends the wait already plays.
        delay_ -= dt;
        if (delay_ > 0) return;
        dt = -delay_;
        delay_ = 0;
    }
    time_ += dt * pitch_;
    float length = clipLength_;
    // Played backwards, a clip ends at its start.
    if (time_ < 0) {
        if (loop_ && length > 0)
            time_ = length + std::fmod(time_, length);
        else
            Stop();
        return;
    }
    if (time_ >= length) {
        if (loop_ && length > 0)
            time_ = std::fmod(time_, length);
        else
            Stop();
    }
}

}  // namespace engine
