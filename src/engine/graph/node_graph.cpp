/*
 * Reads a node graph from JSON text into a graph asset and answers queries on its nodes and ports.
 * Parse throws on the first problem; on success it has built the nodes and their ports, linked the
 * ports in a second pass, refused cycles, and then called OnConnected and Init on the nodes.
 * CheckText tests the outer structure and the cycle rule without creating objects, and returns its
 * finding as text. Links are held on both ends as a node reference and a port name, so they are
 * looked up again at each query. Values are pulled: an input port asks the node behind its
 * connection for the value of that node's output port.
 */
#include "engine/graph/node_graph.h"

#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>

#include "engine/asset_hooks.h"
#include "engine/log.h"
#include "engine/type_registry.h"

namespace engine {

ENGINE_REGISTER_ENUM(NodePort::IO, "NodePort.IO") { type.Value("Input", NodePort::IO::Input).Value("Output", NodePort::IO::Output); }

// Ports have no constructor in the registry because a port means nothing without its node; Parse
// creates them with the node that holds them.
ENGINE_REGISTER_TYPE(NodePort, "NodePort") {
    type.NoConstructor()
        .Property("fieldName", [](NodePort* p) { return p->fieldName(); })
        .Property("direction", [](NodePort* p) { return p->direction(); })
        .Property("IsInput", [](NodePort* p) { return p->IsInput(); })
        .Property("IsOutput", [](NodePort* p) { return p->IsOutput(); })
        .Property("IsConnected", [](NodePort* p) { return p->IsConnected(); })
        .Property("ConnectionCount", [](NodePort* p) { return p->ConnectionCount(); })
        .Property("Connection", [](NodePort* p) { return p->Connection(); })
        .Property("node", [](NodePort* p) { return p->node(); })
        .Method("GetConnection", &NodePort::GetConnection)
        .Method("GetConnections", &NodePort::GetConnections)
        .Method("GetInputValue", &NodePort::GetInputValue);
}

ENGINE_REGISTER_TYPE(Node, "Node") {
    type.Base<Asset>()
        .Field("position", &Node::position)
        .Property("graph", [](Node* n) { return n->graph(); })
        .Property("Ports", [](Node* n) { return n->Ports(); })
        .Property("Inputs", [](Node* n) { return n->Inputs(); })
        .Property("Outputs", [](Node* n) { return n->Outputs(); })
        .Method("GetPort", [](Node* n, const std::string& f) { return n->GetPort(f); })
        .Method("GetInputPort", [](Node* n, const std::string& f) { return n->GetInputPort(f); })
        .Method("GetOutputPort", [](Node* n, const std::string& f) { return n->GetOutputPort(f); })
        .Method("HasPort", [](Node* n, const std::string& f) { return n->HasPort(f); })
        .Method("GetInputValue", [](Node* n, const std::string& f) { return n->GetInputValue(f); })
        .Method("Init", &Node::Init)
        .Method("GetValue", [](Node* n, const std::shared_ptr<NodePort>& p) { return n->GetValue(p.get()); });
}

// The registered Parse goes through Keep since it returns a bare pointer: without an owner the
// graph would be freed as soon as the call ended.
ENGINE_REGISTER_TYPE(NodeGraph, "NodeGraph") {
    type.Base<Asset>()
        .StaticMethod("Parse", [](const std::string& text, const std::string& name) { return NodeGraph::Keep(NodeGraph::Parse(text, name)); })
        .Property("nodes", [](NodeGraph* g) { return g->nodeList(); })
        .Property("nodeCount", [](NodeGraph* g) { return g->nodeCount(); });
}

namespace {

// Every file of the package's format, in bundles and among the built-in resources, is read here.
const bool registered = [] {
    // The lambda runs to initialise `registered`, so the asset kind is set up during static
    // initialisation; the bool itself carries no information.
    AssetKind kind;
    // Parse throws on bad text and nothing here catches it, so the error reaches whoever asked for
    // the asset.
    kind.load = [](const std::string& name, std::string data, const std::string&) -> std::shared_ptr<Asset> {
        return NodeGraph::Parse(data, name);
    };
    kind.resourceExtension = ".graph";
    RegisterAssetKind("NodeGraph", std::move(kind));
    return true;
}();

// Being noreturn, it lets callers go on using an iterator or pointer right after the check that
// would have failed. The graph's name is put in front, as in "node graph 'g': not a JSON object".
[[noreturn]] void Fail(const std::string& graph, const std::string& message) {
    throw std::runtime_error("node graph '" + graph + "': " + message);
}

// Counts levels with the root as 1 and plain values included: {"nodes":[{}]} gives 3. The explicit
// stack keeps deeply nested input off the call stack.
std::size_t Depth(const Json& root) {
    std::size_t deepest = 0;
    std::vector<std::pair<const Json*, std::size_t>> pending{{&root, 1}};
    while (!pending.empty()) {
        auto [v, depth] = pending.back();
        pending.pop_back();
        deepest = std::max(deepest, depth);
        // Containers beyond the limit are not opened, so the result is at most kMaxDepth + 1. That
        // is enough for the callers, which only ask whether the limit is exceeded.
        if (v->is_structured() && depth <= NodeGraph::kMaxDepth)
            for (const Json& e : *v) pending.push_back({&e, depth + 1});
    }
    return deepest;
}

// The result refers into `j`, or to a static empty string when an optional key is absent, so it
// must not outlive the document. `required` asks only that the key exists: an empty text passes,
// and a caller that can't accept one must test for it. An absent optional key and an empty text
// look the same to the caller.
const std::string& Text(const Json& j, const char* key, const std::string& where, const std::string& graph, bool required) {
    static const std::string empty;
    auto it = j.find(key);
    if (it == j.end()) {
        if (required) Fail(graph, where + " has no \"" + key + "\"");
        return empty;
    }
    if (!it->is_string()) Fail(graph, where + ": \"" + key + "\" must be text");
    const auto& s = it->get_ref<const std::string&>();
    if (s.size() > NodeGraph::kMaxNameBytes) Fail(graph, where + ": \"" + key + "\" is longer than " +
                                                        std::to_string(NodeGraph::kMaxNameBytes) + " bytes");
    if (s.find('\0') != std::string::npos) Fail(graph, where + ": \"" + key + "\" holds a NUL byte");
    return s;
}

// The factory is part of the test because the callers create an object from the type at once; a
// registered type without one is refused here with the same message as an unknown name.
const TypeInfo* TypeNamed(const std::string& name, const TypeInfo* base, const std::string& where, const std::string& graph) {
    const TypeInfo* t = TypeRegistry::Get().Find(name);
    if (!t || !t->IsSubclassOf(base) || !t->factory)
        Fail(graph, where + ": \"" + name + "\" is not a registered " + base->fullName + " type");
    return t;
}

// A node on a cycle of the connections (node -> the nodes its outputs reach), found without
// recursion; none when there is no cycle.
std::optional<std::size_t> CycleThrough(const std::vector<std::vector<std::size_t>>& edges) {
    // Peels off nodes that have no incoming edge left, each removal lowering the counts of its
    // targets. Parallel edges are counted and taken off once each, so two connections between the
    // same nodes do no harm. If all nodes can be removed, there is no cycle.
    std::vector<std::size_t> incoming(edges.size(), 0);
    for (auto& e : edges)
        for (std::size_t to : e) ++incoming[to];
    std::vector<std::size_t> ready;
    for (std::size_t i = 0; i < edges.size(); ++i)
        if (incoming[i] == 0) ready.push_back(i);
    std::size_t seen = 0;
    while (!ready.empty()) {
        std::size_t n = ready.back();
        ready.pop_back();
        ++seen;
        for (std::size_t to : edges[n])
            if (--incoming[to] == 0) ready.push_back(to);
    }
    if (seen == edges.size()) return std::nullopt;
    // What is left holds a cycle; walk back along incoming edges until a node repeats.
    std::vector<std::vector<std::size_t>> from(edges.size());
    // Nodes still counted above zero were never removed, so each has at least one predecessor that
    // also remains. Hence `from` is not empty for such a node and the walk below can't get stuck.
    for (std::size_t i = 0; i < edges.size(); ++i)
        for (std::size_t to : edges[i])
            if (incoming[i] > 0 && incoming[to] > 0) from[to].push_back(i);
    // The start may lie downstream of a cycle rather than on it, but the first repeated node is on
    // it. With 1->2, 2->1 and 2->0 the walk goes 0, 2, 1, 2 and returns 2. Walking forward instead
    // could end at node 0, which has no outgoing edge.
    std::size_t at = 0;
    while (incoming[at] == 0) ++at;
    std::vector<bool> visited(edges.size(), false);
    while (!visited[at]) {
        visited[at] = true;
        at = from[at].front();
    }
    return at;
}

}  // namespace

// Returns the first problem found, or an empty string when there is none. Type lookup, field
// values, port names and port directions are not examined, so a text that passes can still make
// Parse throw.
std::string NodeGraph::CheckText(std::string_view json) {
    // The last argument turns parse exceptions off; malformed text comes back as a discarded
    // value, which the next test catches.
    Json j = Json::parse(json, nullptr, false);
    if (j.is_discarded() || !j.is_object()) return "not a JSON object";
    if (Depth(j) > kMaxDepth) return "nested deeper than " + std::to_string(kMaxDepth) + " levels";
    auto format = j.find("format");
    if (format == j.end() || *format != kFormat) return std::string("\"format\" must be \"") + kFormat + "\"";
    auto version = j.find("version");
    if (version == j.end() || !version->is_number_integer() || version->get<std::int64_t>() < 1 ||
        version->get<std::int64_t>() > kVersion)
        return "\"version\" must be a whole number from 1 to " + std::to_string(kVersion);
    if (auto t = j.find("type"); t != j.end() && !t->is_string()) return "\"type\" must be text";
    auto nodes = j.find("nodes");
    if (nodes == j.end() || !nodes->is_array()) return "\"nodes\" must be a list";
    if (nodes->size() > kMaxNodes) return "more than " + std::to_string(kMaxNodes) + " nodes";
    std::vector<std::vector<std::size_t>> edges(nodes->size());
    for (std::size_t i = 0; i < nodes->size(); ++i) {
        const Json& n = (*nodes)[i];
        if (!n.is_object()) return "node " + std::to_string(i) + " is not a JSON object";
        auto ports = n.find("ports");
        if (ports == n.end()) continue;
        if (!ports->is_array()) return "node " + std::to_string(i) + ": \"ports\" must be a list";
        for (const Json& p : *ports) {
            auto conns = p.is_object() ? p.find("connections") : p.end();
            if (!p.is_object() || conns == p.end()) continue;
            if (!conns->is_array()) return "node " + std::to_string(i) + ": \"connections\" must be a list";
            for (const Json& c : *conns) {
                // A connection that is not an object yields its own end(), so the one test below
                // covers both that case and a missing "node". The unsigned test also turns away
                // negative and fractional numbers before the value is used as an index.
                auto to = c.is_object() ? c.find("node") : c.end();
                if (to == c.end() || !to->is_number_unsigned() || to->get<std::uint64_t>() >= nodes->size())
                    return "node " + std::to_string(i) + ": a connection names no node of the graph";
                edges[i].push_back(to->get<std::size_t>());
            }
        }
    }
    if (auto cycle = CycleThrough(edges)) return "its connections form a cycle (through node " + std::to_string(*cycle) + ")";
    return {};
}

// ---- NodePort ----

NodePort::NodePort(std::string fieldName, IO direction, Node* node)
    : fieldName_(std::move(fieldName)), direction_(direction), node_(node) {}

Node* NodePort::node() const { return node_.get(); }

int NodePort::ConnectionCount() const { return static_cast<int>(links_.size()); }

// Looks the port up by name on the other node at each call. An index in range can still give null,
// when the node reference is empty or the node has no port of that name.
std::shared_ptr<NodePort> NodePort::GetConnection(int i) const {
    if (i < 0 || i >= ConnectionCount()) return nullptr;
    Node* other = links_[static_cast<std::size_t>(i)].node.get();
    return other ? other->GetPort(links_[static_cast<std::size_t>(i)].port) : nullptr;
}

// Links that no longer resolve are left out, so the list may be shorter than ConnectionCount() and
// its positions need not match the indexes of GetConnection.
std::vector<std::shared_ptr<NodePort>> NodePort::GetConnections() const {
    std::vector<std::shared_ptr<NodePort>> out;
    for (int i = 0; i < ConnectionCount(); ++i)
        if (auto p = GetConnection(i)) out.push_back(std::move(p));
    return out;
}

// The other node receives its own output port, not this input, so a node with several outputs can
// tell which one is wanted. A GetValue that reads its node's inputs carries the pull further
// upstream; for links made by Parse, the ban on cycles gives that chain an end. Null stands for an
// output port, a missing connection and a null value alike.
Object* NodePort::GetInputValue() const {
    if (!IsInput()) return nullptr;
    auto from = Connection();
    Node* n = from ? from->node() : nullptr;
    return n ? n->GetValue(from.get()) : nullptr;
}

// ---- Node ----

NodeGraph* Node::graph() const { return graph_.get(); }

std::vector<std::shared_ptr<NodePort>> Node::Inputs() const {
    std::vector<std::shared_ptr<NodePort>> out;
    for (auto& p : ports_)
        if (p->IsInput()) out.push_back(p);
    return out;
}

std::vector<std::shared_ptr<NodePort>> Node::Outputs() const {
    std::vector<std::shared_ptr<NodePort>> out;
    for (auto& p : ports_)
        if (p->IsOutput()) out.push_back(p);
    return out;
}

std::shared_ptr<NodePort> Node::GetPort(std::string_view fieldName) const {
    for (auto& p : ports_)
        if (p->fieldName() == fieldName) return p;
    return nullptr;
}

// The name is matched first and the direction tested afterwards, so the name of an output gives
// null here.
std::shared_ptr<NodePort> Node::GetInputPort(std::string_view fieldName) const {
    auto p = GetPort(fieldName);
    return p && p->IsInput() ? p : nullptr;
}

std::shared_ptr<NodePort> Node::GetOutputPort(std::string_view fieldName) const {
    auto p = GetPort(fieldName);
    return p && p->IsOutput() ? p : nullptr;
}

Object* Node::GetInputValue(std::string_view fieldName) const {
    auto p = GetInputPort(fieldName);
    return p ? p->GetInputValue() : nullptr;
}

// A node type that doesn't override this supplies null to whatever is connected to it.
Object* Node::GetValue(NodePort*) { return nullptr; }

// ---- NodeGraph ----

NodeGraph::~NodeGraph() = default;

// Destroyed nodes are skipped, so after one is destroyed the positions here no longer match the
// node numbers of the file.
std::vector<Node*> NodeGraph::nodeList() const {
    std::vector<Node*> out;
    for (auto& n : nodes_)
        if (!n->IsDestroyed()) out.push_back(n.get());
    return out;
}

void NodeGraph::DestroyNow() {
    // The nodes are parts of the graph asset: they go with it.
    auto nodes = std::move(nodes_);
    // The list is emptied before any node is destroyed, so code run by a node's destruction finds
    // a graph without nodes instead of a list being walked. The local copy keeps the nodes alive
    // until the loop is over.
    nodes_.clear();
    for (auto& n : nodes) Object::DestroyImmediate(n.get());
    Asset::DestroyNow();
}

// Holds a graph until it is destroyed; destroyed ones are let go at the next call, not at once.
// `graph` must not be null, because later calls read each kept entry. The list is allocated and
// never deleted, so no static destructor frees the graphs at exit.
NodeGraph* NodeGraph::Keep(std::shared_ptr<NodeGraph> graph) {
    static auto* kept = new std::vector<std::shared_ptr<NodeGraph>>();
    std::erase_if(*kept, [](const auto& g) { return g->IsDestroyed(); });
    kept->push_back(graph);
    return graph.get();
}

// Gives the type name without creating anything or looking it up: empty when the text is not a
// JSON object, "NodeGraph" when "type" is absent or not text.
std::string NodeGraph::TypeNameOf(std::string_view json) {
    Json j = Json::parse(json, nullptr, false);
    if (!j.is_object()) return {};
    auto t = j.find("type");
    return t != j.end() && t->is_string() ? t->get<std::string>() : "NodeGraph";
}

// Throws std::runtime_error through Fail when the text breaks a rule; the half-built graph is then
// released with its shared pointer, so callers get a complete graph or none.
std::shared_ptr<NodeGraph> NodeGraph::Parse(std::string_view json, const std::string& name) {
    Json j = Json::parse(json, nullptr, false);
    if (j.is_discarded() || !j.is_object()) Fail(name, "not a JSON object");
    if (Depth(j) > kMaxDepth) Fail(name, "nested deeper than " + std::to_string(kMaxDepth) + " levels");
    if (Text(j, "format", "the graph", name, true) != kFormat) Fail(name, std::string("\"format\" must be \"") + kFormat + "\"");
    auto version = j.find("version");
    if (version == j.end() || !version->is_number_integer() || version->get<std::int64_t>() < 1 ||
        version->get<std::int64_t>() > kVersion)
        Fail(name, "\"version\" must be a whole number from 1 to " + std::to_string(kVersion));

    std::string typeName = Text(j, "type", "the graph", name, false);
    const TypeInfo* graphType = TypeNamed(typeName.empty() ? "NodeGraph" : typeName, TypeOf<NodeGraph>(), "the graph", name);
    auto graph = std::dynamic_pointer_cast<NodeGraph>(graphType->factory());
    if (!graph) Fail(name, "the graph type cannot be created");
    graph->set_name(name);
    std::string error;
    if (auto f = j.find("fields"); f != j.end() && !ApplyFields(*graph, *graphType, *f, error))
        Fail(name, "the graph's fields: " + error);

    auto nodesIt = j.find("nodes");
    if (nodesIt == j.end() || !nodesIt->is_array()) Fail(name, "\"nodes\" must be a list");
    const Json& nodes = *nodesIt;
    if (nodes.size() > kMaxNodes) Fail(name, "more than " + std::to_string(kMaxNodes) + " nodes");

    // Nodes and their ports first; connections once every port exists.
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        const Json& jn = nodes[i];
        std::string where = "node " + std::to_string(i);
        if (!jn.is_object()) Fail(name, where + " is not a JSON object");
        const TypeInfo* nodeType = TypeNamed(Text(jn, "type", where, name, true), TypeOf<Node>(), where, name);
        auto node = std::dynamic_pointer_cast<Node>(nodeType->factory());
        if (!node) Fail(name, where + ": its type cannot be created");
        std::string nodeName = Text(jn, "name", where, name, false);
        node->set_name(nodeName.empty() ? nodeType->name : nodeName);
        node->graph_ = Ref<NodeGraph>(graph.get());
        if (auto p = jn.find("position"); p != jn.end()) {
            if (!p->is_array() || p->size() != 2 || !(*p)[0].is_number() || !(*p)[1].is_number())
                Fail(name, where + ": \"position\" must be [x, y]");
            node->position = {(*p)[0].get<float>(), (*p)[1].get<float>()};
        }
        if (auto f = jn.find("fields"); f != jn.end() && !ApplyFields(*node, *nodeType, *f, error))
            Fail(name, where + "'s fields: " + error);
        // Declared ports are asked for after the fields are applied, so a node type may let its
        // fields decide them. They come first in the port list, and the file's entries can only
        // add to them.
        for (auto& [portName, io] : node->DeclaredPorts())
            node->ports_.push_back(std::make_shared<NodePort>(portName, io, node.get()));
        if (auto ports = jn.find("ports"); ports != jn.end()) {
            if (!ports->is_array()) Fail(name, where + ": \"ports\" must be a list");
            if (ports->size() > kMaxPortsPerNode) Fail(name, where + " has more than " + std::to_string(kMaxPortsPerNode) + " ports");
            for (const Json& jp : *ports) {
                if (!jp.is_object()) Fail(name, where + ": a port is not a JSON object");
                const std::string& portName = Text(jp, "name", where + "'s port", name, true);
                if (portName.empty()) Fail(name, where + ": a port has an empty name");
                const std::string& dir = Text(jp, "direction", where + "'s port '" + portName + "'", name, true);
                if (dir != "input" && dir != "output")
                    Fail(name, where + "'s port '" + portName + "': \"direction\" must be \"input\" or \"output\"");
                NodePort::IO io = dir == "input" ? NodePort::IO::Input : NodePort::IO::Output;
                // An entry naming a port that exists already, declared or listed earlier, adds no
                // second port; it only has to agree on the direction. Its connections still count,
                // since the second pass finds the port by name.
                if (auto existing = node->GetPort(portName)) {
                    if (existing->direction() != io) Fail(name, where + "'s port '" + portName + "' has the wrong direction");
                    continue;
                }
                node->ports_.push_back(std::make_shared<NodePort>(portName, io, node.get()));
            }
        }
        // Nodes are appended in file order and a bad one throws, so nodes_[i] is always the file's
        // node i during parsing. Connection numbers and the edge list below depend on that.
        graph->nodes_.push_back(std::move(node));
    }

