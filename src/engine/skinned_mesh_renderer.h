// Renderers of the scene core; nothing is drawn, they keep what they would draw with.
#pragma once

#include <memory>

#include "engine/asset_types.h"
#include "engine/component.h"

namespace engine {

// A skinned mesh's renderer: the material it draws with.
class SkinnedMeshRenderer : public Component {
public:
    // The material as assigned, shared with whoever else uses it; null when none or destroyed.
    Material* sharedMaterial() const;
    void set_sharedMaterial(std::shared_ptr<Material> m);
    // This renderer's own copy of the shared material, made on first read so that changing it
    // leaves the shared asset alone; null when there is no material.
    Material* material();
    // Draws with `m` itself from now on.
    void set_material(std::shared_ptr<Material> m);

private:
    std::shared_ptr<Material> material_;
    bool ownCopy_ = false;
};

}  // namespace engine
