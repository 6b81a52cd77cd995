// The video player: plays a clip (a video clip asset, or the file a URL names) decoded with FFmpeg.
// While it plays its time advances with the game's frames, the frame due at that time reaches its
// texture (the target texture when one is set, scaled to its size; else a texture of its own at the
// clip's size) and, at the clip's real length, loopPointReached is raised and a player that does not
// loop stops. A clip that is absent or cannot be decoded fails the start with errorReceived. The
// static switch `failPlayback` makes every start fail, so callers' error paths can be driven.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/asset.h"
#include "engine/asset_types.h"
#include "engine/component.h"
#include "engine/delegate.h"

namespace engine {

class VideoDecoder;

// A clip: the bytes of a video file (from a bundle), or the path of one.
class VideoClip : public Asset {
public:
    VideoClip() = default;
    VideoClip(std::string name, std::string bytes);
    std::shared_ptr<const std::string> data() const { return data_; }
    std::string originalPath;

private:
    std::shared_ptr<const std::string> data_;
};

class VideoPlayer : public Component {
public:
    VideoPlayer();
    ~VideoPlayer() override;

    // A local file: a path, or "file://" and a path. Used when there is no clip.
    std::string url;
    // The clip to play; a change takes effect at the next preparation.
    Ref<Asset> clip;
    void set_clip(Asset* c) { clip = Ref<Asset>(c); }
    bool isLooping = false;
    bool playOnAwake = false;
    // When set, frames are drawn into it at its size.
    Ref<Texture2D> targetTexture;

    bool isPlaying() const { return playing_; }
    bool isPaused() const { return paused_; }
    bool isPrepared() const { return prepared_; }
    // Seconds into the clip.
    double time() const { return time_; }
    // The frame shown, from 0; -1 before the first.
    long frame() const { return frame_; }
    long frameCount() const;
    double length() const;
    int width() const;
    int height() const;
    // Where frames go: the target texture, else the player's own (none before it is prepared).
    Texture2D* texture() const;

    // Opens the clip and shows its first frame (prepareCompleted once). False, with errorReceived,
    // when there is nothing to play, it cannot be decoded, or starts are switched to fail.
    bool Prepare();
    // Prepares when needed, then plays from the time reached.
    bool Play();
    void Pause();
    // Stops, rewinds and forgets the preparation.
    void Stop();
    // Reports the end of the clip now: loopPointReached; a player that does not loop stops.
    void ReachLoopPoint();

    Delegate<void(VideoPlayer*)> prepareCompleted;
    Delegate<void(VideoPlayer*, std::string)> errorReceived;
    Delegate<void(VideoPlayer*)> loopPointReached;

    static inline bool failPlayback = false;

    void Start() override;
    void Update() override;

private:
    bool Fail(const std::string& message);
    bool ShowFrame();
    void Close();

    Ref<Asset> opened_;  // the clip the decoder holds
    std::shared_ptr<Texture2D> ownTexture_;
    std::unique_ptr<VideoDecoder> decoder_;
    double time_ = 0;
    long frame_ = -1;
    bool playing_ = false;
    bool paused_ = false;
    bool prepared_ = false;
};

}  // namespace engine
