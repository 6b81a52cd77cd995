/*
 * Checks engine pieces that need no drawn picture: curves and tweens, material textures, renderers
 * and lights, timed calls, additive scenes, network interfaces and the skeleton graphic. The tests
 * drive time by hand through Player::Step, so every timed result can be worked out from the step
 * lengths and the time scale. Many of them also feed in NaN, unknown enum values or indices out of
 * range and expect the old state to stay, with a message in the log. Several of the classes keep
 * static state, so those tests reset it before they start, and some again at their end.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "engine/animation_curve.h"
#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/platform/application.h"
#include "engine/platform/network.h"
#include "engine/player.h"
#include "engine/renderer.h"
#include "engine/shader.h"
#include "engine/skeleton/skeleton_graphic.h"
#include "engine/tween/dotween.h"
#include "engine/type_registry.h"

using namespace engine;

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

TEST(AnimationCurveTest, HermiteBetweenKeysAndClampedOutside) {
    // A rise from (0, 0) to (1, 2) with slope 2 at both ends is the straight line.
    AnimationCurve line = AnimationCurve::Linear(0, 0, 1, 2);
    // Flat tangents give the smoothstep shape 3t^2 - 2t^3.
    AnimationCurve flat({Keyframe(1, 1), Keyframe(0, 0)});  // given out of order
    struct Case {
        const AnimationCurve* curve;
        // Outside the keys the nearest end value holds, so t = -5 gives 0 and t = 9 gives 2 on the
        // line. For the flat curve t = 0.25 gives 0.1875 - 0.03125 = 0.15625. A NaN time gives the
        // first key's value.
        float t, expected;
    } cases[] = {
        {&line, -5, 0}, {&line, 0, 0}, {&line, 0.25f, 0.5f}, {&line, 0.5f, 1}, {&line, 1, 2}, {&line, 9, 2},
        {&flat, 0.5f, 0.5f}, {&flat, 0.25f, 3 * 0.0625f - 2 * 0.015625f}, {&flat, kNaN, 0},
    };
    for (const auto& c : cases) EXPECT_NEAR(c.curve->Evaluate(c.t), c.expected, 1e-5f) << "t " << c.t;
    // The keys are sorted by time when the curve is built, whatever order they came in.
    EXPECT_EQ(flat.keys().front().time, 0);
    EXPECT_EQ(AnimationCurve().Evaluate(0.5f), 0);
    // Keys with non-finite members never enter the curve.
    AnimationCurve bad({Keyframe(0, 1), Keyframe(kNaN, 5), Keyframe(1, std::numeric_limits<float>::infinity())});
    // Two of the three keys are dropped, one for its time and one for its value. AddKey reports
    // such a refusal as index -1.
    EXPECT_EQ(bad.length(), 1);
    EXPECT_EQ(bad.AddKey(kNaN, 0), -1);
}

TEST(AnimationCurveTest, JsonFormsAndErrors) {
    AnimationCurve c = Json::parse(R"({"keys": [[0, 0, 0, 2], [1, 2, 2, 0]]})").get<AnimationCurve>();
    // The tangents facing each other across the segment are equal, so their terms cancel at the
    // midpoint and the value is halfway between 0 and 2.
    EXPECT_NEAR(c.Evaluate(0.5f), 1, 1e-5f);
    // The bare array is a second accepted form, and a key may leave out its tangents. A key with a
    // time but no value is an error, as the next line shows.
    EXPECT_EQ(Json::parse("[[0, 3], [2, 3]]").get<AnimationCurve>().Evaluate(1), 3);
    EXPECT_THROW(Json::parse("[[0]]").get<AnimationCurve>(), std::exception);
    EXPECT_THROW(Json::parse("5").get<AnimationCurve>(), std::exception);
}

TEST(TweenByCurveTest, TheCurveIsTheEasedProgress) {
    // Tweens are kept in a static list, so any left over from another test would run along with
    // these.
    DOTween::Clear();
    Player player;
    float v = 0;
    // Up to 2 half way, back to 0 at the end: an overshoot that returns.
    AnimationCurve hump({Keyframe(0, 0, 4, 4), Keyframe(0.5f, 2), Keyframe(1, 0, -4, -4)});
    auto t = DOTween::To([&] { return v; }, [&](float x) { v = x; }, 10.0f, 1.0f);
    t->SetEase(hump);
    EXPECT_TRUE(t->easedByCurve());
    player.Step(0.5);
    // The curve's value multiplies the way from 0 to 10 without being cut off at 1: 2 at half time
    // gives 20. At the end the curve is back at 0, so the finished tween rests at its start value
    // and not at 10.
    EXPECT_NEAR(v, 20, 1e-3f);
    player.Step(0.5);
    EXPECT_NEAR(v, 0, 1e-3f);
    // A curve without keys is linear; an ease by number afterwards drops the curve.
    float w = 0;
    auto u = DOTween::To([&] { return w; }, [&](float x) { w = x; }, 4.0f, 1.0f);
    u->SetEase(AnimationCurve());
    player.Step(0.25);
    // Linear progress after a quarter of the second: 0.25 * 4 = 1.
    EXPECT_NEAR(w, 1, 1e-4f);
    u->SetEase(Ease::Linear);
    EXPECT_FALSE(u->easedByCurve());
    // The second tween is still unfinished, and its lambdas refer to the local w, so it has to be
    // dropped before w goes out of scope.
    DOTween::Clear();
}

TEST(MaterialTextureTest, ScaleAndOffsetPerTextureProperty) {
    Material m("Custom/Fx");
    m.SetTexture("_MainTex", nullptr);
    m.SetFloat("_Cutoff", 0.5f);
    m.SetTexture("_MaskTex", nullptr);
    // Setting a null texture still creates the property. The list keeps the order in which the
    // textures were set and leaves out the float between them.
    EXPECT_EQ(m.GetTexturePropertyNames(), (std::vector<std::string>{"_MainTex", "_MaskTex"}));
    m.SetTextureScale("_MaskTex", {2, 3});
    m.SetTextureOffset("_MaskTex", {0.5f, 0.25f});
    m.SetTextureOffset("_MainTex", {0.1f, 0.2f});
    EXPECT_EQ(m.GetTextureScale("_MaskTex"), (Vector2{2, 3}));
    EXPECT_EQ(m.GetTextureOffset("_MaskTex"), (Vector2{0.5f, 0.25f}));
    // The main texture's offset is the one stored under _MainTex.
    EXPECT_EQ(m.mainTextureOffset(), (Vector2{0.1f, 0.2f}));
    auto copy = m.Copy();
    EXPECT_EQ(copy->GetTextureScale("_MaskTex"), (Vector2{2, 3}));
    LogCapture log;
    m.SetTextureScale("_Cutoff", {9, 9});  // a float, not a texture
    m.SetTextureScale("_Nothing", {9, 9});
    EXPECT_EQ(log.Count("has no texture property"), 2u);
    // A name without a texture property reads as the neutral scale of 1, so the refused 9 was not
    // kept anywhere.
    EXPECT_EQ(m.GetTextureScale("_Cutoff"), (Vector2{1, 1}));
}

// Both reset classes hold static data. Without this, roots combined by an earlier test would add
// to the count checked below.
struct RenderersAndScenes : ::testing::Test {
    void SetUp() override {
        LightmapSettings::Reset();
        StaticBatchingUtility::Reset();
    }
    Player player;
};

TEST_F(RenderersAndScenes, RenderersLightsAndLines) {
    GameObject* g = GameObject::Create("model");
    auto* skinned = g->AddComponent<SkinnedMeshRenderer>();
    // The world bounds follow the transform. The centre (0, 1, 0) scaled by 3 in y and moved by 5
    // in x lands at (5, 3, 0), and the height of 2 becomes 6. After the quarter turn about z the
    // sizes 6 and 1 change places between x and y.
    skinned->localBounds = Bounds::FromCenterSize({0, 1, 0}, {1, 2, 1});
    g->transform()->set_position({5, 0, 0});
    g->transform()->set_localScale({1, 3, 1});
    EXPECT_EQ(skinned->bounds().center, (Vector3{5, 3, 0}));
    EXPECT_NEAR(skinned->bounds().size().y, 6, 1e-5f);
    g->transform()->set_rotation(Quaternion::Euler(0, 0, 90));  // the tall axis now lies along x
    EXPECT_NEAR(skinned->bounds().size().x, 6, 1e-4f);
    EXPECT_NEAR(skinned->bounds().size().y, 1, 1e-4f);

    auto shared = std::make_shared<Material>("Standard");
    auto* mesh = g->AddComponent<MeshRenderer>();
    mesh->set_sharedMaterial(shared);
    // The first request for the renderer's own material makes a copy and puts it in place of the
    // shared one, so sharedMaterial then returns that copy and other users of the original are not
    // affected.
    Material* own = mesh->material();
    EXPECT_NE(own, shared.get());
    EXPECT_EQ(mesh->sharedMaterial(), own);
    EXPECT_EQ(mesh->lightmapIndex, -1);

    auto* line = g->AddComponent<LineRenderer>();
    EXPECT_EQ(line->positionCount(), 2);
    LogCapture log;
    line->SetPosition(1, {1, 2, 3});
    // With two positions the valid indices are 0 and 1. This call, the NaN point and the negative
    // count are each refused with a log message and leave the line as it was.
    line->SetPosition(2, {9, 9, 9});
    line->SetPosition(0, {kNaN, 0, 0});
    line->set_positionCount(-1);
    EXPECT_EQ(line->GetPosition(1), (Vector3{1, 2, 3}));
    EXPECT_EQ(line->GetPosition(0), (Vector3{0, 0, 0}));
    // Reading past the end gives the zero vector and adds nothing to the messages counted below.
    EXPECT_EQ(line->GetPosition(7), (Vector3{0, 0, 0}));
    EXPECT_EQ(line->positionCount(), 2);

    auto* light = g->AddComponent<Light>();
    light->set_shadows(LightShadows::Soft);
    light->set_shadows(static_cast<LightShadows>(7));
    EXPECT_EQ(light->shadows(), LightShadows::Soft);
    // Three refusals from the line and one from the light's unknown shadow value. A new refused
    // call above this point changes the number.
    EXPECT_EQ(log.Messages().size(), 4u);

    StaticBatchingUtility::Combine(g);
    StaticBatchingUtility::Combine(nullptr);
    // The null root is skipped, so only the model is recorded.
    ASSERT_EQ(StaticBatchingUtility::combinedRoots().size(), 1u);
    EXPECT_EQ(StaticBatchingUtility::combinedRoots()[0].get(), g);
}

TEST_F(RenderersAndScenes, RotationsThatWouldMakeNaNAreRefused) {
    GameObject* g = GameObject::Create("spun");
    g->transform()->set_rotation(Quaternion::Euler(0, 90, 0));
    const Quaternion before = g->transform()->rotation();
    LogCapture log;
    // The third value has finite members, but the square of 1e38 overflows a float, so its length
    // becomes infinite and dividing by it would not give a rotation. Three values through two
    // setters make the six messages counted below.
    for (Quaternion bad : {Quaternion{0, 0, 0, 0}, Quaternion{kNaN, 0, 0, 1}, Quaternion{0, 0, 1e38f, 1e38f}}) {
        g->transform()->set_rotation(bad);
        g->transform()->set_localRotation(bad);
    }
    EXPECT_EQ(g->transform()->rotation(), before);
    EXPECT_EQ(log.Count("zero-length or non-finite rotation"), 6u);
    g->transform()->set_localRotation({0, 0, 0, 2});  // kept at unit length
    EXPECT_EQ(g->transform()->localRotation(), (Quaternion{0, 0, 0, 1}));
}

// A component whose private method is scheduled by name.
class Alarm : public Component {
public:
    int rung = 0;
    // Maps a scheduled name to the code it runs. Names it does not know go on to the base class,
    // and returning true marks the call as handled.
    bool InvokeMethod(const std::string& method) override {
        if (method != "Ring") return Component::InvokeMethod(method);
        ++rung;
        return true;
    }
};

TEST_F(RenderersAndScenes, InvokeCallsByNameAfterScaledSeconds) {
    auto* alarm = GameObject::Create("alarm")->AddComponent<Alarm>();
    alarm->Invoke("Ring", 1.0f);
    player.set_timeScale(0.5f);
    for (int i = 0; i < 10; ++i) player.Step(0.1);  // 0.5 scaled seconds
    EXPECT_EQ(alarm->rung, 0);
    // Eleven more steps bring the scaled time to 21 * 0.1 * 0.5 = 1.05. That is clearly past the
    // 1.0 asked for, so rounding in the sum cannot leave the call waiting.
    for (int i = 0; i < 11; ++i) player.Step(0.1);
    EXPECT_EQ(alarm->rung, 1);
    // An unknown name is reported; a deactivated host drops its scheduled calls.
    LogCapture log;
    alarm->Invoke("Nothing", 0);
    player.Step(0.1);
    EXPECT_TRUE(log.Contains("has no method 'Nothing'"));
    alarm->Invoke("Ring", 0.1f);
    alarm->gameObject()->SetActive(false);
    // These steps add 0.25 scaled seconds, more than the 0.1 the call was due after, so it would
    // have rung by now if it were still scheduled.
    for (int i = 0; i < 5; ++i) player.Step(0.1);
    EXPECT_EQ(alarm->rung, 1);
}

TEST_F(RenderersAndScenes, AdditiveScenesByBuildIndex) {
    std::vector<std::string> built;
    // The loader creates its object without naming a scene, and the object still lands in the
    // scene being loaded, as the build index of the stage's root shows further down.
    player.SetSceneLoader([&](const std::string& name, Scene& into) {
        built.push_back(name);
        GameObject::Create(name + "-root");
        return true;
    });
    // A scene's build index is its place in this list: Boot is 0, Stage 1 and Fx 2, so 3 and -1
    // are out of range.
    player.SetBuildScenes({"Boot", "Stage", "Fx"});
    ASSERT_TRUE(player.LoadSceneNow("Boot"));
    int loadedEvents = 0;
    // Adds 1 only for the scene with index 1, and is registered after Boot has been loaded.
    player.AddSceneLoadedHandler([&](Scene& s) { loadedEvents += s.buildIndex() == 1; });
    LogCapture log;
    EXPECT_FALSE(player.LoadSceneAdditive(3));
    EXPECT_FALSE(player.LoadSceneAdditive(-1));
    EXPECT_TRUE(player.LoadSceneAdditive(1));
    player.Step(0.016);
    EXPECT_EQ(built, (std::vector<std::string>{"Boot", "Stage"}));
    EXPECT_EQ(loadedEvents, 1);
    EXPECT_NE(GameObject::Find("Boot-root"), nullptr);  // the boot scene stays
    GameObject* stageRoot = GameObject::Find("Stage-root");
    ASSERT_NE(stageRoot, nullptr);
    EXPECT_EQ(stageRoot->scene()->buildIndex(), 1);

    EXPECT_EQ(player.UnloadSceneAsync(2), nullptr);  // not loaded
    auto op = player.UnloadSceneAsync(1);
    ASSERT_NE(op, nullptr);
    // An accepted unload is only a request at first. The operation finishes during the frames that
    // follow, and the objects are looked up after that.
    EXPECT_FALSE(op->isDone());
    player.Step(0.016);
    player.Step(0.016);
    EXPECT_TRUE(op->isDone());
    EXPECT_EQ(GameObject::Find("Stage-root"), nullptr);
    EXPECT_NE(GameObject::Find("Boot-root"), nullptr);
    EXPECT_EQ(player.UnloadSceneAsync(0), nullptr);  // the last scene stays
    // Two refused loads and two refused unloads, each with one message. The successful calls log
    // nothing.
    EXPECT_EQ(log.Messages().size(), 4u);
}

TEST(NetworkInterfacesTest, FromTheSettingInSystemOrder) {
    Application::Reset();
    // Without the setting the list is empty; the machine's real interfaces are not used as a
    // fallback.
    EXPECT_TRUE(NetworkInterfaces::GetAllNetworkInterfaces().empty());
    std::string error;
    ASSERT_TRUE(Application::ApplyConfig(Json::parse(R"({"networkInterfaces": [
        {"name": "wlan0", "type": "Wireless80211", "state": "Up", "addresses": ["192.168.1.4", "fe80::1%wlan0"]},
        {"name": "rmnet0", "type": "Wwanpp", "state": "Up", "addresses": ["10.0.0.9"]}]})"), &error)) << error;
    auto list = NetworkInterfaces::GetAllNetworkInterfaces();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].type, NetworkInterfaceType::Wireless80211);
    EXPECT_EQ(list[0].operationalStatus, OperationalStatus::Up);
    ASSERT_EQ(list[0].unicastAddresses.size(), 2u);
    // The zone after the percent sign does not stop the address from being read as IPv6.
    EXPECT_EQ(list[0].unicastAddresses[1].family, AddressFamily::InterNetworkV6);
    EXPECT_EQ(list[1].type, NetworkInterfaceType::Wwanpp);
    // Bad entries stop the list where they stand, with the reason.
    for (const char* bad : {R"([{"type": "Modem"}])", R"([{"addresses": ["999.1.1.1"]}])", R"([{"addresses": ["a\u0000b"]}])",
                            R"({"name": "x"})", R"([3])"}) {
        // Declared inside the loop so that each reason has to come from its own entry and cannot
        // be left over from the one before.
        std::string why;
        EXPECT_TRUE(NetworkInterfaces::FromJson(Json::parse(bad), &why).empty()) << bad;
        EXPECT_FALSE(why.empty()) << bad;
    }
    // The host's list has at least a loopback interface on any Linux machine.
    Application::settings().extra["networkInterfaces"] = "host";
    bool loopback = false;
    for (auto& n : NetworkInterfaces::GetAllNetworkInterfaces()) loopback |= n.type == NetworkInterfaceType::Loopback;
    EXPECT_TRUE(loopback);
    // The "host" value sits in the static settings and would otherwise reach the tests that run
    // after this one.
    Application::Reset();
}

TEST(SkeletonGraphicTest, InitialisesPlaysAndRecords) {
    Player player;
    auto data = std::make_shared<SkeletonDataAsset>();
    std::string error;
    ASSERT_TRUE(ApplyFields(*data, *TypeOf<SkeletonDataAsset>(),
                            Json::parse(R"({"animations": [{"name": "idle", "duration": 0.5}], "skins": ["default", "red"]})"),
                            error))
        << error;
    auto* g = GameObject::Create("hero")->AddComponent<SkeletonGraphic>();
    LogCapture log;
    // The refused attempt still goes into the list of calls, which is why "Initialize overwrite"
    // appears there twice.
    EXPECT_FALSE(g->Initialize(true));  // no data yet
    EXPECT_EQ(g->AnimationState(), nullptr);
    // The graphic gets a plain pointer and does not own the data. The shared pointer in this test
    // is the owner, and the end of the test relies on that.
    g->set_skeletonDataAsset(data.get());
    // Has to be set before Initialize, which takes the starting skin from it.
    g->initialSkinName = "red";
    ASSERT_TRUE(g->Initialize(true));
    EXPECT_EQ(g->skinName(), "red");
    // An animation that the data does not list gives no track entry, only a null and a message.
    EXPECT_EQ(g->AnimationState()->SetAnimation(0, "walk", true), nullptr);
    ASSERT_NE(g->AnimationState()->SetAnimation(0, "idle", true), nullptr);
    g->set_timeScale(2);
    // The NaN is refused, so the scale stays 2 and no entry for it appears among the recorded
    // calls.
    g->set_timeScale(kNaN);
    for (int i = 0; i < 4; ++i) player.Step(0.1);  // 0.8 s of animation on a 0.5 s loop
    // Four steps of 0.1 at double speed make 0.8, and the loop of 0.5 wraps that to 0.3. trackTime
    // is the time within the loop, not the total.
    EXPECT_NEAR(g->AnimationState()->GetCurrent(0)->trackTime, 0.3f, 1e-4f);
    EXPECT_EQ(g->material()->shader(), SkeletonGraphic::kShaderName);
    EXPECT_NE(Shader::Find(SkeletonGraphic::kShaderName), nullptr);
    g->TrimRenderers();
    g->UpdateMesh();
    EXPECT_EQ(g->calls(), (std::vector<std::string>{"Initialize overwrite", "Initialize overwrite", "timeScale 2.000000",
                                                    "TrimRenderers", "UpdateMesh"}));
    // One message each for initialising without data, the unknown animation and the NaN time
    // scale.
    EXPECT_EQ(log.Messages().size(), 3u);
    // The data unloaded under the graphic leaves it invalid, not dangling.
    data.reset();
    player.Step(0.1);
    EXPECT_FALSE(g->IsValid());
}

}  // namespace
