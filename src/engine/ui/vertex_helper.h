// UI vertices, the mesh a graphic hands to its canvas, and the vertex helper that graphics and mesh
// modifiers build it with.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/math.h"

namespace engine {

// An 8-bit colour. From a float colour: each channel clamped to 0..1, times 255, rounded.
struct Color32 {
    std::uint8_t r = 0, g = 0, b = 0, a = 0;
    constexpr bool operator==(const Color32&) const = default;
    static Color32 From(const Color& c) {
        // NaN reads as 0.
        auto b = [](float v) { return static_cast<std::uint8_t>((v >= 0 ? (v < 1.0f ? v : 1.0f) : 0.0f) * 255.0f + 0.5f); };
        return {b(c.r), b(c.g), b(c.b), b(c.a)};
    }
    Color ToColor() const { return {r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f}; }
};

struct UIVertex {
    Vector3 position;
    Vector3 normal{0, 0, -1};
    Vector4 tangent{1, 0, 0, -1};
    Color32 color{255, 255, 255, 255};
    Vector4 uv0, uv1, uv2, uv3;
    constexpr bool operator==(const UIVertex&) const = default;
    static UIVertex simpleVert() { return {}; }
};

struct Mesh {
    std::vector<UIVertex> vertices;
    std::vector<int> indices;  // three per triangle
    void Clear() {
        vertices.clear();
        indices.clear();
    }
};

class VertexHelper {
public:
    VertexHelper() = default;
    // Starts from a mesh's vertices and triangles.
    explicit VertexHelper(const Mesh& mesh);

    void Clear() {
        vertices_.clear();
        indices_.clear();
        lowest_ = 0x7fffffff;
        highest_ = -1;
    }
    int currentVertCount() const { return static_cast<int>(vertices_.size()); }
    int currentIndexCount() const { return static_cast<int>(indices_.size()); }

