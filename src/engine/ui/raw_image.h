// The raw image: draws a texture (any part of it, through a uv rectangle) over its rectangle.
#pragma once

#include "engine/asset_types.h"
#include "engine/ui/graphic.h"

namespace engine {

class RawImage : public MaskableGraphic {
public:
    Texture* texture() const { return texture_.get(); }
    void set_texture(Texture* t);
    // The part of the texture drawn, in texture coordinates (x, y, width, height).
    Rect uvRect() const { return uvRect_; }
    void set_uvRect(Rect r);
    Texture* mainTexture() const { return texture(); }
    GraphicTexture textureForRendering() const override { return {texture(), nullptr, true}; }
    // Sizes the rectangle to the texture's pixels times the uv rectangle (anchors collapse to the
    // minimum anchor); nothing without a texture.
    void SetNativeSize();

protected:
    void OnPopulateMesh(VertexHelper& vh) override;

private:
    Ref<Texture> texture_;
    Rect uvRect_{0, 0, 1, 1};
};

}  // namespace engine
