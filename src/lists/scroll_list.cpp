#include "lists/scroll_list.h"

#include <algorithm>
#include <cmath>
#include <exception>

#include "data/text_util.h"
#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/reflection/object_template.h"
#include "engine/type_registry.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/slider.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "resources/resource_ref.h"
#include "resources/resources_manager.h"
#include "script/lua_ref.h"
#include "widgets/quil_scroll_rect.h"
#include "widgets/quil_ui_event_listener.h"

using EngineBridge::Resource::InstanceCallBack;
using EngineBridge::Resource::ResourceRefKeeper;
using EngineBridge::Resource::ResourcesManager;
using EngineBridge::UI::QuilUIEventListener;
using engine::GameObject;
using engine::PointerEventData;
using engine::RectTransform;
using engine::Ref;
using engine::Vector2;

ENGINE_REGISTER_ENUM(ListDirection, "ListDirection") {
    type.Value("horizontal", ListDirection::horizontal).Value("vertical", ListDirection::vertical);
}

ENGINE_REGISTER_TYPE(ListItemOnActivedEvent, "ListItemOnActivedEvent") {
    using E = ListItemOnActivedEvent;
    type.Constructor<>()
        .Method("AddListener", &E::AddListener)
        .Method("RemoveListener", &E::RemoveListener)
        .Method("RemoveAllListeners", &E::RemoveAllListeners)
        .Method("Invoke", &E::Invoke);
}

ENGINE_REGISTER_TYPE(ListItem, "ListItem") {
    using L = ListItem;
    type.Base<EngineBridge::UI::QuilUIComponent>()
        .Field("id", &L::id)
        .Field("CustomInitListItem", &L::CustomInitListItem)
        .Field("CustomDrawListItem", &L::CustomDrawListItem)
        .Field("CustomActiveChange", &L::CustomActiveChange)
        .Property("isActived", &L::isActived, &L::set_isActived)
        .Property("onActived", &L::onActived)
        .Method("setData", &L::setData)
        .Method("getRawData", &L::getRawData)
        .Method("getData", &L::getData)
        .Method("FindComponent", [](L* l, const engine::TypeInfo* t, const std::string& n) { return l->FindComponent(t, n, nullptr); })
        .Method("FindComponent", [](L* l, const engine::TypeInfo* t, const std::string& n, const Delegate<void(engine::Component*)>& cb) {
            return l->FindComponent(t, n, cb);
        })
        .Method("drawListItem", &L::drawListItem);
}

ENGINE_REGISTER_TYPE(ScrollList, "ScrollList") {
    using S = ScrollList;
    type.Base<EngineBridge::UI::QuilUIComponent>()
        .Field("relationScrollRect", &S::relationScrollRect)
        .Field("ForceRefresh", &S::ForceRefresh)
        .Field("TemplateLoadPath", &S::TemplateLoadPath)
        .Field("_useItemAlignCentering", &S::_useItemAlignCentering)
        .Field("UseTemplateItemSize", &S::UseTemplateItemSize)
        .Field("CustomDrawListItem", &S::CustomDrawListItem)
        .Field("ExcuteOtherAction", &S::ExcuteOtherAction)
        .Field("onListItemClicked", &S::onListItemClicked)
        .Field("onListItemLongPress", &S::onListItemLongPress)
        .Property("Direct", &S::Direct, &S::set_Direct)
        .Property("SizeNum", &S::SizeNum, &S::set_SizeNum)
        .Property("BufferNum", &S::BufferNum, &S::set_BufferNum)
        .Property("padding", &S::padding, &S::set_padding)
        .Property("useItemAlign", &S::useItemAlign, &S::set_useItemAlign)
        .Property("UseCustomOutlineSize", &S::UseCustomOutlineSize, &S::set_UseCustomOutlineSize)
        .Property("ItemSize", &S::ItemSize, &S::set_ItemSize)
        .Property("index", &S::index, &S::set_index)
        .Property("TemplateObject", &S::TemplateObject, &S::set_TemplateObject)
        .Property("isInit", &S::isInit)
        .Property("Panel", &S::Panel)
        .Property("isScroll", &S::isScroll)
        .Property("ASR", &S::ASR)
        .Method("setListDataAsNew", &S::setListDataAsNew)
        .Method("ListDataClear", &S::ListDataClear)
        .Method("InsertListDataRangeInHead", &S::InsertListDataRangeInHead)
        .Method("AddListDataRange", &S::AddListDataRange)
        .Method("RemoveListDataRangeInHead", &S::RemoveListDataRangeInHead)
        .Method("RemoveListDataRange", &S::RemoveListDataRange)
        .Method("RemoveListData", &S::RemoveListData)
        .Method("GetIndex", &S::GetIndex)
        .Method("GetAllListData", &S::GetAllListData)
        .Method("StartCreative", &S::StartCreative)
        .Method("MoveScroll", &S::MoveScroll)
        .Method("setItemActivedByID", &S::setItemActivedByID)
        .Method("getListItemById", &S::getListItemById)
        .Method("Draw", &S::Draw)
        .Method("DoScroll", &S::DoScroll);
}

