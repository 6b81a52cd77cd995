#include "engine/audio/audio_source.h"

#include <cmath>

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

void AudioSource::Play() { PlayDelayed(0); }

void AudioSource::PlayDelayed(float delay) {
    if (!clip_) return;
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

void AudioSource::Update() {
    if (!playing_) return;
    if (!clip()) {
        Stop();
        return;
    }
    float dt = Time::unscaledDeltaTime();
    if (delay_ > 0) {
        // The rest of a frame that ends the wait already plays.
        delay_ -= dt;
        if (delay_ > 0) return;
        dt = -delay_;
        delay_ = 0;
    }
    time_ += dt * pitch_;
    float length = clipLength_;
    if (time_ >= length) {
        if (loop_ && length > 0)
            time_ = std::fmod(time_, length);
        else
            Stop();
    }
}

}  // namespace engine
