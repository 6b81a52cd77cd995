/*
 * Plays video clips and local files into a texture. Prepare opens a decoder and shows the first
 * frame; Update then advances time_ and has ShowFrame copy the frame for that time into the
 * texture. At the end ReachLoopPoint either rewinds or stops and raises its event. Failures go
 * through Fail, which closes the decoder before it reports, so code after a failed call must not
 * count on decoder_.
 */
#include "engine/video/video_player.h"

#include <cmath>
#include <vector>

#include "engine/asset_hooks.h"
#include "engine/log.h"
#include "engine/player.h"
#include "engine/type_registry.h"
#include "engine/video/video_decoder.h"

namespace engine {

ENGINE_REGISTER_TYPE(VideoClip, "VideoClip") {
    type.Base<Asset>()
        .Field("originalPath", &VideoClip::originalPath)
        .Property("length", [](VideoClip* c) {
            // Each read opens the clip afresh and scans its packets, so scripts should keep the
            // value rather than ask every frame. A clip that cannot be opened gives 0.
            VideoDecoder d;
            std::string error;
            bool ok = c->data() ? d.OpenMemory(c->data(), error) : d.OpenFile(c->originalPath, error);
            return ok ? d.length() : 0.0;
        });
}

ENGINE_REGISTER_TYPE(VideoPlayer, "VideoPlayer") {
    type.Base<Component>()
        .Field("clip", &VideoPlayer::clip)
        .Field("targetTexture", &VideoPlayer::targetTexture)
        .Field("url", &VideoPlayer::url)
        .Field("isLooping", &VideoPlayer::isLooping)
        .Field("playOnAwake", &VideoPlayer::playOnAwake)
        .Field("prepareCompleted", &VideoPlayer::prepareCompleted)
        .Field("errorReceived", &VideoPlayer::errorReceived)
        .Field("loopPointReached", &VideoPlayer::loopPointReached)
        .StaticField("failPlayback", &VideoPlayer::failPlayback)
        .Property("isPlaying", &VideoPlayer::isPlaying)
        .Property("isPaused", &VideoPlayer::isPaused)
        .Property("isPrepared", &VideoPlayer::isPrepared)
        .Property("time", &VideoPlayer::time)
        .Property("frame", [](VideoPlayer* v) { return static_cast<double>(v->frame()); })
        .Property("frameCount", [](VideoPlayer* v) { return static_cast<double>(v->frameCount()); })
        .Property("length", &VideoPlayer::length)
        .Property("width", &VideoPlayer::width)
        .Property("height", &VideoPlayer::height)
        .Property("texture", &VideoPlayer::texture)
        .Method("Play", &VideoPlayer::Play)
        .Method("Prepare", &VideoPlayer::Prepare)
        .Method("Pause", &VideoPlayer::Pause)
        .Method("Stop", &VideoPlayer::Stop);
}

namespace {

// A bundle's video clip is the file's bytes.
const bool registered = [] {
    AssetKind kind;
    kind.load = [](const std::string& name, std::string data, const std::string&) -> std::shared_ptr<Asset> {
        return std::make_shared<VideoClip>(name, std::move(data));
    };
    RegisterAssetKind("VideoClip", std::move(kind));
    return true;
}();

}  // namespace

// The bytes are moved into a shared constant string, which a decoder can hold on to without
// copying the video.
VideoClip::VideoClip(std::string name, std::string bytes) : data_(std::make_shared<const std::string>(std::move(bytes))) {
    set_name(std::move(name));
}

VideoPlayer::VideoPlayer() = default;
VideoPlayer::~VideoPlayer() = default;

long VideoPlayer::frameCount() const { return decoder_ ? decoder_->frameCount() : 0; }
double VideoPlayer::length() const { return decoder_ ? decoder_->length() : 0; }
int VideoPlayer::width() const { return decoder_ ? decoder_->width() : 0; }
int VideoPlayer::height() const { return decoder_ ? decoder_->height() : 0; }

Texture2D* VideoPlayer::texture() const {
    if (Texture2D* t = targetTexture.get()) return t;
    return ownTexture_.get();
}

// Closes first, so handlers see a stopped player and may call Play again.
bool VideoPlayer::Fail(const std::string& message) {
    Close();
    Debug::LogError("VideoPlayer \"" + name() + "\": " + message);
    auto handlers = errorReceived;
    if (handlers) Player::Guarded([&] { handlers(this, message); });
    return false;
}

// Keeps ownTexture_, so the last picture stays available and a later clip of the same size reuses
// the texture. A frame_ of -1 means none shown yet and makes the next ShowFrame write its pixels.
void VideoPlayer::Close() {
    playing_ = paused_ = prepared_ = false;
    decoder_.reset();
    time_ = 0;
    frame_ = -1;
}

bool VideoPlayer::Prepare() {
    if (failPlayback) return Fail("playback failed");
    // A clip changed or gone since the preparation is opened anew.
    if (prepared_ && opened_.get() == clip.get() && (clip.get() || !url.empty())) return true;
    if (prepared_) Close();
    auto decoder = std::make_unique<VideoDecoder>();
    std::string error;
    if (auto* c = dynamic_cast<VideoClip*>(clip.get())) {
        bool ok = c->data() ? decoder->OpenMemory(c->data(), error) : decoder->OpenFile(c->originalPath, error);
        if (!ok) return Fail("the clip \"" + c->name() + "\" cannot be played: " + error);
    } else if (!clip.IsNull()) {
        return Fail("the clip is not a video clip");
    } else if (!url.empty()) {
        std::string path = url.rfind("file://", 0) == 0 ? url.substr(7) : url;
        if (path.find("://") != std::string::npos) return Fail("only local files can be played: " + url);
        if (!decoder->OpenFile(path, error)) return Fail("\"" + url + "\" cannot be played: " + error);
    } else {
        return Fail("no clip or url to play");
    }
    // Handed over only once the source has opened; until then a failure just discards the local
    // decoder.
    decoder_ = std::move(decoder);
    opened_ = clip;
    time_ = 0;
    frame_ = -1;
    // Without a target the player draws into a texture of the clip's own size, replaced only when
    // that size changes.
    if (!targetTexture.get()) {
        if (!ownTexture_ || ownTexture_->width() != decoder_->width() || ownTexture_->height() != decoder_->height())
            ownTexture_ = std::make_shared<Texture2D>(name() + " video", decoder_->width(), decoder_->height());
    }
    // Puts the first picture up before prepareCompleted is raised. On failure Fail has already
    // closed the player and reported, so prepared_ must not be set.
    if (!ShowFrame()) return false;
    prepared_ = true;
    auto handlers = prepareCompleted;
    if (handlers) Player::Guarded([&] { handlers(this); });
    return true;
}

// Uses the texture's size, so the decoder scales the picture to fit. With no decoder or texture
// there is nothing to do, which counts as success.
bool VideoPlayer::ShowFrame() {
    Texture2D* target = texture();
    if (!decoder_ || !target) return true;
    std::vector<std::uint8_t> rgba;
    std::string error;
    long index = frame_;
    if (!decoder_->FrameAt(time_, target->width(), target->height(), rgba, index, error))
        return Fail("decoding stopped: " + error);
    // Several updates often fall within one video frame; the texture is written only when the
    // frame changes.
    if (index != frame_) target->SetPixels32(std::move(rgba));
    frame_ = index;
    return true;
}

// After Pause, Prepare returns early and time_ is kept, so playback resumes where it was. After
// Stop the clip is opened again from the beginning.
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

void VideoPlayer::Stop() { Close(); }

void VideoPlayer::ReachLoopPoint() {
    if (!playing_) return;
    if (isLooping) {
        std::string error;
        time_ = 0;
        // The decoder cannot step back, so it is rewound along with the clock; resetting frame_
        // makes the first picture be written again, even in a one-frame clip.
        frame_ = -1;
        if (decoder_ && !decoder_->Rewind(error)) {
            Fail(error);
            return;
        }
        if (!ShowFrame()) return;
    } else {
        playing_ = false;
    }
    auto handlers = loopPointReached;
    if (handlers) Player::Guarded([&] { handlers(this); });
}

void VideoPlayer::Start() {
    // Skipped when playback has already been started by a call to Play.
    if (playOnAwake && !playing_) Play();
}

void VideoPlayer::Update() {
    if (!playing_ || !decoder_) return;
    float dt = Time::deltaTime();
    // Keeps NaN and infinity out of time_ and ignores updates in which no time passes.
    if (!std::isfinite(dt) || dt <= 0) return;
    time_ += dt;
    double length = decoder_->length();
    if (time_ >= length) {
        double over = time_ - length;
        // Held at the end so that the last frame is shown before the loop or the stop.
        time_ = length;
        if (!ShowFrame()) return;
        ReachLoopPoint();
        // A loop carries on with the time past the end (less than one more length).
        if (playing_ && isLooping && length > 0) {
            time_ = std::fmod(over, length);
            ShowFrame();
        }
        return;
    }
    ShowFrame();
}

}  // namespace engine