// --- ListItem ----------------------------------------------------------------------------------

std::string ListItem::DataText(const std::any& data) {
    if (const auto* s = std::any_cast<std::string>(&data)) return *s;
    if (const auto* i = std::any_cast<std::int64_t>(&data)) return std::to_string(*i);
    if (const auto* i = std::any_cast<int>(&data)) return std::to_string(*i);
    if (const auto* d = std::any_cast<double>(&data)) return data::text::FormatDouble(*d);
    if (const auto* b = std::any_cast<bool>(&data)) return *b ? "True" : "False";
    if (const auto* o = std::any_cast<Ref<engine::Object>>(&data)) return o->get() ? o->get()->name() : "null";
    if (!data.has_value()) throw std::runtime_error("the item has no data");
    throw std::runtime_error(std::string("no text for data of type ") + data.type().name());
}

engine::RectTransform* ListItem::CachedRect() const { return dynamic_cast<RectTransform*>(transform()); }

void ListItem::setData(const std::any& data) {
    _data = data;
    _isDirty = true;
}

std::any ListItem::getData(const engine::TypeInfo* type) const {
    try {
        if (!type || type->type == typeid(std::string) || type->name == "String" || type->name == "string")
            return DataText(_data);
        if (const auto* o = std::any_cast<Ref<engine::Object>>(&_data)) {
            engine::Object* obj = o->get();
            const engine::TypeInfo* t = obj ? obj->GetTypeInfo() : nullptr;
            return t && t->IsSubclassOf(type) ? _data : std::any();
        }
        return type->type == std::type_index(_data.type()) ? _data : std::any();
    } catch (const std::exception& e) {
        engine::Debug::LogError(std::string("ListItem.getData Error : ") + e.what());
        return {};
    }
}

engine::Component* ListItem::FindComponent(const engine::TypeInfo* type, const std::string& name,
                                           const Delegate<void(engine::Component*)>& callBack) {
    if (!type) {
        engine::Debug::LogError("ListItem.FindComponent: no component type given");
        return nullptr;
    }
    const std::string key = name + "_" + type->name;
    auto it = _cacheComponent.find(key);
    if (it != _cacheComponent.end()) {
        if (engine::Component* c = it->second.get()) {
            if (callBack) callBack(c);
            return c;
        }
        _cacheComponent.erase(it);  // destroyed since
    }
    engine::Transform* t = name.empty() ? transform() : transform()->Find(name);
    engine::Component* c = t ? t->gameObject()->GetComponent(*type) : nullptr;
    if (!c) return nullptr;
    if (callBack) callBack(c);
    _cacheComponent[key] = Ref<engine::Component>(c);
    return c;
}

void ListItem::set_isActived(bool v) {
    _isActived = v;
    if (!_isInit) return;
    if (m_onActivedEvent) m_onActivedEvent->Invoke(this, v);
    if (auto f = CustomActiveChange)
        f(this);
    else if (auto* button = GetComponent<engine::Selectable>())
        button->set_interactable(!v);
}

