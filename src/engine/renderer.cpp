/*
 * Registers the renderer, light and lightmap types with the type registry, and holds the method
 * bodies that renderer.h leaves out. A component keeps its own state, while the lightmaps and the
 * combined roots sit in two process-wide statics that last until their Reset runs. Calls that
 * check a count, index, enum value or root log a warning on a bad one and leave the state as it
 * was.
 */
#include "engine/renderer.h"

#include <algorithm>
#include <cmath>

#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/type_registry.h"

namespace engine {

namespace {
// Joins the ownership the material already has; building a new shared_ptr from the raw pointer
// would delete it twice. The material must therefore already be held by a shared_ptr. Null gives
// an empty pointer, which clears the renderer's material.
std::shared_ptr<Material> Shared(Material* m) {
    return m ? std::static_pointer_cast<Material>(m->shared_from_this()) : nullptr;
}
}  // namespace

ENGINE_REGISTER_TYPE(Renderer, "Renderer") {
    // Reading "material" through the registry has the side effect of Renderer::material: the first
    // read swaps in a copy. "sharedMaterial" can be read without changing the renderer.
    type.Base<Component>()
        .Property("sharedMaterial", &Renderer::sharedMaterial,
                  +[](Renderer* r, Material* m) { r->set_sharedMaterial(Shared(m)); })
        .Property("material", &Renderer::material, +[](Renderer* r, Material* m) { r->set_material(Shared(m)); })
        .Field("lightmapIndex", &Renderer::lightmapIndex)
        .Field("lightmapScaleOffset", &Renderer::lightmapScaleOffset);
}

ENGINE_REGISTER_TYPE(MeshRenderer, "MeshRenderer") { type.Base<Renderer>(); }

ENGINE_REGISTER_TYPE(SkinnedMeshRenderer, "SkinnedMeshRenderer") {
    // "bounds" has no setter because it is computed on each read; change localBounds or the
    // transform instead.
    type.Base<Renderer>().Field("localBounds", &SkinnedMeshRenderer::localBounds).Property("bounds", &SkinnedMeshRenderer::bounds);
}

ENGINE_REGISTER_TYPE(LineRenderer, "LineRenderer") {
    type.Base<Renderer>()
        .Property("positionCount", &LineRenderer::positionCount, &LineRenderer::set_positionCount)
        .Method("SetPosition", &LineRenderer::SetPosition)
        .Method("GetPosition", &LineRenderer::GetPosition)
        .Field("useWorldSpace", &LineRenderer::useWorldSpace)
        .Field("startWidth", &LineRenderer::startWidth)
        .Field("endWidth", &LineRenderer::endWidth);
}

ENGINE_REGISTER_ENUM(LightType, "LightType") {
    type.Value("Spot", LightType::Spot).Value("Directional", LightType::Directional).Value("Point", LightType::Point).Value("Area", LightType::Area);
}
ENGINE_REGISTER_ENUM(LightShadows, "LightShadows") {
    type.Value("None", LightShadows::None).Value("Hard", LightShadows::Hard).Value("Soft", LightShadows::Soft);
}
ENGINE_REGISTER_ENUM(LightmapBakeType, "LightmapBakeType") {
    type.Value("Realtime", LightmapBakeType::Realtime).Value("Baked", LightmapBakeType::Baked).Value("Mixed", LightmapBakeType::Mixed);
}
ENGINE_REGISTER_ENUM(MixedLightingMode, "MixedLightingMode") {
    // The listing order is not the numeric order: Shadowmask is 2 and Subtractive is 1.
    type.Value("IndirectOnly", MixedLightingMode::IndirectOnly)
        .Value("Shadowmask", MixedLightingMode::Shadowmask)
        .Value("Subtractive", MixedLightingMode::Subtractive);
}
ENGINE_REGISTER_ENUM(LightmapsMode, "LightmapsMode") {
    type.Value("NonDirectional", LightmapsMode::NonDirectional).Value("CombinedDirectional", LightmapsMode::CombinedDirectional);
}

ENGINE_REGISTER_TYPE(LightBakingOutput, "LightBakingOutput") {
    type.Constructor<>()
        .Field("probeOcclusionLightIndex", &LightBakingOutput::probeOcclusionLightIndex)
        .Field("occlusionMaskChannel", &LightBakingOutput::occlusionMaskChannel)
        .Field("lightmapBakeType", &LightBakingOutput::lightmapBakeType)
        .Field("mixedLightingMode", &LightBakingOutput::mixedLightingMode)
        .Field("isBaked", &LightBakingOutput::isBaked);
}

ENGINE_REGISTER_TYPE(Light, "Light") {
    // Shadows is a property so that writes pass the range check in set_shadows; the fields are
    // written directly.
    type.Base<Component>()
        .Field("type", &Light::type)
        .Field("color", &Light::color)
        .Field("intensity", &Light::intensity)
        .Property("shadows", &Light::shadows, &Light::set_shadows)
        .Field("bakingOutput", &Light::bakingOutput);
}

ENGINE_REGISTER_TYPE(LightmapData, "LightmapData") {
    type.Constructor<>()
        .Field("lightmapColor", &LightmapData::lightmapColor)
        .Field("lightmapDir", &LightmapData::lightmapDir)
        .Field("shadowMask", &LightmapData::shadowMask);
}

ENGINE_REGISTER_TYPE(LightmapSettings, "LightmapSettings") {
    type.NoConstructor()
        .StaticProperty("lightmaps", &LightmapSettings::lightmaps, &LightmapSettings::set_lightmaps)
        .StaticProperty("lightmapsMode", &LightmapSettings::lightmapsMode, &LightmapSettings::set_lightmapsMode);
}

ENGINE_REGISTER_TYPE(StaticBatchingUtility, "StaticBatchingUtility") {
    type.NoConstructor().StaticMethod("Combine", &StaticBatchingUtility::Combine);
}

// ---- Renderer ----

Material* Renderer::sharedMaterial() const { return material_ && !material_->IsDestroyed() ? material_.get() : nullptr; }

void Renderer::set_sharedMaterial(std::shared_ptr<Material> m) {
    material_ = std::move(m);
    // The new material is not this renderer's copy, so the next material() call must copy it. With
    // the flag left true, that call would hand out the shared asset itself.
    ownCopy_ = false;
}

// The copy replaces material_, so sharedMaterial() returns the copy from then on. If A and B both
// use M, A.material() moves A to a copy while B stays on M.
Material* Renderer::material() {
    Material* shared = sharedMaterial();
    if (!shared) return nullptr;
    if (!ownCopy_) {
        material_ = shared->Copy();
        ownCopy_ = true;
    }
    return material_.get();
}

// Assigning m does not make it this renderer's own: sharedMaterial() returns m until material() is
// called, which copies it and returns the copy.
void Renderer::set_material(std::shared_ptr<Material> m) {
    material_ = std::move(m);
    ownCopy_ = false;
}

Bounds SkinnedMeshRenderer::bounds() const {
    Transform* t = transform();
    if (!t) return localBounds;
    const Matrix4x4 m = t->localToWorldMatrix();
    const Vector3 c = m.MultiplyPoint(localBounds.center);
    const Vector3 e = localBounds.extents;
    // Each world axis' half-extent is the sum of the absolute contributions of the local axes.
    Vector3 we{};
    // Translation is already in the centre, so only the 3x3 part counts here. For a 90 degree turn
    // about z, extents (1, 2, 3) become (2, 1, 3); without fabs the -1 in the first row would give
    // x a half-extent of -2.
    for (int row = 0; row < 3; ++row) {
        float v = std::fabs(m(row, 0)) * e.x + std::fabs(m(row, 1)) * e.y + std::fabs(m(row, 2)) * e.z;
        (row == 0 ? we.x : row == 1 ? we.y : we.z) = v;
    }
    // The sums are half-extents, while FromCenterSize takes the full size.
    return Bounds::FromCenterSize(c, we * 2);
}

// ---- LineRenderer ----

void LineRenderer::set_positionCount(int count) {
    // Must come before the cast: -1 as size_t is a huge number and resize would throw. Zero is
    // allowed and empties the line.
    if (count < 0) {
        Debug::LogWarning("LineRenderer.positionCount: " + std::to_string(count) + " is negative; unchanged");
        return;
    }
    positions_.resize(static_cast<std::size_t>(count));
}

void LineRenderer::SetPosition(int index, Vector3 p) {
    // Setting a point never grows the line, so positionCount has to be raised first.
    if (index < 0 || index >= positionCount()) {
        Debug::LogWarning("LineRenderer.SetPosition: index " + std::to_string(index) + " is outside the " +
                          std::to_string(positionCount()) + " positions");
        return;
    }
    if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) {
        Debug::LogWarning("LineRenderer.SetPosition: the point is not finite; unchanged");
        return;
    }
    positions_[static_cast<std::size_t>(index)] = p;
}

