// The video player: keeps play state and raises its events; no picture or sound is decoded. The
// static switch `failPlayback` makes every start fail, so callers' error paths can be driven.
#pragma once

#include <string>

#include "engine/asset.h"
#include "engine/component.h"
#include "engine/delegate.h"

namespace engine {

class VideoClip : public Asset {};

class VideoPlayer : public Component {
public:
    std::string url;
    Asset* clip() const { return clip_.get(); }
    void set_clip(Asset* c) { clip_ = Ref<Asset>(c); }
    bool isLooping = false;
    bool playOnAwake = false;

    bool isPlaying() const { return playing_; }
    bool isPaused() const { return paused_; }
    bool isPrepared() const { return prepared_; }

    // Prepares when needed (prepareCompleted once), then plays. False, with errorReceived, when there
    // is nothing to play or starts are switched to fail.
    bool Play();
    bool Prepare();
    void Pause();
    // Stops and forgets the preparation.
    void Stop();
    // Reports the end of the video: loopPointReached; a player that does not loop stops.
    void ReachLoopPoint();

    Delegate<void(VideoPlayer*)> prepareCompleted;
    Delegate<void(VideoPlayer*, std::string)> errorReceived;
    Delegate<void(VideoPlayer*)> loopPointReached;

    static inline bool failPlayback = false;

private:
    bool Fail(const std::string& message);
    Ref<Asset> clip_;
    bool playing_ = false;
    bool paused_ = false;
    bool prepared_ = false;
};

}  // namespace engine