bool ListItem::Initialization() {
    if (auto f = CustomInitListItem) f(this);
    return QuilUIComponent::Initialization();
}

void ListItem::drawListItem() {
    if (auto f = CustomDrawListItem) {
        f(this);
        return;
    }
    auto* text = gameObject()->GetComponentInChildren<engine::Text>(true);
    if (!text || !_data.has_value()) return;
    try {
        text->set_text(DataText(_data));
    } catch (const std::exception& e) {
        engine::Debug::LogError(std::string("ListItem.getData Error : ") + e.what());
    }
}

void ListItem::OnDestroy() {
    _cacheComponent.clear();
    CustomInitListItem = CustomDrawListItem = CustomActiveChange = nullptr;
    if (m_onActivedEvent) m_onActivedEvent->RemoveAllListeners();
    m_onActivedEvent.reset();
}

// --- ScrollList: properties and data -------------------------------------------------------------

void ScrollList::set_Direct(ListDirection d) {
    if (d == _Direct) return;
    _Direct = d;
    _isDirty = true;
}
void ScrollList::set_SizeNum(int v) {
    if (v <= 0 || v == _SizeNum) return;
    _SizeNum = v;
    _isDirty = true;
}
void ScrollList::set_BufferNum(int v) {
    if (v <= 0 || v == _BufferNum) return;
    _BufferNum = v;
    _isDirty = true;
}
void ScrollList::set_padding(float v) {
    if (!(v > 0) || !std::isfinite(v) || v == _padding) return;
    _padding = v;
    _isDirty = true;
}
void ScrollList::set_useItemAlign(bool v) {
    if (v == _useItemAlign) return;
    _useItemAlign = v;
    _isDirty = true;
}
void ScrollList::set_UseCustomOutlineSize(bool v) {
    if (v == _UseCustomOutlineSize) return;
    _UseCustomOutlineSize = v;
    _isDirty = true;
}
void ScrollList::set_ItemSize(Vector2 v) {
    if (UseTemplateItemSize || !std::isfinite(v.x) || !std::isfinite(v.y)) return;
    const float dx = v.x - _ItemSize.x, dy = v.y - _ItemSize.y;
    if (dx * dx + dy * dy < 1e-10f) return;
    if (vertical() ? v.y == _ItemSize.y : v.x == _ItemSize.x) return;
    _ItemSize = v;
    _isDirty = true;
}

void ScrollList::set_TemplateObject(GameObject* go) {
    if (go == _TemplateObject.get()) return;
    _TemplateObject = Ref<GameObject>(go);
    _reset();
}

QuilScrollRect* ScrollList::ASR() const { return dynamic_cast<QuilScrollRect*>(_scrollRect.get()); }

void ScrollList::_reset() {
    for (auto* cache : {&_listItemCache, &_listItemTempCache}) {
        for (const auto& r : *cache)
            if (ListItem* item = r.get()) engine::Object::DestroyImmediate(item->gameObject());
        cache->clear();
    }
    _listData.clear();
    if (_isInit) _isDirty = true;
}

void ScrollList::setListDataAsNew(const std::vector<std::any>& collection, unsigned int startIndex) {
    _listData = collection;
    _startIndex = startIndex;
    _isDirty = true;
}

void ScrollList::ListDataClear() {
    _listData.clear();
    _isDirty = true;
}

void ScrollList::InsertListDataRangeInHead(const std::vector<std::any>& collection) {
    _listData.insert(_listData.begin(), collection.begin(), collection.end());
    _isDirty = true;
}

void ScrollList::AddListDataRange(const std::vector<std::any>& collection) {
    _listData.insert(_listData.end(), collection.begin(), collection.end());
    _isDirty = true;
}

void ScrollList::RemoveListDataRangeInHead(int count) {
    // Clamped to the data, and the start index stays at or above 0.
    const auto n = static_cast<unsigned int>(std::clamp(count, 0, static_cast<int>(_listData.size())));
    _listData.erase(_listData.begin(), _listData.begin() + n);
    _startIndex = _startIndex > n ? _startIndex - n : 0;
    _isDirty = true;
}

