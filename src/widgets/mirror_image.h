// Mirror effect: draws an image as two or four mirrored halves, or flips alternate tiles of a tiled
// image, by rewriting the triangle list the image built.
#pragma once

#include <map>
#include <memory>
#include <vector>

#include "engine/math.h"
#include "engine/ui/graphic.h"
#include "engine/ui/image.h"

enum class MirrorType { HORIZONTAL = 0, VERTICAL = 1, ALL = 2 };

namespace widgets {
class IMirror {
public:
    virtual ~IMirror() = default;
    virtual bool CanDraw() const = 0;
    virtual void Init(MirrorType mirrorType, engine::Image* image) {
        _mirrorType = mirrorType;
        _image = engine::Ref<engine::Image>(image);
    }
    virtual void Draw(std::vector<engine::UIVertex>& verts) = 0;

protected:
    MirrorType _mirrorType = MirrorType::HORIZONTAL;
    engine::Ref<engine::Image> _image;
};

class SimpleMirror : public IMirror {
public:
    bool CanDraw() const override { return true; }
    void Draw(std::vector<engine::UIVertex>& verts) override;
};

class TiledMirror : public IMirror {
public:
    bool CanDraw() const override { return _image && _image->sprite(); }
    void Draw(std::vector<engine::UIVertex>& verts) override;
};

struct MirrorUtil {
    using PositionFn = engine::Vector3 (*)(engine::Rect, engine::Vector3);
    // Appends mirror copies; an out-of-range type throws std::invalid_argument("mirrorType").
    static void MirrorVertex(engine::Rect rect, std::vector<engine::UIVertex>& verts, MirrorType type);
    static void MirrorVertex(engine::Rect rect, std::vector<engine::UIVertex>& verts, int count, PositionFn fn);
    static void ExtendLength(std::vector<engine::UIVertex>& verts, int addLength);
    static engine::Vector3 MirrorHorizontal(engine::Rect rect, engine::Vector3 p);
    static engine::Vector3 MirrorVertical(engine::Rect rect, engine::Vector3 p);
    // Drops triangles with two equal corners; triangle order is not kept.
    static void RemoveInvalidVertex(std::vector<engine::UIVertex>& verts);
};
}  // namespace widgets

class MirrorImage : public engine::BaseMeshEffect {
public:
    void ModifyMesh(engine::VertexHelper& vh) override;
    void SetNativeSize();
    void SetVerticesDirty();
    widgets::IMirror* GetMirrorObject();

    MirrorType _mirrorType = MirrorType::HORIZONTAL;

private:
    std::vector<engine::UIVertex> _vertices;
    std::map<engine::Image::Type, std::unique_ptr<widgets::IMirror>> _mirrors;
    widgets::SimpleMirror simple_;
};
