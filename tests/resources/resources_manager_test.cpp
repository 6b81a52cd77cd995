// The resource manager: the manifest, queued and immediate loads, scheduling, counting and
// unloading, damaged bundles, the full clear.
#include <functional>

#include "engine/game_object.h"

#include "engine/asset_types.h"
#include "engine/reflection/object_template.h"
#include "fixture.h"
#include "resources/asset_data_storage.h"

namespace restest {
namespace {

using State = ResourcesManager::eResManagerState;

// A manifest row is keyed by its path without the suffix, so "UI/Panel.prefab" is looked up as
// "UI/Panel". Two bundles are added and two infos expected, so the manifest's own bundle is not
// among them.
TEST_F(ManagerTest, BootReadsTheManifest) {
    bundles_.Add("UI/Panel.prefab").AddTemplate("Panel", {{"name", "Panel"}});
    bundles_.Add("Config/Text.txt");
    ResourcesManager* m = Boot();
    EXPECT_EQ(m->mInit, State::Ready);
    EXPECT_TRUE(log_.Contains(engine::LogType::Log, "开启资源"));
    EXPECT_EQ(m->_fileInfos.size(), 2u);
    EXPECT_TRUE(m->GetInfo("UI/Panel"));
    // The manifest's template stays in the scene, and the manager survives scene loads.
    engine::GameObject* manifest = engine::GameObject::Find("mainfest");
    ASSERT_TRUE(manifest);
    EXPECT_TRUE(manifest->GetComponent<AssetDataStorage>());
    EXPECT_TRUE(manifest->GetComponent<ResourceRefKeeper>());
    EXPECT_EQ(m->gameObject()->scene(), player_->dontDestroyScene());
    EXPECT_EQ(m->gameObject()->name(), "ResourcesManager");
    // Two full frames give the late step its chance to unload. The manifest unit survives them
    // because the keeper on its instance still holds one count.
    Step(2);
    EXPECT_EQ(CountOf(m, "mainfest"), 1) << "kept open by its instance";
}

// Both kinds of damage go through the same sequence: a failed start, a load that waits, a repaired
// file, a second start. The second pass damages the file that the first pass wrote again.
TEST_F(ManagerTest, AMissingOrDamagedManifestLeavesTheManagerStopped) {
    bundles_.Add("Config/Text.txt");
    bundles_.Write();
    for (const char* damage : {"missing", "garbage"}) {
        log_.Clear();
        if (std::string(damage) == "missing")
            fs::remove(bundles_.ManifestFile());
        else
            WriteFile(bundles_.ManifestFile(), "PK\x03\x04 not really");
        ResourcesManager* m = ResourcesManager::CreateInstance();
        // InitLoad settles the state inside the call: mInit is checked right after it, with no
        // frame in between, both here and on the second start.
        m->InitLoad();
        EXPECT_EQ(m->mInit, State::NoStart) << damage;
        EXPECT_TRUE(log_.Contains(engine::LogType::Error, "manifest \"mainfest\" could not be read")) << damage;
        std::vector<std::shared_ptr<ResourceRef>> got;
        m->LoadAsset("Config/Text", nullptr, Collect(got));
        Step(3);
        EXPECT_TRUE(got.empty()) << "queued loads wait while the manager is stopped";
        // The request has to stay in mAllRequests rather than be dropped, because the later
        // successful start answers this very request without a new LoadAsset.
        EXPECT_EQ(m->mAllRequests.size(), 1u);
        // Once the file is there, starting again works and the waiting request is answered.
        bundles_.Write();
        m->InitLoad();
        EXPECT_EQ(m->mInit, State::Ready) << damage;
        Step(2);
        ASSERT_EQ(got.size(), 1u);
        EXPECT_EQ(TextOf(got[0]), "Config/Text");
        got.clear();
        // The manifest instance is an object of its own and does not go with the manager. Both are
        // destroyed by hand so that the next pass starts without either.
        engine::Object::DestroyImmediate(m->gameObject());
        engine::Object::DestroyImmediate(engine::GameObject::Find("mainfest"));
    }
}

// Follows one request over the frames: the first late step takes it, the second frame opens the
// bundle and calls back, and after the third RequestCount is 0 again.
TEST_F(ManagerTest, QueuedLoadsOpenOnALaterFrameAndOpenBundlesAnswerAtOnce) {
    bundles_.Add("Config/A.txt");
    ResourcesManager* m = Boot();
    std::vector<std::shared_ptr<ResourceRef>> got;
    m->LoadAsset("Config/A", engine::TypeOf<engine::TextAsset>(), Collect(got));
    EXPECT_TRUE(got.empty());
    Step();  // taken late in this frame, opened on the next
    EXPECT_TRUE(got.empty());
    EXPECT_EQ(m->RequestCount, 1);
    Step();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(TextOf(got[0]), "Config/A");
    Step();
    EXPECT_EQ(m->RequestCount, 0);
    // Open now: answered inside the call, not tracked.
    m->LoadAsset("Config/A", nullptr, Collect(got));
    ASSERT_EQ(got.size(), 2u);
    // The two handles are separate but share the one asset object of the unit. Each brings its own
    // count, and got keeps both alive, hence the count of 2 below.
    EXPECT_EQ(got[1]->Asset(), got[0]->Asset());
    EXPECT_EQ(m->RequestCount, 0);
    EXPECT_EQ(CountOf(m, "Config/A"), 2);
}

TEST_F(ManagerTest, PathRules) {
    bundles_.Add("A/B.bundle").AddText("D", "asset D of A/B");
    ResourcesManager* m = Boot();
    std::vector<std::shared_ptr<ResourceRef>> got;
    // "$" names an asset inside a bundle: A/B$C/D is the asset D of A/B.
    m->LoadAsset("A/B$C/D", nullptr, Collect(got));
    // The request waits under the bundle key A/B, which is not open yet, so it needs the usual two
    // frames.
    Step(2);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(TextOf(got[0]), "asset D of A/B");
    struct Case {
        std::string path, error;
    };
    // Both paths are refused inside LoadAsset: the error is there before any frame has run. The
    // two frames after the loop show that neither was queued, since got still holds just the first
    // answer.
    for (const Case& c : {Case{"", "**ResourcesManager** 路径为空"}, Case{"UI/icon.png", "读取路径不符合规范（不能带文件后缀）"}}) {
        m->LoadAsset(c.path, nullptr, Collect(got));
        EXPECT_TRUE(log_.Contains(engine::LogType::Error, c.error)) << c.path;
    }
    Step(2);
    EXPECT_EQ(got.size(), 1u);
    std::string key = "A/B$C/D", asset;
    // processPath rewrites its first argument in place and fills the second. For "A/B$C/D" the key
    // is the part before "$" and the asset is the part after the last "/", so the "C" between them
    // is dropped.
    EXPECT_TRUE(ResourcesManager::processPath(key, asset));
    EXPECT_EQ(key, "A/B");
    EXPECT_EQ(asset, "D");
    ResourcesManager::UsedAssetBundle = false;
    // The key is filled in again because the call above cut it down to "A/B". With bundles off the
    // "$" simply becomes a "/", and the result is false although the asset name is still split
    // off.
    key = "A/B$C/D";
    EXPECT_FALSE(ResourcesManager::processPath(key, asset));
    EXPECT_EQ(key, "A/B/C/D");
    EXPECT_EQ(asset, "D");
}

TEST_F(ManagerTest, UnknownKeysAreReportedAndTheQueueGoesOn) {
    bundles_.Add("Config/A.txt");
    ResourcesManager* m = Boot();
    std::vector<std::shared_ptr<ResourceRef>> got;
    // The unknown key is queued first on purpose: if its failure stopped the queue, Config/A
    // behind it would get no answer.
    m->LoadAsset("No/Such", nullptr, Collect(got));
    m->LoadAsset("Config/A", nullptr, Collect(got));
    Step(2);
    EXPECT_TRUE(log_.Contains(engine::LogType::Error, "资源异常没有找到对应的 assetInfo:No/Such"));
    EXPECT_TRUE(log_.Contains(engine::LogType::Error, "**ResourceManager: No/Such没有找到!"));
    // One answer for two requests: the callback of an unknown key is not called at all, so a
    // caller learns of the failure from the log alone.
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(TextOf(got[0]), "Config/A");
    EXPECT_FALSE(m->LoadImmediate("No/Such", nullptr));
    EXPECT_TRUE(log_.Contains(engine::LogType::Error, "**ResourceManager: No/Such没有找到ab信息!"));
}

TEST_F(ManagerTest, NineLoadsStartEightProcessesInTheFirstLateStep) {
    for (int i = 0; i < 9; ++i) bundles_.Add("B/" + std::to_string(i) + ".txt");
    ResourcesManager* m = Boot();
    std::vector<std::shared_ptr<ResourceRef>> got;
    // All nine are queued before any frame runs, so the first late step sees them together. It
    // takes eight, and one stays in mAllRequests.
    for (int i = 0; i < 9; ++i) m->LoadAsset("B/" + std::to_string(i), nullptr, Collect(got));
    Step();
    EXPECT_EQ(m->ProcessCount, 8);
    EXPECT_EQ(m->RequestCount, 8);
    EXPECT_EQ(m->mAllRequests.size(), 1u);
    // The order within this frame matters: the eight finish and call back first, then the late
    // step finds free places and takes the ninth. It is opened and answered one frame later.
    Step();
    EXPECT_EQ(got.size(), 8u);
    EXPECT_EQ(m->ProcessCount, 1) << "the ninth is taken once the first eight have finished";
    Step();
    ASSERT_EQ(got.size(), 9u);
    EXPECT_EQ(TextOf(got[8]), "B/8");
}

// The limit is on processes, not requests. Main/A takes three places (A, Dep/B, Dep/C), five of
// the six others fill it up to 8, and the last one waits in mAllRequests.
TEST_F(ManagerTest, DependencyProcessesCountAgainstTheLimit) {
    bundles_.Add("Dep/B.txt");
    bundles_.Add("Dep/C.txt");
    bundles_.Add("Main/A.txt", {"Dep/B", "Dep/C"});
    for (int i = 0; i < 6; ++i) bundles_.Add("Other/" + std::to_string(i) + ".txt");
    ResourcesManager* m = Boot();
    std::vector<std::string> order;
    std::vector<std::shared_ptr<ResourceRef>> kept;
    // The callback stores the handle as well as the name. If it let the handle go, the count would
    // drop to zero and the late step would unload the unit before the Opened checks.
    auto note = [&](const char* what) {
        return AssetCallBack([&order, &kept, what](std::shared_ptr<ResourceRef> r) {
            order.push_back(what);
            kept.push_back(std::move(r));
        });
    };
    m->LoadAsset("Main/A", nullptr, note("A"));
    for (int i = 0; i < 6; ++i) m->LoadAsset("Other/" + std::to_string(i), nullptr, note("other"));
    Step();
    EXPECT_EQ(m->ProcessCount, 8) << "A with B and C, then five others";
    EXPECT_EQ(m->mAllRequests.size(), 1u);
    Step();
    EXPECT_TRUE(Opened(m, "Dep/B") && Opened(m, "Dep/C"));
    EXPECT_FALSE(Opened(m, "Main/A")) << "A opens only after B and C have finished";
    // Two more frames let A open after its dependencies and let the sixth other be taken and
    // answered, which makes seven callbacks: one for A and six for the others.
    Step(2);
    EXPECT_TRUE(Opened(m, "Main/A"));
    EXPECT_EQ(std::count(order.begin(), order.end(), "A"), 1);
    EXPECT_EQ(order.size(), 7u);
    // Nobody asked for Dep/B or Dep/C directly, so their one count each comes from A. The
    // processes that opened them leave no count behind.
    EXPECT_EQ(CountOf(m, "Dep/B"), 1) << "A's dependency handle";
    EXPECT_EQ(CountOf(m, "Dep/C"), 1);
}

TEST_F(ManagerTest, AReleasedUnitIsUnloadedInTheNextLateStep) {
    bundles_.Add("Config/A.txt");
    ResourcesManager* m = Boot();
    auto r = m->LoadImmediate("Config/A", nullptr).ref;
    ASSERT_TRUE(r && r->Asset());
    r->release();
    // release() only lowers the count and queues the unit. The bundle stays open until the late
    // step works through the destroy queue.
    EXPECT_TRUE(Opened(m, "Config/A")) << "stays until the late step";
    EXPECT_EQ(ResourcesManager::DestoryQueueCount(), 1);
    Step();
    EXPECT_FALSE(Opened(m, "Config/A"));
    // The handle outlives its unit here. Reading Asset() through it is allowed and gives null
    // instead of the old object.
    EXPECT_EQ(r->Asset(), nullptr);
    EXPECT_EQ(ResourcesManager::DestoryQueueCount(), 0);
    // The file is opened afresh by the next load.
    auto again = m->LoadImmediate("Config/A", nullptr).ref;
    EXPECT_EQ(TextOf(again), "Config/A");
    // An "already loaded" line would mean that the earlier open had not been closed before the
    // file was opened a second time.
    EXPECT_FALSE(log_.Contains("already loaded"));
}

// The count runs 2 (a and b), 1 (b given back, its second call ignored), 2 (c taken), 0 (c
// released twice). So release() must be called once per handle, while ReleaseImmediate() may be
// repeated.
TEST_F(ManagerTest, ReleaseCountsEveryCallReleaseImmediateOnce) {
    bundles_.Add("Config/A.txt");
    ResourcesManager* m = Boot();
    auto a = m->LoadImmediate("Config/A", nullptr).ref;
    auto b = m->LoadImmediate("Config/A", nullptr).ref;
    ASSERT_EQ(CountOf(m, "Config/A"), 2);
    b->ReleaseImmediate();
    b->ReleaseImmediate();
    EXPECT_EQ(CountOf(m, "Config/A"), 1);
    b.reset();  // released already: its destruction gives nothing back
    EXPECT_EQ(CountOf(m, "Config/A"), 1);
    auto c = m->LoadImmediate("Config/A", nullptr).ref;
    c->release();
    c->release();  // no guard: a second count goes back although `a` is still held
    EXPECT_EQ(CountOf(m, "Config/A"), 0);
    Step();
    EXPECT_FALSE(Opened(m, "Config/A"));
    EXPECT_EQ(a->Asset(), nullptr) << "the unit is gone; the handle reads none";
}

TEST_F(ManagerTest, DependenciesAreReleasedOnceAndQueuedFirst) {
    bundles_.Add("Dep/B.txt");
    bundles_.Add("Main/A.txt", {"Dep/B", "Dep/B"});  // listed twice: one handle
    ResourcesManager* m = Boot();
    auto a = m->LoadImmediate("Main/A", nullptr).ref;
    ASSERT_TRUE(a);
    EXPECT_EQ(CountOf(m, "Dep/B"), 1);
    // Dropping the handle takes A to zero, and A gives up its dependency handle at that moment,
    // not at the unload. B therefore reaches zero too and stands in the queue before A.
    a.reset();  // destroyed unreleased: gives its count back
    auto& queue = ResourcesManager::DestoryQueue();
    ASSERT_EQ(queue.size(), 2u);
    EXPECT_EQ(queue[0]->Path, "Dep/B");
    EXPECT_EQ(queue[1]->Path, "Main/A");
    EXPECT_EQ(CountOf(m, "Dep/B"), 0);
    Step();
    EXPECT_FALSE(Opened(m, "Main/A"));
    EXPECT_FALSE(Opened(m, "Dep/B"));
}

TEST_F(ManagerTest, AHandleTakenBeforeTheUnloadStepKeepsTheUnitAndItsDependencies) {
    bundles_.Add("Dep/B.txt");
    bundles_.Add("Main/A.txt", {"Dep/B"});
    ResourcesManager* m = Boot();
    auto first = m->LoadImmediate("Main/A", nullptr).ref;
    first.reset();
    // Both units are at zero and waiting for the late step, but both are still open. That is the
    // window in which the next load arrives.
    EXPECT_EQ(ResourcesManager::DestoryQueueCount(), 2);
    std::vector<std::shared_ptr<ResourceRef>> got;
    m->LoadAsset("Main/A", nullptr, Collect(got));  // answered at once: the unit is still open
    ASSERT_EQ(got.size(), 1u);
    // Being in the destroy queue does not doom a unit: the late step must leave alone those whose
    // count has risen again. Otherwise got[0] would lose its asset here.
    Step();
    EXPECT_TRUE(Opened(m, "Main/A"));
    EXPECT_TRUE(Opened(m, "Dep/B")) << "taken again with A";
    EXPECT_EQ(CountOf(m, "Dep/B"), 1);
    EXPECT_EQ(TextOf(got[0]), "Main/A");
    got.clear();
    Step();
    EXPECT_FALSE(Opened(m, "Main/A"));
    EXPECT_FALSE(Opened(m, "Dep/B"));
}

TEST_F(ManagerTest, TemplatesBecomeInstancesWithKeepers) {
    bundles_.Add("Hero/Hero.prefab").AddTemplate("Hero", {{"name", "Hero"}, {"children", {{{"name", "Weapon"}}}}});
    ResourcesManager* m = Boot();
    engine::GameObject* parent = engine::GameObject::Create("Parent");
    // For a template the result carries a keeper, the component on the new instance that owns the
    // handle. The handle's asset is the template itself, not the instance.
    RefResult r = m->LoadImmediate("Hero/Hero", engine::TypeOf<engine::GameObject>(), parent->transform());
    ASSERT_TRUE(r.keeper);
    engine::GameObject* hero = r.keeper->gameObject();
    EXPECT_EQ(hero->name(), "Hero");
    EXPECT_EQ(hero->transform()->parent(), parent->transform());
    EXPECT_TRUE(hero->transform()->Find("Weapon"));
    ASSERT_TRUE(r.keeper->ResRef);
    EXPECT_TRUE(dynamic_cast<engine::ObjectTemplate*>(r.keeper->ResRef->Asset()));
    EXPECT_EQ(r.keeper->RefID, r.keeper->ResRef->GetHashCode());

    // Queued: the instance callback gets the keeper of a new root instance; an asset request for
    // a template makes an instance and calls nobody.
    std::vector<ResourceRefKeeper*> keepers;
    std::vector<std::shared_ptr<ResourceRef>> refs;
    // Both requests are answered without a frame step because the first load left the unit open.
    m->LoadSceneObject("Hero/Hero", InstanceCallBack([&](ResourceRefKeeper* k) { keepers.push_back(k); }));
    m->LoadAsset("Hero/Hero", engine::TypeOf<engine::GameObject>(), Collect(refs));
    ASSERT_EQ(keepers.size(), 1u);
    EXPECT_EQ(keepers[0]->transform()->parent(), nullptr);
    EXPECT_TRUE(refs.empty());
    // Three instances hold one count each: the one under Parent, the one given to the instance
    // callback, and the one made by the asset request.
    EXPECT_EQ(CountOf(m, "Hero/Hero"), 3);

    // Destroying an instance gives its handle back, unless its keeper says not to.
    engine::Object::DestroyImmediate(hero);
    EXPECT_EQ(CountOf(m, "Hero/Hero"), 2);
    // With this flag off the keeper lets its handle's count stand when the instance is destroyed.
    // The count stays at 2, although just one of the three instances is left.
    keepers[0]->ReleaseRefImmediate = false;
    engine::Object::DestroyImmediate(keepers[0]->gameObject());
    EXPECT_EQ(CountOf(m, "Hero/Hero"), 2);
    r.keeper = nullptr;
}

// The dependencies form a diamond: A needs B and C, and both need D. A walk that did not remember
// the units it had visited would print D twice.
TEST_F(ManagerTest, KeeperDebugListsEachUnitOnce) {
    bundles_.Add("K/D.txt");
    bundles_.Add("K/B.txt", {"K/D"});
    bundles_.Add("K/C.txt", {"K/D"});
    bundles_.Add("K/A.prefab", {"K/B", "K/C"}).AddTemplate("A", {{"name", "A"}});
    ResourcesManager* m = Boot();
    ResourceRefKeeper* keeper = m->LoadImmediate("K/A", engine::TypeOf<engine::GameObject>()).keeper;
    ASSERT_TRUE(keeper);
    auto unit = [&](const char* key) { return m->_mLoadedResourceUnit.at(key); };
    // The expected text is built from the live units, because hash codes differ from run to run. A
    // key that is not open makes at() throw and fails the test.
    auto line = [&](const char* key) {
        auto u = unit(key);
        return std::to_string(u->GetHashCode()) + "," + key + ",引用计数:" + std::to_string(u->ReferenceCount()) + "\n";
    };
    // The walk goes depth first in manifest order: A, then B with its D, then C, whose D has been
    // listed by then.
    keeper->Debug();
    // D is reached through B and through C but listed once; the text after the last "|" is empty.
    EXPECT_EQ(keeper->DebugLabel, line("K/A") + line("K/B") + line("K/D") + line("K/C") + "\n");
}

TEST_F(ManagerTest, ImmediateLoadWhileTheSameBundleOpensAsynchronously) {
    bundles_.Add("Config/A.txt");
    ResourcesManager* m = Boot();
    player_->HoldAsyncOperations(true);
    std::vector<std::shared_ptr<ResourceRef>> got;
    m->LoadAsset("Config/A", nullptr, Collect(got));
    Step();  // the open is under way and held
    // An immediate load does not wait for an open that is already running, nor does it start a
    // second one. It warns and returns an empty result.
    EXPECT_FALSE(m->LoadImmediate("Config/A", nullptr));
    EXPECT_TRUE(log_.Contains(engine::LogType::Warning, "资源正在异步加载：Config/A    |    A"));
    player_->HoldAsyncOperations(false);
    Step();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(TextOf(got[0]), "Config/A");
    EXPECT_FALSE(log_.Contains("already loaded"));
    // The one count is the queued request's. The refused immediate load must not leave a count
    // behind, or the unit could not reach zero later.
    EXPECT_EQ(CountOf(m, "Config/A"), 1);
}

TEST_F(ManagerTest, ImmediateLoadForcesAPendingDependencyOpen) {
    bundles_.Add("Dep/B.txt");
    bundles_.Add("Main/A.txt", {"Dep/B"});
    ResourcesManager* m = Boot();
    player_->HoldAsyncOperations(true);
    std::vector<std::shared_ptr<ResourceRef>> got;
    // B is requested on its own first, so that its open is running and held when the immediate
    // load of A comes to need it.
    m->LoadAsset("Dep/B", nullptr, Collect(got));
    Step();
    EXPECT_FALSE(m->LoadImmediate("Main/A", nullptr)) << "B is forced open but finishes in its routine";
    EXPECT_TRUE(log_.Contains(engine::LogType::Error, "没有找到资源：Main/A    |    A"));
    // Held operations stay held, but B's forced open is complete, so its routine finishes this frame;
    // A opens as soon as B has finished. Nobody holds A: the late step unloads it again, which gives
    // B's count back.
    bool openedMidFrame = false;
    int countOfB = 0;
    // The hook looks between the opening of A and the late step of the same frame. After Step()
    // returns A is already unloaded, so a check there could not tell that it had been open.
    player_->AddPhaseHook(engine::Phase::Tweens, [&] {
        openedMidFrame = Opened(m, "Main/A");
        countOfB = CountOf(m, "Dep/B");
    });
    Step();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_TRUE(openedMidFrame);
    // One count is held by the handle in got, the other by A as B's dependant. When A is unloaded
    // its count goes back and 1 remains.
    EXPECT_EQ(countOfB, 2);
    EXPECT_FALSE(Opened(m, "Main/A"));
    EXPECT_EQ(CountOf(m, "Dep/B"), 1);
    EXPECT_FALSE(log_.Contains("already loaded"));
}

TEST_F(ManagerTest, DependencyCyclesAreReportedOnceAndSkipped) {
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::vector<std::string>>> rows;
        std::string load, cycleKey;
    };
    const Case cases[] = {
        {"A needs B, B needs A", {{"C/A.txt", {"C/B"}}, {"C/B.txt", {"C/A"}}}, "C/A", "C/A"},
        {"a bundle needs itself", {{"C/A.txt", {"C/A"}}}, "C/A", "C/A"},
    };
    for (const auto& c : cases) {
        // Immediate and queued loads are both run on each cycle and have to give the same result:
        // the asset arrives, and the cycle costs one error line.
        for (bool immediate : {true, false}) {
            TempDir app;
            // The data path is moved to a fresh folder before the manager starts, so that InitLoad
            // reads this pass's manifest and not that of the pass before.
            engine::Application::settings().dataPath = app.str();
            AppBuilder bundles(app.path());
            for (auto& [path, deps] : c.rows) bundles.Add(path, deps);
            bundles.Write();
            log_.Clear();
            ResourcesManager* m = ResourcesManager::CreateInstance();
            m->InitLoad();
            std::shared_ptr<ResourceRef> ref;
            if (immediate) {
                ref = m->LoadImmediate(c.load, nullptr).ref;
            } else {
                m->LoadAsset(c.load, nullptr, AssetCallBack([&](std::shared_ptr<ResourceRef> r) { ref = r; }));
                Step(4);
            }
            EXPECT_EQ(TextOf(ref), c.load) << c.what;
            // The log is cleared in each pass, so this counts one load's lines. For A and B
            // needing each other, the link back to A is reported when it is met and then skipped,
            // not reported again from the other side.
            EXPECT_EQ(log_.Count("死循环依赖引用:"), 1u) << c.what;
            EXPECT_TRUE(log_.Contains("死循环依赖引用:" + c.cycleKey)) << c.what;
            // The rows carry file paths such as "C/B.txt" but units are stored as "C/B", so
            // AssetInfo is used to cut the suffix. Every bundle of the cycle has to end up open.
            for (auto& [path, deps] : c.rows) EXPECT_TRUE(Opened(m, AssetInfo(path, "").PathWithOutSuffix())) << c.what;
            ref.reset();
            engine::Object::DestroyImmediate(m->gameObject());
            engine::Object::DestroyImmediate(engine::GameObject::Find("mainfest"));
        }
    }
}

TEST_F(ManagerTest, ASharedDependencyOfOneImmediateLoadOpensOnce) {
    bundles_.Add("S/D.txt");
    bundles_.Add("S/B.txt", {"S/D"});
    bundles_.Add("S/C.txt", {"S/D"});
    // "S/Missing" has no manifest row. Such a dependency is skipped with a warning, and the load
    // of A still succeeds.
    bundles_.Add("S/A.txt", {"S/B", "S/C", "S/Missing"});
    ResourcesManager* m = Boot();
    auto a = m->LoadImmediate("S/A", nullptr).ref;
    ASSERT_EQ(TextOf(a), "S/A");
    EXPECT_EQ(CountOf(m, "S/D"), 2) << "one unit, counted by B and by C";
    EXPECT_EQ(CountOf(m, "S/B"), 1);
    EXPECT_FALSE(log_.Contains("already loaded"));
    EXPECT_TRUE(log_.Contains(engine::LogType::Warning, "空的依赖项:S/Missing"));
    // One dropped handle frees the whole tree: A gives back B and C, and these give back D's two
    // counts. All four units go in the same late step.
    a.reset();
    Step();
    for (const char* key : {"S/A", "S/B", "S/C", "S/D"}) EXPECT_FALSE(Opened(m, key)) << key;
}

TEST_F(ManagerTest, ADamagedBundleAnswersWithoutAsset) {
    bundles_.Add("Bad/X.prefab").AddTemplate("X", {{"name", "X"}});
    bundles_.Write();
    // The file is spoilt after writing but the manifest stays good. The key is therefore known,
    // and the failure shows up only when the bundle is opened.
    WriteFile(bundles_.FileOf("Bad/X"), "damaged");
    ResourcesManager* m = ResourcesManager::CreateInstance();
    m->InitLoad();
    std::vector<std::shared_ptr<ResourceRef>> got;
    int instances = 0;
    m->LoadAsset("Bad/X", nullptr, Collect(got));
    m->LoadSceneObject("Bad/X", InstanceCallBack([&](ResourceRefKeeper*) { ++instances; }));
    Step(2);
    EXPECT_TRUE(log_.Contains(engine::LogType::Error, "Failed to read data for the AssetBundle"));
    EXPECT_EQ(log_.Count("没找到ab包：Bad/X"), 2u);
    // The two callback kinds differ on failure: an asset callback gets a handle whose Asset() is
    // null, so callers must check it, while an instance callback is not called.
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0]->Asset(), nullptr);
    EXPECT_EQ(instances, 0);
    // The failed unit is still registered here, held by got[0]. An immediate load finds it without
    // an asset and returns an empty result.
    EXPECT_FALSE(m->LoadImmediate("Bad/X", nullptr));
    // Once the unit is unloaded a fixed file is opened again.
    got.clear();
    Step();
    EXPECT_FALSE(Opened(m, "Bad/X"));
    bundles_.Write();
    EXPECT_TRUE(m->LoadImmediate("Bad/X", engine::TypeOf<engine::GameObject>()).keeper);
}

