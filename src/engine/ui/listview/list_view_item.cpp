/*
 * Registers the list item and its pool for scripts, and implements the pool. Init stocks inactive
 * clones of one template under one parent, and GetItem falls back to cloning when no recycled or
 * stocked item is left. An item is in one of the two lists only while it waits, so whoever takes
 * one has to give it back through RecycleItem. References in the lists can read null once their
 * item is destroyed, so code that uses a listed item checks it first.
 */
#include "engine/ui/listview/list_view_item.h"

#include "engine/log.h"
#include "engine/asset_hooks.h"
#include "engine/type_registry.h"
#include "engine/ui/rect_transform.h"

namespace engine::listview {

ENGINE_REGISTER_TYPE(ListViewItem, "ListViewItem") {
    type.Base<Component>()
        .Field("ItemPrefabName", &ListViewItem::ItemPrefabName)
        .Field("IsInitHandlerCalled", &ListViewItem::IsInitHandlerCalled)
        .Field("ItemIndex", &ListViewItem::ItemIndex)
        .Field("Row", &ListViewItem::Row)
        .Field("Column", &ListViewItem::Column)
        .Field("Padding", &ListViewItem::Padding)
        .Property("CachedRectTransform", &ListViewItem::CachedRectTransform);
}

ENGINE_REGISTER_TYPE(ItemPool, "ListItemPool") {
    type.Constructor<>()
        .Method("Init", &ItemPool::Init)
        .Method("GetItem", &ItemPool::GetItem)
        .Method("RecycleItem", &ItemPool::RecycleItem)
        .Method("ClearTmpRecycledItem", &ItemPool::ClearTmpRecycledItem)
        .Method("DestroyAllItem", &ItemPool::DestroyAllItem)
        .Property("prefab", &ItemPool::prefab)
        .Property("padding", &ItemPool::padding)
        .Property("startPosOffset", &ItemPool::startPosOffset);
}

RectTransform* ListViewItem::CachedRectTransform() const { return dynamic_cast<RectTransform*>(transform()); }

void ItemPool::Init(GameObject* prefab, float padding, float startPosOffset, int createCount, RectTransform* parent) {
    // A repeated Init drops the waiting instances of the earlier template, so the two never mix.
    DestroyAllItem();
    prefab_ = Ref<GameObject>(prefab);
    prefabName_ = prefab ? prefab->name() : std::string();
    padding_ = padding;
    startPosOffset_ = startPosOffset;
    parent_ = Ref<Transform>(parent);
    if (!prefab) {
        Debug::LogError("ItemPool: the item template is null");
        return;
    }
    for (int i = 0; i < createCount; ++i) {
        ListViewItem* item = Create();
        // A failed clone would most likely fail again, so the stock stays short and GetItem tries
        // later.
        if (!item) break;
        item->gameObject()->SetActive(false);
        pooled_.emplace_back(item);
    }
}

RectTransform* ItemPool::parent() const { return dynamic_cast<RectTransform*>(parent_.get()); }

ListViewItem* ItemPool::Create() {
    GameObject* prefab = prefab_.get();
    if (!prefab) {
        // The name was copied in Init, so the message can still tell which template was destroyed.
        Debug::LogError("ItemPool: the item template " + prefabName_ + " is gone");
        return nullptr;
    }
    GameObject* go = CloneSceneObject(prefab, parent_.get());
    if (!go) return nullptr;
    auto* item = go->GetComponent<ListViewItem>();
    // A template without the component still works: the clone gets one, the template is left
    // alone.
    if (!item) item = go->AddComponent<ListViewItem>();
    item->ItemPrefabName = prefabName_;
    item->Padding = padding_;
    return item;
}

ListViewItem* ItemPool::GetItem() {
    // The temporary list goes first because its items are still active, so reusing them in the
    // same pass avoids switching them off and on.
    for (auto* list : {&tmpRecycled_, &pooled_}) {
        while (!list->empty()) {
            ListViewItem* item = list->back().get();
            list->pop_back();
            if (!item) continue;  // destroyed while pooled
            item->gameObject()->SetActive(true);
            return item;
        }
    }
    ListViewItem* item = Create();
    if (item) item->gameObject()->SetActive(true);
    return item;
}

void ItemPool::RecycleItem(ListViewItem* item) {
    if (!item || item->IsDestroyed()) return;
    // An item recycled twice before the list is cleared must be stored once, or GetItem would hand
    // the same instance out for two indices.
    for (const auto& r : tmpRecycled_)
        if (r.get() == item) return;
    // Only the index is cleared here. IsInitHandlerCalled stays as it was, so a reused instance
    // does not look new to the script.
    item->ItemIndex = -1;
    tmpRecycled_.emplace_back(item);
}

void ItemPool::ClearTmpRecycledItem() {
    for (const auto& r : tmpRecycled_) {
        ListViewItem* item = r.get();
        // Destroyed items are skipped here and vanish with the clear below.
        if (!item) continue;
        item->gameObject()->SetActive(false);
        pooled_.push_back(r);
    }
    tmpRecycled_.clear();
}

// Reaches waiting items only; those handed out are in neither list and survive, so recycle them
// first if they should go too.
void ItemPool::DestroyAllItem() {
    for (auto* list : {&tmpRecycled_, &pooled_}) {
        for (const auto& r : *list)
            if (ListViewItem* item = r.get()) Object::Destroy(item->gameObject());
        list->clear();
    }
}

}  // namespace engine::listview