    void AddVert(const UIVertex& v) { vertices_.push_back(v); }
    void AddVert(Vector3 position, Color32 color, Vector4 uv0) {
        // Copied from a prototype in place: cheaper than building a whole vertex on the stack.
        static const UIVertex prototype{};
        UIVertex& v = vertices_.emplace_back(prototype);
        v.position = position;
        v.color = color;
        v.uv0 = uv0;
    }
    void AddVert(Vector3 position, Color32 color, Vector2 uv0) { AddVert(position, color, Vector4{uv0.x, uv0.y, 0, 0}); }
    // Indices that name no vertex are refused by FillMesh, not here: modifiers may add vertices after.
    void AddTriangle(int a, int b, int c) {
        indices_.push_back(a);
        indices_.push_back(b);
        indices_.push_back(c);
        Bound(a);
        Bound(b);
        Bound(c);
    }
    // `quads` quads of fresh vertices at the end, with the triangles (0, 1, 2), (2, 3, 0) of each:
    // the room is made once, and the caller writes the vertices in place (see SetQuad) before the
    // next addition. Null for a count that is not positive.
    UIVertex* AppendQuads(int quads) {
        if (quads <= 0) return nullptr;
        const int start = currentVertCount();
        // Copied from a prototype one by one: a fresh vertex built in place is many narrow stores,
        // and a bulk fill copies each vertex with a string move.
        static const UIVertex prototype{};
        const std::size_t n = 4 * static_cast<std::size_t>(quads);
        if (vertices_.capacity() - vertices_.size() < n) vertices_.reserve(std::max(vertices_.size() + n, 2 * vertices_.capacity()));
        for (std::size_t i = 0; i < n; ++i) vertices_.push_back(prototype);
        const std::size_t at = indices_.size();
        indices_.resize(at + 6 * static_cast<std::size_t>(quads));
        int* p = indices_.data() + at;
        for (int q = 0, s = start; q < quads; ++q, s += 4, p += 6) {
            p[0] = s;
            p[1] = s + 1;
            p[2] = s + 2;
            p[3] = s + 2;
            p[4] = s + 3;
            p[5] = s;
        }
        Bound(start);
        Bound(currentVertCount() - 1);
        return vertices_.data() + start;
    }
    // Writes fresh quad vertices over (posMin, posMax) with uv (uvMin, uvMax) at z 0: BL, TL, TR, BR.
    static void SetQuad(UIVertex* v, Vector2 posMin, Vector2 posMax, Color32 color, Vector2 uvMin, Vector2 uvMax) {
        SetCorner(v[0], posMin.x, posMin.y, color, uvMin.x, uvMin.y);
        SetCorner(v[1], posMin.x, posMax.y, color, uvMin.x, uvMax.y);
        SetCorner(v[2], posMax.x, posMax.y, color, uvMax.x, uvMax.y);
        SetCorner(v[3], posMax.x, posMin.y, color, uvMax.x, uvMin.y);
    }
    // One such quad.
    void AddQuad(Vector2 posMin, Vector2 posMax, Color32 color, Vector2 uvMin, Vector2 uvMax) {
        SetQuad(AppendQuads(1), posMin, posMax, color, uvMin, uvMax);
    }
    // Four vertices and the triangles (0, 1, 2) and (2, 3, 0) over them.
    void AddUIVertexQuad(const UIVertex (&quad)[4]);
    // Vertices and their index list.
    void AddUIVertexStream(const std::vector<UIVertex>& verts, const std::vector<int>& indices);
    // Vertices in threes, each three a triangle.
    void AddUIVertexTriangleStream(const std::vector<UIVertex>& verts);
    // The triangles as a vertex list, three vertices each.
    void GetUIVertexStream(std::vector<UIVertex>& stream) const;
    // False (and `v` untouched) for an index out of range.
    bool PopulateUIVertex(UIVertex& v, int index) const;
    bool SetUIVertex(const UIVertex& v, int index);
    // False (the mesh cleared) when a triangle names a vertex that does not exist.
    bool FillMesh(Mesh& mesh) const;
    // As FillMesh, but hands this helper's buffers to the mesh and leaves the helper empty.
    bool MoveToMesh(Mesh& mesh) {
        if (!InRange() && !Valid()) {
            mesh.Clear();
            return false;
        }
        // The mesh's old buffers become this helper's, so their room is reused.
        mesh.vertices.swap(vertices_);
        mesh.indices.swap(indices_);
        Clear();
        return true;
    }

    const std::vector<UIVertex>& vertices() const { return vertices_; }
    const std::vector<int>& indices() const { return indices_; }
    // Room for what is about to be added.
    void Reserve(std::size_t verts, std::size_t indices) {
        vertices_.reserve(verts);
        indices_.reserve(indices);
    }

private:
    // One vertex's own fields, in their order (the colour as a whole: bytes gathered into a vector
    // register stall when read back).
    static void SetCorner(UIVertex& v, float x, float y, Color32 color, float u, float w) {
        v.position = {x, y, 0};
        std::memcpy(&v.color, &color, sizeof color);
        v.uv0 = {u, w, 0, 0};
    }
    // True when whole triangles were added and their index range lies within the vertices.
    bool InRange() const {
        return indices_.size() % 3 == 0 && (indices_.empty() || (lowest_ >= 0 && highest_ < currentVertCount()));
    }
    // False (logged) when a triangle names a vertex that does not exist.
    bool Valid() const;
    void Bound(int i) {
        lowest_ = i < lowest_ ? i : lowest_;
        highest_ = i > highest_ ? i : highest_;
    }
    std::vector<UIVertex> vertices_;
    std::vector<int> indices_;
    // The range of the indices added since the last clear: vertices are only ever added, so when it
    // lies within the vertex count every index does, without a pass over them.
    int lowest_ = 0x7fffffff;
    int highest_ = -1;
};

}  // namespace engine