TEST_F(ManagerTest, TheUpdateFolderIsPreferred) {
    bundles_.Add("Config/A.txt");
    ResourcesManager* m = Boot();
    engine::AssetBundleBuilder update("Config/A");
    // The bundle and asset names are the same as in the shipped file; only the text differs, which
    // shows which file was read.
    update.AddText("A", "from the update folder");
    // The relative path is derived from the same path and guid as the manifest row. The
    // replacement only counts if it lies under exactly that path in the update folder.
    std::string rel = AssetInfo("Config/A.txt", packer::BundlePacker::MakeGuid("Config/A")).LoadPath();
    // The file is written after the manager has started and is still found, so the choice between
    // the folders is made when the bundle is opened.
    ASSERT_TRUE(update.Write(ResourceCommon::GetURLPath(rel, "", ".bytes")));
    EXPECT_EQ(TextOf(m->LoadImmediate("Config/A", nullptr).ref), "from the update folder");
}

TEST_F(ManagerTest, AFailingFinishCallbackDoesNotStrandTheOthers) {
    bundles_.Add("Config/A.txt");
    ResourcesManager* m = Boot();
    int later = 0;
    // Both callbacks wait for the same bundle, and the throwing one is registered first. The
    // exception has to be caught and logged per callback, or the second would not be reached.
    m->LoadAsset("Config/A", nullptr, AssetCallBack([](std::shared_ptr<ResourceRef>) { throw std::runtime_error("boom in callback"); }));
    m->LoadAsset("Config/A", nullptr, AssetCallBack([&](std::shared_ptr<ResourceRef>) { ++later; }));
    Step(2);
    EXPECT_EQ(later, 1);
    EXPECT_TRUE(log_.Contains(engine::LogType::Error, "boom in callback"));
}

