/*
 * Records the dots and planets of a level map with SaveLevelDot, then rebuilds them from the
 * records. SaveDot fills grids for planets or dotsPos for hang-up dots, depending on MapType, and
 * SetDot reads the same container back. Planets are placed among the slots that the planets layout
 * creates, while hang-up dots go under BG. MapType therefore has to be set before the first
 * SaveDot.
 */
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/asset_types.h"
#include "engine/game_object.h"
#include "engine/player.h"
#include "engine/ui/rect_transform.h"
#include "lists/list_layouts.h"
#include "lists/save_level_dot.h"
#include "widgets/quil_image.h"

using namespace engine;

namespace {

// A level-map template: "BG" for the dots, "_scroll" for the planets with the planets layout on
// it (one row of 95 slots), and an inactive planet marker to rebuild from.
struct MapTemplate : ::testing::Test {
    void SetUp() override {
        map = GameObject::Create<RectTransform>("Map");
        recorder = map->AddComponent<SaveLevelDot>();
        bg = Child("BG", map->transform());
        scroll = Child("_scroll", map->transform());
        layout = scroll->gameObject()->AddComponent<PlanetsLayout>();
        layout->m_VerticalNum = {SaveLevelDot::kSlotCount};
        slotTemplate = GameObject::Create<RectTransform>("slot");
        slotTemplate->SetActive(false);
        layout->m_Item = Ref<GameObject>(slotTemplate);
        marker = GameObject::Create<RectTransform>("marker");
        marker->AddComponent<QuilImage>();
        // Copies start from an inactive object, so the rebuild has to switch them on; the tests
        // check activeSelf on the results.
        marker->SetActive(false);
        recorder->CloneGo = Ref<GameObject>(marker);
    }
    Transform* Child(const std::string& name, Transform* parent) {
        GameObject* go = GameObject::Create<RectTransform>(name);
        go->transform()->SetParent(parent, false);
        return go->transform();
    }
    // An empty spriteName leaves the image without a sprite, one of the two cases SaveDot refuses.
    GameObject* Planet(const std::string& spriteName, Vector2 pos) {
        Transform* t = Child("planet", scroll);
        auto* image = t->gameObject()->AddComponent<QuilImage>();
        if (!spriteName.empty()) {
            auto s = std::make_shared<Sprite>();
            s->set_name(spriteName);
            // The image gets a raw pointer, so the fixture keeps the sprite alive until the test
            // ends.
            sprites.push_back(s);
            image->set_sprite(s.get());
        }
        auto* rt = static_cast<RectTransform*>(t);
        rt->set_anchoredPosition(pos);
        rt->set_sizeDelta({64, 48});
        t->set_localScale({2, 2, 1});
        return t->gameObject();
    }
    std::vector<std::string> ScrollOrder() const {
        std::vector<std::string> out;
        for (int i = 0; i < scroll->childCount(); ++i)
            if (!scroll->GetChild(i)->gameObject()->IsDestroyed()) out.push_back(scroll->GetChild(i)->gameObject()->name());
        return out;
    }

