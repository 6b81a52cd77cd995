// A canvas-group facade that UI templates carry: the canvas group of its object, taken (or added)
// when it wakes, with its alpha, raycast blocking and interactable flags as properties and a fade.
#pragma once

#include <memory>

#include "engine/component.h"
#include "engine/delegate.h"
#include "engine/tween/tween.h"
#include "engine/ui/canvas_group.h"

class EXCanvasGroup : public engine::Component {
public:
    engine::Ref<engine::CanvasGroup> canvasGroup;

    void Awake() override;

    float Alpha() const;
    void set_Alpha(float a);
    bool BlocksRaycasts() const;
    void set_BlocksRaycasts(bool on);
    bool Interactable() const;
    void set_Interactable(bool on);
    // Alpha to `start_value` now, then tweened to `end_value` over `duration` seconds with `ease`;
    // `onComplete`, when given, runs once the tween completes. Null with a console error for a
    // non-finite value or when there is no group.
    std::shared_ptr<engine::Tweener> DOFade(float start_value, float end_value, float duration, engine::Ease ease,
                                            const Delegate<void()>& onComplete);

private:
    // The group, taken again when it is missing; null with a console error when it cannot be had.
    engine::CanvasGroup* Group();
};
