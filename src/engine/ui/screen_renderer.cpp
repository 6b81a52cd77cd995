/*
 * Paints sprites and canvases into an RGBA picture on the CPU and hands it out as an image, a PNG
 * file or through ScreenImageSource. A draw first rebuilds the canvases and stale text, then
 * paints the sprites one camera sees, then goes through the sorted canvas batches with a cleared
 * stencil and a new BatchDrawer for each. Positions are projected to screen pixels here, so the
 * rasterizer is given only flat triangles, a view of the texels and a state. Mask nesting is
 * tracked as a stack whose depth is the stencil reference, so graphics must arrive with parents
 * before children. The parser for capture requests at the end shares no state with the drawing.
 */
#include "engine/ui/screen_renderer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "engine/asset_types.h"
#include "engine/log.h"
#include "engine/png_codec.h"
#include "engine/screen_image.h"
#include "engine/screen_size.h"
#include "engine/ui/canvas.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/graphic.h"
#include "engine/ui/mask.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/rect_transform_utility.h"
#include "engine/ui/text.h"
#include "engine/ui/sprite_renderer.h"
#include "engine/camera.h"
#include "engine/game_object.h"
#include "engine/player.h"
#include "engine/shader.h"

namespace engine {

namespace {

// The texels a texture offers a draw; decodes an imported file on first use.
RasterTexture TexelsOf(Texture* texture, bool repeat) {
    // The result only points into the texture's own pixels, so it must not outlive the texture or
    // a change of its pixel storage. Every early return hands back no texels, which draws as
    // white.
    RasterTexture out;
    auto* t2 = dynamic_cast<Texture2D*>(texture);
    if (!t2 || t2->IsDestroyed()) return out;
    if (t2->pixels32().empty() && !t2->encodedData().empty() && !t2->LoadImage(t2->encodedData()))
        Debug::LogWarning("Texture \"" + t2->name() + "\" could not be decoded for drawing");
    const auto& px = t2->pixels32();
    // The pixel buffer must hold exactly four bytes per pixel, or sampling could read past its
    // end: 64 by 32 needs 8192 bytes. Widening before the multiplication keeps large sizes from
    // overflowing int.
    if (t2->width() <= 0 || t2->height() <= 0 || px.size() != std::size_t(t2->width()) * std::size_t(t2->height()) * 4)
        return out;
    out.rgba = px.data();
    out.width = t2->width();
    out.height = t2->height();
    // Repeating needs both a caller that asks for it and a texture set to repeat; otherwise
    // coordinates clamp to the edge.
    out.repeat = repeat && t2->wrapMode() == TextureWrapMode::Repeat;
    return out;
}

// What a graphic samples; no texels draws it in its vertex colours.
RasterTexture TexelsOf(const Graphic* g) {
    // A texture takes precedence over an atlas, even when its texels turn out to be unusable. The
    // atlas is passed as coverage bytes, so the vertex colours alone give text its colour.
    GraphicTexture t = g->textureForRendering();
    if (t.texture) return TexelsOf(t.texture, t.tiled);
    RasterTexture out;
    if (t.atlas && !t.atlas->alpha().empty()) {
        out.alpha = t.atlas->alpha().data();
        out.width = t.atlas->width();
        out.height = t.atlas->height();
    }
    return out;
}

// Whether the graphic's material uses the built-in grey shader.
bool DrawsGrey(Graphic* g) {
    auto* m = dynamic_cast<Material*>(g->materialForRendering());
    return m && !m->IsDestroyed() && m->shader() == Shader::kImageGrey;
}

// Active, enabled sprite renderers with a sprite, in tree order (depth first, iteratively).
std::vector<SpriteRenderer*> SpriteRenderers() {
    std::vector<SpriteRenderer*> out;
    Player* player = Player::Current();
    if (!player) return out;
    std::vector<Transform*> pending;
    for (Scene* scene : player->scenes())
        if (scene)
            for (GameObject* root : scene->GetRootGameObjects())
                if (root && !root->IsDestroyed()) pending.push_back(root->transform());
    // The stack is popped from the back, so the roots are reversed to come out in scene order.
    // Children are pushed last to first below for the same reason.
    std::reverse(pending.begin(), pending.end());
    while (!pending.empty()) {
        Transform* t = pending.back();
        pending.pop_back();
        // Skipping an inactive object drops its whole subtree, because its children are never
        // pushed.
        if (!t || !t->gameObject()->activeInHierarchy()) continue;
        for (auto& c : t->gameObject()->components())
            if (auto* r = dynamic_cast<SpriteRenderer*>(c.get()); r && !r->IsDestroyed() && r->isActiveAndEnabled() && r->sprite())
                out.push_back(r);
        for (int i = t->childCount() - 1; i >= 0; --i) pending.push_back(t->GetChild(i));
    }
    return out;
}

// Draws the world's sprite renderers as `camera` sees them: by sorting order, then farthest first.
void DrawSprites(SoftwareRasterizer& raster, Camera* camera) {
    // Without a usable camera no sprite is drawn, while the canvases still are.
    if (!camera || camera->IsDestroyed() || !camera->isActiveAndEnabled()) return;
    struct Item {
        SpriteRenderer* renderer;
        float depth;
    };
    std::vector<Item> items;
    for (SpriteRenderer* r : SpriteRenderers())
        items.push_back({r, camera->WorldToScreenPoint(r->transform()->position()).z});
    // Items of order 0 at depths 5 and 9 and one of order 1 at depth 20 come out as 9, 5, 20. The
    // stable sort leaves full ties in tree order.
    std::stable_sort(items.begin(), items.end(), [](const Item& a, const Item& b) {
        if (a.renderer->sortingOrder != b.renderer->sortingOrder) return a.renderer->sortingOrder < b.renderer->sortingOrder;
        return a.depth > b.depth;
    });
    std::vector<RasterVertex> verts(4);
    const std::vector<std::uint32_t> indices = {0, 1, 2, 2, 3, 0};
    for (const Item& item : items) {
        SpriteRenderer* r = item.renderer;
        Sprite* sprite = r->sprite();
        float ppu = sprite->pixelsPerUnit();
        Rect rect = sprite->rect();
        // The negated comparisons also turn away NaN, and the pixels per unit must be positive
        // because the corner positions are divided by it.
        if (!(ppu > 0) || !std::isfinite(ppu) || !(rect.width > 0) || !(rect.height > 0)) continue;
        Vector2 pivot = sprite->pivot();
        // The quad is laid out in local units with the pivot at the origin: a rect 100 wide with
        // pivot x 25 at 100 pixels per unit runs from -0.25 to 0.75.
        float x0 = -pivot.x / ppu, x1 = (rect.width - pivot.x) / ppu;
        float y0 = -pivot.y / ppu, y1 = (rect.height - pivot.y) / ppu;
        // A flip mirrors the quad about the pivot; the texture coordinates follow below.
        if (r->flipX) std::swap(x0, x1), x0 = -x0, x1 = -x1;
        // A span from -0.25 to 0.75 becomes -0.75 to 0.25. Swapping before negating keeps y0 below
        // y1, so the corner order stays the same and the picture itself is turned by swapping v0
        // and v1.
        if (r->flipY) std::swap(y0, y1), y0 = -y0, y1 = -y1;
        Texture2D* texture = sprite->texture();
        RasterTexture texels = TexelsOf(texture, false);
        Rect tr = sprite->textureRect();
        // A size of 1 stands in when there are no texels, which avoids a division by zero; the
        // coordinates do not matter then, as the quad is plain white.
        float tw = texels.width > 0 ? float(texels.width) : 1, th = texels.height > 0 ? float(texels.height) : 1;
        float u0 = tr.x / tw, u1 = (tr.x + tr.width) / tw, v0 = tr.y / th, v1 = (tr.y + tr.height) / th;
        if (r->flipX) std::swap(u0, u1);
        if (r->flipY) std::swap(v0, v1);
        Matrix4x4 toWorld = r->transform()->localToWorldMatrix();
        const Vector3 local[4] = {{x0, y0, 0}, {x0, y1, 0}, {x1, y1, 0}, {x1, y0, 0}};
        const float uv[4][2] = {{u0, v0}, {u0, v1}, {u1, v1}, {u1, v0}};
        bool visible = true;
        for (int i = 0; i < 4; ++i) {
            Vector3 screen = camera->WorldToScreenPoint(toWorld.MultiplyPoint(local[i]));
            // One corner at or behind the camera drops the whole quad, since no clipping is done
            // here. A NaN depth fails the test too.
            if (!(screen.z > 0)) visible = false;  // behind the camera
            verts[i].x = screen.x;
            verts[i].y = screen.y;
            verts[i].u = uv[i][0];
            verts[i].v = uv[i][1];
            Color32 tint = Color32::From(r->color);
            verts[i].r = tint.r;
            verts[i].g = tint.g;
            verts[i].b = tint.b;
            verts[i].a = tint.a;
        }
        if (!visible) continue;
        RasterState state;
        state.texture = &texels;
        raster.DrawTriangles(verts, indices, state);
    }
}

// One canvas with its sort keys. The overlay flag comes from the root canvas, the order from the
// canvas itself, and the sequence is its place in the walk, which settles ties.
struct Batch {
    Canvas* canvas;
    bool overlay;
    int order;
    int sequence;
};

// Enabled canvases of the tree under `t`, depth first, self first.
void CollectCanvases(Transform* t, std::vector<Canvas*>& out, int depth) {
    // The depth limit bounds the recursion. An inactive object hides its subtree, whereas a
    // disabled canvas component leaves out only itself and its children are still visited.
    if (!t || depth > 4096 || !t->gameObject()->activeInHierarchy()) return;
    for (auto& c : t->gameObject()->components())
        if (auto* cv = dynamic_cast<Canvas*>(c.get()); cv && !cv->IsDestroyed() && cv->isActiveAndEnabled()) out.push_back(cv);
    for (int i = 0; i < t->childCount(); ++i) CollectCanvases(t->GetChild(i), out, depth + 1);
}

std::vector<Batch> Batches() {
    std::vector<Canvas*> roots;
    for (Canvas* c : Canvas::All())
        if (c && !c->IsDestroyed() && c->isActiveAndEnabled() && c->isRootCanvas()) roots.push_back(c);
    // This first sort fixes the sequence numbers handed out below, so canvases that tie later
    // follow the render order of their roots.
    std::stable_sort(roots.begin(), roots.end(), [](Canvas* a, Canvas* b) { return a->renderOrder() < b->renderOrder(); });
    std::vector<Batch> batches;
    for (Canvas* root : roots) {
        std::vector<Canvas*> tree;
        CollectCanvases(root->transform(), tree, 0);
        // A camera-space root with no camera assigned is treated as an overlay.
        bool overlay = root->renderMode() == RenderMode::ScreenSpaceOverlay ||
                       (root->renderMode() == RenderMode::ScreenSpaceCamera && !root->worldCamera());
        // A nested canvas competes with its own order across roots. With a root of order 0, its
        // nested canvas of order 5 and another root of order 3, all in the same overlay group, the
        // other root is drawn between the two.
        for (Canvas* c : tree) batches.push_back({c, overlay, c->sortingOrder(), int(batches.size())});
    }
    std::stable_sort(batches.begin(), batches.end(), [](const Batch& a, const Batch& b) {
        if (a.overlay != b.overlay) return !a.overlay;
        if (a.order != b.order) return a.order < b.order;
        return a.sequence < b.sequence;
    });
    return batches;
}

// A transform counts as its own ancestor, so a mask stays open for further graphics on the same
// object.
bool IsAncestor(const Transform* ancestor, const Transform* t) {
    for (; t; t = t->parent())
        if (t == ancestor) return true;
    return false;
}

Mask* EnabledMaskOn(GameObject* go) {
    Mask* m = go->GetComponent<Mask>();
    return m && !m->IsDestroyed() && m->MaskEnabled() ? m : nullptr;
}

// Draws the graphics of one canvas and keeps the stencil in step with the open masks. A first mask
// writes 1, a mask inside it writes 2 where the stencil is 1, and children test for 2; closing
// them takes 2 back to 1 and then 1 back to 0. The stencil must be all zero before the first Draw,
// and Finish must follow the last.
class BatchDrawer {
public:
    BatchDrawer(SoftwareRasterizer& raster, Canvas* canvas, Camera* camera)
        : raster_(raster), canvas_(canvas), camera_(camera) {}

