// Canvas groups: alpha, interactability and raycast blocking for a whole subtree, combined with the
// groups above unless ignoreParentGroups stops the climb.
#pragma once

#include "engine/component.h"
#include "engine/ui/raycast_filter.h"

namespace engine {

class GameObject;

class CanvasGroup : public Component, public ICanvasRaycastFilter {
public:
    struct State {
        float alpha = 1;
        bool interactable = true;
        bool blocksRaycasts = true;
    };

    float alpha() const { return alpha_; }
    // Clamped to 0..1 (NaN reads as 0).
    void set_alpha(float a);
    bool interactable() const { return interactable_; }
    void set_interactable(bool on);
    bool blocksRaycasts() const { return blocksRaycasts_; }
    void set_blocksRaycasts(bool on);
    bool ignoreParentGroups() const { return ignoreParentGroups_; }
    void set_ignoreParentGroups(bool on);

    bool IsRaycastLocationValid(Vector2 screenPoint, Camera* eventCamera) override { return blocksRaycasts_; }

    // What the enabled groups on `obj` and above it give: alphas multiplied, flags and-ed, up to and
    // including the first group that ignores its parents.
    static State Effective(const GameObject* obj);

    void OnEnable() override { Changed(); }
    void OnDisable() override { Changed(); }

private:
    // Tells the UI behaviours of the subtree.
    void Changed();
    float alpha_ = 1;
    bool interactable_ = true;
    bool blocksRaycasts_ = true;
    bool ignoreParentGroups_ = false;
};

}  // namespace engine
