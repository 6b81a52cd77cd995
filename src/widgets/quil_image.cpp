/*
 * A load hides the image, records the wanted sprite name, asks the resource manager for the sprite
 * and ends in Arrived, where applySprite shows it and starts the load-in tween. sprite_Name joins
 * the two halves: it is set before the request and compared on arrival, so a late sprite from an
 * older request is not put on screen. _alpha and _scale, read in Awake, are the resting look that
 * the tweens end on. Drawing is a separate path: OnPopulateMesh picks a mesh builder by image
 * type, and the builders make mirrored halves and quarters by reversing texture coordinates.
 */
#include "widgets/quil_image.h"

#include <algorithm>
#include <cmath>

#include "engine/log.h"
#include "engine/camera.h"
#include "engine/tween/dotween.h"
#include "engine/type_registry.h"
#include "engine/ui/rect_transform.h"
#include "resources/resources_manager.h"
#include "widgets/localization.h"

using namespace engine;
using EngineBridge::Resource::ResourceRef;
using EngineBridge::Resource::ResourcesManager;

ENGINE_REGISTER_ENUM(QuilImage::LoadAnimType, "QuilImage.LoadAnimType") {
    type.Value("Alpha", QuilImage::LoadAnimType::Alpha)
        .Value("Scale", QuilImage::LoadAnimType::Scale)
        .Value("None", QuilImage::LoadAnimType::None);
}

ENGINE_REGISTER_ENUM(QuilImage::MirrorType, "QuilImage.MirrorType") {
    type.Value("None", QuilImage::MirrorType::None)
        .Value("Horizontal", QuilImage::MirrorType::Horizontal)
        .Value("Vertical", QuilImage::MirrorType::Vertical)
        .Value("Quarter", QuilImage::MirrorType::Quarter)
        .Value("Reverse", QuilImage::MirrorType::Reverse);
}

// The strings are the names under which members are looked up, so they must stay the same when a
// C++ member is renamed. LoadImage is overloaded, so its address alone would be ambiguous; two
// lambdas register both forms under one name, told apart by their arguments.
ENGINE_REGISTER_TYPE(QuilImage, "QuilImage") {
    using Q = QuilImage;
    type.Base<Image>()
        .StaticProperty("CLONE", [] { return std::string(Q::CLONE); })
        .StaticProperty("separator", [] { return std::string(Q::separator); })
        .Field("LoadedAnimType", &Q::LoadedAnimType)
        .Field("IsDynamicLoadImage", &Q::IsDynamicLoadImage)
        .Field("CanRaycast", &Q::CanRaycast)
        .Property("mirrorType", &Q::mirrorType, &Q::set_mirrorType)
        .Property("Alpha", &Q::Alpha, &Q::set_Alpha)
        .Method("LoadImage", [](Q* q, const std::string& path, const std::string& sp, const Q::Callback& call) {
            q->LoadImage(path, sp, call);
        })
        .Method("LoadImage", [](Q* q, const std::string& fullPath, const Q::Callback& call) { q->LoadImage(fullPath, call); })
        .Method("LoadIcon", &Q::LoadIcon)
        .Method("LoadImageImmediate", &Q::LoadImageImmediate)
        .Method("LocalImage", &Q::LocalImage)
        .Method("SetDefault", &Q::SetDefault)
        .Method("FadeAlpha", &Q::FadeAlpha)
        .Method("SetGray", &Q::SetGray)
        .Property("IsGray", &Q::IsGray)
        .Method("SetPivot", &Q::SetPivot)
        .Method("SetNativeSize", &Q::SetNativeSize)
        .Method("IsRaycastLocationValid", &Q::IsRaycastLocationValid);
}