void ScrollList::RemoveListDataRange(int count) {
    const int n = std::clamp(count, 0, static_cast<int>(_listData.size()));
    _listData.erase(_listData.end() - n, _listData.end());
    _isDirty = true;
}

bool ScrollList::SameEntry(const std::any& a, const std::any& b) {
    if (const auto* x = std::any_cast<script::LuaTable>(&a))
        if (const auto* y = std::any_cast<script::LuaTable>(&b)) return *x == *y;
    if (const auto* x = std::any_cast<script::LuaValue>(&a))
        if (const auto* y = std::any_cast<script::LuaValue>(&b)) return *x == *y;
    if (const auto* x = std::any_cast<script::LuaFunction>(&a))
        if (const auto* y = std::any_cast<script::LuaFunction>(&b)) return *x == *y;
    if (const auto* x = std::any_cast<Ref<engine::Object>>(&a))
        if (const auto* y = std::any_cast<Ref<engine::Object>>(&b)) return x->get() && x->get() == y->get();
    if (const auto* x = std::any_cast<std::shared_ptr<void>>(&a))
        if (const auto* y = std::any_cast<std::shared_ptr<void>>(&b)) return *x && *x == *y;
    return false;
}

void ScrollList::RemoveListData(const std::any& data) {
    std::erase_if(_listData, [&](const std::any& e) { return SameEntry(e, data); });
    _isDirty = true;
}

int ScrollList::GetIndex(const std::any& data) const {
    for (size_t i = 0; i < _listData.size(); ++i)
        if (SameEntry(_listData[i], data)) return static_cast<int>(i);
    return -1;
}

void ScrollList::StartCreative(int dataCount, const ItemCallback& customDraw, const std::string& templateLoadPath,
                               int startIndex, int jumpIndex) {
    _listData.clear();
    for (int i = 0; i < dataCount; ++i) _listData.emplace_back(std::int64_t{i});
    CustomDrawListItem = customDraw;
    if (!templateLoadPath.empty()) TemplateLoadPath = templateLoadPath;
    if (dataCount <= 0) return;
    _index = jumpIndex - startIndex;
    _startIndex = startIndex < 0 ? 0u : static_cast<unsigned int>(startIndex);
    if (_index < 0) {
        _index = 0;
        _startIndex = 0;
    } else if (_index > dataCount - 1) {
        _index = dataCount - 1;
    }
    if (_isInit) _isDirty = true;
}

// --- ScrollList: set-up and drawing --------------------------------------------------------------

void ScrollList::OnAwake() { _listData.clear(); }

void ScrollList::setRTBaseData(RectTransform* rt) {
    if (!rt) return;
    const bool custom = _UseCustomOutlineSize;
    rt->set_localRotation({});
    rt->set_localScale({1, 1, 1});
    rt->set_localPosition({0, 0, 0});
    rt->set_anchoredPosition({0, 0});
    if (vertical()) {
        rt->set_anchorMin({0, 1});
        rt->set_anchorMax({1, 1});
        rt->set_pivot({custom ? rt->pivot().x : 0, 1});
        rt->SetSizeWithCurrentAnchors(RectTransform::Axis::Horizontal, custom ? _ItemSize.x : 0);
    } else {
        rt->set_anchorMin({0, 0});
        rt->set_anchorMax({0, 1});
        rt->set_pivot({0, custom ? rt->pivot().y : 1});
        rt->SetSizeWithCurrentAnchors(RectTransform::Axis::Vertical, custom ? _ItemSize.y : 0);
    }
}

