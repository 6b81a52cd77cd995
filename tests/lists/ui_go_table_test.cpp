#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "boot/lua_hooks.h"
#include "boot/lua_loader.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/text_mesh_pro_ugui.h"
#include "engine/ui/toggle.h"
#include "lists/dynamic_list_renderer.h"
#include "lists/ui_go_table.h"
#include "script/env.h"
#include "support/ui_scene.h"
#include "widgets/localization.h"
#include "widgets/quil_button.h"

using namespace engine;

namespace {

struct Report {
    std::string hook;
    std::optional<script::LuaTable> table;
    GameObject* go;
    int param;
};

struct ViewFixture : ::testing::Test {
    testui::UiScene ui;
    std::shared_ptr<script::Env> env = std::make_shared<script::Env>();
    std::vector<Report> reports;

    void SetUp() override {
        LuaLoader::activeLuaEnv = env;
        auto hook = [this](const char* name) {
            return LuaOnBtnClickAction([this, name](std::optional<script::LuaTable> t, GameObject* g, int p) {
                reports.push_back({name, t, g, p});
            });
        };
        UIGoTable::luaOnBtnClick = hook("click");
        UIGoTable::luaOnBtnQuitClick = hook("quit");
        UIGoTable::luaOnBtnLoopClick = hook("loop");
    }
    void TearDown() override {
        boot::LuaHookRegistry::ClearAll();
        LuaLoader::activeLuaEnv = nullptr;
        Localization::mLanguage = "Ch_zh";
    }
    UIGoTable* View(const std::string& name, QuilButton** button = nullptr, Toggle** toggle = nullptr) {
        RectTransform* root = ui.Rect(name, {400, 400});
        auto* view = root->gameObject()->AddComponent<UIGoTable>();
        if (button) {
            *button = ui.Rect(name + "Btn", {50, 50}, {}, root)->gameObject()->AddComponent<QuilButton>();
            view->uiBtnList.emplace_back(*button);
            view->uiNodeArray.push_back(std::make_shared<UINodeInfo>("btn", *button));
        }
        if (toggle) {
            *toggle = ui.Rect(name + "Toggle", {50, 50}, {}, root)->gameObject()->AddComponent<Toggle>();
            view->uiToggleList.emplace_back(*toggle);
        }
        return view;
    }
};

TEST_F(ViewFixture, TwoViewsShareOneHookEachWithItsOwnTable) {
    QuilButton *a = nullptr, *b = nullptr;
    UIGoTable* first = View("A", &a);
    UIGoTable* second = View("B", &b);
    first->uiRedDots.emplace_back(static_cast<RectTransform*>(a->transform()));
    auto ta = first->CreateLuaGoTable();
    auto tb = second->CreateLuaGoTable();
    ASSERT_TRUE(ta && tb);
    EXPECT_TRUE(*first->CreateLuaGoTable() == *ta);  // built once
    EXPECT_FALSE(*ta == *tb);
    EXPECT_TRUE(ta->RawGet<script::LuaValue>(std::string("uiNode")));
    EXPECT_TRUE(ta->RawGet<script::LuaValue>(std::string("redDotList")));
    env->SetGlobal("view", *ta);
    EXPECT_TRUE(env->Eval<bool>("return view.uiNode.btn.KeyName == 'btn' and view.uiNode.btn.component ~= nil", "t"));
    a->onClick()->Invoke();
    b->onClick()->Invoke();
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_TRUE(*reports[0].table == *ta);
    EXPECT_EQ(reports[0].go, a->gameObject());
    EXPECT_EQ(reports[0].param, 0);
    EXPECT_TRUE(*reports[1].table == *tb);
}

TEST_F(ViewFixture, LongPressesTogglesAndRepeatedBindings) {
    QuilButton* button = nullptr;
    Toggle* toggle = nullptr;
    UIGoTable* view = View("V", &button, &toggle);
    view->CreateLuaGoTable();
    view->BindClick();  // bound once
    button->onLongClick->Invoke();
    button->onLongLoopClick->Invoke();
    button->onLongLoopClick->Invoke();
    button->onLongQuitClick->Invoke();
    toggle->set_isOn(true);
    toggle->set_isOn(false);
    std::vector<std::pair<std::string, int>> seen;
    for (const Report& r : reports) seen.emplace_back(r.hook, r.param);
    EXPECT_EQ(seen, (std::vector<std::pair<std::string, int>>{
                        {"click", 1}, {"loop", 1}, {"loop", 1}, {"quit", 1}, {"click", 1}, {"click", 0}}));
    reports.clear();
    UIGoTable::luaOnBtnQuitClick = nullptr;
    button->onLongQuitClick->Invoke();  // unset: nothing, no error
    EXPECT_TRUE(reports.empty());
    view->BindClickButton(button);
    button->onClick()->Invoke();
    EXPECT_EQ(reports.size(), 2u);
    boot::LuaHookRegistry::ClearAll();
    button->onClick()->Invoke();
    EXPECT_EQ(reports.size(), 2u);
}

TEST_F(ViewFixture, ADuplicateNameLeavesNoTableAndTheNextCallBuildsIt) {
    QuilButton* button = nullptr;
    UIGoTable* view = View("D", &button);
    view->uiNodeArray.push_back(std::make_shared<UINodeInfo>("btn", button));
    EXPECT_THROW(view->CreateLuaGoTable(), std::invalid_argument);
    EXPECT_FALSE(view->GetLuaGoTable());
    EXPECT_FALSE(view->isBind);
    view->uiNodeArray.back()->KeyName = "btn2";
    auto t = view->CreateLuaGoTable();
    ASSERT_TRUE(t);
    EXPECT_TRUE(t->RawGet<script::LuaValue>(std::string("uiNode")));
    LuaLoader::activeLuaEnv = nullptr;
    UIGoTable* late = View("L");
    EXPECT_THROW(late->CreateLuaGoTable(), std::runtime_error);
    EXPECT_FALSE(late->GetLuaGoTable());
}

TEST_F(ViewFixture, GetDynamicItemFindsOnlyShownItems) {
    UIGoTable* view = View("G");
    RectTransform* listRt = ui.Rect("List", {100, 400}, {}, view->transform());
    auto* scroll = listRt->gameObject()->AddComponent<ScrollRect>();
    RectTransform* content = ui.Rect("Content", {100, 0}, {}, listRt);
    content->set_anchorMin({0, 1});
    content->set_anchorMax({0, 1});
    content->set_pivot({0, 1});
    content->set_anchoredPosition({0, 0});
    scroll->set_content(content);
    RectTransform* cell = ui.Rect("Cell", {100, 100});
    cell->gameObject()->AddComponent<IDynamicItem>();
    cell->gameObject()->SetActive(false);
    auto* list = listRt->gameObject()->AddComponent<DynamicListRenderer>();
    list->mScrollRect = Ref<ScrollRect>(scroll);
    list->itemTemplate = Ref<GameObject>(cell->gameObject());
    view->uiNodeArray.push_back(std::make_shared<UINodeInfo>("list", scroll));
    list->set_numItems(20);
    EXPECT_EQ(view->GetDynamicItem("list", "ignored", 2), list->TryFindItem(2)->gameObject());
    EXPECT_EQ(view->GetDynamicItem("list", "", 12), nullptr);
    EXPECT_EQ(view->GetDynamicItem("nothing", "", 2), nullptr);
    view->ClearDynamicItem();
    EXPECT_TRUE(list->mList_items.empty());
}

TEST_F(ViewFixture, LanguageFontSizesFollowTheLanguageAndTheSetList) {
    struct Case {
        const char* name;
        E_LocalizationSet set;
        std::vector<LocalSet> list;
        float en, other;
    };
    const std::vector<Case> cases = {
        {"no font set", E_LocalizationSet::No, {}, 22, 30},
        {"follow set", E_LocalizationSet::FollowSet, {{false, 30}, {true, 24}, {true, 20}}, 20, 30},
        {"set to No", E_LocalizationSet::No, {{true, 12}}, 30, 30},
    };
    for (size_t k = 0; k < cases.size(); ++k) {
        const Case& c = cases[k];
        SCOPED_TRACE(c.name);
        UIGoTable* view = View("F" + std::to_string(k));
        auto* label = ui.Rect("Label", {100, 30}, {}, view->transform())->gameObject()->AddComponent<TextMeshProUGUI>();
        label->set_fontSize(30);
        if (k > 0) {
            auto* set = label->gameObject()->AddComponent<LocalizationFontSet>();
            set->localizationSet = c.set;
            set->set_list = c.list;
        }
        view->uiNodeArray.push_back(std::make_shared<UINodeInfo>("label", label));
        for (int round = 0; round < 2; ++round) {
            Localization::mLanguage = "En";
            view->SetLanguageFont("label");
            EXPECT_FLOAT_EQ(label->fontSize(), c.en);
            Localization::mLanguage = "Ch_zh";
            view->SetLanguageFont("label");
            EXPECT_FLOAT_EQ(label->fontSize(), c.other);
        }
        EXPECT_THROW(view->SetLanguageFont("missing"), std::out_of_range);
    }
}

TEST_F(ViewFixture, GetNodesStopsAtNestedViews) {
    UIGoTable* view = View("Outer");
    RectTransform* a = ui.Rect("a", {1, 1}, {}, view->transform());
    ui.Rect("a1", {1, 1}, {}, a);
    RectTransform* inner = ui.Rect("inner", {1, 1}, {}, view->transform());
    inner->gameObject()->AddComponent<UIGoTable>();
    ui.Rect("hidden", {1, 1}, {}, inner);
    std::vector<Transform*> list;
    std::vector<std::string> names;
    for (Transform* t : view->GetNodes(view->transform(), list)) names.push_back(t->gameObject()->name());
    EXPECT_EQ(names, (std::vector<std::string>{"a", "a1", "inner"}));
}

}  // namespace
