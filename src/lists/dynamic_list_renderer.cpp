/*
 * Shows a long list in a scroll rect with a small pool of item objects that are bound to new cells
 * as the view moves. RefreshAll works out the layout: pool size, the rect of each cell and the
 * content size. UpdateRender then moves the window mRectMask to the scroll position, frees items
 * whose cells left it and binds free items to cells that entered. Cell and item point at each
 * other, and set_DRect keeps the two links in step. Clear, refresh and update requests made while
 * renderers run are noted as pending and carried out after the pass.
 */
#include "lists/dynamic_list_renderer.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <stdexcept>

#include "boot/lua_manager.h"
#include "data/text_util.h"
#include "engine/log.h"
#include "engine/player.h"
#include "engine/reflection/object_template.h"
#include "engine/type_registry.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/scroll_rect.h"

using engine::GameObject;
using engine::Rect;
using engine::RectTransform;
using engine::Ref;
using engine::Vector2;

namespace {
bool Finite(float v) { return std::isfinite(v); }
}  // namespace

ENGINE_REGISTER_ENUM(AutoSizeType, "AutoSizeType") {
    type.Value("No", AutoSizeType::No).Value("AutoLayour", AutoSizeType::AutoLayour);
}

ENGINE_REGISTER_ENUM(LayoutFlowType, "LayoutFlowType") {
    type.Value("FlowVertical", LayoutFlowType::FlowVertical).Value("FlowHorizontal", LayoutFlowType::FlowHorizontal);
}

ENGINE_REGISTER_TYPE(DynamicRect, "DynamicRect") {
    type.Constructor<>()
        .Constructor([](float x, float y, float w, float h, int index) { return std::make_shared<DynamicRect>(x, y, w, h, index); })
        .Field("Index", &DynamicRect::Index)
        .Field("mRect", &DynamicRect::mRect)
        .Field("item", &DynamicRect::item)
        .Method("ToString", &DynamicRect::ToString);
}

ENGINE_REGISTER_TYPE(IDynamicItem, "IDynamicItem") {
    type.Base<engine::Component>()
        .Field("dynamicList", &IDynamicItem::dynamicList)
        .Field("mDRect", &IDynamicItem::mDRect)
        .Field("mData", &IDynamicItem::mData)
        .Property("DRect", &IDynamicItem::DRect, &IDynamicItem::set_DRect)
        .Property("Index", &IDynamicItem::Index)
        .Method("SetData", &IDynamicItem::SetData)
        .Method("GetData", [](IDynamicItem* i) { return i->GetData(); })
        .Method("OnRenderer", &IDynamicItem::OnRenderer)
        .Method("OnClickItem", &IDynamicItem::OnClickItem);
}

ENGINE_REGISTER_TYPE(DynamicListRenderer, "DynamicListRenderer") {
    using D = DynamicListRenderer;
    type.Base<engine::Component>()
        .Field("itemRenderer", &D::itemRenderer)
        .Field("onClickItem", &D::onClickItem)
        .Field("itemTemplate", &D::itemTemplate)
        .Field("padding", &D::padding)
        .Field("cellSize", &D::cellSize)
        .Field("cellSpacing", &D::cellSpacing)
        .Field("autoSizeType", &D::autoSizeType)
        .Field("OptimizedSize", &D::OptimizedSize)
        .Field("MinSize", &D::MinSize)
        .Field("MaxSize", &D::MaxSize)
        .Field("layoutType", &D::layoutType)
        .Field("columnCount", &D::columnCount)
        .Field("mScrollRect", &D::mScrollRect)
        .Property("numItems", &D::numItems, &D::set_numItems)
        .Property("CellSize", &D::CellSize, &D::set_CellSize)
        .Method("RefreshAll", &D::RefreshAll)
        .Method("TryFindItem", &D::TryFindItem)
        .Method("ScrollToView", &D::ScrollToView)
        .Method("ScrollToTop", &D::ScrollToTop)
        .Method("GetDataProvider", &D::GetDataProvider)
        .Method("SetDataProvider", &D::SetDataProvider)
        .Method("InitRendererList", &D::InitRendererList)
        .Method("LoadItem", &D::LoadItem)
        .Method("ClearItem", &D::ClearItem)
        .Method("UpdateRender", &D::UpdateRender)
        .Method("BindEvent", &D::BindEvent)
        .Method("Awake", &D::Awake)
        .Method("OnLuaDeleteDelegate", &D::OnLuaDeleteDelegate)
        .Method("GetBlockSizeX", &D::GetBlockSizeX)
        .Method("GetBlockSizeY", &D::GetBlockSizeY)
        .Method("GetItemList", &D::GetItemList)
        .Method("GetItemByIndex", &D::GetItemByIndex)
        .Method("GetNullDynmicItem", &D::GetNullDynmicItem);
}

