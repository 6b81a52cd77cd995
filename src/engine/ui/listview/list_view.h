// The virtualised scroll-list package's views. A view sits on a scroll rect and creates objects only
// for the entries inside the viewport: it asks a getter for the item of each index that scrolls into
// view (the getter takes one from the template pools with NewListViewItem) and recycles the items
// that leave. The list view stacks items of their own sizes along one axis and can snap an item to
// a point of the viewport; the grid view places fixed-size cells in columns.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/delegate.h"
#include "engine/math.h"
#include "engine/ui/events/event_data.h"
#include "engine/ui/listview/list_view_item.h"
#include "engine/ui/ui_behaviour.h"

namespace engine {
class ScrollRect;
}

namespace engine::listview {

struct ItemPrefabConfData {
    Ref<GameObject> mItemPrefab;
    float mPadding = 0;
    int mInitCreateCount = 0;
    float mStartPosOffset = 0;
};

enum class ListItemArrangeType { TopToBottom = 0, LeftToRight = 1 };

// What both views share: the template pools and the script-dispose subscription.
class ListViewBase : public UIBehaviour {
public:
    std::vector<std::shared_ptr<ItemPrefabConfData>> mItemPrefabDataList;

    // An item from the pool of the template named `templateName`, under the content; null with a
    // console error when no template has that name.
    ListViewItem* NewListViewItem(const std::string& templateName);
    // Adds (or replaces) a template at run time.
    void AddItemPrefab(GameObject* prefab, float padding, int initCreateCount);
    ScrollRect* scrollRect() const;
    RectTransform* content() const;
    RectTransform* viewport() const;

    virtual void OnLuaDeleteDelegate() = 0;
    void OnDestroy() override;

protected:
    bool InitPools();
    void SubscribeDispose();
    ItemPool* PoolOf(const std::string& name);
    void Recycle(ListViewItem* item);
    void FinishRecycle();

    std::map<std::string, ItemPool> pools_;
    Delegate<void()> disposeHandler_;
    bool subscribed_ = false;
};

class ListView : public ListViewBase,
                 public IBeginDragHandler,
                 public IDragHandler,
                 public IEndDragHandler {
public:
    using ItemGetter = Delegate<ListViewItem*(ListView*, int)>;
    using SnapCallback = Delegate<void(ListView*, ListViewItem*)>;

    ListItemArrangeType mArrangeType = ListItemArrangeType::TopToBottom;
    bool mItemSnapEnable = false;
    Vector2 mItemSnapPivot{0.5f, 0.5f};
    Vector2 mViewPortSnapPivot{0.5f, 0.5f};
    float mSnapVecThreshold = 145;  // below this speed (units per second) snapping takes over
    float mSnapSpeed = 10;          // share of the remaining distance moved per second

    ItemGetter mOnGetItemByIndex;
    Delegate<void()> mOnBeginDragAction, mOnDragingAction, mOnEndDragAction;
    SnapCallback mOnSnapItemFinished, mOnSnapNearestChanged;

    // Subscribes the callback drop to the script shutdown, then stores the getter and shows the
    // first items. An index the getter gives no item for is a blank slot.
    void InitListView(int itemTotalCount, const ItemGetter& onGetItemByIndex);
    void SetListItemCount(int itemCount, bool resetPos = true);
    // Scrolls so that item `index` starts `offset` below (right of) the viewport's leading edge, as
    // far as the content allows.
    void MovePanelToItemIndex(int index, float offset);
    // Asks the getter again for every shown index.
    void RefreshAllShownItem();
    ListViewItem* GetShownItemByItemIndex(int index) const;
    int ItemTotalCount() const { return static_cast<int>(sizes_.size()); }
    // Blank slots are not counted.
    int ShownItemCount() const;
    // Index of the item nearest to the snap point, or -1. Blank slots (the getter gave nothing) are
    // never nearest.
    int CurSnapNearestItemIndex() const { return nearest_; }

    void BindEvent(const Delegate<void()>& beginDrag, const Delegate<void()>& dragging, const Delegate<void()>& endDrag);
    void BindOnSnap(const SnapCallback& finished, const SnapCallback& nearestChanged);
    void OnLuaDeleteDelegate() override;

    void OnBeginDrag(PointerEventData& eventData) override;
    void OnDrag(PointerEventData& eventData) override;
    void OnEndDrag(PointerEventData& eventData) override;
    void LateUpdate() override;

    // The shown range follows the content's position (runs every late frame step too).
    void UpdateListView();

private:
    bool vertical() const { return mArrangeType == ListItemArrangeType::TopToBottom; }
    float ScrollOffset() const;
    void SetScrollOffset(float s);
    float ViewportExtent() const;
    float ItemExtent(ListViewItem* item) const;
    void Relayout();
    void RecycleAllShown();
    void UpdateSnap();

    std::vector<float> sizes_;    // extent of each item along the axis, padding included
    std::vector<float> offsets_;  // start of each item, one extra entry for the end
    bool layoutDirty_ = true;
    std::vector<Ref<ListViewItem>> shown_;  // in index order, contiguous
    int firstShown_ = 0;
    bool updating_ = false, updateAgain_ = false;
    bool dragging_ = false;
    int nearest_ = -1;
    bool snapping_ = false, snapDone_ = false;
    bool snapMoved_ = false;  // a drag ended or the snap glided since the last finish
};

class GridView : public ListViewBase {
public:
    using ItemGetter = Delegate<ListViewItem*(GridView*, int, int, int)>;

    Vector2 mItemSize{100, 100};
    Vector2 mItemPadding;    // gap between cells
    RectOffset mPadding;     // margin inside the content
    int mFixedColumnCount = 1;
    ItemGetter mOnGetItemByRowColumn;

    void InitGridView(int itemTotalCount, const ItemGetter& onGetItemByRowColumn);
    void SetListItemCount(int itemCount, bool resetPos = true);
    void RefreshAllShownItem();
    ListViewItem* GetShownItemByItemIndex(int index) const;
    ListViewItem* GetShownItemByRowColumn(int row, int column) const;
    int ItemTotalCount() const { return count_; }
    void OnLuaDeleteDelegate() override;
    void LateUpdate() override;
    void UpdateGridView();

private:
    int Columns() const { return mFixedColumnCount < 1 ? 1 : mFixedColumnCount; }
    void RecycleAllShown();

    int count_ = 0;
    std::map<int, Ref<ListViewItem>> shown_;
    bool updating_ = false, updateAgain_ = false;
};

}  // namespace engine::listview
