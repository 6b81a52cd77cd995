/*
 * Builds UI meshes by hand for two components. HollowCircleOutImage replaces the image's mesh: its
 * Show methods store the shape and call Refresh, and the later rebuild runs OnPopulateMesh, which
 * sends its points through Camp and GetUV so they stay inside the rectangle and pick up matching
 * texture coordinates. ImageFilledModify instead works as a mesh effect: ModifyMesh discards the
 * mesh it is given and lays out up to three quads from the sprite's borders and fillAmount.
 */
#include "widgets/shaped_image.h"

#include <algorithm>
#include <cmath>

#include "engine/type_registry.h"
#include "engine/ui/rect_transform.h"

using namespace engine;

ENGINE_REGISTER_ENUM(HollowCircleOutImage::GraphType, "HollowCircleOutImage.GraphType") {
    type.Value("HollowOut", HollowCircleOutImage::GraphType::HollowOut)
        .Value("ShowCircle", HollowCircleOutImage::GraphType::ShowCircle);
}

ENGINE_REGISTER_TYPE(HollowCircleOutImage, "HollowCircleOutImage") {
    type.Base<Image>()
        .Field("graphType", &HollowCircleOutImage::graphType)
        .Field("_circleCount", &HollowCircleOutImage::_circleCount)
        .Field("_showCount", &HollowCircleOutImage::_showCount)
        .Field("_center", &HollowCircleOutImage::_center)
        .Field("_radio", &HollowCircleOutImage::_radio)
        .Field("circleRingWidth", &HollowCircleOutImage::circleRingWidth)
        .Field("outer", &HollowCircleOutImage::outer)
        .Method("ShowHollow", &HollowCircleOutImage::ShowHollow)
        .Method("ShowCircle", &HollowCircleOutImage::ShowCircle)
        .Method("Refresh", &HollowCircleOutImage::Refresh)
        .StaticMethod("rotate_point", &HollowCircleOutImage::rotate_point)
        .Method("Camp", &HollowCircleOutImage::Camp)
        .Method("GetUV", &HollowCircleOutImage::GetUV);
}

ENGINE_REGISTER_TYPE(ImageFilledModify, "ImageFilledModify") {
    type.Base<BaseMeshEffect>()
        .Field("_image", &ImageFilledModify::_image)
        .Field("rectTransform", &ImageFilledModify::rectTransform)
        .Field("fillAmount", &ImageFilledModify::fillAmount)
        .Property("GetImage", &ImageFilledModify::GetImage)
        .Method("SetFillAmount", &ImageFilledModify::SetFillAmount);
}

namespace {

UIVertex MakeVertex(Vector2 pos, Vector2 uv, Color32 color) {
    UIVertex v;
    v.position = {pos.x, pos.y, 0};
    v.normal = {0, 0, 0};
    v.tangent = {0, 0, 0, 0};
    v.color = color;
    v.uv0 = {uv.x, uv.y, 0, 0};
    return v;
}

// Position along [lo, lo + size] as 0..1; 0 for an empty span so no coordinate becomes NaN.
float Along(float p, float lo, float size) { return size != 0 && std::isfinite(size) ? (p - lo) / size : 0; }

}  // namespace

// The target is in the rectangle's local space. A radius of zero or less brings back the plain
// image.
void HollowCircleOutImage::ShowHollow(Vector2 target, float radio) {
    _center = target;
    _radio = radio;
    graphType = GraphType::HollowOut;
    Refresh();
}

void HollowCircleOutImage::ShowCircle(Vector2 target, float radio, float ringWidth) {
    _center = target;
    _radio = radio;
    circleRingWidth = ringWidth;
    graphType = GraphType::ShowCircle;
    Refresh();
}

// Only marks the graphic dirty; the mesh is built later. Code that writes the shape fields
// directly has to call this for the change to show.
void HollowCircleOutImage::Refresh() {
    SetLayoutDirty();
    SetVerticesDirty();
    SetMaterialDirty();
}

Vector2 HollowCircleOutImage::rotate_point(float angle, Vector2 target, Vector2 org) {
    // Degrees to radians. Positive angles turn counterclockwise with y up: (1, 0) turned by 90
    // about the origin gives (0, 1).
    float r = angle * 0.017453292f;
    float dx = target.x - org.x, dy = target.y - org.y;
    return {org.x + dx * std::cos(r) - dy * std::sin(r), org.y + dx * std::sin(r) + dy * std::cos(r)};
}

// Points of a shape that reaches past the rectangle land on its edge, so triangles lying wholly
// beyond an edge shrink to zero area.
Vector2 HollowCircleOutImage::Camp(Vector2 v) const {
    Rect r = rect_;
    if (RectTransform* rt = rectTransform()) r = rt->rect();
    // std::clamp keeps NaN, which would reach the mesh; NaN lands on the minimum edge instead.
    auto clamp = [](float x, float lo, float hi) { return x >= lo ? (x <= hi ? x : hi) : lo; };
    return {clamp(v.x, r.x, r.x + r.width), clamp(v.y, r.y, r.y + r.height)};
}

