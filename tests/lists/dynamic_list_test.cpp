/*
 * Tests pooled lists, which keep a few item objects and bind them again to whichever cells the
 * scrolled window shows. Small scenes build a scroll view, its content and inactive templates; a
 * test sets the geometry, gives an item count, moves the content and compares the shown indices,
 * positions and callback order with worked numbers. Layout settings have to be in place before the
 * count is set, since that call builds the pool. Other tests destroy or change a list from inside
 * its own callback, or raise the script shutdown, and check that no callback is left behind.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "boot/lua_manager.h"
#include "engine/log.h"
#include "engine/type_registry.h"
#include "engine/ui/listview/list_view.h"
#include "engine/ui/scroll_rect.h"
#include "lists/dynamic_list_renderer.h"
#include "lists/list_layouts.h"
#include "support/ui_scene.h"

using namespace engine;
using engine::listview::GridView;
using engine::listview::ListView;
using engine::listview::ListViewItem;

// Counts the enables and disables its item hears, in the pool's templates.
struct EnableCounter : Component {
    int enables = 0, disables = 0;
    void OnEnable() override { ++enables; }
    void OnDisable() override { ++disables; }
};
ENGINE_REGISTER_TYPE(EnableCounter, "ListTest.EnableCounter") { type.Base<Component>(); }

namespace {

// The delegate is copied before the call, so a handler that removes itself meanwhile does not
// alter the one being run. When nobody is subscribed the call is left out.
void RaiseLuaDispose() {
    if (auto d = LuaManager::OnLuaEvnDispose()) d();
}

// With anchors and pivot in the parent's top-left corner, a cell's position is its column offset
// and minus its row offset, so row 3 of 100 sits at y -300.
void TopLeft(RectTransform* rt) {
    rt->set_anchorMin({0, 1});
    rt->set_anchorMax({0, 1});
    rt->set_pivot({0, 1});
}

// A scroll rect of `view` with a top-left content, and an inactive item template.
struct ListScene {
    testui::UiScene ui;
    ScrollRect* scroll = nullptr;
    RectTransform* view = nullptr;
    RectTransform* content = nullptr;

    explicit ListScene(Vector2 size) {
        view = ui.Rect("Scroll", size);
        scroll = view->gameObject()->AddComponent<ScrollRect>();
        // Free movement without inertia means the scroll rect does not shift the content by
        // itself, even past its end. What a test sets is what the list reads.
        scroll->movementType = ScrollRect::MovementType::Unrestricted;
        scroll->inertia = false;
        content = ui.Rect("Content", {size.x, 0}, {}, view);
        TopLeft(content);
        content->set_anchoredPosition({0, 0});
        scroll->set_content(content);
    }
    // The template is switched off last, so it is not shown itself and copies made from it start
    // out inactive. Without the item component it serves the lists that need none, and the test of
    // a refused template.
    GameObject* Template(const std::string& name, Vector2 size, bool dynamicItem = true) {
        RectTransform* rt = ui.Rect(name, size);
        TopLeft(rt);
        if (dynamicItem) rt->gameObject()->AddComponent<IDynamicItem>();
        rt->gameObject()->SetActive(false);
        return rt->gameObject();
    }
};

struct RendererScene : ListScene {
    DynamicListRenderer* list = nullptr;
    std::vector<int> rendered;

    // Only wires the list up; nothing is built or rendered until a test sets the number of items.
    explicit RendererScene(Vector2 size, Vector2 cell = {100, 100}) : ListScene(size) {
        list = view->gameObject()->AddComponent<DynamicListRenderer>();
        list->mScrollRect = Ref<ScrollRect>(scroll);
        list->cellSize = cell;
        list->itemTemplate = Ref<GameObject>(Template("Cell", cell));
        // Records each render call in order, repeats included, while Shown tells what is bound at
        // the moment.
        list->itemRenderer = [this](int i, GameObject*) { rendered.push_back(i); };
    }
    // Renders directly instead of waiting for a frame. The content moves against the scroll: left,
    // so negative, when horizontal, and up, so positive, when vertical.
    void ScrollTo(float s) {
        content->set_anchoredPosition(list->layoutType == LayoutFlowType::FlowHorizontal ? Vector2{-s, 0} : Vector2{0, s});
        list->UpdateRender();
    }
    // A negative index marks a free pool item. The indices are sorted because reuse shuffles the
    // pool's order.
    std::vector<int> Shown() const {
        std::vector<int> out;
        for (IDynamicItem* item : list->GetItemList())
            if (item->Index() >= 0) out.push_back(item->Index());
        std::sort(out.begin(), out.end());
        return out;
    }
};

// The fields up to the scroll offset are inputs, and the rest is what is expected. The content
// extent is measured along the scroll direction, and the last cell size is the one left after auto
// layout.
struct GridCase {
    const char* name;
    LayoutFlowType flow;
    AutoSizeType autoSize;
    Vector2 view, cell, spacing;
    RectOffset padding;
    int columns, count;
    float scroll;
    int pool;
    float contentExtent;
    std::vector<int> shown;
    int probe;
    Vector2 probeAt;  // the probe item's anchored position
    Vector2 cellSize;
};

TEST(DynamicListRendererTest, PoolContentShownCellsAndPositionsFollowTheGeometry) {
    // The pool holds the lines that fit, rounded up, plus one: 400 / 100 gives 5 lines, times 3
    // columns is 15, and 250 / 110 gives 3 + 1 = 4. Auto layout at 700 makes cells (700 - 2 * 20)
    // / 3 = 220 wide and scales the height by 220 / 200 to 110. With padding, the content is 20 +
    // 5 * 110 + 5 = 575, so the last row keeps its spacing too.
    const std::vector<GridCase> cases = {
        {"vertical at 0", LayoutFlowType::FlowVertical, AutoSizeType::No, {400, 400}, {100, 100}, {}, {}, 1, 20, 0, 5, 2000,
         {0, 1, 2, 3}, 3, {0, -300}, {100, 100}},
        {"vertical at 50", LayoutFlowType::FlowVertical, AutoSizeType::No, {400, 400}, {100, 100}, {}, {}, 1, 20, 50, 5, 2000,
         {0, 1, 2, 3, 4}, 4, {0, -400}, {100, 100}},
        {"three columns", LayoutFlowType::FlowVertical, AutoSizeType::No, {300, 400}, {100, 100}, {}, {}, 3, 10, 0, 15, 400,
         {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, 7, {100, -200}, {100, 100}},
        {"horizontal, two rows", LayoutFlowType::FlowHorizontal, AutoSizeType::No, {400, 200}, {100, 100}, {}, {}, 2, 10, 0,
         10, 500, {0, 1, 2, 3, 4, 5, 6, 7}, 5, {200, -100}, {100, 100}},
        {"horizontal scrolled", LayoutFlowType::FlowHorizontal, AutoSizeType::No, {400, 200}, {100, 100}, {}, {}, 2, 10, 150,
         10, 500, {2, 3, 4, 5, 6, 7, 8, 9}, 9, {400, -100}, {100, 100}},
        {"auto layout 640", LayoutFlowType::FlowVertical, AutoSizeType::AutoLayour, {640, 400}, {200, 100}, {20, 0}, {}, 3,
         6, 0, 15, 200, {0, 1, 2, 3, 4, 5}, 4, {220, -100}, {200, 100}},
        {"auto layout 700", LayoutFlowType::FlowVertical, AutoSizeType::AutoLayour, {700, 400}, {200, 100}, {20, 0}, {}, 3,
         6, 0, 15, 220, {0, 1, 2, 3, 4, 5}, 4, {240, -110}, {220, 110}},
        {"padding and spacing", LayoutFlowType::FlowVertical, AutoSizeType::No, {100, 250}, {100, 100}, {0, 10}, {10, 0, 20, 5},
         1, 5, 0, 4, 575, {0, 1, 2}, 2, {10, -240}, {100, 100}},
        {"column count 0 counts as 1", LayoutFlowType::FlowVertical, AutoSizeType::No, {400, 400}, {100, 100}, {}, {}, 0, 20,
         0, 5, 2000, {0, 1, 2, 3}, 1, {0, -100}, {100, 100}},
    };
    for (const GridCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new scene for each case, so no pool or scroll offset carries over from the one before.
        RendererScene s(c.view, c.cell);
        s.list->layoutType = c.flow;
        s.list->autoSizeType = c.autoSize;
        s.list->cellSpacing = c.spacing;
        s.list->padding = c.padding;
        s.list->columnCount = c.columns;
        // Comes after the geometry, because setting the count works out the cell rectangles and
        // the pool from it.
        s.list->set_numItems(c.count);
        EXPECT_EQ(s.list->mRendererCount, c.pool);
        EXPECT_EQ(static_cast<int>(s.list->mList_items.size()), c.pool);
        const Vector2 size = s.content->sizeDelta();
        EXPECT_FLOAT_EQ(c.flow == LayoutFlowType::FlowHorizontal ? size.x : size.y, c.contentExtent);
        EXPECT_FLOAT_EQ(s.list->CellSize().x, c.cellSize.x);
        EXPECT_FLOAT_EQ(s.list->CellSize().y, c.cellSize.y);
        s.ScrollTo(c.scroll);
        // A cell that only touches the window's edge is not shown: at offset 0, row 4 starts at
        // 400 and stays out, while at 50 both row 0 and row 4 are partly visible.
        EXPECT_EQ(s.Shown(), c.shown);
        // The line arithmetic finds what a walk over every cell finds.
        std::vector<int> walk;
        for (const auto& r : s.list->itemsRect)
            if (r->Overlaps(s.list->mRectMask)) walk.push_back(r->Index);
        EXPECT_EQ(walk, c.shown);
        // The probe is looked up by data index. For three columns, item 7 is row 2, column 1, so
        // it sits at (100, -200).
        IDynamicItem* probe = s.list->TryFindItem(c.probe);
        ASSERT_NE(probe, nullptr);
        EXPECT_TRUE(probe->gameObject()->activeSelf());
        auto* rt = static_cast<RectTransform*>(probe->transform());
        EXPECT_FLOAT_EQ(rt->anchoredPosition().x, c.probeAt.x);
        EXPECT_FLOAT_EQ(rt->anchoredPosition().y, c.probeAt.y);
        // An item is active exactly when it is bound to a cell, so free ones cannot be seen.
        for (IDynamicItem* item : s.list->GetItemList()) EXPECT_EQ(item->gameObject()->activeSelf(), item->Index() >= 0);
    }
}

TEST(DynamicListRendererTest, BadGeometryAndTemplatesAreRefusedBeforeAnythingIsBuilt) {
    struct Bad {
        const char* name;
        Vector2 cell, spacing;
        AutoSizeType autoSize;
        bool dynamicItem;
        const char* error;
    };
    // NaN is not above 0, so a test for a positive size refuses it, whereas a test for zero or
    // less would let it pass.
    const float nan = std::nanf("");
    const std::vector<Bad> cases = {
        {"zero block", {100, 0}, {0, 0}, AutoSizeType::No, true, "above 0"},
        {"negative block", {100, 50}, {0, -80}, AutoSizeType::No, true, "above 0"},
        {"NaN cell", {100, nan}, {0, 0}, AutoSizeType::No, true, "above 0"},
        {"auto layout without width", {0, 100}, {0, 0}, AutoSizeType::AutoLayour, true, "cellSize.x"},
        {"template without item", {100, 100}, {0, 0}, AutoSizeType::No, false, "has no IDynamicItem"},
    };
    // A block is the cell plus its spacing: 50 - 80 = -30 is refused although the cell itself is
    // fine. Auto layout needs a cell width to scale the height by, so a zero width is an error of
    // its own.
    for (const Bad& c : cases) {
        SCOPED_TRACE(c.name);
        RendererScene s({400, 400});
        s.list->cellSize = c.cell;
        s.list->cellSpacing = c.spacing;
        s.list->autoSizeType = c.autoSize;
        if (!c.dynamicItem) s.list->itemTemplate = Ref<GameObject>(s.Template("Plain", {100, 100}, false));
        LogCapture log;
        // The refusal has to come before any work: the pool, the cell rectangles and the render
        // calls are all checked to be empty afterwards.
        s.list->set_numItems(20);
        EXPECT_TRUE(log.Contains(LogType::Error, c.error));
        EXPECT_TRUE(s.list->mList_items.empty());
        EXPECT_TRUE(s.list->itemsRect.empty());
        EXPECT_TRUE(s.rendered.empty());
    }
}

TEST(DynamicListRendererTest, ScrollingAWindowAtATimeRebindsThePoolAndSkipsItemsDestroyedMidPass) {
    RendererScene s({400, 400});
    // Added to the template before the pool is built, so the copies carry the counter. The
    // template is inactive, so the copies start hidden and count only what the list does to them.
    s.list->itemTemplate->AddComponent<EnableCounter>();
    s.list->set_numItems(1000);
    std::vector<EnableCounter*> counters;
    for (IDynamicItem* item : s.list->GetItemList()) counters.push_back(item->gameObject()->GetComponent<EnableCounter>());
    ASSERT_EQ(counters.size(), 5u);
    for (int step = 1; step <= 3; ++step) {
        SCOPED_TRACE(step);
        s.rendered.clear();
        // Moves by a whole window of four rows, so none of the old cells stays visible and all
        // four bound items have to take new ones.
        s.ScrollTo(400.0f * static_cast<float>(step));
        const std::vector<int> window{4 * step, 4 * step + 1, 4 * step + 2, 4 * step + 3};
        EXPECT_EQ(s.Shown(), window);
        // Four calls for the four new rows, in rising order, and none for the pool's fifth item,
        // which stays free.
        EXPECT_EQ(s.rendered, window);
        for (int i : window) {
            auto* rt = static_cast<RectTransform*>(s.list->TryFindItem(i)->transform());
            EXPECT_FLOAT_EQ(rt->anchoredPosition().y, -100.0f * static_cast<float>(i));
        }
        for (IDynamicItem* item : s.list->GetItemList()) EXPECT_EQ(item->gameObject()->activeSelf(), item->Index() >= 0);
    }
    // An item that moves to another cell is hidden and shown again, so its components hear both.
    int enables = 0, disables = 0;
    for (EnableCounter* c : counters) enables += c->enables, disables += c->disables;
    // Four items are shown at first, then four are hidden and four shown in each of three scrolls:
    // 16 enables and 12 disables.
    EXPECT_EQ(enables, 4 + 3 * 4);
    EXPECT_EQ(disables, 3 * 4);
    EXPECT_EQ(s.list->mList_items.size(), 5u);

    // A renderer that destroys a free item: the pass takes the next one, and the free list drops it.
    s.list->itemRenderer = [&](int i, GameObject*) {
        s.rendered.push_back(i);
        // Row 16 takes one of the five free items and this destroys another, which leaves three,
        // just enough for rows 17 to 19.
        if (i == 16 && !s.list->reserveItems.empty())
            Object::DestroyImmediate(s.list->reserveItems.back()->gameObject());
    };
    s.rendered.clear();
    s.ScrollTo(1650);  // rows 16 to 20: the fifth cell finds no live free item
    EXPECT_EQ(s.rendered, (std::vector<int>{16, 17, 18, 19}));
    for (const auto& r : s.list->reserveItems) EXPECT_NE(r.get(), nullptr);
}

TEST(DynamicListRendererTest, ACellWithoutAFreeItemIsSkippedWithAWarning) {
    RendererScene s({400, 400});
    s.list->set_numItems(20);
    // A view of 800 at offset 50 touches nine rows, but the pool was made for 400 and has five
    // items. The mask is set by hand because no refresh comes to do it.
    s.view->set_sizeDelta({400, 800});  // grown since the refresh
    s.list->mRectMask.height = 800;
    LogCapture log;
    s.ScrollTo(50);
    EXPECT_TRUE(log.Contains(LogType::Warning, "no free item"));
    // The five items are still used; only the cells left over go without.
    EXPECT_EQ(s.Shown().size(), 5u);
}

TEST(DynamicListRendererTest, CountChangesUnbindAndLookupsSeeOnlyTheWindow) {
    RendererScene s({400, 400});
    s.list->set_numItems(20);
    EXPECT_NE(s.list->TryFindItem(2), nullptr);
    // Item 10 exists in the data but lies outside the window, so the lookup gives null and not an
    // error.
    EXPECT_EQ(s.list->TryFindItem(10), nullptr);
    s.ScrollTo(1000);
    EXPECT_EQ(s.list->TryFindItem(2), nullptr);
    EXPECT_NE(s.list->TryFindItem(11), nullptr);
    // The list is still scrolled to 1000, far below three rows, so the items bound to rows from 10
    // on must be let go and not keep an index that no longer exists.
    s.list->set_numItems(3);
    EXPECT_EQ(s.list->itemsRect.size(), 3u);
    for (IDynamicItem* item : s.list->GetItemList()) EXPECT_LT(item->Index(), 3);
    EXPECT_FLOAT_EQ(s.content->sizeDelta().y, 300);
}

TEST(DynamicListRendererTest, RendererErrorsAreLoggedAndTheOtherCellsStillRender) {
    RendererScene s({400, 400});
    s.list->itemRenderer = [&](int i, GameObject*) {
        s.rendered.push_back(i);
        if (i == 1) throw std::runtime_error("bad row");
    };
    LogCapture log;
    // The provider also sets the count: three values make three cells, and each item is given the
    // value at its index.
    s.list->SetDataProvider({std::any(std::string("a")), std::any(std::string("b")), std::any(std::string("c"))});
    EXPECT_EQ(s.rendered, (std::vector<int>{0, 1, 2}));
    EXPECT_TRUE(log.Contains(LogType::Error, "bad row"));
    EXPECT_EQ(s.list->TryFindItem(2)->GetData<std::string>(), "c");
    // The data is held as std::any, so asking for a type other than the stored one throws and does
    // not convert.
    EXPECT_THROW(s.list->TryFindItem(2)->GetData<int>(), std::bad_any_cast);
}

TEST(DynamicListRendererTest, ChangesFromInsideTheRendererActAfterThePass) {
    RendererScene s({400, 400});
    bool shrink = true, clear = true;
    s.list->itemRenderer = [&](int i, GameObject*) {
        s.rendered.push_back(i);
        // The flag makes the request once. The smaller list renders row 0 as well, and without the
        // flag it would ask again on every pass.
        if (i == 0 && shrink) {
            shrink = false;
            s.list->set_numItems(2);
            EXPECT_EQ(s.list->itemsRect.size(), 20u);  // not yet
        }
    };
    s.list->set_numItems(20);
    // The waiting change has been carried out by the time the outer call returns, so no frame is
    // needed to see it.
    EXPECT_EQ(s.list->itemsRect.size(), 2u);
    EXPECT_EQ(s.Shown(), (std::vector<int>{0, 1}));
    s.list->itemRenderer = [&](int, GameObject*) {
        if (clear) {
            clear = false;
            // Clearing and refreshing in the middle of a pass must wait as well, as the pass is
            // still walking the items. The pool of five is whole afterwards.
            s.list->ClearItem();
            s.list->RefreshAll();
        }
    };
    s.list->set_numItems(6);
    EXPECT_EQ(s.Shown(), (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(s.list->mList_items.size(), 5u);
    // A renderer that destroys its own list ends the pass there.
    int calls = 0;
    s.list->itemRenderer = [&](int, GameObject*) {
        // Counted first, because the lambda is stored in the list it destroys and may go with it.
        // Rows 1 to 3 must not be asked for, and the list pointer is dead from here on.
        ++calls;
        Object::DestroyImmediate(s.list);
    };
    s.list->RefreshAll();
    EXPECT_EQ(calls, 1);
}

TEST(ListViewTest, AGetterThatDestroysItsViewEndsThePass) {
    ListScene s({400, 400});
    auto* list = s.view->gameObject()->AddComponent<ListView>();
    list->AddItemPrefab(s.Template("Row", {400, 100}, false), 0, 0);
    int calls = 0;
    list->InitListView(10, [&](ListView* v, int) -> ListViewItem* {
        ++calls;
        // The item is made while the view still exists. The view is gone by the time its own loop
        // gets this item back, so the loop has to notice and stop before it asks for index 1.
        ListViewItem* item = v->NewListViewItem("Row");
        Object::DestroyImmediate(v);
        return item;
    });
    EXPECT_EQ(calls, 1);
    // Further frames show that nothing registered for updates still points at the destroyed view.
    s.ui.Idle(2);
}

TEST(DynamicListRendererTest, ScrollToViewClampsFailsOutsideAndTweensLinearly) {
    RendererScene s({400, 400});
    s.list->set_numItems(20);
    // Row 19 starts at 1900, but the content ends at 2000 and the view takes 400, so the move
    // stops at 1600. A duration of 0 moves at once, without a frame.
    s.list->ScrollToView(19, 0);
    EXPECT_FLOAT_EQ(s.content->anchoredPosition().y, 1600);
    EXPECT_EQ(s.Shown(), (std::vector<int>{16, 17, 18, 19}));
    try {
        s.list->ScrollToView(20, 0);
        ADD_FAILURE() << "no error";
    } catch (const std::out_of_range& e) {
        EXPECT_STREQ(e.what(), "Locate Index Error 20");
    }
    EXPECT_THROW(s.list->ScrollToView(-1, 0), std::out_of_range);
    s.list->ScrollToTop();
    // The window is rendered again by the move itself, so no separate update is needed.
    EXPECT_EQ(s.Shown(), (std::vector<int>{0, 1, 2, 3}));

    // 500 in 0.3 s is nine frames of 1/30 s, about 55.6 each.
    s.list->ScrollToView(5, 0.3f);
    std::vector<float> ys;
    for (int f = 0; f < 4; ++f) {
        s.ui.Idle();
        ys.push_back(s.content->anchoredPosition().y);
    }
    for (size_t k = 1; k < ys.size(); ++k) EXPECT_NEAR(ys[k] - ys[k - 1], 500 / 9.0f, 0.01f);  // linear at 1/30 s a frame
    // The list renders while it moves: after four frames the offset is about 222, so row 2 is the
    // first one shown.
    EXPECT_EQ(s.Shown().front(), static_cast<int>(ys.back() / 100));
    // A second move stops the first: the content never heads back to cell 5.
    s.list->ScrollToView(2, 0.3f);
    const float from = s.content->anchoredPosition().y;
    // Twelve frames are 0.4 s, longer than the second move takes. The extra frames afterwards
    // would show the first move if it were still pulling towards 500.
    s.ui.Idle(12);
    EXPECT_FLOAT_EQ(s.content->anchoredPosition().y, 200);
    EXPECT_LT(200, from);
    EXPECT_FALSE(s.list->_tweenMove.IsRunning());
    s.ui.Idle(3);
    EXPECT_FLOAT_EQ(s.content->anchoredPosition().y, 200);
}

TEST(DynamicListRendererTest, LuaShutdownAndDestructionDropTheCallbacks) {
    RendererScene s({400, 400});
    s.list->BindEvent([](int, GameObject*) {}, [](int, GameObject*) {});
    // Binds the list's own callbacks again, so the arguments are the very members being replaced.
    // One shutdown must still clear both.
    s.list->BindEvent(s.list->itemRenderer, s.list->onClickItem);
    RaiseLuaDispose();
    EXPECT_FALSE(s.list->itemRenderer);
    EXPECT_FALSE(s.list->onClickItem);
    // Binding after a shutdown subscribes the list anew, which gives the destruction below
    // something to remove.
    s.list->BindEvent([](int, GameObject*) {}, nullptr);
    Object::DestroyImmediate(s.list);
    RaiseLuaDispose();  // reaches no destroyed component
}

TEST(CentredRowsLayoutTest, RowsAreCentredAndTheSpecialLayoutMirrors) {
    testui::UiScene ui;
    GameObject* tmpl = GameObject::Create("Planet");
    tmpl->SetActive(false);
    auto* planets = GameObject::Create("Planets")->AddComponent<PlanetsLayout>();
    auto* special = GameObject::Create("Special")->AddComponent<SpecialLayout>();
    std::vector<int> order;
    for (CentredRowsLayout* l : std::initializer_list<CentredRowsLayout*>{planets, special}) {
        // Rows of three and two hold five items, so the valid indices are 0 to 4.
        l->m_VerticalNum = {3, 2};
        l->m_Item = Ref<GameObject>(tmpl);
    }
    planets->BindEvent([&](int i, GameObject*) { order.push_back(i); });
    // This form of callback takes the object before the index. Adding 10 tells its calls apart
    // from those of the other layout.
    special->BindEvent(LayoutDelegate([&](GameObject*, int i) { order.push_back(10 + i); }));
    // Neighbours are 100 apart and each row is centred by itself: three items start at -100, two
    // at -50. The two rows lie 50 above and below the middle.
    const std::vector<std::pair<int, Vector2>> expected = {{0, {-100, 50}}, {1, {0, 50}}, {2, {100, 50}}, {3, {-50, -50}}, {4, {50, -50}}};
    for (const auto& [i, at] : expected) {
        EXPECT_FLOAT_EQ(planets->GetItemPos(i).x, at.x);
        EXPECT_FLOAT_EQ(planets->GetItemPos(i).y, at.y);
        // Only the sign of x is turned, so item 0 is at the right end of its row instead of the
        // left.
        EXPECT_FLOAT_EQ(special->GetItemPos(i).x, -at.x);
    }
    EXPECT_THROW(planets->GetItemPos(5), std::out_of_range);
    EXPECT_THROW(planets->GetItemPos(-1), std::out_of_range);
    // Creates the five items and calls the renderer for them in order; names and positions both
    // follow the index.
    planets->Refresh(5);
    EXPECT_EQ(planets->GetItemList().size(), 5u);
    EXPECT_EQ(planets->GetItemList()[4]->name(), "PlanetsGridItem4");
    EXPECT_FLOAT_EQ(planets->GetItemList()[3]->transform()->localPosition().x, -50);
    special->CreateItem(2);
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4, 10, 11}));
    // More items than the rows hold: the ones before are placed, then the index error.
    EXPECT_THROW(planets->CreateItem(6), std::out_of_range);
    RaiseLuaDispose();
    EXPECT_FALSE(planets->itemRenderer);
    // Each layout keeps its callback in a different member, depending on the form that was bound,
    // and the shutdown has to clear both kinds.
    EXPECT_FALSE(special->loadEvent);
}

TEST(LayoutAutoPoolViewTest, CountsRecycleReuseAndCallInOrder) {
    testui::UiScene ui;
    RectTransform* box = ui.Rect("Box", {300, 300});
    auto* view = box->gameObject()->AddComponent<LayoutAutoPoolView>();
    {
        LogCapture log;
        // With no template set, this reports an error and goes no further. The same holds for a
        // template without a RectTransform, and no pool is created in either case.
        view->InitView(nullptr);
        EXPECT_TRUE(log.Contains(LogType::Error, "A item prefab is null "));
        GameObject* plain = GameObject::Create("Plain");
        view->mItemTemplate = Ref<GameObject>(plain);
        view->InitView(nullptr);
        EXPECT_TRUE(log.Contains(LogType::Error, "RectTransform component is not found in the prefab Plain"));
        EXPECT_FALSE(view->mItemPool);
    }
    RectTransform* tmpl = ui.Rect("Row", {100, 40});
    tmpl->gameObject()->SetActive(false);
    view->mItemTemplate = Ref<GameObject>(tmpl->gameObject());
    std::vector<int> calls;
    view->InitView([&](int i, GameObject*) { calls.push_back(i); });
    // The callback runs once for each index, in rising order, before the setter returns.
    view->set_numitems(5);
    EXPECT_EQ(calls, (std::vector<int>{0, 1, 2, 3, 4}));
    std::vector<ListViewItem*> first;
    // Kept to show later that items are reused and not made again.
    for (int i = 0; i < 5; ++i) first.push_back(view->GetItemByIndex(i));
    calls.clear();
    view->set_numitems(3);
    // The items that stay are rendered again too, since the data behind them may have changed.
    EXPECT_EQ(calls, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(view->mItemList.size(), 3u);
    // The surplus items are hidden and returned to the pool, not destroyed, so the old pointers
    // can still be read.
    EXPECT_FALSE(first[3]->gameObject()->activeSelf());
    EXPECT_FALSE(first[4]->gameObject()->activeSelf());
    EXPECT_THROW(view->GetItemByIndex(3), std::out_of_range);
    calls.clear();
    view->set_numitems(5);
    EXPECT_EQ(calls, (std::vector<int>{0, 1, 2, 3, 4}));
    // Only the first three are compared, because the pool may hand the last two back in either
    // order.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(view->GetItemByIndex(i), first[static_cast<size_t>(i)]);
    for (int i = 0; i < 5; ++i) {
        // The sibling order must match the index, because a layout group places children in that
        // order; reused items have to be moved to their place.
        EXPECT_EQ(view->GetItemByIndex(i)->transform()->GetSiblingIndex(), i);
        EXPECT_TRUE(view->GetItemByIndex(i)->gameObject()->activeSelf());
    }
    calls.clear();
    view->set_numitems(0);
    EXPECT_TRUE(calls.empty());
    EXPECT_TRUE(view->mItemList.empty());
    for (ListViewItem* item : first) EXPECT_FALSE(item->gameObject()->activeSelf());
}

// --- the list-view package -----------------------------------------------------------------

struct PackageScene : ListScene {
    ListView* list = nullptr;
    std::vector<int> asked;

    PackageScene() : ListScene({400, 400}) {
        list = view->gameObject()->AddComponent<ListView>();
        // Row is added first, which makes its height of 100 the estimate for rows not asked for
        // yet.
        list->AddItemPrefab(Template("Row", {400, 100}, false), 0, 2);
        list->AddItemPrefab(Template("Tall", {400, 150}, false), 0, 0);
    }
    // With 0 all items are rows, and the check before the remainder also avoids dividing by zero.
    // With 2, items 0, 2, 4 and so on are tall. The lambda uses the scene, so the list must not
    // call it after the scene is gone.
    ListView::ItemGetter Getter(int tallEvery = 0) {
        return [this, tallEvery](ListView* v, int i) -> ListViewItem* {
            asked.push_back(i);
            return v->NewListViewItem(tallEvery && i % tallEvery == 0 ? "Tall" : "Row");
        };
    }
    // Asks for each index in turn, so the result is already in rising order.
    std::vector<int> Shown() const {
        std::vector<int> out;
        for (int i = 0; i < list->ItemTotalCount(); ++i)
            if (list->GetShownItemByItemIndex(i)) out.push_back(i);
        return out;
    }
};

TEST(ListViewTest, ShowsOnlyTheWindowAndMovesToAnItem) {
    PackageScene s;
    s.list->InitListView(100, s.Getter());
    EXPECT_EQ(s.Shown(), (std::vector<int>{0, 1, 2, 3}));
    // One request for each visible row: the getter must not be called for the 96 rows out of
    // sight.
    EXPECT_EQ(s.asked, (std::vector<int>{0, 1, 2, 3}));
    EXPECT_FLOAT_EQ(s.content->sizeDelta().y, 10000);
    s.asked.clear();
    s.list->MovePanelToItemIndex(50, 0);
    EXPECT_EQ(s.Shown(), (std::vector<int>{50, 51, 52, 53}));
    EXPECT_FLOAT_EQ(static_cast<RectTransform*>(s.list->GetShownItemByItemIndex(51)->transform())->anchoredPosition().y, -5100);
    s.list->MovePanelToItemIndex(99, 0);  // only as far as the content allows
    // Row 99 would start at 9900, but the content is 10000 long and the view 400, so the end is
    // 9600.
    EXPECT_FLOAT_EQ(s.content->anchoredPosition().y, 9600);
    s.asked.clear();
    s.list->RefreshAllShownItem();
    EXPECT_EQ(s.asked, (std::vector<int>{96, 97, 98, 99}));
    // Passing false keeps the offset of 9600, far beyond the 1000 that ten rows take, so nothing
    // is visible. The call without it returns to the top.
    s.list->SetListItemCount(10, false);
    EXPECT_TRUE(s.Shown().empty());
    s.list->SetListItemCount(10);
    EXPECT_EQ(s.Shown(), (std::vector<int>{0, 1, 2, 3}));
    // Pools: only the shown items are live and active.
    int active = 0;
    // Counts the children that are active, so items put back in the pool show up here if they were
    // left visible.
    for (int c = 0; c < s.content->childCount(); ++c) active += s.content->GetChild(c)->gameObject()->activeSelf();
    EXPECT_EQ(active, 4);
    LogCapture log;
    EXPECT_EQ(s.list->NewListViewItem("Nope"), nullptr);
    EXPECT_TRUE(log.Contains(LogType::Error, "no item template is named Nope"));
}

TEST(ListViewTest, ItemsOfTheirOwnSizeStackAndAFailingGetterLeavesABlankSlot) {
    PackageScene s;
    s.list->InitListView(10, s.Getter(2));
    // 150, 100, 150: the third ends at the window's edge, where the fourth would start.
    EXPECT_EQ(s.Shown(), (std::vector<int>{0, 1, 2}));
    ASSERT_NE(s.list->GetShownItemByItemIndex(2), nullptr);
    EXPECT_FLOAT_EQ(s.list->GetShownItemByItemIndex(2)->CachedRectTransform()->anchoredPosition().y, -250);
    EXPECT_FLOAT_EQ(s.content->sizeDelta().y, 400 + 7 * 100);  // unseen rows count as the first template
    LogCapture log;
    // This getter makes plain rows only. It is wrapped so that index 0 gives nothing and index 2
    // throws, while the others go on as usual.
    auto getter = s.Getter();
    s.list->mOnGetItemByIndex = [getter](ListView* v, int i) -> ListViewItem* {
        if (i == 2) throw std::runtime_error("no row");
        return i == 0 ? nullptr : getter(v, i);
    };
    s.list->RefreshAllShownItem();
    // A blank slot keeps its extent; the row after it is shown in place, and so is the one after
    // the failed slot.
    s.content->set_anchoredPosition({0, 100});
    // The window now covers 100 to 500. Slots 0 and 2 keep their earlier 150, so row 1 starts at
    // 150 and row 3 at 150 + 100 + 150 = 400; row 4 would start at 500, just outside.
    s.list->UpdateListView();
    EXPECT_EQ(s.Shown(), (std::vector<int>{1, 3}));
    EXPECT_TRUE(log.Contains(LogType::Error, "no row"));
    EXPECT_FLOAT_EQ(s.list->GetShownItemByItemIndex(1)->CachedRectTransform()->anchoredPosition().y, -150);
    EXPECT_FLOAT_EQ(s.list->GetShownItemByItemIndex(3)->CachedRectTransform()->anchoredPosition().y, -400);
    s.list->mOnGetItemByIndex = [](ListView*, int) -> ListViewItem* { return nullptr; };
    s.list->RefreshAllShownItem();
    EXPECT_TRUE(s.Shown().empty());
    // A negative count is reported and leaves the list empty.
    s.list->SetListItemCount(-3);
    EXPECT_TRUE(log.Contains(LogType::Error, "negative count"));
    EXPECT_EQ(s.list->ItemTotalCount(), 0);
}

TEST(ListViewTest, SnappingGlidesToTheNearestItemAndReports) {
    PackageScene s;
    s.list->mItemSnapEnable = true;
    std::vector<int> nearest, finished;
    // The first callback hears the end of a snap, the second each change of the nearest item. A
    // missing item is recorded as -1.
    s.list->BindOnSnap([&](ListView*, ListViewItem* i) { finished.push_back(i ? i->ItemIndex : -1); },
                       [&](ListView*, ListViewItem* i) { nearest.push_back(i ? i->ItemIndex : -1); });
    s.list->InitListView(20, s.Getter());
    // The view's centre is at 530 + 200 = 730 and item 7 spans 700 to 800, so its centre is 750.
    // Lining the two up takes an offset of 550.
    s.content->set_anchoredPosition({0, 530});  // the centre of item 7 is 20 above the view's centre
    PointerEventData drag;
    int begun = 0, ended = 0;
    // The middle callback is left empty, which must be accepted.
    s.list->BindEvent([&] { ++begun; }, nullptr, [&] { ++ended; });
    // A drag that begins and ends without moving, so the glide comes from the snap alone.
    s.list->OnBeginDrag(drag);
    s.list->OnEndDrag(drag);
    EXPECT_EQ(begun, 1);
    EXPECT_EQ(ended, 1);
    // Stops at the first report; 120 frames are the limit in case none comes.
    for (int f = 0; f < 120 && finished.empty(); ++f) s.ui.Idle();
    EXPECT_EQ(finished, (std::vector<int>{7}));
    EXPECT_FLOAT_EQ(s.content->anchoredPosition().y, 550);
    ASSERT_FALSE(nearest.empty());
    EXPECT_EQ(nearest.back(), 7);
    // Resting on the item must not report the end of the snap again.
    s.ui.Idle(5);
    EXPECT_EQ(finished.size(), 1u);
}

TEST(ListViewTest, ScriptShutdownAndDestructionDropEveryCallback) {
    PackageScene s;
    s.list->InitListView(5, s.Getter());
    s.list->BindEvent([] {}, [] {}, [] {});
    s.list->BindOnSnap([](ListView*, ListViewItem*) {}, [](ListView*, ListViewItem*) {});
    RaiseLuaDispose();
    EXPECT_FALSE(s.list->mOnGetItemByIndex);
    EXPECT_FALSE(s.list->mOnBeginDragAction);
    EXPECT_FALSE(s.list->mOnSnapNearestChanged);
    // Starting the list again after the shutdown subscribes it once more. Destroying it must undo
    // that, or the next shutdown would reach a dead view.
    s.list->InitListView(5, s.Getter());
    Object::DestroyImmediate(s.list);
    RaiseLuaDispose();
}

TEST(GridViewTest, CellsByRowAndColumnInsideTheWindow) {
    ListScene s({400, 400});
    auto* grid = s.view->gameObject()->AddComponent<GridView>();
    grid->AddItemPrefab(s.Template("Cell", {100, 100}, false), 0, 0);
    grid->mFixedColumnCount = 4;
    grid->mItemSize = {100, 100};
    // The padding is added below each row, so rows are 120 apart while columns stay 100 apart.
    grid->mItemPadding = {0, 20};
    std::vector<std::pair<int, int>> asked;
    grid->InitGridView(30, [&](GridView* g, int, int row, int col) {
        asked.emplace_back(row, col);
        return g->NewListViewItem("Cell");
    });
    // Rows at 0, 120, 240, 360: four rows of four reach the 400 window.
    EXPECT_EQ(asked.size(), 16u);
    // The sixth request is index 5, which is 1 * 4 + 1: row 1, column 1. The grid asks row by row.
    EXPECT_EQ(asked[5], (std::pair<int, int>{1, 1}));
    ASSERT_NE(grid->GetShownItemByItemIndex(9), nullptr);
    EXPECT_EQ(grid->GetShownItemByRowColumn(2, 1), grid->GetShownItemByItemIndex(9));
    EXPECT_FLOAT_EQ(grid->GetShownItemByItemIndex(9)->CachedRectTransform()->anchoredPosition().y, -240);
    // Index 20 opens row 5 at 600, below the window.
    EXPECT_EQ(grid->GetShownItemByItemIndex(20), nullptr);
    // Thirty items in fours need eight rows, the last of them half full. The padding after the
    // last row is taken off, which gives 940.
    EXPECT_FLOAT_EQ(s.content->sizeDelta().y, 8 * 120 - 20);
    // The window now covers 480 to 880, which is rows 4 to 7. Row 7 starts at 840 and holds items
    // 28 and 29.
    s.content->set_anchoredPosition({0, 480});
    grid->UpdateGridView();
    EXPECT_EQ(grid->GetShownItemByItemIndex(9), nullptr);
    EXPECT_NE(grid->GetShownItemByItemIndex(29), nullptr);
    grid->mFixedColumnCount = 0;  // counts as one column
    // With one column the three items stack, so the last is at row 2, column 0. Setting the count
    // lays the grid out anew with the changed column number.
    grid->SetListItemCount(3);
    EXPECT_NE(grid->GetShownItemByRowColumn(2, 0), nullptr);
    RaiseLuaDispose();
    EXPECT_FALSE(grid->mOnGetItemByRowColumn);
}

}  // namespace
