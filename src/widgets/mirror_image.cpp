/*
 * Mirrors an image by editing the triangle list it has already built, three vertices to a
 * triangle. On each rebuild ModifyMesh copies the mesh out, asks GetMirrorObject for the strategy
 * that suits the image type, lets its Draw edit the list in place and writes the result back.
 * Simple and sliced images are squeezed into one half or quarter of the rect and then copied by
 * reflection; tiled images keep their geometry and only have texture coordinates flipped.
 */
#include "widgets/mirror_image.h"

#include <cmath>
#include <stdexcept>

#include "engine/log.h"
#include "engine/type_registry.h"
#include "engine/ui/rect_transform.h"

using namespace engine;

ENGINE_REGISTER_ENUM(MirrorType, "MirrorType") {
    type.Value("HORIZONTAL", MirrorType::HORIZONTAL).Value("VERTICAL", MirrorType::VERTICAL).Value("ALL", MirrorType::ALL);
}

ENGINE_REGISTER_TYPE(MirrorImage, "MirrorImage") {
    type.Base<BaseMeshEffect>()
        .Field("_mirrorType", &MirrorImage::_mirrorType)
        .Method("SetNativeSize", &MirrorImage::SetNativeSize)
        .Method("SetVerticesDirty", &MirrorImage::SetVerticesDirty);
}

namespace {

// Compares squared distance, so points closer than about 0.00001 units count as equal.
bool SamePoint(const Vector3& a, const Vector3& b) {
    float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return dx * dx + dy * dy + dz * dz < 1e-10f;
}

bool Invalid(const std::vector<UIVertex>& v, size_t i) {
    return SamePoint(v[i].position, v[i + 1].position) || SamePoint(v[i + 1].position, v[i + 2].position) ||
           SamePoint(v[i].position, v[i + 2].position);
}

}  // namespace

// Only capacity grows here; the size stays the same, so callers still append with push_back.
void widgets::MirrorUtil::ExtendLength(std::vector<UIVertex>& verts, int addLength) {
    if (addLength <= 0) return;
    size_t need = verts.size() + static_cast<size_t>(addLength);
    if (verts.capacity() < need) verts.reserve(need);
}

// Reflects x about the vertical centre line: with rect.x 0 and width 100, x = 20 becomes 80.
Vector3 widgets::MirrorUtil::MirrorHorizontal(Rect rect, Vector3 p) {
    p.x = 2 * (rect.x + rect.width / 2) - p.x;
    return p;
}

Vector3 widgets::MirrorUtil::MirrorVertical(Rect rect, Vector3 p) {
    p.y = 2 * (rect.y + rect.height / 2) - p.y;
    return p;
}

void widgets::MirrorUtil::MirrorVertex(Rect rect, std::vector<UIVertex>& verts, int count, PositionFn fn) {
    if (count <= 0) return;
    if (static_cast<size_t>(count) > verts.size()) count = static_cast<int>(verts.size());
    ExtendLength(verts, count);
    // Each copy keeps its vertex order and texture coordinates; only the position is reflected.
    for (int i = 0; i < count; ++i) {
        UIVertex v = verts[static_cast<size_t>(i)];
        v.position = fn(rect, v.position);
        verts.push_back(v);
    }
}

void widgets::MirrorUtil::MirrorVertex(Rect rect, std::vector<UIVertex>& verts, MirrorType type) {
    int n = static_cast<int>(verts.size());
    switch (type) {
    case MirrorType::HORIZONTAL:
        MirrorVertex(rect, verts, n, &MirrorHorizontal);
        break;
    case MirrorType::VERTICAL:
        MirrorVertex(rect, verts, n, &MirrorVertical);
        break;
    case MirrorType::ALL:
        // The second pass must take in the copies made by the first: 6 vertices become 12 after
        // the horizontal pass and 24 after the vertical one. Reserving 3 * n more up front covers
        // both passes.
        ExtendLength(verts, 3 * n);
        MirrorVertex(rect, verts, n, &MirrorHorizontal);
        MirrorVertex(rect, verts, 2 * n, &MirrorVertical);
        break;
    default:
        throw std::invalid_argument("mirrorType");
    }
}

// Overwrites a bad triangle with the last kept one and shrinks the range, which avoids shifting
// the rest. Vertices beyond the last full triangle are dropped too.
void widgets::MirrorUtil::RemoveInvalidVertex(std::vector<UIVertex>& verts) {
    size_t kept = verts.size() / 3 * 3;
    size_t i = 0;
    while (i < kept) {
        if (!Invalid(verts, i)) {
            i += 3;
            continue;
        }
        size_t last = kept - 3;
        if (i != last)
            for (size_t k = 0; k < 3; ++k) verts[i + k] = verts[last + k];
        // The index stays where it is, because the triangle just moved in has not been checked
        // yet.
        kept -= 3;
    }
    verts.resize(kept);
}

void widgets::SimpleMirror::Draw(std::vector<UIVertex>& verts) {
    if (!_image) return;
    Rect r = _image->GetPixelAdjustedRect();
    bool h = _mirrorType == MirrorType::HORIZONTAL || _mirrorType == MirrorType::ALL;
    bool v = _mirrorType == MirrorType::VERTICAL || _mirrorType == MirrorType::ALL;
    for (UIVertex& vert : verts) {
        // Squeezes x towards the left edge and y towards the top edge. With r.x = -50 and width
        // 100, x = 50 moves to 0 while x = -50 stays, leaving the right half free for the
        // reflected copy.
        if (h) vert.position.x = (vert.position.x + r.x) / 2;
        if (v) vert.position.y = (vert.position.y + r.y + r.height) / 2;
    }
    widgets::MirrorUtil::RemoveInvalidVertex(verts);
    widgets::MirrorUtil::MirrorVertex(r, verts, _mirrorType);
}