// Unlike SetPosition this gives no warning, and a stored point may also be (0, 0, 0), so compare
// the index with positionCount() to tell the two apart.
Vector3 LineRenderer::GetPosition(int index) const {
    return index >= 0 && index < positionCount() ? positions_[static_cast<std::size_t>(index)] : Vector3{};
}

// ---- Light ----

void Light::set_shadows(LightShadows s) {
    // An enum class variable can hold numbers that have no enumerator, hence the check on the
    // integer. The limit of 2 is tied to LightShadows, so a new enumerator needs it and the
    // message changed too.
    const int n = static_cast<int>(s);
    if (n < 0 || n > 2) {
        Debug::LogWarning("Light.shadows: " + std::to_string(n) + " is not a shadow type (0 none, 1 hard, 2 soft)");
        return;
    }
    shadows_ = s;
}

// ---- LightmapSettings ----

namespace {
struct LightmapState {
    std::vector<LightmapData> maps;
    LightmapsMode mode = LightmapsMode::NonDirectional;
};
// Built on the first call, so it is usable even during static initialisation elsewhere. The
// reference lets getters and setters work on the same object.
LightmapState& Lightmaps() {
    static LightmapState s;
    return s;
}
std::vector<Ref<GameObject>>& Combined() {
    static std::vector<Ref<GameObject>> roots;
    return roots;
}
}  // namespace