void ScrollList::AdoptTemplate(GameObject* go) {
    _TemplateObject = Ref<GameObject>(go);
    go->SetActive(false);
    TemplateRT = Ref<RectTransform>(dynamic_cast<RectTransform*>(go->transform()));
    setRTBaseData(TemplateRT.get());
    engine::ScrollRect* s = _scrollRect.get();
    if (s && !valueListener_) {
        Ref<ScrollList> self(this);
        valueListener_ = Delegate<void(Vector2)>([self](Vector2) {
            if (ScrollList* l = self.get(); l && !l->ForceRefresh) l->_DoScrollDirty = true;
        });
        if (!s->onValueChanged) s->onValueChanged = std::make_shared<engine::ScrollRect::ScrollRectEvent>();
        s->onValueChanged->AddListener(valueListener_);
    }
}

bool ScrollList::Initialization() {
    rootTransfrom = Ref<RectTransform>(dynamic_cast<RectTransform*>(transform()));
    engine::ScrollRect* s = GetComponent<engine::ScrollRect>();
    if (!s) s = gameObject()->AddComponent<QuilScrollRect>();
    _scrollRect = Ref<engine::ScrollRect>(s);
    _initScrollRectMovementType = s->movementType;
    _initScrollRectInertia = s->inertia;
    _panel = Ref<RectTransform>(s->content());
    s->vertical = vertical();
    s->horizontal = !vertical();
    setRTBaseData(_panel.get());
    RectTransform* panel = _panel.get();
    if (TemplateLoadPath.empty()) {
        if (!_TemplateObject) {
            if (!panel || panel->childCount() == 0) {
                engine::Debug::LogError("ScrollList.setupUI Faild :: can not find _TemplateObject");
                engine::Object::Destroy(this);
                return false;
            }
            engine::Transform* first = panel->GetChild(0);
            first->SetParent(transform(), false);
            _TemplateObject = Ref<GameObject>(first->gameObject());
        } else if (panel && panel->childCount() > 0) {
            engine::Transform* first = panel->GetChild(0);
            first->SetParent(transform(), false);
            if (first->gameObject() != _TemplateObject.get()) engine::Object::Destroy(first->gameObject());
        }
        AdoptTemplate(_TemplateObject.get());
        return QuilUIComponent::Initialization();
    }
    ResourcesManager* rm = ResourcesManager::Instance().get();
    if (!rm) {
        engine::Debug::LogError("ScrollList: no resource manager to load " + TemplateLoadPath);
        return true;
    }
    Ref<ScrollList> self(this);
    rm->LoadSceneObject(TemplateLoadPath, InstanceCallBack([self](ResourceRefKeeper* keeper) {
        ScrollList* l = self.get();
        GameObject* go = keeper ? keeper->gameObject() : nullptr;
        if (!l || !go) return;
        go->set_name("ListItemTemplate");
        go->transform()->SetParent(l->transform(), false);
        l->AdoptTemplate(go);
        if (!l->_listData.empty()) l->DrawUI();
        l->_isDirty = true;
    }));
    return true;
}

void ScrollList::HookAlign(bool on) {
    QuilScrollRect* q = ASR();
    if (!q) return;
    if (!beginDrag_) {
        Ref<ScrollList> self(this);
        beginDrag_ = Delegate<void(PointerEventData*)>([self](PointerEventData* d) { if (auto* l = self.get()) l->OnAlignBeginDrag(d); });
        drag_ = Delegate<void(PointerEventData*)>([self](PointerEventData* d) { if (auto* l = self.get()) l->OnAlignDrag(d); });
        endDrag_ = Delegate<void(PointerEventData*)>([self](PointerEventData* d) { if (auto* l = self.get()) l->OnAlignEndDrag(d); });
    }
    using Event = QuilScrollRect::QuilScrollRectDragEvent;
    auto hook = [on](std::shared_ptr<Event>& e, const Delegate<void(PointerEventData*)>& h) {
        if (!e) e = std::make_shared<Event>();
        e->RemoveListener(h);
        if (on) e->AddListener(h);
    };
    hook(q->m_onBeginDragEvent, beginDrag_);
    hook(q->m_onDragEvent, drag_);
    hook(q->m_onEndDragEvent, endDrag_);
}

