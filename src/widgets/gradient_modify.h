// Colours a graphic's vertices by a gradient across the mesh, left to right or bottom to top.
#pragma once

#include <vector>

#include "engine/ui/graphic.h"
#include "widgets/color_gradient.h"

class GradientModify : public engine::BaseMeshEffect {
public:
    enum class Dir { horizontal = 0, vertical = 1 };

    void ModifyMesh(engine::VertexHelper& vh) override;
    void ModifyVertices(std::vector<engine::UIVertex>& verts);

    ColorGradient gradient;
    Dir dir = Dir::horizontal;
};
