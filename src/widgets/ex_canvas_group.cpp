/*
 * Wraps a canvas group so that its alpha and input flags can be read, set and faded whether or not
 * the object already has one. Writes and fades go through a lookup that finds or adds the group
 * and caches it; reads use the cached reference alone and add nothing.
 */
#include "widgets/ex_canvas_group.h"

#include <cmath>

#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/ui/ui_tweens.h"
#include "engine/type_registry.h"

using namespace engine;

ENGINE_REGISTER_TYPE(EXCanvasGroup, "EXCanvasGroup") {
    type.Base<Component>()
        .Field("canvasGroup", &EXCanvasGroup::canvasGroup)
        .Property("Alpha", &EXCanvasGroup::Alpha, &EXCanvasGroup::set_Alpha)
        .Property("BlocksRaycasts", &EXCanvasGroup::BlocksRaycasts, &EXCanvasGroup::set_BlocksRaycasts)
        .Property("Interactable", &EXCanvasGroup::Interactable, &EXCanvasGroup::set_Interactable)
        .Method("DOFade", &EXCanvasGroup::DOFade)
        .Method("DOFade", +[](EXCanvasGroup* g, float from, float to, float duration, engine::Ease ease) {
            // The shorter overload passes an empty completion delegate.
            return g->DOFade(from, to, duration, ease, nullptr);
        });
}

void EXCanvasGroup::Awake() { Group(); }

CanvasGroup* EXCanvasGroup::Group() {
    // The cached reference is tested on each call, so a group that has gone is looked up again or
    // replaced.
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
    // With no cached group, alpha reads as 0 and both flags as false.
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

std::shared_ptr<Tweener> EXCanvasGroup::DOFade(float start_value, float end_value, float duration, Ease ease,
                                               const Delegate<void()>& onComplete) {
    // Refused before the group is touched, so the current alpha survives a bad call.
    if (!std::isfinite(start_value) || !std::isfinite(end_value) || !std::isfinite(duration)) {
        Debug::LogError("EXCanvasGroup.DOFade: non-finite values refused");
        return nullptr;
    }
    CanvasGroup* g = Group();
    if (!g) return nullptr;
    // Applied at once, so the fade starts from this value whatever the alpha was. A negative
    // duration counts as 0.
    g->set_alpha(start_value);
    auto tween = UITweens::DOFade(g, end_value, duration < 0 ? 0 : duration);
    if (!tween) return nullptr;
    tween->SetEase(ease);
    // The delegate is captured by value because the caller's reference may be gone when the fade
    // ends.
    if (onComplete) tween->OnComplete([onComplete] { onComplete(); });
    return tween;
}