ListItem* ScrollList::NewItem() {
    GameObject* tmpl = _TemplateObject.get();
    if (!tmpl) return nullptr;
    GameObject* go = engine::TemplateInstantiator::Instantiate(tmpl, _panel.get());
    if (!go) return nullptr;
    auto* item = go->GetComponent<ListItem>();
    if (!item) item = go->AddComponent<ListItem>();
    if (auto* listener = go->GetComponent<QuilUIEventListener>()) {
        Ref<ScrollList> self(this);
        using E = QuilUIEventListener::QuilUIEventListenerEvent;
        auto route = [&](std::shared_ptr<E>& e, bool longPress) {
            if (!e) e = std::make_shared<E>();
            e->AddListener(Delegate<void(GameObject*, PointerEventData*)>([self, longPress](GameObject* g, PointerEventData* d) {
                if (ScrollList* l = self.get()) l->OnItemEvent(longPress, g, d);
            }));
        };
        route(listener->m_onEventClick, false);
        route(listener->m_onEventLongPress, true);
    }
    go->SetActive(true);
    return item;
}

void ScrollList::OnItemEvent(bool longPress, GameObject* go, PointerEventData* data) {
    if (data && data->IsPointerMoving()) return;
    if (auto f = longPress ? onListItemLongPress : onListItemClicked) f(go, data);
}

void ScrollList::PlaceItem(ListItem* item, int i, bool giveData) {
    item->id = i;
    item->gameObject()->set_name(std::to_string(i));
    if (auto* rt = item->CachedRect()) {
        Vector2 p = rt->anchoredPosition();
        if (vertical())
            p.y = -(_ItemSize.y + _padding) * static_cast<float>(i);
        else
            p.x = (_ItemSize.x + _padding) * static_cast<float>(i);
        rt->set_anchoredPosition(p);
    }
    item->gameObject()->SetActive(true);
    if (!giveData) return;
    if (CustomDrawListItem) item->CustomDrawListItem = CustomDrawListItem;
    if (i >= 0 && i < static_cast<int>(_listData.size())) item->setData(_listData[static_cast<size_t>(i)]);
    if (auto f = ExcuteOtherAction) f(item);
}

void ScrollList::DrawUI() {
    engine::ScrollRect* s = _scrollRect.get();
    RectTransform* panel = _panel.get();
    if (!s || !panel || !_isInit) return;
    if (ASR() && _useItemAlign) {
        s->movementType = engine::ScrollRect::MovementType::Clamped;
        HookAlign(true);
    } else {
        s->movementType = _initScrollRectMovementType;
        HookAlign(false);
    }
    if (UseTemplateItemSize)
        if (RectTransform* t = TemplateRT.get()) _ItemSize = t->rect().width > 0 || t->rect().height > 0 ? Vector2{t->rect().width, t->rect().height} : t->sizeDelta();
    const int n = static_cast<int>(_listData.size());
    int count = _SizeNum + 2 * _BufferNum;
    if (n < count) {
        _isScroll = n > _SizeNum;
        count = n;
    } else {
        _isScroll = true;
    }
    const int first = std::max(0, std::clamp(_index, 0, std::max(0, n - count)));
    _index = std::max(0, std::min(std::max(_index, 0), n - _SizeNum));
    _indexCache = _index;
    for (int j = 0; j < count; ++j) {
        ListItem* item = j < static_cast<int>(_listItemCache.size()) ? _listItemCache[static_cast<size_t>(j)].get() : nullptr;
        if (!item) {
            item = NewItem();
            if (!item) break;  // no template yet
            if (j < static_cast<int>(_listItemCache.size()))
                _listItemCache[static_cast<size_t>(j)] = Ref<ListItem>(item);
            else
                _listItemCache.emplace_back(item);
        }
        if (item->transform()->parent() != panel) item->transform()->SetParent(panel, false);
        PlaceItem(item, first + j, true);
    }
    while (static_cast<int>(_listItemCache.size()) > count) {
        if (ListItem* item = _listItemCache.back().get()) engine::Object::DestroyImmediate(item->gameObject());
        _listItemCache.pop_back();
    }
    _itemNum = first + count;
    const float visible = static_cast<float>(std::min(count, _SizeNum));
    if (vertical()) {
        panel->set_anchoredPosition({panel->anchoredPosition().x, (_ItemSize.y + _padding) * static_cast<float>(_index)});
        panel->set_sizeDelta({0, n > 0 ? _ItemSize.y * n + _padding * (n - 1) : 0});
        if (!_UseCustomOutlineSize)
            if (RectTransform* own = rootTransfrom.get())
                own->SetSizeWithCurrentAnchors(RectTransform::Axis::Vertical, (_ItemSize.y + _padding) * visible - _padding);
        if (auto* bar = s->verticalScrollbar()) bar->gameObject()->SetActive(n > _SizeNum);
    } else {
        panel->set_anchoredPosition({-(_padding + _ItemSize.x) * static_cast<float>(_index), panel->anchoredPosition().y});
        panel->set_sizeDelta({n > 0 ? _ItemSize.x * n + _padding * (n - 1) : 0, 0});
        if (!_UseCustomOutlineSize)
            if (RectTransform* own = rootTransfrom.get())
                own->SetSizeWithCurrentAnchors(RectTransform::Axis::Horizontal, (_ItemSize.x + _padding) * visible - _padding);
        if (auto* bar = s->horizontalScrollbar()) bar->gameObject()->SetActive(n > _SizeNum);
    }
}

