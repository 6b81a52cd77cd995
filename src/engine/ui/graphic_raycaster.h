// The raycaster of a canvas: finds the raycast-target graphics of its canvas under a pointer, the
// topmost (highest depth) first.
#pragma once

#include <vector>

#include "engine/ui/events/event_data.h"

namespace engine {

class Canvas;
class Graphic;

class GraphicRaycaster : public BaseRaycaster {
public:
    enum class BlockingObjects { None = 0, TwoD = 1, ThreeD = 2, All = 3 };

    // Graphics facing away from the event camera are skipped.
    bool ignoreReversedGraphics = true;
    // Only None is supported: nothing in front of the canvas blocks its graphics.
    BlockingObjects blockingObjects = BlockingObjects::None;

    void Raycast(PointerEventData& eventData, std::vector<RaycastResult>& resultAppendList) override;
    Camera* eventCamera() const override;
    // The canvas's sorting order for overlay canvases, else the lowest priority.
    int sortOrderPriority() const override;
    // The root canvas's render order for overlay canvases, else the lowest priority.
    int renderOrderPriority() const override;

    Canvas* canvas() const;

    // The graphics of `canvas` under `position`, sorted by depth, highest first.
    static void Raycast(Canvas* canvas, Camera* eventCamera, Vector2 position, std::vector<Graphic*>& results);
};

}  // namespace engine
