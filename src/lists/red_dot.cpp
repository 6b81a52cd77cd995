/*
 * Keeps a tree of on/off nodes built from a node graph and tells the view registered under a
 * node's id, if there is one, about each set. SetNode goes through Listenr to CallBack, which sets
 * the node, dispatches E_RedDot::Node with the node's own SelfData and climbs to the parents. The
 * manager subscribes to that same event: ViewChange looks the id up in map_NodeEvent and runs the
 * matching callback. Awake has to run before nodes are set or views start, because it empties the
 * listener map and builds the tree.
 */
#include "lists/red_dot.h"
#include "lists/red_dot_graph.h"

#include <algorithm>
#include <stdexcept>
#include <vector>

#include "engine/assets/resources.h"
#include "engine/log.h"
#include "engine/type_registry.h"

using SelfData = NodeData::SelfData;

ENGINE_REGISTER_TYPE(NodeData::SelfData, "NodeData.SelfData") {
    type.Constructor<>()
        .Constructor<int, bool>()
        .Field("id", &SelfData::id)
        .Field("isred", &SelfData::isred);
}

ENGINE_REGISTER_TYPE(NodeData, "NodeData") {
    // Scripts get nodes through make_shared because AddChild links the parent with weak_from_this,
    // which is empty for a node that no shared_ptr owns.
    type.Constructor([](std::shared_ptr<SelfData> data) { return std::make_shared<NodeData>(std::move(data)); })
        .Field("m_Data", &NodeData::m_Data)
        .Field("id", &NodeData::id)
        .Property("m_Parent", [](NodeData* n) { return n->parent(); })
        .Field("dic_childs", &NodeData::dic_childs)
        .Method("AddChild", &NodeData::AddChild)
        .Method("Listenr", &NodeData::Listenr)
        .Method("CallBack", &NodeData::CallBack)
        .Method("ChildsRedDotChange", &NodeData::ChildsRedDotChange);
}

ENGINE_REGISTER_TYPE(NodeDataManager, "NodeDataManager") {
    type.Base<engine::Component>()
        .StaticProperty("Instance", [] { return NodeDataManager::Instance(); })
        .Property("Root", [](NodeDataManager* m) { return m->m_Root; })
        .Field("m_Root", &NodeDataManager::m_Root)
        .Field("node", &NodeDataManager::node)
        .Field("map_Node", &NodeDataManager::map_Node)
        .Field("map_NodeEvent", &NodeDataManager::map_NodeEvent)
        .Method("SetNode", &NodeDataManager::SetNode)
        .Method("SetNodeListener", &NodeDataManager::SetNodeListener)
        .Method("RemoveNodeListener", &NodeDataManager::RemoveNodeListener)
        .Method("StartView", &NodeDataManager::StartView)
        .Method("ViewChange", &NodeDataManager::ViewChange)
        .Method("GraphToNodeData", &NodeDataManager::GraphToNodeData);
}

ENGINE_REGISTER_TYPE(BaseRedNodeView, "BaseRedNodeView") {
    type.Base<engine::Component>()
        .Field("ID", &BaseRedNodeView::ID)
        .Field("IsActive", &BaseRedNodeView::IsActive)
        .Method("CallTrue", &BaseRedNodeView::CallTrue)
        .Method("CallFalse", &BaseRedNodeView::CallFalse);
}

ENGINE_REGISTER_TYPE(NormalRedNode, "NormalRedNode") {
    type.Base<BaseRedNodeView>().Field("rednode", &NormalRedNode::rednode);
}

// ---- NodeData ----

NodeData::NodeData(std::shared_ptr<SelfData> data) : m_Data(data ? std::move(data) : std::make_shared<SelfData>()) {
    id = m_Data->id;
}

// All checks come before the first write, so a refused child keeps its old parent link. The key is
// the child's id at this moment; changing the id afterwards does not move the entry.
void NodeData::AddChild(const std::shared_ptr<NodeData>& child) {
    if (!child) throw std::invalid_argument("NodeData.AddChild: no child given");
    if (child.get() == this) throw std::invalid_argument("NodeData.AddChild: a node cannot be its own child");
    if (dic_childs.count(child->id)) throw std::invalid_argument("NodeData.AddChild: node " + std::to_string(id) + " has a child " + std::to_string(child->id) + " already");
    child->m_Parent = weak_from_this();
    dic_childs.emplace(child->id, child);
}

