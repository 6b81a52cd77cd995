// Shadow and outline mesh effects: copies of a graphic's mesh moved by the effect distance and
// tinted with the effect colour, drawn under the untouched mesh, which stays last.
#pragma once

#include <vector>

#include "engine/math.h"
#include "engine/ui/graphic.h"

namespace engine {

class Shadow : public BaseMeshEffect {
public:
    // Distances beyond this on either axis are clamped to it.
    static constexpr float kMaxEffectDistance = 600.0f;

    Color effectColor() const { return effectColor_; }
    void set_effectColor(Color c);
    Vector2 effectDistance() const { return effectDistance_; }
    // Clamped to +-kMaxEffectDistance; a NaN component reads as 0.
    void set_effectDistance(Vector2 d);
    bool useGraphicAlpha() const { return useGraphicAlpha_; }
    void set_useGraphicAlpha(bool v);

    void ModifyMesh(VertexHelper& vh) override;

    // Turns [start, end) into shadows moved by (x, y) in `color` and appends an unchanged copy of
    // each; with useGraphicAlpha the shadow's alpha is scaled by the vertex's.
    void ApplyShadow(std::vector<UIVertex>& verts, Color32 color, int start, int end, float x, float y) const;

protected:
    void MarkDirty();
    std::vector<UIVertex> stream_;

private:
    Color effectColor_{0, 0, 0, 0.5f};
    Vector2 effectDistance_{1, -1};
    bool useGraphicAlpha_ = true;
};

class Outline : public Shadow {
public:
    // Four shadows at (x, y), (x, -y), (-x, y), (-x, -y), then the original.
    void ModifyMesh(VertexHelper& vh) override;

protected:
    void ApplyOutline(std::vector<UIVertex>& verts) const;
};

}  // namespace engine