// --- DynamicRect -------------------------------------------------------------------------------

std::string DynamicRect::ToString() const {
    using data::text::FormatFloat;
    return "index:" + std::to_string(Index) + ",x:" + FormatFloat(mRect.x) + ",y:" + FormatFloat(mRect.y) +
           ",w:" + FormatFloat(mRect.width) + ",h:" + FormatFloat(mRect.height);
}

// The comparisons are strict, so rects that merely touch do not overlap: a cell ending at y 100 is
// outside a window starting at 100.
bool DynamicRect::Overlaps(const Rect& r) const {
    return mRect.x < r.x + r.width && mRect.x + mRect.width > r.x && mRect.y < r.y + r.height &&
           mRect.y + mRect.height > r.y;
}

// --- IDynamicItem ------------------------------------------------------------------------------

void IDynamicItem::set_DRect(const std::shared_ptr<DynamicRect>& rect) {
    // The old cell's link is cleared only while it still names this item; the cell may have gone
    // to another item meanwhile.
    if (mDRect && mDRect->item == this) mDRect->item = nullptr;
    mDRect = rect;
    if (mDRect) {
        // The reference to itself is made once and reused for later bindings.
        if (!self_.HasTarget()) self_ = Ref<IDynamicItem>(this);
        mDRect->item = self_;
    }
    // Having a cell is what makes an item visible; passing null hides it.
    if (GameObject* go = gameObject()) go->SetActive(mDRect != nullptr);
}

void IDynamicItem::OnRenderer() {
    DynamicListRenderer* list = dynamicList.get();
    if (!list) return;
    // The delegate keeps its target alive through the call, even when the call reassigns it.
    if (const auto& call = list->itemRenderer) call(Index(), gameObject());
}

void IDynamicItem::OnClickItem() {
    DynamicListRenderer* list = dynamicList.get();
    if (!list) return;
    // A copy is called, so a handler may replace or clear onClickItem while it runs.
    if (auto call = list->onClickItem) call(Index(), gameObject());
}

// --- DynamicListRenderer -----------------------------------------------------------------------


void DynamicListRenderer::BindEvent(const ItemCallback& renderer, const ItemCallback& click) {
    // The handler is built once per list, because Contains and the removal in OnDestroy must meet
    // the same delegate that was added. It holds a Ref, so it does nothing once the list is gone.
    if (!disposeHandler_) {
        Ref<DynamicListRenderer> self(this);
        disposeHandler_ = Delegate<void()>([self] {
            if (DynamicListRenderer* d = self.get()) d->OnLuaDeleteDelegate();
        });
    }
    // BindEvent may be called repeatedly; the check keeps the handler from being added twice.
    if (!LuaManager::OnLuaEvnDispose().Contains(disposeHandler_)) LuaManager::AddLuaEvnDispose(disposeHandler_);
    itemRenderer = renderer;
    onClickItem = click;
}

// Also run when the Lua environment is disposed, so that no callback into it stays behind in the
// list.
void DynamicListRenderer::OnLuaDeleteDelegate() {
    itemRenderer = nullptr;
    onClickItem = nullptr;
}

