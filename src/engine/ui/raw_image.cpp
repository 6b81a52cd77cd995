/*
 * Draws a texture as one quad whose corners take their texture coordinates from the uv rectangle.
 * The setters return early when nothing changes and otherwise mark only what depends on the value:
 * a new texture dirties vertices and material, a new uv rectangle just the vertices.
 */
#include "engine/ui/raw_image.h"

#include <cmath>

#include "engine/ui/rect_transform.h"
#include "engine/ui/setter_field.h"
#include "engine/type_registry.h"

namespace engine {

ENGINE_REGISTER_TYPE(RawImage, "RawImage") {
    type.Base<MaskableGraphic>();
    SetterObjectField<Texture>(type, "texture", &RawImage::texture, &RawImage::set_texture);
    SetterField<Rect>(type, "uvRect", &RawImage::uvRect, &RawImage::set_uvRect);
    type.Property("mainTexture", &RawImage::mainTexture).Method("SetNativeSize", &RawImage::SetNativeSize);
}

void RawImage::set_texture(Texture* t) {
    // The reference can read null through get() without being IsNull(); setting null then still
    // goes on and replaces it.
    if (texture_.get() == t && (t == nullptr) == texture_.IsNull()) return;
    texture_ = Ref<Texture>(t);
    SetVerticesDirty();
    SetMaterialDirty();
}

void RawImage::set_uvRect(Rect r) {
    // One NaN or infinite component resets the whole rectangle to the full texture, which keeps
    // such values out of the mesh and the native size.
    if (!std::isfinite(r.x) || !std::isfinite(r.y) || !std::isfinite(r.width) || !std::isfinite(r.height)) r = {0, 0, 1, 1};
    if (r == uvRect_) return;
    uvRect_ = r;
    SetVerticesDirty();
}

void RawImage::SetNativeSize() {
    Texture* t = texture();
    RectTransform* rt = rectTransform();
    if (!t || !rt) return;
    // A 256 by 128 texture with a uv rectangle 0.5 wide and 1 high gives 128 by 128.
    float w = std::round(float(t->width()) * uvRect_.width), h = std::round(float(t->height()) * uvRect_.height);
    // With the anchors together the parent's size adds nothing, so the size delta set next is the
    // final size.
    rt->set_anchorMax(rt->anchorMin());
    rt->set_sizeDelta({w, h});
    SetAllDirty();
}

void RawImage::OnPopulateMesh(VertexHelper& vh) {
    vh.Clear();
    RectTransform* rt = rectTransform();
    if (!rt) return;
    Rect r = rt->rect();
    Color32 c = Color32::From(color());
    Rect uv = uvRect_;
    vh.AddVert({r.x, r.y, 0}, c, Vector2{uv.x, uv.y});
    vh.AddVert({r.x, r.y + r.height, 0}, c, Vector2{uv.x, uv.y + uv.height});
    vh.AddVert({r.x + r.width, r.y + r.height, 0}, c, Vector2{uv.x + uv.width, uv.y + uv.height});
    vh.AddVert({r.x + r.width, r.y, 0}, c, Vector2{uv.x + uv.width, uv.y});
    // Vertices run bottom-left, top-left, top-right, bottom-right; the two triangles share the
    // diagonal from 0 to 2.
    vh.AddTriangle(0, 1, 2);
    vh.AddTriangle(2, 3, 0);
}

}  // namespace engine
