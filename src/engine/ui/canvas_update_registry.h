// The canvas rebuild: elements whose layout or mesh is out of date queue themselves here, and the
// player's CanvasRebuild phase rebuilds them once each, layouts first (parents before children),
// then the meshes of the dirty graphics. Destroyed and unregistered elements are skipped.
#pragma once

#include <vector>

#include "engine/object.h"

namespace engine {

class Graphic;
class Transform;

enum class CanvasUpdate { Prelayout = 0, Layout = 1, PostLayout = 2, PreRender = 3, LatePreRender = 4 };

class ICanvasElement {
public:
    virtual ~ICanvasElement();
    virtual void Rebuild(CanvasUpdate executing) = 0;
    // The element's transform (its depth orders the layout queue), or null.
    virtual Transform* elementTransform() const = 0;
    // The engine object whose destruction ends the element, or null when it has none.
    virtual const Object* elementOwner() const = 0;
    virtual void LayoutComplete() {}
    virtual void GraphicUpdateComplete() {}

private:
    friend class CanvasUpdateRegistry;
    friend class Graphic;
    // Set by a graphic to itself: it is its own owner, its Rebuild acts in the PreRender step alone
    // and its completion hooks do nothing, so the graphic rebuild visits it once, without virtual calls.
    const Object* preRenderOwner_ = nullptr;
    int layoutSlot_ = -1;
    int graphicSlot_ = -1;
};

class CanvasUpdateRegistry {
public:
    // False when the element is already queued, or the queue is being rebuilt.
    static bool RegisterCanvasElementForLayoutRebuild(ICanvasElement* element);
    static bool RegisterCanvasElementForGraphicRebuild(ICanvasElement* element);
    static bool TryRegisterCanvasElementForLayoutRebuild(ICanvasElement* element) {
        return RegisterCanvasElementForLayoutRebuild(element);
    }
    static bool TryRegisterCanvasElementForGraphicRebuild(ICanvasElement* element) {
        return RegisterCanvasElementForGraphicRebuild(element);
    }
    static void UnRegisterCanvasElementForRebuild(ICanvasElement* element);
    static bool IsRebuildingLayout();
    static bool IsRebuildingGraphics();
    static bool IsQueuedForGraphicRebuild(const ICanvasElement* element) { return element->graphicSlot_ >= 0; }
    static bool IsQueuedForLayoutRebuild(const ICanvasElement* element) { return element->layoutSlot_ >= 0; }

    // One rebuild: root canvases follow the screen, then layouts, then meshes.
    static void PerformUpdate();
    // Makes sure the running player's CanvasRebuild phase runs PerformUpdate.
    static void EnsureHooked();
};

}  // namespace engine
