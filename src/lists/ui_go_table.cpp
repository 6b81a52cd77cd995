#include "lists/ui_go_table.h"

#include <stdexcept>

#include "boot/lua_hooks.h"
#include "boot/lua_loader.h"
#include "boot/lua_manager.h"
#include "engine/asset_types.h"
#include "engine/log.h"
#include "engine/type_registry.h"
#include "engine/ui/listview/list_view.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text_mesh_pro_ugui.h"
#include "engine/ui/toggle.h"
#include "lists/dynamic_list_renderer.h"
#include "lists/list_layouts.h"
#include "script/env.h"
#include "widgets/display_widgets.h"
#include "widgets/localization.h"
#include "widgets/quil_button.h"
#include "widgets/ui_keepers.h"

using engine::GameObject;
using engine::Ref;

namespace {

const bool kHooksRegistered = boot::LuaHookRegistry::Register(boot::LuaHookRegistry::UIGoTable_luaOnBtnClick,
                                                        [] { UIGoTable::luaOnBtnClick = nullptr; }) &&
                              boot::LuaHookRegistry::Register(boot::LuaHookRegistry::UIGoTable_luaOnBtnQuitClick,
                                                        [] { UIGoTable::luaOnBtnQuitClick = nullptr; }) &&
                              boot::LuaHookRegistry::Register(boot::LuaHookRegistry::UIGoTable_luaOnBtnLoopClick,
                                                        [] { UIGoTable::luaOnBtnLoopClick = nullptr; });

template <class Rec, class Name>
std::map<std::string, std::shared_ptr<Rec>> KeyedMap(const std::vector<std::shared_ptr<Rec>>& records, Name name) {
    std::map<std::string, std::shared_ptr<Rec>> out;
    for (const auto& r : records) {
        if (!r) throw std::invalid_argument("a node record is missing");
        const std::string& key = name(*r);
        if (!out.emplace(key, r).second) throw std::invalid_argument("An item with the same key has already been added. Key: " + key);
    }
    return out;
}

void Walk(engine::Transform* t, std::vector<engine::Transform*>& list, int depth) {
    if (!t || depth > 4096) return;
    for (int i = 0; i < t->childCount(); ++i) {
        engine::Transform* child = t->GetChild(i);
        list.push_back(child);
        if (!child->gameObject()->GetComponent<UIGoTable>()) Walk(child, list, depth + 1);
    }
}

}  // namespace

ENGINE_REGISTER_TYPE(LuaOnBtnClickAction, "LuaOnBtnClickAction") { engine::RegisterDelegateType(type); }

ENGINE_REGISTER_TYPE(UINodeInfo, "UINodeInfo") {
    type.Constructor<>()
        .Constructor([](std::string k, engine::Component* c) { return std::make_shared<UINodeInfo>(std::move(k), c); })
        .Field("KeyName", &UINodeInfo::KeyName)
        .Field("component", &UINodeInfo::component);
}

ENGINE_REGISTER_TYPE(GoNodeInfo, "GoNodeInfo") {
    type.Constructor<>()
        .Constructor([](std::string k, GameObject* g) { return std::make_shared<GoNodeInfo>(std::move(k), g); })
        .Field("keyname", &GoNodeInfo::keyname)
        .Field("sceneObject", &GoNodeInfo::sceneObject);
}

ENGINE_REGISTER_TYPE(SpriteNodeInfo, "SpriteNodeInfo") {
    type.Constructor<>()
        .Constructor([](std::string k, std::shared_ptr<engine::Sprite> s) { return std::make_shared<SpriteNodeInfo>(std::move(k), std::move(s)); })
        .Field("keyname", &SpriteNodeInfo::keyname)
        .Field("sprite", &SpriteNodeInfo::sprite);
}

ENGINE_REGISTER_TYPE(UIGoTable, "UIGoTable") {
    using U = UIGoTable;
    type.Base<engine::Component>()
        .Field("uiNodeArray", &U::uiNodeArray)
        .Field("uiRedDots", &U::uiRedDots)
        .Field("templates", &U::templates)
        .Field("uiBtnList", &U::uiBtnList)
        .Field("uiToggleList", &U::uiToggleList)
        .Field("autosortingOrders", &U::autosortingOrders)
        .Field("UIParticles", &U::UIParticles)
        .StaticField("luaOnBtnClick", &U::luaOnBtnClick)
        .StaticField("luaOnBtnQuitClick", &U::luaOnBtnQuitClick)
        .StaticField("luaOnBtnLoopClick", &U::luaOnBtnLoopClick)
        .Method("CreateLuaGoTable", &U::CreateLuaGoTable)
        .Method("GetLuaGoTable", &U::GetLuaGoTable)
        .Method("SetLuaGoTable", &U::SetLuaGoTable)
        .Method("BindClick", &U::BindClick)
        .Method("BindClickButton", &U::BindClickButton)
        .Method("BindClickToggle", &U::BindClickToggle)
        .Method("ClearDynamicItem", &U::ClearDynamicItem)
        .Method("GetDynamicItem", &U::GetDynamicItem)
        .Method("ChangeSortingOrder", &U::ChangeSortingOrder)
        .Method("SetLanguageFont", &U::SetLanguageFont);
}