// Returns the parent when it must take the same state, otherwise null. Switching on carries on to
// the parent unconditionally; switching off does so only when no child of the parent is still on.
// With children 5 and 6 both on, switching 5 off leaves the parent alone, and switching 6 off
// afterwards switches the parent off too.
std::shared_ptr<NodeData> NodeData::SetAndAnnounce(bool isActive, bool& next) {
    m_Data->isred = isActive;
    GlobalEvent::DispatchEvent(E_RedDot::Node, {m_Data});
    // The parent and its children are read after the dispatch, so whatever a listener changed in
    // the tree during the event counts here.
    std::shared_ptr<NodeData> p = parent();
    next = false;
    if (!p) return nullptr;
    if (!isActive) {
        for (auto& [childId, c] : p->dic_childs)
            if (c && c->m_Data->isred) return nullptr;  // another child keeps the parent on
    }
    next = true;
    return p;
}

void NodeData::CallBack(bool isActive) {
    // Walks up by loop, not recursion, so a deep tree cannot exhaust the stack; each node on the way
    // is held alive while a listener may be changing the tree.
    std::shared_ptr<NodeData> keep = weak_from_this().lock();
    bool next = false;
    std::shared_ptr<NodeData> at = SetAndAnnounce(isActive, next);
    while (next && at) {
        std::shared_ptr<NodeData> up = at->SetAndAnnounce(isActive, next);
        at = std::move(up);
    }
}

// Switching off is ignored while one of the children is on; switching on goes straight to
// CallBack. The child's id plays no part in the result.
void NodeData::ChildsRedDotChange(int, bool isActive) {
    if (!isActive) {
        for (auto& [childId, c] : dic_childs)
            if (c && c->m_Data->isred) return;
    }
    CallBack(isActive);
}

// ---- NodeDataManager ----

NodeDataManager* NodeDataManager::Instance() {
    if (NodeDataManager* m = instance.get()) return m;
    // A failed search is not remembered: while the reference is empty, each call looks for the
    // object again, so a manager created later is still found.
    engine::GameObject* go = engine::GameObject::Find(kObjectName);
    instance = go ? go->GetComponent<NodeDataManager>() : nullptr;
    return instance.get();
}

void NodeDataManager::Awake() {
    // Id 0 belongs to the root, so a graph node below the top one that carries ID 0 is refused as
    // a repeat.
    m_Root = std::make_shared<NodeData>(std::make_shared<SelfData>(0, false));
    map_NodeEvent.clear();
    map_Node = {{0, m_Root}};
    // The handle is kept in a member because OnDestroy must hand the same one to RemoveEvent.
    viewChange_ = services::EventHandle([self = engine::Ref<NodeDataManager>(this)](const services::EventArgs& args) {
        if (NodeDataManager* m = self.get()) m->ViewChange(args);
    });
    GlobalEvent::AddEvent(E_RedDot::Node, viewChange_);

    engine::NodeGraph* graph = node.get();
    if (!graph) {
        // A manager made by a script has no graph of its own: the built-in tree graph serves.
        try {
            // The shared pointer stays in a member so that the loaded graph lives as long as the
            // manager uses it through `node`.
            builtInGraph_ = engine::Resources::Load<engine::NodeGraph>(RedDotGraphNode::kTreeResource);
        } catch (const std::exception& e) {
            engine::Debug::LogError(engine::ExceptionText(e));
        }
        node = builtInGraph_;
        graph = builtInGraph_.get();
    }
    if (!graph) {
        engine::Debug::LogError("NodeDataManager: no red-dot graph is set; the tree has only its root");
        return;
    }
    std::vector<engine::Node*> nodes = graph->nodeList();
    if (nodes.empty()) {
        engine::Debug::LogError("NodeDataManager: the red-dot graph '" + graph->name() + "' has no nodes");
        return;
    }
    try {
        // The first node of the list stands for the root: its own ID is not read, and its children
        // go under m_Root. An error ends the building but not Awake, and the nodes already added
        // remain usable.
        GraphToNodeData(nodes.front(), m_Root);
    } catch (const std::exception& e) {
        engine::Debug::LogError(e.what());
    }
}

void NodeDataManager::OnDestroy() {
    // A later manager (after a scene load) subscribes its own; this one must not stay behind.
    if (viewChange_) GlobalEvent::RemoveEvent(E_RedDot::Node, viewChange_);
    viewChange_ = nullptr;
}

void NodeDataManager::GraphToNodeData(engine::Node* graphNode, const std::shared_ptr<NodeData>& nodeData) {
    if (!graphNode || !nodeData) throw std::invalid_argument("NodeDataManager.GraphToNodeData: no graph node or no tree node given");
    struct Pending {
        engine::Node* node;
        std::shared_ptr<NodeData> parent;
    };
    std::vector<Pending> pending;
    auto pushChildren = [&pending](engine::Node* g, const std::shared_ptr<NodeData>& under) {
        auto port = g->GetPort("childs");
        if (!port) return;
        auto conns = port->GetConnections();
        // Children are pushed in reverse because the stack pops from the back. Connections A, B, C
        // are pushed as C, B, A, so A comes out first, and its whole subtree is done before B.
        for (auto it = conns.rbegin(); it != conns.rend(); ++it)
            if (engine::Node* n = (*it)->node()) pending.push_back({n, under});
    };
    pushChildren(graphNode, nodeData);
    // Depth first without recursion; a node is registered before its children are read, so a loop
    // back to it is met as a repeated id instead of running on.
    while (!pending.empty()) {
        Pending p = std::move(pending.back());
        pending.pop_back();
        int id = p.node->ID;
        // Ids are unique across the whole tree, not just among siblings, so a node reached from
        // two parents also ends up here.
        if (map_Node.count(id))
            throw std::invalid_argument("NodeDataManager: the red-dot graph meets the ID " + std::to_string(id) + " again (node '" +
                                        p.node->name() + "')");
        auto data = std::make_shared<NodeData>(std::make_shared<SelfData>(id, false));
        map_Node.emplace(id, data);
        p.parent->AddChild(data);
        pushChildren(p.node, data);
    }
}