    std::size_t total = 0;
    std::vector<std::vector<std::size_t>> edges(nodes.size());
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        auto ports = nodes[i].find("ports");
        if (ports == nodes[i].end()) continue;
        Node& from = *graph->nodes_[i];
        // No shape checks are repeated here: the first pass has made sure that "ports" is a list
        // of objects, each with a non-empty text "name" whose port exists on the node.
        for (const Json& jp : *ports) {
            auto conns = jp.find("connections");
            if (conns == jp.end()) continue;
            std::string where = "node " + std::to_string(i) + "'s port '" + jp["name"].get<std::string>() + "'";
            auto out = from.GetPort(jp["name"].get<std::string>());
            if (!conns->is_array()) Fail(name, where + ": \"connections\" must be a list");
            if (!out->IsOutput()) Fail(name, where + ": connections are listed on output ports only");
            for (const Json& jc : *conns) {
                // The count runs over the whole graph, not per port or node.
                if (++total > kMaxConnections) Fail(name, "more than " + std::to_string(kMaxConnections) + " connections");
                auto target = jc.is_object() ? jc.find("node") : jc.end();
                if (target == jc.end() || !target->is_number_unsigned() || target->get<std::uint64_t>() >= nodes.size())
                    Fail(name, where + ": a connection names no node of the graph");
                std::size_t to = target->get<std::size_t>();
                const std::string& portName = Text(jc, "port", where + "'s connection", name, true);
                auto in = graph->nodes_[to]->GetPort(portName);
                if (!in) Fail(name, where + ": node " + std::to_string(to) + " has no port '" + portName + "'");
                if (!in->IsInput()) Fail(name, where + ": node " + std::to_string(to) + "'s port '" + portName + "' is not an input");
                // Only the same target node and port together count as a repeat; one output may
                // feed two different inputs of the same node.
                for (auto& l : out->links_)
                    if (l.node.get() == graph->nodes_[to].get() && l.port == portName)
                        Fail(name, where + ": a connection is listed twice");
                // Both ends are recorded so that either port can be asked for its connections. An
                // input fed by several outputs lists them in the order the file gives them.
                out->links_.push_back({Ref<Node>(graph->nodes_[to].get()), portName});
                in->links_.push_back({Ref<Node>(&from), out->fieldName()});
                edges[i].push_back(to);
            }
        }
    }

    // A node connected to itself is refused here too: its own edge keeps its incoming count above
    // zero, so it is never peeled off.
    if (auto cycle = CycleThrough(edges)) Fail(name, "its connections form a cycle (through node " + std::to_string(*cycle) + ", '" +
                                                   graph->nodes_[*cycle]->name() + "')");

    // Two separate loops, so that by the time the first Init runs, OnConnected has been called on
    // all nodes and the links are complete.
    for (auto& n : graph->nodes_) n->OnConnected();
    for (auto& n : graph->nodes_) n->Init();
    return graph;
}

}  // namespace engine
