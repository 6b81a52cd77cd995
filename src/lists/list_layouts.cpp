/*
 * Places script-driven UI items in two ways: as centred rows whose positions are computed here, or
 * through a pooled view that grows and shrinks to a requested count. In the row layouts,
 * CreateItem tops up the clones, positions each one and hands it to the subclass's Render, which
 * calls the bound callback. In the pooled view, InitView must come first because it builds the
 * pool, and setting numitems then takes or recycles items and runs the callback for each. Both
 * kinds register one handler for the Lua host's shutdown when they are bound, and remove it again
 * in OnDestroy.
 */
#include "lists/list_layouts.h"

#include <stdexcept>
#include <string>

#include "boot/lua_manager.h"
#include "engine/log.h"
#include "engine/reflection/object_template.h"
#include "engine/type_registry.h"
#include "engine/ui/rect_transform.h"

using engine::GameObject;
using engine::Ref;
using engine::listview::ItemPool;
using engine::listview::ListViewItem;

namespace {

// The package's views drop their script callbacks at the Lua host's shutdown like every other.
const bool kDisposeLinked = [] {
    // The constant exists so that this lambda runs during static initialisation, which sets the
    // hooks without any explicit setup call.
    engine::listview::ScriptDisposeLink::add = [](const Delegate<void()>& d) { LuaManager::AddLuaEvnDispose(d); };
    engine::listview::ScriptDisposeLink::remove = [](const Delegate<void()>& d) { LuaManager::RemoveLuaEvnDispose(d); };
    return true;
}();

// The handler is built once and kept by the component, because the later Contains and Remove calls
// need the same delegate that was added. It captures a Ref and not the raw pointer, so a shutdown
// call that comes after the component is gone finds null and does nothing.
template <class C>
void SubscribeOnce(C* self, Delegate<void()>& handler) {
    if (!handler) {
        Ref<C> ref(self);
        handler = Delegate<void()>([ref] {
            if (C* c = ref.get()) c->OnLuaDeleteDelegate();
        });
    }
    // Binding can happen many times; this check keeps the handler from being added twice.
    if (!LuaManager::OnLuaEvnDispose().Contains(handler)) LuaManager::AddLuaEvnDispose(handler);
}

}  // namespace

ENGINE_REGISTER_TYPE(LayoutDelegate, "LayoutDelegate") { engine::RegisterDelegateType(type); }

ENGINE_REGISTER_TYPE(CentredRowsLayout, "CentredRowsLayout") {
    using L = CentredRowsLayout;
    type.Base<engine::Component>()
        .Field("m_VerticalNum", &L::m_VerticalNum)
        .Field("m_Item", &L::m_Item)
        .Field("m_ItemSize", &L::m_ItemSize)
        .Field("m_Spacing", &L::m_Spacing)
        .Field("m_ItemList", &L::m_ItemList)
        .Method("GetItemPos", &L::GetItemPos)
        .Method("LoadEnoughItem", &L::LoadEnoughItem)
        .Method("CreateItem", &L::CreateItem)
        .Method("Refresh", &L::Refresh)
        .Method("OnLuaDeleteDelegate", &L::OnLuaDeleteDelegate);
}

ENGINE_REGISTER_TYPE(PlanetsLayout, "PlanetsLayout") {
    type.Base<CentredRowsLayout>()
        .Field("itemRenderer", &PlanetsLayout::itemRenderer)
        .Method("BindEvent", &PlanetsLayout::BindEvent)
        .Method("ClearItem", &PlanetsLayout::ClearItem)
        .Method("GetItemList", &PlanetsLayout::GetItemList);
}

ENGINE_REGISTER_TYPE(SpecialLayout, "SpecialLayout") {
    type.Base<CentredRowsLayout>()
        .Field("loadEvent", &SpecialLayout::loadEvent)
        .Method("BindEvent", &SpecialLayout::BindEvent);
}

// Reading numitems through this property gives 0 whatever was set; the number last applied is in
// count.
ENGINE_REGISTER_TYPE(LayoutAutoPoolView, "LayoutAutoPoolView") {
    using V = LayoutAutoPoolView;
    type.Base<engine::Component>()
        .Field("count", &V::count)
        .Field("mItemList", &V::mItemList)
        .Field("mOnGetItemByIndex", &V::mOnGetItemByIndex)
        .Field("mItemPool", &V::mItemPool)
        .Field("mItemTemplate", &V::mItemTemplate)
        .Field("mContainerTrans", &V::mContainerTrans)
        .Property("numitems", [](V*) { return 0; }, &V::set_numitems)
        .Method("InitView", &V::InitView)
        .Method("GetItemByIndex", &V::GetItemByIndex)
        .Method("RefreshAllShownItem", &V::RefreshAllShownItem)
        .Method("RecycleAllItem", &V::RecycleAllItem)
        .Method("OnLuaDeleteDelegate", &V::OnLuaDeleteDelegate);
}

// --- centred rows ------------------------------------------------------------------------------