    // Masks that do not enclose the graphic are closed first, so the stack depth equals the number
    // of masks around it. Its own mask is pushed only after it is submitted, as it applies to what
    // comes after.
    void Draw(Graphic* g) {
        Transform* t = g->transform();
        while (!masks_.empty() && !IsAncestor(masks_.back().graphic->transform(), t)) PopMask();
        Mask* own = EnabledMaskOn(g->gameObject());
        RasterState state;
        bool maskable = true;
        // A graphic that turns maskable off escapes both the stencil test and the rectangle clip.
        // Types without that switch count as maskable.
        if (auto* mg = dynamic_cast<MaskableGraphic*>(g)) maskable = mg->maskable;
        if (maskable) {
            if (!masks_.empty()) {
                state.stencil = StencilMode::Test;
                state.stencilRef = int(masks_.size());
            }
            state.clip = ClipRect(t, state.clipRect);
        }
        // Write replaces Test without losing the outer mask, because it also demands the previous
        // level: with two masks open it sets 3 only where the stencil is 2.
        if (own) {
            state.stencil = StencilMode::Write;
            state.stencilRef = int(masks_.size()) + 1;
            // A hidden mask graphic is still submitted, as its shape has to reach the stencil.
            state.writeColor = own->showMaskGraphic();
        }
        RasterTexture texels = TexelsOf(g);
        state.texture = &texels;
        state.greyscale = DrawsGrey(g);
        Submit(g, state);
        if (own) masks_.push_back({g, state});
    }