TEST_F(ManagerTest, FullClearUnloadsEverythingThenCallsBack) {
    bundles_.Add("Config/A.txt");
    bundles_.Add("Config/B.txt");
    ResourcesManager* m = Boot();
    auto held = m->LoadImmediate("Config/A", nullptr).ref;
    std::vector<std::shared_ptr<ResourceRef>> got;
    // This request is queued but not taken before Clear, so the clear begins with work
    // outstanding.
    m->LoadAsset("Config/B", nullptr, Collect(got));
    int cleared = 0;
    // Clear does not finish inside the call. The manager goes into Cleaning and works over the
    // following frames, and until then both kinds of load are turned away.
    m->Clear(services::CallBack<>([&] { ++cleared; }));
    EXPECT_EQ(m->mInit, State::Cleaning);
    m->LoadAsset("Config/A", nullptr, Collect(got));
    EXPECT_FALSE(m->LoadImmediate("Config/A", nullptr));
    EXPECT_TRUE(got.empty()) << "ignored while cleaning";
    // Several frames are needed: the queued load of Config/B is finished first, then the units are
    // unloaded, and after that the state changes and the callback runs.
    Step(6);
    EXPECT_EQ(cleared, 1);
    EXPECT_EQ(m->mInit, State::NoStart);
    EXPECT_TRUE(m->_mLoadedResourceUnit.empty());
    EXPECT_EQ(ResourcesManager::DestoryQueueCount(), 0);
    EXPECT_EQ(held->Asset(), nullptr) << "unloaded although still held";
    // The request queued before the clear was still taken and answered; its unit went too.
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0]->Asset(), nullptr);
    got.clear();
    Step();
    // A further frame must not run the callback again; it belongs to one clear only.
    EXPECT_EQ(cleared, 1);
    // Clearing a stopped manager calls back at once; starting again works.
    m->Clear(services::CallBack<>([&] { ++cleared; }));
    EXPECT_EQ(cleared, 2);
    m->InitLoad();
    EXPECT_EQ(m->mInit, State::Ready);
    auto fresh = m->LoadImmediate("Config/A", nullptr).ref;
    EXPECT_EQ(TextOf(fresh), "Config/A");
    // A handle from before the clear, given back now, must not unload the unit opened since.
    held.reset();
    // The old handle and the new unit share the key "Config/A" but nothing else. Giving the handle
    // back must lower the old unit's count; done by key, it would take away the count of fresh and
    // unload the new unit.
    Step(2);
    EXPECT_TRUE(Opened(m, "Config/A"));
    EXPECT_EQ(TextOf(fresh), "Config/A");
}

