/*
 * Shows a scrolling grid of equal cells while holding items only for the rows that touch the
 * viewport. Each update derives the visible index range from the content's scroll position,
 * recycles the items outside it, asks the getter for the missing ones and places them by row and
 * column. Setting the count or refreshing drops all shown items first, whereas the per-frame
 * update keeps those still in range. An update requested while one is running only flags another
 * pass.
 */
#include <algorithm>
#include <cmath>
#include <exception>

#include "engine/log.h"
#include "engine/ui/listview/list_view.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/scroll_rect.h"

namespace engine::listview {

void GridView::InitGridView(int itemTotalCount, const ItemGetter& onGetItemByRowColumn) {
    if (!InitPools()) return;
    SubscribeDispose();
    mOnGetItemByRowColumn = onGetItemByRowColumn;
    SetListItemCount(itemTotalCount, true);
}

void GridView::OnLuaDeleteDelegate() { mOnGetItemByRowColumn = nullptr; }

void GridView::RecycleAllShown() {
    for (const auto& [i, r] : shown_) Recycle(r.get());
    shown_.clear();
}

void GridView::SetListItemCount(int itemCount, bool resetPos) {
    if (itemCount < 0) {
        Debug::LogError(name() + ": SetListItemCount got a negative count " + std::to_string(itemCount));
        itemCount = 0;
    }
    count_ = itemCount;
    if (resetPos) {
        if (RectTransform* c = content()) c->set_anchoredPosition({c->anchoredPosition().x, 0});
        if (ScrollRect* s = scrollRect()) s->StopMovement();
    }
    RefreshAllShownItem();
}

void GridView::RefreshAllShownItem() {
    RecycleAllShown();
    UpdateGridView();
}

void GridView::LateUpdate() { UpdateGridView(); }

void GridView::UpdateGridView() {
    if (updating_) {
        updateAgain_ = true;
        return;
    }
    RectTransform* c = content();
    RectTransform* v = viewport();
    if (!c || !v) return;
    const float blockY = mItemSize.y + mItemPadding.y;
    const float blockX = mItemSize.x + mItemPadding.x;
    // The negated test also rejects NaN; blockY is a divisor below, so it must be above 0.
    if (!(blockY > 0) || !std::isfinite(blockY) || !std::isfinite(blockX)) {
        Debug::LogError(name() + ": the grid cell height plus spacing must be above 0");
        return;
    }
    auto keep = shared_from_this();
    updating_ = true;
    // A second pass runs only when something asked for an update during the first; a request made
    // during the second waits for a later update.
    for (int pass = 0; pass < 2 && !IsDestroyed(); ++pass) {
        updateAgain_ = false;
        const int cols = Columns();
        // Rounds up: 7 items in 3 columns take 3 rows. The gap follows every row but the last, so
        // the height takes one mItemPadding.y off again.
        const int rows = (count_ + cols - 1) / cols;
        const float height = rows > 0 ? mPadding.vertical() + rows * blockY - mItemPadding.y : mPadding.vertical();
        c->SetSizeWithCurrentAnchors(RectTransform::Axis::Vertical, std::max(0.0f, height));
        float s = c->anchoredPosition().y;
        if (!std::isfinite(s)) s = 0;
        const float view = v->rect().height;
        // With rows 110 apart, top padding 10, offset 230 and a view of 300, the first row is
        // floor(220 / 110) = 2 and the last is ceil(520 / 110) - 1 = 4.
        int firstRow = static_cast<int>(std::floor((s - mPadding.top) / blockY));
        int lastRow = static_cast<int>(std::ceil((s + view - mPadding.top) / blockY)) - 1;
        firstRow = std::max(firstRow, 0);
        lastRow = std::min(lastRow, rows - 1);
        const int first = firstRow * cols;
        const int last = std::min(count_ - 1, (lastRow + 1) * cols - 1);
        for (auto it = shown_.begin(); it != shown_.end();) {
            ListViewItem* item = it->second.get();
            if (!item || it->first < first || it->first > last || item->ItemIndex != it->first) {
                Recycle(item);
                it = shown_.erase(it);
            } else {
                ++it;
            }
        }
        for (int i = first; i <= last && !updateAgain_ && !IsDestroyed(); ++i) {
            if (shown_.count(i)) continue;
            const int row = i / cols, col = i % cols;
            ListViewItem* item = nullptr;
            if (mOnGetItemByRowColumn) {
                try {
                    item = mOnGetItemByRowColumn(this, i, row, col);
                } catch (const std::exception& e) {
                    Debug::LogError(name() + ": the item getter failed for index " + std::to_string(i) + ": " + e.what());
                }
            }
            // An index left without an item is not entered in shown_, so the next update asks for
            // it again.
            if (!item || item->IsDestroyed()) continue;
            item->ItemIndex = i;
            item->Row = row;
            item->Column = col;
            if (item->transform()->parent() != c) item->transform()->SetParent(c, false);
            if (RectTransform* rt = item->CachedRectTransform())
                rt->set_anchoredPosition({mPadding.left + col * blockX, -(mPadding.top + row * blockY)});
            shown_[i] = Ref<ListViewItem>(item);
        }
        FinishRecycle();
        if (!updateAgain_) break;
        // The shown items were fetched before the nested request, so all go back and the getter is
        // asked for them anew.
        RecycleAllShown();
    }
    updating_ = false;
}

ListViewItem* GridView::GetShownItemByItemIndex(int index) const {
    auto it = shown_.find(index);
    return it == shown_.end() ? nullptr : it->second.get();
}

// Without the column check, column 3 of row 0 in a three-column grid would find index 3, which is
// row 1, column 0.
ListViewItem* GridView::GetShownItemByRowColumn(int row, int column) const {
    if (row < 0 || column < 0 || column >= Columns()) return nullptr;
    return GetShownItemByItemIndex(row * Columns() + column);
}

}  // namespace engine::listview