// Undoes what BindEvent and InitRendererList subscribed to, using the stored delegates.
void DynamicListRenderer::OnDestroy() {
    OnLuaDeleteDelegate();
    if (disposeHandler_) LuaManager::RemoveLuaEvnDispose(disposeHandler_);
    engine::ScrollRect* s = mScrollRect.get();
    if (s && s->onValueChanged && valueListener_) s->onValueChanged->RemoveListener(valueListener_);
}

void DynamicListRenderer::set_numItems(int n) {
    if (n < 0) {
        engine::Debug::LogError(name() + ": numItems cannot be negative (" + std::to_string(n) + ")");
        // A negative count becomes an empty list; RefreshAll converts the number to size_t, where
        // it would turn huge.
        n = 0;
    }
    _numItems = n;
    RefreshAll();
}

void DynamicListRenderer::SetDataProvider(const std::vector<std::any>& list) {
    // Stored before the count is set, because set_numItems can bind and render cells at once from
    // this data.
    mDataProviders = list;
    set_numItems(static_cast<int>(list.size()));
}

RectTransform* DynamicListRenderer::Viewport() const {
    engine::ScrollRect* s = mScrollRect.get();
    return s ? s->viewRect() : nullptr;
}

// In AutoLayour mode the columns share the viewport's width and the height keeps the proportions
// of cellSize. With a viewport 320 wide, 3 columns and spacing 10, the width is (320 - 20) / 3 =
// 100; a cellSize of 50 by 40 then gives a height of 40 * 100 / 50 = 80.
Vector2 DynamicListRenderer::CellSize() const {
    if (autoSizeType != AutoSizeType::AutoLayour) return cellSize;
    RectTransform* v = Viewport();
    const float viewWidth = v ? v->rect().width : 0;
    const int cols = Columns();
    const float w = (viewWidth - cellSpacing.x * static_cast<float>(cols - 1)) / static_cast<float>(cols);
    return {w, cellSize.x > 0 ? cellSize.y * w / cellSize.x : 0};
}

// Does its work once. Without a scroll rect it returns before setting mHasInited, so a later
// RefreshAll tries again.
void DynamicListRenderer::InitRendererList() {
    if (mHasInited) return;
    engine::ScrollRect* s = mScrollRect.get();
    if (!s) return;
    mHasInited = true;
    Ref<DynamicListRenderer> self(this);
    // The listener outlives neither check: it holds a Ref and does nothing when the list no longer
    // exists.
    valueListener_ = Delegate<void(Vector2)>([self](Vector2) {
        if (DynamicListRenderer* d = self.get()) d->UpdateRender();
    });
    if (!s->onValueChanged) s->onValueChanged = std::make_shared<engine::ScrollRect::ScrollRectEvent>();
    s->onValueChanged->AddListener(valueListener_);
    content = Ref<RectTransform>(s->content());
}

// Grows the pool to `count` and does not shrink it; surplus items wait in the free list. Each
// failure returns from the loop, which could not end if the pool stopped growing.
void DynamicListRenderer::LoadItem(int count) {
    GameObject* tmpl = _itemTemplate.get();
    RectTransform* parent = content.get();
    while (static_cast<int>(mList_items.size()) < count) {
        if (!tmpl) {
            engine::Debug::LogError(name() + ": the item template is missing");
            return;
        }
        GameObject* go = engine::TemplateInstantiator::Instantiate(tmpl, parent);
        if (!go) return;
        auto* item = go->GetComponent<IDynamicItem>();
        if (!item) {
            engine::Debug::LogError(name() + ": the item template " + tmpl->name() + " has no IDynamicItem");
            // The instance already sits under the content, so one that cannot serve as an item is
            // removed at once.
            engine::Object::DestroyImmediate(go);
            return;
        }
        item->dynamicList = Ref<DynamicListRenderer>(this);
        mList_items.emplace_back(item);
        if (auto* rt = dynamic_cast<RectTransform*>(go->transform())) rt->set_sizeDelta(CellSize());
        // Stays hidden until set_DRect gives it a cell.
        go->SetActive(false);
    }
}

