// A sprite drawn in the world (not a UI graphic): the sprite, a tint, flips and a sorting order.
#pragma once

#include "engine/asset_types.h"
#include "engine/component.h"

namespace engine {

class SpriteRenderer : public Component {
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
