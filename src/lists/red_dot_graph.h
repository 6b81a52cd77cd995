// The graph asset types the editor designs badge trees with, on the node-graph package: a tree
// graph, sub-tree graphs, the graph that sums the sub-trees, the root node and the tree nodes.
#pragma once

#include <string>
#include <vector>

#include "engine/graph/node_graph.h"

class RedDotMapCreator : public engine::NodeGraph {};

class RedDotItemCreator : public engine::NodeGraph {};

class RedDotMapManager : public engine::NodeGraph {
public:
    std::vector<engine::Ref<RedDotItemCreator>> redDotTreeItem;

    // One past the number of nodes of all sub-trees: the first free id.
    int GetRedDotID() const;
};

class RedDotGraphNode;

class RootRedDot : public engine::Node {
public:
    // Mirrors the port "childs": the nodes it reaches, in connection order.
    std::vector<engine::Ref<RedDotGraphNode>> childs;

    engine::Object* GetValue(engine::NodePort* port) override { return this; }
    std::vector<std::pair<std::string, engine::NodePort::IO>> DeclaredPorts() const override;
    void OnConnected() override;
};

class RedDotGraphNode : public engine::Node {
public:
    static constexpr const char* kTreeResource = "RedDotTreeGraph";

    engine::Ref<engine::Node> parent;        // the node whose "childs" reaches this one
    engine::Ref<RedDotGraphNode> childs;     // the first node this one reaches
    std::string des;

    engine::Object* GetValue(engine::NodePort* port) override { return this; }
    std::vector<std::pair<std::string, engine::NodePort::IO>> DeclaredPorts() const override;
    void OnConnected() override;
    // A node without an id takes the first id after those the built-in tree graph can hold.
    void Init() override;
};

// An editor drawing hint on enumeration fields; nothing reads it at run time.
class NodeEnumAttribute {};