// Destroys the whole pool. During a render pass this is put off, since UpdateRender is still
// working with the items.
void DynamicListRenderer::ClearItem() {
    if (rendering_) {
        pendingClear_ = true;
        return;
    }
    for (auto it = mList_items.rbegin(); it != mList_items.rend(); ++it) {
        IDynamicItem* item = it->get();
        if (!item) continue;
        // Unbound before it is destroyed, so its cell does not keep a link to it.
        item->set_DRect(nullptr);
        engine::Object::Destroy(item->gameObject());
    }
    mList_items.clear();
    reserveItems.clear();
    inOverlaps.clear();
}

// Recomputes the layout and renders the visible cells again. The checks up to the template test
// log an error and return with the existing cells untouched. Called from within a renderer, it is
// put off to the end of the pass.
void DynamicListRenderer::RefreshAll() {
    if (rendering_) {
        pendingRefresh_ = true;
        return;
    }
    InitRendererList();
    RectTransform* view = Viewport();
    RectTransform* c = content.get();
    if (!view || !c) {
        engine::Debug::LogError(name() + ": the list needs a scroll rect with a viewport and a content");
        return;
    }
    const Rect vr = view->rect();
    // The window starts at the origin here; UpdateRender moves it to the scroll position. A
    // viewport size that is not finite counts as 0.
    mRectMask = {0, 0, Finite(vr.width) ? vr.width : 0, Finite(vr.height) ? vr.height : 0};
    if (autoSizeType == AutoSizeType::AutoLayour && !(cellSize.x > 0)) {
        engine::Debug::LogError(name() + ": an AutoLayour list needs a cellSize.x above 0");
        return;
    }
    const Vector2 cell = CellSize();
    const float bx = GetBlockSizeX(), by = GetBlockSizeY();
    const float block = Horizontal() ? bx : by;
    const float extent = Horizontal() ? mRectMask.width : mRectMask.height;
    // Written as !(block > 0) so that NaN is refused as well; a block of 0 would make the division
    // below infinite.
    if (!(block > 0) || !Finite(block) || !Finite(bx) || !Finite(by) || !Finite(cell.x) || !Finite(cell.y)) {
        engine::Debug::LogError(name() + ": the cell size plus spacing along the scrolling axis must be above 0");
        return;
    }
    const int cols = Columns();
    // The extra line covers a view that cuts lines at both ends. With an extent of 450, blocks of
    // 100 and 2 columns the pool is 2 * (5 + 1) = 12: scrolled to 90, the view spans 90 to 540 and
    // touches six lines.
    mRendererCount = cols * (static_cast<int>(std::ceil(extent / block)) + 1);
    // The second test matters when both references yield no object: an itemTemplate that has a
    // target but gives null then reaches the error below instead of passing as unchanged.
    if (itemTemplate.get() != _itemTemplate.get() || (!_itemTemplate.get() && itemTemplate.HasTarget())) {
        GameObject* t = itemTemplate.get();
        if (!t || !t->GetComponent<IDynamicItem>()) {
            engine::Debug::LogError(name() + ": the item template " + (t ? t->name() : std::string("(none)")) +
                                    " has no IDynamicItem");
            return;
        }
        _itemTemplate = itemTemplate;
        // The pooled items were made from the previous template, so they are discarded and
        // LoadItem builds new ones.
        ClearItem();
    }
    LoadItem(mRendererCount);

    const auto n = static_cast<size_t>(_numItems);
    // Cells that remain are reused. An item may still hold a dropped cell through its shared_ptr;
    // the unbinding further down releases it.
    if (itemsRect.size() > n) itemsRect.resize(n);
    while (itemsRect.size() < n) itemsRect.push_back(std::make_shared<DynamicRect>());
    for (size_t i = 0; i < n; ++i) {
        const int index = static_cast<int>(i);
        // Indices run across a line before moving to the next: with 3 columns, index 7 is row 2,
        // column 1. In a horizontal list rows advance along x and columns along y.
        const int row = index / cols, column = index % cols;
        DynamicRect& r = *itemsRect[i];
        if (Horizontal())
            r.mRect = {bx * row + padding.left, by * column + padding.top, cell.x, cell.y};
        else
            r.mRect = {bx * column + padding.left, by * row + padding.top, cell.x, cell.y};
        r.Index = index;
    }
    // A partly filled last line counts in full: 7 items in 3 columns make 3 lines.
    const float lines = std::ceil(static_cast<float>(_numItems) / static_cast<float>(cols));
    if (Horizontal())
        c->set_sizeDelta({bx * lines + padding.horizontal(), c->sizeDelta().y});
    else
        c->set_sizeDelta({c->sizeDelta().x, by * lines + padding.vertical()});

    // Unbinding every item makes UpdateRender bind and render all visible cells again. It leaves
    // bound cells alone, so changed data would otherwise not show.
    for (const auto& r : mList_items)
        if (IDynamicItem* item = r.get()) item->set_DRect(nullptr);
    for (const auto& r : itemsRect) r->item = nullptr;
    UpdateRender();
}

