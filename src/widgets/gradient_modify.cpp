/*
 * Recolours a mesh by replacing each vertex colour with the gradient's value at the vertex's place
 * along the chosen axis.
 */
#include "widgets/gradient_modify.h"

#include <algorithm>
#include <cmath>

#include "engine/type_registry.h"

using namespace engine;

ENGINE_REGISTER_ENUM(GradientModify::Dir, "GradientModify.Dir") {
    type.Value("horizontal", GradientModify::Dir::horizontal).Value("vertical", GradientModify::Dir::vertical);
}

ENGINE_REGISTER_TYPE(GradientModify, "GradientModify") {
    type.Base<BaseMeshEffect>()
        .Field("gradient", &GradientModify::gradient)
        .Field("dir", &GradientModify::dir)
        .Method("ModifyVertices", &GradientModify::ModifyVertices);
}

void GradientModify::ModifyMesh(VertexHelper& vh) {
    if (!isActiveAndEnabled()) return;
    std::vector<UIVertex> verts;
    vh.GetUIVertexStream(verts);
    ModifyVertices(verts);
    // The stream holds the complete mesh as triangles, so the old content must go first or the
    // graphic would be drawn twice.
    vh.Clear();
    vh.AddUIVertexTriangleStream(verts);
}

void GradientModify::ModifyVertices(std::vector<UIVertex>& verts) {
    if (verts.empty()) return;
    auto coord = [this](const UIVertex& v) { return dir == Dir::vertical ? v.position.y : v.position.x; };
    float lo = coord(verts[0]), hi = lo;
    for (const UIVertex& v : verts) lo = std::min(lo, coord(v)), hi = std::max(hi, coord(v));
    // With x running from -50 to 150 the extent is 200, and a vertex at 0 gets t = 50 / 200 =
    // 0.25.
    float extent = hi - lo;
    for (UIVertex& v : verts) {
        // A mesh with no extent on the axis takes the gradient's start colour.
        float t = extent > 0 && std::isfinite(extent) ? (coord(v) - lo) / extent : 0;
        v.color = Color32::From(gradient.Evaluate(t));
    }
}
