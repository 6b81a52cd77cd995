// Lifts one UI node above the rest during a guide step: the node gets a canvas of its own that
// overrides the sorting order and a raycaster so it still takes touches; ClearGuide undoes exactly
// what was added.
#pragma once

#include <string>

#include "engine/component.h"

class GuideHeightLightComponent : public engine::Component {
public:
    struct GuideChangeData {
        bool isCreateCanvas = false;
        bool isCreateGraphic = false;
        std::string oldSortingLayerName;
        int OldSortingOrder = 0;
        bool OldOverrideSorting = false;
    };

    // The engine's built-in layer of UI objects.
    static constexpr int kUILayer = 5;

    void OnEnable() override;
    void Update() override;
    void SetHeightLight();
    void ClearGuide();

    int order = 1;
    GuideChangeData status;
    bool RunGuide = false;
};
