/*
 * Shows a scrolling row or column of items with differing extents, holding items only for the
 * indexes inside the viewport, and can settle the scroll on the nearest item. sizes_ keeps one
 * extent per index, guessed until the item is shown, and offsets_ holds their running sums. Each
 * update turns the scroll position into an index range through offsets_, recycles and fetches
 * items, measures them and repeats when an extent changed. Snapping runs after it each frame and
 * reads the same arrays. The base class supplies the named item pools and the script disposal
 * hook, which the grid shares.
 */
#include "engine/ui/listview/list_view.h"

#include <algorithm>
#include <cmath>
#include <exception>

#include "engine/log.h"
#include "engine/player.h"
#include "engine/type_registry.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/scroll_rect.h"

namespace engine::listview {

ENGINE_REGISTER_ENUM(ListItemArrangeType, "ListItemArrangeType") {
    type.Value("TopToBottom", ListItemArrangeType::TopToBottom).Value("LeftToRight", ListItemArrangeType::LeftToRight);
}

ENGINE_REGISTER_TYPE(ItemPrefabConfData, "ItemPrefabConfData") {
    type.Constructor<>()
        .Field("mItemPrefab", &ItemPrefabConfData::mItemPrefab)
        .Field("mPadding", &ItemPrefabConfData::mPadding)
        .Field("mInitCreateCount", &ItemPrefabConfData::mInitCreateCount)
        .Field("mStartPosOffset", &ItemPrefabConfData::mStartPosOffset);
}

ENGINE_REGISTER_TYPE(ListViewBase, "ListViewBase") {
    type.Base<UIBehaviour>()
        .Field("mItemPrefabDataList", &ListViewBase::mItemPrefabDataList)
        .Method("NewListViewItem", &ListViewBase::NewListViewItem)
        .Method("AddItemPrefab", &ListViewBase::AddItemPrefab)
        .Method("OnLuaDeleteDelegate", &ListViewBase::OnLuaDeleteDelegate);
}

// A member pointer carries no default arguments, so the one-argument SetListItemCount is
// registered through a lambda that lets the default for resetPos apply.
ENGINE_REGISTER_TYPE(ListView, "ListView") {
    using L = ListView;
    type.Base<ListViewBase>()
        .Field("mArrangeType", &L::mArrangeType)
        .Field("mItemSnapEnable", &L::mItemSnapEnable)
        .Field("mItemSnapPivot", &L::mItemSnapPivot)
        .Field("mViewPortSnapPivot", &L::mViewPortSnapPivot)
        .Field("mSnapVecThreshold", &L::mSnapVecThreshold)
        .Field("mSnapSpeed", &L::mSnapSpeed)
        .Method("InitListView", &L::InitListView)
        .Method("SetListItemCount", [](L* l, int count) { l->SetListItemCount(count); })
        .Method("SetListItemCount", &L::SetListItemCount)
        .Method("MovePanelToItemIndex", &L::MovePanelToItemIndex)
        .Method("RefreshAllShownItem", &L::RefreshAllShownItem)
        .Method("GetShownItemByItemIndex", &L::GetShownItemByItemIndex)
        .Method("BindEvent", &L::BindEvent)
        .Method("BindOnSnap", &L::BindOnSnap)
        .Property("ItemTotalCount", &L::ItemTotalCount)
        .Property("ShownItemCount", &L::ShownItemCount)
        .Property("CurSnapNearestItemIndex", &L::CurSnapNearestItemIndex);
}

ENGINE_REGISTER_TYPE(GridView, "GridView") {
    using G = GridView;
    type.Base<ListViewBase>()
        .Field("mItemSize", &G::mItemSize)
        .Field("mItemPadding", &G::mItemPadding)
        .Field("mPadding", &G::mPadding)
        .Field("mFixedColumnCount", &G::mFixedColumnCount)
        .Method("InitGridView", &G::InitGridView)
        .Method("SetListItemCount", [](G* g, int count) { g->SetListItemCount(count); })
        .Method("SetListItemCount", &G::SetListItemCount)
        .Method("RefreshAllShownItem", &G::RefreshAllShownItem)
        .Method("GetShownItemByItemIndex", &G::GetShownItemByItemIndex)
        .Method("GetShownItemByRowColumn", &G::GetShownItemByRowColumn)
        .Property("ItemTotalCount", &G::ItemTotalCount);
}

// --- ListViewBase ------------------------------------------------------------------------------

ScrollRect* ListViewBase::scrollRect() const { return GetComponent<ScrollRect>(); }

RectTransform* ListViewBase::content() const {
    ScrollRect* s = scrollRect();
    return s ? s->content() : nullptr;
}

RectTransform* ListViewBase::viewport() const {
    ScrollRect* s = scrollRect();
    return s ? s->viewRect() : nullptr;
}

// Makes one pool per template, keyed by the template's name; of two with the same name the first
// is used. Existing pools are left alone, so repeated calls only add what is missing. A null
// template is logged and skipped, while a missing content fails the call, since each pool is
// handed it.
bool ListViewBase::InitPools() {
    RectTransform* c = content();
    if (!c) {
        Debug::LogError(name() + ": the list view needs a scroll rect with a content");
        return false;
    }
    for (const auto& conf : mItemPrefabDataList) {
        if (!conf || !conf->mItemPrefab) {
            Debug::LogError(name() + ": an item template of the list view is null");
            continue;
        }
        const std::string& n = conf->mItemPrefab->name();
        if (pools_.count(n)) continue;
        // The templates themselves stay hidden; their instances are what the list shows.
        conf->mItemPrefab->SetActive(false);
        pools_[n].Init(conf->mItemPrefab.get(), conf->mPadding, conf->mStartPosOffset, conf->mInitCreateCount, c);
    }
    return true;
}

void ListViewBase::AddItemPrefab(GameObject* prefab, float padding, int initCreateCount) {
    if (!prefab) {
        Debug::LogError(name() + ": AddItemPrefab was given no template");
        return;
    }
    auto conf = std::make_shared<ItemPrefabConfData>();
    conf->mItemPrefab = Ref<GameObject>(prefab);
    conf->mPadding = padding;
    conf->mInitCreateCount = initCreateCount;
    mItemPrefabDataList.push_back(conf);
    pools_.erase(prefab->name());
    if (content()) InitPools();
}

ItemPool* ListViewBase::PoolOf(const std::string& name) {
    auto it = pools_.find(name);
    return it == pools_.end() ? nullptr : &it->second;
}

ListViewItem* ListViewBase::NewListViewItem(const std::string& templateName) {
    if (pools_.empty()) InitPools();
    ItemPool* pool = PoolOf(templateName);
    if (!pool) {
        Debug::LogError(name() + ": no item template is named " + templateName);
        return nullptr;
    }
    ListViewItem* item = pool->GetItem();
    if (!item) return nullptr;
    if (RectTransform* c = content(); c && item->transform()->parent() != c) item->transform()->SetParent(c, false);
    return item;
}

// The pool is found by the template name stored on the item. Null is accepted, because callers
// pass blank slots straight through.
void ListViewBase::Recycle(ListViewItem* item) {
    if (!item) return;
    if (ItemPool* pool = PoolOf(item->ItemPrefabName))
        pool->RecycleItem(item);
    else
        Object::Destroy(item->gameObject());  // an item from no pool of this view
}

void ListViewBase::FinishRecycle() {
    for (auto& [n, pool] : pools_) pool.ClearTmpRecycledItem();
}

// Repeated initialisation subscribes once. The handler is stored because OnDestroy must hand the
// same delegate to remove.
void ListViewBase::SubscribeDispose() {
    if (subscribed_ || !ScriptDisposeLink::add) return;
    Ref<ListViewBase> self(this);
    disposeHandler_ = Delegate<void()>([self] {
        if (ListViewBase* v = self.get()) v->OnLuaDeleteDelegate();
    });
    ScriptDisposeLink::add(disposeHandler_);
    subscribed_ = true;
}

void ListViewBase::OnDestroy() {
    OnLuaDeleteDelegate();
    if (subscribed_ && ScriptDisposeLink::remove) ScriptDisposeLink::remove(disposeHandler_);
    subscribed_ = false;
}

// --- ListView ----------------------------------------------------------------------------------

namespace {
bool Finite(float v) { return std::isfinite(v); }
}  // namespace

void ListView::InitListView(int itemTotalCount, const ItemGetter& onGetItemByIndex) {
    if (!InitPools()) return;
    SubscribeDispose();
    mOnGetItemByIndex = onGetItemByIndex;
    SetListItemCount(itemTotalCount, true);
}

float ListView::ViewportExtent() const {
    RectTransform* v = viewport();
    if (!v) return 0;
    const float e = vertical() ? v->rect().height : v->rect().width;
    return Finite(e) && e > 0 ? e : 0;
}

// Measured from the start of the list and growing towards its end: a vertical list reads it from
// y, a horizontal one negates x, so a content x of -250 gives 250. SetScrollOffset applies the
// same signs in reverse.
float ListView::ScrollOffset() const {
    RectTransform* c = content();
    if (!c) return 0;
    const float s = vertical() ? c->anchoredPosition().y : -c->anchoredPosition().x;
    return Finite(s) ? s : 0;
}

void ListView::SetScrollOffset(float s) {
    RectTransform* c = content();
    if (!c || !Finite(s)) return;
    Vector2 p = c->anchoredPosition();
    if (vertical())
        p.y = s;
    else
        p.x = -s;
    c->set_anchoredPosition(p);
}

// The item's padding counts as part of its extent, which is how the gap between items arises;
// UpdateSnap takes it off again.
float ListView::ItemExtent(ListViewItem* item) const {
    RectTransform* r = item ? item->CachedRectTransform() : nullptr;
    float e = r ? (vertical() ? r->rect().height : r->rect().width) : 0;
    if (!Finite(e) || e < 0) e = 0;
    const float pad = Finite(item->Padding) ? item->Padding : 0;
    return std::max(0.0f, e + pad);
}

// offsets_ gets one entry more than sizes_, so item i spans offsets_[i] to offsets_[i + 1] and the
// last entry is the content's extent. With a start of 10 and sizes 50 and 80 it becomes 10, 60,
// 140. Code that changes sizes_ must set layoutDirty_, or the old positions stay.
void ListView::Relayout() {
    if (!layoutDirty_) return;
    layoutDirty_ = false;
    offsets_.assign(sizes_.size() + 1, 0);
    float start = 0;
    if (!mItemPrefabDataList.empty() && mItemPrefabDataList[0] && Finite(mItemPrefabDataList[0]->mStartPosOffset))
        start = mItemPrefabDataList[0]->mStartPosOffset;
    offsets_[0] = start;
    for (size_t i = 0; i < sizes_.size(); ++i) offsets_[i + 1] = offsets_[i] + sizes_[i];
    if (RectTransform* c = content())
        c->SetSizeWithCurrentAnchors(vertical() ? RectTransform::Axis::Vertical : RectTransform::Axis::Horizontal,
                                     offsets_.back());
}

void ListView::SetListItemCount(int itemCount, bool resetPos) {
    if (itemCount < 0) {
        Debug::LogError(name() + ": SetListItemCount got a negative count " + std::to_string(itemCount));
        itemCount = 0;
    }
    // A new item's extent is the first template's until it has been shown once.
    float guess = 100;
    // A first template 120 tall with padding 8 gives 128 in a vertical list; without a first
    // template the guess stays 100.
    if (!mItemPrefabDataList.empty() && mItemPrefabDataList[0] && mItemPrefabDataList[0]->mItemPrefab) {
        auto* r = dynamic_cast<RectTransform*>(mItemPrefabDataList[0]->mItemPrefab->transform());
        const float e = r ? (vertical() ? r->rect().height : r->rect().width) : 0;
        guess = std::max(0.0f, (Finite(e) ? e : 0) + (Finite(mItemPrefabDataList[0]->mPadding) ? mItemPrefabDataList[0]->mPadding : 0));
    }
    // Growing or shrinking keeps the extents already known for the remaining indexes; only new
    // entries get the guess.
    sizes_.resize(static_cast<size_t>(itemCount), guess);
    layoutDirty_ = true;
    if (resetPos) {
        SetScrollOffset(0);
        if (ScrollRect* s = scrollRect()) s->StopMovement();
    }
    snapDone_ = false;
    RefreshAllShownItem();
}

void ListView::RecycleAllShown() {
    for (const auto& r : shown_) Recycle(r.get());
    shown_.clear();
}

// Gives up the shown items so that the getter is asked again for the visible indexes;
// UpdateListView alone would keep the items in range. Inside a running update it only recycles and
// flags another pass.
void ListView::RefreshAllShownItem() {
    if (updating_) {
        updateAgain_ = true;
        RecycleAllShown();
        return;
    }
    RecycleAllShown();
    UpdateListView();
}

// Passes repeat because measuring an item can change which indexes fit. With guesses of 100, real
// extents of 50 and a view of 400, they show 4, 6, 7 and then 8 items. The cap of four ends a
// layout that does not settle, and the next frame's update carries on from there.
void ListView::UpdateListView() {
    if (updating_) {
        updateAgain_ = true;
        return;
    }
    // Kept through the pass: a script getter may destroy the view.
    auto keep = shared_from_this();
    updating_ = true;
    for (int pass = 0; pass < 4 && !IsDestroyed(); ++pass) {
        updateAgain_ = false;
        Relayout();
        const int count = static_cast<int>(sizes_.size());
        const float view = ViewportExtent();
        float s = ScrollOffset();
        // The first index whose item ends past the window's start; the last that starts before its end.
        auto firstIt = std::upper_bound(offsets_.begin() + 1, offsets_.end(), s);
        // With offsets 0, 100, 200, 300, a scroll of 150 and a view of 100, the search above stops
        // at 200, giving first = 1, and the one below finds no start at or past 250, giving last =
        // 2. An item that only touches an edge of the window is left out.
        int first = static_cast<int>(firstIt - offsets_.begin()) - 1;
        auto endIt = std::lower_bound(offsets_.begin(), offsets_.end() - 1, s + view);
        int last = static_cast<int>(endIt - offsets_.begin()) - 1;
        if (count == 0 || view <= 0) last = first - 1;
        first = std::clamp(first, 0, std::max(0, count));
        last = std::min(last, count - 1);
        // Keep the items still inside; recycle the others.
        std::vector<Ref<ListViewItem>> keep(static_cast<size_t>(std::max(0, last - first + 1)));
        for (size_t k = 0; k < shown_.size(); ++k) {
            ListViewItem* item = shown_[k].get();
            const int index = firstShown_ + static_cast<int>(k);
            if (item && index >= first && index <= last && item->ItemIndex == index)
                keep[static_cast<size_t>(index - first)] = shown_[k];
            else
                Recycle(item);
        }
        shown_.clear();
        firstShown_ = first;
        bool resized = false;
        // Stops as soon as a nested call asks for another pass, since the range being walked may
        // no longer be right.
        for (int i = first; i <= last && !updateAgain_ && !IsDestroyed(); ++i) {
            Ref<ListViewItem>& slot = keep[static_cast<size_t>(i - first)];
            if (!slot.get()) {
                ListViewItem* item = nullptr;
                if (mOnGetItemByIndex) {
                    try {
                        item = mOnGetItemByIndex(this, i);
                    } catch (const std::exception& e) {
                        Debug::LogError(name() + ": the item getter failed for index " + std::to_string(i) + ": " + e.what());
                    }
                }
                // An index the getter gives nothing for stays a blank slot of its last extent.
                if (item && !item->IsDestroyed()) {
                    item->ItemIndex = i;
                    slot = Ref<ListViewItem>(item);
                }
            }
            ListViewItem* item = slot.get();
            if (!item) {
                // The empty slot keeps shown_ in step with the indexes: entry k belongs to
                // firstShown_ + k. The getter is asked for this index again on the next update.
                shown_.push_back(slot);
                continue;
            }
            if (RectTransform* c = content(); c && item->transform()->parent() != c) item->transform()->SetParent(c, false);
            const float e = ItemExtent(item);
            if (e != sizes_[static_cast<size_t>(i)]) {
                // Only the size is noted here; offsets_ is brought up to date by the Relayout
                // after the loop, before the items are placed.
                sizes_[static_cast<size_t>(i)] = e;
                layoutDirty_ = resized = true;
            }
            shown_.push_back(slot);
        }
        // Items the getter did not reach (or a re-entrant change dropped) go back to their pools.
        for (const auto& r : keep) {
            if (!r.get()) continue;
            bool used = false;
            for (const auto& s2 : shown_) used = used || s2.get() == r.get();
            if (!used) Recycle(r.get());
        }
        if (IsDestroyed()) break;
        Relayout();
        for (const auto& r : shown_) {
            ListViewItem* item = r.get();
            RectTransform* rt = item ? item->CachedRectTransform() : nullptr;
            if (!rt) continue;
            const float at = offsets_[static_cast<size_t>(item->ItemIndex)];
            Vector2 p = rt->anchoredPosition();
            if (vertical())
                p.y = -at;
            else
                p.x = at;
            rt->set_anchoredPosition(p);
        }
        FinishRecycle();
        if (!resized && !updateAgain_) break;
    }
    updating_ = false;
}

int ListView::ShownItemCount() const {
    return static_cast<int>(std::count_if(shown_.begin(), shown_.end(), [](const Ref<ListViewItem>& r) { return r.get() != nullptr; }));
}

// A direct lookup by position in shown_. Null for an index outside the window, a blank slot or an
// item that has since taken another index.
ListViewItem* ListView::GetShownItemByItemIndex(int index) const {
    const int k = index - firstShown_;
    if (k < 0 || k >= static_cast<int>(shown_.size())) return nullptr;
    ListViewItem* item = shown_[static_cast<size_t>(k)].get();
    return item && item->ItemIndex == index ? item : nullptr;
}

// Puts the item's start `offset` past the viewport's start, limited so that the list does not
// scroll beyond its end: with a content of 1000, a view of 400 and no offset, an item at 800 leads
// to scroll 600. Items not shown yet count with their guessed extents. The index is clamped too,
// so one that is too large means the last item.
void ListView::MovePanelToItemIndex(int index, float offset) {
    const int count = ItemTotalCount();
    if (count == 0) return;
    if (!Finite(offset)) offset = 0;
    index = std::clamp(index, 0, count - 1);
    Relayout();
    const float maxOffset = std::max(0.0f, offsets_.back() - ViewportExtent());
    SetScrollOffset(std::clamp(offsets_[static_cast<size_t>(index)] - offset, 0.0f, maxOffset));
    if (ScrollRect* s = scrollRect()) s->StopMovement();
    snapDone_ = false;
    UpdateListView();
}

void ListView::BindEvent(const Delegate<void()>& beginDrag, const Delegate<void()>& dragging, const Delegate<void()>& endDrag) {
    mOnBeginDragAction = beginDrag;
    mOnDragingAction = dragging;
    mOnEndDragAction = endDrag;
}

void ListView::BindOnSnap(const SnapCallback& finished, const SnapCallback& nearestChanged) {
    mOnSnapItemFinished = finished;
    mOnSnapNearestChanged = nearestChanged;
}

void ListView::OnLuaDeleteDelegate() {
    mOnGetItemByIndex = nullptr;
    mOnBeginDragAction = nullptr;
    mOnDragingAction = nullptr;
    mOnEndDragAction = nullptr;
    mOnSnapItemFinished = nullptr;
    mOnSnapNearestChanged = nullptr;
}

void ListView::OnBeginDrag(PointerEventData&) {
    dragging_ = true;
    snapping_ = snapDone_ = false;
    // The callback is copied before the call, here and in the other handlers, so it stays usable
    // if it clears or rebinds the bindings while it runs.
    if (auto f = mOnBeginDragAction) f();
}

void ListView::OnDrag(PointerEventData&) {
    if (auto f = mOnDragingAction) f();
}

void ListView::OnEndDrag(PointerEventData&) {
    dragging_ = false;
    // Makes the next finished snap report even if the drag ended exactly on a snap point.
    snapMoved_ = true;
    if (auto f = mOnEndDragAction) f();
}

// The update comes first because the snap picks among the shown items and reads the offsets it
// leaves.
void ListView::LateUpdate() {
    UpdateListView();
    UpdateSnap();
}

// Works in two parts: the nearest item is tracked and reported even with snapping off, and only
// then may the scroll move. An item's target is the scroll offset that brings its pivot point onto
// the viewport's.
void ListView::UpdateSnap() {
    if (shown_.empty()) return;
    const float view = ViewportExtent();
    const float s = ScrollOffset();
    // Pivot y counts from the bottom while offsets run from the top, hence 1 - y. In a view of 400
    // with pivot 0.5 the point is 200; an item at 600 with a body of 100 and pivot 0.5 has its
    // point at 650, so its target is 450.
    const float viewPoint = vertical() ? view * (1 - mViewPortSnapPivot.y) : view * mViewPortSnapPivot.x;
    int best = -1;
    float bestTarget = 0, bestDist = 0;
    for (const auto& r : shown_) {
        ListViewItem* item = r.get();
        if (!item) continue;
        const auto i = static_cast<size_t>(item->ItemIndex);
        const float body = std::max(0.0f, sizes_[i] - (Finite(item->Padding) ? item->Padding : 0));
        const float itemPoint = offsets_[i] + (vertical() ? body * (1 - mItemSnapPivot.y) : body * mItemSnapPivot.x);
        const float target = itemPoint - viewPoint;
        const float dist = std::fabs(target - s);
        if (best < 0 || dist < bestDist) best = item->ItemIndex, bestTarget = target, bestDist = dist;
    }
    if (best < 0) return;
    if (best != nearest_) {
        nearest_ = best;
        if (auto f = mOnSnapNearestChanged) f(this, GetShownItemByItemIndex(best));
    }
    if (!mItemSnapEnable || dragging_ || snapDone_) return;
    ScrollRect* rect = scrollRect();
    const float speed = rect ? std::fabs(vertical() ? rect->velocity().y : rect->velocity().x) : 0;
    // A fling is left to slow down by itself; once the snap has begun, the speed is no longer
    // tested.
    if (!snapping_ && speed > mSnapVecThreshold) return;
    snapping_ = true;
    if (rect) rect->StopMovement();
    const float maxOffset = std::max(0.0f, offsets_.back() - view);
    // Items near the ends can have targets the list cannot scroll to; the clamp lets the snap
    // finish at the limit instead.
    const float target = std::clamp(bestTarget, 0.0f, maxOffset);
    // Covers a share of the remaining distance per frame: speed 10 and a frame of 0.02 s give 0.2,
    // so from 400 towards 450 it moves to 410. The upper bound of 1 prevents overshoot on a long
    // frame.
    const float step = std::clamp((Finite(mSnapSpeed) ? mSnapSpeed : 0) * Time::deltaTime(), 0.0f, 1.0f);
    float next = s + (target - s) * step;
    // Shares alone would approach the target without reaching it; the last half unit is closed at
    // once so the snap can end.
    if (std::fabs(target - next) < 0.5f) next = target;
    if (next != s) snapMoved_ = true;
    SetScrollOffset(next);
    UpdateListView();
    if (next == target) {
        // snapDone_ then keeps the snap at rest until a drag, MovePanelToItemIndex or
        // SetListItemCount clears it.
        snapping_ = false;
        snapDone_ = true;
        // A list already resting on its snap point (moved there by code) has nothing to report.
        const bool moved = snapMoved_;
        snapMoved_ = false;
        if (auto f = mOnSnapItemFinished; f && moved) f(this, GetShownItemByItemIndex(best));
    }
}

}  // namespace engine::listview
