// A stand-in of a skeletal-animation runtime for UI graphics: the skeleton data asset that bundles
// carry (animations and skins), and the graphic that shows one: initialised from its data, playing
// animations on tracks, with a skin, a time scale and a material. Nothing is drawn; each call is
// recorded so that tests can read what the graphic was asked to do.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/asset.h"
#include "engine/asset_types.h"
#include "engine/component.h"
#include "engine/json_types.h"

namespace engine {

struct SkeletonAnimation {
    std::string name;
    float duration = 1;  // seconds
    bool operator==(const SkeletonAnimation&) const = default;
};
void to_json(Json& j, const SkeletonAnimation& a);
void from_json(const Json& j, SkeletonAnimation& a);

// The data of one skeleton, as a data asset: {"animations": [{"name", "duration"}], "skins": [names]}.
class SkeletonDataAsset : public ScriptableObject {
public:
    std::vector<SkeletonAnimation> animations;
    std::vector<std::string> skins{"default"};
    const SkeletonAnimation* FindAnimation(const std::string& name) const;
    bool HasSkin(const std::string& name) const;
};

// One animation playing on a track.
struct TrackEntry {
    int trackIndex = 0;
    std::string animationName;
    bool loop = false;
    float trackTime = 0;
    float duration = 0;
};

class SkeletonAnimationState {
public:
    // Null (with a console error) for a negative track or an animation the data lacks.
    TrackEntry* SetAnimation(int trackIndex, const std::string& animationName, bool loop);
    TrackEntry* GetCurrent(int trackIndex);
    void ClearTracks() { tracks_.clear(); }
    // Advances every track; a looping one wraps, another stops at its end.
    void Update(float dt);
    const std::vector<TrackEntry>& tracks() const { return tracks_; }

private:
    friend class SkeletonGraphic;
    const SkeletonDataAsset* data_ = nullptr;
    std::vector<TrackEntry> tracks_;
};

class SkeletonGraphic : public Component {
public:
    // The runtime's name of this component and of its UI shader, as error texts and loads name them.
    static constexpr const char* kComponentName = "SkeletonGraphic";
    static constexpr const char* kShaderName = "Spine/SkeletonGraphic";
    // The folder of skeleton data under the game's art, and the word that ends a data asset's name.
    static constexpr const char* kFolderName = "Spine";
    static constexpr const char* kDataAssetWord = "SkeletonData";

    SkeletonDataAsset* skeletonDataAsset() const { return data_.get(); }
    void set_skeletonDataAsset(SkeletonDataAsset* data) { data_ = Ref<SkeletonDataAsset>(data); }
    std::string initialSkinName = "default";
    // Non-finite scales are refused with a warning.
    float timeScale() const { return timeScale_; }
    void set_timeScale(float s);
    // A fresh state from the data; with `overwrite` the previous one is dropped. False (with a
    // console error) without data.
    bool Initialize(bool overwrite);
    bool IsValid() const { return valid_; }
    SkeletonAnimationState* AnimationState() { return valid_ ? &state_ : nullptr; }
    // The skin in use (the initial skin at initialisation, when the data has it).
    const std::string& skinName() const { return skin_; }

    // The material it draws with; one of its own (on the runtime's shader) unless one is assigned.
    Material* material();
    void set_material(std::shared_ptr<Material> m) { material_ = std::move(m); }
    void TrimRenderers();
    void UpdateMesh();

    // What the graphic was asked to do, in order ("Initialize", "SetAnimation idle loop", ...).
    const std::vector<std::string>& calls() const { return calls_; }
    int initializeCount = 0, trimCount = 0, meshBuildCount = 0;

    void Update() override;

private:
    Ref<SkeletonDataAsset> data_;
    std::shared_ptr<Material> material_;
    SkeletonAnimationState state_;
    std::string skin_;
    float timeScale_ = 1;
    bool valid_ = false;
    std::vector<std::string> calls_;
};

}  // namespace engine
