/*
 * Registers the behaviour-tree graph and node types under the names that scripts use, and keeps a
 * node's son and parent references in step with its port connections. Both references are derived
 * data: OnConnected rebuilds them from the ports, so a value written to them by hand lasts only
 * until its next call.
 */
#include "boot/ai_tree_graph.h"

#include "engine/type_registry.h"

namespace AITree {

ENGINE_REGISTER_TYPE(AITreeGraph, "AITree.AITreeGraph") { type.Base<engine::NodeGraph>(); }

ENGINE_REGISTER_TYPE(AITreeNode, "AITree.AITreeNode") {
    type.Base<engine::Node>()
        .Field("className", &AITreeNode::className)
        .Field("arg", &AITreeNode::arg)
        .Field("son", &AITreeNode::son)
        .Field("parent", &AITreeNode::parent)
        .Method("Init", &AITreeNode::Init)
        .Method("GetValue", [](AITreeNode* n, const std::shared_ptr<engine::NodePort>& p) { return n->GetValue(p.get()); });
}

void AITreeNode::Init() { engine::Node::Init(); }

engine::Object* AITreeNode::GetValue(engine::NodePort*) { return this; }

std::vector<std::pair<std::string, engine::NodePort::IO>> AITreeNode::DeclaredPorts() const {
    return {{"parent", engine::NodePort::IO::Input}, {"son", engine::NodePort::IO::Output}};
}

void AITreeNode::OnConnected() {
    // Emptied first so that a repeated call does not list a son twice; connected nodes of another
    // type are left out.
    son.clear();
    if (auto out = GetOutputPort("son"))
        for (auto& p : out->GetConnections())
            if (auto* n = dynamic_cast<AITreeNode*>(p->node())) son.emplace_back(n);
    parent = {};
    if (auto in = GetInputPort("parent"))
        if (auto from = in->Connection()) parent = engine::Ref<AITreeNode>(dynamic_cast<AITreeNode*>(from->node()));
}

}  // namespace AITree
