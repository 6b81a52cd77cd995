// Graphics: UI elements that draw a mesh over their rectangle. A graphic is rebuilt in the canvas
// rebuild when marked dirty: OnPopulateMesh fills a vertex helper (by default one quad over the
// rectangle in the graphic's colour), then every enabled mesh modifier on the object edits it, in
// component order, and the result becomes the canvas renderer's mesh.
#pragma once

#include <cstdint>

#include "engine/asset.h"
#include "engine/game_object.h"
#include "engine/math.h"
#include "engine/routine.h"
#include "engine/ui/canvas_update_registry.h"
#include "engine/ui/ui_behaviour.h"
#include "engine/ui/vertex_helper.h"

namespace engine {

class Camera;
class Canvas;
class RectTransform;

// What a graphic hands to its canvas: the mesh, a tint (cross-fades act on it) and the material.
class CanvasRenderer {
public:
    const Mesh& mesh() const { return mesh_; }
    Mesh& mesh() { return mesh_; }
    Color GetColor() const { return color_; }
    void SetColor(Color c) { color_ = c; }
    float GetAlpha() const { return color_.a; }
    void SetAlpha(float a) { color_.a = a; }
    Asset* material() const { return material_.get(); }
    void SetMaterial(Asset* m) { material_ = Ref<Asset>(m); }
    void Clear() { mesh_.Clear(); }

private:
    Mesh mesh_;
    Color color_{1, 1, 1, 1};
    Ref<Asset> material_;
};

// Edits a graphic's mesh after the graphic filled it.
struct IMeshModifier {
    IMeshModifier() { ++liveCount_; }
    IMeshModifier(const IMeshModifier&) { ++liveCount_; }
    IMeshModifier& operator=(const IMeshModifier&) = default;
    virtual ~IMeshModifier() { --liveCount_; }
    virtual void ModifyMesh(VertexHelper& vh) = 0;
    // While none exist, rebuilds skip the search for them.
    static int liveCount() { return liveCount_; }

private:
    static inline int liveCount_ = 0;
};

class FontAtlas;
class Texture;

// What a graphic samples when drawn: a texture, or a font atlas's texels; neither draws it in its
// vertex colours.
struct GraphicTexture {
    Texture* texture = nullptr;
    const FontAtlas* atlas = nullptr;
    bool tiled = false;  // repeats where the texture's wrap mode allows
};

class Graphic : public UIBehaviour, public ICanvasElement {
public:
    Graphic();
    ~Graphic() override = 0;

    Color color() const { return color_; }
    void set_color(Color c);
    bool raycastTarget = true;

    // None reads as the default material.
    Asset* material() const;
    void set_material(Asset* m);
    virtual Asset* materialForRendering() const { return material(); }
    virtual GraphicTexture textureForRendering() const { return {}; }
    // One material shared by every graphic without its own: a "Material" asset made through the
    // registry, or null when that type is not registered.
    static Asset* defaultMaterial();

    // Place in its canvas's drawing order (depth first, child order); -1 when not drawn.
    int depth() const;
    // The nearest enabled canvas at or above the object.
    Canvas* canvas() const;
    // A handle on the object it sits on, made once: raycasts hand one out for every hit.
    const Ref<GameObject>& gameObjectRef() const;
    RectTransform* rectTransform() const;
    CanvasRenderer& canvasRenderer() { return canvasRenderer_; }
    const CanvasRenderer& canvasRenderer() const { return canvasRenderer_; }
    // The mesh of the last rebuild.
    const Mesh& mesh() const { return canvasRenderer_.mesh(); }

    virtual void SetAllDirty();
    virtual void SetLayoutDirty();
    virtual void SetVerticesDirty();
    virtual void SetMaterialDirty();
    bool verticesDirty() const { return vertsDirty_; }
    bool materialDirty() const { return materialDirty_; }

    // Acts in the PreRender step only (the rebuild relies on it to visit a graphic once).
    void Rebuild(CanvasUpdate executing) final;
    void GraphicUpdateComplete() final {}
    Transform* elementTransform() const override;
    const Object* elementOwner() const override { return this; }

    // True when the screen point may hit this graphic: it is active, and no enabled raycast filter on
    // it or above it (canvas groups included) turns the point down; the climb stops after a canvas
    // that overrides sorting, and groups above one that ignores its parents are not asked.
    virtual bool Raycast(Vector2 screenPoint, Camera* eventCamera);
    // While one lives, raycasts at its point and camera ask each object's filters once, however many
    // graphics below it are tested (the tree unchanged meanwhile).
    class RaycastPass {
    public:
        RaycastPass(Vector2 screenPoint, Camera* eventCamera);
        ~RaycastPass();
        RaycastPass(const RaycastPass&) = delete;
        RaycastPass& operator=(const RaycastPass&) = delete;

    private:
        void* outer_;
    };

    // Fades the canvas renderer's tint to the target's colour and/or alpha over `duration` seconds
    // (scaled game time, or real time with `ignoreTimeScale`); a new fade replaces a running one. With
    // no duration, or while the object is inactive, the tint takes the target at once.
    virtual void CrossFadeColor(Color target, float duration, bool ignoreTimeScale, bool useAlpha, bool useRGB = true);
    virtual void CrossFadeAlpha(float alpha, float duration, bool ignoreTimeScale);

    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
    void OnRectTransformDimensionsChange() override;
    void OnTransformParentChanged() override;
    void OnCanvasHierarchyChanged() override;

protected:
    virtual void OnPopulateMesh(VertexHelper& vh);
    // Fills the mesh: OnPopulateMesh, then the modifiers.
    virtual void UpdateGeometry();
    virtual void UpdateMaterial();

private:
    friend class Canvas;
    friend struct GraphicFields;
    Color color_{1, 1, 1, 1};
    Ref<Asset> material_;
    CanvasRenderer canvasRenderer_;
    RoutineHandle fade_;
    bool vertsDirty_ = false;
    bool materialDirty_ = false;
    int depth_ = -1;
    std::uint64_t depthSerial_ = 0;
    mutable Ref<Canvas> canvas_;
    mutable Ref<GameObject> owner_;
    // The rectangle of the transform it was taken from (a transform is replaced only by a subclass).
    mutable const Transform* rectOf_ = nullptr;
    mutable RectTransform* rect_ = nullptr;
    mutable std::uint64_t canvasVersion_ = ~0ull;
};

// A graphic that masks may clip.
class MaskableGraphic : public Graphic {
public:
    ~MaskableGraphic() override = 0;
    bool maskable = true;
};

// The base of mesh effects: a UI behaviour that marks its graphic dirty when it comes and goes.
class BaseMeshEffect : public UIBehaviour, public IMeshModifier {
public:
    ~BaseMeshEffect() override = 0;
    Graphic* graphic() const { return GetComponent<Graphic>(); }
    void OnEnable() override { Touch(); }
    void OnDisable() override { Touch(); }

private:
    void Touch() {
        if (Graphic* g = graphic()) g->SetVerticesDirty();
    }
};

}  // namespace engine