// Fills inOverlaps with the indices of the cells in the window. They are added in ascending order,
// which the binary search in InOverlaps depends on.
void DynamicListRenderer::CollectOverlaps() {
    inOverlaps.clear();
    const int cols = Columns();
    const int count = static_cast<int>(itemsRect.size());
    if (count == 0) return;
    const Vector2 cell = CellSize();
    const float block = Horizontal() ? GetBlockSizeX() : GetBlockSizeY();
    if (!(block > 0) || !Finite(block)) return;
    // Only the lines that can reach the window are tested; one line of margin each side keeps the
    // strict test (and its rounding) deciding, as a walk over every cell would.
    const float start = Horizontal() ? mRectMask.x - padding.left : mRectMask.y - padding.top;
    const float size = Horizontal() ? mRectMask.width : mRectMask.height;
    const float lead = Horizontal() ? cell.x : cell.y;
    if (!Finite(start) || !Finite(size)) return;
    const double lo = std::floor((static_cast<double>(start) - lead) / block) - 1;
    const double hi = std::ceil((static_cast<double>(start) + size) / block) + 1;
    const int lines = (count + cols - 1) / cols;
    // Clamped as doubles because casting a double beyond int's range is undefined. A window past
    // the end gives firstLine = lines, one before the start lastLine = -1, and either leaves the
    // loop empty.
    const int firstLine = static_cast<int>(std::clamp(lo, 0.0, static_cast<double>(lines)));
    const int lastLine = static_cast<int>(std::clamp(hi, -1.0, static_cast<double>(lines - 1)));
    for (int line = firstLine; line <= lastLine; ++line)
        for (int k = 0; k < cols; ++k) {
            const int i = line * cols + k;
            // The last line may be partly filled.
            if (i >= count) break;
            const auto& r = itemsRect[static_cast<size_t>(i)];
            if (r->Overlaps(mRectMask)) inOverlaps.push_back(i);
        }
}

bool DynamicListRenderer::InOverlaps(int index) const {
    return std::binary_search(inOverlaps.begin(), inOverlaps.end(), index);
}

