// A canvas-group facade that UI templates carry: the canvas group of its object, taken (or added)
// when it wakes, with its alpha, raycast blocking and interactable flags as properties.
#pragma once

#include "engine/component.h"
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

private:
    // The group, taken again when it is missing; null with a console error when it cannot be had.
    engine::CanvasGroup* Group();
};
