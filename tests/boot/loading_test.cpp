// The Lua loading API, the scene-object pool and the icon map over real bundles.
#include "engine/asset_types.h"
#include "engine/reflection/object_template.h"
#include "boot/lua_manager.h"
#include "resources/pool_manager.h"
#include "support.h"

namespace luacomp {
namespace {

using namespace restest;

// Adds the static Lua load hooks to the resource manager fixture. They are cleared after the base
// has been set up and before it is torn down, so no hook of a finished test is in place while the
// manager goes away.
struct LoadingTest : ManagerTest {
    void SetUp() override {
        ManagerTest::SetUp();
        ResetHooks();
    }
    void TearDown() override {
        ResetHooks();
        ManagerTest::TearDown();
    }
    // Records (asset name, what arrived) of a load hook.
    LuaLoadManager::LoadCompleteCallBack Record(std::vector<std::pair<std::string, engine::Variant>>& into) {
        // The callback writes into the caller's vector by reference, so that vector has to stay in
        // scope for as long as frames are stepped with the request open.
        return LuaLoadManager::LoadCompleteCallBack(
            [&into](std::string name, engine::Variant v) { into.emplace_back(std::move(name), std::move(v)); });
    }
    // Gives null when the variant holds something other than an object reference, such as a handle
    // in a std::any. A dynamic_cast of that null is null again, so tests can cast first and assert
    // afterwards.
    static engine::Object* ObjectOf(const engine::Variant& v) {
        auto* r = std::get_if<engine::Ref<engine::Object>>(&v);
        return r ? r->get() : nullptr;
    }
};

TEST_F(LoadingTest, LoadSceneObjectPlacesUnderALiveParentAndCallsTheHookTakenAtRequestTime) {
    bundles_.Add("Hero/Hero.prefab").AddTemplate("Hero", {{"name", "Hero"}});
    Boot();
    std::vector<std::pair<std::string, engine::Variant>> first, second;
    engine::GameObject* parent = engine::GameObject::Create("Parent");
    // The offset parent shows that it is the local position which is zeroed: the instance ends at
    // local (0, 0, 0) although its parent sits at (5, 5, 5).
    parent->transform()->set_localPosition({5, 5, 5});
    engine::GameObject* doomed = engine::GameObject::Create("Doomed");

    LuaLoadManager::HostCallLuaLoad = Record(first);
    LuaLoadManager::LoadSceneObject("Hero/Hero", parent->transform());
    LuaLoadManager::LoadSceneObject("Hero/Hero", doomed->transform());
    LuaLoadManager::LoadSceneObject("Missing/Thing", nullptr);
    // The three requests above keep the hook they were made with. If the hook were looked up on
    // completion, the answers would land in second instead of first.
    LuaLoadManager::HostCallLuaLoad = Record(second);  // later requests only
    // Destroyed after the request and before any frame, so the parent is gone by the time the
    // instance is placed.
    engine::Object::DestroyImmediate(doomed);
    Step(3);

    ASSERT_EQ(first.size(), 2u) << "a template the manager cannot provide is never answered";
    EXPECT_TRUE(second.empty());
    // What arrives is the keeper component on the instance, not the game object itself.
    auto* underParent = dynamic_cast<ResourceRefKeeper*>(ObjectOf(first[0].second));
    auto* atRoot = dynamic_cast<ResourceRefKeeper*>(ObjectOf(first[1].second));
    ASSERT_TRUE(underParent && atRoot);
    EXPECT_EQ(first[0].first, "Hero/Hero");
    EXPECT_EQ(underParent->transform()->parent(), parent->transform());
    EXPECT_EQ(atRoot->transform()->parent(), nullptr) << "the parent was destroyed before the instance came";
    for (auto* k : {underParent, atRoot}) {
        EXPECT_EQ(k->transform()->localPosition(), engine::Vector3(0, 0, 0));
        EXPECT_EQ(k->transform()->localScale(), engine::Vector3(1, 1, 1));
    }
    // Three requests were made and two were answered, yet the count is back to 0: a request that
    // fails is counted off as well.
    EXPECT_EQ(LuaLoadManager::GetResourceRequestCount(), 0);
}

TEST_F(LoadingTest, LoadAssetAsyncNeedsATypeAndImmediateLoadsGiveKeeperOrHandle) {
    bundles_.Add("Config/A.txt");
    bundles_.Add("Hero/Hero.prefab").AddTemplate("Hero", {{"name", "Hero"}});
    Boot();
    std::vector<std::pair<std::string, engine::Variant>> got;
    LuaLoadManager::HostCallLuaLoad = Record(got);
    // A null type is rejected with an error and the hook is not called; the single entry in got
    // comes from the typed request that follows.
    LuaLoadManager::LoadAssetAsync("Config/A", nullptr);
    EXPECT_TRUE(log_.Contains(engine::LogType::Error, "类型为空:Config/A"));
    LuaLoadManager::LoadAssetAsync("Config/A", engine::TypeOf<engine::TextAsset>());
    Step(3);
    ASSERT_EQ(got.size(), 1u);
    // A plain asset has no scene object, so it is passed as its shared handle inside a std::any.
    // The any_cast must name exactly that shared_ptr type, or it throws.
    auto* any = std::get_if<std::any>(&got[0].second);
    ASSERT_TRUE(any);
    EXPECT_EQ(TextOf(std::any_cast<std::shared_ptr<ResourceRef>>(*any)), "Config/A");

    engine::GameObject* parent = engine::GameObject::Create("Parent");
    // The answer is returned directly, without a hook or a frame. A prefab gives its keeper under
    // the given parent, a text asset gives a handle, and an unknown path gives the empty variant.
    auto keeper = LuaLoadManager::LoadImmediate("Hero/Hero", engine::TypeOf<engine::GameObject>(), parent->transform());
    auto* k = dynamic_cast<ResourceRefKeeper*>(ObjectOf(keeper));
    ASSERT_TRUE(k);
    EXPECT_EQ(k->transform()->parent(), parent->transform());
    EXPECT_TRUE(std::holds_alternative<std::any>(
        LuaLoadManager::LoadImmediate("Config/A", engine::TypeOf<engine::TextAsset>(), nullptr)));
    EXPECT_TRUE(std::holds_alternative<std::monostate>(LuaLoadManager::LoadImmediate("No/Such", nullptr, nullptr)));

    // Moved before cloning so that a kept position can be told from a reset one: the copy stays at
    // (1, 2, 3), whereas LoadSceneObject zeroes the position of its instance.
    k->transform()->set_localPosition({1, 2, 3});
    engine::GameObject* copy = LuaLoadManager::CloneSceneObject(k->gameObject(), parent->transform());
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->transform()->parent(), parent->transform());
    EXPECT_EQ(copy->transform()->localPosition(), engine::Vector3(1, 2, 3));
    // A null source is answered with null instead of a new object.
    EXPECT_EQ(LuaLoadManager::CloneSceneObject(nullptr, nullptr), nullptr);
}

TEST_F(LoadingTest, ACompletionAfterTheLuaHostsTeardownIsDropped) {
    bundles_.Add("Hero/Hero.prefab").AddTemplate("Hero", {{"name", "Hero"}});
    bundles_.Add("Hero/Other.prefab").AddTemplate("Other", {{"name", "Other"}});
    Boot();
    // The Lua host reads its modules from the content folders; the resource manager keeps its bundles.
    WriteFile(app_.path() / "GameContent/LuaCode/LuaGame/Main.txt", R"(
        GameMain = { Start = function() end, Dispose = function() end }
        arrived = 0
        Host.LuaLoadManager.HostCallLuaLoad = function(name, keeper) arrived = arrived + 1 end
    )");
    // Bundles are switched off just for InitLua, which has to find Main.txt in the content folder,
    // and on again before the first asset request, which needs the prefab bundles.
    ResourcesManager::UsedAssetBundle = false;
    auto* lua = engine::GameObject::Create("GameRoot")->AddComponent<LuaManager>();
    lua->InitLua();
    ResourcesManager::UsedAssetBundle = true;
    // Kept separately because the component that hands out the VM is destroyed further down, while
    // the VM's state is still checked.
    auto env = lua->Env();

    // Control case: with the VM alive, the hook installed by Main.txt receives the instance and
    // arrived goes from 0 to 1.
    lua->Env()->DoString("Host.LuaLoadManager.LoadSceneObject('Hero/Hero', nil)");
    Step(3);
    EXPECT_EQ(env->Get<int>("arrived"), 1);

    // A host-side hook taken while the VM lives stands for the disposed VM's callback: the request
    // it belongs to is not answered once that VM is gone.
    std::vector<std::pair<std::string, engine::Variant>> late;
    LuaLoadManager::HostCallLuaLoad = Record(late);
    // A prefab not loaded before, so that finding it opened below can only come from this request.
    LuaLoadManager::LoadSceneObject("Hero/Other", nullptr);
    // No frame has been stepped since the request, so it is still open when the VM goes away.
    engine::Object::DestroyImmediate(lua->gameObject());
    EXPECT_FALSE(env->IsAlive());
    EXPECT_FALSE(LuaLoadManager::HostCallLuaLoad) << "the teardown clears the hook";
    Step(3);
    EXPECT_TRUE(Opened(ResourcesManager::Instance().get(), "Hero/Other")) << "the load itself went on";
    // The callback was taken at request time and the vector is still in scope, so an empty vector
    // means the answer was withheld, not that the hook had been cleared too early.
    EXPECT_TRUE(late.empty());
    EXPECT_FALSE(log_.Contains(engine::LogType::Error, "")) << log_.Messages().back();
}

// --- the pool

struct PoolTest : LoadingTest {
    PoolManager* Pools() {
        auto* p = PoolManager::CreateInstance();
        return p;
    }
    // Loads synchronously and without a parent. Repeated calls with one path give separate
    // instances, which the tests rely on to fill a pool.
    ResourceRefKeeper* Instance(ResourcesManager* m, const std::string& path) {
        return m->LoadImmediate(path, engine::TypeOf<engine::GameObject>()).keeper;
    }
};

TEST_F(PoolTest, TakesInPutOrderThenMissesIntoTheLuaLoadHook) {
    bundles_.Add("Fx/Boom.prefab").AddTemplate("Boom", {{"name", "Boom"}});
    ResourcesManager* m = Boot();
    PoolManager* pools = Pools();
    std::vector<std::pair<std::string, engine::Variant>> taken, loaded;
    LuaLoadManager::HostCallLuaLoad = Record(loaded);

    ResourceRefKeeper* a = Instance(m, "Fx/Boom");
    ResourceRefKeeper* b = Instance(m, "Fx/Boom");
    ResourceRefKeeper* dirty = Instance(m, "Fx/Boom");
    // A dirty instance is refused by the pool; it keeps its null parent, as checked below.
    dirty->isDirty = true;
    pools->PutInPool(a, "defaultPool");  // made on demand
    pools->PutInPool(b, "defaultPool");
    // Were this second put accepted, a would be listed twice and the third take below would get it
    // again instead of missing.
    pools->PutInPool(a, "defaultPool");  // already pooled: ignored
    pools->PutInPool(dirty, "defaultPool");
    pools->PutInPool(nullptr, "defaultPool");
    engine::GameObject* root = pools->Pools.at("defaultPool").get();
    ASSERT_TRUE(root);
    EXPECT_EQ(root->transform()->localPosition(), engine::Vector3(0, 99999, 0));
    EXPECT_FALSE(a->gameObject()->activeSelf());
    // Pooling switches the instance off and moves it under the pool's root object.
    EXPECT_EQ(a->transform()->parent(), root->transform());
    EXPECT_EQ(dirty->transform()->parent(), nullptr);

    // The pool holds a and then b, so the first two takes return them in that order and the third
    // finds nothing. The miss is answered through the Lua load hook, not through the callback
    // passed here.
    for (int i = 0; i < 3; ++i) pools->LoadObjectFromPool("Fx/Boom", Record(taken), nullptr, "defaultPool");
    // Checked before any frame is stepped: a hit answers inside the call, while a miss needs
    // frames to load.
    ASSERT_EQ(taken.size(), 2u);
    // A hit hands over the game object, so the comparison is with a's object and not with the
    // keeper.
    EXPECT_EQ(ObjectOf(taken[0].second), a->gameObject());
    EXPECT_EQ(ObjectOf(taken[1].second), b->gameObject());
    EXPECT_FALSE(b->gameObject()->activeSelf()) << "handed out as it lies in the pool";
    Step(3);
    ASSERT_EQ(loaded.size(), 1u) << "the third take missed and loaded a new instance";
    EXPECT_NE(ObjectOf(loaded[0].second), a);
    EXPECT_NE(ObjectOf(loaded[0].second), b);
    // The map is keyed by path, so being empty means that taking the last instance also removed
    // its entry and left no empty list behind.
    EXPECT_TRUE(pools->Nodes.at("defaultPool").empty());
}

TEST_F(PoolTest, UnknownPoolsAndDuplicatesChangeNothingAndCleanAndDestroyEmptyThePool) {
    bundles_.Add("Fx/Boom.prefab").AddTemplate("Boom", {{"name", "Boom"}});
    ResourcesManager* m = Boot();
    PoolManager* pools = Pools();
    pools->CreatePool("fx");
    engine::GameObject* fxRoot = pools->Pools.at("fx").get();
    ResourceRefKeeper* a = Instance(m, "Fx/Boom");
    // Put in before the second CreatePool, so that the repeated name could be seen to lose the
    // content as well as the root.
    pools->PutInPool(a, "fx");
    pools->CreatePool("fx");
    EXPECT_EQ(pools->Pools.at("fx").get(), fxRoot) << "a duplicate name keeps the pool";
    EXPECT_EQ(pools->Nodes.at("fx").at("Fx/Boom").size(), 1u);

    std::vector<std::pair<std::string, engine::Variant>> taken;
    // Cleared so that the count of 4 below covers just the four calls that name an unknown pool,
    // one message apiece.
    log_.Clear();
    pools->PutInPool(Instance(m, "Fx/Boom"), "nope");
    pools->LoadObjectFromPool("Fx/Boom", Record(taken), nullptr, "nope");
    pools->CleanPool("nope");
    pools->DestroyPool("nope");
    EXPECT_EQ(log_.Count("没有对应的缓冲池"), 4u);
    // Unlike "defaultPool", this name is not created by a put. The failed take drops its callback
    // too, since taken is still empty after three frames.
    EXPECT_FALSE(pools->Pools.count("nope"));
    Step(3);
    EXPECT_TRUE(taken.empty());

    // Unlisting leaves the object; a destroyed pooled object is a miss when it comes up.
    pools->DestoryObjectFromPool(a, "fx");
    // The whole entry for the path disappears with its last instance, while the instance itself
    // lives on in the scene.
    EXPECT_FALSE(pools->Nodes.at("fx").count("Fx/Boom"));
    EXPECT_FALSE(a->IsDestroyed());
    pools->PutInPool(a, "fx");
    // Destroyed behind the pool's back, so its entry now refers to a dead object. The take has to
    // notice this and not pass it to the callback.
    engine::Object::DestroyImmediate(a->gameObject());
    pools->LoadObjectFromPool("Fx/Boom", Record(taken), nullptr, "fx");
    EXPECT_TRUE(taken.empty());

    ResourceRefKeeper* b = Instance(m, "Fx/Boom");
    pools->PutInPool(b, "fx");
    // Cleaning takes effect within the call: the listing is empty and the root has no children,
    // but the pool itself remains until DestroyPool removes its name.
    pools->CleanPool("fx");
    EXPECT_TRUE(pools->Nodes.at("fx").empty());
    EXPECT_EQ(fxRoot->transform()->childCount(), 0);
    pools->DestroyPool("fx");
    EXPECT_FALSE(pools->Pools.count("fx"));
}

// --- sprites and the icon map

struct IconTest : LoadingTest {
    using Answer = std::pair<std::shared_ptr<ResourceRef>, std::shared_ptr<engine::Sprite>>;
    // Collects handle and sprite together, since whether a handle comes along differs between
    // atlas and single sprites. The vector is captured by reference and must outlive the request.
    ResourcesManager::SpriteCallBack Collect(std::vector<Answer>& into) {
        return ResourcesManager::SpriteCallBack([&into](std::shared_ptr<ResourceRef> r, std::shared_ptr<engine::Sprite> s) {
            into.emplace_back(std::move(r), std::move(s));
        });
    }
    void AddArt() {
        // The icon map has two kinds of entry. "A:Common" names an atlas, here Sprite/Common, and
        // the icon name picks the sprite in it; a plain path names a single sprite and leaves out
        // the leading Art/. The key is "coin" while the tests ask for "Coin", so the lookup
        // ignores case.
        bundles_.Add("res.txt").AddText("res", R"({"coin": "A:Common", "hero": "Icon/Hero/hero"})");
        auto& common = bundles_.Add("Sprite/Common.spriteatlas");
        common.AddTexture("common_tex", 64, 64);
        common.AddSprite("Coin", "common_tex", {0, 0, 32, 32});
        common.AddSpriteAtlas("Common", {"Coin"});
        auto& hero = bundles_.Add("Art/Icon/Hero/hero.png");
        hero.AddTexture("hero_tex", 16, 16);
        hero.AddSprite("hero", "hero_tex", {0, 0, 16, 16});
    }
};

TEST_F(IconTest, IconsResolveThroughTheMapToAtlasOrSingleSprites) {
    AddArt();
    ResourcesManager* m = Boot();
    std::vector<Answer> coin, hero, missing;
    // No frame has run yet, so the map is not loaded. The requests have to wait for it instead of
    // failing as unknown icons.
    m->GetSpritePath("Coin", Collect(coin));  // before the map: both requests are answered
    m->GetSpritePath("hero", Collect(hero));
    Step(3);
    ASSERT_TRUE(m->_arr_iconPath);
    ASSERT_EQ(coin.size(), 1u);
    EXPECT_FALSE(coin[0].first) << "an atlas sprite comes without a handle";
    ASSERT_TRUE(coin[0].second);
    // rfind with position 0 is a prefix test, so a name with something appended to "Coin" is
    // accepted too.
    EXPECT_EQ(coin[0].second->name().rfind("Coin", 0), 0u);
    ASSERT_EQ(hero.size(), 1u);
    // A single sprite arrives with its handle, unlike the atlas sprite above.
    EXPECT_TRUE(hero[0].first);
    ASSERT_TRUE(hero[0].second);

    // With the map present: an atlas entry answers inside the call, from the cached atlas.
    coin.clear();
    m->GetSpritePath("Coin", Collect(coin));
    // No frame is stepped between the request and this check, which is what shows that the answer
    // came inside the call.
    EXPECT_EQ(coin.size(), 1u);
    EXPECT_EQ(CountOf(m, "Sprite/Common"), 1) << "the second atlas request uses the cached handle";
    // A name absent from the map produces a warning and no callback, so a caller must not wait for
    // an answer.
    m->GetSpritePath("Nobody", Collect(missing));
    Step(3);
    EXPECT_TRUE(missing.empty());
    EXPECT_TRUE(log_.Contains(engine::LogType::Warning, "没有相关的图片地址：Nobody"));

    // The engine's own atlas requests, and immediate loads.
    engine::SpriteAtlas* asked = reinterpret_cast<engine::SpriteAtlas*>(1);
    engine::SpriteAtlasManager::RequestAtlas("Nowhere", [&](engine::SpriteAtlas* a) { asked = a; });
    EXPECT_EQ(asked, nullptr);
    // The immediate form returns the handle together with the atlas sprite, whereas the callback
    // form above gave no handle for one.
    auto pair = m->LoadSpriteImmediate("Common", "Coin");
    EXPECT_TRUE(pair.first && pair.second);
    // The atlas exists but the sprite does not, so the sprite half of the pair is null.
    auto none = m->LoadSpriteImmediate("Common", "NoSuch");
    EXPECT_TRUE(pair.first);
    EXPECT_FALSE(none.second);
    auto empty = m->LoadSpriteImmediate("NoAtlas", "Coin");
    // With an unknown atlas both halves are null; the combined condition fails if either one is
    // set.
    EXPECT_FALSE(empty.first || empty.second);
}

TEST_F(IconTest, AudioClipsArriveWithTheirHandle) {
    bundles_.Add("Art/audio/click.ogg").AddAudioClip("click", 0.5f, 44100, 2, 22050);
    ResourcesManager* m = Boot();
    std::vector<std::shared_ptr<engine::AudioClip>> clips;
    m->LoadAudio("Art/audio/click", ResourcesManager::AudioCallBack([&](std::shared_ptr<ResourceRef> r, std::shared_ptr<engine::AudioClip> c) {
                     // The handle is checked here because only the clip is kept. This expectation
                     // proves nothing if the callback never runs, which is why the number of clips
                     // is asserted after the frames.
                     EXPECT_TRUE(r);
                     clips.push_back(c);
                 }));
    Step(3);
    ASSERT_EQ(clips.size(), 1u);
    ASSERT_TRUE(clips[0]);
    EXPECT_FLOAT_EQ(clips[0]->length(), 0.5f);
}

}  // namespace
}  // namespace luacomp