engine::Vector3 CentredRowsLayout::GetItemPos(int index) const {
    // Walks the rows, adding up their sizes until the running sum covers the index, then centres
    // the grid on the origin. With rows {2, 3} and index 3, the second row is chosen with sum 5,
    // so k = 2, x = bx * (2 - 2) = 0 and y = by * (1.5 - 2) = -0.5 * by: the middle of the lower
    // row. An empty row holds no index but still takes up height.
    const int rows = static_cast<int>(m_VerticalNum.size());
    int sum = 0;
    for (int r = 0; r < rows; ++r) {
        const int n = m_VerticalNum[static_cast<size_t>(r)];
        sum += n;
        // Without the index >= 0 test a negative index would match the first row; with it, the
        // loop runs out and the throw below reports it.
        if (sum >= index + 1 && index >= 0) {
            const int k = sum - index;
            const float bx = m_ItemSize.x + m_Spacing.x, by = m_ItemSize.y + m_Spacing.y;
            const float x = bx * ((n + 1) / 2.0f - static_cast<float>(k));
            const float y = by * ((rows + 1) / 2.0f - static_cast<float>(r + 1));
            return {Mirrored() ? -x : x, y, 0};
        }
    }
    throw std::out_of_range("item index " + std::to_string(index) + " is beyond the rows' " + std::to_string(sum) + " items");
}

// Only grows the list, and complains about a missing template only when a clone is really needed.
void CentredRowsLayout::LoadEnoughItem(int num) {
    GameObject* tmpl = m_Item.get();
    while (static_cast<int>(m_ItemList.size()) < num) {
        if (!tmpl) {
            engine::Debug::LogError(name() + ": the layout has no item template");
            return;
        }
        GameObject* go = engine::TemplateInstantiator::Instantiate(tmpl, transform());
        // Stopping here matters: the list would not grow, so the loop would never end.
        if (!go) return;
        if (const char* n = ItemName()) go->set_name(n + std::to_string(m_ItemList.size()));
        go->SetActive(false);
        m_ItemList.emplace_back(go);
    }
}

// num must not exceed the sum of m_VerticalNum, since GetItemPos throws for an index beyond the
// rows.
void CentredRowsLayout::CreateItem(int num) {
    if (static_cast<int>(m_ItemList.size()) < num) LoadEnoughItem(num);
    // LoadEnoughItem may stop short, so the loop is limited to what the list really holds.
    const int have = std::min(num, static_cast<int>(m_ItemList.size()));
    for (int i = 0; i < have; ++i) {
        GameObject* go = m_ItemList[static_cast<size_t>(i)].get();
        // A destroyed item keeps its slot, so the others keep their index and position.
        if (!go) continue;
        go->SetActive(true);
        go->transform()->set_localPosition(GetItemPos(i));
        Render(i, go);
    }
}

void CentredRowsLayout::Subscribe() { SubscribeOnce(this, disposeHandler_); }

void CentredRowsLayout::OnDestroy() {
    OnLuaDeleteDelegate();
    if (disposeHandler_) LuaManager::RemoveLuaEvnDispose(disposeHandler_);
}

void PlanetsLayout::BindEvent(const Delegate<void(int, GameObject*)>& renderer) {
    Subscribe();
    itemRenderer = renderer;
}

void PlanetsLayout::Render(int index, GameObject* item) {
    // The local copy keeps the delegate alive while it runs, even if the callback rebinds
    // itemRenderer.
    if (auto call = itemRenderer) call(index, item);
}

void PlanetsLayout::ClearItem() {
    for (const auto& r : m_ItemList)
        if (GameObject* go = r.get()) engine::Object::Destroy(go);
    // With the list emptied, the next CreateItem clones again and numbering restarts at 0.
    m_ItemList.clear();
}

std::vector<GameObject*> PlanetsLayout::GetItemList() const {
    // Destroyed items are left out, so a position in the result can be lower than the item's
    // layout index.
    std::vector<GameObject*> out;
    for (const auto& r : m_ItemList)
        if (GameObject* go = r.get()) out.push_back(go);
    return out;
}

void SpecialLayout::BindEvent(const LayoutDelegate& callback) {
    loadEvent = callback;
    Subscribe();
}

void SpecialLayout::Render(int index, GameObject* item) {
    // The item comes first and the index second here, the reverse of the PlanetsLayout callback.
    if (auto call = loadEvent) call(item, index);
}

// --- LayoutAutoPoolView ------------------------------------------------------------------------

void LayoutAutoPoolView::InitView(const Delegate<void(int, GameObject*)>& callback) {
    // Has to be set before InitItemPool, which passes the container on to the pool.
    mContainerTrans = Ref<engine::RectTransform>(dynamic_cast<engine::RectTransform*>(transform()));
    InitItemPool();
    SubscribeOnce(this, disposeHandler_);
    mOnGetItemByIndex = callback;
}