// Brings the items in line with the scroll position; scroll events, the tween and RefreshAll all
// lead here. Items whose cells stay in view are neither moved nor rendered again. A call made from
// inside a renderer is remembered and run after the pass.
void DynamicListRenderer::UpdateRender() {
    if (rendering_) {
        pendingUpdate_ = true;
        return;
    }
    RectTransform* c = content.get();
    if (!c) return;
    // Kept through the pass: a script renderer may destroy the list.
    auto keep = shared_from_this();
    const Vector2 pos = c->anchoredPosition();
    // Content moved left has a negative x, so a position of -250 means the window starts at 250.
    // In a vertical list x keeps the 0 that RefreshAll gave it.
    if (Horizontal()) mRectMask.x = -pos.x;
    mRectMask.y = pos.y;
    CollectOverlaps();

    reserveItems.clear();
    for (const auto& r : mList_items) {
        IDynamicItem* item = r.get();
        if (!item) continue;
        // Items are freed before cells are chosen, so those that just left the view can serve the
        // cells that just entered it.
        if (item->mDRect && !InOverlaps(item->mDRect->Index)) item->set_DRect(nullptr);
        if (!item->mDRect) reserveItems.push_back(r);
    }
    // The cells to bind are chosen before any renderer runs. A script's change to the list (its
    // items, cells or pool) waits until the pass is over, so the containers stay valid throughout.
    std::vector<int>& cells = passCells_;
    cells.clear();
    // A cell whose item was destroyed has no live link and is bound anew.
    for (int i : inOverlaps)
        if (!itemsRect[static_cast<size_t>(i)]->item.get()) cells.push_back(i);
    rendering_ = true;
    bool warned = false;
    for (int i : cells) {
        const std::shared_ptr<DynamicRect>& cell = itemsRect[static_cast<size_t>(i)];
        IDynamicItem* item = nullptr;
        // Skips items that a renderer destroyed earlier in this pass.
        while (!reserveItems.empty() && !item) {
            item = reserveItems.back().get();
            reserveItems.pop_back();
        }
        if (!item) {
            if (!warned)
                engine::Debug::LogWarning(name() + ": no free item is left for cell " + std::to_string(cell->Index) +
                                          "; the viewport grew since the last RefreshAll");
            warned = true;
            continue;
        }
        const int index = cell->Index;
        item->set_DRect(cell);
        if (auto* rt = dynamic_cast<RectTransform*>(item->transform()))
            rt->set_anchoredPosition({cell->mRect.x, -cell->mRect.y});
        // A std::exception costs just this cell. It must not leave the loop, or rendering_ would
        // stay true and later updates would be put off without end.
        try {
            // Checked for each cell, because a renderer may have set a shorter list during the
            // pass, and numItems may exceed the data. A cell without data is still rendered.
            if (mDataProviders && index < static_cast<int>(mDataProviders->size()))
                item->SetData((*mDataProviders)[static_cast<size_t>(index)]);
            item->OnRenderer();
        } catch (const std::exception& e) {
            engine::Debug::LogError(name() + ": rendering cell " + std::to_string(index) + " failed: " + e.what());
        }
        // `keep` holds the memory, but a destroyed list must not render further cells.
        if (IsDestroyed()) break;
    }
    cells.clear();
    rendering_ = false;
    // Items a renderer destroyed leave the free list.
    std::erase_if(reserveItems, [](const Ref<IDynamicItem>& r) { return !r.get(); });
    if (!IsDestroyed()) RunPending();
}

// The flags are copied and cleared first, since the calls below can start a pass that sets them
// again. Clearing goes before refreshing so that the refresh refills the pool, and a refresh
// already ends in an update, so a separate one is not needed.
void DynamicListRenderer::RunPending() {
    const bool clear = pendingClear_, refresh = pendingRefresh_, update = pendingUpdate_;
    pendingClear_ = pendingRefresh_ = pendingUpdate_ = false;
    if (clear) ClearItem();
    if (refresh)
        RefreshAll();
    else if (update)
        UpdateRender();
}

