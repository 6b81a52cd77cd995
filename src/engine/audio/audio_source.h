// A sound source on a scene object: clip, volume, pitch, loop, play position and state, advanced once
// per frame in the player's Audio phase by the unscaled frame time times its pitch. While a source is
// enabled its play state sits in a dense array beside the other enabled sources', so the advance is
// one pass over contiguous records. Nothing is heard; what a source does is state only, and one-shot
// sounds at a point are recorded.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/asset.h"
#include "engine/component.h"
#include "engine/math.h"

namespace engine {

class AudioSource : public Component {
public:
    // The audio clip. Main thread only, like every use of a source; so a handle that has not expired
    // is live.
    Asset* clip() const {
        const PlayState& st = S();
        return st.ClipLive() ? st.clip.raw() : nullptr;
    }
    // Any asset with a registered "length" (an audio clip); the length is read once, here.
    void set_clip(Asset* c);
    float clipLength() const { return clip() ? S().length : 0; }
    float volume() const { return S().volume; }
    // NaN reads as 0.
    void set_volume(float v) { S().SetVolume(v); }
    float pitch() const { return S().pitch; }
    // A non-finite pitch is refused with a warning (the pitch stays as it was).
    void set_pitch(float p);
    bool loop() const { return S().loop; }
    void set_loop(bool l) { S().loop = l; }
    // Seconds into the clip.
    float time() const { return S().time; }
    void set_time(float t);
    float spatialBlend() const { return spatialBlend_; }
    void set_spatialBlend(float b) { spatialBlend_ = b < 0 ? 0 : b > 1 ? 1 : b; }
    // Playing includes the wait of a delayed start.
    bool isPlaying() const { return S().playing; }

    void Play();
    void PlayDelayed(float delay);
    // Keeps the position.
    void Pause();
    void UnPause();
    // Back to the clip's beginning.
    void Stop();

    struct PointPlay {
        Ref<Asset> clip;
        Vector3 position;
        float volume;
    };
    static void PlayClipAtPoint(Asset* clip, Vector3 position, float volume = 1);
    static std::vector<PointPlay>& PlayedAtPoint();

    // Advances every enabled, started source by `dt` seconds of unscaled time.
    static void StepAll(float dt);

    ~AudioSource() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

    // What the per-frame advance reads and writes, kept together.
    struct PlayState {
        Ref<Asset> clip;  // assigned through SetClip only
        float length = 0, volume = 1, pitch = 1, time = 0, delay = 0;
        bool loop = false, playing = false, paused = false;
        bool started = false;  // the component has started (which it never undoes)
        // NaN reads as 0.
        void SetVolume(float v) { volume = v > 0 ? (v < 1 ? v : 1) : 0; }
        void Stop() {
            playing = paused = false;
            time = delay = 0;
        }
        void SetClip(Asset* c) {
            clip = Ref<Asset>(c);
            clipSeen_ = UINT64_MAX;
            if (c) c->WatchEnd();
        }
        // The clip's liveness is looked at again only after some watched asset has ended.
        bool ClipLive() const { return clipSeen_ == Asset::WatchedEnds() ? clipLive_ : RecheckClip(); }
        void Step(float dt);

    private:
        bool RecheckClip() const {
            const std::uint64_t ends = Asset::WatchedEnds();
            Asset* c = clip.raw();
            clipLive_ = c && !clip.weak().expired() && !c->IsDestroyed();
            clipSeen_ = ends;
            return clipLive_;
        }
        mutable std::uint64_t clipSeen_ = UINT64_MAX;  // WatchedEnds() when clipLive_ was found
        mutable bool clipLive_ = false;
    };
    // Every play field at once, for callers that read several; valid until a source is enabled.
    const PlayState& state() const { return S(); }
    PlayState& state() { return S(); }

    // Names one enabling of a source: it reaches the play state without going through the source,
    // and reads as none once the source is disabled or destroyed (a later enabling has a new one).
    struct Handle {
        std::uint32_t slot = UINT32_MAX, generation = 0;
    };
    // None while the source is not enabled.
    Handle handle() const {
        if (liveIndex_ < 0) return {};
        std::uint32_t slot = listed_->slotOf[static_cast<size_t>(liveIndex_)];
        return {slot, listed_->slots[slot].generation};
    }
    // Changes whenever a source is enabled or leaves the list (play states may move then), never to
    // 0: a play state found while it holds this value stays where it is until it changes.
    static std::uint64_t Epoch() { return epoch_; }
    // The play state of the enabled source behind `h`, or null. Valid until a source is enabled.
    static PlayState* StateOf(Handle h) {
        if (!listed_ || h.slot >= listed_->slots.size()) return nullptr;
        const Slot& s = listed_->slots[h.slot];
        return s.generation == h.generation && s.index >= 0 ? &listed_->states[static_cast<size_t>(s.index)] : nullptr;
    }

private:
    struct Slot {
        std::uint32_t generation = 1;
        int index = -1;  // in the enabled list, or -1 while free
    };
    // The enabled sources, their play states and their handles' slots, at the same index; slots
    // are reused, each reuse under a new generation.
    struct Live {
        std::vector<AudioSource*> sources;
        std::vector<PlayState> states;
        std::vector<std::uint32_t> slotOf;
        std::vector<Slot> slots;
        std::vector<std::uint32_t> freeSlots;
    };
    // Beside the list rather than in it: the per-frame paths read it for every source.
    static inline std::uint64_t epoch_ = 2;
    // Made on the first listing and never freed: players destroyed during static destruction still
    // unlist their sources. Constant-initialized, so reading it costs no guard.
    static inline Live* listed_ = nullptr;
    PlayState& S() { return liveIndex_ < 0 ? own_ : listed_->states[static_cast<size_t>(liveIndex_)]; }
    const PlayState& S() const {
        return liveIndex_ < 0 ? own_ : listed_->states[static_cast<size_t>(liveIndex_)];
    }
    void Unlist();

    PlayState own_;  // the play state while not listed
    float spatialBlend_ = 0;
    int liveIndex_ = -1;  // in the enabled list, or -1
};

}  // namespace engine