namespace {

// Gives the part after the last slash, or the whole path when there is none: "UI/icons/coin" gives
// "coin". A path that ends in a slash gives an empty name.
std::string FileName(const std::string& path) {
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Removes each occurrence of the suffix, searching from the start again after every cut, so
// "coin(Clone)(Clone)" becomes "coin". The loop ends because the suffix is not empty and each pass
// shortens the name.
std::string WithoutClone(std::string name) {
    const std::string clone = QuilImage::CLONE;
    for (size_t at; (at = name.find(clone)) != std::string::npos;) name.erase(at, clone.size());
    return name;
}

// Tells whether the sprite is doubled along one axis. Quarter doubles both; None and Reverse
// double neither, so borders, tiles and native size treat Reverse like an unmirrored image.
bool Mirrored(QuilImage::MirrorType t, bool xAxis) {
    using M = QuilImage::MirrorType;
    return t == M::Quarter || t == (xAxis ? M::Horizontal : M::Vertical);
}

}  // namespace

// Reads the resting alpha and scale before any load has zeroed them; a load started earlier would
// make zero the target of its own animation. set_Alpha and FadeAlpha leave _alpha alone, so a
// later load brings the image back to the alpha found here.
void QuilImage::Awake() {
    Image::Awake();
    _alpha = color().a;
    _scale = transform() ? transform()->localScale() : Vector3{1, 1, 1};
}

void QuilImage::OnDestroy() {
    StopTween();
    Image::OnDestroy();
}

// Kill(false) stops the tween where it is, without jumping to its end value. The callers that
// follow it then set alpha or scale themselves.
void QuilImage::StopTween() {
    if (dt) dt->Kill(false);
    dt.reset();
}

// Hides the image before the request goes out, so the previous sprite is not visible while the new
// one loads. With LoadAnimType::None the old picture stays until it is replaced.
void QuilImage::PrepareAnim() {
    StopTween();
    if (LoadedAnimType == LoadAnimType::Scale && transform()) transform()->set_localScale({0, 0, 0});
    else if (LoadedAnimType == LoadAnimType::Alpha) set_Alpha(0);
}

// Starts again from zero, whatever happened to alpha or scale since PrepareAnim, and runs to the
// resting value. The tween goes into dt so that the next load or OnDestroy can stop it.
void QuilImage::DoAnim() {
    StopTween();
    Ref<QuilImage> self(this);
    if (LoadedAnimType == LoadAnimType::Scale) {
        if (!transform()) return;
        transform()->set_localScale({0, 0, 0});
        auto t = TransformTweens::DOScale(transform(), _scale, 0.3f);
        if (t) t->SetEase(Ease::OutCubic);
        dt = t;
    } else if (LoadedAnimType == LoadAnimType::Alpha) {
        set_Alpha(0);
        dt = DOTween::To(
            [self]() -> float { return self ? self->Alpha() : 0.0f; },
            [self](float a) {
                // The tween may still step after the image is gone, so the handle is tested on
                // each call.
                if (self) self.get()->set_Alpha(a);
            },
            _alpha, 0.5f);
    }
}

// Skips the animation and goes straight to the resting look, undoing what PrepareAnim hid.
void QuilImage::finishAnim() {
    StopTween();
    if (LoadedAnimType == LoadAnimType::Scale && transform()) transform()->set_localScale(_scale);
    else if (LoadedAnimType == LoadAnimType::Alpha) set_Alpha(_alpha);
}

// Returns false only when the sprite is already on screen, and true in the other cases, including
// a null sprite and a caught exception.
bool QuilImage::applySprite(const std::shared_ptr<Sprite>& sp) {
    if (!sp) return true;
    try {
        Sprite* current = sprite();
        // The same picture was asked for again. Replaying the animation would make it blink, so
        // the image is just made visible. Texture and name are compared, not pointers, because two
        // sprite objects can stand for the same picture.
        if (current && current->texture() == sp->texture() && current->name() == sp->name()) {
            finishAnim();
            return false;
        }
        // Guards against arrivals out of order: if "a" and then "b" were requested, sprite_Name is
        // "b", and a late "a" fails the test and leaves the sprite unchanged. The clone suffix is
        // stripped first because an instantiated sprite carries it in its name.
        if (WithoutClone(sp->name()) == sprite_Name) {
            shown_ = sp;
            set_sprite(sp.get());
        }
        DoAnim();
    } catch (const std::exception& e) {
        Debug::LogWarning(std::string("QuilImage: applying a sprite failed: ") + e.what());
    }
    return true;
}

// The common end of all loads. It stores the resource reference before the sprite is applied, so
// the resource is held by the time the sprite is shown.
void QuilImage::Arrived(const std::shared_ptr<ResourceRef>& ref, const std::shared_ptr<Sprite>& sp) {
    textureRef = ref;
    if (!sp) Debug::LogWarning("QuilImage: sprite \"" + sprite_Name + "\" not found (" + name() + ")");
    applySprite(sp);
    SetAllDirty();
}

void QuilImage::LoadImage(const std::string& texturePath, const std::string& spName, const Callback& call) {
    PrepareAnim();
    // Must be set before the request, since applySprite compares the arriving sprite with it. With
    // no sprite name the file name is expected: "UI/icons/coin" waits for a sprite called "coin".
    sprite_Name = spName.empty() ? FileName(texturePath) : spName;
    ResourcesManager* m = ResourcesManager::Instance().get();
    if (!m) {
        Debug::LogWarning("QuilImage: no resource manager to load \"" + texturePath + "\"");
        return;
    }
    Ref<QuilImage> self(this);
    m->LoadSprite(texturePath, spName,
                  ResourcesManager::SpriteCallBack([self, call](std::shared_ptr<ResourceRef> ref, std::shared_ptr<Sprite> sp) {
                      // The image may have been destroyed while the load was running; then neither
                      // the sprite nor the callback is used.
                      QuilImage* me = self.get();
                      if (!me) return;
                      me->Arrived(ref, sp);
                      if (call) call(me);
                  }));
}

void QuilImage::LoadImage(const std::string& fullPath, const Callback& call) {
    size_t at = fullPath.find(separator);
    // Without a separator the whole path names a sprite asset.
    if (at == std::string::npos) return LoadImage(fullPath, std::string(), call);
    // Keeps the text between the first and second separators: "ui/shop@coin@2" loads sprite "coin"
    // from "ui/shop". Skipping one character relies on the separator being one character long.
    std::string rest = fullPath.substr(at + 1);
    size_t second = rest.find(separator);
    if (second != std::string::npos) rest.resize(second);
    LoadImage(fullPath.substr(0, at), rest, call);
}

void QuilImage::LoadIcon(const std::string& spName, const Callback& call) {
    PrepareAnim();
    sprite_Name = spName;
    ResourcesManager* m = ResourcesManager::Instance().get();
    if (!m) {
        Debug::LogWarning("QuilImage: no resource manager to load the icon \"" + spName + "\"");
        return;
    }
    Ref<QuilImage> self(this);
    // The callback sits in shared storage so that all copies of the lambda see the same one and it
    // can be used up.
    auto once = std::make_shared<Callback>(call);
    m->GetSpritePath(spName, ResourcesManager::SpriteCallBack(
                                 [self, once](std::shared_ptr<ResourceRef> ref, std::shared_ptr<Sprite> sp) {
                                     QuilImage* me = self.get();
                                     if (!me) return;
                                     me->Arrived(ref, sp);
                                     // Taken out and cleared before the call, so a second arrival,
                                     // or one caused by the callback itself, finds it empty and
                                     // the caller is told once.
                                     Callback c = std::move(*once);
                                     *once = nullptr;
                                     if (c) c(me);
                                 }));
}

void QuilImage::LoadImageImmediate(const std::string& texturePath, const std::string& spName) {
    PrepareAnim();
    ResourcesManager* m = ResourcesManager::Instance().get();
    sprite_Name = spName.empty() ? FileName(texturePath) : spName;
    if (!m) {
        Debug::LogWarning("QuilImage: no resource manager to load \"" + texturePath + "\"");
        return;
    }
    // The sprite comes back as a return value, so the whole load, up to the start of the
    // animation, is done before this method returns.
    auto [ref, sp] = m->LoadSpriteImmediate(texturePath, spName);
    Arrived(ref, sp);
}

// The language picks the atlas and prefixes the sprite: with language "en", "title" becomes sprite
// "mul-en_title" in atlas "mul-en". Native size is applied in the callback because it depends on
// the sprite that has arrived.
void QuilImage::LocalImage(const std::string& imgName, bool isSetNativeSize) {
    std::string atlas = "mul-" + Localization::Language();
    std::string full = atlas + "_" + imgName;
    LoadImage(atlas, full, Callback([isSetNativeSize](QuilImage* q) {
                  if (isSetNativeSize && q) q->SetNativeSize();
              }));
}

void QuilImage::SetDefault() {
    set_sprite(nullptr);
    shown_.reset();
}

// Only the vertices are rebuilt; the rect keeps its size. Call SetNativeSize again if the doubled
// size is wanted.
void QuilImage::set_mirrorType(MirrorType t) {
    if (t == m_mirrorType) return;
    m_mirrorType = t;
    SetVerticesDirty();
}

void QuilImage::set_Alpha(float a) {
    Color c = color();
    // Clamps to the range 0 to 1. The comparison is written so that NaN fails it and gives 0.
    c.a = a >= 0 ? (a <= 1 ? a : 1) : 0;
    set_color(c);
}

// Unlike the load-in tween, this one is not kept in dt, so StopTween does not reach it. The handle
// test in the lambdas covers an image destroyed during the fade.
void QuilImage::FadeAlpha(float alpha, float duration, bool ignoreTimeScale) {
    Ref<QuilImage> self(this);
    auto t = DOTween::To([self]() -> float { return self ? self->Alpha() : 0.0f; },
                         [self](float a) {
                             if (self) self.get()->set_Alpha(a);
                         },
                         alpha, duration);
    if (t) t->SetUpdate(ignoreTimeScale);
}

bool QuilImage::IsGray() const { return color() == Color{0, 0, 0, 1}; }

// The state lives in the colour alone, so both calls overwrite any tint and alpha set before.
void QuilImage::SetGray(bool isGray) { set_color(isGray ? Color{0, 0, 0, 1} : Color{1, 1, 1, 1}); }

// Turns the sprite's pivot from pixels into a fraction of its size: 32 in a sprite 64 wide gives
// 0.5. An axis of zero size keeps its old pivot, which avoids a division by zero. The image then
// moves to its parent's origin.
void QuilImage::SetPivot() {
    Sprite* sp = sprite();
    RectTransform* rt = rectTransform();
    if (!sp || !rt) return;
    Rect r = sp->rect();
    Vector2 p = rt->pivot();
    if (r.width != 0) p.x = sp->pivot().x / r.width;
    if (r.height != 0) p.y = sp->pivot().y / r.height;
    rt->set_pivot(p);
    rt->set_localPosition({0, 0, 0});
}

void QuilImage::SetNativeSize() {
    Image::SetNativeSize();
    Sprite* sp = sprite();
    RectTransform* rt = rectTransform();
    if (!sp || !rt) return;
    float ppu = pixelsPerUnit();
    float w = sp->rect().width / ppu, h = sp->rect().height / ppu;
    // The sprite holds just half of the picture on a mirrored axis: 100 units wide becomes 200
    // with Horizontal or Quarter.
    if (Mirrored(m_mirrorType, true)) w *= 2;
    if (Mirrored(m_mirrorType, false)) h *= 2;
    // With both anchors at one point, sizeDelta is the size itself and not an offset from the
    // parent's size.
    rt->set_anchorMax(rt->anchorMin());
    rt->set_sizeDelta({w, h});
    SetAllDirty();
}

bool QuilImage::IsRaycastLocationValid(Vector2 screenPoint, Camera* eventCamera) {
    if (!CanRaycast) return false;
    return Image::IsRaycastLocationValid(screenPoint, eventCamera);
}

// The builders only append, and SimpleMesh uses fixed vertex indices from 0, so the helper is
// cleared before each of them. Other image types, and an image without a sprite, go to the base
// class and are not mirrored.
void QuilImage::OnPopulateMesh(VertexHelper& vh) {
    if (!activeSprite()) {
        Image::OnPopulateMesh(vh);
        return;
    }
    switch (type()) {
    case Type::Simple:
        vh.Clear();
        SimpleMesh(vh);
        break;
    case Type::Sliced:
        vh.Clear();
        SlicedMesh(vh);
        break;
    case Type::Tiled:
        vh.Clear();
        TiledMesh(vh);
        break;
    default:
        Image::OnPopulateMesh(vh);
        break;
    }
}

void QuilImage::SimpleMesh(VertexHelper& vh) {
    bool aspect = preserveAspect() && type() == Type::Simple;
    Vector4 d = GetDrawingDimensions(aspect);
    Sprite* sp = sprite();
    Vector4 o = sp ? sp->OuterUV() : Vector4{};
    Color32 c = Color32::From(color());
    float x0 = d.x, y0 = d.y, x1 = d.z, y1 = d.w;
    // xm and ym are where the first copy of the sprite ends: the middle on a mirrored axis, the
    // far edge otherwise. For x from 0 to 200, Horizontal puts the first copy at 0 to 100.
    float xm = x1, ym = y1;
    if (m_mirrorType == MirrorType::Horizontal || m_mirrorType == MirrorType::Quarter) xm = (x0 + x1) / 2;
    if (m_mirrorType == MirrorType::Vertical || m_mirrorType == MirrorType::Quarter) ym = (y0 + y1) / 2;
    auto add = [&](float x, float y, float u, float v) { vh.AddVert(Vector3{x, y, 0}, c, Vector2{u, v}); };
    // Vertices 0 to 3 run from the lower left corner upwards and around. The mirror cases reuse
    // them by index, so this order must not change.
    add(x0, y0, o.x, o.y);
    add(x0, ym, o.x, o.w);
    add(xm, ym, o.z, o.w);
    add(xm, y0, o.z, o.y);
    vh.AddTriangle(0, 1, 2);
    vh.AddTriangle(2, 3, 0);
    switch (m_mirrorType) {
    case MirrorType::Horizontal:
        // The second half shares vertices 2 and 3 on the seam, where u is o.z, and runs back to
        // o.x at the far edge, which mirrors the picture without a gap.
        add(x1, y0, o.x, o.y);
        add(x1, y1, o.x, o.w);
        vh.AddTriangle(3, 2, 5);
        vh.AddTriangle(5, 4, 3);
        break;
    case MirrorType::Vertical:
        add(x0, y1, o.x, o.y);
        add(x1, y1, o.z, o.y);
        vh.AddTriangle(1, 4, 5);
        vh.AddTriangle(5, 2, 1);
        break;
    case MirrorType::Quarter:
        add(x1, y0, o.x, o.y);
        add(x1, ym, o.x, o.w);
        vh.AddTriangle(3, 2, 5);
        vh.AddTriangle(5, 4, 3);
        // Vertices 6 to 8 form the top row, where v is back at o.y. Together with the shared
        // middle row they close the two upper quarters.
        add(x1, y1, o.x, o.y);
        add(xm, y1, o.z, o.y);
        add(x0, y1, o.x, o.y);
        vh.AddTriangle(6, 5, 2);
        vh.AddTriangle(2, 7, 6);
        vh.AddTriangle(7, 2, 1);
        vh.AddTriangle(1, 8, 7);
        break;
    case MirrorType::Reverse: {
        RectTransform* rt = rectTransform();
        Rect r = rt ? rt->rect() : Rect{};
        // Each vertex is reflected about the rect's centre line and keeps its texture coordinate,
        // so the picture flips. With x at -50 and width 100 the centre is 0, and a vertex at -50
        // moves to 50.
        float centre = r.x + r.width / 2;
        for (int i = 0; i < vh.currentVertCount(); ++i) {
            UIVertex v;
            vh.PopulateUIVertex(v, i);
            v.position.x = 2 * centre - v.position.x;
            vh.SetUIVertex(v, i);
        }
        break;
    }
    default:
        break;
    }
}

// Fits the borders to the rect: first scaled by the ratio of pixel-adjusted to plain size, then
// shrunk if they would overlap. In a width of 40, borders of 30 and 30 add up to 60 and become 20
// each.
Vector4 QuilImage::MirrorBorders(Vector4 border, Rect adjusted) const {
    RectTransform* rt = rectTransform();
    Rect r = rt ? rt->rect() : adjusted;
    float size[2] = {adjusted.width, adjusted.height};
    float rectSize[2] = {r.width, r.height};
    float* nearB[2] = {&border.x, &border.y};
    float* farB[2] = {&border.z, &border.w};
    for (int axis = 0; axis < 2; ++axis) {
        if (rectSize[axis] != 0) {
            float s = size[axis] / rectSize[axis];
            *nearB[axis] *= s;
            *farB[axis] *= s;
        }
        // On a mirrored axis the near border appears at both ends, so it counts twice and the far
        // one not at all.
        float combined = Mirrored(m_mirrorType, axis == 0) ? *nearB[axis] * 2 : *nearB[axis] + *farB[axis];
        if (combined != 0 && combined > size[axis]) {
            float s = size[axis] / combined;
            *nearB[axis] *= s;
            *farB[axis] *= s;
        }
    }
    return border;
}

void QuilImage::SlicedMesh(VertexHelper& vh) {
    Sprite* sp = sprite();
    // Without borders there is no nine-part grid to build, so the sprite is drawn as one picture,
    // mirrored if asked.
    if (!sp || !hasBorder()) {
        bool keep = preserveAspect();
        set_preserveAspect(false);
        SimpleMesh(vh);
        set_preserveAspect(keep);
        return;
    }
    Rect adj = GetPixelAdjustedRect();
    float ppu = multipliedPixelsPerUnit();
    Vector4 bsrc = sp->border();
    Vector4 b = MirrorBorders({bsrc.x / ppu, bsrc.y / ppu, bsrc.z / ppu, bsrc.w / ppu}, adj);
    Vector4 o = sp->OuterUV(), in = sp->InnerUV();
    Vector4 psrc = sp->padding();
    Vector4 p{psrc.x / ppu, psrc.y / ppu, psrc.z / ppu, psrc.w / ppu};
    float W = adj.width, H = adj.height;
    // Four stops per axis bound the three columns and rows; U and T hold the matching texture
    // coordinates.
    float X[4] = {p.x, b.x, W - b.z, W - p.z};
    float Y[4] = {p.y, b.y, H - b.w, H - p.w};
    float U[4] = {o.x, in.x, in.z, o.z};
    float T[4] = {o.y, in.y, in.w, o.w};
    if (m_mirrorType == MirrorType::Horizontal || m_mirrorType == MirrorType::Vertical ||
        m_mirrorType == MirrorType::Quarter) {
        X[2] = W - (X[1] - X[0]);
        Y[2] = H - (Y[1] - Y[0]);
        // The texture stops become o.x, in.x, in.x, o.x: the far border is the near one reversed,
        // and the middle column samples a single u.
        if (Mirrored(m_mirrorType, true)) U[2] = in.x, U[3] = o.x;
        if (Mirrored(m_mirrorType, false)) T[2] = in.y, T[3] = o.y;
    }
    for (float& x : X) x += adj.x;
    for (float& y : Y) y += adj.y;
    Color32 c = Color32::From(color());
    for (int col = 0; col < 3; ++col)
        for (int row = 0; row < 3; ++row) {
            if (!fillCenter() && col == 1 && row == 1) continue;
            AddQuad(vh, Vector2{X[col], Y[row]}, Vector2{X[col + 1], Y[row + 1]}, c, Vector2{U[col], T[row]},
                    Vector2{U[col + 1], T[row + 1]});
        }
}

void QuilImage::TiledMesh(VertexHelper& vh) {
    Sprite* sp = sprite();
    Rect adj = GetPixelAdjustedRect();
    float ppu = multipliedPixelsPerUnit();
    Vector4 o{0, 0, 1, 1}, in{0, 0, 1, 1}, bsrc{};
    float spriteW = 100, spriteH = 100;
    if (sp) {
        o = sp->OuterUV();
        in = sp->InnerUV();
        bsrc = sp->border();
        spriteW = sp->rect().width;
        spriteH = sp->rect().height;
    }
    // A tile is the sprite without its borders, in local units: 100 pixels with borders of 10 and
    // 10 at a scale of 1 gives 80.
    float tileW = (spriteW - bsrc.x - bsrc.z) / ppu, tileH = (spriteH - bsrc.y - bsrc.w) / ppu;
    Vector4 b = MirrorBorders({bsrc.x / ppu, bsrc.y / ppu, bsrc.z / ppu, bsrc.w / ppu}, adj);
    float W = adj.width, H = adj.height;
    float xMin = b.x, xMax = W - b.z, yMin = b.y, yMax = H - b.w;
    // Written as a negation to catch NaN as well as zero and below. A sprite that is all border
    // then gets one tile over the whole centre.
    if (!(tileW > 0)) tileW = xMax - xMin;
    if (!(tileH > 0)) tileH = yMax - yMin;
    Color32 c = Color32::From(color());
    Vector2 pos{adj.x, adj.y};
    auto quad = [&](float x0, float y0, float x1, float y1, float u0, float v0, float u1, float v1) {
        AddQuad(vh, Vector2{x0 + pos.x, y0 + pos.y}, Vector2{x1 + pos.x, y1 + pos.y}, c, Vector2{u0, v0}, Vector2{u1, v1});
    };
    bool borders = hasBorder();
    Texture2D* tex = sp ? sp->texture() : nullptr;
    // One quad with repeating coordinates works only when the texture holds just this sprite and
    // wraps. Borders, a packed sprite or another wrap mode would bring in wrong pixels, so each
    // tile gets its own quad.
    bool asQuads = sp && (borders || sp->packed() || !tex || tex->wrapMode() != TextureWrapMode::Repeat);
    if (!asQuads) {
        if (!fillCenter() || !(tileW > 0) || !(tileH > 0)) return;
        // The coordinates run past 1 and the texture repeats: a centre 250 wide with tiles of 100
        // gives 2.5 repeats.
        float sx = (xMax - xMin) / tileW, sy = (yMax - yMin) / tileH;
        quad(xMin, yMin, xMax, yMax, in.x * sx, in.y * sy, in.z * sx, in.w * sy);
        return;
    }
    if (!(tileW > 0) || !(tileH > 0)) return;
    // Rounded up so that a partial tile is counted: 250 over 100 gives 3, the last one clipped to
    // half. Double holds large counts, and the check below stops values that could not be cast to
    // int.
    double nW = std::ceil((xMax - xMin) / tileW), nH = std::ceil((yMax - yMin) / tileH);
    if (!std::isfinite(nW) || !std::isfinite(nH) || nW < 0 || nH < 0) return;
    // Sets whole tile counts of at least one and stretches the tiles to fill the centre exactly,
    // so none is clipped.
    auto resize = [&](double countW, double countH) {
        nW = std::max(1.0, std::floor(countW));
        nH = std::max(1.0, std::floor(countH));
        tileW = static_cast<float>((xMax - xMin) / nW);
        tileH = static_cast<float>((yMax - yMin) / nH);
    };
    if (fillCenter()) {
        // Four vertices per quad against a budget of 65000; borders add a row or column on each
        // side, hence the 2. Beyond it, fewer and larger tiles are drawn, aiming at 16250 quads.
        double need = borders ? (nW + 2) * (nH + 2) * 4 : nW * nH * 4;
        if (need > 65000 && nH > 0) {
            double ratio = borders ? (nW + 2) / (nH + 2) : nW / nH;
            double tW = std::sqrt(16250 / ratio), tH = tW * ratio;
            if (borders) tW -= 2, tH -= 2;
            resize(tW, tH);
        }
    } else if (borders) {
        // Without a centre only the four edges and corners count. 16246 over 2 is 8123 tiles for
        // both axes together; plus 2 and times 8, that is 65000.
        if ((nW + nH + 2) * 2 * 4 > 65000 && nH > 0) {
            double tW = 16246 / (2 * (1 + nW / nH)), tH = tW * nW / nH;
            resize(tW, tH);
        }
    } else {
        return;
    }
    int cols = static_cast<int>(nW), rows = static_cast<int>(nH);
    bool mirrorX = Mirrored(m_mirrorType, true), mirrorY = Mirrored(m_mirrorType, false);
    // The u (or v) span of a tile on one axis, reversed on mirrored tiles, cut where the tile is clipped.
    auto span = [](float lo, float hi, float visible, bool reversed, float& a, float& z) {
        // A mirrored tile starts at the far edge, so clipping cuts its near side: for 0 to 1 with
        // half visible it runs from 1 to 0.5.
        if (reversed) a = hi, z = hi - (hi - lo) * visible;
        else a = lo, z = lo + (hi - lo) * visible;
    };
    if (fillCenter()) {
        for (int i = 0; i < rows; ++i) {
            float y1 = yMin + i * tileH, y2 = std::min(y1 + tileH, yMax);
            float v0, v1;
            // Tile 0 is plain and odd tiles are reversed, so neighbours meet at the same edge of
            // the sprite.
            span(in.y, in.w, (y2 - y1) / tileH, mirrorY && i % 2 == 1, v0, v1);
            for (int j = 0; j < cols; ++j) {
                float x1 = xMin + j * tileW, x2 = std::min(x1 + tileW, xMax);
                float u0, u1;
                span(in.x, in.z, (x2 - x1) / tileW, mirrorX && j % 2 == 1, u0, u1);
                quad(x1, y1, x2, y2, u0, v0, u1, v1);
            }
        }
    }
    if (!borders) return;
    // Left and right edges repeat along the height; a clipped last tile takes a matching share of
    // the texture, so it is cut, not squeezed.
    for (int i = 0; i < rows; ++i) {
        float y1 = yMin + i * tileH, y2 = std::min(y1 + tileH, yMax);
        float v = in.y + (in.w - in.y) * (y2 - y1) / tileH;
        quad(0, y1, xMin, y2, o.x, in.y, in.x, v);
        quad(xMax, y1, W, y2, in.z, in.y, o.z, v);
    }
    for (int j = 0; j < cols; ++j) {
        float x1 = xMin + j * tileW, x2 = std::min(x1 + tileW, xMax);
        float u = in.x + (in.z - in.x) * (x2 - x1) / tileW;
        quad(x1, 0, x2, yMin, in.x, o.y, u, in.y);
        quad(x1, yMax, x2, H, in.x, in.w, u, o.w);
    }
    // The corners are drawn once each and do not repeat.
    quad(0, 0, xMin, yMin, o.x, o.y, in.x, in.y);
    quad(xMax, 0, W, yMin, in.z, o.y, o.z, in.y);
    quad(0, yMax, xMin, H, o.x, in.w, in.x, o.w);
    quad(xMax, yMax, W, H, in.z, in.w, o.z, o.w);
}