    Player player;
    GameObject *map = nullptr, *slotTemplate = nullptr, *marker = nullptr;
    SaveLevelDot* recorder = nullptr;
    Transform *bg = nullptr, *scroll = nullptr;
    PlanetsLayout* layout = nullptr;
    std::vector<std::shared_ptr<Sprite>> sprites;
};

TEST_F(MapTemplate, PlanetsAreRecordedAgainstTheirSlotsAndRebuiltBeforeThem) {
    recorder->MapType = E_MapType::Planets;
    Child("s0", scroll);
    Child("s1", scroll);
    Ref<GameObject> seven(Planet("planet_7", {10, 20}));
    Child("s2", scroll);
    Ref<GameObject> two(Planet("planet_2_big", {30, 40}));
    // A planet's id is the number of slots before it, not its child index: planet_2_big is child 4
    // but follows three slots, so its id is 3. The name is the piece after the first "_" up to the
    // next one, here "2".
    recorder->SaveDot();
    ASSERT_EQ(recorder->grids.size(), 2u);
    EXPECT_EQ(recorder->grids[0]->id, 2);
    EXPECT_EQ(recorder->grids[0]->name, "7");
    EXPECT_EQ(recorder->grids[0]->pos, (Vector2{10, 20}));
    EXPECT_EQ(recorder->grids[0]->sizeDelta, (Vector2{64, 48}));
    EXPECT_EQ(recorder->grids[0]->scale, (Vector3{2, 2, 1}));
    EXPECT_EQ(recorder->grids[1]->id, 3);
    EXPECT_EQ(recorder->grids[1]->name, "2");
    // Recording destroys the planets, which empties these references, and leaves the slots.
    EXPECT_FALSE(seven);
    EXPECT_FALSE(two);
    EXPECT_EQ(ScrollOrder(), (std::vector<std::string>{"s0", "s1", "s2"}));

    // A record past the slots is rebuilt at the end.
    recorder->grids.push_back(std::make_shared<GridData>(95, "far", Vector2{}, Vector2{1, 1}, Vector3{1, 1, 1}));
    // Counting down keeps the index valid while each DestroyImmediate shortens the child list.
    for (int i = scroll->childCount(); i-- > 0;) Object::DestroyImmediate(scroll->GetChild(i)->gameObject());
    recorder->SetDot();
    ASSERT_EQ(recorder->goList.size(), 3u);
    std::vector<std::string> order = ScrollOrder();
    // 95 slots plus 3 markers. The first marker shifts the later slots by one, so the marker for
    // slot 3 stands at 4 and the slot itself at 5.
    ASSERT_EQ(order.size(), 98u);
    EXPECT_EQ(order[0], "PlanetsGridItem0");
    EXPECT_EQ(order[2], "marker(Clone)");  // before slot 2
    EXPECT_EQ(order[3], "PlanetsGridItem2");
    EXPECT_EQ(order[4], "marker(Clone)");  // before slot 3
    EXPECT_EQ(order[5], "PlanetsGridItem3");
    EXPECT_EQ(order.back(), "marker(Clone)");
    auto* rebuilt = static_cast<RectTransform*>(recorder->goList[0]->transform());
    EXPECT_EQ(rebuilt->anchoredPosition(), (Vector2{10, 20}));
    EXPECT_EQ(rebuilt->localScale(), (Vector3{2, 2, 1}));
    EXPECT_TRUE(rebuilt->gameObject()->activeSelf());

    // Rebuilding again replaces the markers it made.
    recorder->SetDot();
    EXPECT_EQ(recorder->goList.size(), 3u);
    int markers = 0;
    for (const std::string& n : ScrollOrder()) markers += n == "marker(Clone)";
    EXPECT_EQ(markers, 3);
}

// Saving is all or nothing: good comes before the faulty planets among the children, yet it
// survives both failures, and the old record stays. The planets have to be checked before the
// first one is destroyed.
TEST_F(MapTemplate, AnUnrecordablePlanetLeavesEverythingInPlace) {
    recorder->MapType = E_MapType::Planets;
    recorder->grids = {std::make_shared<GridData>(1, "old", Vector2{}, Vector2{}, Vector3{1, 1, 1})};
    Child("s0", scroll);
    Ref<GameObject> good(Planet("planet_1", {}));
    Ref<GameObject> bad(Planet("planet", {}));
    Ref<GameObject> blank(Planet("", {}));
    for (int pass = 0; pass < 2; ++pass) {
        try {
            recorder->SaveDot();
            ADD_FAILURE() << "SaveDot accepted a planet it cannot record";
        } catch (const std::invalid_argument& e) {
            EXPECT_NE(std::string(e.what()).find(pass == 0 ? "has no \"_\"" : "has no sprite"), std::string::npos) << e.what();
        }
        EXPECT_TRUE(good);
        EXPECT_TRUE(blank);
        ASSERT_EQ(recorder->grids.size(), 1u);
        EXPECT_EQ(recorder->grids[0]->name, "old");
        // Removing the planet without "_" lets the second pass get as far as the one without a
        // sprite.
        if (pass == 0) Object::DestroyImmediate(bad.get());
    }
}

TEST_F(MapTemplate, HangUpDotsIncludeTheirChildrenAndRebuildUnderBG) {
    recorder->MapType = E_MapType::HangUp;
    Transform* a = Child("a", bg);
    a->set_localPosition({1, 2, 0});
    Child("a1", a)->set_localPosition({3, 4, 0});
    Transform* b = Child("b", map->transform());
    b->set_localPosition({5, 6, 0});
    Child("off", bg)->gameObject()->SetActive(false);
    scroll->gameObject()->SetActive(false);
    // Positions are local, so a1 is saved as {3, 4} and not added to its parent's {1, 2}. b counts
    // although it hangs on the map and not on BG; the inactive "off" and _scroll add nothing.
    recorder->SaveDot();
    EXPECT_EQ(recorder->dotsPos, (std::vector<Vector3>{{1, 2, 0}, {3, 4, 0}, {5, 6, 0}}));

    for (int i = bg->childCount(); i-- > 0;) Object::DestroyImmediate(bg->GetChild(i)->gameObject());
    recorder->SetDot();
    ASSERT_EQ(bg->childCount(), 3);
    // The rebuild is flat and keeps the order of dotsPos: the dot for a1, once a child of a, now
    // sits directly under BG with the same local position.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(bg->GetChild(i)->localPosition(), recorder->dotsPos[static_cast<size_t>(i)]);
        EXPECT_TRUE(bg->GetChild(i)->gameObject()->activeSelf());
    }
    recorder->DestroyAllDot();  // does nothing
    EXPECT_EQ(bg->childCount(), 3);
}

}  // namespace
