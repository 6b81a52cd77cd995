/*
 * Builds outlines by stacking moved, tinted copies of a graphic's mesh beneath the original.
 * ModifyMesh copies the mesh into a pooled list, lets the subclass's ModifyVertices extend it and
 * writes it back. The subclasses share one scheme: the range from start to end holds the untouched
 * mesh, ApplyShadow turns it into a shadow and appends a fresh untouched copy, and the range then
 * moves on to that copy. They differ in where the copies go: eight neighbours, a filled grid or
 * concentric rings.
 */
#include "widgets/modified_shadow.h"

#include <algorithm>
#include <cmath>

#include "services/object_pool.h"
#include "engine/type_registry.h"
#include "engine/ui/setter_field.h"

using namespace engine;

// The settings stay serialised fields here (object data sets them), behind the shadow's setters.
ENGINE_REGISTER_TYPE(ModifiedShadow, "ModifiedShadow") {
    type.Base<Shadow>();
    SetterField<Color>(type, "effectColor", &Shadow::effectColor, &Shadow::set_effectColor);
    SetterField<Vector2>(type, "effectDistance", &Shadow::effectDistance, &Shadow::set_effectDistance);
    SetterField<bool>(type, "useGraphicAlpha", &Shadow::useGraphicAlpha, &Shadow::set_useGraphicAlpha);
}
ENGINE_REGISTER_TYPE(Outline8, "Outline8") { type.Base<ModifiedShadow>(); }
ENGINE_REGISTER_TYPE(BoxOutline, "BoxOutline") {
    // The m_ names write the fields directly, while the properties go through the clamping setters
    // and mark the graphic dirty.
    type.Base<ModifiedShadow>()
        .Field("m_halfSampleCountX", &BoxOutline::m_halfSampleCountX)
        .Field("m_halfSampleCountY", &BoxOutline::m_halfSampleCountY)
        .StaticProperty("maxHalfSampleCount", [] { return BoxOutline::maxHalfSampleCount; })
        .Property("halfSampleCountX", &BoxOutline::halfSampleCountX, &BoxOutline::set_halfSampleCountX)
        .Property("halfSampleCountY", &BoxOutline::halfSampleCountY, &BoxOutline::set_halfSampleCountY);
}
ENGINE_REGISTER_TYPE(CircleOutline, "CircleOutline") {
    type.Base<ModifiedShadow>()
        .Field("m_circleCount", &CircleOutline::m_circleCount)
        .Field("m_firstSample", &CircleOutline::m_firstSample)
        .Field("m_sampleIncrement", &CircleOutline::m_sampleIncrement)
        .Property("circleCount", &CircleOutline::circleCount, &CircleOutline::set_circleCount)
        .Property("firstSample", &CircleOutline::firstSample, &CircleOutline::set_firstSample)
        .Property("sampleIncrement", &CircleOutline::sampleIncrement, &CircleOutline::set_sampleIncrement);
}

namespace {

// Sample counts come from templates and scripts; fields written directly skip the property clamps.
constexpr long long kMostVertices = 1 << 24;

int Clamp(int v, int lo, int hi) { return std::clamp(v, lo, hi); }

}  // namespace

void ModifiedShadow::ModifyMesh(VertexHelper& vh) {
    if (!isActiveAndEnabled()) return;
    auto list = services::ListPool<UIVertex>::Get();
    vh.GetUIVertexStream(*list);
    // When a subclass returns early, the list is unchanged and the same mesh is written back.
    ModifyVertices(*list);
    vh.Clear();
    vh.AddUIVertexTriangleStream(*list);
    services::ListPool<UIVertex>::Release(std::move(list));
}

// Supplies the effect colour, so subclasses pass only a range and an offset.
void ModifiedShadow::ApplyShadow(std::vector<UIVertex>& verts, int start, int end, float x, float y) const {
    Shadow::ApplyShadow(verts, Color32::From(effectColor()), start, end, x, y);
}

