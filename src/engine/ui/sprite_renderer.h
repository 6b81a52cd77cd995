// A sprite drawn in the world (not a UI graphic): the sprite, a tint, flips, a sorting order and the
// material of the renderer base.
#pragma once

#include "engine/asset_types.h"
#include "engine/renderer.h"

namespace engine {

class SpriteRenderer : public Renderer {
public:
    Sprite* sprite() const { return sprite_.get(); }
    void set_sprite(Sprite* s) { sprite_ = Ref<Sprite>(s); }
    Color color{1, 1, 1, 1};
    bool flipX = false;
    bool flipY = false;
    int sortingOrder = 0;

private:
    Ref<Sprite> sprite_;
};

}  // namespace engine
