// The badge (red-dot) tree: nodes that are on while any child is on, switched by id from the
// scripts, every change announced on GlobalEvent under E_RedDot::Node, and the views on the badges
// of the screens that follow their node.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "engine/component.h"
#include "engine/game_object.h"
#include "engine/graph/node_graph.h"
#include "services/callback.h"
#include "services/global_event.h"

class NodeData : public std::enable_shared_from_this<NodeData> {
public:
    // The argument of every red-dot event.
    struct SelfData {
        SelfData() = default;
        SelfData(int id, bool isred) : id(id), isred(isred) {}
        int id = 0;
        bool isred = false;
    };

    explicit NodeData(std::shared_ptr<SelfData> data);

    std::shared_ptr<SelfData> m_Data;
    int id = 0;
    std::weak_ptr<NodeData> m_Parent;
    std::map<int, std::shared_ptr<NodeData>> dic_childs;

    std::shared_ptr<NodeData> parent() const { return m_Parent.lock(); }
    // Throws std::invalid_argument for an id already among the children.
    void AddChild(const std::shared_ptr<NodeData>& child);
    void Listenr(bool isActive) { CallBack(isActive); }
    // Sets the state, announces it and carries it up the tree (every set, changed or not).
    void CallBack(bool isActive);
    // A child's state changed: on when any child is on.
    void ChildsRedDotChange(int childId, bool isActive);

private:
    // The node that must be set next on the way up, or none when the change stops here.
    std::shared_ptr<NodeData> SetAndAnnounce(bool isActive, bool& next);
};

class NodeDataManager : public engine::Component {
public:
    static constexpr const char* kObjectName = "GameManager";

    static inline engine::Ref<NodeDataManager> instance;
    std::shared_ptr<NodeData> m_Root;
    engine::Ref<engine::NodeGraph> node;
    std::map<int, std::shared_ptr<NodeData>> map_Node;
    std::map<int, std::shared_ptr<SwitchEvent>> map_NodeEvent;

    static NodeDataManager* Instance();
    NodeData* Root() const { return m_Root.get(); }

    // Throw std::out_of_range for an id not in the tree.
    void SetNode(int id, bool isActive);
    void StartView(int id, const services::CallBack<>& callTrue, const services::CallBack<>& callFalse);
    // Throws std::invalid_argument when the id has a view already.
    void SetNodeListener(int id, const services::CallBack<>& callTrue, const services::CallBack<>& callFalse);
    void RemoveNodeListener(int id);
    void ViewChange(const services::EventArgs& args);
    // Adds the tree below `graphNode` (its port "childs", depth first) under `nodeData`. Throws
    // std::invalid_argument on an id met again (a repeat or a loop), leaving the nodes before it.
    void GraphToNodeData(engine::Node* graphNode, const std::shared_ptr<NodeData>& nodeData);

    void Awake() override;
    void OnDestroy() override;

private:
    services::EventHandle viewChange_;
    std::shared_ptr<engine::NodeGraph> builtInGraph_;
};

class BaseRedNodeView : public engine::Component {
public:
    int ID = 0;
    bool IsActive = false;

    virtual void CallTrue() = 0;
    virtual void CallFalse() = 0;

    void Start() override;
    void OnDestroy() override;

private:
    bool listening_ = false;  // only the view that registered takes the listener away
};

class NormalRedNode : public BaseRedNodeView {
public:
    engine::Ref<engine::GameObject> rednode;

    void CallTrue() override;
    void CallFalse() override;
};