void ScrollList::DoScroll() {
    engine::ScrollRect* s = _scrollRect.get();
    RectTransform* panel = _panel.get();
    if (!_isScroll || !s || !s->enabled() || !panel) return;
    const float step = vertical() ? _ItemSize.y + _padding : _ItemSize.x + _padding;
    if (!(std::fabs(step) > 0) || !std::isfinite(step)) return;  // no step: nothing to window
    const float at = vertical() ? panel->anchoredPosition().y : panel->anchoredPosition().x;
    const double q = std::nearbyint(static_cast<double>(at) / step);  // halves to the even neighbour
    if (!std::isfinite(q)) return;
    const int index = static_cast<int>(vertical() ? q : -q);
    _index = index;
    if (index == _indexCache) return;
    const int n = static_cast<int>(_listData.size());
    const int lo = std::max(index - _BufferNum, 0), hi = std::min(index + _SizeNum + _BufferNum, n);
    _listItemTempCache.clear();
    _newIDList.clear();
    for (int i = lo; i < hi; ++i) {
        auto it = std::find_if(_listItemCache.begin(), _listItemCache.end(),
                               [i](const Ref<ListItem>& r) { return r.get() && r->id == i; });
        if (it != _listItemCache.end()) {
            ListItem* item = it->get();
            _listItemCache.erase(it);
            PlaceItem(item, i, false);
            _listItemTempCache.emplace_back(item);
        } else {
            _newIDList.push_back(i);
        }
    }
    std::erase_if(_listItemCache, [](const Ref<ListItem>& r) { return !r.get(); });
    for (int i : _newIDList) {
        ListItem* item = nullptr;
        if (!_listItemCache.empty()) {
            item = _listItemCache.front().get();
            _listItemCache.erase(_listItemCache.begin());
        } else {
            item = NewItem();
            if (!item) continue;
        }
        PlaceItem(item, i, true);
        _listItemTempCache.emplace_back(item);
    }
    _itemNum = hi;
    for (const auto& r : _listItemTempCache) _listItemCache.push_back(r);
    _listItemTempCache.clear();
    _indexCache = _index;
}