TEST_F(ManagerTest, EngineAtlasRequestsAreAnsweredAndKept) {
    auto& atlas = bundles_.Add("Sprite/Common.spriteatlas");
    atlas.AddTexture("Coin", 4, 4);
    atlas.AddSprite("Coin", "Coin", {0, 0, 4, 4});
    atlas.AddSpriteAtlas("Common", {"Coin"});
    ResourcesManager* m = Boot();
    engine::SpriteAtlas* answered = nullptr;
    // The answer comes inside RequestAtlas, with no frame step. Asking twice shows that the
    // manager keeps its handle: a new one per request would raise the count to 2.
    for (int i = 0; i < 2; ++i)
        EXPECT_TRUE(engine::SpriteAtlasManager::RequestAtlas("Common", [&](engine::SpriteAtlas* a) { answered = a; }));
    ASSERT_TRUE(answered);
    EXPECT_EQ(answered->GetSprite("Coin")->name(), "Coin(Clone)");
    EXPECT_EQ(CountOf(m, "Sprite/Common"), 1) << "the second request uses the kept handle";
    bool called = false;
    // An atlas that is not found is still answered, with null, so the engine is not left waiting.
    // The flag proves that the callback ran at all.
    engine::SpriteAtlasManager::RequestAtlas("Nowhere", [&](engine::SpriteAtlas* a) {
        called = true;
        EXPECT_EQ(a, nullptr);
    });
    EXPECT_TRUE(called);
}