Vector2 HollowCircleOutImage::GetUV(Vector2 pos) const {
    if (!sprite()) return {0, 0};
    Rect r = rect_;
    if (RectTransform* rt = rectTransform()) r = rt->rect();
    // Stretches the sprite over the whole rectangle, whatever the shape. With outer u from 0.25 to
    // 0.75 and x from -50 to 50, x = 0 gives u = 0.5. It reads outer, which OnPopulateMesh
    // refreshes.
    return {outer.x + Along(pos.x, r.x, r.width) * (outer.z - outer.x),
            outer.y + Along(pos.y, r.y, r.height) * (outer.w - outer.y)};
}

UIVertex HollowCircleOutImage::CreateEmptyVertex(Vector2 pos) const {
    // Clamping comes first so that the texture coordinate belongs to the point actually drawn.
    Vector2 p = Camp(pos);
    return MakeVertex(p, GetUV(p), Color32::From(color()));
}

void HollowCircleOutImage::AddVert(VertexHelper& vh, Vector2 a, Vector2 b, Vector2 c) const {
    int start = vh.currentVertCount();
    vh.AddVert(CreateEmptyVertex(a));
    vh.AddVert(CreateEmptyVertex(b));
    vh.AddVert(CreateEmptyVertex(c));
    vh.AddTriangle(start, start + 1, start + 2);
}

// Takes the corners in pairs: a to b is one edge, c to d the opposite edge in the same direction,
// and b to c the shared diagonal. Corners given around the outline would produce a crossed shape.
void HollowCircleOutImage::AddQuad(VertexHelper& vh, Vector2 a, Vector2 b, Vector2 c, Vector2 d) const {
    int start = vh.currentVertCount();
    vh.AddVert(CreateEmptyVertex(a));
    vh.AddVert(CreateEmptyVertex(b));
    vh.AddVert(CreateEmptyVertex(c));
    vh.AddVert(CreateEmptyVertex(d));
    vh.AddTriangle(start, start + 1, start + 2);
    vh.AddTriangle(start + 2, start + 3, start + 1);
}

void HollowCircleOutImage::OnPopulateMesh(VertexHelper& vh) {
    // Written as a negation so that a NaN radius also falls back to the plain image.
    if (!(_radio > 0)) {
        Image::OnPopulateMesh(vh);
        return;
    }
    vh.Clear();
    // Both outer and rect_ must be current before the first vertex is made, because GetUV and Camp
    // read them.
    outer = sprite() ? sprite()->OuterUV() : Vector4{};
    if (RectTransform* rt = rectTransform()) rect_ = rt->rect();
    const Rect& r = rect_;
    float xMin = r.x, yMin = r.y, xMax = r.x + r.width, yMax = r.y + r.height;
    // At the upper limit a full ring takes 16000 quads of four vertices, which is 64000 vertices.
    int total = std::clamp(_circleCount, kMinSegments, kMaxSegments);
    // With 64 segments of 5.625 degrees, a count of 16 draws the quarter from the top round to the
    // left. The hollow shape does not use this count.
    int shown = std::clamp(_showCount, 0, total);
    float step = 360.0f / static_cast<float>(total);
    Vector2 c = _center;
    float rad = _radio;

    if (graphType == GraphType::ShowCircle) {
        float w = circleRingWidth;
        // A ring needs a width between zero and the radius; other widths draw a filled disc or
        // pie. Radius 50 with width 10 puts the inner edge at 40.
        if (w > 0 && w < rad) {
            Vector2 so{c.x, c.y + rad}, si{c.x, c.y + rad - w};
            Vector2 po = so, pi = si;
            for (int i = 1; i <= shown; ++i) {
                // Turning the start point by the full angle, not the previous point by one step,
                // keeps rounding errors from adding up.
                Vector2 o = rotate_point(step * static_cast<float>(i), so, c);
                Vector2 in = rotate_point(step * static_cast<float>(i), si, c);
                AddQuad(vh, po, pi, o, in);
                po = o, pi = in;
            }
        } else {
            Vector2 s{c.x, c.y + rad};
            Vector2 prev = s;
            for (int i = 1; i <= shown; ++i) {
                Vector2 p = rotate_point(step * static_cast<float>(i), s, c);
                AddVert(vh, prev, c, p);
                prev = p;
            }
        }
        return;
    }

    // Only the lower half of the circle is computed; its mirror image supplies the upper half.
    auto mirrored = [&](Vector2 p) { return Vector2{p.x, 2 * c.y - p.y}; };
    // Full-height bands left and right of the hole. If the hole reaches past a side, Camp shrinks
    // that band to zero width.
    AddQuad(vh, {xMin, yMin}, {c.x - rad, yMin}, {xMin, yMax}, {c.x - rad, yMax});
    AddQuad(vh, {xMax, yMax}, {c.x + rad, yMax}, {xMax, yMin}, {c.x + rad, yMin});
    Vector2 L{c.x - rad, c.y};
    Vector2 q = rotate_point(step, L, c);
    AddQuad(vh, L, q, {L.x, yMin}, {q.x, yMin});
    AddQuad(vh, L, mirrored(q), {L.x, yMax}, {q.x, yMax});
    // Walks from the leftmost point along the bottom and stops short of 180 degrees. Five segments
    // give steps of 72 degrees and corners at 72 and 144; the quads after the loop close the
    // remaining 36.
    for (int k = 2; static_cast<float>(k) * step < 180.0f; ++k) {
        Vector2 next = rotate_point(static_cast<float>(k) * step, L, c);
        AddQuad(vh, q, next, {q.x, yMin}, {next.x, yMin});
        AddQuad(vh, mirrored(q), mirrored(next), {q.x, yMax}, {next.x, yMax});
        q = next;
    }
    Vector2 R{c.x + rad, c.y};
    AddQuad(vh, R, q, {R.x, yMin}, {q.x, yMin});
    AddQuad(vh, R, mirrored(q), {R.x, yMax}, {q.x, yMax});
}

