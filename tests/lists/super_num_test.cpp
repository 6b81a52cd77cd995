#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "boot/lua_manager.h"
#include "engine/log.h"
#include "engine/ui/listview/list_view.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/text.h"
#include "lists/super_num.h"
#include "support/ui_scene.h"

using namespace engine;
using engine::listview::ListView;
using engine::listview::ListViewItem;
using EngineBridge::UI::QuilUIEventListener;

namespace {

void TopLeft(RectTransform* rt) {
    rt->set_anchorMin({0, 1});
    rt->set_anchorMax({0, 1});
    rt->set_pivot({0, 1});
}

// A picker whose window shows one number (100 tall) at a time, with its two buttons.
struct Picker {
    testui::UiScene ui;
    ListView* list = nullptr;
    RectTransform* content = nullptr;
    SuperNum* picker = nullptr;
    QuilUIEventListener *minus = nullptr, *plus = nullptr;
    std::vector<int> reports;
    PointerEventData pointer;

    Picker() {
        RectTransform* view = ui.Rect("Numbers", {200, 100});
        auto* scroll = view->gameObject()->AddComponent<ScrollRect>();
        scroll->movementType = ScrollRect::MovementType::Unrestricted;
        scroll->inertia = false;
        content = ui.Rect("Content", {200, 0}, {}, view);
        TopLeft(content);
        scroll->set_content(content);
        list = view->gameObject()->AddComponent<ListView>();
        RectTransform* item = ui.Rect("ItemNum", {200, 100});
        TopLeft(item);
        ui.Rect("num", {200, 100}, {}, item)->gameObject()->AddComponent<Text>();
        item->gameObject()->SetActive(false);
        list->AddItemPrefab(item->gameObject(), 0, 0);
        minus = ui.Rect("Sub", {50, 50})->gameObject()->AddComponent<QuilUIEventListener>();
        plus = ui.Rect("Add", {50, 50})->gameObject()->AddComponent<QuilUIEventListener>();
        picker = GameObject::Create("Picker")->AddComponent<SuperNum>();
        picker->listView = Ref<ListView>(list);
        picker->SuperSub = Ref<QuilUIEventListener>(minus);
        picker->SuperAdd = Ref<QuilUIEventListener>(plus);
        ui.Idle();  // starts the picker, which binds the buttons and the snapping
    }
    void Init(int min, int max, int offset) {
        picker->InitSuperNum(min, max, offset, SuperNum::BackNumber([this](int n) { reports.push_back(n); }));
    }
    std::string Label(int index) const {
        ListViewItem* item = list->GetShownItemByItemIndex(index);
        if (!item) return "<none>";
        return item->transform()->Find("num")->gameObject()->GetComponent<Text>()->text();
    }
    void Tap(QuilUIEventListener* b) { b->m_onEventClick->Invoke(b->gameObject(), &pointer); }
    void Hold(QuilUIEventListener* b) { b->m_onEventLongPress->Invoke(b->gameObject(), &pointer); }
    void Release(QuilUIEventListener* b) { b->m_onEventUp->Invoke(b->gameObject(), &pointer); }
    // Steps just over the repeat interval, one repeat each.
    void Ticks(int n) {
        for (int i = 0; i < n; ++i) ui.player.Step(0.1001);
    }
};

TEST(SuperNumTest, HoldingAButtonStepsFasterUntilTheLimit) {
    Picker p;
    p.Init(1, 100, 0);
    EXPECT_EQ(p.list->ItemTotalCount(), 100);
    EXPECT_EQ(p.Label(0), "<none>");  // below the range: a blank slot
    p.picker->MovePanelToItemIndex(1, 0);
    EXPECT_EQ(p.Label(1), "1");

    p.picker->MovePanelToItemIndex(10, 0);
    p.Hold(p.plus);
    p.Ticks(20);
    EXPECT_EQ(p.reports, (std::vector<int>{11, 13, 16, 20, 25, 31, 38, 46, 55, 65, 76, 88, 99}));
    EXPECT_EQ(p.Label(99), "99");
    p.Release(p.plus);
    p.reports.clear();
    p.Tap(p.plus);  // at the top already: the same value again
    EXPECT_EQ(p.reports, (std::vector<int>{99}));

    p.reports.clear();
    p.picker->MovePanelToItemIndex(10, 0);
    p.Hold(p.minus);
    p.Ticks(8);
    EXPECT_EQ(p.reports, (std::vector<int>{9, 7, 4, 1}));
    EXPECT_EQ(p.picker->Num, 1);
    // Leaving the button stops the repeat as releasing does.
    p.minus->m_onEventOut->Invoke(p.minus->gameObject(), &p.pointer);
    p.reports.clear();
    p.picker->MovePanelToItemIndex(50, 0);
    p.Ticks(3);
    EXPECT_TRUE(p.reports.empty());
    EXPECT_EQ(p.picker->Num, 50);
}

TEST(SuperNumTest, OffsetLabelsSnapToTheirIndexAndMovingReportsNothing) {
    Picker p;
    p.list->mItemSnapEnable = true;
    p.Init(0, 10, 1);
    EXPECT_EQ(p.Label(0), "1");
    p.picker->MovePanelToItemIndex(9, 0);
    EXPECT_EQ(p.Label(9), "10");

    // Let go a little past the label '5' (index 4): the list glides back and reports 4.
    p.reports.clear();
    p.content->set_anchoredPosition({0, 430});
    p.list->OnBeginDrag(p.pointer);
    p.list->OnEndDrag(p.pointer);
    for (int f = 0; f < 200 && p.reports.empty(); ++f) p.ui.Idle();
    EXPECT_EQ(p.reports, (std::vector<int>{4}));
    EXPECT_EQ(p.picker->Num, 4);

    p.reports.clear();
    p.picker->MovePanelToItemIndex(7, 0);
    p.ui.Idle(10);
    EXPECT_TRUE(p.reports.empty());
    EXPECT_EQ(p.picker->Num, 7);
    EXPECT_FLOAT_EQ(p.content->anchoredPosition().y, 700);
    p.Tap(p.plus);
    p.ui.Idle(10);
    EXPECT_EQ(p.reports, (std::vector<int>{8}));
    p.picker->ResetNum();
    EXPECT_EQ(p.reports.back(), 0);
}

TEST(SuperNumTest, AnEmptyRangeShowsAndStepsNothing) {
    Picker p;
    p.Init(5, 5, 0);
    EXPECT_EQ(p.list->ItemTotalCount(), 5);
    EXPECT_EQ(p.list->ShownItemCount(), 0);
    p.picker->Num = 2;
    p.Tap(p.plus);
    p.Tap(p.minus);
    p.Hold(p.plus);
    p.Ticks(5);
    EXPECT_TRUE(p.reports.empty());
    EXPECT_EQ(p.picker->Num, 2);
    p.Release(p.plus);

    // Re-initialising keeps the list and changes the range only.
    LogCapture log;
    p.Init(8, 3, 0);
    EXPECT_EQ(p.picker->limitMin(), 8);
    EXPECT_EQ(p.picker->limitMax(), 3);
    p.Init(0, -4, 0);
    EXPECT_TRUE(log.Contains(LogType::Error, "limitMax -4 is negative"));
    EXPECT_EQ(p.list->ItemTotalCount(), 0);
    p.Init(0, 3, 0);
    EXPECT_EQ(p.Label(0), "0");
    p.picker->Num = 2;
    p.Tap(p.plus);
    EXPECT_EQ(p.reports, (std::vector<int>{2}));
}

TEST(SuperNumTest, ShutdownAndDestructionDropTheCallbackAndTheButtons) {
    Picker p;
    p.Init(0, 10, 0);
    p.Init(0, 10, 0);
    EXPECT_EQ(p.plus->m_onEventClick->listenerCount(), 1);
    if (auto d = LuaManager::OnLuaEvnDispose()) d();
    EXPECT_FALSE(p.picker->BackNum);
    p.Tap(p.plus);
    EXPECT_TRUE(p.reports.empty());
    Object::DestroyImmediate(p.picker->gameObject());
    EXPECT_EQ(p.plus->m_onEventClick->listenerCount(), 0);
    EXPECT_EQ(p.minus->m_onEventUp->listenerCount(), 0);
    p.Tap(p.plus);
    p.Hold(p.minus);
    p.Ticks(2);
    EXPECT_TRUE(p.reports.empty());
}

}  // namespace
