#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/assets/resources.h"
#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/player.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "widgets/gray_manager.h"
#include "widgets/image_group_grey.h"

using namespace engine;

namespace {

std::vector<std::string> g_calls;

// A widget that shows grey by its colour, as the framework's images do.
struct TestImage : Component, IGrayMember {
    bool IsGray() const override { return gray; }
    void SetGray(bool isGray) override {
        gray = isGray;
        g_calls.push_back(name() + (isGray ? "+" : "-"));
    }
    bool gray = false;
};

// A button greys itself and its own subtree, skipping itself.
struct TestButton : Component, IGrayMember, widgets::IGrayButton {
    bool IsGray() const override { return gray; }
    void SetGray(bool isGray) override {
        gray = isGray;
        ++ownCalls;
        GrayManager::setChildGrayLoop(transform(), isGray);
    }
    bool gray = false;
    int ownCalls = 0;
};

struct GreyStateTest : ::testing::Test {
    void SetUp() override { g_calls.clear(); }
    GameObject* Make(const std::string& name, GameObject* parent = nullptr) {
        GameObject* g = GameObject::Create(name);
        if (parent) g->transform()->SetParent(parent->transform(), false);
        return g;
    }
    Player player;
};

}  // namespace

TEST_F(GreyStateTest, SubtreeWalkGreysEveryMemberButLeavesButtonsToThemselves) {
    GameObject* panel = Make("panel");
    GameObject* image = Make("image", panel);
    GameObject* hidden = Make("hidden", panel);
    GameObject* button = Make("button", panel);
    GameObject* buttonImage = Make("buttonImage", button);
    image->AddComponent<TestImage>();
    hidden->AddComponent<TestImage>();
    hidden->SetActive(false);
    auto* b = button->AddComponent<TestButton>();
    button->AddComponent<TestImage>();
    buttonImage->AddComponent<TestImage>();

    GrayManager::SetGaryWithAllChildren(panel->transform(), true);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"image+", "hidden+", "button+", "buttonImage+"}));
    EXPECT_EQ(b->ownCalls, 0);
    EXPECT_FALSE(b->IsGray());

    g_calls.clear();
    b->SetGray(false);  // a button's own greying walks its subtree without calling itself again
    EXPECT_EQ(b->ownCalls, 1);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"button-", "buttonImage-"}));
    GrayManager::SetGaryWithAllChildren(panel->transform(), false);
    EXPECT_FALSE(image->GetComponent<TestImage>()->IsGray());
}

TEST_F(GreyStateTest, DeepTreesAndMissingObjects) {
    GameObject* root = Make("root");
    GameObject* last = root;
    for (int i = 0; i < 100000; ++i) last = Make("n", last);
    auto* leaf = last->AddComponent<TestImage>();
    GrayManager::SetGaryWithAllChildren(root->transform(), true);
    EXPECT_TRUE(leaf->IsGray());
    LogCapture log;
    GrayManager::SetGaryWithAllChildren(nullptr, true);
    EXPECT_TRUE(log.Contains(LogType::Error, "GrayManager"));
}

TEST_F(GreyStateTest, ClearDictionaryDropsDestroyedKeysOnly) {
    GameObject* kept = Make("kept");
    GameObject* gone = Make("gone");
    auto& colors = GrayManager::oldColorsForGray();
    colors.clear();
    colors[kept->GetInstanceID()] = {Ref<Object>(kept), Color{1, 0, 0, 1}};
    colors[gone->GetInstanceID()] = {Ref<Object>(gone), Color{0, 1, 0, 1}};
    Object::DestroyImmediate(gone);
    GrayManager::ClearDictionary();
    ASSERT_EQ(colors.size(), 1u);
    EXPECT_EQ(colors.begin()->second.first.get(), kept);
    colors.clear();
}

namespace {

struct Quad : MaskableGraphic {};

struct ImageGroupGreyTest : GreyStateTest {
    void SetUp() override {
        GreyStateTest::SetUp();
        Resources::SetFolder(std::string(HOST_SOURCE_DIR) + "/sample/app/Resources");
    }
    void TearDown() override { Resources::SetFolder(""); }
    Quad* MakeQuad(const std::string& name) { return GameObject::Create<RectTransform>(name)->AddComponent<Quad>(); }
};

}  // namespace

TEST_F(ImageGroupGreyTest, GreysTheListedGraphicsWithTheBuiltInMaterialLoadedOnce) {
    Quad* a = MakeQuad("a");
    Quad* b = MakeQuad("b");
    Quad* unlisted = MakeQuad("c");
    auto custom = New<Material>("Custom");
    b->set_material(custom.get());
    auto* group = GameObject::Create("group")->AddComponent<ImageGroupGrey>();
    group->images = {Ref<MaskableGraphic>(a), Ref<MaskableGraphic>(b)};

    group->SetGrey(true);
    Material* grey = group->greyMaterial.get();
    ASSERT_TRUE(grey);
    EXPECT_EQ(grey->name(), "ImageGrey");
    EXPECT_EQ(grey->shader(), "UI/ImageGrey");
    EXPECT_EQ(a->material(), grey);
    EXPECT_EQ(b->material(), grey);
    EXPECT_EQ(unlisted->material(), Graphic::defaultMaterial());

    group->SetGrey(true);
    EXPECT_EQ(group->greyMaterial.get(), grey);  // reused, not loaded again
    group->SetGrey(false);
    EXPECT_EQ(a->material(), Graphic::defaultMaterial());
    EXPECT_EQ(b->material(), Graphic::defaultMaterial());  // the custom material is not restored
}

TEST_F(ImageGroupGreyTest, ASetMaterialWinsAndMissingGraphicsAreSkipped) {
    Quad* a = MakeQuad("a");
    Quad* gone = MakeQuad("gone");
    auto mine = New<Material>("Mine");
    auto* group = GameObject::Create("group")->AddComponent<ImageGroupGrey>();
    group->greyMaterial = Ref<Material>(mine.get());
    group->images = {Ref<MaskableGraphic>(gone), Ref<MaskableGraphic>(), Ref<MaskableGraphic>(a)};
    Object::DestroyImmediate(gone->gameObject());
    group->SetGrey(true);
    EXPECT_EQ(a->material(), mine.get());

    Resources::SetFolder(::testing::TempDir());
    auto* lost = GameObject::Create("lost")->AddComponent<ImageGroupGrey>();
    lost->images = {Ref<MaskableGraphic>(a)};
    LogCapture log;
    lost->SetGrey(true);
    EXPECT_TRUE(log.Contains(LogType::Error, "ImageGrey"));
    EXPECT_EQ(a->material(), Graphic::defaultMaterial());
}