// Refers to the live list, so elements taken from it do not outlast the next set_lightmaps or
// Reset.
const std::vector<LightmapData>& LightmapSettings::lightmaps() { return Lightmaps().maps; }
// Replaces the whole list without touching any renderer; an existing lightmapIndex then points
// into the new list.
void LightmapSettings::set_lightmaps(std::vector<LightmapData> maps) { Lightmaps().maps = std::move(maps); }
LightmapsMode LightmapSettings::lightmapsMode() { return Lightmaps().mode; }
void LightmapSettings::set_lightmapsMode(LightmapsMode mode) {
    if (mode != LightmapsMode::NonDirectional && mode != LightmapsMode::CombinedDirectional) {
        Debug::LogWarning("LightmapSettings.lightmapsMode: not a lightmap mode; unchanged");
        return;
    }
    Lightmaps().mode = mode;
}
void LightmapSettings::Reset() { Lightmaps() = LightmapState{}; }

void StaticBatchingUtility::Combine(GameObject* root) {
    if (IsNull(root)) {
        Debug::LogWarning("StaticBatchingUtility.Combine: no root object");
        return;
    }
    // Duplicates are not filtered: combining the same root twice lists it twice.
    Combined().emplace_back(root);
}
const std::vector<Ref<GameObject>>& StaticBatchingUtility::combinedRoots() { return Combined(); }
// Only forgets the roots; the objects themselves are left alone.
void StaticBatchingUtility::Reset() { Combined().clear(); }

}  // namespace engine
