#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>

#include "boot/lua_hooks.h"
#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/platform/application.h"
#include "engine/player.h"
#include "engine/ui/canvas.h"
#include "engine/ui/layout/layout_group.h"
#include "engine/ui/rect_transform.h"
#include "lists/dynamic_mesh_text.h"
#include "lists/text_ext.h"

using namespace engine;

namespace {

struct ListsTextTest : ::testing::Test {
    void SetUp() override {
        Application::settings().screenWidth = 800;
        Application::settings().screenHeight = 600;
        canvas = NewRect("Canvas")->gameObject()->AddComponent<Canvas>();
    }
    void TearDown() override {
        TextExt::lanaguage = nullptr;
        Application::Reset();
    }
    RectTransform* NewRect(const std::string& name, Transform* parent = nullptr) {
        GameObject* go = GameObject::Create<RectTransform>(name);
        auto* rt = static_cast<RectTransform*>(go->transform());
        if (parent) rt->SetParent(parent, false);
        return rt;
    }
    // A label that wakes with `key`, after the lookup has been set.
    TextExt* NewLabel(int key, const std::string& templateText = "template") {
        RectTransform* rt = NewRect("Label", canvas->transform());
        rt->gameObject()->SetActive(false);
        auto* t = rt->gameObject()->AddComponent<TextExt>();
        t->set_text(templateText);
        t->set_color({0.2f, 0.4f, 0.6f, 1});
        t->Key = key;
        rt->gameObject()->SetActive(true);
        return t;
    }
    Player player;
    Canvas* canvas = nullptr;
};

TEST_F(ListsTextTest, WakingFillsTheTextFromTheLookupOnlyForAKeyAndAnAnswer) {
    int calls = 0;
    TextExt::lanaguage = [&](int id) -> std::string {
        ++calls;
        return id == 7 ? "seven" : "";
    };
    EXPECT_EQ(NewLabel(7)->text(), "seven");
    EXPECT_EQ(NewLabel(8)->text(), "template");  // an empty answer keeps the template's text
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(NewLabel(0)->text(), "template");  // no key: never asked
    EXPECT_EQ(calls, 2);

    // A failing script lookup is logged and keeps the template's text.
    TextExt::lanaguage = [](int) -> std::string { throw std::runtime_error("lua: boom"); };
    LogCapture log;
    EXPECT_EQ(NewLabel(3)->text(), "template");
    EXPECT_TRUE(log.Contains("boom"));

    // The Lua host's teardown clears the hook.
    boot::LuaHookRegistry::ClearAll();
    EXPECT_FALSE(TextExt::lanaguage);
}

TEST_F(ListsTextTest, ListenersHearEveryAssignmentEvenOfAnEqualText) {
    TextExt* t = NewLabel(0);
    int heard = 0;
    Common::CallBack<> listener = [&] { ++heard; };
    t->AddChangeCallBack(listener);
    t->set_text_ext("template");
    t->set_text_ext("other");
    EXPECT_EQ(heard, 2);
    EXPECT_EQ(t->text(), "other");
    t->RemoveChangeCallBack(listener);
    t->set_text_ext("third");
    EXPECT_EQ(heard, 2);
}

TEST_F(ListsTextTest, GreyRestoresTheWakeColourAndSetActiveChangesOnlyWhatDiffers) {
    TextExt* t = NewLabel(0);
    t->grayColor = {0.1f, 0.1f, 0.1f, 1};
    t->set_color({1, 0, 0, 1});  // changed after the wake
    t->SetGray(true);
    EXPECT_EQ(t->color(), (Color{0.1f, 0.1f, 0.1f, 1}));
    t->SetGray(false);
    EXPECT_EQ(t->color(), (Color{0.2f, 0.4f, 0.6f, 1}));

    t->set_enabled(false);
    t->SetActive(true);  // already active: not even the enabled flag changes
    EXPECT_FALSE(t->enabled());
    t->SetActive(false);
    EXPECT_FALSE(t->gameObject()->activeSelf());
    t->SetActive(true);
    EXPECT_TRUE(t->gameObject()->activeSelf());
    EXPECT_TRUE(t->enabled());
}

TEST_F(ListsTextTest, TheFitterOnTheSameObjectIsDrivenAndItsAbsenceIsHarmless) {
    TextExt* bare = NewLabel(0);
    bare->SetLayoutHorizontalFitMode(ContentSizeFitter::FitMode::PreferredSize);
    bare->SetLayoutHorizontal();
    bare->SetLayoutVertical();

    RectTransform* rt = NewRect("Fitted", canvas->transform());
    rt->gameObject()->SetActive(false);
    auto* fitter = rt->gameObject()->AddComponent<ContentSizeFitter>();
    auto* t = rt->gameObject()->AddComponent<TextExt>();
    rt->gameObject()->SetActive(true);
    ASSERT_EQ(t->fitter.get(), fitter);
    t->SetLayoutHorizontalFitMode(ContentSizeFitter::FitMode::PreferredSize);
    t->SetLayoutVerticalFitMode(ContentSizeFitter::FitMode::MinSize);
    EXPECT_EQ(fitter->horizontalFit(), ContentSizeFitter::FitMode::PreferredSize);
    EXPECT_EQ(fitter->verticalFit(), ContentSizeFitter::FitMode::MinSize);
    if (Font::Default()) {
        t->set_text("a long enough line of text");
        t->SetLayoutHorizontal();
        EXPECT_NEAR(rt->sizeDelta().x, t->preferredWidth(), 1e-3f);
    }
}

// --- marquees ----------------------------------------------------------------------------------

struct MarqueeTest : ListsTextTest {
    TextMeshProUGUI* label = nullptr;
    RectTransform* rect = nullptr;
    void SetUp() override {
        ListsTextTest::SetUp();
        if (!Font::Default()) GTEST_SKIP() << "the system font is not installed";
        rect = NewRect("Marquee", canvas->transform());
        label = rect->gameObject()->AddComponent<TextMeshProUGUI>();
        label->set_fontSize(24);
        label->set_enableWordWrapping(false);
    }
    // Sets the text and a box `overflow` narrower than it, and builds the mesh.
    void Show(const std::string& text, float overflow) {
        label->set_text(text);
        rect->set_sizeDelta({label->preferredWidth() - overflow, 40});
        Canvas::ForceUpdateCanvases();
    }
    float FirstX() const { return label->mesh().vertices.at(0).position.x; }
    void Frame() { player.Step(0.02f); }
};

TEST_F(MarqueeTest, AShortOverflowStaysAndALongOneScrollsAndJumpsBack) {
    Show("overflowing a little", 15);
    const float rest = FirstX();
    auto* m = rect->gameObject()->AddComponent<DynamicMeshText>();
    Frame();
    EXPECT_NEAR(FirstX(), rest, 1e-3f);
    EXPECT_EQ(m->libiray_dic, 0);

    m->set_enabled(false);
    Show("overflowing by a hundred points", 100);
    const float start = FirstX();
    m->set_enabled(true);  // the reset shift: right by the whole overflow
    EXPECT_NEAR(m->libiray_dic, 100, 1e-3f);
    EXPECT_NEAR(FirstX(), start + 100, 1e-3f);
    Frame();
    EXPECT_NEAR(m->libiray_dic, 100 - 0.002f, 1e-4f);
    EXPECT_NEAR(FirstX(), start + 100 - 0.002f, 1e-3f);

    // Past half the overflow to the left, the text jumps right by the overflow.
    m->MoveText(-49.999f - m->libiray_dic);  // to just above -50
    const float before = m->libiray_dic;
    Frame();
    EXPECT_NEAR(m->libiray_dic, before - 0.002f + 100, 1e-3f);
    EXPECT_FALSE(m->isfrist);

    // A far jump is counted at once, and a non-finite step moves nothing.
    m->MoveText(-1e7f);
    EXPECT_GE(m->libiray_dic, -50);
    EXPECT_LT(m->libiray_dic, 50.01f);
    const float kept = m->libiray_dic;
    m->MoveText(std::nanf(""));
    EXPECT_EQ(m->libiray_dic, kept);
}

TEST_F(MarqueeTest, ANewTextStartsFromOffsetZero) {
    Show("overflowing by a hundred points", 100);
    auto* m = rect->gameObject()->AddComponent<DynamicMeshText>();
    Frame();
    label->set_text("short");
    Frame();  // seen late in the frame: the offset restarts with the fresh mesh
    EXPECT_TRUE(m->isfrist);
    EXPECT_LE(m->dynamic_dis, 20);
    Frame();
    EXPECT_EQ(m->libiray_dic, 0);
    EXPECT_EQ(m->strLenght, 5);
}

TEST_F(MarqueeTest, TheLoopLeavesShortTextsAndWrapsLongOnes) {
    Show("short", 0);
    auto* loop = rect->gameObject()->AddComponent<DynamicMeshTextLoop>();
    const float rest = FirstX();
    Frame();
    EXPECT_NEAR(FirstX(), rest, 1e-3f);  // not wider than 200
    loop->set_enabled(false);

    Show("a line of text that is certainly wider than two hundred points", 0);
    const float w = label->bounds().size.x;
    ASSERT_GT(w, 200);
    const float c0 = label->bounds().center.x;
    ASSERT_LT(std::abs(c0), 10) << "the label should rest around its centre";
    loop->set_enabled(true);
    Frame();
    EXPECT_NEAR(label->bounds().center.x, c0 - 0.5f, 1e-3f);
    EXPECT_NEAR(loop->Txt_wight, w, 1e-3f);

    // Move the text until its centre has passed -(w - 120) / 2: the next frame wraps it right.
    auto& info = label->textInfo();
    const float target = -0.5f * (w - 120) - 1;
    const float dx = target - label->bounds().center.x;
    for (int i = 0; i < info.characterCount; ++i) lists::ApplyAlphaToCharAtIndex(*label, i, {dx, 0, 0});
    label->UpdateVertexData();
    Frame();
    EXPECT_NEAR(label->bounds().center.x, target + (w - 120) - 0.5f, 1e-2f);
}

}  // namespace