void Outline8::ModifyVertices(std::vector<UIVertex>& verts) {
    if (!isActiveAndEnabled()) return;
    int n = static_cast<int>(verts.size());
    // Nine is the original plus eight shadows, so a quad of 6 vertices ends as 54. A mesh that
    // would pass the limit is left without an outline; the product is taken in 64 bits so that it
    // cannot overflow.
    if (static_cast<long long>(n) * 9 > kMostVertices) return;
    verts.reserve(static_cast<size_t>(n) * 9);
    int start = 0;
    for (int i = -1; i <= 1; ++i)
        for (int j = -1; j <= 1; ++j) {
            // The centre offset is skipped because the untouched mesh itself ends up there.
            if (i == 0 && j == 0) continue;
            int end = static_cast<int>(verts.size());
            ApplyShadow(verts, start, end, effectDistance().x * i, effectDistance().y * j);
            // The old range is now a shadow; its untouched copy starts at the old end, and the
            // next pass works on that.
            start = end;
        }
}

void BoxOutline::set_halfSampleCountX(int v) {
    m_halfSampleCountX = Clamp(v, 1, maxHalfSampleCount);
    MarkDirty();
}

void BoxOutline::set_halfSampleCountY(int v) {
    m_halfSampleCountY = Clamp(v, 1, maxHalfSampleCount);
    MarkDirty();
}

void BoxOutline::ModifyVertices(std::vector<UIVertex>& verts) {
    if (!isActiveAndEnabled()) return;
    // Clamped again because the fields can be set without the setters; a count of 0 would divide
    // by zero below.
    int hx = Clamp(m_halfSampleCountX, 1, maxHalfSampleCount), hy = Clamp(m_halfSampleCountY, 1, maxHalfSampleCount);
    long long n = static_cast<long long>(verts.size());
    // Counts the whole grid, with the centre standing for the original: half counts of 2 and 1
    // give 5 * 3 = 15 meshes.
    long long copies = static_cast<long long>(2 * hx + 1) * (2 * hy + 1);
    if (n * copies > kMostVertices) return;
    verts.reserve(static_cast<size_t>(n * copies));
    // Dividing by the half count puts the outermost samples exactly at the effect distance:
    // distance 4 with half count 2 gives offsets -4, -2, 0, 2 and 4.
    float sx = effectDistance().x / hx, sy = effectDistance().y / hy;
    int start = 0;
    for (int i = -hx; i <= hx; ++i)
        for (int j = -hy; j <= hy; ++j) {
            if (i == 0 && j == 0) continue;
            int end = static_cast<int>(verts.size());
            ApplyShadow(verts, start, end, sx * i, sy * j);
            start = end;
        }
}

void CircleOutline::set_circleCount(int v) {
    // Only a lower bound is set here; the vertex limit is tested in ModifyVertices.
    m_circleCount = std::max(v, 1);
    MarkDirty();
}

void CircleOutline::set_firstSample(int v) {
    m_firstSample = std::max(v, 2);
    MarkDirty();
}

void CircleOutline::set_sampleIncrement(int v) {
    m_sampleIncrement = std::max(v, 1);
    MarkDirty();
}

void CircleOutline::ModifyVertices(std::vector<UIVertex>& verts) {
    if (!isActiveAndEnabled()) return;
    long long c = std::max(m_circleCount, 1), f = std::max(m_firstSample, 2), inc = std::max(m_sampleIncrement, 1);
    // Sums the samples of all rings as an arithmetic series: 2 rings, 4 first samples and an
    // increment of 2 give 4 + 6 = 10 shadows, plus the original mesh.
    long long total = c * (2 * f + inc * (c - 1)) / 2;
    long long n = static_cast<long long>(verts.size());
    if (total > kMostVertices || n * (1 + total) > kMostVertices) return;
    verts.reserve(static_cast<size_t>(n * (1 + total)));
    // This is the spacing between rings, so ring k lies at k times it and the last ring reaches
    // the full effect distance.
    float rx = effectDistance().x / static_cast<float>(c), ry = effectDistance().y / static_cast<float>(c);
    int start = 0;
    for (long long k = 1; k <= c; ++k) {
        long long samples = f + inc * (k - 1);
        if (samples < 1) continue;
        float radX = rx * static_cast<float>(k), radY = ry * static_cast<float>(k);
        float step = 6.2831855f / static_cast<float>(samples);
        // Odd rings start half a step round, which staggers them against even ones: ring 1 with 4
        // samples starts at 45 degrees, ring 2 at 0.
        float a = (k % 2 == 1) ? step / 2 : 0;
        for (long long s = 0; s < samples; ++s) {
            int end = static_cast<int>(verts.size());
            ApplyShadow(verts, start, end, radX * std::cos(a), radY * std::sin(a));
            start = end;
            a += step;
        }
    }
}
