// The node-graph package: graph assets of ordered nodes, each with named input and output ports, and
// ordered connections from output ports to input ports of other nodes. Graphs are read from a JSON
// format of our own (docs/bundle-format.md, "Node graphs") carried by bundles, built-in resources and,
// through asset references, templates. A graph whose connections form a cycle is refused when read.
// Games derive their own graph and node types and register them. Main thread only.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/asset.h"
#include "engine/json_types.h"
#include "engine/math.h"

namespace engine {

class Node;
class NodeGraph;

class NodePort {
public:
    enum class IO { Input = 0, Output = 1 };

    NodePort(std::string fieldName, IO direction, Node* node);

    const std::string& fieldName() const { return fieldName_; }
    IO direction() const { return direction_; }
    bool IsInput() const { return direction_ == IO::Input; }
    bool IsOutput() const { return direction_ == IO::Output; }
    Node* node() const;

    int ConnectionCount() const;
    bool IsConnected() const { return ConnectionCount() > 0; }
    // The port at the other end of connection `i` (in connection order); null out of range or when
    // that node is gone.
    std::shared_ptr<NodePort> GetConnection(int i) const;
    std::shared_ptr<NodePort> Connection() const { return GetConnection(0); }
    std::vector<std::shared_ptr<NodePort>> GetConnections() const;
    // For an input: what the first connected output's node gives for that output; else none.
    Object* GetInputValue() const;

private:
    friend class NodeGraph;
    struct Link {
        Ref<Node> node;
        std::string port;
    };
    std::string fieldName_;
    IO direction_;
    Ref<Node> node_;
    std::vector<Link> links_;
};

class Node : public Asset {
public:
    NodeGraph* graph() const;
    Vector2 position{0, 0};

    const std::vector<std::shared_ptr<NodePort>>& Ports() const { return ports_; }
    std::vector<std::shared_ptr<NodePort>> Inputs() const;
    std::vector<std::shared_ptr<NodePort>> Outputs() const;
    std::shared_ptr<NodePort> GetPort(std::string_view fieldName) const;
    std::shared_ptr<NodePort> GetInputPort(std::string_view fieldName) const;
    std::shared_ptr<NodePort> GetOutputPort(std::string_view fieldName) const;
    bool HasPort(std::string_view fieldName) const { return GetPort(fieldName) != nullptr; }
    // The value an input port reads: the connected output's node's GetValue.
    Object* GetInputValue(std::string_view fieldName) const;

    // Called once on every node, in node order, after the graph is read and connected.
    virtual void Init() {}
    // What the node gives through one of its output ports; none unless a node type says otherwise.
    virtual Object* GetValue(NodePort* port);
    // The ports a node type always has, as (name, direction); the graph's text may add more.
    virtual std::vector<std::pair<std::string, NodePort::IO>> DeclaredPorts() const { return {}; }
    // Called after the graph's connections are made, before Init: node types that mirror their
    // ports in fields fill them here.
    virtual void OnConnected() {}

private:
    friend class NodeGraph;
    Ref<NodeGraph> graph_;
    std::vector<std::shared_ptr<NodePort>> ports_;
};

class NodeGraph : public Asset {
public:
    static constexpr const char* kFormat = "gamehost-node-graph";
    static constexpr int kVersion = 1;
    static constexpr std::size_t kMaxNodes = 100000;
    static constexpr std::size_t kMaxPortsPerNode = 256;
    static constexpr std::size_t kMaxConnections = 1000000;
    static constexpr std::size_t kMaxNameBytes = 256;
    static constexpr std::size_t kMaxDepth = 64;

    ~NodeGraph() override;

    const std::vector<std::shared_ptr<Node>>& nodes() const { return nodes_; }
    std::vector<Node*> nodeList() const;
    int nodeCount() const { return static_cast<int>(nodes_.size()); }

    // A graph from its text; throws std::runtime_error saying what is wrong (bad JSON, an unknown
    // type, a size out of range, a connection to a missing port or of the wrong direction, a cycle).
    static std::shared_ptr<NodeGraph> Parse(std::string_view json, const std::string& name);
    // Keeps a graph made outside any bundle (by a script) alive until it is destroyed.
    static NodeGraph* Keep(std::shared_ptr<NodeGraph> graph);
    // The graph's type as its text names it ("NodeGraph" when it names none); empty when the text is
    // not a JSON object.
    static std::string TypeNameOf(std::string_view json);
    // What is wrong with a graph's text short of its types (which need their registrations): its
    // format, sizes, connection targets and cycles; empty when nothing is.
    static std::string CheckText(std::string_view json);

protected:
    void DestroyNow() override;

private:
    std::vector<std::shared_ptr<Node>> nodes_;
};

}  // namespace engine
