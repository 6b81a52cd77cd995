/*
 * Runs the red-dot manager, its views and its ID numbering over small graphs written as JSON text.
 * NodeGraph::Parse turns the text into a graph, and a NodeDataManager built on it reports node
 * changes through GlobalEvent, which the fixture records in call order. The manager's instance
 * pointer and the event hub are static and outlive a test, so TearDown clears both. Components are
 * configured on inactive objects that are then activated.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "engine/assets/resources.h"
#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/player.h"
#include "lists/red_dot.h"
#include "lists/red_dot_graph.h"

using namespace engine;

namespace {

// One graph node: its type, ID and the indices its "childs" port reaches.
struct GNode {
    std::string type;
    int id;
    std::vector<int> childs;
};

// Connections name a node by its position in the vector, not by its ID: in kTree, index 4 is the
// node with ID 2. The ID field is written even when it is 0, and the ports block is left out for a
// node without children.
std::string GraphText(const std::vector<GNode>& nodes, const std::string& graphType = "RedDotMapCreator") {
    std::string s = R"({"format":"gamehost-node-graph","version":1,"type":")" + graphType + R"(","nodes":[)";
    for (size_t i = 0; i < nodes.size(); ++i) {
        const GNode& n = nodes[i];
        s += i ? "," : "";
        s += R"({"type":")";
        s += n.type;
        s += R"(","fields":{"ID":)";
        s += std::to_string(n.id);
        s += "}";
        if (!n.childs.empty()) {
            s += R"(,"ports":[{"name":"childs","direction":"output","connections":[)";
            for (size_t k = 0; k < n.childs.size(); ++k) {
                s += k ? "," : "";
                s += R"({"node":)";
                s += std::to_string(n.childs[k]);
                s += R"(,"port":"parent"})";
            }
            s += "]}]";
        }
        s += "}";
    }
    return s + "]}";
}

// 0 -> {1 -> {11, 12}, 2 -> {21}}
const std::vector<GNode> kTree = {{"RootRedDot", 0, {1, 4}}, {"RedDotGraphNode", 1, {2, 3}}, {"RedDotGraphNode", 11, {}},
                                  {"RedDotGraphNode", 12, {}}, {"RedDotGraphNode", 2, {5}}, {"RedDotGraphNode", 21, {}}};

struct RedDotTest : ::testing::Test {
    void SetUp() override {
        GlobalEvent::AddEvent(E_RedDot::Node, services::EventHandle([this](const services::EventArgs& a) {
            auto d = std::any_cast<std::shared_ptr<NodeData::SelfData>>(a.at(0));
            events.emplace_back(d->id, d->isred);
        }));
    }
    void TearDown() override {
        GlobalEvent::RemoveAllEvent();
        NodeDataManager::instance = nullptr;
    }
    NodeDataManager* Manager(const std::vector<GNode>& nodes) {
        graph = NodeGraph::Parse(GraphText(nodes), "tree");
        // The graph has to be in place before SetActive(true), since the node map is already
        // filled when this method returns, with no frame stepped.
        GameObject* go = GameObject::Create("GameManager");
        go->SetActive(false);
        auto* m = go->AddComponent<NodeDataManager>();
        m->node = graph;
        go->SetActive(true);
        return m;
    }
    NormalRedNode* View(int id) {
        GameObject* go = GameObject::Create("view");
        go->SetActive(false);
        auto* v = go->AddComponent<NormalRedNode>();
        v->ID = id;
        v->rednode = GameObject::Create("badge");
        go->SetActive(true);
        return v;
    }
    using Events = std::vector<std::pair<int, bool>>;
    Player player;
    std::shared_ptr<NodeGraph> graph;
    Events events;
};

// Turning a node on is carried to the root even when its parents are on already. Turning it off is
// carried to the parent only if no sibling is still on, and the same question is asked again at
// each level.
TEST_F(RedDotTest, EverySetIsAnnouncedAndCarriedUpWhileNoSiblingHoldsTheParent) {
    NodeDataManager* m = Manager(kTree);
    ASSERT_EQ(m->map_Node.size(), 6u);
    EXPECT_EQ(NodeDataManager::Instance(), m);
    struct Step {
        int id;
        bool on;
        Events expected;
    };
    // The rows share one manager, so each starts from the state the previous row left and they
    // cannot be reordered. Row 5 turns 12 off: 11 is off too, so 1 goes off, but 2 is still on
    // from row 4 and the climb ends before 0. In row 8, 2 has been off since row 6, so 0 follows
    // 1.
    const std::vector<Step> steps = {
        {11, true, {{11, true}, {1, true}, {0, true}}},
        {12, true, {{12, true}, {1, true}, {0, true}}},
        {11, false, {{11, false}}},                          // 12 keeps 1 on
        {21, true, {{21, true}, {2, true}, {0, true}}},
        {12, false, {{12, false}, {1, false}}},              // 2 keeps 0 on
        {21, false, {{21, false}, {2, false}, {0, false}}},
        {11, true, {{11, true}, {1, true}, {0, true}}},
        {1, false, {{1, false}, {0, false}}},                // set off although a child is on
        {21, false, {{21, false}, {2, false}, {0, false}}},  // unchanged, announced all the same
    };
    for (const Step& s : steps) {
        events.clear();
        m->SetNode(s.id, s.on);
        EXPECT_EQ(events, s.expected) << "SetNode(" << s.id << ", " << s.on << ")";
    }
    EXPECT_THROW(m->SetNode(99, true), std::out_of_range);
}

TEST_F(RedDotTest, ViewsFollowTheirNodeOnePerIdAndLeaveOnDestroy) {
    NodeDataManager* m = Manager(kTree);
    m->SetNode(11, true);
    NormalRedNode* late = View(1);
    player.Step(0.016);
    EXPECT_TRUE(late->rednode->activeSelf());  // started after its node went on

    // Node 2 was never switched on, so this view has to turn its badge off when it starts.
    NormalRedNode* off = View(2);
    LogCapture log;
    NormalRedNode* twin = View(1);
    player.Step(0.016);
    EXPECT_FALSE(off->rednode->activeSelf());
    EXPECT_TRUE(log.Contains(LogType::Error, "red-dot node 1 has a view already"));
    twin->rednode->SetActive(false);

    // 12 is off at this point, so node 1 follows 11 and its view is called.
    m->SetNode(11, false);
    EXPECT_FALSE(late->rednode->activeSelf());
    EXPECT_FALSE(twin->rednode->activeSelf());
    // The refused twin going away leaves the first view's listener in place.
    Object::DestroyImmediate(twin->gameObject());
    // The climb from 12 reaches node 1 and calls its listener; a badge that stayed off would mean
    // the twin had taken the listener with it.
    m->SetNode(12, true);
    EXPECT_TRUE(late->rednode->activeSelf());
    Object::DestroyImmediate(late->gameObject());
    EXPECT_EQ(m->map_NodeEvent.count(1), 0u);
    m->SetNode(12, false);  // no view left for 1: nothing to call

    // A throwing view is logged by the hub and the change still reaches the parent.
    m->SetNodeListener(21, [] { throw std::runtime_error("view broke"); }, nullptr);
    events.clear();
    m->SetNode(21, true);
    EXPECT_TRUE(log.Contains("view broke"));
    EXPECT_EQ(events, (Events{{21, true}, {2, true}, {0, true}}));
}

TEST_F(RedDotTest, BadGraphsAreRefusedWithTheirReason) {
    LogCapture log;
    Manager({{"RootRedDot", 0, {1, 2}}, {"RedDotGraphNode", 5, {}}, {"RedDotGraphNode", 5, {}}});
    EXPECT_TRUE(log.Contains(LogType::Error, "meets the ID 5 again"));
    // A second manager is built in this test, so the static instance is cleared by hand.
    // RemoveAllEvent also drops the fixture's own recorder, so events receives nothing from here
    // on.
    NodeDataManager::instance = nullptr;
    GlobalEvent::RemoveAllEvent();

    // A child carrying the root's id, and a node below itself by id, are both met again.
    NodeDataManager* m = Manager({{"RootRedDot", 0, {1}}, {"RedDotGraphNode", 7, {2}}, {"RedDotGraphNode", 7, {}}});
    EXPECT_TRUE(log.Contains(LogType::Error, "meets the ID 7 again"));
    EXPECT_EQ(m->map_Node.size(), 2u);  // the nodes before the repeat stay
    // Called directly, the walk throws; during activation a repeated ID left only a log entry and
    // Manager returned normally.
    EXPECT_THROW(m->GraphToNodeData(m->node->nodeList()[0], m->m_Root), std::invalid_argument);

    // The package refuses a loop of connections outright.
    std::string loop = GraphText({{"RootRedDot", 0, {1}}, {"RedDotGraphNode", 1, {2}}, {"RedDotGraphNode", 2, {1}}});
    // Index 1 connects to 2 and 2 back to 1; parsing fails, so such a graph never reaches a
    // manager.
    EXPECT_THROW(NodeGraph::Parse(loop, "loop"), std::runtime_error);

    GameObject* empty = GameObject::Create("other");
    empty->SetActive(false);
    auto none = NodeGraph::Parse(GraphText({}), "empty");
    empty->AddComponent<NodeDataManager>()->node = none;
    empty->SetActive(true);
    EXPECT_TRUE(log.Contains(LogType::Error, "has no nodes"));
}

TEST_F(RedDotTest, SubTreeCountsAndIdAssignmentReadTheGraphs) {
    // The graph type passed here has to yield a RedDotItemCreator, or the casts below give null.
    // Roots count as nodes: 3 and 4 make 7, and GetRedDotID returns one more, 8.
    auto a = NodeGraph::Parse(GraphText({{"RootRedDot", 0, {}}, {"RedDotGraphNode", 1, {}}, {"RedDotGraphNode", 2, {}}}, "RedDotItemCreator"), "a");
    auto b = NodeGraph::Parse(GraphText({{"RootRedDot", 0, {}}, {"RedDotGraphNode", 1, {}}, {"RedDotGraphNode", 2, {}}, {"RedDotGraphNode", 3, {}}},
                                        "RedDotItemCreator"), "b");
    RedDotMapManager sum;
    sum.redDotTreeItem = {Ref<RedDotItemCreator>(std::dynamic_pointer_cast<RedDotItemCreator>(a)),
                          Ref<RedDotItemCreator>(std::dynamic_pointer_cast<RedDotItemCreator>(b))};
    LogCapture log;
    EXPECT_EQ(sum.GetRedDotID(), 8);
    EXPECT_EQ(log.Messages(), (std::vector<std::string>{"aaaaa:3", "aaaaa:4"}));

    // A node without an id takes the built-in tree's node count + 101; its own reading of that
    // graph, whose nodes have no id either, ends.
    auto dir = std::filesystem::temp_directory_path() / ("red_dot_res_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    // The temporary stream closes at the end of this statement, so the file is complete before it
    // is loaded. It holds four nodes, which makes the assigned ID 4 + 101 = 105.
    std::ofstream(dir / "RedDotTreeGraph.graph")
        << GraphText({{"RootRedDot", 0, {1}}, {"RedDotGraphNode", 0, {2}}, {"RedDotGraphNode", 0, {}}, {"RedDotGraphNode", 9, {}}});
    // The folder must point here before the next Parse, since a RedDotGraphNode with ID 0 gets its
    // number from the RedDotTreeGraph found there.
    Resources::SetFolder(dir.string());
    auto g = NodeGraph::Parse(GraphText({{"RootRedDot", 0, {1}}, {"RedDotGraphNode", 0, {}}, {"RedDotGraphNode", 3, {}}}), "g");
    EXPECT_EQ(g->nodeList()[1]->ID, 4 + 101);
    EXPECT_EQ(g->nodeList()[2]->ID, 3);
    EXPECT_EQ(g->nodeList()[0]->ID, 0);  // the root node keeps 0
    auto tree = Resources::Load<NodeGraph>("RedDotTreeGraph");
    ASSERT_TRUE(tree);
    EXPECT_EQ(tree->nodeList()[1]->ID, 105);
    Resources::SetFolder("");
    std::filesystem::remove_all(dir);
}

}  // namespace
