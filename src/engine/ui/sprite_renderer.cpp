/*
 * Registers the sprite renderer for reflection: the sprite goes through its getter and setter
 * because its reference is private, while the tint, flips and sorting order are bound directly as
 * public members.
 */
#include "engine/ui/sprite_renderer.h"

#include "engine/ui/setter_field.h"
#include "engine/type_registry.h"

namespace engine {

ENGINE_REGISTER_TYPE(SpriteRenderer, "SpriteRenderer") {
    type.Base<Renderer>();
    SetterObjectField<Sprite>(type, "sprite", &SpriteRenderer::sprite, &SpriteRenderer::set_sprite);
    type.Field("color", &SpriteRenderer::color)
        .Field("flipX", &SpriteRenderer::flipX)
        .Field("flipY", &SpriteRenderer::flipY)
        .Field("sortingOrder", &SpriteRenderer::sortingOrder);
}

}  // namespace engine