void LayoutAutoPoolView::InitItemPool() {
    GameObject* tmpl = mItemTemplate.get();
    if (!tmpl) {
        engine::Debug::LogError("A item prefab is null ");
        return;
    }
    if (!dynamic_cast<engine::RectTransform*>(tmpl->transform())) {
        engine::Debug::LogError("RectTransform component is not found in the prefab " + tmpl->name());
        return;
    }
    // Added to the template itself, ahead of the pool's Init, because the pool deals in
    // ListViewItem objects.
    if (!tmpl->GetComponent<ListViewItem>()) tmpl->AddComponent<ListViewItem>();
    if (mItemPool) mItemPool->DestroyAllItem();
    mItemPool = std::make_shared<ItemPool>();
    mItemPool->Init(tmpl, 0, 0, 0, mContainerTrans.get());
}

ListViewItem* LayoutAutoPoolView::NewViewItem() {
    if (!mItemPool) {
        engine::Debug::LogError(name() + ": the item pool is not set up; InitView needs a valid template");
        return nullptr;
    }
    ListViewItem* item = mItemPool->GetItem();
    if (!item) return nullptr;
    auto* rt = item->CachedRectTransform();
    if (!rt) return item;
    // An item from the pool may carry an earlier placement, so parent, sibling order, scale,
    // position and rotation are all set afresh.
    rt->SetParent(mContainerTrans.get(), false);
    rt->SetAsLastSibling();
    rt->set_localScale({1, 1, 1});
    rt->set_anchoredPosition3D({0, 0, 0});
    rt->set_localRotation({});
    return item;
}

void LayoutAutoPoolView::RecycleItemTmp(ListViewItem* item) {
    // An item without a prefab name is left alone and also stays in mItemList.
    if (!item || item->ItemPrefabName.empty()) return;
    std::erase_if(mItemList, [item](const Ref<ListViewItem>& r) { return r.get() == item; });
    if (mItemPool) mItemPool->RecycleItem(item);
}

void LayoutAutoPoolView::RecycleAllItem() {
    // Runs backwards because RecycleItemTmp erases from mItemList; an erase then shifts only
    // entries already visited.
    for (size_t i = mItemList.size(); i-- > 0;) RecycleItemTmp(mItemList[i].get());
    if (mItemPool) mItemPool->ClearTmpRecycledItem();
}

void LayoutAutoPoolView::set_numitems(int n) {
    if (n <= 0) {
        if (n < 0) engine::Debug::LogError(name() + ": numitems cannot be negative (" + std::to_string(n) + ")");
        RecycleAllItem();
        count = 0;
        return;
    }
    // Items destroyed behind the pool's back are dropped first.
    std::erase_if(mItemList, [](const Ref<ListViewItem>& r) { return !r.get(); });
    const int current = static_cast<int>(mItemList.size());
    std::vector<ListViewItem*> ordered(static_cast<size_t>(n), nullptr);
    std::vector<ListViewItem*> added;
    // Going from the highest index down while moving each kept item to the front leaves the
    // siblings in index order. Growing from 3 to 5 creates items 4 and 3, then moves 2, 1 and 0
    // ahead of them; added holds 4, 3 and is therefore appended in reverse. Shrinking from 5 to 3
    // recycles 4 and 3 first, and those tail erases do not disturb the lower indices still to be
    // read.
    for (int i = std::max(n, current) - 1; i >= 0; --i) {
        if (i < n) {
            ListViewItem* item = i < current ? mItemList[static_cast<size_t>(i)].get() : NewViewItem();
            // If no item could be obtained, the slot in ordered stays null and the callback skips
            // that index.
            if (!item) continue;
            if (i >= current) added.push_back(item);
            item->transform()->SetAsFirstSibling();
            ordered[static_cast<size_t>(i)] = item;
        } else {
            RecycleItemTmp(mItemList[static_cast<size_t>(i)].get());
        }
    }
    // The new items join the list before the callback, so the callback can already look them up.
    for (auto it = added.rbegin(); it != added.rend(); ++it) mItemList.emplace_back(*it);
    if (mItemPool) mItemPool->ClearTmpRecycledItem();
    count = n;
    if (auto call = mOnGetItemByIndex)
        for (int i = 0; i < n; ++i)
            if (ListViewItem* item = ordered[static_cast<size_t>(i)]) call(i, item->gameObject());
}

ListViewItem* LayoutAutoPoolView::GetItemByIndex(int index) const {
    // A valid index can still give null when the item was destroyed after the last numitems
    // change.
    if (index < 0 || index >= static_cast<int>(mItemList.size()))
        throw std::out_of_range("index " + std::to_string(index) + " is outside the " + std::to_string(mItemList.size()) + " items");
    return mItemList[static_cast<size_t>(index)].get();
}

void LayoutAutoPoolView::RefreshAllShownItem() {
    auto call = mOnGetItemByIndex;
    if (!call) return;
    // The callback may change mItemList, so the loop walks a copy; holding Refs lets it skip items
    // destroyed along the way.
    std::vector<Ref<ListViewItem>> items = mItemList;
    for (size_t i = 0; i < items.size(); ++i)
        if (ListViewItem* item = items[i].get()) call(static_cast<int>(i), item->gameObject());
}

void LayoutAutoPoolView::OnDestroy() {
    OnLuaDeleteDelegate();
    // The handler is empty if InitView was never called, and then there is nothing to remove.
    if (disposeHandler_) LuaManager::RemoveLuaEvnDispose(disposeHandler_);
}
