/*
 * Defines the graph and node types from which the red-dot tree is drawn, and gives an ID to nodes
 * that have none. Ports are declared by name, and OnConnected copies their connections into the
 * fields `parent` and `childs`. NodeDataManager reads the ports themselves, not these copies, when
 * it builds its tree.
 */
#include "lists/red_dot_graph.h"

#include "engine/assets/resources.h"
#include "engine/log.h"
#include "engine/type_registry.h"

using engine::NodePort;

ENGINE_REGISTER_TYPE(RedDotMapCreator, "RedDotMapCreator") { type.Base<engine::NodeGraph>(); }
ENGINE_REGISTER_TYPE(RedDotItemCreator, "RedDotItemCreator") { type.Base<engine::NodeGraph>(); }
ENGINE_REGISTER_TYPE(RedDotMapManager, "RedDotMapManager") {
    type.Base<engine::NodeGraph>()
        .Field("redDotTreeItem", &RedDotMapManager::redDotTreeItem)
        .Method("GetRedDotID", &RedDotMapManager::GetRedDotID);
}
// GetValue is bound through a lambda because scripts pass a shared port while the method takes a
// raw pointer.
ENGINE_REGISTER_TYPE(RootRedDot, "RootRedDot") {
    type.Base<engine::Node>()
        .Field("childs", &RootRedDot::childs)
        .Method("GetValue", [](RootRedDot* n, const std::shared_ptr<NodePort>& p) { return n->GetValue(p.get()); });
}
ENGINE_REGISTER_TYPE(RedDotGraphNode, "RedDotGraphNode") {
    type.Base<engine::Node>()
        .Field("parent", &RedDotGraphNode::parent)
        .Field("childs", &RedDotGraphNode::childs)
        .Field("des", &RedDotGraphNode::des)
        .Method("GetValue", [](RedDotGraphNode* n, const std::shared_ptr<NodePort>& p) { return n->GetValue(p.get()); });
}
ENGINE_REGISTER_TYPE(NodeEnumAttribute, "NodeEnumAttribute") { type.Constructor<>(); }

// Sub-trees of 4 and 6 nodes give 11. An empty entry is logged and adds nothing; an empty list
// gives 1.
int RedDotMapManager::GetRedDotID() const {
    int sum = 0;
    for (const auto& item : redDotTreeItem) {
        RedDotItemCreator* g = item.get();
        if (!g) {
            engine::Debug::LogError("RedDotMapManager: a sub-tree entry of '" + name() + "' is empty");
            continue;
        }
        engine::Debug::Log("aaaaa:" + std::to_string(g->nodeCount()));
        sum += g->nodeCount();
    }
    return sum + 1;
}

// GraphToNodeData looks this port up by the same name; under another name the children would be
// left out without an error.
std::vector<std::pair<std::string, NodePort::IO>> RootRedDot::DeclaredPorts() const {
    return {{"childs", NodePort::IO::Output}};
}

// Rebuilt from nothing on each call. A connected node of another type leaves a null entry, so the
// list still matches the connections one to one.
void RootRedDot::OnConnected() {
    childs.clear();
    if (auto out = GetOutputPort("childs"))
        for (auto& p : out->GetConnections()) childs.emplace_back(dynamic_cast<RedDotGraphNode*>(p->node()));
}

std::vector<std::pair<std::string, NodePort::IO>> RedDotGraphNode::DeclaredPorts() const {
    return {{"parent", NodePort::IO::Input}, {"childs", NodePort::IO::Output}};
}

// Only one connection per port is mirrored here, and a missing one resets the field to null.
// Further children are still reachable through the port.
void RedDotGraphNode::OnConnected() {
    auto in = GetInputPort("parent");
    auto from = in ? in->Connection() : nullptr;
    parent = from ? from->node() : nullptr;
    auto out = GetOutputPort("childs");
    auto to = out ? out->Connection() : nullptr;
    childs = to ? dynamic_cast<RedDotGraphNode*>(to->node()) : nullptr;
}

void RedDotGraphNode::Init() {
    if (ID == 0) {
        // Reading the tree graph initialises its own nodes: inside that read the graph being read
        // is the tree graph, so its count is taken from there instead of reading it again.
        static bool reading = false;
        // With 40 nodes in the tree graph the ID becomes 141; if the graph cannot be loaded, the
        // count stays 0 and the ID is 101.
        int count = 0;
        if (reading) {
            count = graph() ? graph()->nodeCount() : 0;
        } else {
            reading = true;
            std::shared_ptr<engine::NodeGraph> tree;
            try {
                tree = engine::Resources::Load<engine::NodeGraph>(kTreeResource);
            } catch (const std::exception& e) {
                engine::Debug::LogError(std::string("RedDotGraphNode: the graph \"") + kTreeResource + "\" cannot be read: " + e.what());
            }
            // Cleared after the catch, so a failed load does not make later nodes take the nested
            // branch.
            reading = false;
            if (tree) count = tree->nodeCount();
            else engine::Debug::LogError(std::string("RedDotGraphNode: there is no built-in graph \"") + kTreeResource + "\"");
        }
        ID = count + 101;
    }
    engine::Node::Init();
}