TEST_F(ManagerTest, ALoadedSpriteIsTheUnitsOwnObjectAndTheCountStaysWithItsHandle) {
    auto& icon = bundles_.Add("Art/Icon.png");
    icon.AddTexture("IconTexture", 4, 4);
    icon.AddSprite("Icon", "IconTexture", {0, 0, 4, 4});
    ResourcesManager* m = Boot();
    auto [ref, sprite] = m->LoadSpriteImmediate("Art/Icon", "");
    ASSERT_TRUE(ref && sprite);
    EXPECT_EQ(sprite.get(), ref->Asset());
    EXPECT_EQ(sprite, ref->resUnit->LoadedAssets.at("Icon")) << "the unit's object, not a copy or an alias";
    EXPECT_EQ(ref->SharedAsset<engine::Texture2D>(), nullptr) << "a sprite is no texture";
    // A handle built without a unit around the same sprite. It has no count to give back and
    // serves to show, after the unload, how a handle treats a destroyed object.
    ResourceRef loose(nullptr, sprite);
    ref.reset();
    // The shared pointer keeps the C++ object alive but not the unit loaded. Whoever uses the
    // sprite must keep the handle as well.
    EXPECT_EQ(CountOf(m, "Art/Icon"), 0) << "holding the sprite keeps no count";
    Step();
    EXPECT_FALSE(Opened(m, "Art/Icon"));
    EXPECT_TRUE(sprite->IsDestroyed()) << "the unload destroys what the unit loaded";
    // The pointer inside loose is still set, yet SharedAsset gives null, because it checks for a
    // destroyed object as well as for the type.
    EXPECT_EQ(loose.SharedAsset<engine::Sprite>(), nullptr);
}

