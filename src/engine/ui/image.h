// The UI image: draws a sprite over its rectangle as a simple quad, a nine-slice, a tiling of the
// sprite's inner region or a partial fill (horizontal, vertical or radial), and can turn pointer hits
// down where the sprite is transparent.
#pragma once

#include "engine/asset_types.h"
#include "engine/ui/graphic.h"
#include "engine/ui/layout/layout_element.h"
#include "engine/ui/raycast_filter.h"

namespace engine {

class Image : public MaskableGraphic, public ICanvasRaycastFilter, public ILayoutElement {
public:
    enum class Type { Simple = 0, Sliced = 1, Tiled = 2, Filled = 3 };
    enum class FillMethod { Horizontal = 0, Vertical = 1, Radial90 = 2, Radial180 = 3, Radial360 = 4 };
    enum class OriginHorizontal { Left = 0, Right = 1 };
    enum class OriginVertical { Bottom = 0, Top = 1 };
    enum class Origin90 { BottomLeft = 0, TopLeft = 1, TopRight = 2, BottomRight = 3 };
    enum class Origin180 { Bottom = 0, Left = 1, Top = 2, Right = 3 };
    enum class Origin360 { Bottom = 0, Right = 1, Top = 2, Left = 3 };

    Sprite* sprite() const { return sprite_.get(); }
    void set_sprite(Sprite* s);
    Sprite* overrideSprite() const { return activeSprite(); }
    void set_overrideSprite(Sprite* s);
    // The override sprite when set, else the sprite.
    Sprite* activeSprite() const;

    Type type() const { return type_; }
    void set_type(Type t);
    bool preserveAspect() const { return preserveAspect_; }
    void set_preserveAspect(bool on);
    bool fillCenter() const { return fillCenter_; }
    void set_fillCenter(bool on);
    FillMethod fillMethod() const { return fillMethod_; }
    void set_fillMethod(FillMethod m);
    // Clamped to 0..1; NaN reads as 0.
    float fillAmount() const { return fillAmount_; }
    void set_fillAmount(float a);
    bool fillClockwise() const { return fillClockwise_; }
    void set_fillClockwise(bool on);
    int fillOrigin() const { return fillOrigin_; }
    void set_fillOrigin(int o);
    bool useSpriteMesh() const { return useSpriteMesh_; }
    void set_useSpriteMesh(bool on);
    float pixelsPerUnitMultiplier() const { return pixelsPerUnitMultiplier_; }
    // At least 0.01, as a multiplier of zero would make every border infinite.
    void set_pixelsPerUnitMultiplier(float m);
    // Hits where the sprite's alpha is below this are turned down; 0 accepts every hit.
    float alphaHitTestMinimumThreshold = 0;

    // Sprite pixels per canvas unit: the sprite's pixels per unit over the canvas's reference
    // pixels per unit; 1 when either is missing or not positive.
    float pixelsPerUnit() const;
    float multipliedPixelsPerUnit() const;
    bool hasBorder() const;
    Texture* mainTexture() const;
    GraphicTexture textureForRendering() const override { return {mainTexture(), nullptr, type_ == Type::Tiled}; }

    // The rectangle the mesh covers, in local units.
    Rect GetPixelAdjustedRect() const;
    // Sizes the rectangle to the sprite's pixels over pixels per unit (anchors collapse to the
    // minimum anchor); nothing without a sprite.
    virtual void SetNativeSize();
    bool IsRaycastLocationValid(Vector2 screenPoint, Camera* eventCamera) override;

    // Preferred size: the sprite's size in units (its borders only, for sliced and tiled images).
    void CalculateLayoutInputHorizontal() override {}
    void CalculateLayoutInputVertical() override {}
    float minWidth() const override { return 0; }
    float preferredWidth() const override;
    float flexibleWidth() const override { return -1; }
    float minHeight() const override { return 0; }
    float preferredHeight() const override;
    float flexibleHeight() const override { return -1; }
    int layoutPriority() const override { return 0; }

    // Border left, bottom, right, top in local units, scaled to the rectangle as the meshes use them.
    Vector4 GetAdjustedBorders(Vector4 border, Rect adjustedRect) const;
    // Left, bottom, right, top of the simple quad, reduced to the sprite's aspect when asked.
    Vector4 GetDrawingDimensions(bool shouldPreserveAspect) const;

    // The quad (posMin, posMax) with uv (uvMin, uvMax): corners BL, TL, TR, BR, triangles (0, 1, 2), (2, 3, 0).
    static void AddQuad(VertexHelper& vh, Vector2 posMin, Vector2 posMax, Color32 color, Vector2 uvMin, Vector2 uvMax);
    static void AddQuad(VertexHelper& vh, const Vector3 (&positions)[4], Color32 color, const Vector3 (&uvs)[4]);

protected:
    void OnPopulateMesh(VertexHelper& vh) override;
    void GenerateSimpleSprite(VertexHelper& vh, bool shouldPreserveAspect);
    void GenerateSlicedSprite(VertexHelper& vh);
    void GenerateSlicedSprite(VertexHelper& vh, const Sprite& sprite);
    void GenerateTiledSprite(VertexHelper& vh);
    void GenerateFilledSprite(VertexHelper& vh, bool shouldPreserveAspect);

private:
    float MultipliedPixelsPerUnit(const Sprite& s) const;
    // `border` fitted to `adjustedRect`, scaled as `original` became it.
    static Vector4 AdjustBorders(Vector4 border, Rect original, Rect adjustedRect);
    friend struct ImageFields;
    Vector2 MapCoordinate(Vector2 local, Rect rect) const;

    Ref<Sprite> sprite_;
    Ref<Sprite> overrideSprite_;
    Type type_ = Type::Simple;
    bool preserveAspect_ = false;
    bool fillCenter_ = true;
    FillMethod fillMethod_ = FillMethod::Radial360;
    float fillAmount_ = 1;
    bool fillClockwise_ = true;
    int fillOrigin_ = 0;
    bool useSpriteMesh_ = false;
    float pixelsPerUnitMultiplier_ = 1;
};

// Alpha of a texture at (u, v), v = 0 at the bottom, bilinear between texels, clamped at the edges.
// Decodes the texture's imported file on first use; false when it has no pixels.
bool SampleTextureAlpha(Texture2D& texture, float u, float v, float& alpha);

}  // namespace engine
