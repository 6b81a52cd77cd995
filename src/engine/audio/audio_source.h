// A sound source on a scene object: clip, volume, pitch, loop, play position and state, advanced once
// per frame in the player's Audio phase by the unscaled frame time times its pitch (all enabled
// sources in one pass over a dense list). Nothing is heard; what a source
// does is state only, and one-shot sounds at a point are recorded.
#pragma once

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
        Asset* c = clip_.raw();
        return c && !clip_.weak().expired() && !c->IsDestroyed() ? c : nullptr;
    }
    // Any asset with a registered "length" (an audio clip); the length is read once, here.
    void set_clip(Asset* c);
    float clipLength() const { return clip() ? clipLength_ : 0; }
    float volume() const { return volume_; }
    // NaN reads as 0.
    void set_volume(float v) { volume_ = v > 0 ? (v < 1 ? v : 1) : 0; }
    float pitch() const { return pitch_; }
    // A non-finite pitch is refused with a warning (the pitch stays as it was).
    void set_pitch(float p);
    bool loop() const { return loop_; }
    void set_loop(bool l) { loop_ = l; }
    // Seconds into the clip.
    float time() const { return time_; }
    void set_time(float t);
    float spatialBlend() const { return spatialBlend_; }
    void set_spatialBlend(float b) { spatialBlend_ = b < 0 ? 0 : b > 1 ? 1 : b; }
    // Playing includes the wait of a delayed start.
    bool isPlaying() const { return playing_; }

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

private:
    void Step(float dt);
    void Unlist();

    Ref<Asset> clip_;
    float clipLength_ = 0;
    float volume_ = 1, pitch_ = 1, time_ = 0, spatialBlend_ = 0, delay_ = 0;
    bool loop_ = false, playing_ = false, paused_ = false;
    int liveIndex_ = -1;  // in the enabled list, or -1
};

}  // namespace engine
