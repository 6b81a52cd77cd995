// AI behaviour-tree graphs: packed from content, loaded from their bundle, walked by ports from C++
// and from Lua; a cyclic tree is refused by the packer.
#include <gtest/gtest.h>

#include "boot/ai_tree_graph.h"
#include "engine/assets/asset_bundle.h"
#include "engine/log.h"
#include "engine/player.h"
#include "packer/bundle_packer.h"
#include "resources/fixture.h"
#include "script/env.h"

namespace {

using packer::BundlePacker;

// "connections" name their target by its index in "nodes", so Root's port "son" links to Patrol
// (1) and Attack (2). The children declare no ports of their own; the "parent" side has to come
// from the link stored on Root. Attack has no "arg", which must load as an empty list.
const char* kTree = R"({
  "format": "gamehost-node-graph", "version": 1, "type": "AITree.AITreeGraph",
  "nodes": [
    {"type": "AITree.AITreeNode", "name": "Root", "fields": {"className": "Selector"},
     "ports": [{"name": "son", "direction": "output", "connections": [{"node": 1, "port": "parent"}, {"node": 2, "port": "parent"}]}]},
    {"type": "AITree.AITreeNode", "name": "Patrol", "fields": {"className": "Patrol", "arg": ["3", "fast"]}},
    {"type": "AITree.AITreeNode", "name": "Attack", "fields": {"className": "Attack"}}
  ]
})";

struct AITreeTest : ::testing::Test {
    engine::Player player;
    engine::LogCapture log;
    restest::TempDir content, app;

    // Packs whatever the test has written into the content folder so far, so WriteFile has to come
    // before it. The report is filled for the caller, who reads its errors when this returns
    // false.
    bool Pack(BundlePacker::Report& report) {
        BundlePacker::Options o;
        o.contentDir = content.str();
        o.appDir = app.str();
        return BundlePacker::Pack(o, report);
    }
};

TEST_F(AITreeTest, APackedTreeLoadsAndIsWalkedByPorts) {
    restest::WriteFile(content.path() / "AI/Guard.graph", kTree);
    BundlePacker::Report report;
    ASSERT_TRUE(Pack(report)) << (report.errors.empty() ? "" : report.errors[0]);
    // The source "AI/Guard.graph" is packed to "ai/<guid>.bytes": the folder is in lower case,
    // while the guid is made from the path with its case kept and its extension dropped.
    auto bundle = engine::AssetBundle::LoadFromFile(BundlePacker::StreamingFolder(app.str()) + "/ai/" +
                                                    BundlePacker::MakeGuid("AI/Guard") + ".bytes");
    ASSERT_TRUE(bundle);
    auto graph = bundle->LoadAsset<AITree::AITreeGraph>("Guard");
    ASSERT_TRUE(graph);
    ASSERT_EQ(graph->nodeCount(), 3);
    auto* root = dynamic_cast<AITree::AITreeNode*>(graph->nodes()[0].get());
    ASSERT_TRUE(root);
    EXPECT_EQ(root->className, "Selector");
    EXPECT_TRUE(root->arg.empty());
    ASSERT_EQ(root->son.size(), 2u);
    EXPECT_EQ(root->son[0]->className, "Patrol");
    EXPECT_EQ(root->son[0]->arg, (std::vector<std::string>{"3", "fast"}));
    // The link was written on Root alone, yet the child's own parent field points back to Root.
    EXPECT_EQ(root->son[1]->parent.get(), root);
    EXPECT_TRUE(root->parent.IsNull());
    // Any port gives the node itself.
    EXPECT_EQ(root->GetValue(root->GetOutputPort("son").get()), root);
    EXPECT_EQ(root->son[1]->GetInputValue("parent"), root);

    script::Env env;
    // The graph is passed as a plain Object pointer, and the script below still reaches graph
    // members such as nodes.
    env.SetGlobal("graph", static_cast<engine::Object*>(graph.get()));
    // Lists reached from Lua count from 0 as in C++: nodes[0] is Root and son[1] is Attack. An
    // entry such as "Patrol<Selector>2" joins the child's class, its parent's class and the length
    // of its arg list.
    EXPECT_EQ(env.Eval<std::string>(R"(
        local root = graph.nodes[0]
        local names = {}
        for _, port in pairs(root:GetOutputPort("son"):GetConnections()) do
          local n = port.node
          names[#names + 1] = n.className .. "<" .. n.parent.className .. ">" .. #n.arg
        end
        assert(root:GetValue(root:GetPort("parent")) == root)
        assert(root.son[1].className == "Attack" and root:GetPort("son").IsOutput)
        return table.concat(names, ",")
    )", "walk"), "Patrol<Selector>2,Attack<Selector>0");
    // Unloading with true takes the loaded graph along, so graph and root must not be used in C++
    // after this. The Lua global still exists and reports itself as null.
    bundle->Unload(true);
    EXPECT_EQ(env.Eval<bool>("return graph:IsNull()", "gone"), true);
}

TEST_F(AITreeTest, TheTypesAreThoseOfTheirPart) {
    AITree::AITreeNode node;
    EXPECT_TRUE(node.arg.empty());
    EXPECT_TRUE(node.son.empty());
    // A node made directly, outside a graph, can be initialised, and it gives itself even for a
    // null port.
    node.Init();
    EXPECT_EQ(node.GetValue(nullptr), &node);
    EXPECT_TRUE(engine::TypeRegistry::Get().FindFull("AITree.AITreeGraph")->IsSubclassOf(engine::TypeOf<engine::NodeGraph>()));
}

TEST_F(AITreeTest, ThePackerRefusesACyclicTree) {
    std::string cyclic = kTree;
    // A replace of length 0 is an insertion: the ports go in front of Attack's fields. Attack
    // (node 2) then leads to Root (node 0), which already leads to Attack, so the cycle is 0, 2,
    // 0. The search text must match kTree exactly, or replace throws.
    cyclic.replace(cyclic.find(R"("fields": {"className": "Attack"})"), 0,
                   R"("ports": [{"name": "son", "direction": "output", "connections": [{"node": 0, "port": "parent"}]}], )");
    restest::WriteFile(content.path() / "AI/Loop.graph", cyclic);
    BundlePacker::Report report;
    EXPECT_FALSE(Pack(report));
    ASSERT_EQ(report.errors.size(), 1u);
    EXPECT_NE(report.errors[0].find("AI/Loop.graph: its connections form a cycle"), std::string::npos) << report.errors[0];
}

}  // namespace
