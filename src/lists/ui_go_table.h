// View tables for Lua: the component at a UI view's root that builds the view's Lua table (a map of
// its named nodes and its red-dot anchors) and relays its buttons' and toggles' events to three
// shared Lua hooks, and the lighter twin for world-object templates.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/component.h"
#include "engine/delegate_type.h"
#include "engine/game_object.h"
#include "script/lua_ref.h"

namespace engine {
class Sprite;
class Toggle;
class TextMeshProUGUI;
class PointerEventData;
class RectTransform;
}  // namespace engine
class QuilButton;
class AutosortingOrder;
class UIParticle;

// Takes the view's table, the object, and the parameter.
struct LuaOnBtnClickAction : engine::DelegateType<void(std::optional<script::LuaTable>, engine::GameObject*, int)> {
    using engine::DelegateType<void(std::optional<script::LuaTable>, engine::GameObject*, int)>::DelegateType;
};

class UINodeInfo {
public:
    UINodeInfo() = default;
    UINodeInfo(std::string keyName, engine::Component* c) : KeyName(std::move(keyName)), component(c) {}
    std::string KeyName;
    engine::Ref<engine::Component> component;
};

class GoNodeInfo {
public:
    GoNodeInfo() = default;
    GoNodeInfo(std::string name, engine::GameObject* go) : keyname(std::move(name)), sceneObject(go) {}
    std::string keyname;
    engine::Ref<engine::GameObject> sceneObject;
};

class SpriteNodeInfo {
public:
    SpriteNodeInfo() = default;
    SpriteNodeInfo(std::string name, std::shared_ptr<engine::Sprite> s) : keyname(std::move(name)), sprite(std::move(s)) {}
    std::string keyname;
    std::shared_ptr<engine::Sprite> sprite;
};

class UIGoTable : public engine::Component {
public:
    std::vector<std::shared_ptr<UINodeInfo>> uiNodeArray;
    std::vector<engine::Ref<engine::RectTransform>> uiRedDots;
    std::vector<engine::Ref<engine::RectTransform>> templates;
    std::vector<engine::Ref<QuilButton>> uiBtnList;
    std::vector<engine::Ref<engine::Toggle>> uiToggleList;
    std::vector<engine::Ref<AutosortingOrder>> autosortingOrders;
    std::vector<engine::Ref<UIParticle>> UIParticles;
    std::optional<script::LuaTable> goTable;
    bool isBind = false;
    std::optional<std::map<std::string, float>> m_fonts;
    std::map<std::string, engine::Ref<engine::TextMeshProUGUI>> m_MeshTexts;

    static inline LuaOnBtnClickAction luaOnBtnClick;
    static inline LuaOnBtnClickAction luaOnBtnQuitClick;
    static inline LuaOnBtnClickAction luaOnBtnLoopClick;

    // The whole table is built before it is stored: a failing build stores nothing, so the next
    // call tries again.
    std::optional<script::LuaTable> CreateLuaGoTable();
    std::optional<script::LuaTable> GetLuaGoTable() const { return goTable; }
    void SetLuaGoTable(const std::optional<script::LuaTable>& table) { goTable = table; }
    void BindClick();
    void BindClickButton(QuilButton* button);
    void BindClickToggle(engine::Toggle* toggle);
    void ClearDynamicItem();
    engine::GameObject* GetDynamicItem(const std::string& parent_name, const std::string& item_name, int index) const;
    void ChangeSortingOrder();
    void SetLanguageFont(const std::string& node_name);
    std::vector<engine::Transform*>& GetNodes(engine::Transform* transform, std::vector<engine::Transform*>& list) const;
    void FindUI() {}

    void OnBtnClick(engine::GameObject* go, engine::PointerEventData* data, bool param);
    void OnBtnQuitClick(engine::GameObject* go, engine::PointerEventData* data, bool param);
    void OnBtnLoopClick(engine::GameObject* go, engine::PointerEventData* data, bool param);

    void OnEnable() override;

    // Throws std::invalid_argument on a repeated or missing name.
    std::map<std::string, std::shared_ptr<UINodeInfo>> BuildNodeMap() const;
};

class TemplateGoTable : public engine::Component {
public:
    std::vector<std::shared_ptr<GoNodeInfo>> sceneObjects;
    std::vector<std::shared_ptr<SpriteNodeInfo>> sprites;
    std::optional<script::LuaTable> goTable;

    std::optional<script::LuaTable> CreateLuaGoTable();
    std::optional<script::LuaTable> GetLuaGoTable() const { return goTable; }
    void SetLuaGoTable(const std::optional<script::LuaTable>& table) { goTable = table; }
    void LoadIcon(engine::GameObject* go, const std::string& spriteName);
    std::vector<engine::Transform*>& GetNodes(engine::Transform* transform, std::vector<engine::Transform*>& list) const;
    void FindUI() {}
    void Awake() override;
};
