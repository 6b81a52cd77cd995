// Shadow effects that repeat a graphic's mesh around itself: each copy is moved and tinted with the
// effect colour, and the untouched mesh is the last copy, so it draws on top.
#pragma once

#include <vector>

#include "engine/ui/shadow.h"

// A shadow whose copies a subclass lays out; the colour, distance (clamped) and alpha settings are
// the engine shadow's, so setting them marks the graphic dirty.
class ModifiedShadow : public engine::Shadow {
public:
    void ModifyMesh(engine::VertexHelper& vh) override;
    virtual void ModifyVertices(std::vector<engine::UIVertex>& verts) { (void)verts; }

protected:
    // Turns [start, end) into shadows moved by (x, y) in the effect colour and appends an unchanged
    // copy of each.
    void ApplyShadow(std::vector<engine::UIVertex>& verts, int start, int end, float x, float y) const;
};

class Outline8 : public ModifiedShadow {
public:
    void ModifyVertices(std::vector<engine::UIVertex>& verts) override;
};

class BoxOutline : public ModifiedShadow {
public:
    static constexpr int maxHalfSampleCount = 20;
    void ModifyVertices(std::vector<engine::UIVertex>& verts) override;
    int halfSampleCountX() const { return m_halfSampleCountX; }
    void set_halfSampleCountX(int v);
    int halfSampleCountY() const { return m_halfSampleCountY; }
    void set_halfSampleCountY(int v);

    int m_halfSampleCountX = 1;
    int m_halfSampleCountY = 1;
};

class CircleOutline : public ModifiedShadow {
public:
    void ModifyVertices(std::vector<engine::UIVertex>& verts) override;
    int circleCount() const { return m_circleCount; }
    void set_circleCount(int v);
    int firstSample() const { return m_firstSample; }
    void set_firstSample(int v);
    int sampleIncrement() const { return m_sampleIncrement; }
    void set_sampleIncrement(int v);

    int m_circleCount = 2;
    int m_firstSample = 4;
    int m_sampleIncrement = 2;
};
