// The node-graph package: graphs read from their text, walked by ports, carried by bundles, built-in
// resources and templates; bad texts and cycles refused.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/assets/asset_bundle_builder.h"
#include "engine/assets/resources.h"
#include "engine/graph/node_graph.h"
#include "engine/log.h"
#include "engine/player.h"
#include "engine/reflection/object_template.h"
#include "engine/type_registry.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {

// A node type with one field that can be read from text and a counter that cannot, as only label
// is registered below. The two declared ports exist on every step even when its text lists none;
// the text can add others.
class StepNode : public Node {
public:
    std::string label;
    int inits = 0;
    // Counts its calls, so that the first test can check that reading a graph initialises each
    // node exactly once.
    void Init() override { ++inits; }
    // Answering with the node itself lets a test see which node an input took its value from.
    Object* GetValue(NodePort*) override { return this; }
    std::vector<std::pair<std::string, NodePort::IO>> DeclaredPorts() const override {
        return {{"in", NodePort::IO::Input}, {"out", NodePort::IO::Output}};
    }
};
// A graph type with a field of its own, used to check that the "type" in the text picks the class
// to create. It is registered but is no Node, which the table of bad texts uses too.
class PlanGraph : public NodeGraph {
public:
    int priority = 0;
};
// Holds a graph through a Ref, which reads as null once the graph is destroyed, even though the
// holder lives on.
class GraphHolder : public Component {
public:
    Ref<NodeGraph> graph;
};

// The quoted names are what the texts use in "type". Base adds the fields of the parent class, so
// a text can set those as well as the ones listed here.
ENGINE_REGISTER_TYPE(StepNode, "GraphTest.StepNode") { type.Base<Node>().Field("label", &StepNode::label); }
ENGINE_REGISTER_TYPE(PlanGraph, "GraphTest.PlanGraph") { type.Base<NodeGraph>().Field("priority", &PlanGraph::priority); }
ENGINE_REGISTER_TYPE(GraphHolder, "GraphTest.GraphHolder") { type.Base<Component>().Field("graph", &GraphHolder::graph); }

// root -> a, root -> b (in that order), a -> c, b -> c; c also has an extra output "done".
const char* kPlan = R"({
  "format": "gamehost-node-graph", "version": 1, "type": "GraphTest.PlanGraph", "fields": {"priority": 3},
  "nodes": [
    {"type": "GraphTest.StepNode", "name": "root", "position": [10, 20], "fields": {"label": "start"},
     "ports": [{"name": "out", "direction": "output", "connections": [{"node": 1, "port": "in"}, {"node": 2, "port": "in"}]}]},
    {"type": "GraphTest.StepNode", "name": "a",
     "ports": [{"name": "out", "direction": "output", "connections": [{"node": 3, "port": "in"}]}]},
    {"type": "GraphTest.StepNode", "name": "b",
     "ports": [{"name": "out", "direction": "output", "connections": [{"node": 3, "port": "in"}]}]},
    {"type": "GraphTest.StepNode", "name": "c", "ports": [{"name": "done", "direction": "output"}]}
  ]
})";

// Turns ports into "node.port" strings, so that a whole list can be compared at once, order
// included.
std::vector<std::string> Names(const std::vector<std::shared_ptr<NodePort>>& ports) {
    std::vector<std::string> out;
    for (auto& p : ports) out.push_back(p->node()->name() + "." + p->fieldName());
    return out;
}

struct NodeGraphTest : ::testing::Test {
    Player player;
    // Captures from the start of each test, so errors logged by a load deep inside the test can
    // still be looked up at its end.
    LogCapture log;
    // The process id keeps test processes that run at the same time out of each other's files.
    fs::path dir = fs::temp_directory_path() / ("graph-test-" + std::to_string(::getpid()));
    void SetUp() override { fs::create_directories(dir); }
    void TearDown() override {
        // The resources folder is a static setting that would outlive this fixture, so it is
        // changed before the directory is deleted.
        Resources::SetFolder("");
        fs::remove_all(dir);
    }
};

