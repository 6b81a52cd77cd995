// Particle effects without a simulation: the renderer keeps what the UI sorts and draws it with (a
// sorting order and layer and a material); the system keeps only its play state.
#pragma once

#include <string>

#include "engine/asset.h"
#include "engine/component.h"

namespace engine {

class ParticleSystemRenderer : public Component {
public:
    int sortingOrder = 0;
    int sortingLayerID = 0;
    std::string sortingLayerName = "Default";
    Asset* material() const { return material_.get(); }
    void set_material(Asset* m) { material_ = Ref<Asset>(m); }

private:
    friend struct ParticleSystemRendererFields;
    Ref<Asset> material_;
};

class ParticleSystem : public Component {
public:
    bool playOnAwake = true;
    bool isPlaying() const { return playing_; }
    bool isPaused() const { return paused_; }
    bool isStopped() const { return !playing_ && !paused_; }
    void Play() { playing_ = true, paused_ = false; }
    void Pause() { paused_ = playing_, playing_ = false; }
    void Stop() { playing_ = paused_ = false; }
    void Clear() {}
    void Awake() override {
        if (playOnAwake) Play();
    }

private:
    bool playing_ = false, paused_ = false;
};

}  // namespace engine