    void Finish() {
        while (!masks_.empty()) PopMask();
    }

private:
    struct Pushed {
        Graphic* graphic;
        RasterState state;
    };

    // Submits the mask's graphic again with its saved clip and reference, this time to lower the
    // stencil by one level without touching colour.
    void PopMask() {
        Pushed p = masks_.back();
        masks_.pop_back();
        // The saved state still holds a pointer to a local of Draw that is gone by now, so the
        // texels are fetched again before use.
        RasterTexture texels = TexelsOf(p.graphic);
        p.state.texture = &texels;
        p.state.stencil = StencilMode::Release;
        p.state.writeColor = false;
        Submit(p.graphic, p.state);
    }

    // The intersection of the RectMask2D rectangles on the object and above it, within the canvas.
    bool ClipRect(Transform* t, Rect& out) const {
        bool any = false;
        float x0 = -INFINITY, y0 = -INFINITY, x1 = INFINITY, y1 = INFINITY;
        // The walk starts at the graphic's own object and ends with the canvas object, so
        // rectangle masks above a nested canvas do not clip it.
        for (Transform* at = t; at; at = at->parent()) {
            auto* clip = at->gameObject()->GetComponent<RectMask2D>();
            if (clip && !clip->IsDestroyed() && clip->isActiveAndEnabled()) {
                if (auto* rt = clip->rectTransform()) {
                    auto corners = rt->GetWorldCorners();
                    float cx0 = INFINITY, cy0 = INFINITY, cx1 = -INFINITY, cy1 = -INFINITY;
                    // The clip is the axis-aligned box around the projected corners, so a rotated
                    // rectangle clips to its bounding box.
                    for (Vector3 w : corners) {
                        Vector2 s = RectTransformUtility::WorldToScreenPoint(camera_, w);
                        cx0 = std::min(cx0, s.x);
                        cy0 = std::min(cy0, s.y);
                        cx1 = std::max(cx1, s.x);
                        cy1 = std::max(cy1, s.y);
                    }
                    // Padding is applied in screen pixels as left, bottom, right, top. A box from
                    // 100 to 300 with 10 on the left and 20 on the right leaves 110 to 280.
                    Vector4 pad = clip->padding();
                    x0 = std::max(x0, cx0 + pad.x);
                    y0 = std::max(y0, cy0 + pad.y);
                    x1 = std::min(x1, cx1 - pad.z);
                    y1 = std::min(y1, cy1 - pad.w);
                    any = true;
                }
            }
            if (at->gameObject() == canvas_->gameObject()) break;
        }
        if (!any) return false;
        // Rectangles that do not meet give a size of zero, such as 200 to 150, and still return
        // true, so the graphic is clipped to nothing instead of being left unclipped.
        out = {x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
        if (!std::isfinite(out.x) || !std::isfinite(out.y) || !std::isfinite(out.width) || !std::isfinite(out.height))
            out = {0, 0, 0, 0};
        return true;
    }

    void Submit(Graphic* g, const RasterState& state) {
        const Mesh& mesh = g->mesh();
        if (mesh.vertices.empty() || mesh.indices.empty()) return;
        Color tint = g->canvasRenderer().GetColor();
        // The group's alpha and the renderer's colour are folded into the vertex colours here, as
        // the raster state has no tint of its own.
        tint.a *= CanvasGroup::Effective(g->gameObject()).alpha;
        Matrix4x4 toWorld = g->transform()->localToWorldMatrix();
        verts_.clear();
        verts_.reserve(mesh.vertices.size());
        // A non-finite factor counts as 0 and others are clamped to 0 to 1, so the product stays
        // within a byte: 200 times 0.5 gives 100.
        auto channel = [](std::uint8_t c, float f) {
            float v = float(c) * std::clamp(std::isfinite(f) ? f : 0.0f, 0.0f, 1.0f);
            return static_cast<std::uint8_t>(std::lround(v));
        };
        for (const UIVertex& v : mesh.vertices) {
            Vector2 s = RectTransformUtility::WorldToScreenPoint(camera_, toWorld.MultiplyPoint(v.position));
            RasterVertex rv;
            rv.x = s.x;
            rv.y = s.y;
            rv.u = v.uv0.x;
            rv.v = v.uv0.y;
            rv.r = channel(v.color.r, tint.r);
            rv.g = channel(v.color.g, tint.g);
            rv.b = channel(v.color.b, tint.b);
            rv.a = channel(v.color.a, tint.a);
            verts_.push_back(rv);
        }
        indices_.assign(mesh.indices.begin(), mesh.indices.end());
        raster_.DrawTriangles(verts_, indices_, state);
    }

    SoftwareRasterizer& raster_;
    Canvas* canvas_;
    Camera* camera_;
    // The open masks, innermost last; the size is the stencil reference that children test
    // against.
    std::vector<Pushed> masks_;
    // Kept between submits so their memory is reused.
    std::vector<RasterVertex> verts_;
    std::vector<std::uint32_t> indices_;
};

// Text meshes made before their atlas grew sample stale places: rebuild them.
void RefreshStaleText() {
    // A rebuild may grow an atlas again and make other texts stale, so the check is repeated. The
    // limit of three rounds makes sure drawing goes ahead.
    for (int round = 0; round < 3; ++round) {
        bool stale = false;
        for (Canvas* c : Canvas::All()) {
            if (!c || c->IsDestroyed() || !c->isActiveAndEnabled()) continue;
            for (Graphic* g : c->OrderedGraphics())
                if (auto* t = dynamic_cast<Text*>(g); t && t->atlas() && t->atlas()->version() != t->atlasVersion()) {
                    t->SetVerticesDirty();
                    stale = true;
                }
        }
        if (!stale) return;
        Canvas::ForceUpdateCanvases();
    }
}

// The initialiser is there for its side effect: it registers the provider while static objects are
// set up, so no explicit call is needed.
const bool installed = [] {
    ScreenImageSource::SetProvider([](int w, int h) {
        RasterImage picture = ScreenRenderer::Render(w, h);
        return ScreenImage{picture.width, picture.height, std::move(picture.rgba)};
    });
    return true;
}();

}  // namespace

namespace {

// Draws the batches; with `only`, just the canvases that camera sees.
RasterImage Draw(int width, int height, bool cameraOnly, Camera* only) {
    width = std::clamp(width, 0, ScreenImageSource::kMaxSide);
    height = std::clamp(height, 0, ScreenImageSource::kMaxSide);
    RasterImage image(width, height, {0, 0, 0, 1});
    // An empty picture returns before any canvas is rebuilt; negative sizes were clamped to 0
    // above.
    if (width == 0 || height == 0) return image;
    // The rebuild must precede the stale text check, which compares the atlas version each mesh
    // was built with. Sorting and drawing then read the finished meshes.
    Canvas::ForceUpdateCanvases();
    RefreshStaleText();
    SoftwareRasterizer raster(image);
    // The world first: what the camera drawn (the main camera for the whole screen) sees of it.
    DrawSprites(raster, cameraOnly ? only : Camera::main());
    for (const Batch& b : Batches()) {
        Canvas* root = b.canvas->rootCanvas();
        Camera* camera = b.overlay || !root ? nullptr : root->eventCamera();
        // A picture for one camera leaves out overlays and the canvases of other cameras.
        if (cameraOnly && (b.overlay || camera != only)) continue;
        raster.ClearStencil();
        BatchDrawer drawer(raster, b.canvas, camera);
        // A copy: drawing never changes the order, but a guarded rebuild elsewhere might.
        std::vector<Graphic*> graphics = b.canvas->OrderedGraphics();
        for (Graphic* g : graphics)
            if (g && !g->IsDestroyed() && g->isActiveAndEnabled()) drawer.Draw(g);
        drawer.Finish();
    }
    return image;
}

}  // namespace

RasterImage ScreenRenderer::Render(int width, int height) { return Draw(width, height, false, nullptr); }

RasterImage ScreenRenderer::RenderCamera(Camera* camera, int width, int height) {
    return Draw(width, height, true, camera);
}

RasterImage ScreenRenderer::RenderScreen() { return Render(ScreenSize::width(), ScreenSize::height()); }

bool ScreenRenderer::WritePng(const RasterImage& image, const std::string& path) {
    PngImage png{image.width, image.height, image.rgba};
    std::string error;
    if (!PngCodec::EncodeToFile(png, path, error, PngCompression::Fast)) {
        Debug::LogError("Screen picture \"" + path + "\" not written: " + error);
        return false;
    }
    return true;
}

// Splits at the first colon, so the path may hold more of them: "120:C:/a.png" gives frame 120 and
// "C:/a.png". The output is written only once every check has passed.
bool ParseCaptureRequest(std::string_view text, CaptureRequest& out, std::string& error) {
    std::size_t colon = text.find(':');
    if (colon == std::string_view::npos) {
        error = "expected FRAME:FILE.png";
        return false;
    }
    std::string_view number = text.substr(0, colon), path = text.substr(colon + 1);
    // At most nine digits keeps std::stol below from overflowing even a 32-bit long, and allowing
    // digits alone turns away signs and spaces.
    if (number.empty() || number.size() > 9 || !std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        error = "the frame must be a whole number from 1 to 999999999";
        return false;
    }
    long frame = std::stol(std::string(number));
    // Zero, also written as "000", passes the digit check and is refused here.
    if (frame < 1) {
        error = "the frame must be a whole number from 1 to 999999999";
        return false;
    }
    if (path.find('\0') != std::string_view::npos) {
        error = "the file name holds a NUL byte";
        return false;
    }
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    // A path shorter than four characters is kept whole, since subtracting 4 from its size would
    // wrap around.
    std::string tail(path.size() >= 4 ? path.substr(path.size() - 4) : path);
    std::transform(tail.begin(), tail.end(), tail.begin(), lower);
    // The length test refuses a bare ".png" with no name before it.
    if (path.size() <= 4 || tail != ".png" || path.back() == '/') {
        error = "the file must be named *.png";
        return false;
    }
    out.frame = frame;
    out.path = std::string(path);
    return true;
}

}  // namespace engine