void ImageFilledModify::Awake() { rectTransform = Ref<RectTransform>(dynamic_cast<RectTransform*>(transform())); }

Image* ImageFilledModify::GetImage() {
    if (!_image) _image = Ref<Image>(GetComponent<Image>());
    return _image.get();
}

void ImageFilledModify::SetFillAmount(float value) {
    // NaN fails the first comparison and becomes 0.
    fillAmount = value >= 0 ? (value <= 1 ? value : 1) : 0;
    if (Image* image = GetImage()) image->SetVerticesDirty();
}

UIVertex ImageFilledModify::CreateEmptyVertex(Vector2 pos, Vector2 uv) const {
    Color32 color{255, 255, 255, 255};
    if (Graphic* g = graphic()) color = Color32::From(g->color());
    return MakeVertex(pos, uv, color);
}

// Takes the corners in order around the outline, unlike HollowCircleOutImage::AddQuad.
void ImageFilledModify::AddQuad(VertexHelper& vh, const UIVertex& a, const UIVertex& b, const UIVertex& c,
                                const UIVertex& d) {
    int start = vh.currentVertCount();
    vh.AddVert(a);
    vh.AddVert(b);
    vh.AddVert(c);
    vh.AddVert(d);
    vh.AddTriangle(start, start + 1, start + 2);
    vh.AddTriangle(start + 2, start + 3, start);
}

void ImageFilledModify::ModifyMesh(VertexHelper& vh) {
    if (!isActiveAndEnabled()) return;
    Image* image = GetImage();
    // Leaving before Clear keeps the image's own mesh for other image types and for a missing
    // sprite.
    if (!image || image->type() != Image::Type::Sliced || !image->sprite()) return;
    RectTransform* rt = rectTransform ? rectTransform.get() : image->rectTransform();
    if (!rt) return;
    vh.Clear();
    Sprite* s = image->sprite();
    Vector4 ou = s->OuterUV(), iu = s->InnerUV();
    float sw = s->rect().width;
    float D = ou.z - ou.x;
    // Border widths in sprite pixels, used as local units. With outer u from 0 to 1, inner u
    // starting at 0.2 and a sprite 100 wide, the left border is 20.
    float lb = D != 0 ? (iu.x - ou.x) / D * sw : 0;
    float rb = D != 0 ? (ou.z - iu.z) / D * sw : 0;
    Rect r = rt->rect();
    float xMin = r.x, xMax = r.x + r.width, yMin = r.y, yMax = r.y + r.height;
    // Clamped again because fillAmount is also a registered field that can be set without
    // SetFillAmount.
    float fill = fillAmount >= 0 ? (fillAmount <= 1 ? fillAmount : 1) : 0;
    float xl = xMin + lb, xr = xMax - rb;
    float f = (xMax - xMin) * fill, xf = xMin + f;
    float B = D - (iu.z - iu.x);
    float borders = lb + rb;
    // Runs the full height with the outer v range, so the sprite is sliced horizontally but not
    // vertically.
    auto quad = [&](float x0, float u0, float x1, float u1) {
        AddQuad(vh, CreateEmptyVertex({x0, yMin}, {u0, ou.y}), CreateEmptyVertex({x0, yMax}, {u0, ou.w}),
                CreateEmptyVertex({x1, yMax}, {u1, ou.w}), CreateEmptyVertex({x1, yMin}, {u1, ou.y}));
    };
    if (xf < xl) {
        // Cuts the border instead of squeezing it. With borders of 20 each, B = 0.4 and borders =
        // 40, so a filled width of 10 ends at u = 0.1.
        quad(xMin, ou.x, xf, borders != 0 ? ou.x + B * f / borders : ou.x);
        return;
    }
    quad(xMin, ou.x, xl, iu.x);
    if (xf < xr) {
        // The middle is squeezed, not cut: the filled part shows the whole inner range.
        quad(xl, iu.x, xf, iu.z);
    } else {
        quad(xl, iu.x, xr, iu.z);
        // Same scale, counted back from the right end: at width 200 and fill 0.95, 10 units are
        // missing and u ends at 1 - 0.4 * 10 / 40 = 0.9.
        quad(xr, iu.z, xf, borders != 0 ? ou.z - B * (xMax - xMin) * (1 - fill) / borders : ou.z);
    }
}