void DynamicListRenderer::ScrollToView(int index, float animTime) {
    // itemsRect is checked besides _numItems because it can be shorter while a refresh is pending
    // or after one that returned early.
    if (index < 0 || index >= _numItems || index >= static_cast<int>(itemsRect.size()))
        throw std::out_of_range("Locate Index Error " + std::to_string(index));
    RectTransform* c = content.get();
    if (!c) return;
    const Vector2 start = c->anchoredPosition();
    const Rect& cell = itemsRect[static_cast<size_t>(index)]->mRect;
    Vector2 target = start;
    if (Horizontal()) {
        const float limit = c->rect().width - mRectMask.width;
        target.x = cell.x > limit ? -limit : -cell.x;
    } else {
        // The limit is the furthest scroll that still fills the view. With content 1000 high and a
        // window of 300 it is 700: a cell at 850 scrolls to 700, one at 400 to 400. The horizontal
        // case is the same with the sign reversed.
        const float limit = c->rect().height - mRectMask.height;
        target.y = cell.y > limit ? limit : cell.y;
    }
    // A tween still under way would go on moving the content against the new target.
    if (_tweenMove.IsRunning()) StopCoroutine(_tweenMove);
    _tweenMove = {};
    // A zero, negative or non-finite time jumps straight to the target.
    if (animTime > 0 && Finite(animTime)) {
        _tweenMove = StartCoroutine(TweenMoveToPos(start, target, animTime));
    } else {
        c->set_anchoredPosition(target);
        UpdateRender();
    }
}

// Moves the content in a straight line from start to target, updating the items at each step. With
// a time of 0.5 and a move from 0 to 200, an elapsed 0.125 gives t = 0.25 and position 50.
engine::Routine DynamicListRenderer::TweenMoveToPos(Vector2 start, Vector2 target, float time) {
    static const auto endOfFrame = std::make_shared<engine::WaitForEndOfFrame>();
    Ref<RectTransform> c = content;
    if (!c.get()) co_return;
    c->set_anchoredPosition(start);
    UpdateRender();
    co_await endOfFrame;
    float elapsed = 0;
    for (;;) {
        // Looked up after each wait, since the content may have been destroyed in between.
        RectTransform* rt = c.get();
        if (!rt) co_return;
        elapsed += engine::Time::deltaTime();
        if (elapsed >= time) {
            // Cleared before the final UpdateRender: a renderer may call ScrollToView there, and
            // the handle of its new tween must not be wiped afterwards.
            _tweenMove = {};
            rt->set_anchoredPosition(target);
            UpdateRender();
            co_return;
        }
        const float t = std::clamp(elapsed / time, 0.0f, 1.0f);
        rt->set_anchoredPosition({start.x + (target.x - start.x) * t, start.y + (target.y - start.y) * t});
        UpdateRender();
        co_await endOfFrame;
    }
}

void DynamicListRenderer::ScrollToTop() {
    if (RectTransform* c = content.get()) c->set_anchoredPosition({0, 0});
    UpdateRender();
}

// Finds an item by cell index among the bound ones, so a cell that is scrolled out of view gives
// null.
IDynamicItem* DynamicListRenderer::TryFindItem(int index) const {
    for (const auto& r : mList_items)
        if (IDynamicItem* item = r.get(); item && item->mDRect && item->mDRect->Index == index) return item;
    return nullptr;
}

// Throws when each live item is in use, where TryFindItem would return null.
IDynamicItem* DynamicListRenderer::GetNullDynmicItem() const {
    for (const auto& r : mList_items)
        if (IDynamicItem* item = r.get(); item && !item->mDRect) return item;
    throw std::runtime_error("Error");
}

IDynamicItem* DynamicListRenderer::GetDynmicItem(const DynamicRect& rect) const { return TryFindItem(rect.Index); }

// Destroyed items are left out, so positions in the result can differ from those GetItemByIndex
// takes.
std::vector<IDynamicItem*> DynamicListRenderer::GetItemList() const {
    std::vector<IDynamicItem*> out;
    for (const auto& r : mList_items)
        if (IDynamicItem* item = r.get()) out.push_back(item);
    return out;
}

// Here the index is a position in the pool, not a cell; TryFindItem looks up by cell.
IDynamicItem* DynamicListRenderer::GetItemByIndex(int index) const {
    if (index < 0 || index >= static_cast<int>(mList_items.size())) return nullptr;
    return mList_items[static_cast<size_t>(index)].get();
}
