// Components that serve assets set on them in the scene: sprites of a sprite atlas, and the
// materials a skinned mesh can be switched to.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/asset_types.h"
#include "engine/component.h"
#include "engine/object.h"

// Serves sprites from the sprite atlas at element 0 of `Data`.
class RefStorage : public engine::Component {
public:
    void Awake() override;
    // A copy of the atlas's sprite of that name; null when there is no atlas or no such sprite.
    std::shared_ptr<engine::Sprite> GetSprite(const std::string& spName);

    std::vector<engine::Ref<engine::Object>> Data;
    engine::Ref<engine::SpriteAtlas> spriteAtlas;

private:
    void TakeAtlas();
};

// Swaps the material of the skinned mesh renderer on its object (animation events call it).
class ObjectLinker : public engine::Component {
public:
    // Element `index` of `ResourceList`, or none when that element is not a material.
    void SetMaterials(int index);

    std::vector<engine::Ref<engine::Object>> ResourceList;
};
