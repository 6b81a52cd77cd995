/*
 * Holds the settings of one group and works out what all the groups above an object add up to. A
 * setter stores its value and, if it differs, notifies the UI behaviours of the subtree; no
 * combined result is stored, so Effective climbs the transforms afresh at each call.
 */
#include "engine/ui/canvas_group.h"

#include <cmath>
#include <vector>

#include "engine/camera.h"
#include "engine/game_object.h"
#include "engine/player.h"
#include "engine/ui/setter_field.h"
#include "engine/ui/ui_behaviour.h"
#include "engine/type_registry.h"

namespace engine {

ENGINE_REGISTER_TYPE(CanvasGroup, "CanvasGroup") {
    type.Base<Component>();
    SetterField<float>(type, "alpha", &CanvasGroup::alpha, &CanvasGroup::set_alpha);
    SetterField<bool>(type, "interactable", &CanvasGroup::interactable, &CanvasGroup::set_interactable);
    SetterField<bool>(type, "blocksRaycasts", &CanvasGroup::blocksRaycasts, &CanvasGroup::set_blocksRaycasts);
    SetterField<bool>(type, "ignoreParentGroups", &CanvasGroup::ignoreParentGroups, &CanvasGroup::set_ignoreParentGroups);
    type.Method("IsRaycastLocationValid", +[](CanvasGroup* g, Vector2 p, Camera* c) { return g->IsRaycastLocationValid(p, c); });
}

void CanvasGroup::set_alpha(float a) {
    // Clamped before the comparison, so setting 1.5 on a group already at 1 notifies nobody.
    a = a > 0 ? (a < 1 ? a : 1) : 0;
    if (a == alpha_) return;
    alpha_ = a;
    Changed();
}

void CanvasGroup::set_interactable(bool on) {
    if (on == interactable_) return;
    interactable_ = on;
    Changed();
}

void CanvasGroup::set_blocksRaycasts(bool on) {
    if (on == blocksRaycasts_) return;
    blocksRaycasts_ = on;
    Changed();
}

void CanvasGroup::set_ignoreParentGroups(bool on) {
    if (on == ignoreParentGroups_) return;
    ignoreParentGroups_ = on;
    Changed();
}

CanvasGroup::State CanvasGroup::Effective(const GameObject* obj) {
    State s;
    if (IsNull(obj)) return s;
    for (const Transform* t = obj->transform(); t; t = t->parent()) {
        // Acted on only after the whole object is scanned, so other groups beside the one that
        // ignores its parents still count. Example: alpha 0.5 here, 0.4 with ignoreParentGroups on
        // the parent and 0 above that give 0.2.
        bool stop = false;
        for (auto& c : t->gameObject()->components()) {
            auto* g = dynamic_cast<CanvasGroup*>(c.get());
            if (!g || g->IsDestroyed() || !g->enabled()) continue;
            s.alpha *= g->alpha_;
            s.interactable = s.interactable && g->interactable_;
            s.blocksRaycasts = s.blocksRaycasts && g->blocksRaycasts_;
            if (g->ignoreParentGroups_) stop = true;
        }
        if (stop) break;
    }
    return s;
}

void CanvasGroup::Changed() {
    GameObject* root = gameObject();
    // An inactive subtree gets no notice, but Effective still reads the new values when asked.
    if (IsNull(root) || !root->activeInHierarchy()) return;
    NotifyUIBehaviours(root, &UIBehaviour::OnCanvasGroupChanged);
}

}  // namespace engine
