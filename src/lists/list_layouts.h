// Light layouts for the Lua screens: a fixed number of items in centred rows (mirrored in the
// special layout), and a pooled, ordered item set whose container's layout group places them.
#pragma once

#include <vector>

#include "engine/component.h"
#include "engine/delegate.h"
#include "engine/delegate_type.h"
#include "engine/game_object.h"
#include "engine/math.h"
#include "engine/ui/listview/list_view_item.h"

namespace engine {
class RectTransform;
}

// Takes the item, then its index.
struct LayoutDelegate : engine::DelegateType<void(engine::GameObject*, int)> {
    using engine::DelegateType<void(engine::GameObject*, int)>::DelegateType;
};

// The rows of items both centred layouts share; `mirror` puts the first item of a row on the right.
class CentredRowsLayout : public engine::Component {
public:
    std::vector<int> m_VerticalNum;
    engine::Ref<engine::GameObject> m_Item;
    engine::Vector2 m_ItemSize{100, 100};
    engine::Vector2 m_Spacing;
    std::vector<engine::Ref<engine::GameObject>> m_ItemList;

    // Fails with an index error at or beyond the total of m_VerticalNum.
    engine::Vector3 GetItemPos(int index) const;
    void LoadEnoughItem(int num);
    void CreateItem(int num);
    void Refresh(int num) { CreateItem(num); }
    void OnDestroy() override;

protected:
    virtual bool Mirrored() const = 0;
    virtual const char* ItemName() const { return nullptr; }
    virtual void Render(int index, engine::GameObject* item) = 0;
    void Subscribe();
    Delegate<void()> disposeHandler_;

public:
    virtual void OnLuaDeleteDelegate() = 0;
};

class PlanetsLayout : public CentredRowsLayout {
public:
    Delegate<void(int, engine::GameObject*)> itemRenderer;
    void BindEvent(const Delegate<void(int, engine::GameObject*)>& renderer);
    void ClearItem();
    std::vector<engine::GameObject*> GetItemList() const;
    void OnLuaDeleteDelegate() override { itemRenderer = nullptr; }

protected:
    bool Mirrored() const override { return false; }
    const char* ItemName() const override { return "PlanetsGridItem"; }
    void Render(int index, engine::GameObject* item) override;
};

class SpecialLayout : public CentredRowsLayout {
public:
    LayoutDelegate loadEvent;
    void BindEvent(const LayoutDelegate& callback);
    void OnLuaDeleteDelegate() override { loadEvent = nullptr; }

protected:
    bool Mirrored() const override { return true; }
    void Render(int index, engine::GameObject* item) override;
};

class LayoutAutoPoolView : public engine::Component {
public:
    int count = 0;
    std::vector<engine::Ref<engine::listview::ListViewItem>> mItemList;
    Delegate<void(int, engine::GameObject*)> mOnGetItemByIndex;
    std::shared_ptr<engine::listview::ItemPool> mItemPool;
    engine::Ref<engine::GameObject> mItemTemplate;
    engine::Ref<engine::RectTransform> mContainerTrans;

    void InitView(const Delegate<void(int, engine::GameObject*)>& callback);
    void set_numitems(int n);
    // Fails with an argument-out-of-range error outside the items.
    engine::listview::ListViewItem* GetItemByIndex(int index) const;
    void RefreshAllShownItem();
    void RecycleAllItem();
    void OnLuaDeleteDelegate() { mOnGetItemByIndex = nullptr; }
    void OnDestroy() override;

    void InitItemPool();
    engine::listview::ListViewItem* NewViewItem();
    void RecycleItemTmp(engine::listview::ListViewItem* item);

private:
    Delegate<void()> disposeHandler_;
};
