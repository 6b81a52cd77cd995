// The virtualised scroll-list package's building blocks: the component on each list item, and the
// pool that hands out and takes back the instances of one item template.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/component.h"
#include "engine/delegate.h"
#include "engine/game_object.h"
#include "engine/object.h"

namespace engine {
class RectTransform;
}

namespace engine::listview {

class ListViewItem : public Component {
public:
    std::string ItemPrefabName;     // the template (and so the pool) the item came from
    bool IsInitHandlerCalled = false;  // the script's one-time set-up of this instance has run
    int ItemIndex = -1;
    int Row = -1, Column = -1;      // grid views only
    float Padding = 0;              // gap after the item along the scrolling axis

    RectTransform* CachedRectTransform() const;
};

// A pool of instances of one template. Recycling is two-step: a recycled item waits, still active,
// in a temporary list from which it is handed out first; finishing the recycling deactivates the
// waiting items and keeps them for later.
class ItemPool {
public:
    void Init(GameObject* prefab, float padding, float startPosOffset, int createCount, RectTransform* parent);
    // Null (with a console error) when the pool has no live template.
    ListViewItem* GetItem();
    void RecycleItem(ListViewItem* item);
    void ClearTmpRecycledItem();
    void DestroyAllItem();

    GameObject* prefab() const { return prefab_.get(); }
    const std::string& prefabName() const { return prefabName_; }
    float padding() const { return padding_; }
    float startPosOffset() const { return startPosOffset_; }
    RectTransform* parent() const;
    int pooledCount() const { return static_cast<int>(pooled_.size()); }
    int tmpRecycledCount() const { return static_cast<int>(tmpRecycled_.size()); }

private:
    ListViewItem* Create();

    Ref<GameObject> prefab_;
    std::string prefabName_;
    float padding_ = 0, startPosOffset_ = 0;
    Ref<Transform> parent_;
    std::vector<Ref<ListViewItem>> pooled_, tmpRecycled_;
};

// The shutdown event of the script host lives above the engine; the host installs these so the
// package's views can subscribe their callback drop to it.
struct ScriptDisposeLink {
    static inline std::function<void(const Delegate<void()>&)> add;
    static inline std::function<void(const Delegate<void()>&)> remove;
};

}  // namespace engine::listview
