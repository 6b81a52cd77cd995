/*
 * Collects UI vertices and triangle indices, checks them and copies them into a mesh. Adding
 * indices also widens the recorded lowest and highest index, so Valid can accept good buffers
 * without scanning them. Indices that name no vertex are stored as they come and are refused only
 * when a mesh is filled. Color32 is registered here too, with its own clamping and blending.
 */
#include "engine/ui/vertex_helper.h"

#include <algorithm>
#include <any>
#include <cmath>

#include "engine/log.h"
#include "engine/type_registry.h"

namespace engine {

ENGINE_REGISTER_TYPE(Color32, "Color32") {
    type.Constructor<>()
        .Constructor([](int r, int g, int b, int a) {
            // Clamped rather than wrapped: 300 gives 255 and -5 gives 0.
            auto c = [](int v) { return static_cast<std::uint8_t>(std::clamp(v, 0, 255)); };
            return std::make_shared<Color32>(Color32{c(r), c(g), c(b), c(a)});
        })
        .Field("r", &Color32::r)
        .Field("g", &Color32::g)
        .Field("b", &Color32::b)
        .Field("a", &Color32::a)
        .Method("ToColor", [](Color32* c) { return Color{c->r / 255.0f, c->g / 255.0f, c->b / 255.0f, c->a / 255.0f}; })
        .StaticMethod("FromColor", [](Color c) { return Color32::From(c); })
        .StaticMethod("Lerp", [](Color32 a, Color32 b, float t) {
            t = t < 0 ? 0 : t > 1 ? 1 : t;
            auto mix = [t](std::uint8_t x, std::uint8_t y) {
                // Truncates instead of rounding: halfway from 0 to 255 is 127.5 and yields 127.
                return static_cast<std::uint8_t>(static_cast<float>(x) + (static_cast<float>(y) - static_cast<float>(x)) * t);
            };
            return Color32{mix(a.r, b.r), mix(a.g, b.g), mix(a.b, b.b), mix(a.a, b.a)};
        })
        .StaticMethod("op_Equality", [](Color32 a, Color32 b) { return a == b; })
        .StaticMethod("op_Equality", [](Color32, std::any) { return false; })
        .StaticMethod("op_Equality", [](std::any, Color32) { return false; });
}
ENGINE_REGISTER_TYPE(VertexHelper, "VertexHelper") {
    type.Constructor<>()
        .Property("currentVertCount", &VertexHelper::currentVertCount)
        .Property("currentIndexCount", &VertexHelper::currentIndexCount)
        .Method("Clear", &VertexHelper::Clear)
        .Method("AddTriangle", &VertexHelper::AddTriangle);
}

VertexHelper::VertexHelper(const Mesh& mesh) : vertices_(mesh.vertices), indices_(mesh.indices) {
    // The copied indices bypass AddTriangle, so their range is recorded here; without it InRange
    // would accept them whatever they name.
    for (int i : indices_) Bound(i);
}

void VertexHelper::AddUIVertexQuad(const UIVertex (&quad)[4]) {
    int start = currentVertCount();
    for (const UIVertex& v : quad) vertices_.push_back(v);
    AddTriangle(start, start + 1, start + 2);
    AddTriangle(start + 2, start + 3, start);
}

void VertexHelper::AddUIVertexStream(const std::vector<UIVertex>& verts, const std::vector<int>& indices) {
    vertices_.insert(vertices_.end(), verts.begin(), verts.end());
    // Indices go in as given, not shifted by the vertices already held: in a helper that had 4
    // vertices, the stream's first vertex is index 4.
    indices_.insert(indices_.end(), indices.begin(), indices.end());
    for (int i : indices) Bound(i);
}

void VertexHelper::AddUIVertexTriangleStream(const std::vector<UIVertex>& verts) {
    int start = currentVertCount();
    // An incomplete last triangle is dropped: 7 vertices add 6 vertices and 6 indices.
    std::size_t whole = verts.size() - verts.size() % 3;
    vertices_.insert(vertices_.end(), verts.begin(), verts.begin() + static_cast<std::ptrdiff_t>(whole));
    for (std::size_t i = 0; i < whole; ++i) indices_.push_back(start + static_cast<int>(i));
    if (whole > 0) {
        // The new indices are consecutive, so the first and last cover the range.
        Bound(start);
        Bound(start + static_cast<int>(whole) - 1);
    }
}

void VertexHelper::GetUIVertexStream(std::vector<UIVertex>& stream) const {
    stream.clear();
    stream.reserve(indices_.size());
    // A vertex is written once per use, so a quad's 4 vertices and 6 indices give 6 entries.
    // Indices that name no vertex are skipped, which can leave fewer entries than indices.
    for (int i : indices_)
        if (i >= 0 && i < currentVertCount()) stream.push_back(vertices_[static_cast<std::size_t>(i)]);
}

bool VertexHelper::PopulateUIVertex(UIVertex& v, int index) const {
    if (index < 0 || index >= currentVertCount()) return false;
    v = vertices_[static_cast<std::size_t>(index)];
    return true;
}

bool VertexHelper::SetUIVertex(const UIVertex& v, int index) {
    if (index < 0 || index >= currentVertCount()) return false;
    vertices_[static_cast<std::size_t>(index)] = v;
    return true;
}

bool VertexHelper::Valid() const {
    int n = currentVertCount();
    // The cheap range test comes first; the scan runs only when it fails, to find what to log.
    if (InRange()) return true;
    for (int i : indices_)
        if (i < 0 || i >= n) {
            Debug::LogError("VertexHelper: a triangle names vertex " + std::to_string(i) + " of " + std::to_string(n));
            return false;
        }
    if (indices_.size() % 3 != 0) {
        Debug::LogError("VertexHelper: the index count is not a multiple of three");
        return false;
    }
    return true;
}

bool VertexHelper::FillMesh(Mesh& mesh) const {
    if (!Valid()) {
        mesh.Clear();
        return false;
    }
    // Copies, so the helper keeps its contents and can be extended and used again, unlike with
    // MoveToMesh.
    mesh.vertices.assign(vertices_.begin(), vertices_.end());
    mesh.indices.assign(indices_.begin(), indices_.end());
    return true;
}

}  // namespace engine
