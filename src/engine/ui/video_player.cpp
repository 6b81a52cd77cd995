/*
 * Registers the clip and player types, then runs the player as three flags. Play goes through
 * Prepare, and both Prepare and Fail raise their events on the way. Nothing here advances time, so
 * the end of a video has to be reported through ReachLoopPoint.
 */
#include "engine/ui/video_player.h"

#include "engine/log.h"
#include "engine/player.h"
#include "engine/ui/setter_field.h"
#include "engine/type_registry.h"

namespace engine {

ENGINE_REGISTER_TYPE(VideoClip, "VideoClip") { type.Base<Asset>(); }
ENGINE_REGISTER_TYPE(VideoPlayer, "VideoPlayer") {
    type.Base<Component>();
    SetterObjectField<Asset>(type, "clip", &VideoPlayer::clip, &VideoPlayer::set_clip);
    type.Field("url", &VideoPlayer::url)
        .Field("isLooping", &VideoPlayer::isLooping)
        .Field("playOnAwake", &VideoPlayer::playOnAwake)
        .Field("prepareCompleted", &VideoPlayer::prepareCompleted)
        .Field("errorReceived", &VideoPlayer::errorReceived)
        .Field("loopPointReached", &VideoPlayer::loopPointReached)
        .StaticField("failPlayback", &VideoPlayer::failPlayback)
        .Property("isPlaying", &VideoPlayer::isPlaying)
        .Property("isPaused", &VideoPlayer::isPaused)
        .Property("isPrepared", &VideoPlayer::isPrepared)
        .Method("Play", &VideoPlayer::Play)
        .Method("Prepare", &VideoPlayer::Prepare)
        .Method("Pause", &VideoPlayer::Pause)
        .Method("Stop", &VideoPlayer::Stop);
}

// Clears the flags before the handlers run, so a handler that asks isPlaying gets false. The
// constant false result lets callers write `return Fail(...)`.
bool VideoPlayer::Fail(const std::string& message) {
    playing_ = paused_ = false;
    Debug::LogError("VideoPlayer \"" + name() + "\": " + message);
    auto handlers = errorReceived;
    if (handlers) Player::Guarded([&] { handlers(this, message); });
    return false;
}

bool VideoPlayer::Prepare() {
    // Tested ahead of prepared_, so the switch also stops a player that was prepared earlier.
    if (failPlayback) return Fail("playback failed");
    if (url.empty() && clip_.IsNull()) return Fail("no clip or url to play");
    if (prepared_) return true;
    // Set before the event: a handler that calls Play finds the player prepared and does not raise
    // prepareCompleted again.
    prepared_ = true;
    auto handlers = prepareCompleted;
    if (handlers) Player::Guarded([&] { handlers(this); });
    return true;
}

bool VideoPlayer::Play() {
    if (!Prepare()) return false;
    playing_ = true;
    paused_ = false;
    return true;
}

void VideoPlayer::Pause() {
    if (!playing_) return;
    playing_ = false;
    paused_ = true;
}

void VideoPlayer::Stop() { playing_ = paused_ = prepared_ = false; }

void VideoPlayer::ReachLoopPoint() {
    if (!playing_) return;
    // Cleared before the event, so a handler may call Play to start over without being undone
    // here.
    if (!isLooping) playing_ = false;
    auto handlers = loopPointReached;
    if (handlers) Player::Guarded([&] { handlers(this); });
}

}  // namespace engine
