/*
 * Tests a scroll list that shows many entries with a few item objects. The fixture sets data,
 * index, padding and visible count before the first frame, when the list builds its items from the
 * template under the panel. Moving the panel then changes the index, and the items are re-windowed
 * on a following frame, so tests go through ScrollTo or call DoScroll themselves. Rows are 50
 * high; apart from the short list, three are visible, with two buffer rows on each side.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <any>
#include <set>
#include <string>
#include <vector>

#include "engine/log.h"
#include "engine/ui/selectable.h"
#include "lists/scroll_list.h"
#include "support/ui_scene.h"
#include "widgets/quil_scroll_rect.h"

using namespace engine;

namespace {

std::vector<std::any> Numbers(int n) {
    std::vector<std::any> out;
    for (int i = 0; i < n; ++i) out.emplace_back(std::int64_t{i});
    return out;
}

// A vertical list whose panel holds a 100 x 50 template (with a button), drawn after one frame.
struct ListFixture {
    testui::UiScene ui;
    RectTransform* own = nullptr;
    QuilScrollRect* scroll = nullptr;
    RectTransform* panel = nullptr;
    ScrollList* list = nullptr;

    // Position limits and inertia are off so that a panel position set by a test stays where it
    // was put. Without a template the list component is gone after the first frame, so list must
    // not be used then.
    ListFixture(int sizeNum, int entries, int index = 0, float padding = 0, bool withTemplate = true) {
        own = ui.Rect("List", {100, 150});
        scroll = own->gameObject()->AddComponent<QuilScrollRect>();
        scroll->movementType = ScrollRect::MovementType::Unrestricted;
        scroll->inertia = false;
        panel = ui.Rect("Panel", {100, 0}, {}, own);
        scroll->set_content(panel);
        if (withTemplate) ui.Rect("Row", {100, 50}, {}, panel)->gameObject()->AddComponent<Button>();
        list = own->gameObject()->AddComponent<ScrollList>();
        list->set_SizeNum(sizeNum);
        list->set_padding(padding);
        list->setListDataAsNew(Numbers(entries), 0);
        list->set_index(index);
        ui.Idle();
    }
    // The cache may hold hidden or destroyed items, and its order need not follow the rows, hence
    // the filter and the sort.
    std::vector<int> Ids() const {
        std::vector<int> ids;
        for (const auto& r : list->_listItemCache)
            if (ListItem* item = r.get(); item && item->gameObject()->activeSelf()) ids.push_back(item->id);
        std::sort(ids.begin(), ids.end());
        return ids;
    }
    void ScrollTo(float y) {
        panel->set_anchoredPosition({0, y});
        ui.Idle(2);  // the value change, then the re-windowing
    }
};

std::vector<int> Range(int a, int b) {
    std::vector<int> out;
    for (int i = a; i <= b; ++i) out.push_back(i);
    return out;
}

TEST(ScrollListTest, WindowsFollowTheScrollWithBuffersEachSide) {
    // Seven items are shown: 3 visible plus 2 buffers on each side. The first draw begins at the
    // index itself, 5 to 11, with the panel at 5 * 50 = 250.
    ListFixture f(3, 100, 5);
    ASSERT_TRUE(f.list->isInit());
    EXPECT_EQ(f.Ids(), Range(5, 11));
    EXPECT_FLOAT_EQ(f.panel->anchoredPosition().y, 250);
    EXPECT_FLOAT_EQ(f.panel->sizeDelta().y, 5000);
    EXPECT_TRUE(f.list->isScroll());
    EXPECT_EQ(f.list->Panel(), f.panel);
    EXPECT_EQ(f.list->ASR(), f.scroll);
    ListItem* seven = f.list->getListItemById(7)->GetComponent<ListItem>();
    EXPECT_EQ(seven->gameObject()->name(), "7");
    EXPECT_FLOAT_EQ(seven->CachedRect()->anchoredPosition().y, -350);
    f.ScrollTo(300);
    // 300 / 50 gives index 6, so the window runs from 6 - 2 = 4 to 6 + 3 - 1 + 2 = 10.
    EXPECT_EQ(f.Ids(), Range(4, 10));
    EXPECT_EQ(f.list->index(), 6);
    const auto before = f.list->_listItemCache;
    f.ScrollTo(290);  // still index 6
    EXPECT_EQ(f.Ids(), Range(4, 10));
    EXPECT_EQ(f.list->getListItemById(11), nullptr);
    // Half steps go to the even neighbour.
    f.panel->set_anchoredPosition({0, 125});
    // 125 / 50 is 2.5 and gives 2; 175 / 50 is 3.5 and gives 4.
    f.list->DoScroll();
    EXPECT_EQ(f.list->index(), 2);
    f.panel->set_anchoredPosition({0, 175});
    f.list->DoScroll();
    EXPECT_EQ(f.list->index(), 4);
}

TEST(ScrollListTest, AShortListFitsWithoutScrolling) {
    ListFixture f(5, 4, 0, 10);
    EXPECT_EQ(f.Ids(), Range(0, 3));
    EXPECT_FALSE(f.list->isScroll());
    // Each step is 50 + 10, and the gap after the last row is taken off: 4 * 60 - 10 = 230. The
    // list takes this height in place of its 150, and since the panel is equally high, moving it
    // leaves the index at 0.
    EXPECT_FLOAT_EQ(f.own->rect().height, 4 * 60 - 10);
    EXPECT_FLOAT_EQ(f.panel->sizeDelta().y, 4 * 50 + 3 * 10);
    f.ScrollTo(120);
    EXPECT_EQ(f.list->index(), 0);
    EXPECT_EQ(f.Ids(), Range(0, 3));
    // A padding cannot be set back to 0 through the setter.
    f.list->set_padding(0);
    EXPECT_FLOAT_EQ(f.list->padding(), 10);
}

TEST(ScrollListTest, StartCreativeAndRemovalsKeepIndicesInRange) {
    ListFixture f(3, 0);
    f.list->StartCreative(10, nullptr, "", 3, 1);
    EXPECT_EQ(f.list->_index, 0);
    EXPECT_EQ(f.list->_startIndex, 0u);
    f.list->StartCreative(10, nullptr, "", 3, 20);
    EXPECT_EQ(f.list->_index, 9);
    EXPECT_EQ(f.list->_startIndex, 3u);
    EXPECT_EQ(f.list->index(), 12);
    f.list->StartCreative(0, nullptr, "", 3, 5);
    EXPECT_TRUE(f.list->GetAllListData().empty());
    EXPECT_EQ(f.list->_index, 9);  // nothing more happens

    f.list->setListDataAsNew(Numbers(5), 3);
    // _startIndex is unsigned, so 3 - 500 has to stop at 0; removing 2 further down gives 3 - 2 =
    // 1.
    f.list->RemoveListDataRangeInHead(500);
    EXPECT_TRUE(f.list->GetAllListData().empty());
    EXPECT_EQ(f.list->_startIndex, 0u);  // never wraps below 0
    f.list->setListDataAsNew(Numbers(5), 3);
    f.list->RemoveListDataRangeInHead(2);
    EXPECT_EQ(f.list->_startIndex, 1u);
    f.list->RemoveListDataRange(-4);
    f.list->RemoveListDataRange(10);
    EXPECT_TRUE(f.list->GetAllListData().empty());
    // Identity, not value equality.
    GameObject* a = GameObject::Create("a");
    const std::any same = Ref<Object>(a);
    f.list->setListDataAsNew({std::any(std::string("x")), same, std::any(std::string("y"))}, 0);
    // An equal string is not the stored one, so nothing is removed; a fresh Ref to the same object
    // does match.
    f.list->RemoveListData(std::string("x"));
    EXPECT_EQ(f.list->GetAllListData().size(), 3u);
    EXPECT_EQ(f.list->GetIndex(std::any(Ref<Object>(a))), 1);
    f.list->RemoveListData(std::any(Ref<Object>(a)));
    EXPECT_EQ(f.list->GetAllListData().size(), 2u);
    EXPECT_EQ(f.list->GetIndex(std::string("y")), -1);
}

TEST(ScrollListTest, ItemAlignGlidesTenPercentAFrameThenSnaps) {
    ListFixture f(3, 100);
    f.list->set_useItemAlign(true);
    f.ui.Idle();
    EXPECT_EQ(f.scroll->movementType, ScrollRect::MovementType::Clamped);
    f.ScrollTo(130);
    EXPECT_EQ(f.list->index(), 3);
    PointerEventData data;
    f.scroll->m_onEndDragEvent->Invoke(&data);
    std::vector<float> ys;
    // Index 3 makes the target 150, and each frame covers a tenth of the remaining way: 20 left
    // gives 132, then 18 left gives 133.8. After 22 frames less than 2 is left, the step would be
    // under 0.2, and the next frame lands on 150. The limit of 60 keeps a glide that never arrives
    // from hanging the test.
    for (int i = 0; i < 60 && (ys.empty() || ys.back() != 150); ++i) {
        f.ui.Idle();
        ys.push_back(f.panel->anchoredPosition().y);
    }
    ASSERT_GE(ys.size(), 3u);
    EXPECT_NEAR(ys[0], 132, 1e-3);
    EXPECT_NEAR(ys[1], 133.8f, 1e-3);
    EXPECT_FLOAT_EQ(ys.back(), 150);
    const float lastStep = ys[ys.size() - 2];
    EXPECT_LT(0.1f * (150 - lastStep), 0.2f);  // the snap came once the step fell below 0.2
    EXPECT_GE(0.1f * (150 - ys[ys.size() - 3]), 0.2f);
}

TEST(ScrollListTest, TheHighlightMovesAndDisablesTheItemsButton) {
    ListFixture f(3, 10);
    f.ui.Idle();  // the new items start
    int events = 0;
    ListItem* one = f.list->getListItemById(1)->GetComponent<ListItem>();
    one->onActived()->AddListener(Delegate<void(ListItem*, bool)>([&](ListItem*, bool) { ++events; }));
    f.list->setItemActivedByID(1);
    // Choosing the active item again changes nothing, so its listener hears one event and not two.
    f.list->setItemActivedByID(1);
    EXPECT_EQ(events, 1);
    EXPECT_TRUE(one->isActived());
    EXPECT_FALSE(one->GetComponent<Button>()->interactable());
    f.list->setItemActivedByID(2);
    EXPECT_FALSE(one->isActived());
    EXPECT_TRUE(one->GetComponent<Button>()->interactable());
    ListItem* two = f.list->getListItemById(2)->GetComponent<ListItem>();
    EXPECT_TRUE(two->isActived());
    int custom = 0;
    two->CustomActiveChange = [&](ListItem*) { ++custom; };
    f.list->setItemActivedByID(3);
    EXPECT_EQ(custom, 1);
}

TEST(ScrollListTest, ItemsGiveTheirDataAndFindComponentsOnce) {
    ListFixture f(3, 10);
    ListItem* item = f.list->getListItemById(4)->GetComponent<ListItem>();
    // A null type gives the data as text, so the stored number 4 comes back as "4"; asking for a
    // type the value does not have gives an empty result and no exception.
    EXPECT_EQ(std::any_cast<std::string>(item->getData(nullptr)), "4");
    EXPECT_FALSE(item->getData(TypeOf<GameObject>()).has_value());
    item->setData(std::any());
    LogCapture log;
    EXPECT_FALSE(item->getData(nullptr).has_value());
    EXPECT_TRUE(log.Contains(LogType::Error, "ListItem.getData Error : "));
    int found = 0;
    Delegate<void(Component*)> cb([&](Component*) { ++found; });
    Button* b = item->FindComponent<Button>("", cb);
    EXPECT_EQ(b, item->GetComponent<Button>());
    // The callback runs again although the component is already cached, which makes two calls. The
    // failed lookup further down adds nothing to the cache.
    EXPECT_EQ(item->FindComponent<Button>("", cb), b);
    EXPECT_EQ(found, 2);
    EXPECT_EQ(item->FindComponent<Button>("missing", cb), nullptr);
    EXPECT_EQ(item->_cacheComponent.size(), 1u);
    int drawn = 0;
    f.list->CustomDrawListItem = [&](ListItem*) { ++drawn; };
    f.list->setListDataAsNew(Numbers(10), 0);
    f.ui.Idle(2);
    // One call for each item of the window, 3 + 2 * 2, not one for each of the ten entries.
    EXPECT_EQ(drawn, 7);
}

TEST(ScrollListTest, HostileSetUpAndStepsAreRefused) {
    {
        LogCapture log;
        ListFixture f(3, 10, 0, 0, false);
        EXPECT_TRUE(log.Contains(LogType::Error, "ScrollList.setupUI Faild :: can not find _TemplateObject"));
        // The list removes itself from its object when it finds no template.
        EXPECT_EQ(f.own->gameObject()->GetComponent<ScrollList>(), nullptr);
    }
    ListFixture f(3, 100);
    f.list->UseTemplateItemSize = false;
    f.list->_ItemSize = {0, 0};
    f.panel->set_anchoredPosition({0, 300});
    f.list->DoScroll();  // no step: nothing to do
    EXPECT_EQ(f.list->index(), 0);
    f.list->set_SizeNum(0);
    f.list->set_BufferNum(-2);
    // Both setters ignored their values, so the earlier 3 and 2 stay.
    EXPECT_EQ(f.list->SizeNum(), 3);
    EXPECT_EQ(f.list->BufferNum(), 2);
    f.list->MoveScroll(nullptr);
}

}  // namespace
