// Queues layout rebuilds: a rectangle whose layout is out of date is rebuilt from the topmost layout
// group above it, in the canvas rebuild's layout step.
#pragma once

#include "engine/object.h"
#include "engine/ui/canvas_update_registry.h"

namespace engine {

class RectTransform;

class LayoutRebuilder : public ICanvasElement {
public:
    explicit LayoutRebuilder(RectTransform* root);
    ~LayoutRebuilder() override;

    // Queues the layout root of `rect` (the topmost enabled layout group in the chain above it, or
    // the rectangle itself when it has a layout controller); nothing otherwise.
    static void MarkLayoutForRebuild(RectTransform* rect);
    // Runs the whole layout of `root` now.
    static void ForceRebuildLayoutImmediate(RectTransform* root);

    void Rebuild(CanvasUpdate executing) override;
    Transform* elementTransform() const override;
    const Object* elementOwner() const override;
    void LayoutComplete() override;

private:
    Ref<RectTransform> root_;
};

}  // namespace engine
