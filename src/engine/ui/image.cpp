/*
 * Turns a sprite, a rectangle and a few display settings into the vertices of a UI picture, and
 * answers layout and pointer questions about it. Setters ignore unchanged values and otherwise
 * mark what has to be rebuilt; OnPopulateMesh then picks a generator by type. The sliced and tiled
 * generators scale borders through AdjustBorders, while the simple and filled ones start from
 * GetDrawingDimensions. For the alpha hit test, MapCoordinate runs that geometry backwards, from a
 * point in the rectangle to a sprite pixel, and SampleTextureAlpha reads the texture there. A
 * change to how borders or units are scaled therefore has to reach both directions.
 */
#include "engine/ui/image.h"

#include <algorithm>
#include <cmath>

#include "engine/log.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/rect_transform_utility.h"
#include "engine/ui/setter_field.h"
#include "engine/type_registry.h"

namespace engine {

ENGINE_REGISTER_ENUM(Image::Type, "Image.Type") {
    type.Value("Simple", Image::Type::Simple)
        .Value("Sliced", Image::Type::Sliced)
        .Value("Tiled", Image::Type::Tiled)
        .Value("Filled", Image::Type::Filled);
}
ENGINE_REGISTER_ENUM(Image::FillMethod, "Image.FillMethod") {
    type.Value("Horizontal", Image::FillMethod::Horizontal)
        .Value("Vertical", Image::FillMethod::Vertical)
        .Value("Radial90", Image::FillMethod::Radial90)
        .Value("Radial180", Image::FillMethod::Radial180)
        .Value("Radial360", Image::FillMethod::Radial360);
}
ENGINE_REGISTER_ENUM(Image::OriginHorizontal, "Image.OriginHorizontal") {
    type.Value("Left", Image::OriginHorizontal::Left).Value("Right", Image::OriginHorizontal::Right);
}
ENGINE_REGISTER_ENUM(Image::OriginVertical, "Image.OriginVertical") {
    type.Value("Bottom", Image::OriginVertical::Bottom).Value("Top", Image::OriginVertical::Top);
}
ENGINE_REGISTER_ENUM(Image::Origin90, "Image.Origin90") {
    type.Value("BottomLeft", Image::Origin90::BottomLeft)
        .Value("TopLeft", Image::Origin90::TopLeft)
        .Value("TopRight", Image::Origin90::TopRight)
        .Value("BottomRight", Image::Origin90::BottomRight);
}
ENGINE_REGISTER_ENUM(Image::Origin180, "Image.Origin180") {
    type.Value("Bottom", Image::Origin180::Bottom)
        .Value("Left", Image::Origin180::Left)
        .Value("Top", Image::Origin180::Top)
        .Value("Right", Image::Origin180::Right);
}
ENGINE_REGISTER_ENUM(Image::Origin360, "Image.Origin360") {
    type.Value("Bottom", Image::Origin360::Bottom)
        .Value("Right", Image::Origin360::Right)
        .Value("Top", Image::Origin360::Top)
        .Value("Left", Image::Origin360::Left);
}

// Binds the settings that shape the mesh as getter and setter pairs, so a write through a setter
// gets the same clamping and dirty marking as a call from code.
struct ImageFields {
    static void Register(TypeBuilder<Image>& type) {
        type.Base<MaskableGraphic>();
        SetterObjectField<Sprite>(type, "sprite", &Image::sprite, &Image::set_sprite);
        SetterObjectField<Sprite>(type, "overrideSprite", &Image::overrideSprite, &Image::set_overrideSprite);
        SetterField<Image::Type>(type, "type", &Image::type, &Image::set_type);
        SetterField<bool>(type, "preserveAspect", &Image::preserveAspect, &Image::set_preserveAspect);
        SetterField<bool>(type, "fillCenter", &Image::fillCenter, &Image::set_fillCenter);
        // Setting the method zeroes the origin, so whoever applies these values one by one has to
        // set the method before the origin or lose the latter.
        SetterField<Image::FillMethod>(type, "fillMethod", &Image::fillMethod, &Image::set_fillMethod);
        SetterField<float>(type, "fillAmount", &Image::fillAmount, &Image::set_fillAmount);
        SetterField<bool>(type, "fillClockwise", &Image::fillClockwise, &Image::set_fillClockwise);
        SetterField<int>(type, "fillOrigin", &Image::fillOrigin, &Image::set_fillOrigin);
        SetterField<bool>(type, "useSpriteMesh", &Image::useSpriteMesh, &Image::set_useSpriteMesh);
        SetterField<float>(type, "pixelsPerUnitMultiplier", &Image::pixelsPerUnitMultiplier,
                           &Image::set_pixelsPerUnitMultiplier);
        // A plain field is enough here: the threshold is read at hit-test time and has no part in
        // the mesh.
        type.Field("alphaHitTestMinimumThreshold", &Image::alphaHitTestMinimumThreshold)
            .Property("pixelsPerUnit", &Image::pixelsPerUnit)
            .Property("hasBorder", &Image::hasBorder)
            .Property("preferredWidth", &Image::preferredWidth)
            .Property("preferredHeight", &Image::preferredHeight)
            .Property("mainTexture", &Image::mainTexture)
            .Method("SetNativeSize", &Image::SetNativeSize)
            .Method("GetPixelAdjustedRect", &Image::GetPixelAdjustedRect)
            .Method("IsRaycastLocationValid", &Image::IsRaycastLocationValid);
    }
};
ENGINE_REGISTER_TYPE(Image, "Image") { ImageFields::Register(type); }

namespace {

// NaN needs its own test, because std::clamp compares false both ways and would pass it through.
float Clamp01(float v) { return std::isnan(v) ? 0.0f : std::clamp(v, 0.0f, 1.0f); }
// The clamped t means this cannot extrapolate: a t of 1.5 gives b.
float Lerp(float a, float b, float t) { return a + (b - a) * Clamp01(t); }
bool Finite(float v) { return std::isfinite(v); }

// Counts of tiles, kept finite and non-negative whatever the sizes.
long TileCount(float span, float tile) {
    // The comparisons are negated so that NaN, which fails every comparison, also ends as 0 tiles.
    if (!(tile > 0) || !(span > 0) || !Finite(span / tile)) return 0;
    // Rounds up so that a partial last tile counts: a span of 250 with tiles of 100 gives 3. The
    // cap comes before the cast, since converting a float too large for the integer type is
    // undefined.
    return static_cast<long>(std::min(1.0e6f, std::ceil(span / tile)));
}

float Axis(Vector2 v, int i) { return i == 0 ? v.x : v.y; }
// Borders are stored as left, bottom, right, top, so on axis i the near side is element i and the
// far side is element i + 2.
float& Axis(Vector4& v, int i) { return i == 0 ? v.x : i == 1 ? v.y : i == 2 ? v.z : v.w; }

// Moves the corners of a quad so that it covers just the wedge on one side of a ray from `corner`,
// which is i0; i2 lies opposite. On a unit quad with corner 0, no inversion and 22.5 degrees, sin
// over cos is about 0.41, so i1 and i2 both land at (1, 0.41) and a triangle along the bottom edge
// remains. Odd and even corners differ in which neighbour lies along x and which along y, hence
// the two mirrored branches.
void RadialCutCorners(Vector3 (&xy)[4], float cos, float sin, bool invert, int corner) {
    int i0 = corner, i1 = (corner + 1) % 4, i2 = (corner + 2) % 4, i3 = (corner + 3) % 4;
    if ((corner & 1) == 1) {
        if (sin > cos) {
            // Dividing by the larger value stretches the ray until it meets the far edge: one
            // factor becomes 1 and the other says how far along that edge it lands.
            cos /= sin;
            sin = 1;
            if (invert) {
                xy[i1].x = Lerp(xy[i0].x, xy[i2].x, cos);
                xy[i2].x = xy[i1].x;
            }
        } else if (cos > sin) {
            sin /= cos;
            cos = 1;
            if (!invert) {
                xy[i2].y = Lerp(xy[i0].y, xy[i2].y, sin);
                xy[i3].y = xy[i2].y;
            }
        } else {
            // At 45 degrees the ray passes through the opposite corner, so both factors are 1.
            cos = 1;
            sin = 1;
        }
        if (!invert)
            xy[i3].x = Lerp(xy[i0].x, xy[i2].x, cos);
        else
            xy[i1].y = Lerp(xy[i0].y, xy[i2].y, sin);
    } else {
        if (cos > sin) {
            sin /= cos;
            cos = 1;
            if (!invert) {
                xy[i1].y = Lerp(xy[i0].y, xy[i2].y, sin);
                xy[i2].y = xy[i1].y;
            }
        } else if (sin > cos) {
            cos /= sin;
            sin = 1;
            if (invert) {
                xy[i2].x = Lerp(xy[i0].x, xy[i2].x, cos);
                xy[i3].x = xy[i2].x;
            }
        } else {
            cos = 1;
            sin = 1;
        }
        if (invert)
            xy[i3].y = Lerp(xy[i0].y, xy[i2].y, sin);
        else
            xy[i1].x = Lerp(xy[i0].x, xy[i2].x, cos);
    }
}

// Cuts a quarter quad to the fill; false when nothing of it is left.
bool RadialCut(Vector3 (&xy)[4], Vector3 (&uv)[4], float fill, bool invert, int corner) {
    if (fill < 0.001f) return false;
    // Odd corners have their x and y neighbours swapped, so the same turning direction needs the
    // opposite side of the ray.
    if ((corner & 1) == 1) invert = !invert;
    // A full quad needs no cut. The inverted case needs no shortcut, since its angle becomes 0 and
    // the corners end where they began.
    if (!invert && fill > 0.999f) return true;
    float angle = Clamp01(fill);
    if (invert) angle = 1.0f - angle;
    angle *= 90.0f * kDeg2Rad;
    float cos = std::cos(angle), sin = std::sin(angle);
    RadialCutCorners(xy, cos, sin, invert, corner);
    // The uvs are cut by the same factors as the positions, so the picture stays in place and is
    // uncovered rather than squeezed.
    RadialCutCorners(uv, cos, sin, invert, corner);
    return true;
}

}  // namespace

void Image::set_sprite(Sprite* s) {
    // Comparing pointers is not enough: a reference whose get() is null without being IsNull still
    // has to be replaced when null is set.
    if (sprite_.get() == s && (s == nullptr) == sprite_.IsNull()) return;
    sprite_ = Ref<Sprite>(s);
    // A new sprite can change the texture and the preferred size as well as the vertices, so
    // everything is marked, not the vertices alone.
    SetAllDirty();
}

void Image::set_overrideSprite(Sprite* s) {
    if (overrideSprite_.get() == s && (s == nullptr) == overrideSprite_.IsNull()) return;
    overrideSprite_ = Ref<Sprite>(s);
    SetAllDirty();
}

// The override wins while its reference yields an object; otherwise the plain sprite is used.
// Drawing, sizing and hit testing go through here, so they agree on the sprite.
Sprite* Image::activeSprite() const {
    Sprite* o = overrideSprite_.get();
    return o ? o : sprite_.get();
}

void Image::set_type(Type t) {
    if (t == type_) return;
    type_ = t;
    SetVerticesDirty();
}
void Image::set_preserveAspect(bool on) {
    if (on == preserveAspect_) return;
    preserveAspect_ = on;
    SetVerticesDirty();
}
void Image::set_fillCenter(bool on) {
    if (on == fillCenter_) return;
    fillCenter_ = on;
    SetVerticesDirty();
}
void Image::set_fillMethod(FillMethod m) {
    if (m == fillMethod_) return;
    fillMethod_ = m;
    // An origin has meaning only within its method: 1 is the right edge for a horizontal fill, the
    // top edge for a vertical one and the top left corner for Radial90.
    fillOrigin_ = 0;
    SetVerticesDirty();
}
void Image::set_fillAmount(float a) {
    // Clamped before the comparison, so setting 1.5 on a full image changes nothing and NaN
    // becomes 0.
    a = Clamp01(a);
    if (a == fillAmount_) return;
    fillAmount_ = a;
    SetVerticesDirty();
}
void Image::set_fillClockwise(bool on) {
    if (on == fillClockwise_) return;
    fillClockwise_ = on;
    SetVerticesDirty();
}
void Image::set_fillOrigin(int o) {
    if (o == fillOrigin_) return;
    // Stored without a range check; the filled generator wraps it for radial methods and treats
    // anything but 1 as the first edge for linear ones.
    fillOrigin_ = o;
    SetVerticesDirty();
}
void Image::set_useSpriteMesh(bool on) {
    if (on == useSpriteMesh_) return;
    useSpriteMesh_ = on;
    SetVerticesDirty();
}
void Image::set_pixelsPerUnitMultiplier(float m) {
    // Sizes are later divided by a product that holds this factor, so it is kept finite and at
    // least 0.01.
    m = Finite(m) ? std::max(0.01f, m) : 1.0f;
    if (m == pixelsPerUnitMultiplier_) return;
    pixelsPerUnitMultiplier_ = m;
    SetVerticesDirty();
}

// Sprite pixels per canvas unit. A sprite at 200 on a canvas with a reference of 100 gives 2, so
// 200 pixels take up 100 units. A zero reference or other unusable ratio falls back to 1, which
// keeps the result fit to divide by.
float Image::pixelsPerUnit() const {
    float spritePixels = 100;
    if (Sprite* s = activeSprite()) spritePixels = s->pixelsPerUnit();
    float reference = 100;
    if (Canvas* c = canvas()) reference = c->referencePixelsPerUnit();
    float ppu = spritePixels / reference;
    return Finite(ppu) && ppu > 0 ? ppu : 1.0f;
}

float Image::multipliedPixelsPerUnit() const {
    float m = pixelsPerUnit() * pixelsPerUnitMultiplier_;
    return Finite(m) && m > 0 ? m : 1.0f;
}

// The same result as multipliedPixelsPerUnit for a sprite the caller already holds. The two must
// stay in step: slicing uses this one, while MapCoordinate uses the other to undo it.
float Image::MultipliedPixelsPerUnit(const Sprite& s) const {
    float reference = 100;
    if (Canvas* c = canvas()) reference = c->referencePixelsPerUnit();
    float ppu = s.pixelsPerUnit() / reference;
    if (!(Finite(ppu) && ppu > 0)) ppu = 1.0f;
    float m = ppu * pixelsPerUnitMultiplier_;
    return Finite(m) && m > 0 ? m : 1.0f;
}

bool Image::hasBorder() const {
    Sprite* s = activeSprite();
    if (!s) return false;
    Vector4 b = s->border();
    return b.x != 0 || b.y != 0 || b.z != 0 || b.w != 0;
}

Texture* Image::mainTexture() const {
    Sprite* s = activeSprite();
    return s ? s->texture() : nullptr;
}

float Image::preferredWidth() const {
    Sprite* s = activeSprite();
    if (!s) return 0;
    // With borders in use the middle can shrink to nothing, so the preferred width is that of the
    // borders alone: 10 and 20 pixels at 2 pixels per unit give 15.
    float pixels = type_ == Type::Sliced || type_ == Type::Tiled ? s->border().x + s->border().z : s->rect().width;
    return pixels / pixelsPerUnit();
}

float Image::preferredHeight() const {
    Sprite* s = activeSprite();
    if (!s) return 0;
    float pixels = type_ == Type::Sliced || type_ == Type::Tiled ? s->border().y + s->border().w : s->rect().height;
    return pixels / pixelsPerUnit();
}

Rect Image::GetPixelAdjustedRect() const {
    RectTransform* rt = rectTransform();
    if (!rt) return {};
    Rect r = rt->rect();
    // One bad component discards the whole rectangle, so callers see either finite numbers or an
    // empty rectangle.
    if (!Finite(r.x) || !Finite(r.y) || !Finite(r.width) || !Finite(r.height)) return {};
    return r;
}

Vector4 Image::GetAdjustedBorders(Vector4 border, Rect adjustedRect) const {
    Rect original = rectTransform() ? rectTransform()->rect() : adjustedRect;
    return AdjustBorders(border, original, adjustedRect);
}

Vector4 Image::AdjustBorders(Vector4 border, Rect original, Rect adjustedRect) {
    // Per axis: the two sides it holds (left and right, bottom and top), scaled as the rectangle was,
    // then shrunk together to fit the adjusted size.
    auto fit = [](float& lo, float& hi, float o, float a) {
        // An unchanged size scales by exactly 1: the divide is skipped.
        if (o != 0 && o != a) {
            float ratio = a / o;
            lo *= ratio;
            hi *= ratio;
        }
        float combined = lo + hi;
        // Borders too wide for the space shrink in proportion: 30 and 50 in a width of 40 are
        // halved to 15 and 25, so they meet without overlapping.
        if (a < combined && combined != 0) {
            float ratio = a / combined;
            lo *= ratio;
            hi *= ratio;
        }
    };
    fit(border.x, border.z, original.width, adjustedRect.width);
    fit(border.y, border.w, original.height, adjustedRect.height);
    // Extreme input can still leave a side infinite or NaN; it then counts as no border.
    for (float* side : {&border.x, &border.y, &border.z, &border.w})
        if (!Finite(*side)) *side = 0;
    return border;
}

// Returns edges, not a size: left, bottom, right, top. An aspect correction shrinks the rectangle
// first and the trimmed margins are taken from the result, so the padding shrinks along with the
// picture.
Vector4 Image::GetDrawingDimensions(bool shouldPreserveAspect) const {
    Sprite* s = activeSprite();
    Rect r = GetPixelAdjustedRect();
    // The trimmed sides as fractions of the sprite's whole-pixel size: (left, bottom, right, top).
    Vector4 inset{0, 0, 1, 1};
    if (s) {
        Vector4 pad = s->padding();
        float w = std::round(s->rect().width), h = std::round(s->rect().height);
        // With a width of 100, a left padding of 10 and a right padding of 20, the drawn part runs
        // from 0.1 to 0.8 of the rectangle.
        if (w > 0 && h > 0 && Finite(w) && Finite(h)) inset = {pad.x / w, pad.y / h, (w - pad.z) / w, (h - pad.w) / h};
    }
    if (s && shouldPreserveAspect) {
        Rect sr = s->rect();
        float w = sr.width, h = sr.height;
        // The size checks also cover a missing RectTransform: the rectangle is then empty, so the
        // pivot below is not read.
        if (w > 0 && h > 0 && r.width > 0 && r.height > 0 && Finite(w / h)) {
            float spriteRatio = w / h, rectRatio = r.width / r.height;
            if (spriteRatio > rectRatio) {
                float oldHeight = r.height;
                // A 200 by 100 sprite in a 100 by 100 rectangle gets a height of 50. The 50 left
                // over is split by the pivot: at 0.5 the picture moves up by 25, at 0 it stays at
                // the bottom.
                r.height = r.width / spriteRatio;
                r.y += (oldHeight - r.height) * rectTransform()->pivot().y;
            } else {
                float oldWidth = r.width;
                r.width = r.height * spriteRatio;
                r.x += (oldWidth - r.width) * rectTransform()->pivot().x;
            }
        }
    }
    return {r.x + r.width * inset.x, r.y + r.height * inset.y, r.x + r.width * inset.z, r.y + r.height * inset.w};
}

void Image::AddQuad(VertexHelper& vh, Vector2 posMin, Vector2 posMax, Color32 color, Vector2 uvMin, Vector2 uvMax) {
    vh.AddQuad(posMin, posMax, color, uvMin, uvMax);
}

// Takes the corners in order round the quad and splits it along the diagonal from 0 to 2. Corners
// that a radial cut has merged give a triangle without area, so a wedge needs no special case.
void Image::AddQuad(VertexHelper& vh, const Vector3 (&positions)[4], Color32 color, const Vector3 (&uvs)[4]) {
    // Indices count from the vertices already present, since the radial fills add several quads to
    // one mesh.
    int start = vh.currentVertCount();
    for (int i = 0; i < 4; ++i) vh.AddVert(positions[i], color, Vector2{uvs[i].x, uvs[i].y});
    vh.AddTriangle(start, start + 1, start + 2);
    vh.AddTriangle(start + 2, start + 3, start);
}

void Image::OnPopulateMesh(VertexHelper& vh) {
    Sprite* s = activeSprite();
    if (!s) {
        Graphic::OnPopulateMesh(vh);
        return;
    }
    // Without a sprite the base class has already drawn, so the sliced generator can take the
    // sprite by reference.
    switch (type_) {
        case Type::Simple: GenerateSimpleSprite(vh, preserveAspect_); break;
        case Type::Sliced: GenerateSlicedSprite(vh, *s); break;
        case Type::Tiled: GenerateTiledSprite(vh); break;
        case Type::Filled: GenerateFilledSprite(vh, preserveAspect_); break;
    }
}

void Image::GenerateSimpleSprite(VertexHelper& vh, bool shouldPreserveAspect) {
    vh.Clear();
    Sprite* s = activeSprite();
    Vector4 v = GetDrawingDimensions(shouldPreserveAspect);
    Vector4 uv = s ? s->OuterUV() : Vector4{};
    AddQuad(vh, {v.x, v.y}, {v.z, v.w}, Color32::From(color()), {uv.x, uv.y}, {uv.z, uv.w});
}

void Image::GenerateSlicedSprite(VertexHelper& vh) {
    if (Sprite* s = activeSprite())
        GenerateSlicedSprite(vh, *s);
    else
        GenerateSimpleSprite(vh, false);
}

// Builds a grid of three by three cells: corners keep their size, edges stretch along one axis and
// the centre along both.
void Image::GenerateSlicedSprite(VertexHelper& vh, const Sprite& sprite) {
    // The sprite, its texture and the rectangle are read once for the whole grid.
    const Sprite* s = &sprite;
    Vector4 b = s->border();
    // Without borders there is nothing to keep unstretched, so a single quad does.
    if (b.x == 0 && b.y == 0 && b.z == 0 && b.w == 0) {
        GenerateSimpleSprite(vh, false);
        return;
    }
    vh.Clear();
    Vector4 outer{0, 0, 1, 1}, inner{0, 0, 1, 1};
    const Rect tr = s->textureRect();
    // Without a texture of usable size the uvs keep the unit square, which also avoids a division
    // by zero.
    if (const Texture2D* t = s->texture(); t && t->width() > 0 && t->height() > 0) {
        // As the sprite's own outer and inner UVs.
        float w = static_cast<float>(t->width()), h = static_cast<float>(t->height());
        outer = {tr.x / w, tr.y / h, (tr.x + tr.width) / w, (tr.y + tr.height) / h};
        inner = {(tr.x + b.x) / w, (tr.y + b.y) / h, (tr.x + tr.width - b.z) / w, (tr.y + tr.height - b.w) / h};
    }
    float ppu = MultipliedPixelsPerUnit(*s);
    RectTransform* rt = rectTransform();
    Rect original = rt ? rt->rect() : Rect{};
    Rect r = original;
    // A rectangle that is not finite becomes empty, and the border scaling then brings the borders
    // down to 0 with it.
    if (!Finite(r.x) || !Finite(r.y) || !Finite(r.width) || !Finite(r.height)) r = {};
    if (!rt) original = r;
    Vector4 adjusted = AdjustBorders({b.x / ppu, b.y / ppu, b.z / ppu, b.w / ppu}, original, r);

    // Each entry holds one vertical and one horizontal grid line. A width of 100 with borders of
    // 10 and 20 puts the vertical lines at 0, 10, 80 and 100.
    Vector2 pos[4] = {{0, 0}, {adjusted.x, adjusted.y}, {r.width - adjusted.z, r.height - adjusted.w}, {r.width, r.height}};
    for (auto& p : pos) {
        p.x += r.x;
        p.y += r.y;
    }
    Vector2 uv[4] = {{outer.x, outer.y}, {inner.x, inner.y}, {inner.z, inner.w}, {outer.z, outer.w}};
    Color32 c = Color32::From(color());
    // The count must match the cells the loop writes, and the pointer advances just after a
    // written cell, so the skipped centre leaves no gap.
    UIVertex* v = vh.AppendQuads(fillCenter_ ? 9 : 8);
    for (int x = 0; x < 3; ++x)
        for (int y = 0; y < 3; ++y) {
            if (!fillCenter_ && x == 1 && y == 1) continue;
            VertexHelper::SetQuad(v, {pos[x].x, pos[y].y}, {pos[x + 1].x, pos[y + 1].y}, c, {uv[x].x, uv[y].y},
                                  {uv[x + 1].x, uv[y + 1].y});
            v += 4;
        }
}

// Repeats the sprite's middle over the space between the borders. Where the sampler cannot repeat
// the texture, a quad is built per tile; otherwise one quad with enlarged uvs does the work.
void Image::GenerateTiledSprite(VertexHelper& vh) {
    vh.Clear();
    Sprite* s = activeSprite();
    Vector4 outer{}, inner{}, border{};
    Vector2 spriteSize{100, 100};
    if (s) {
        outer = s->OuterUV();
        inner = s->InnerUV();
        border = s->border();
        spriteSize = {s->rect().width, s->rect().height};
    }
    Rect r = GetPixelAdjustedRect();
    float ppu = multipliedPixelsPerUnit();
    // A tile is the sprite without its borders, in canvas units: 64 pixels with borders of 8 and 8
    // at 2 pixels per unit give 24.
    float tileWidth = (spriteSize.x - border.x - border.z) / ppu;
    float tileHeight = (spriteSize.y - border.y - border.w) / ppu;
    border = GetAdjustedBorders({border.x / ppu, border.y / ppu, border.z / ppu, border.w / ppu}, r);

    Vector2 uvMin{inner.x, inner.y}, uvMax{inner.z, inner.w};
    float xMin = border.x, xMax = r.width - border.z;
    float yMin = border.y, yMax = r.height - border.w;
    // When the borders leave no middle, one tile spans the whole inner area.
    if (!(tileWidth > 0) || !Finite(tileWidth)) tileWidth = xMax - xMin;
    if (!(tileHeight > 0) || !Finite(tileHeight)) tileHeight = yMax - yMin;
    Color32 c = Color32::From(color());
    Vector2 at{r.x, r.y};
    // Works in coordinates from the rectangle's lower left corner and adds the offset last.
    auto quad = [&](float x1, float y1, float x2, float y2, Vector2 uv1, Vector2 uv2) {
        AddQuad(vh, {x1 + at.x, y1 + at.y}, {x2 + at.x, y2 + at.y}, c, uv1, uv2);
    };

    Texture* tex = s ? s->texture() : nullptr;
    bool border9 = hasBorder();
    // Repeat sampling wraps the whole texture, so it cannot serve a sprite with borders, one
    // packed with others or a texture with another wrap mode.
    if (s && (border9 || s->packed() || !tex || tex->wrapMode() != TextureWrapMode::Repeat)) {
        long nW = 0, nH = 0;
        if (fillCenter_) {
            nW = TileCount(xMax - xMin, tileWidth);
            nH = TileCount(yMax - yMin, tileHeight);
            // Each tile costs four vertices, and borders add one row or column at each end: 10 by
            // 10 tiles with borders make 12 * 12 * 4 = 576.
            double verts = border9 ? double(nW + 2) * double(nH + 2) * 4.0 : double(nW) * double(nH) * 4.0;
            if (verts > 65000 && nW > 0 && nH > 0) {
                double ratio = border9 ? double(nW + 2) / double(nH + 2) : double(nW) / double(nH);
                double tW = std::sqrt(16250.0 / ratio), tH = tW * ratio;
                if (border9) {
                    tW -= 2;
                    tH -= 2;
                }
                nW = std::max(1L, static_cast<long>(std::floor(tW)));
                nH = std::max(1L, static_cast<long>(std::floor(tH)));
                // Fewer tiles must still cover the span, so each one is enlarged to match the new
                // count.
                tileWidth = (xMax - xMin) / float(nW);
                tileHeight = (yMax - yMin) / float(nH);
            }
        } else if (border9) {
            // A hollow image draws just the frame. Without borders both counts stay 0 and the mesh
            // is empty.
            nW = TileCount(xMax - xMin, tileWidth);
            nH = TileCount(yMax - yMin, tileHeight);
            // A frame has two quads per row, two per column and four corners: 2 * (nW + nH + 2)
            // quads of four vertices each.
            if (double(nW + nH + 2) * 2.0 * 4.0 > 65000 && nW > 0 && nH > 0) {
                // Twice the sum of tW and tH is 16246 by construction; the four corners bring that
                // to 16250 quads, or 65000 vertices.
                double tW = 16246.0 / (2.0 * (1.0 + double(nW) / double(nH)));
                double tH = tW * double(nW) / double(nH);
                nW = std::max(1L, static_cast<long>(std::floor(tW)));
                nH = std::max(1L, static_cast<long>(std::floor(tH)));
                tileWidth = (xMax - xMin) / float(nW);
                tileHeight = (yMax - yMin) / float(nH);
            }
        }
        // A zero span on one axis leaves the other unbounded by the reductions above.
        if (nW == 0 || nH == 0) {
            // The border strips are built even when the other axis has no tiles, and TileCount
            // alone would allow a million of them.
            if (nW > 8000) tileWidth = (xMax - xMin) / float(nW = 8000);
            if (nH > 8000) tileHeight = (yMax - yMin) / float(nH = 8000);
        }
        // A clipped last tile shows the part of the tile nearest its start.
        auto clip = [](float lo, float hi, float a1, float a2, float limit, float& end) {
            if (a2 > limit) {
                // A tile from 200 to 300 cut at 250 ends halfway through its uv range, so the
                // picture is cropped and not squeezed.
                end = lo + (hi - lo) * (limit - a1) / (a2 - a1);
                return limit;
            }
            end = hi;
            return a2;
        };
        if (fillCenter_) {
            for (long j = 0; j < nH; ++j) {
                // Edges are computed from the tile's index rather than by repeated adding, so
                // rounding errors do not build up along a row.
                float y1 = yMin + j * tileHeight, y2 = yMin + (j + 1) * tileHeight, vEnd = uvMax.y;
                y2 = clip(uvMin.y, uvMax.y, y1, y2, yMax, vEnd);
                for (long i = 0; i < nW; ++i) {
                    float x1 = xMin + i * tileWidth, x2 = xMin + (i + 1) * tileWidth, uEnd = uvMax.x;
                    x2 = clip(uvMin.x, uvMax.x, x1, x2, xMax, uEnd);
                    quad(x1, y1, x2, y2, uvMin, {uEnd, vEnd});
                }
            }
        }
        if (border9) {
            for (long j = 0; j < nH; ++j) {
                float y1 = yMin + j * tileHeight, y2 = yMin + (j + 1) * tileHeight, vEnd = uvMax.y;
                y2 = clip(uvMin.y, uvMax.y, y1, y2, yMax, vEnd);
                // The side strips take u from the border and v from the middle, clipped like the
                // tile beside them so that the patterns line up.
                quad(0, y1, xMin, y2, {outer.x, uvMin.y}, {uvMin.x, vEnd});
                quad(xMax, y1, r.width, y2, {uvMax.x, uvMin.y}, {outer.z, vEnd});
            }
            for (long i = 0; i < nW; ++i) {
                float x1 = xMin + i * tileWidth, x2 = xMin + (i + 1) * tileWidth, uEnd = uvMax.x;
                x2 = clip(uvMin.x, uvMax.x, x1, x2, xMax, uEnd);
                // The bottom and top strips do the same with the axes exchanged.
                quad(x1, 0, x2, yMin, {uvMin.x, outer.y}, {uEnd, uvMin.y});
                quad(x1, yMax, x2, r.height, {uvMin.x, uvMax.y}, {uEnd, outer.w});
            }
            quad(0, 0, xMin, yMin, {outer.x, outer.y}, {uvMin.x, uvMin.y});
            quad(xMax, 0, r.width, yMin, {uvMax.x, outer.y}, {outer.z, uvMin.y});
            quad(0, yMax, xMin, r.height, {outer.x, uvMax.y}, {uvMin.x, outer.w});
            quad(xMax, yMax, r.width, r.height, {uvMax.x, uvMax.y}, {outer.z, outer.w});
        }
    } else if (fillCenter_ && tileWidth > 0 && tileHeight > 0) {
        // Scales the uvs by the number of tiles and leaves the repeating to the sampler: a span of
        // 300 with tiles of 100 turns 0 to 1 into 0 to 3.
        Vector2 scale{(xMax - xMin) / tileWidth, (yMax - yMin) / tileHeight};
        if (Finite(scale.x) && Finite(scale.y))
            quad(xMin, yMin, xMax, yMax, {uvMin.x * scale.x, uvMin.y * scale.y}, {uvMax.x * scale.x, uvMax.y * scale.y});
    }
}

void Image::GenerateFilledSprite(VertexHelper& vh, bool shouldPreserveAspect) {
    vh.Clear();
    // The mesh is cleared before this exit, so an empty fill shows nothing instead of the previous
    // shape.
    if (fillAmount_ < 0.001f) return;
    Sprite* s = activeSprite();
    Vector4 v = GetDrawingDimensions(shouldPreserveAspect);
    Vector4 outer = s ? s->OuterUV() : Vector4{};
    float tx0 = outer.x, ty0 = outer.y, tx1 = outer.z, ty1 = outer.w;

    // Linear fills trim position and uv by the same share. At 0.25 over 0 to 200, the first origin
    // leaves 0 to 50 and origin 1 leaves 150 to 200, each with the matching quarter of the
    // texture.
    if (fillMethod_ == FillMethod::Horizontal) {
        float fill = (tx1 - tx0) * fillAmount_;
        if (fillOrigin_ == 1) {
            v.x = v.z - (v.z - v.x) * fillAmount_;
            tx0 = tx1 - fill;
        } else {
            v.z = v.x + (v.z - v.x) * fillAmount_;
            tx1 = tx0 + fill;
        }
    } else if (fillMethod_ == FillMethod::Vertical) {
        float fill = (ty1 - ty0) * fillAmount_;
        if (fillOrigin_ == 1) {
            v.y = v.w - (v.w - v.y) * fillAmount_;
            ty0 = ty1 - fill;
        } else {
            v.w = v.y + (v.w - v.y) * fillAmount_;
            ty1 = ty0 + fill;
        }
    }

    // The order is bottom left, top left, top right, bottom right; RadialCut's corner numbers rely
    // on it.
    Vector3 xy[4] = {{v.x, v.y, 0}, {v.x, v.w, 0}, {v.z, v.w, 0}, {v.z, v.y, 0}};
    Vector3 uv[4] = {{tx0, ty0, 0}, {tx0, ty1, 0}, {tx1, ty1, 0}, {tx1, ty0, 0}};
    Color32 c = Color32::From(color());
    // Sets a sub-rectangle (fractions of the drawing rectangle) of the quad and its uvs.
    auto sub = [&](float fx0, float fx1, float fy0, float fy1) {
        // Every x and y is written afresh from the full rectangle, because a cut made for the
        // previous part has moved the corners.
        xy[0].x = xy[1].x = Lerp(v.x, v.z, fx0);
        xy[2].x = xy[3].x = Lerp(v.x, v.z, fx1);
        xy[0].y = xy[3].y = Lerp(v.y, v.w, fy0);
        xy[1].y = xy[2].y = Lerp(v.y, v.w, fy1);
        uv[0].x = uv[1].x = Lerp(tx0, tx1, fx0);
        uv[2].x = uv[3].x = Lerp(tx0, tx1, fx1);
        uv[0].y = uv[3].y = Lerp(ty0, ty1, fy0);
        uv[1].y = uv[2].y = Lerp(ty0, ty1, fy1);
    };

    // A full radial fill joins the linear ones in the plain quad below, which saves cutting and
    // extra quads.
    if (fillAmount_ < 1 && fillMethod_ != FillMethod::Horizontal && fillMethod_ != FillMethod::Vertical) {
        // The second modulo handles negative origins, whose remainder is negative in C++: -1
        // becomes 3.
        int origin = ((fillOrigin_ % 4) + 4) % 4;
        if (fillMethod_ == FillMethod::Radial90) {
            if (RadialCut(xy, uv, fillAmount_, fillClockwise_, origin)) AddQuad(vh, xy, c, uv);
        } else if (fillMethod_ == FillMethod::Radial180) {
            for (int side = 0; side < 2; ++side) {
                // Origins 0 and 2 split the picture into left and right halves, 1 and 3 into top
                // and bottom. This flag picks which half is filled first, so that the order
                // follows the turn.
                int even = origin > 1 ? 1 : 0;
                if (origin == 0 || origin == 2)
                    side == even ? sub(0, 0.5f, 0, 1) : sub(0.5f, 1, 0, 1);
                else
                    side == even ? sub(0, 1, 0.5f, 1) : sub(0, 1, 0, 0.5f);
                // Each half takes up half of the amount: a clockwise fill of 0.75 gives 1.5 and
                // 0.5, so the first half is clamped to full and the second is half filled.
                // Counter-clockwise, the halves trade places.
                float val = fillClockwise_ ? fillAmount_ * 2 - float(side) : fillAmount_ * 2 - float(1 - side);
                // The cut turns about the middle of the origin's edge: for origin 0 that is the
                // lower right corner of the left half and the lower left corner of the right half.
                if (RadialCut(xy, uv, Clamp01(val), fillClockwise_, (side + origin + 3) % 4)) AddQuad(vh, xy, c, uv);
            }
        } else {
            // Quarters run clockwise from the bottom left, in the same order as the corner
            // numbers.
            for (int corner = 0; corner < 4; ++corner) {
                float fx0 = corner < 2 ? 0 : 0.5f, fx1 = corner < 2 ? 0.5f : 1;
                bool low = corner == 0 || corner == 3;
                sub(fx0, fx1, low ? 0 : 0.5f, low ? 0.5f : 1);
                int k = (corner + origin) % 4;
                // k is the quarter's turn in the sweep. A clockwise fill of 0.6 from origin 0
                // gives 2.4, 1.4, 0.4 and -0.6: two full quarters, one partly filled and one that
                // RadialCut rejects.
                float val = fillClockwise_ ? fillAmount_ * 4 - float(k) : fillAmount_ * 4 - float(3 - k);
                // Adding 2 picks the quarter's corner opposite its outer one, which is the centre
                // of the picture.
                if (RadialCut(xy, uv, Clamp01(val), fillClockwise_, (corner + 2) % 4)) AddQuad(vh, xy, c, uv);
            }
        }
    } else {
        AddQuad(vh, xy, c, uv);
    }
}

void Image::SetNativeSize() {
    Sprite* s = activeSprite();
    RectTransform* rt = rectTransform();
    if (!s || !rt) return;
    float ppu = pixelsPerUnit();
    float w = s->rect().width / ppu, h = s->rect().height / ppu;
    // Checked before the transform is touched, so a sprite with an unusable size leaves it as it
    // was.
    if (!Finite(w) || !Finite(h)) return;
    rt->set_anchorMax(rt->anchorMin());
    rt->set_sizeDelta({w, h});
    SetAllDirty();
}

// Maps a point measured from the rectangle's lower left corner to sprite pixels, one axis at a
// time. It needs an active sprite, which its caller has already checked.
Vector2 Image::MapCoordinate(Vector2 local, Rect rect) const {
    Sprite* s = activeSprite();
    Rect sr = s->rect();
    if (type_ == Type::Simple || type_ == Type::Filled)
        return {rect.width != 0 ? local.x * sr.width / rect.width : 0, rect.height != 0 ? local.y * sr.height / rect.height : 0};
    Vector4 border = s->border();
    float ppu = multipliedPixelsPerUnit();
    Vector4 adjusted = GetAdjustedBorders({border.x / ppu, border.y / ppu, border.z / ppu, border.w / ppu}, rect);
    Vector2 rectSize{rect.width, rect.height}, spriteSize{sr.width, sr.height};
    float out[2] = {local.x, local.y};
    for (int i = 0; i < 2; ++i) {
        float size = Axis(rectSize, i), spriteAxis = Axis(spriteSize, i);
        float nearB = Axis(adjusted, i), farB = Axis(adjusted, i + 2);
        if (out[i] <= nearB) continue;
        if (size - out[i] <= farB) {
            // Keeps the distance to the far edge: at 195 of 200 with a sprite of 64, the result is
            // 59, which is 5 from the end in both.
            out[i] -= size - spriteAxis;
            continue;
        }
        float spriteNear = Axis(border, i), spriteFar = Axis(border, i + 2);
        if (type_ == Type::Sliced) {
            float span = size - farB - nearB;
            float t = span != 0 ? (out[i] - nearB) / span : 0;
            // The stretched middle is mapped in proportion: with borders of 10 and 10, a size of
            // 200 and a sprite of 64, the point 100 is halfway and gives 32.
            out[i] = Lerp(spriteNear, spriteAxis - spriteFar, t);
        } else {
            float period = spriteAxis - spriteNear - spriteFar;
            out[i] -= nearB;
            // Drops the whole tiles before the point: with a period of 44, 110 past the border
            // leaves 22. A sprite without a middle has no period and stays at the border.
            out[i] = period > 0 ? out[i] - std::floor(out[i] / period) * period : 0;
            out[i] += spriteNear;
        }
    }
    return {out[0], out[1]};
}

bool Image::IsRaycastLocationValid(Vector2 screenPoint, Camera* eventCamera) {
    // Written as a negation so that NaN, like 0 and below, accepts the hit without reading the
    // texture.
    if (!(alphaHitTestMinimumThreshold > 0)) return true;
    // Alpha never exceeds 1, so such a threshold can reject at once.
    if (alphaHitTestMinimumThreshold > 1) return false;
    Sprite* s = activeSprite();
    if (!s) return true;
    Vector2 local;
    if (!RectTransformUtility::ScreenPointToLocalPointInRectangle(rectTransform(), screenPoint, eventCamera, local))
        return false;
    Rect r = GetPixelAdjustedRect();
    Vector2 pivot = rectTransform()->pivot();
    // The local point is measured from the pivot; this shifts it to the lower left corner. With a
    // width of 100 and a pivot of 0.5, -50 becomes 0.
    local.x += pivot.x * r.width;
    local.y += pivot.y * r.height;
    local = MapCoordinate(local, r);
    Texture2D* tex = s->texture();
    if (!tex || tex->width() <= 0 || tex->height() <= 0) return true;
    Rect tr = s->textureRect();
    // The sprite's own offset is added because it may cover only part of its texture.
    float u = (tr.x + local.x) / float(tex->width()), v = (tr.y + local.y) / float(tex->height());
    float alpha = 0;
    // When the pixels cannot be read the hit counts, so the image stays clickable and the log
    // tells why the test had no effect.
    if (!SampleTextureAlpha(*tex, u, v, alpha)) {
        Debug::LogError("Image \"" + name() + "\": the alpha hit test needs the pixels of texture \"" + tex->name() + "\"");
        return true;
    }
    return alpha >= alphaHitTestMinimumThreshold;
}

// Blends the alpha of the four texels around a uv point. It returns false and leaves alpha alone
// when the pixel buffer does not match the size at four bytes per pixel.
bool SampleTextureAlpha(Texture2D& texture, float u, float v, float& alpha) {
    // Decodes on first use when just the encoded data is present, so this call can change the
    // texture.
    if (texture.pixels32().empty() && !texture.encodedData().empty()) texture.LoadImage(texture.encodedData());
    const auto& px = texture.pixels32();
    int w = texture.width(), h = texture.height();
    if (w <= 0 || h <= 0 || px.size() != std::size_t(w) * std::size_t(h) * 4) return false;
    // A uv that is not finite counts as transparent; converting it to an int below would be
    // undefined.
    if (!Finite(u) || !Finite(v)) {
        alpha = 0;
        return true;
    }
    // Texel centres lie at half steps: with 4 texels, a u of 0.5 gives 1.5, an even blend of
    // texels 1 and 2. The clamp makes the outer half texel take the edge value.
    float fx = std::clamp(u * float(w) - 0.5f, 0.0f, float(w - 1));
    float fy = std::clamp(v * float(h) - 0.5f, 0.0f, float(h - 1));
    int x0 = int(fx), y0 = int(fy);
    // On the last column or row the neighbour is the texel itself, which keeps the read inside the
    // buffer.
    int x1 = std::min(x0 + 1, w - 1), y1 = std::min(y0 + 1, h - 1);
    float tx = fx - float(x0), ty = fy - float(y0);
    // Rows are stored top first; v counts from the bottom.
    auto a = [&](int x, int y) { return px[(std::size_t(h - 1 - y) * std::size_t(w) + std::size_t(x)) * 4 + 3] / 255.0f; };
    // Blends along x in both rows first, then between the rows by ty.
    float bottom = a(x0, y0) + (a(x1, y0) - a(x0, y0)) * tx;
    float top = a(x0, y1) + (a(x1, y1) - a(x0, y1)) * tx;
    alpha = bottom + (top - bottom) * ty;
    return true;
}

}  // namespace engine
