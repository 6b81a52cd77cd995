#include "widgets/ex_canvas_group.h"

#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/type_registry.h"

using namespace engine;

ENGINE_REGISTER_TYPE(EXCanvasGroup, "EXCanvasGroup") {
    type.Base<Component>()
        .Field("canvasGroup", &EXCanvasGroup::canvasGroup)
        .Property("Alpha", &EXCanvasGroup::Alpha, &EXCanvasGroup::set_Alpha)
        .Property("BlocksRaycasts", &EXCanvasGroup::BlocksRaycasts, &EXCanvasGroup::set_BlocksRaycasts)
        .Property("Interactable", &EXCanvasGroup::Interactable, &EXCanvasGroup::set_Interactable);
}

void EXCanvasGroup::Awake() { Group(); }

CanvasGroup* EXCanvasGroup::Group() {
    if (CanvasGroup* g = canvasGroup.get()) return g;
    GameObject* go = gameObject();
    if (IsNull(go)) return nullptr;
    CanvasGroup* g = go->GetComponent<CanvasGroup>();
    if (!g) g = go->AddComponent<CanvasGroup>();
    if (!g) Debug::LogError("EXCanvasGroup: no canvas group on '" + go->name() + "'");
    canvasGroup = Ref<CanvasGroup>(g);
    return g;
}

float EXCanvasGroup::Alpha() const {
    CanvasGroup* g = canvasGroup.get();
    return g ? g->alpha() : 0.0f;
}
void EXCanvasGroup::set_Alpha(float a) {
    if (CanvasGroup* g = Group()) g->set_alpha(a);
}
bool EXCanvasGroup::BlocksRaycasts() const {
    CanvasGroup* g = canvasGroup.get();
    return g && g->blocksRaycasts();
}
void EXCanvasGroup::set_BlocksRaycasts(bool on) {
    if (CanvasGroup* g = Group()) g->set_blocksRaycasts(on);
}
bool EXCanvasGroup::Interactable() const {
    CanvasGroup* g = canvasGroup.get();
    return g && g->interactable();
}
void EXCanvasGroup::set_Interactable(bool on) {
    if (CanvasGroup* g = Group()) g->set_interactable(on);
}
