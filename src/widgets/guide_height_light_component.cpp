/*
 * Raises an object by giving it a canvas with overridden sorting, and later takes that back.
 * OnEnable only raises a flag; the next Update clears it and calls SetHeightLight once. `status`
 * connects the two halves: SetHeightLight notes what it added and the sorting it found, and
 * ClearGuide reads it to decide between destroying and restoring.
 */
#include "widgets/guide_height_light_component.h"

#include "engine/game_object.h"
#include "engine/type_registry.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic_raycaster.h"

using namespace engine;

ENGINE_REGISTER_TYPE(GuideHeightLightComponent::GuideChangeData, "GuideHeightLightComponent.GuideChangeData") {
    using D = GuideHeightLightComponent::GuideChangeData;
    type.Constructor<>()
        .Field("isCreateCanvas", &D::isCreateCanvas)
        .Field("isCreateGraphic", &D::isCreateGraphic)
        .Field("oldSortingLayerName", &D::oldSortingLayerName)
        .Field("OldSortingOrder", &D::OldSortingOrder)
        .Field("OldOverrideSorting", &D::OldOverrideSorting);
}

ENGINE_REGISTER_TYPE(GuideHeightLightComponent, "GuideHeightLightComponent") {
    type.Base<Component>()
        .Field("order", &GuideHeightLightComponent::order)
        .Field("status", &GuideHeightLightComponent::status)
        .Field("RunGuide", &GuideHeightLightComponent::RunGuide)
        .Method("SetHeightLight", &GuideHeightLightComponent::SetHeightLight)
        .Method("ClearGuide", &GuideHeightLightComponent::ClearGuide);
}

void GuideHeightLightComponent::OnEnable() { RunGuide = true; }

void GuideHeightLightComponent::Update() {
    if (!RunGuide) return;
    RunGuide = false;
    SetHeightLight();
}

void GuideHeightLightComponent::SetHeightLight() {
    GameObject* go = gameObject();
    if (!go) return;
    auto* canvas = go->GetComponent<Canvas>();
    auto* raycaster = go->GetComponent<GraphicRaycaster>();
    go->set_layer(kUILayer);
    // The two flags mark components added here; ones the object already had are kept by
    // ClearGuide.
    if (!canvas) {
        canvas = go->AddComponent<Canvas>();
        status.isCreateCanvas = true;
    }
    if (!raycaster) {
        go->AddComponent<GraphicRaycaster>();
        status.isCreateGraphic = true;
    }
    if (!canvas) return;
    // Read before the overrides below, or the old values would be gone: a canvas at 3 with order
    // 10 goes to 10 here and back to 3 in ClearGuide.
    status.OldOverrideSorting = canvas->overrideSorting();
    status.OldSortingOrder = canvas->sortingOrder();
    canvas->set_overrideSorting(true);
    canvas->set_sortingOrder(order);
}

void GuideHeightLightComponent::ClearGuide() {
    GameObject* go = gameObject();
    if (!go) return;
    auto* canvas = go->GetComponent<Canvas>();
    auto* raycaster = go->GetComponent<GraphicRaycaster>();
    if (raycaster && status.isCreateGraphic) Object::Destroy(raycaster);
    if (canvas && status.isCreateCanvas) {
        // A canvas that was added for the guide has no earlier sorting to put back, so the restore
        // is skipped.
        Object::Destroy(canvas);
        return;
    }
    if (canvas) {
        canvas->set_overrideSorting(status.OldOverrideSorting);
        canvas->set_sortingOrder(status.OldSortingOrder);
    }
}
