// Manifests whose dependencies form very long chains: creating, opening, counting and releasing
// them must neither overflow the stack nor take quadratic time.
#include <algorithm>

#include "engine/asset_types.h"
#include "engine/game_object.h"
#include "fixture.h"

namespace restest {
namespace {

std::string ChainKey(int i) { return "Chain/N" + std::to_string(i); }

class DependencyChainTest : public ManagerTest {
protected:
    // Row i needs row i + 1; with `loop` the last row needs the first. Only the first and the last
    // bundle files exist, so every other open fails fast and the unit is registered without bundle.
    ResourcesManager* Manifest(int depth, bool loop) {
        std::vector<std::string> path, refCount, guid, dep, size;
        for (int i = 0; i < depth; ++i) {
            path.push_back(ChainKey(i) + ".txt");
            refCount.push_back("0");
            std::string id = "g";
            id += std::to_string(i);  // appended: GCC 12 misreads a literal prefixed to a temporary
            guid.push_back(id);
            dep.push_back(i + 1 < depth ? ChainKey(i + 1) : loop ? ChainKey(0) : "-1");
            size.push_back("1");
        }
        std::string streaming = packer::BundlePacker::StreamingFolder(app_.str());
        for (int i : {0, depth - 1}) {
            engine::AssetBundleBuilder b(ChainKey(i));
            b.AddText("N" + std::to_string(i), "text of " + ChainKey(i));
            std::string error;
            EXPECT_TRUE(b.Write(streaming + "/" + AssetInfo(path[i], guid[i]).LoadPath() + ".bytes", &error)) << error;
        }
        ResourcesManager* m = ResourcesManager::CreateInstance();
        m->GetAssetInfo({&path, &refCount, &guid, &dep, &size});
        m->mInit = ResourcesManager::eResManagerState::Ready;
        return m;
    }
};

TEST_F(DependencyChainTest, LongChainsOpenCountAndUnloadInFlatStack) {
    struct Case {
        int depth;
        bool loop;
        bool queued;
    };
    for (const Case& c : {Case{1000, true, true}, Case{1000, false, false}, Case{100000, true, false},
                          Case{100000, false, false}}) {
        SCOPED_TRACE("depth " + std::to_string(c.depth) + (c.loop ? " closing a loop" : "") +
                     (c.queued ? " queued" : " immediate"));
        log_.Clear();
        ResourcesManager* m = Manifest(c.depth, c.loop);
        std::shared_ptr<ResourceRef> head;
        if (c.queued) {
            m->LoadAsset(ChainKey(0), nullptr, AssetCallBack([&](std::shared_ptr<ResourceRef> r) { head = r; }));
            // Each bundle opens on a frame after the one it needs.
            for (int frame = 0; frame < c.depth + 10 && !head; ++frame) Step();
        } else {
            head = m->LoadImmediate(ChainKey(0), nullptr).ref;
        }
        ASSERT_EQ(TextOf(head), "text of " + ChainKey(0));
        EXPECT_EQ(log_.Count("死循环依赖引用:"), c.loop ? 1u : 0u);
        if (c.loop) {
            EXPECT_TRUE(log_.Contains("死循环依赖引用:" + ChainKey(0)));
        }
        // Every row is open once, held by the row that needs it.
        EXPECT_EQ(m->_mLoadedResourceUnit.size(), static_cast<size_t>(c.depth));
        for (int i : {1, c.depth / 2, c.depth - 1}) EXPECT_EQ(CountOf(m, ChainKey(i)), 1) << i;
        EXPECT_EQ(CountOf(m, ChainKey(0)), 1);
        // The debug text walks the whole chain too.
        std::string text = head->Debug();
        EXPECT_EQ(std::count(text.begin(), text.end(), '|'), c.depth);
        EXPECT_NE(text.find("," + ChainKey(c.depth - 1) + ",引用计数:1|"), std::string::npos);
        EXPECT_FALSE(head->resUnit->isBundleComplete()) << "the middle rows have no bundle";
        auto tail = m->LoadImmediate(ChainKey(c.depth - 1), nullptr).ref;
        EXPECT_EQ(TextOf(tail), "text of " + ChainKey(c.depth - 1));

        // Giving the head back releases the whole chain, the far end first; the tail stays held.
        head.reset();
        EXPECT_EQ(ResourcesManager::DestoryQueueCount(), c.depth - 1);
        EXPECT_EQ(ResourcesManager::DestoryQueue().front()->Path, ChainKey(c.depth - 2));
        EXPECT_EQ(ResourcesManager::DestoryQueue().back()->Path, ChainKey(0));
        Step();
        EXPECT_EQ(m->ResourceUnitCount, 1);
        EXPECT_EQ(CountOf(m, ChainKey(c.depth - 1)), 1);
        tail.reset();
        Step();
        EXPECT_EQ(m->ResourceUnitCount, 0);
        EXPECT_EQ(ResourcesManager::DestoryQueueCount(), 0);
        EXPECT_EQ(m->ProcessCount, 0);
        engine::Object::DestroyImmediate(m->gameObject());
    }
}

}  // namespace
}  // namespace restest