ENGINE_REGISTER_TYPE(TemplateGoTable, "TemplateGoTable") {
    using T = TemplateGoTable;
    type.Base<engine::Component>()
        .Field("sceneObjects", &T::sceneObjects)
        .Field("sprites", &T::sprites)
        .Method("CreateLuaGoTable", &T::CreateLuaGoTable)
        .Method("GetLuaGoTable", &T::GetLuaGoTable)
        .Method("SetLuaGoTable", &T::SetLuaGoTable)
        .Method("LoadIcon", &T::LoadIcon)
        .Method("GetNodes", [](T* t, engine::Transform* tr) {
            std::vector<engine::Transform*> list;
            return t->GetNodes(tr, list);
        })
        .Method("FindUI", &T::FindUI);
}

// --- UIGoTable ---------------------------------------------------------------------------------

std::map<std::string, std::shared_ptr<UINodeInfo>> UIGoTable::BuildNodeMap() const {
    return KeyedMap(uiNodeArray, [](const UINodeInfo& n) -> const std::string& { return n.KeyName; });
}

std::optional<script::LuaTable> UIGoTable::CreateLuaGoTable() {
    if (goTable) return goTable;
    std::shared_ptr<script::Env> env = LuaLoader::activeLuaEnv;
    if (!env) throw std::runtime_error("UIGoTable.CreateLuaGoTable: no Lua VM has been created");
    // The map first: a broken node list leaves no half table behind.
    auto nodes = BuildNodeMap();
    std::vector<engine::RectTransform*> dots;
    for (const auto& r : uiRedDots) dots.push_back(r.get());
    script::LuaTable table = env->NewTable();
    table.RawSet(std::string("uiNode"), nodes);
    table.RawSet(std::string("redDotList"), dots);
    goTable = table;
    BindClick();
    return goTable;
}

void UIGoTable::BindClick() {
    if (isBind) return;
    for (const auto& b : uiBtnList) BindClickButton(b.get());
    for (const auto& t : uiToggleList) BindClickToggle(t.get());
    isBind = true;
}

void UIGoTable::BindClickButton(QuilButton* button) {
    if (!button) return;
    Ref<UIGoTable> self(this);
    Ref<GameObject> go(button->gameObject());
    auto relay = [self, go](void (UIGoTable::*handler)(GameObject*, engine::PointerEventData*, bool), bool param) {
        return Delegate<void()>([self, go, handler, param] {
            if (UIGoTable* t = self.get()) (t->*handler)(go.get(), nullptr, param);
        });
    };
    using E = QuilButton::ButtonEvent;
    auto ensure = [](std::shared_ptr<E>& e) -> E& {
        if (!e) e = std::make_shared<E>();
        return *e;
    };
    if (button->onClick()) button->onClick()->AddListener(relay(&UIGoTable::OnBtnClick, false));
    ensure(button->onLongClick).AddListener(relay(&UIGoTable::OnBtnClick, true));
    ensure(button->onLongQuitClick).AddListener(relay(&UIGoTable::OnBtnQuitClick, true));
    ensure(button->onLongLoopClick).AddListener(relay(&UIGoTable::OnBtnLoopClick, true));
}

void UIGoTable::BindClickToggle(engine::Toggle* toggle) {
    if (!toggle) return;
    Ref<UIGoTable> self(this);
    Ref<GameObject> go(toggle->gameObject());
    if (!toggle->onValueChanged) toggle->onValueChanged = std::make_shared<engine::Toggle::ToggleEvent>();
    toggle->onValueChanged->AddListener(Delegate<void(bool)>([self, go](bool on) {
        if (UIGoTable* t = self.get()) t->OnBtnClick(go.get(), nullptr, on);
    }));
}

void UIGoTable::OnBtnClick(GameObject* go, engine::PointerEventData*, bool param) {
    if (auto f = luaOnBtnClick) f(goTable, go, param ? 1 : 0);
}
void UIGoTable::OnBtnQuitClick(GameObject* go, engine::PointerEventData*, bool param) {
    if (auto f = luaOnBtnQuitClick) f(goTable, go, param ? 1 : 0);
}
void UIGoTable::OnBtnLoopClick(GameObject* go, engine::PointerEventData*, bool param) {
    if (auto f = luaOnBtnLoopClick) f(goTable, go, param ? 1 : 0);
}

void UIGoTable::ClearDynamicItem() {
    for (const auto& n : uiNodeArray) {
        engine::Component* c = n ? n->component.get() : nullptr;
        if (auto* list = c ? c->gameObject()->GetComponent<DynamicListRenderer>() : nullptr) list->ClearItem();
    }
}

