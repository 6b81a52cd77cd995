/*
 * Calls one hook on the awake UI components of an active object, or of its whole active subtree,
 * first collecting references to them and then calling, so that hooks may change the tree.
 */
#include "engine/ui/ui_behaviour.h"

#include <vector>

#include "engine/game_object.h"
#include "engine/player.h"
#include "engine/type_registry.h"

namespace engine {

ENGINE_REGISTER_TYPE(UIBehaviour, "UIBehaviour") {
    type.Base<Component>().Method("IsActive", &UIBehaviour::IsActive);
}

void NotifyUIBehaviours(GameObject* root, void (UIBehaviour::*hook)(), bool subtree) {
    if (IsNull(root) || !root->activeInHierarchy()) return;
    // Breadth first, without recursion (trees may be deep); all found before any is called.
    std::vector<Ref<UIBehaviour>> hooks;
    // Walked by index because push_back may reallocate the queue and invalidate iterators.
    std::vector<GameObject*> queue{root};
    for (std::size_t next = 0; next < queue.size(); ++next) {
        GameObject* g = queue[next];
        // An inactive object is skipped before its children are queued, which leaves out its whole
        // branch.
        if (!g->activeInHierarchy()) continue;
        for (auto& c : g->components())
            if (auto* b = dynamic_cast<UIBehaviour*>(c.get()); b && !b->IsDestroyed() && b->awoken()) hooks.emplace_back(b);
        if (!subtree) break;
        Transform* t = g->transform();
        for (int i = 0, n = t->childCount(); i < n; ++i) queue.push_back(t->GetChild(i)->gameObject());
    }
    for (auto& h : hooks)
        Player::Guarded([&] {
            // Looked up again at the call, as an earlier hook may have destroyed this component.
            if (UIBehaviour* b = h.get()) (b->*hook)();
        });
}

}  // namespace engine