void widgets::TiledMirror::Draw(std::vector<UIVertex>& verts) {
    if (!_image || verts.size() < 3) return;
    Sprite* s = _image->sprite();
    if (!s) return;
    Vector4 o = s->OuterUV();
    float ppu = _image->pixelsPerUnit();
    float tileW = s->rect().width / ppu, tileH = s->rect().height / ppu;
    Rect r = _image->GetPixelAdjustedRect();
    bool h = _mirrorType == MirrorType::HORIZONTAL || _mirrorType == MirrorType::ALL;
    bool v = _mirrorType == MirrorType::VERTICAL || _mirrorType == MirrorType::ALL;
    // Decides whether a position, measured in tiles from the rect's corner, lies in an even tile
    // counting from one: 0.5 rounds up to 1 and is left alone, 1.5 rounds up to 2 and is flipped.
    auto even = [](float cell) {
        // Tiles of no size, or NaN positions, count as the first tile and stay as they are.
        if (!std::isfinite(cell)) return false;
        double c = std::ceil(static_cast<double>(cell));
        return std::fmod(std::fabs(c), 2.0) == 0.0;
    };
    for (size_t i = 0; i + 2 < verts.size(); i += 3) {
        float minX = verts[i].position.x, maxX = minX, minY = verts[i].position.y, maxY = minY;
        for (size_t k = 1; k < 3; ++k) {
            const Vector3& p = verts[i + k].position;
            minX = std::min(minX, p.x), maxX = std::max(maxX, p.x);
            minY = std::min(minY, p.y), maxY = std::max(maxY, p.y);
        }
        // The middle of the bounding box is used because both triangles of a tile's quad share it,
        // so they flip together.
        float cx = (minX + maxX) / 2, cy = (minY + maxY) / 2;
        bool flipU = h && tileW > 0 && even((cx - r.x) / tileW);
        bool flipV = v && tileH > 0 && even((cy - r.y) / tileH);
        for (size_t k = 0; k < 3; ++k) {
            // Reflects the coordinate within the sprite's outer UV range: between 0.25 and 0.75,
            // 0.3 becomes 0.7.
            if (flipU) verts[i + k].uv0.x = o.x + o.z - verts[i + k].uv0.x;
            if (flipV) verts[i + k].uv0.y = o.y + o.w - verts[i + k].uv0.y;
        }
    }
}

// Init runs on every call, so a changed mirror type or image takes effect at the next rebuild.
// Image types not in the map, and a tiled image without a sprite, fall back to simple_. The
// returned pointer stays owned by this component.
widgets::IMirror* MirrorImage::GetMirrorObject() {
    auto* image = dynamic_cast<Image*>(graphic());
    if (_mirrors.empty()) {
        _mirrors[Image::Type::Simple] = std::make_unique<widgets::SimpleMirror>();
        _mirrors[Image::Type::Sliced] = std::make_unique<widgets::SimpleMirror>();
        _mirrors[Image::Type::Tiled] = std::make_unique<widgets::TiledMirror>();
    }
    if (image) {
        auto it = _mirrors.find(image->type());
        if (it != _mirrors.end()) {
            it->second->Init(_mirrorType, image);
            if (it->second->CanDraw()) return it->second.get();
        }
    }
    simple_.Init(_mirrorType, image);
    return &simple_;
}

void MirrorImage::ModifyMesh(VertexHelper& vh) {
    if (!isActiveAndEnabled()) return;
    widgets::IMirror* mirror = GetMirrorObject();
    _vertices.clear();
    vh.GetUIVertexStream(_vertices);
    try {
        mirror->Draw(_vertices);
    } catch (const std::invalid_argument& e) {
        Debug::LogError(std::string("MirrorImage: invalid ") + e.what());
        // Leaving before vh.Clear keeps the image's own mesh, drawn without a mirror.
        return;
    }
    vh.Clear();
    vh.AddUIVertexTriangleStream(_vertices);
}

void MirrorImage::SetNativeSize() {
    auto* image = dynamic_cast<Image*>(graphic());
    if (!image || !image->sprite()) return;
    if (static_cast<int>(_mirrorType) < 0 || static_cast<int>(_mirrorType) > 2) throw std::invalid_argument("mirrorType");
    Sprite* s = image->sprite();
    float ppu = image->pixelsPerUnit();
    float w = s->rect().width / ppu, h = s->rect().height / ppu;
    RectTransform* rt = image->rectTransform();
    if (!rt) return;
    // With both anchors at one point, sizeDelta is the rect's actual size and not an offset from
    // the parent's size.
    rt->set_anchorMax(rt->anchorMin());
    // Each half shows the whole sprite, so a mirrored axis needs twice its length: a 64 by 32
    // sprite at one pixel per unit becomes 128 by 64 for ALL.
    Vector2 size = _mirrorType == MirrorType::HORIZONTAL ? Vector2{2 * w, h}
                   : _mirrorType == MirrorType::VERTICAL ? Vector2{w, 2 * h}
                                                          : Vector2{2 * w, 2 * h};
    rt->set_sizeDelta(size);
    SetVerticesDirty();
}

void MirrorImage::SetVerticesDirty() {
    if (Graphic* g = graphic()) g->SetVerticesDirty();
}
