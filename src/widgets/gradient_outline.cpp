/*
 * Tints a mesh along one axis and then hands it to the base outline. ModifyMesh measures the
 * vertices' extent, maps each vertex to a gradient position and mixes the gradient's colour with
 * the vertex's own through BlendColor. SetGray works on the inputs of that pass instead, swapping
 * the gradient's colour keys and the effect colour for grey ones and keeping the old values for
 * the way back.
 */
#include "widgets/gradient_outline.h"

#include <algorithm>
#include <cmath>

#include "engine/type_registry.h"

using namespace engine;
using EngineBridge::GUI::QuilUI::effects::Gradient;

// The axis enumeration stays unnamed for scripts: its short name would clash with Image.Type; they
// read and write GradientType as a number.
ENGINE_REGISTER_ENUM(Gradient::Blend, "EngineBridge.GUI.QuilUI.effects.Gradient.Blend") {
    type.Value("Override", Gradient::Blend::Override)
        .Value("Add", Gradient::Blend::Add)
        .Value("Multiply", Gradient::Blend::Multiply);
}
ENGINE_REGISTER_TYPE(Gradient, "EngineBridge.GUI.QuilUI.effects.Gradient") {
    type.Base<Outline>()
        .Field("_gradientType", &Gradient::_gradientType)
        .Field("_blendMode", &Gradient::_blendMode)
        .Field("_offset", &Gradient::_offset)
        .Field("GradientColor", &Gradient::GradientColor)
        .Field("OldEffectColor", &Gradient::OldEffectColor)
        .Field("_IsGray", &Gradient::_IsGray)
        .Property("GradientType", &Gradient::GradientType, &Gradient::set_GradientType)
        .Property("BlendMode", &Gradient::BlendMode, &Gradient::set_BlendMode)
        .Property("Offset", &Gradient::Offset, &Gradient::set_Offset)
        .Property("IsGray", &Gradient::IsGray)
        .Method("SetGray", &Gradient::SetGray)
        .Method("BlendColor", &Gradient::BlendColor);
}

namespace EngineBridge::GUI::QuilUI::effects {

namespace {

Color ToColor(Color32 c) { return {c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f}; }

}  // namespace

// ModifyMesh passes the vertex's own colour as `a` and the gradient's as `b`. All four channels
// take part, alpha included, and sums are not limited here: 0.7 and 0.6 add to 1.3.
Color Gradient::BlendColor(Color a, Color b) const {
    switch (_blendMode) {
        case Blend::Add: return {a.r + b.r, a.g + b.g, a.b + b.b, a.a + b.a};
        case Blend::Multiply: return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a};
        case Blend::Override: break;
    }
    return b;
}

void Gradient::ModifyMesh(VertexHelper& vh) {
    if (!isActiveAndEnabled() || vh.currentVertCount() == 0) return;
    const bool vertical = _gradientType == Type::Vertical;
    if (vertical || _gradientType == Type::Horizontal) {
        const int n = vh.currentVertCount();
        UIVertex v;
        float lo = INFINITY, hi = -INFINITY;
        for (int i = 0; i < n; ++i) {
            vh.PopulateUIVertex(v, i);
            float c = vertical ? v.position.y : v.position.x;
            lo = std::min(lo, c);
            hi = std::max(hi, c);
        }
        // A mesh without extent along the axis sits at the gradient's start.
        const float extent = hi - lo;
        const float scale = extent > 0 ? 1.0f / extent : 0.0f;
        for (int i = 0; i < n; ++i) {
            vh.PopulateUIVertex(v, i);
            float c = vertical ? v.position.y : v.position.x;
            // The offset shifts the gradient along the axis: with _offset 0.2 a vertex halfway
            // along reads the gradient at 0.3, and the low end reads it at -0.2.
            float t = (extent > 0 ? scale * (c - lo) : 0.0f) - _offset;
            v.color = Color32::From(BlendColor(ToColor(v.color), GradientColor.Evaluate(t)));
            vh.SetUIVertex(v, i);
        }
    }
    // Runs last, so that vertices the outline adds are not tinted by the gradient loop.
    Outline::ModifyMesh(vh);
}

void Gradient::SetGray(bool isGray) {
    // A repeated call must stop here: greying twice would save the grey keys over the real ones
    // and lose them.
    if (isGray == _IsGray) return;
    _IsGray = isGray;
    if (isGray) {
        OldEffectColor = effectColor();
        OldGradientColorKeys = GradientColor.colorKeys;
        OldGradientAlphaKeys = GradientColor.alphaKeys;
        // A single mid-grey key replaces the colour keys, while the alpha keys stay as they are.
        GradientColor.colorKeys = {widgets::GradientColorKey{Color{0.5f, 0.5f, 0.5f, 1}, 0}};
        set_effectColor({0.02f, 0.02f, 0.02f, OldEffectColor.a});
    } else {
        GradientColor.colorKeys = OldGradientColorKeys;
        GradientColor.alphaKeys = OldGradientAlphaKeys;
        set_effectColor(OldEffectColor);
    }
}

}  // namespace EngineBridge::GUI::QuilUI::effects
