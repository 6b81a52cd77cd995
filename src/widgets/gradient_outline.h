// The gradient outline: colours a graphic's vertices by a gradient along one axis, blended with their
// own colour, then draws the engine outline around the result; greys through its gradient and colour.
#pragma once

#include <vector>

#include "engine/ui/shadow.h"
#include "widgets/color_gradient.h"
#include "widgets/gray_manager.h"

namespace EngineBridge::GUI::QuilUI::effects {

class Gradient : public engine::Outline, public IGrayMember {
public:
    enum class Type { Horizontal = 0, Vertical = 1 };
    enum class Blend { Override = 0, Add = 1, Multiply = 2 };

    Type GradientType() const { return _gradientType; }
    void set_GradientType(Type t) { _gradientType = t; }
    Blend BlendMode() const { return _blendMode; }
    void set_BlendMode(Blend b) { _blendMode = b; }
    float Offset() const { return _offset; }
    void set_Offset(float o) { _offset = o; }

    ColorGradient& GetGradient() { return GradientColor; }
    engine::Color BlendColor(engine::Color a, engine::Color b) const;

    void ModifyMesh(engine::VertexHelper& vh) override;

    bool IsGray() const override { return _IsGray; }
    void SetGray(bool isGray) override;

    Type _gradientType = Type::Vertical;
    Blend _blendMode = Blend::Multiply;
    float _offset = 0;
    // No keys reads as white, so an unset gradient leaves Multiply colours as they are.
    ColorGradient GradientColor;
    std::vector<widgets::GradientColorKey> OldGradientColorKeys;
    std::vector<widgets::GradientAlphaKey> OldGradientAlphaKeys;
    engine::Color OldEffectColor;
    bool _IsGray = false;
};

}  // namespace EngineBridge::GUI::QuilUI::effects
