// Renderers of the scene core and what lights them; nothing is drawn, they keep what they would draw
// with: materials, lightmap placement, line points, light settings, the scene's lightmaps.
#pragma once

#include <memory>
#include <vector>

#include "engine/asset_types.h"
#include "engine/component.h"

namespace engine {

class GameObject;

// The base of everything drawn: the material it draws with and where its baked light sits.
class Renderer : public Component {
public:
    // The material as assigned, shared with whoever else uses it; null when none or destroyed.
    Material* sharedMaterial() const;
    void set_sharedMaterial(std::shared_ptr<Material> m);
    // This renderer's own copy of the shared material, made on first read so that changing it
    // leaves the shared asset alone; null when there is no material.
    Material* material();
    // Draws with `m` itself from now on.
    void set_material(std::shared_ptr<Material> m);

    // Index into the scene's lightmaps; -1 when the renderer has none.
    int lightmapIndex = -1;
    // Scale (x, y) and offset (z, w) of the renderer's part of its lightmap.
    Vector4 lightmapScaleOffset{1, 1, 0, 0};

private:
    std::shared_ptr<Material> material_;
    bool ownCopy_ = false;
};

class MeshRenderer : public Renderer {};

// A skinned mesh's renderer: its mesh's box in local space and that box in the world.
class SkinnedMeshRenderer : public Renderer {
public:
    Bounds localBounds{{0, 0, 0}, {0, 0, 0}};
    // The local box carried through the object's placement, as an axis-aligned world box.
    Bounds bounds() const;
};

// A polyline through its positions (world space unless told otherwise).
class LineRenderer : public Renderer {
public:
    int positionCount() const { return static_cast<int>(positions_.size()); }
    // Grows with zero points or drops the last ones; negative counts are refused with a warning.
    void set_positionCount(int count);
    // An index outside the positions is refused with a warning; non-finite points too.
    void SetPosition(int index, Vector3 position);
    // (0, 0, 0) for an index outside the positions.
    Vector3 GetPosition(int index) const;
    const std::vector<Vector3>& positions() const { return positions_; }
    bool useWorldSpace = true;
    float startWidth = 1, endWidth = 1;

private:
    std::vector<Vector3> positions_{Vector3{0, 0, 0}, Vector3{0, 0, 1}};
};

enum class LightType { Spot = 0, Directional = 1, Point = 2, Area = 3 };
enum class LightShadows { None = 0, Hard = 1, Soft = 2 };
enum class LightmapBakeType { Realtime = 4, Baked = 2, Mixed = 1 };
enum class MixedLightingMode { IndirectOnly = 0, Shadowmask = 2, Subtractive = 1 };

// What the light bake recorded for one light.
struct LightBakingOutput {
    int probeOcclusionLightIndex = -1;
    int occlusionMaskChannel = -1;
    LightmapBakeType lightmapBakeType = LightmapBakeType::Realtime;
    MixedLightingMode mixedLightingMode = MixedLightingMode::IndirectOnly;
    bool isBaked = false;
    constexpr bool operator==(const LightBakingOutput&) const = default;
};

class Light : public Component {
public:
    LightType type = LightType::Directional;
    Color color{1, 1, 1, 1};
    float intensity = 1;
    LightShadows shadows() const { return shadows_; }
    // Values outside the list are refused with a warning.
    void set_shadows(LightShadows s);
    LightBakingOutput bakingOutput;

private:
    LightShadows shadows_ = LightShadows::None;
};

// One baked lightmap: its colour, direction and shadow-mask textures (each may be none).
struct LightmapData {
    Ref<Texture2D> lightmapColor;
    Ref<Texture2D> lightmapDir;
    Ref<Texture2D> shadowMask;
};

enum class LightmapsMode { NonDirectional = 0, CombinedDirectional = 1 };

// The lightmaps of the loaded scenes, which renderers index by lightmapIndex.
class LightmapSettings {
public:
    static const std::vector<LightmapData>& lightmaps();
    static void set_lightmaps(std::vector<LightmapData> maps);
    static LightmapsMode lightmapsMode();
    static void set_lightmapsMode(LightmapsMode mode);
    // Back to no lightmaps, non-directional (a fresh player).
    static void Reset();
};

// Static batching: the engine remembers which roots were combined (nothing is merged headless).
class StaticBatchingUtility {
public:
    static void Combine(GameObject* root);
    // The roots combined so far, in call order (destroyed ones read as none).
    static const std::vector<Ref<GameObject>>& combinedRoots();
    static void Reset();
};

}  // namespace engine
