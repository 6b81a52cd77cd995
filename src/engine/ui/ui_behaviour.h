// The base of the UI toolkit's components: a component told when its rectangle's size changes, when
// a canvas group above it changes and when the canvases above it change.
#pragma once

#include "engine/component.h"

namespace engine {

class UIBehaviour : public Component {
public:
    // Enabled in an active tree.
    virtual bool IsActive() const { return isActiveAndEnabled(); }
    virtual void OnRectTransformDimensionsChange() {}
    virtual void OnCanvasGroupChanged() {}
    virtual void OnCanvasHierarchyChanged() {}
};

class GameObject;

// Calls `hook` on the awake UI behaviours of the active part of `root`'s subtree (of `root` alone
// when not `subtree`), each guarded; the hooks may change the tree.
void NotifyUIBehaviours(GameObject* root, void (UIBehaviour::*hook)(), bool subtree = true);

}  // namespace engine
