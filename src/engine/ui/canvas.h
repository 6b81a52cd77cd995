// Canvases: the root of a tree of UI graphics. A root canvas in a screen space follows the screen:
// an overlay canvas sizes its rectangle to the screen divided by the scale factor and maps one unit
// to scaleFactor pixels; a camera canvas stands planeDistance in front of its camera and fills its
// view. Nested canvases take the root's scale and, unless they override it, its sorting.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/camera.h"
#include "engine/component.h"
#include "engine/math.h"
#include "engine/object.h"

namespace engine {

class Graphic;
class RectTransform;

enum class RenderMode { ScreenSpaceOverlay = 0, ScreenSpaceCamera = 1, WorldSpace = 2 };

class Canvas : public Component {
public:
    Canvas();
    ~Canvas() override;

    RenderMode renderMode() const { return renderMode_; }
    void set_renderMode(RenderMode m);
    Camera* worldCamera() const { return worldCamera_.get(); }
    void set_worldCamera(Camera* c);
    float planeDistance() const { return planeDistance_; }
    void set_planeDistance(float d);
    // Own value on a root canvas or one that overrides sorting, else the parent canvas's.
    int sortingOrder() const;
    void set_sortingOrder(int o) { sortingOrder_ = o; }
    bool overrideSorting() const { return overrideSorting_; }
    void set_overrideSorting(bool on);
    int sortingLayerID() const;
    void set_sortingLayerID(int id) { sortingLayerID_ = id; }
    // The root canvas's scale; writable on a root canvas.
    float scaleFactor() const;
    void set_scaleFactor(float s);
    float referencePixelsPerUnit() const { return referencePixelsPerUnit_; }
    void set_referencePixelsPerUnit(float v) { referencePixelsPerUnit_ = v; }

    bool isRootCanvas() const;
    // The topmost enabled canvas above (or at) this one.
    Canvas* rootCanvas() const;
    // The nearest enabled canvas above this one, or null.
    Canvas* parentCanvas() const;
    // The screen area the canvas covers, in pixels.
    Rect pixelRect() const;
    // The camera that sees the canvas for pointer input: none for overlay canvases (and camera
    // canvases without a camera); the world camera, or the main camera, for world-space ones.
    Camera* eventCamera() const;
    // Position among the enabled root canvases (render order).
    int renderOrder() const;

    // The canvas's active graphics in drawing order (depth first, child order), nested canvases
    // excluded; each graphic's depth is its place in this list.
    const std::vector<Graphic*>& OrderedGraphics();

    // Enabled canvases in enable order.
    static const std::vector<Canvas*>& All();
    // Places every enabled root canvas over the screen (or its camera's view), its scaler first.
    static void UpdateRootCanvases();
    // Runs the canvas rebuild now.
    static void ForceUpdateCanvases();

    // Called by graphics when one is enabled or disabled.
    static void GraphicsChanged() { ++graphicsVersion_; }
    // Identifies the current drawing order (see OrderedGraphics).
    std::uint64_t orderSerial() const { return orderSerial_; }

    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    friend struct CanvasFields;
    void Unlist();
    // Sizes and places this root canvas; nothing for nested or world-space canvases.
    void PlaceRoot();
    void NotifyHierarchy();

    RenderMode renderMode_ = RenderMode::ScreenSpaceOverlay;
    Ref<Camera> worldCamera_;
    float planeDistance_ = 100;
    int sortingOrder_ = 0;
    bool overrideSorting_ = false;
    int sortingLayerID_ = 0;
    float scaleFactor_ = 1;
    float referencePixelsPerUnit_ = 100;

    std::vector<Graphic*> ordered_;
    std::uint64_t orderedHierarchy_ = ~0ull;
    std::uint64_t orderedGraphics_ = ~0ull;
    std::uint64_t orderSerial_ = 0;
    static inline std::uint64_t graphicsVersion_ = 0;
    static inline std::uint64_t nextOrderSerial_ = 0;
};

}  // namespace engine