void ScrollList::OnUpdate() {
    engine::ScrollRect* s = _scrollRect.get();
    if (_itemAlignMoving && s) {
        const float speed = std::fabs(vertical() ? s->velocity().y : s->velocity().x);
        if (speed <= _itemAlignThreshold) {
            _itemAlignMoving = false;
            _itemAlignTarIndex = _index;
            s->inertia = false;
            if (_useItemAlignCentering) _itemAlignCentering = true;
        }
    }
    if (ForceRefresh) {
        DoScroll();
    } else if (_DoScrollDirty) {
        _DoScrollDirty = false;
        DoScroll();
    }
    RectTransform* panel = _panel.get();
    if (_itemAlignCentering && panel) {
        Vector2 p = panel->anchoredPosition();
        float& cur = vertical() ? p.y : p.x;
        const float target = vertical() ? (_ItemSize.y + _padding) * static_cast<float>(_itemAlignTarIndex)
                                        : -(_ItemSize.x + _padding) * static_cast<float>(_itemAlignTarIndex);
        const float step = _itemAlignOffestRate * (target - cur);
        if (std::fabs(step) >= _itemAlignEndThreshold) {
            cur += step;
        } else {
            cur = target;
            if (s) s->inertia = _initScrollRectInertia;
            _itemAlignCentering = false;
        }
        panel->set_anchoredPosition(p);
    }
}

void ScrollList::OnAlignBeginDrag(PointerEventData* d) {
    if (engine::ScrollRect* s = _scrollRect.get()) s->inertia = _initScrollRectInertia;
    _itemAlignMoving = _itemAlignCentering = false;
    if (QuilScrollRect* r = relationScrollRect.get(); r && d) r->OnBeginDrag(*d);
}

void ScrollList::OnAlignDrag(PointerEventData* d) {
    if (QuilScrollRect* r = relationScrollRect.get(); r && d) r->OnDrag(*d);
}

void ScrollList::OnAlignEndDrag(PointerEventData* d) {
    _itemAlignMoving = true;
    _itemAlignCentering = false;
    if (QuilScrollRect* r = relationScrollRect.get(); r && d) r->OnEndDrag(*d);
}

void ScrollList::MoveScroll(ListItem* item) {
    engine::ScrollRect* s = _scrollRect.get();
    RectTransform* panel = _panel.get();
    auto* rt = item ? item->CachedRect() : nullptr;
    if (!rt || !panel || !_isScroll || !s || !s->enabled()) return;
    const float step = vertical() ? _ItemSize.y + _padding : _ItemSize.x + _padding;
    const float view = step * static_cast<float>(_SizeNum) - _padding;
    Vector2 p = panel->anchoredPosition();
    bool moved = false;
    if (vertical()) {
        const float iy = rt->anchoredPosition().y, py = p.y;
        if (iy - step <= -(view + py)) {
            p.y = -(step * static_cast<float>(_SizeNum - 1) + iy);
            moved = true;
        } else if (iy > -py) {
            p.y = -iy;
            moved = true;
        }
    } else {
        const float ix = rt->anchoredPosition().x, px = p.x;
        if (ix < -px) {
            p.x = -ix;
            moved = true;
        } else if (ix >= view - px) {
            p.x = step * static_cast<float>(_SizeNum - 1) - ix;
            moved = true;
        }
    }
    if (!moved) return;
    panel->set_anchoredPosition(p);
    DoScroll();
}

void ScrollList::setItemActivedByID(int id) {
    if (id == _highlight) return;
    RectTransform* panel = _panel.get();
    auto find = [&](int i) -> ListItem* {
        engine::Transform* t = panel ? panel->Find(std::to_string(i)) : nullptr;
        return t ? t->gameObject()->GetComponent<ListItem>() : nullptr;
    };
    if (ListItem* old = find(_highlight)) old->set_isActived(false);
    _highlight = id;
    if (ListItem* now = find(id)) now->set_isActived(true);
}

GameObject* ScrollList::getListItemById(int id) const {
    for (const auto& r : _listItemCache)
        if (ListItem* item = r.get(); item && item->id == id) return item->gameObject();
    return nullptr;
}

void ScrollList::Draw(bool active) {
    DrawUI();
    gameObject()->SetActive(active);
}

void ScrollList::OnDestroy() {
    _listData.clear();
    engine::ScrollRect* s = _scrollRect.get();
    if (s && s->onValueChanged) s->onValueChanged->RemoveAllListeners();
    _scrollRect = nullptr;
    _panel = nullptr;
}
