/*
 * Keeps the play state of sound sources and moves it forward with time. Enabling a source moves
 * its state into arrays shared by the enabled sources, and Unlist moves it back, while S() finds
 * it in either place for the setters and play controls. The first enabling under a current player
 * hooks StepAll into that player's Audio phase, and StepAll then calls Step on the states that are
 * playing and whose component has started.
 */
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
// Owned by the Audio phase hook: expires with the player that runs it.
std::weak_ptr<int>& Hook() {
    static auto* hook = new std::weak_ptr<int>;
    return *hook;
}
}  // namespace

AudioSource::~AudioSource() { Unlist(); }

void AudioSource::OnEnable() {
    // Already listed sources skip this, so enabling twice does not add a second entry.
    if (liveIndex_ < 0) {
        if (!listed_) listed_ = new Live;
        Live& live = *listed_;
        std::uint32_t slot;
        if (!live.freeSlots.empty()) {
            slot = live.freeSlots.back();
            live.freeSlots.pop_back();
        } else {
            slot = static_cast<std::uint32_t>(live.slots.size());
            live.slots.emplace_back();
        }
        liveIndex_ = static_cast<int>(live.sources.size());
        live.slots[slot].index = liveIndex_;
        live.sources.push_back(this);
        live.states.push_back(std::move(own_));
        live.slotOf.push_back(slot);
        // The push above may have moved the whole states array, so pointers found under the old
        // epoch must be looked up again.
        ++epoch_;
    }
    // The hook's closure holds the lasting reference to the token, so Hook() expires when the
    // closure is destroyed, and the next enabling can register again. Without this check each
    // enabling would add a hook and time would advance several times a frame. If the hook is not
    // accepted, Hook() stays expired and a later enabling retries.
    if (Hook().expired())
        if (Player* p = Player::Current()) {
            auto token = std::make_shared<int>(0);
            if (p->AddPhaseHook(Phase::Audio, [token] { StepAll(Time::unscaledDeltaTime()); })) Hook() = token;
        }
}

void AudioSource::OnDisable() { Unlist(); }
void AudioSource::OnDestroy() { Unlist(); }

// Removes by moving the last entry into the gap, so the arrays stay dense but their order changes.
// With A, B, C listed, removing A puts C at index 0 and updates both C's liveIndex_ and its slot.
// The source's own state must be taken out before it is overwritten. Disabling, destroying and the
// destructor all come here; calls after the first do nothing.
void AudioSource::Unlist() {
    if (liveIndex_ < 0) return;
    Live& live = *listed_;
    ++epoch_;
    const auto at = static_cast<size_t>(liveIndex_);
    Slot& mine = live.slots[live.slotOf[at]];
    ++mine.generation;  // the handles of this enabling read as none from now on
    mine.index = -1;
    live.freeSlots.push_back(live.slotOf[at]);
    own_ = std::move(live.states[at]);
    if (at + 1 != live.sources.size()) {
        live.states[at] = std::move(live.states.back());
        live.sources[at] = live.sources.back();
        live.slotOf[at] = live.slotOf.back();
        live.sources[at]->liveIndex_ = liveIndex_;
        live.slots[live.slotOf[at]].index = liveIndex_;
    }
    live.states.pop_back();
    live.sources.pop_back();
    live.slotOf.pop_back();
    liveIndex_ = -1;
}

void AudioSource::StepAll(float dt) {
    // Stepping calls nothing that could enable, disable or destroy a source.
    if (!listed_) return;
    Live& live = *listed_;
    PlayState* states = live.states.data();
    for (size_t i = 0, n = live.states.size(); i < n; ++i) {
        PlayState& st = states[i];
        if (!st.playing) continue;
        // Play may come before the component has started; the state then waits here without
        // advancing. The flag is copied once, so later frames need not visit the source object.
        if (!st.started) {
            if (!live.sources[i]->started()) continue;
            st.started = true;
        }
        st.Step(dt);
    }
}

void AudioSource::set_clip(Asset* c) {
    PlayState& st = S();
    st.SetClip(c);
    // A clip without a positive "length" stored as a double keeps length 0, and playing it stops
    // at the first step past any delay, even when looping. Position and playing state are not
    // reset by a new clip.
    st.length = 0;
    if (!c || !c->GetTypeInfo()) return;
    if (const PropertyInfo* p = c->GetTypeInfo()->FindProperty("length"); p && p->get) {
        Variant v = p->get(c);
        if (auto* d = std::get_if<double>(&v)) st.length = *d > 0 ? static_cast<float>(*d) : 0;
    }
}

void AudioSource::set_time(float t) {
    float length = clipLength();
    // Written as !(t > 0) so that NaN also becomes 0. With a 10 second clip, -1 gives 0 and 12
    // gives 10; without a live clip the length is 0 and so is the result.
    S().time = !(t > 0) ? 0 : (t > length ? length : t);
}

void AudioSource::set_pitch(float p) {
    // A NaN pitch would turn the time into NaN, for which both end tests in Step are false, so the
    // source would never stop.
    if (!std::isfinite(p)) {
        Debug::LogWarning("AudioSource.pitch: " + std::to_string(p) + " is not a finite number; refused");
        return;
    }
    S().pitch = p;
}

void AudioSource::Play() { PlayDelayed(0); }

void AudioSource::PlayDelayed(float delay) {
    PlayState& st = S();
    if (!st.clip) return;
    if (std::isinf(delay)) {
        Debug::LogWarning("AudioSource.PlayDelayed: an infinite delay never starts; refused");
        return;
    }
    // Negative and NaN delays become 0. The position is left alone, so Play after Pause goes on
    // from where it was.
    st.delay = delay > 0 ? delay : 0;
    st.playing = true;
    st.paused = false;
}

void AudioSource::Pause() {
    PlayState& st = S();
    if (!st.playing) return;
    st.playing = false;
    st.paused = true;
}

void AudioSource::UnPause() {
    PlayState& st = S();
    if (!st.paused) return;
    st.paused = false;
    st.playing = true;
}

void AudioSource::Stop() { S().Stop(); }

void AudioSource::PlayClipAtPoint(Asset* clip, Vector3 position, float volume) {
    if (!clip) return;
    PlayedAtPoint().push_back({Ref<Asset>(clip), position, volume});
}

std::vector<AudioSource::PointPlay>& AudioSource::PlayedAtPoint() {
    static std::vector<PointPlay> played;
    return played;
}

void AudioSource::PlayState::Step(float dt) {
    if (!ClipLive()) {
        Stop();
        return;
    }
    if (delay > 0) {
        // The rest of a frame that ends the wait already plays.
        delay -= dt;
        // With 0.05 s of delay left and a 0.08 s frame, delay becomes -0.03 and the clip advances
        // by the remaining 0.03 s.
        if (delay > 0) return;
        dt = -delay;
        delay = 0;
    }
    time += dt * pitch;
    // Played backwards, a clip ends at its start.
    if (time < 0) {
        // fmod keeps the sign of the time: at length 10, a time of -12 gives -2 and wraps to 8.
        if (loop && length > 0)
            time = length + std::fmod(time, length);
        else
            Stop();
        return;
    }
    if (time >= length) {
        // A step may pass several loops: at length 10, a time of 23 wraps to 3. Length 0 must not
        // reach fmod, which would give NaN.
        if (loop && length > 0)
            time = std::fmod(time, length);
        else
            Stop();
    }
}

}  // namespace engine