GameObject* UIGoTable::GetDynamicItem(const std::string& parent_name, const std::string&, int index) const {
    auto objectOf = [](engine::Component* c) { return c ? c->gameObject() : nullptr; };
    for (const auto& n : uiNodeArray) {
        if (!n || n->KeyName != parent_name) continue;
        engine::Component* node = n->component.get();
        GameObject* go = node ? node->gameObject() : nullptr;
        if (!go) continue;
        if (auto* l = go->GetComponent<DynamicListRenderer>()) return objectOf(l->TryFindItem(index));
        if (auto* l = go->GetComponent<engine::listview::ListView>()) return objectOf(l->GetShownItemByItemIndex(index));
        if (auto* l = go->GetComponent<LayoutAutoPoolView>()) return objectOf(l->GetItemByIndex(index));
        if (auto* l = go->GetComponent<engine::listview::GridView>()) return objectOf(l->GetShownItemByItemIndex(index));
        if (auto* l = go->GetComponent<PlanetsLayout>()) {
            auto items = l->GetItemList();
            if (index < 0 || index >= static_cast<int>(items.size()))
                throw std::out_of_range("index " + std::to_string(index) + " is outside the layout's items");
            return items[static_cast<size_t>(index)];
        }
    }
    return nullptr;
}

void UIGoTable::ChangeSortingOrder() {
    for (const auto& a : autosortingOrders)
        if (AutosortingOrder* s = a.get()) s->Set();
    for (const auto& p : UIParticles)
        if (UIParticle* s = p.get()) s->Set();
}

void UIGoTable::SetLanguageFont(const std::string& node_name) {
    if (!m_fonts) {
        BuildNodeMap();  // fails before anything is cached
        std::map<std::string, float> fonts;
        m_MeshTexts.clear();
        for (const auto& n : uiNodeArray)
            if (auto* label = dynamic_cast<engine::TextMeshProUGUI*>(n->component.get())) {
                fonts[n->KeyName] = label->fontSize();
                m_MeshTexts[n->KeyName] = Ref<engine::TextMeshProUGUI>(label);
            }
        m_fonts = std::move(fonts);
    }
    auto size = m_fonts->find(node_name);
    auto labelIt = m_MeshTexts.find(node_name);
    if (size == m_fonts->end() || labelIt == m_MeshTexts.end())
        throw std::out_of_range("The given key '" + node_name + "' was not present in the dictionary.");
    engine::TextMeshProUGUI* label = labelIt->second.get();
    if (!label) return;
    const float target = Localization::GetFont(size->second);
    if (auto* set = label->gameObject()->GetComponent<LocalizationFontSet>()) {
        if (set->localizationSet != E_LocalizationSet::FollowSet) return;
        const bool en = Localization::Language() == Localization::En;
        for (auto it = set->set_list.rbegin(); it != set->set_list.rend(); ++it) {
            if (it->isEn != en) continue;
            if (label->fontSize() != static_cast<float>(it->size)) label->set_fontSize(static_cast<float>(it->size));
            return;
        }
        return;
    }
    if (label->fontSize() != target) label->set_fontSize(target);
}

std::vector<engine::Transform*>& UIGoTable::GetNodes(engine::Transform* transform, std::vector<engine::Transform*>& list) const {
    Walk(transform, list, 0);
    return list;
}

void UIGoTable::OnEnable() {
    for (const auto& t : templates)
        if (engine::RectTransform* r = t.get()) r->gameObject()->SetActive(false);
}

// --- TemplateGoTable ---------------------------------------------------------------------------

std::optional<script::LuaTable> TemplateGoTable::CreateLuaGoTable() {
    if (goTable) return goTable;
    LuaManager* manager = LuaManager::Instance().get();
    std::shared_ptr<script::Env> env = manager ? manager->Env() : nullptr;
    if (!env) throw std::runtime_error("TemplateGoTable.CreateLuaGoTable: no Lua host or no running VM");
    auto objects = KeyedMap(sceneObjects, [](const GoNodeInfo& n) -> const std::string& { return n.keyname; });
    auto spriteMap = KeyedMap(sprites, [](const SpriteNodeInfo& n) -> const std::string& { return n.keyname; });
    script::LuaTable table = env->NewTable();
    table.RawSet(std::string("gameObjects"), objects);
    table.RawSet(std::string("sprites"), spriteMap);
    goTable = table;
    return goTable;
}

void TemplateGoTable::Awake() {
    try {
        CreateLuaGoTable();
    } catch (const std::exception& e) {
        engine::Debug::LogError(name() + ": " + e.what());
    }
}

void TemplateGoTable::LoadIcon(GameObject* go, const std::string& spriteName) {
    auto* sprite = go ? go->GetComponent<QuilSprite>() : nullptr;
    if (!sprite) {
        engine::Debug::LogError(name() + ": LoadIcon needs an object with a QuilSprite");
        return;
    }
    sprite->LoadSprite(spriteName, nullptr);
}

std::vector<engine::Transform*>& TemplateGoTable::GetNodes(engine::Transform* transform, std::vector<engine::Transform*>& list) const {
    Walk(transform, list, 0);
    return list;
}
