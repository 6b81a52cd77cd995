// UI vertices, the mesh a graphic hands to its canvas, and the vertex helper that graphics and mesh
// modifiers build it with.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/math.h"

namespace engine {

// An 8-bit colour. From a float colour: each channel clamped to 0..1, times 255, rounded.
struct Color32 {
    std::uint8_t r = 0, g = 0, b = 0, a = 0;
    constexpr bool operator==(const Color32&) const = default;
    static Color32 From(const Color& c);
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

    void Clear();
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
    bool MoveToMesh(Mesh& mesh);

    const std::vector<UIVertex>& vertices() const { return vertices_; }
    const std::vector<int>& indices() const { return indices_; }
    // Room for what is about to be added.
    void Reserve(std::size_t verts, std::size_t indices) {
        vertices_.reserve(verts);
        indices_.reserve(indices);
    }

private:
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
