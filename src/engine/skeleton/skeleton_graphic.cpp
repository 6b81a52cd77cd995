/*
 * Plays named animations on numbered tracks by advancing their times. Initialize binds the
 * graphic's state to its data asset and picks a skin; SetAnimation then looks names up in that
 * data and fills track entries, which Update moves on by scaled frame time. The state holds a
 * plain pointer into the data, so Update drops the state once the data is gone.
 */
#include "engine/skeleton/skeleton_graphic.h"

#include <algorithm>
#include <cmath>

#include "engine/log.h"
#include "engine/player.h"
#include "engine/shader.h"
#include "engine/type_registry.h"

namespace engine {

namespace {
// Bounds the log of a graphic that is called every frame. Calls past the limit are not logged,
// though the counters go on counting.
constexpr std::size_t kMaxRecordedCalls = 1024;
// Runs during static initialisation, so Shader::Find knows the name before any graphic asks for
// its material. The shader table is built on first use, so the order in which source files
// initialise does not matter.
const bool kShaderKnown = [] {
    Shader::Add(SkeletonGraphic::kShaderName);
    return true;
}();
}  // namespace

void to_json(Json& j, const SkeletonAnimation& a) { j = Json{{"name", a.name}, {"duration", a.duration}}; }
// A missing name throws, while a missing duration reads as 1 second. Zero is accepted and holds
// the track time at 0.
void from_json(const Json& j, SkeletonAnimation& a) {
    a.name = j.at("name").get<std::string>();
    a.duration = j.value("duration", 1.0f);
    if (!std::isfinite(a.duration) || a.duration < 0) throw std::runtime_error("animation \"" + a.name + "\" has no valid duration");
}

ENGINE_REGISTER_TYPE(SkeletonAnimation, "SkeletonAnimation") {
    type.Constructor<>().Field("name", &SkeletonAnimation::name).Field("duration", &SkeletonAnimation::duration);
}

ENGINE_REGISTER_TYPE(SkeletonDataAsset, "SkeletonDataAsset") {
    type.Base<ScriptableObject>()
        .Field("animations", &SkeletonDataAsset::animations)
        .Field("skins", &SkeletonDataAsset::skins);
}

ENGINE_REGISTER_TYPE(TrackEntry, "TrackEntry") {
    type.NoConstructor()
        .Field("trackIndex", &TrackEntry::trackIndex)
        .Field("animationName", &TrackEntry::animationName)
        .Field("loop", &TrackEntry::loop)
        .Field("trackTime", &TrackEntry::trackTime);
}

ENGINE_REGISTER_TYPE(SkeletonAnimationState, "SkeletonAnimationState") {
    type.NoConstructor().Method("SetAnimation", &SkeletonAnimationState::SetAnimation);
}

ENGINE_REGISTER_TYPE(SkeletonGraphic, "SkeletonGraphic") {
    type.Base<Component>()
        .Property("skeletonDataAsset", &SkeletonGraphic::skeletonDataAsset, &SkeletonGraphic::set_skeletonDataAsset)
        .Field("initialSkinName", &SkeletonGraphic::initialSkinName)
        .Property("timeScale", &SkeletonGraphic::timeScale, &SkeletonGraphic::set_timeScale)
        .Property("material", &SkeletonGraphic::material)
        .Method("Initialize", &SkeletonGraphic::Initialize)
        .Method("TrimRenderers", &SkeletonGraphic::TrimRenderers)
        .Method("UpdateMesh", &SkeletonGraphic::UpdateMesh);
}

const SkeletonAnimation* SkeletonDataAsset::FindAnimation(const std::string& name) const {
    for (auto& a : animations)
        if (a.name == name) return &a;
    return nullptr;
}

bool SkeletonDataAsset::HasSkin(const std::string& name) const {
    return std::find(skins.begin(), skins.end(), name) != skins.end();
}

TrackEntry* SkeletonAnimationState::SetAnimation(int trackIndex, const std::string& animationName, bool loop) {
    const SkeletonAnimation* a = data_ ? data_->FindAnimation(animationName) : nullptr;
    if (trackIndex < 0 || !a) {
        Debug::LogError("SetAnimation: " + (trackIndex < 0 ? "track " + std::to_string(trackIndex) + " is negative"
                                                           : "the skeleton has no animation '" + animationName + "'"));
        return nullptr;
    }
    // A track already in use has its entry overwritten in place, so a pointer handed out earlier
    // for it now reads the new animation. Entries live in a vector: use the returned pointer
    // before another track is added or the tracks are cleared.
    TrackEntry* entry = GetCurrent(trackIndex);
    if (!entry) {
        tracks_.push_back(TrackEntry{});
        entry = &tracks_.back();
    }
    *entry = TrackEntry{trackIndex, animationName, loop, 0, a->duration};
    return entry;
}

TrackEntry* SkeletonAnimationState::GetCurrent(int trackIndex) {
    // Tracks are matched by number, not by position, so track 5 can exist without tracks 0 to 4.
    for (auto& t : tracks_)
        if (t.trackIndex == trackIndex) return &t;
    return nullptr;
}

void SkeletonAnimationState::Update(float dt) {
    for (auto& t : tracks_) {
        t.trackTime += dt;
        // Zero length is handled first because fmod by zero gives NaN. With a duration of 2, a
        // time of 1.5 and a step of 1, a looping track goes to 0.5 and any other stops at 2.
        if (t.duration <= 0) t.trackTime = 0;
        else if (t.loop) t.trackTime = std::fmod(t.trackTime, t.duration);
        else t.trackTime = std::min(t.trackTime, t.duration);
    }
}

void SkeletonGraphic::set_timeScale(float s) {
    if (!std::isfinite(s)) {
        Debug::LogWarning("SkeletonGraphic.timeScale: the scale is not finite; unchanged");
        return;
    }
    timeScale_ = s;
    if (calls_.size() < kMaxRecordedCalls) calls_.push_back("timeScale " + std::to_string(s));
}

bool SkeletonGraphic::Initialize(bool overwrite) {
    // Logged before the checks, so failed and redundant calls show up as well.
    if (calls_.size() < kMaxRecordedCalls) calls_.push_back(overwrite ? "Initialize overwrite" : "Initialize");
    SkeletonDataAsset* data = data_.get();
    if (!data) {
        Debug::LogError("SkeletonGraphic '" + name() + "': no skeleton data to initialise from");
        valid_ = false;
        return false;
    }
    // A repeated call keeps the running tracks. Data or a skin name assigned since the last
    // initialisation takes effect here only with `overwrite`.
    if (valid_ && !overwrite) return true;
    state_ = SkeletonAnimationState{};
    state_.data_ = data;
    // A skin the data lacks falls back to the first one listed, or to an empty name when there are
    // none.
    skin_ = data->HasSkin(initialSkinName) ? initialSkinName : (data->skins.empty() ? "" : data->skins.front());
    valid_ = true;
    ++initializeCount;
    return true;
}

Material* SkeletonGraphic::material() {
    // A destroyed material is replaced just like a missing one, so the result is never null.
    if (!material_ || material_->IsDestroyed()) material_ = std::make_shared<Material>(kShaderName);
    return material_.get();
}

void SkeletonGraphic::TrimRenderers() {
    ++trimCount;
    if (calls_.size() < kMaxRecordedCalls) calls_.push_back("TrimRenderers");
}

void SkeletonGraphic::UpdateMesh() {
    ++meshBuildCount;
    if (calls_.size() < kMaxRecordedCalls) calls_.push_back("UpdateMesh");
}

void SkeletonGraphic::Update() {
    // The data may have gone with its bundle: the state no longer points into it.
    if (valid_ && !data_) {
        // From here AnimationState() gives null until Initialize succeeds again.
        valid_ = false;
        state_ = SkeletonAnimationState{};
    }
    if (valid_) state_.Update(Time::deltaTime() * timeScale_);
}

}  // namespace engine