// Host lines reach the console whatever level or filter a script gave the script log.
TEST_F(ManagerTest, HostLinesIgnoreTheScriptLogSettings) {
    ResourcesManager* m = Boot();
    struct Case {
        const char* name;
        std::function<void()> setUp;
    };
    const Case cases[] = {
        {"before Init", [] { GameLog::Reset(); }},
        {"level Off", [] { GameLog::Init(std::make_shared<EngineLoggerUtility>(""), GameLog::LogLevel::Off); }},
        {"filter", [] { GameLog::Init(std::make_shared<EngineLoggerUtility>("KEEP"), GameLog::LogLevel::All); }},
    };
    for (const Case& c : cases) {
        // The log is cleared after the set-up, so that only lines written under the new settings
        // are looked at.
        c.setUp();
        log_.Clear();
        m->LoadAsset("", nullptr, nullptr);
        EXPECT_EQ(ResourceCommon::GetFolder("NoFolder"), "");
        EXPECT_TRUE(log_.Contains(engine::LogType::Error, "**ResourcesManager** 路径为空")) << c.name;
        EXPECT_TRUE(log_.Contains(engine::LogType::Warning, "输入路径中没有文件夹")) << c.name;
        // The counter-check: a line sent through the script log is still held back in all three
        // cases, so the host lines came through by another way.
        GameLog::LogWarning("script line");
        EXPECT_FALSE(log_.Contains("script line")) << c.name << ": the script log still filters";
    }
}

TEST_F(ManagerTest, BundlesOffOpensNothing) {
    bundles_.Add("Config/A.txt");
    // The bundles really are on disk, so it is the flag alone that keeps them from being opened.
    bundles_.Write();
    ResourcesManager::UsedAssetBundle = false;
    ResourcesManager* m = ResourcesManager::CreateInstance();
    m->InitLoad();
    // With bundles off the manager becomes Ready without reading the manifest. That is why there
    // are no infos and every load below ends as not found, with no callback.
    EXPECT_EQ(m->mInit, State::Ready);
    EXPECT_TRUE(m->_fileInfos.empty());
    EXPECT_FALSE(m->LoadImmediate("Config/A", nullptr));
    std::vector<std::shared_ptr<ResourceRef>> got;
    m->LoadAsset("Config/A", nullptr, Collect(got));
    Step(3);
    EXPECT_TRUE(got.empty());
    EXPECT_TRUE(log_.Contains(engine::LogType::Error, "Config/A   A  资源没找到"));
    EXPECT_TRUE(engine::AssetBundle::GetAllLoadedAssetBundles().empty());
}

}  // namespace
}  // namespace restest