TEST_F(NodeGraphTest, AGraphIsWalkedByItsPortsInConnectionOrder) {
    auto graph = NodeGraph::Parse(kPlan, "Plan");
    auto* plan = dynamic_cast<PlanGraph*>(graph.get());
    ASSERT_TRUE(plan);
    EXPECT_EQ(plan->priority, 3);
    ASSERT_EQ(graph->nodeCount(), 4);
    auto* root = dynamic_cast<StepNode*>(graph->nodes()[0].get());
    EXPECT_EQ(root->label, "start");
    EXPECT_EQ(root->position.x, 10);
    EXPECT_EQ(root->graph(), graph.get());
    for (auto& n : graph->nodes()) EXPECT_EQ(static_cast<StepNode*>(n.get())->inits, 1);

    auto out = root->GetOutputPort("out");
    ASSERT_TRUE(out);
    EXPECT_EQ(Names(out->GetConnections()), (std::vector<std::string>{"a.in", "b.in"}));
    // A port is found only under its own direction: "out" exists, but not as an input.
    EXPECT_FALSE(root->GetInputPort("out"));
    EXPECT_FALSE(root->GetPort("nothing"));
    // The port has two connections, so 0 and 1 are the valid indices. One past the end and a
    // negative index both give null.
    EXPECT_EQ(out->GetConnection(2), nullptr);
    EXPECT_EQ(out->GetConnection(-1), nullptr);

    Node* c = graph->nodes()[3].get();
    // The text lists connections on the output side only. The input side is filled in from them in
    // node order, so a comes before b.
    EXPECT_EQ(Names(c->GetInputPort("in")->GetConnections()), (std::vector<std::string>{"a.out", "b.out"}));
    // With two connections on the port the first one supplies the value: this asks a, node 1,
    // whose GetValue returns itself.
    EXPECT_EQ(c->GetInputValue("in"), graph->nodes()[1].get());
    // Declared ports come first, followed by those that only the text adds.
    EXPECT_EQ(Names(c->Outputs()), (std::vector<std::string>{"c.out", "c.done"}));
    EXPECT_FALSE(c->GetOutputPort("done")->IsConnected());
    // Walk from the root, breadth first, along outputs.
    std::vector<std::string> order;
    // The vector is both the queue and the list of nodes already seen. The loop goes by index
    // because push_back can move the elements while it runs. Here root adds a and b, a adds c, and
    // b finds c already there, so c is visited once.
    std::vector<Node*> queue{root};
    for (size_t i = 0; i < queue.size(); ++i) {
        order.push_back(queue[i]->name());
        for (auto& o : queue[i]->Outputs())
            for (auto& in : o->GetConnections())
                if (std::find(queue.begin(), queue.end(), in->node()) == queue.end()) queue.push_back(in->node());
    }
    EXPECT_EQ(order, (std::vector<std::string>{"root", "a", "b", "c"}));
}

