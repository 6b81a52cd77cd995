// The graph asset types of AI behaviour trees, on the node-graph package. No host code reads them;
// scripts and tools walk them by ports.
#pragma once

#include <string>
#include <vector>

#include "engine/graph/node_graph.h"

namespace AITree {

class AITreeGraph : public engine::NodeGraph {};

class AITreeNode : public engine::Node {
public:
    std::string className;
    std::vector<std::string> arg;
    // Mirror the ports "son" (the nodes its output reaches, in connection order) and "parent" (the
    // node whose output reaches its input).
    std::vector<engine::Ref<AITreeNode>> son;
    engine::Ref<AITreeNode> parent;

    void Init() override;
    // The node itself, for any port.
    engine::Object* GetValue(engine::NodePort* port) override;
    std::vector<std::pair<std::string, engine::NodePort::IO>> DeclaredPorts() const override;
    void OnConnected() override;
};

}  // namespace AITree
