/*
 * Gives a UI mesh a shadow or an outline by multiplying its triangle stream. ModifyMesh reads the
 * stream from the VertexHelper, lets ApplyShadow add the moved, tinted copies and writes it all
 * back; Outline does this with four shadow passes. The setters mark the graphic's vertices dirty
 * so that a new value reaches the mesh.
 */
#include "engine/ui/shadow.h"

#include <algorithm>
#include <cmath>

#include "engine/type_registry.h"

namespace engine {

ENGINE_REGISTER_TYPE(Shadow, "Shadow") {
    type.Base<BaseMeshEffect>()
        .Property("effectColor", &Shadow::effectColor, &Shadow::set_effectColor)
        .Property("effectDistance", &Shadow::effectDistance, &Shadow::set_effectDistance)
        .Property("useGraphicAlpha", &Shadow::useGraphicAlpha, &Shadow::set_useGraphicAlpha);
}
ENGINE_REGISTER_TYPE(Outline, "Outline") { type.Base<Shadow>(); }

namespace {

// A stream this long would overflow the index range once copied; such meshes keep no effect.
constexpr size_t kMostVertices = size_t{1} << 24;

float ClampDistance(float v) {
    // std::clamp would let NaN through; infinities end at the limit.
    if (std::isnan(v)) return 0;
    return std::clamp(v, -Shadow::kMaxEffectDistance, Shadow::kMaxEffectDistance);
}

}  // namespace

void Shadow::set_effectColor(Color c) {
    effectColor_ = c;
    MarkDirty();
}

void Shadow::set_effectDistance(Vector2 d) {
    effectDistance_ = Vector2{ClampDistance(d.x), ClampDistance(d.y)};
    MarkDirty();
}

void Shadow::set_useGraphicAlpha(bool v) {
    useGraphicAlpha_ = v;
    MarkDirty();
}

void Shadow::MarkDirty() {
    if (Graphic* g = graphic()) g->SetVerticesDirty();
}

void Shadow::ApplyShadow(std::vector<UIVertex>& verts, Color32 color, int start, int end, float x, float y) const {
    verts.reserve(verts.size() + static_cast<size_t>(std::max(0, end - start)));
    for (int i = start; i < end; ++i) {
        UIVertex vt = verts[static_cast<size_t>(i)];
        // The untouched vertex goes to the end and its old slot becomes the shadow, which puts
        // shadows earlier in the draw order.
        verts.push_back(vt);
        vt.position.x += x;
        vt.position.y += y;
        Color32 c = color;
        // Integer scaling, rounded down: 128 * 128 / 255 gives 64.
        if (useGraphicAlpha_) c.a = static_cast<std::uint8_t>(c.a * vt.color.a / 255);
        vt.color = c;
        verts[static_cast<size_t>(i)] = vt;
    }
}

void Shadow::ModifyMesh(VertexHelper& vh) {
    if (!isActiveAndEnabled()) return;
    stream_.clear();
    vh.GetUIVertexStream(stream_);
    // Returning before Clear leaves the mesh as it was.
    if (stream_.size() * 2 > kMostVertices) return;
    ApplyShadow(stream_, Color32::From(effectColor_), 0, static_cast<int>(stream_.size()), effectDistance_.x,
                effectDistance_.y);
    vh.Clear();
    vh.AddUIVertexTriangleStream(stream_);
}

void Outline::ApplyOutline(std::vector<UIVertex>& verts) const {
    if (verts.size() * 5 > kMostVertices) return;
    verts.reserve(verts.size() * 5);
    const Color32 color = Color32::From(effectColor());
    const Vector2 d = effectDistance();
    const int n = static_cast<int>(verts.size());
    const float offsets[4][2] = {{d.x, d.y}, {d.x, -d.y}, {-d.x, d.y}, {-d.x, -d.y}};
    int start = 0;
    // Each pass shadows the latest untouched block and appends a fresh one n further on. With n =
    // 6 the passes start at 0, 6, 12 and 18, and the original ends up at 24 to 29.
    for (const auto& o : offsets) {
        ApplyShadow(verts, color, start, start + n, o[0], o[1]);
        start += n;
    }
}

void Outline::ModifyMesh(VertexHelper& vh) {
    if (!isActiveAndEnabled()) return;
    stream_.clear();
    vh.GetUIVertexStream(stream_);
    if (stream_.size() * 5 > kMostVertices) return;
    ApplyOutline(stream_);
    vh.Clear();
    vh.AddUIVertexTriangleStream(stream_);
}

}  // namespace engine
