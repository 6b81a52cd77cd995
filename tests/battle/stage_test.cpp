// Stage entry, pivots, markers, the block timer, skeleton loading by name and template lightmaps.
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include "battle/stage_helpers.h"
#include "engine/animation/animator.h"
#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/player.h"
#include "engine/random.h"
#include "engine/renderer.h"
#include "engine/tween/dotween.h"
#include "resources/fixture.h"

namespace {

using engine::GameObject;
using engine::Vector3;

// Builds fighters, models and stage templates from bare components, runs them for a set number of
// frames and checks what they leave on transforms, renderers, lights and the lightmap settings.
// Tweens and lightmaps are global, so the Stage fixture clears them before each test. The skeleton
// tests use a second fixture based on the resource manager's, which registers a made-up bundle,
// boots the manager and steps until the asset has arrived. Fixed random seeds and a replaceable
// clock keep the timed checks repeatable.
struct Stage : ::testing::Test {
    void SetUp() override {
        engine::DOTween::Clear();
        engine::LightmapSettings::Reset();
    }
    void TearDown() override { engine::DOTween::Clear(); }
    void Steps(int n, double dt) {
        for (int i = 0; i < n; ++i) player.Step(dt);
    }
    engine::Player player;
};

TEST_F(Stage, InSituEndSpotsByTag) {
    // From (1, 2, 3) the fighter moves by 3 in x and 5 in z: forwards to (4, 2, 8) for the tag
    // PlayerUnit, backwards to (4, 2, -2) for the other tags.
    struct Case {
        const char* tag;
        Vector3 expected;
    } cases[] = {{"PlayerUnit", {4, 2, 8}}, {"Player", {4, 2, -2}}, {"Untagged", {4, 2, -2}}};
    for (const auto& c : cases) {
        GameObject* g = GameObject::Create("fighter");
        g->set_tag(c.tag);
        g->transform()->set_position({1, 2, 3});
        auto* s = g->AddComponent<ComeOnStage>();
        // Set after AddComponent yet still effective, because the component reads it only when the
        // first frame runs.
        s->bInSitu = true;
        player.Step(0.02);
        EXPECT_EQ(g->transform()->position(), c.expected) << c.tag;
    }
}

TEST_F(Stage, HopStartsAfterOneSecondAndPeaksFiveUp) {
    // The length of the hop is random between 0.2 and 0.4 s, so several seeds are tried and only
    // the limits are checked.
    for (std::uint32_t seed : {1u, 2u, 3u}) {
        engine::Random::InitState(seed);
        GameObject* g = GameObject::Create("fighter");
        g->set_tag("PlayerUnit");
        auto* animator = g->AddComponent<engine::Animator>();
        g->AddComponent<ComeOnStage>();
        // -1 means not seen yet, so the first frame away from the origin and the first frame
        // exactly on the end spot are kept.
        double t = 0, landed = -1, started = -1;
        float peak = 0;
        while (t < 2) {
            player.Step(0.01);
            t += 0.01;
            Vector3 p = g->transform()->position();
            if (started < 0 && p != Vector3{0, 0, 0}) started = t;
            peak = std::max(peak, p.y);
            if (landed < 0 && p == Vector3{3, 0, 5}) landed = t;
        }
        EXPECT_NEAR(started, 1.0, 0.03) << seed;
        EXPECT_GE(landed - started, 0.2 - 0.03) << seed;
        EXPECT_LE(landed - started, 0.4 + 0.03) << seed;
        // Frames sample the arc, so its top may be missed. In the shortest hop one frame is 0.05
        // of the way; the nearest sample is at most 0.025 from the middle and loses 20 * 0.025^2 =
        // 0.0125.
        EXPECT_NEAR(peak, 5, 0.05f) << seed;
        EXPECT_FALSE(animator->GetBool("ComeOnStage"));
    }
    EXPECT_NEAR(ComeOnStage::Parabola({0, 0, 0}, {2, 0, 2}, 5, 0.5f).y, 5, 1e-5f);
    // Beyond the end x and z stop at the target, but the height goes on along the parabola: 4 * 5
    // * (1.5 - 1.5^2) = -15. Callers have to stop at t = 1 themselves.
    EXPECT_EQ(ComeOnStage::Parabola({0, 0, 0}, {2, 0, 2}, 5, 1.5f), (Vector3{2, -15, 2}));
}

TEST_F(Stage, PivotsByName) {
    GameObject* g = GameObject::Create("model");
    auto* p = g->AddComponent<PivotPointData>();
    GameObject* head = GameObject::Create("head");
    GameObject* hand = GameObject::Create("hand");
    engine::LogCapture log;
    EXPECT_EQ(p->GetPivot("Head"), nullptr);  // empty lists
    EXPECT_TRUE(p->AddPivot("Head", head->transform()));
    // An empty name, a name already used or a transform already listed is refused and leaves both
    // lists alone, so that names and transforms stay paired by index.
    EXPECT_FALSE(p->AddPivot("", hand->transform()));
    EXPECT_FALSE(p->AddPivot("Head", hand->transform()));
    EXPECT_TRUE(log.Contains("already contains Head in pivotNamelist."));
    EXPECT_FALSE(p->AddPivot("Hand", head->transform()));
    EXPECT_TRUE(log.Contains("already contains head in dataList."));
    EXPECT_TRUE(p->AddPivot("Hand", hand->transform()));
    EXPECT_EQ(p->GetPivot("Hand"), hand->transform());
    EXPECT_EQ(p->GetPivot(""), nullptr);
    EXPECT_EQ(p->GetPivot("Foot"), nullptr);
    // The later of two equal names wins; a name beyond the transforms fails, naming it.
    p->_pivotNameList.push_back("Head");
    p->_dataList.emplace_back(hand->transform());
    EXPECT_EQ(p->GetPivot("Head"), hand->transform());
    // A fourth name with only three transforms: index 3 has no partner, so the lookup throws
    // instead of reading past the end.
    p->_pivotNameList.push_back("Tail");
    try {
        p->GetPivot("Tail");
        ADD_FAILURE() << "no error";
    } catch (const std::out_of_range& e) {
        EXPECT_NE(std::string(e.what()).find("'Tail'"), std::string::npos);
    }
    EXPECT_EQ(p->GetAllData().size(), 3u);
}

TEST_F(Stage, StopTimeLogsTagAndMillisecondsOnce) {
    double now = 1000;
    // The clock captures the local variable now, so it has to be reset before this test returns.
    StopTime::clock = [&] { return now; };
    engine::LogCapture log;
    {
        StopTime t("载入");
        // The 120.7 ms are cut to 120 in the message, not rounded up to 121.
        now += 120.7;
        t.Dispose();
        t.Dispose();
    }
    StopTime::clock = nullptr;
    // Compares the whole log, so neither the second Dispose nor the end of the scope may add a
    // line.
    EXPECT_EQ(log.Messages(), (std::vector<std::string>{"测试名称：载入   总耗毫秒：120"}));
}

TEST_F(Stage, BulletPointRemovesItselfAfterThreeSeconds) {
    GameObject* g = GameObject::Create("bullet");
    g->AddComponent<BulletPoint>();
    // The reference does not keep the object alive; it turns false once the object is destroyed.
    engine::Ref<GameObject> alive(g);
    // 2.9 s have passed here and 3.1 s after the next two frames, so the limit of 3 s lies between
    // the checks with room for rounding.
    Steps(29, 0.1);
    EXPECT_TRUE(alive);
    Steps(2, 0.1);
    EXPECT_FALSE(alive);
}

TEST_F(Stage, LitTemplateTwiceLeavesItsLightmapsOnce) {
    auto existing = std::make_shared<engine::Texture2D>("scene_lm", 4, 4);
    // One lightmap is already in place, so the template's own index 0 has to be shifted to 1 in
    // the global list.
    engine::LightmapSettings::set_lightmaps({engine::LightmapData{existing, nullptr, nullptr}});
    auto colour = std::make_shared<engine::Texture2D>("lm0", 4, 4);
    auto dir = std::make_shared<engine::Texture2D>("dir0", 4, 4);
    engine::LogCapture log;
    std::vector<engine::MeshRenderer*> renderers;
    for (int copy = 0; copy < 2; ++copy) {
        GameObject* root = GameObject::Create("stage");
        // Kept inactive until its data is filled in, because the component applies the lightmaps
        // when it wakes.
        root->SetActive(false);
        GameObject* rock = GameObject::Create("rock");
        rock->transform()->SetParent(root->transform());
        auto* r = rock->AddComponent<engine::MeshRenderer>();
        GameObject* lamp = GameObject::Create("lamp");
        lamp->transform()->SetParent(root->transform());
        auto* light = lamp->AddComponent<engine::Light>();
        auto* data = root->AddComponent<TemplateLightmapData>();
        // The renderers are given as null with a name, so they must be found by that name below
        // the root. The two bad entries come after the good one and must not overwrite its index.
        data->m_RendererInfo = {{nullptr, "rock", 0, {0.5f, 0.5f, 0.25f, 0}}, {nullptr, "rock", -1, {}}, {nullptr, "rock", 4, {}}};
        data->m_Lightmaps = {engine::Ref<engine::Texture2D>(colour.get())};
        data->m_LightmapsDir = {engine::Ref<engine::Texture2D>(dir.get())};
        data->m_LightInfo = {{nullptr, "lamp", 2, 1}};
        root->SetActive(true);
        renderers.push_back(r);
        EXPECT_EQ(light->bakingOutput.lightmapBakeType, engine::LightmapBakeType::Baked);
        EXPECT_TRUE(light->bakingOutput.isBaked);
        EXPECT_EQ(light->bakingOutput.probeOcclusionLightIndex, 0);
    }
    const auto& maps = engine::LightmapSettings::lightmaps();
    // The scene's map plus one from the template: the second copy reuses the entry instead of
    // adding the same texture again.
    ASSERT_EQ(maps.size(), 2u);
    EXPECT_EQ(maps[1].lightmapColor.get(), colour.get());
    EXPECT_EQ(maps[1].lightmapDir.get(), dir.get());
    EXPECT_EQ(engine::LightmapSettings::lightmapsMode(), engine::LightmapsMode::CombinedDirectional);
    for (auto* r : renderers) {
        EXPECT_EQ(r->lightmapIndex, 1);
        EXPECT_EQ(r->lightmapScaleOffset, (engine::Vector4{0.5f, 0.5f, 0.25f, 0}));
    }
    // The indices -1 and 4 lie outside the template's one lightmap: skipped with a warning each time.
    EXPECT_EQ(log.Count("outside the template's 1 lightmaps"), 4u);
}

struct SkeletonLoad : restest::ManagerTest {
    // Registers a bundle under the path built from the name: hero becomes
    // Art/Spine/shijian/hero_json/hero_data_SkeletonData.asset. The test calls it before Boot, so
    // the manager starts with the bundle in place.
    void AddSkeleton(const std::string& name) {
        auto& b = bundles_.Add("Art/Spine/shijian/" + name + "_json/" + name + "_data_SkeletonData.asset");
        b.AddRaw({{"name", name + "_data_SkeletonData"}, {"type", "SkeletonDataAsset"}},
                 R"({"animations": [{"name": "idle", "duration": 1}], "skins": ["default"]})");
    }
    EasySkeleton* Holder(bool withGraphic = true) {
        GameObject* g = GameObject::Create("skeleton");
        if (withGraphic) g->AddComponent<engine::SkeletonGraphic>();
        return g->AddComponent<EasySkeleton>();
    }
};

TEST_F(SkeletonLoad, OneRequestPerNameAndTheGraphicSetUp) {
    AddSkeleton("hero");
    auto* m = Boot();
    ASSERT_NE(m, nullptr);
    EasySkeleton* s = Holder();
    s->ChangeAsset("hero");
    // Loading takes several frames; now_path changes only when the asset has arrived, so it serves
    // as the signal, with 30 frames as the limit.
    for (int i = 0; i < 30 && s->now_path != "hero"; ++i) Step();
    EXPECT_EQ(s->now_path, "hero");
    EXPECT_EQ(s->requestCount(), 1);
    ASSERT_NE(s->resourceRef, nullptr);
    auto* g = s->gameObject()->GetComponent<engine::SkeletonGraphic>();
    ASSERT_TRUE(g->IsValid());
    EXPECT_EQ(g->AnimationState()->GetCurrent(0)->animationName, "idle");
    EXPECT_TRUE(g->AnimationState()->GetCurrent(0)->loop);
    EXPECT_EQ(g->material()->shader(), engine::SkeletonGraphic::kShaderName);
    // One trim and one mesh build per change: setting skeleton, material and animation must not
    // rebuild the graphic several times.
    EXPECT_EQ(g->trimCount, 1);
    EXPECT_EQ(g->meshBuildCount, 1);
    Step(10);
    EXPECT_EQ(s->requestCount(), 1);

    // A name whose asset never arrives is asked for once, and again only when named anew.
    s->ChangeAsset("ghost");
    Step(20);
    // The failed name adds exactly one request over 20 frames, so there is no retry in every
    // frame. now_path keeps the last skeleton that really loaded.
    EXPECT_EQ(s->requestCount(), 2);
    s->ChangeAsset("hero");  // still shown: nothing to load
    Step(5);
    EXPECT_EQ(s->requestCount(), 2);
    EXPECT_EQ(s->now_path, "hero");
    s->ChangeAsset("ghost");
    Step(5);
    EXPECT_EQ(s->requestCount(), 3);
}

TEST_F(SkeletonLoad, BadNamesAndAMissingGraphic) {
    Boot();
    EasySkeleton* s = Holder();
    // The length 3 is needed for the name with a zero byte; without it the string would end at
    // that byte and become a plain a.
    for (const std::string& bad : std::vector<std::string>{"", "../x", "a/b", std::string("a\0b", 3), "a$b"}) {
        s->ChangeAsset(bad);
        EXPECT_TRUE(log_.Contains("is not a skeleton name")) << bad;
    }
    // A refused name is not stored, so no later frame can start a load for it.
    EXPECT_TRUE(s->path.empty());
    EasySkeleton* bare = Holder(false);
    bare->ChangeAsset("hero");
    EXPECT_TRUE(log_.Contains("当前对象没有绑定SkeletonGraphic组件"));
    Step(5);
    // Without a SkeletonGraphic there is nothing to show the skeleton on, so a valid name is
    // reported and not requested either.
    EXPECT_EQ(bare->requestCount(), 0);
}

}  // namespace