void NodeDataManager::SetNode(int id, bool isActive) {
    auto it = map_Node.find(id);
    if (it == map_Node.end()) throw std::out_of_range("NodeDataManager.SetNode: there is no red-dot node " + std::to_string(id));
    // The local copy holds the node even if a listener drops it from map_Node during the event.
    std::shared_ptr<NodeData> n = it->second;
    n->Listenr(isActive);
}

// Runs one callback for the node's present state, without setting or announcing anything. An empty
// callback is skipped.
void NodeDataManager::StartView(int id, const services::CallBack<>& callTrue, const services::CallBack<>& callFalse) {
    auto it = map_Node.find(id);
    if (it == map_Node.end()) throw std::out_of_range("NodeDataManager.StartView: there is no red-dot node " + std::to_string(id));
    if (it->second->m_Data->isred) {
        if (callTrue) callTrue();
    } else if (callFalse) {
        callFalse();
    }
}

// One view per id. The id is not checked against the tree here; StartView does that.
void NodeDataManager::SetNodeListener(int id, const services::CallBack<>& callTrue, const services::CallBack<>& callFalse) {
    if (map_NodeEvent.count(id)) throw std::invalid_argument("NodeDataManager.SetNodeListener: red-dot node " + std::to_string(id) + " has a view already");
    map_NodeEvent.emplace(id, std::make_shared<SwitchEvent>(callTrue, callFalse));
}

void NodeDataManager::RemoveNodeListener(int id) { map_NodeEvent.erase(id); }

void NodeDataManager::ViewChange(const services::EventArgs& args) {
    // The pointer form of any_cast gives null for another type instead of throwing, so a foreign
    // argument ends in the log line below.
    const auto* data = args.empty() ? nullptr : std::any_cast<std::shared_ptr<SelfData>>(&args[0]);
    if (!data || !*data) {
        engine::Debug::LogError("NodeDataManager.ViewChange: the event carries no NodeData.SelfData");
        return;
    }
    auto it = map_NodeEvent.find((*data)->id);
    if (it == map_NodeEvent.end()) return;
    std::shared_ptr<SwitchEvent> view = it->second;  // a callback may remove its own listener
    if ((*data)->isred) {
        if (view->callTrue) view->callTrue();
    } else if (view->callFalse) {
        view->callFalse();
    }
}

// ---- views ----

void BaseRedNodeView::Start() {
    NodeDataManager* m = NodeDataManager::Instance();
    if (!m) {
        engine::Debug::LogWarning("BaseRedNodeView: no NodeDataManager for the view of node " + std::to_string(ID));
        return;
    }
    // The manager stores these callbacks, so they hold a Ref and look the view up on each call
    // rather than keeping a raw pointer.
    engine::Ref<BaseRedNodeView> self(this);
    services::CallBack<> onTrue([self] {
        if (BaseRedNodeView* v = self.get()) v->CallTrue();
    });
    services::CallBack<> onFalse([self] {
        if (BaseRedNodeView* v = self.get()) v->CallFalse();
    });
    try {
        // Registering comes first. If the id is taken, the throw skips both the flag and
        // StartView. If StartView throws for an unknown id, the flag is already set, so OnDestroy
        // still removes the entry.
        m->SetNodeListener(ID, onTrue, onFalse);
        listening_ = true;
        m->StartView(ID, onTrue, onFalse);
    } catch (const std::exception& e) {
        engine::Debug::LogError(engine::ExceptionText(e));
    }
}

void BaseRedNodeView::OnDestroy() {
    if (!listening_) return;
    listening_ = false;
    // Removal goes by the present ID, so ID must not change once Start has registered the view.
    if (NodeDataManager* m = NodeDataManager::Instance()) m->RemoveNodeListener(ID);
}

void NormalRedNode::CallTrue() {
    if (engine::GameObject* go = rednode.get()) go->SetActive(true);
}

void NormalRedNode::CallFalse() {
    if (engine::GameObject* go = rednode.get()) go->SetActive(false);
}