TEST_F(NodeGraphTest, BadTextsAndCyclesAreRefusedWhenRead) {
    // Wraps a node list in a valid header, so that a refusal comes from the nodes themselves. It
    // names no graph type, which is allowed, as the long chain at the end reads well with it.
    auto with = [](const std::string& nodes) {
        return std::string(R"({"format": "gamehost-node-graph", "version": 1, "nodes": )") + nodes + "}";
    };
    const std::string step = R"("type": "GraphTest.StepNode")";
    // One hundred arrays inside each other, balanced and so valid JSON: only the depth limit can
    // refuse them.
    std::string deep = std::string(100, '[') + std::string(100, ']');
    // The error is a part of the expected message, not the whole of it. The order of the rows
    // matters, since 7, 15 and 16 are used by index after the loop: a row put in ahead of them
    // shifts those checks to other texts.
    struct Case {
        const char* name;
        std::string text;
        const char* error;
    } cases[] = {
        {"not json", "{nodes", "not a JSON object"},
        {"wrong format", R"({"format": "other", "version": 1, "nodes": []})", "\"format\""},
        {"future version", R"({"format": "gamehost-node-graph", "version": 2, "nodes": []})", "\"version\""},
        {"deep nesting", with("[{" + step + R"(, "fields": {"label": )" + deep + "}}]"), "nested deeper"},
        {"unknown node type", with(R"([{"type": "GraphTest.Nothing"}])"), "not a registered Node type"},
        {"graph type as node", with(R"([{"type": "GraphTest.PlanGraph"}])"), "not a registered Node type"},
        {"bad field", with("[{" + step + R"(, "fields": {"label": 5}}])"), "fields"},
        {"connection past the end",
         with("[{" + step + R"(, "ports": [{"name": "out", "direction": "output", "connections": [{"node": 9, "port": "in"}]}]}])"),
         "names no node"},
        {"negative node",
         with("[{" + step + R"(, "ports": [{"name": "out", "direction": "output", "connections": [{"node": -1, "port": "in"}]}]}])"),
         "names no node"},
        {"missing port",
         with("[{" + step + R"(, "ports": [{"name": "out", "direction": "output", "connections": [{"node": 1, "port": "x"}]}]}, {)" + step + "}]"),
         "has no port 'x'"},
        {"output to output",
         with("[{" + step + R"(, "ports": [{"name": "out", "direction": "output", "connections": [{"node": 1, "port": "out"}]}]}, {)" + step + "}]"),
         "is not an input"},
        {"connections on an input",
         with("[{" + step + R"(, "ports": [{"name": "in", "direction": "input", "connections": [{"node": 1, "port": "in"}]}]}, {)" + step + "}]"),
         "output ports only"},
        {"declared port turned around", with("[{" + step + R"(, "ports": [{"name": "in", "direction": "output"}]}])"), "wrong direction"},
        {"NUL in a name", with("[{" + step + ", \"name\": \"a\\u0000b\"}]"), "NUL"},
        {"twice", with("[{" + step + R"(, "ports": [{"name": "out", "direction": "output", "connections": [{"node": 1, "port": "in"}, {"node": 1, "port": "in"}]}]}, {)" + step + "}]"), "twice"},
        {"self loop", with("[{" + step + R"(, "ports": [{"name": "out", "direction": "output", "connections": [{"node": 0, "port": "in"}]}]}])"), "cycle"},
        {"three-node cycle",
         with("[{" + step + R"(, "name": "x", "ports": [{"name": "out", "direction": "output", "connections": [{"node": 1, "port": "in"}]}]},)" +
              "{" + step + R"(, "ports": [{"name": "out", "direction": "output", "connections": [{"node": 2, "port": "in"}]}]},)" +
              "{" + step + R"(, "ports": [{"name": "out", "direction": "output", "connections": [{"node": 0, "port": "in"}]}]},)" +
              "{" + step + "}]"),
         "cycle"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Stays empty when Parse accepts the text, and then the search below fails, so a missing
        // exception is caught without a check of its own.
        std::string error;
        try {
            NodeGraph::Parse(c.text, "Bad");
        } catch (const std::runtime_error& e) {
            error = e.what();
        }
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
    // The type-free check the packer runs finds the cycles and the bad targets too.
    EXPECT_NE(NodeGraph::CheckText(cases[15].text).find("cycle"), std::string::npos);
    EXPECT_NE(NodeGraph::CheckText(cases[16].text).find("cycle"), std::string::npos);
    EXPECT_NE(NodeGraph::CheckText(cases[7].text).find("names no node"), std::string::npos);
    // An empty string is the answer for a text without faults.
    EXPECT_EQ(NodeGraph::CheckText(kPlan), "");
    // A long chain is no cycle, and reading it takes no deep recursion.
    std::string chain = "[";
    // Node i connects to node i + 1, so the last round names node 5000. That node is added after
    // the loop without connections, which makes 5001 and also closes the list after the trailing
    // comma.
    for (int i = 0; i < 5000; ++i)
        chain += "{" + step + R"(, "ports": [{"name": "out", "direction": "output", "connections": [{"node": )" +
                 std::to_string(i + 1) + R"(, "port": "in"}]}]},)";
    chain += "{" + step + "}]";
    EXPECT_EQ(NodeGraph::Parse(with(chain), "Chain")->nodeCount(), 5001);
}

TEST_F(NodeGraphTest, BundlesBuiltInResourcesAndTemplatesCarryGraphs) {
    // A bundle: the graph's own type in the index, its text as the data.
    AssetBundleBuilder builder("AI/Plans");
    builder.AddRaw({{"name", "Plan"}, {"type", "GraphTest.PlanGraph"}}, std::string(kPlan));
    // Raw entries are packed as they are, so this unfinished text gets into the bundle and fails
    // only when it is loaded, as a null result.
    builder.AddRaw({{"name", "Broken"}, {"type", "NodeGraph"}}, std::string("{"));
    std::string file = (dir / "plans.bytes").string();
    ASSERT_TRUE(builder.Write(file));
    auto bundle = AssetBundle::LoadFromFile(file);
    ASSERT_TRUE(bundle);
    auto graph = bundle->LoadAsset<NodeGraph>("Plan");
    ASSERT_TRUE(graph);
    EXPECT_TRUE(dynamic_cast<PlanGraph*>(graph.get()));
    // Asking again under the derived type gives the same object, not a second graph read from the
    // same text.
    EXPECT_EQ(bundle->LoadAsset<PlanGraph>("Plan"), graph);
    EXPECT_FALSE(bundle->LoadAsset<NodeGraph>("Broken"));

    // A template field refers to it; it resolves while the bundle is open.
    auto tmpl = std::make_shared<ObjectTemplate>("Holder", Json::parse(R"({"name": "Holder", "components": [
        {"type": "GraphTest.GraphHolder", "fields": {"graph": {"bundle": "AI/Plans", "asset": "Plan", "type": "GraphTest.PlanGraph"}}}]})"));
    // The field names its target by bundle name, asset name and type. The bundle part has to match
    // the name given to the builder, not the name of the file.
    GameObject* go = TemplateInstantiator::Instantiate(*tmpl);
    ASSERT_TRUE(go);
    EXPECT_EQ(go->GetComponent<GraphHolder>()->graph.get(), graph.get());
    // Unloading the bundle destroys the graph and its nodes.
    Node* first = graph->nodes()[0].get();
    // Taken before the unload, while the node is alive, so that the change to null can be seen
    // afterwards.
    auto firstRef = Ref<Node>(first);
    bundle->Unload(true);
    // The local handle keeps the graph's memory, so it can still be asked and reports itself
    // destroyed. The Refs to the node and in the component read as null instead.
    EXPECT_TRUE(graph->IsDestroyed());
    EXPECT_TRUE(firstRef.IsNull());
    EXPECT_TRUE(go->GetComponent<GraphHolder>()->graph.IsNull());

    // A built-in resource: "<name>.graph" in the resources folder, found by name and type.
    std::ofstream(dir / "Plan.graph") << kPlan;
    // The unnamed stream is destroyed at the end of the statement, which writes the text out and
    // closes the file before the load below opens it.
    std::ofstream(dir / "Cycle.graph") << R"({"format": "gamehost-node-graph", "version": 1, "nodes": [
        {"type": "GraphTest.StepNode", "ports": [{"name": "out", "direction": "output", "connections": [{"node": 0, "port": "in"}]}]}]})";
    Resources::SetFolder(dir.string());
    auto builtIn = Resources::Load<NodeGraph>("Plan");
    ASSERT_TRUE(builtIn);
    EXPECT_EQ(builtIn->name(), "Plan");
    EXPECT_EQ(builtIn->nodeCount(), 4);
    EXPECT_TRUE(Resources::Load<PlanGraph>("Plan"));
    // The name exists, but only as a graph, so a request for another type finds nothing.
    EXPECT_FALSE(Resources::Load<TextAsset>("Plan"));
    // A graph that cannot be read gives null and a logged error; the exception from the parser
    // does not reach the caller.
    EXPECT_FALSE(Resources::Load<NodeGraph>("Cycle"));
    EXPECT_TRUE(log.Contains(LogType::Error, "cycle"));
    EXPECT_FALSE(Resources::Load<NodeGraph>("../Plan"));
}

}  // namespace
