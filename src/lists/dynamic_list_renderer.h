// The virtualised grid the Lua screens fill: one rectangle per cell, a pool just large enough for
// the visible window plus a line, and free items bound to the cells that scroll into view, each
// handed to the script's renderer to fill.
#pragma once

#include <any>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/component.h"
#include "engine/delegate.h"
#include "engine/game_object.h"
#include "engine/math.h"
#include "engine/routine.h"

namespace engine {
class RectTransform;
class ScrollRect;
}  // namespace engine

class IDynamicItem;
class DynamicListRenderer;

enum class AutoSizeType { No = 0, AutoLayour = 1 };
enum class LayoutFlowType { FlowVertical = 0, FlowHorizontal = 1 };

// One cell of the list, in list space (x right, y down from the content's top-left).
class DynamicRect {
public:
    DynamicRect() = default;
    DynamicRect(float x, float y, float width, float height, int index) : Index(index), mRect{x, y, width, height} {}

    int Index = -1;
    engine::Rect mRect;
    engine::Ref<IDynamicItem> item;

    std::string ToString() const;
    // Strict: rectangles that only touch do not overlap.
    bool Overlaps(const engine::Rect& r) const;
};

class IDynamicItem : public engine::Component {
public:
    engine::Ref<DynamicListRenderer> dynamicList;
    std::shared_ptr<DynamicRect> mDRect;
    std::any mData;

    const std::shared_ptr<DynamicRect>& DRect() const { return mDRect; }
    // Releases the previous cell, binds the new one, and shows the object exactly while bound.
    void set_DRect(const std::shared_ptr<DynamicRect>& rect);
    int Index() const { return mDRect ? mDRect->Index : -1; }
    void SetData(const std::any& data) { mData = data; }
    const std::any& GetData() const { return mData; }
    template <class T>
    T GetData() const {
        return std::any_cast<T>(mData);
    }
    virtual void OnRenderer();
    void OnClickItem();

private:
    engine::Ref<IDynamicItem> self_;  // made on the first binding; later bindings copy it
};

class DynamicListRenderer : public engine::Component {
public:
    using ItemCallback = Delegate<void(int, engine::GameObject*)>;

    ItemCallback itemRenderer;
    ItemCallback onClickItem;
    engine::Ref<engine::GameObject> itemTemplate;
    engine::Ref<engine::GameObject> _itemTemplate;
    engine::RectOffset padding;
    engine::Vector2 cellSize{100, 100};
    engine::Vector2 cellSpacing;
    AutoSizeType autoSizeType = AutoSizeType::No;
    engine::Vector2 OptimizedSize, MinSize, MaxSize;
    LayoutFlowType layoutType = LayoutFlowType::FlowVertical;
    int columnCount = 1;
    int _numItems = 0;
    engine::RoutineHandle _tweenMove;
    std::optional<std::vector<std::any>> mDataProviders;
    engine::Ref<engine::ScrollRect> mScrollRect;
    engine::Ref<engine::RectTransform> content;
    int mRendererCount = 0;
    engine::Rect mRectMask;
    std::vector<std::shared_ptr<DynamicRect>> itemsRect;
    // The indices of the cells (in `itemsRect`) overlapping the window at the last render, in order.
    std::vector<int> inOverlaps;
    std::vector<engine::Ref<IDynamicItem>> mList_items;
    std::vector<engine::Ref<IDynamicItem>> reserveItems;
    bool mHasInited = false;

    void BindEvent(const ItemCallback& renderer, const ItemCallback& click);
    int numItems() const { return _numItems; }
    void set_numItems(int n);
    void SetDataProvider(const std::vector<std::any>& list);
    std::optional<std::vector<std::any>> GetDataProvider() const { return mDataProviders; }
    void RefreshAll();
    void UpdateRender();
    // Fails with "Locate Index Error " + index outside the cells.
    void ScrollToView(int index, float animTime);
    void ScrollToTop();
    IDynamicItem* TryFindItem(int index) const;
    void ClearItem();
    void InitRendererList();
    void LoadItem(int count);
    engine::Vector2 CellSize() const;
    void set_CellSize(engine::Vector2 v) { cellSize = v; }
    float GetBlockSizeX() const { return CellSize().x + cellSpacing.x; }
    float GetBlockSizeY() const { return CellSize().y + cellSpacing.y; }
    void OnLuaDeleteDelegate();
    IDynamicItem* GetNullDynmicItem() const;
    IDynamicItem* GetDynmicItem(const DynamicRect& rect) const;
    std::vector<IDynamicItem*> GetItemList() const;
    // Pool item `index` (creation order), or null.
    IDynamicItem* GetItemByIndex(int index) const;

    void Awake() override {}
    void OnDestroy() override;

private:
    int Columns() const { return columnCount < 1 ? 1 : columnCount; }
    engine::RectTransform* Viewport() const;
    bool Horizontal() const { return layoutType == LayoutFlowType::FlowHorizontal; }
    void CollectOverlaps();
    bool InOverlaps(int index) const;
    void RunPending();
    engine::Routine TweenMoveToPos(engine::Vector2 start, engine::Vector2 target, float time);

    Delegate<void()> disposeHandler_;
    Delegate<void(engine::Vector2)> valueListener_;
    // The cells a pass binds (indices in `itemsRect`, which only changes outside a pass); reused so
    // a scroll step allocates nothing.
    std::vector<int> passCells_;
    bool rendering_ = false;
    bool pendingRefresh_ = false, pendingClear_ = false, pendingUpdate_ = false;
};
