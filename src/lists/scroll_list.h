// The framework's template scroll list: clones one template into a small reused window of items
// (the visible count plus a buffer each side) along one axis, gives each item one data entry, and
// re-windows as the list scrolls; it can snap to whole items after a drag, highlight one item and
// report item clicks and long presses. ListItem is the component on each item.
#pragma once

#include <any>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/delegate.h"
#include "engine/math.h"
#include "engine/serialized_event.h"
#include "engine/ui/events/event_data.h"
#include "engine/ui/scroll_rect.h"
#include "widgets/quil_ui_component.h"

// Used here just through a Ref and a pointer return, so a forward declaration is enough; code that
// calls into it has to include the full definition.
class QuilScrollRect;

enum class ListDirection { horizontal = 0, vertical = 1 };

// Declared ahead because the event type below names ListItem, while ListItem creates an event of
// that type as a member and so needs it complete.
class ListItem;

class ListItemOnActivedEvent : public engine::SerializedEvent<ListItem*, bool> {};

// Holds one data entry and an active flag, and routes the base class's DrawUI to the virtual
// drawListItem, so a subclass changes the drawing by overriding that one method.
class ListItem : public EngineBridge::UI::QuilUIComponent {
public:
    using ItemCallback = Delegate<void(ListItem*)>;

    std::map<std::string, engine::Ref<engine::Component>> _cacheComponent;
    bool _isActived = false;
    // A default std::any is empty, so a reader has to cope with an item that holds no value yet.
    std::any _data;
    int id = 0;
    ItemCallback CustomInitListItem, CustomDrawListItem, CustomActiveChange;
    // Created together with the item, so onActived() has an event to subscribe to before any
    // initialisation runs. The default initialiser gives each item its own event.
    std::shared_ptr<ListItemOnActivedEvent> m_onActivedEvent = std::make_shared<ListItemOnActivedEvent>();

    void setData(const std::any& data);
    // Returns a reference to the member itself. Copy the std::any if the value must outlive the
    // item or a later change of _data.
    const std::any& getRawData() const { return _data; }
    // For the string type the data's text; else the data when it is of `type`; else none.
    std::any getData(const engine::TypeInfo* type) const;
    engine::Component* FindComponent(const engine::TypeInfo* type, const std::string& name,
                                     const Delegate<void(engine::Component*)>& callBack);
    // Typed form of the lookup above. It returns null both when that lookup yields null and when
    // the component it yields is not a T, so a null result doesn't tell the two apart. The
    // callback still receives the plain Component pointer, not a T.
    template <class T>
    T* FindComponent(const std::string& name, const Delegate<void(engine::Component*)>& callBack = nullptr) {
        return dynamic_cast<T*>(FindComponent(engine::TypeOf<T>(), name, callBack));
    }
    bool isActived() const { return _isActived; }
    void set_isActived(bool v);
    const std::shared_ptr<ListItemOnActivedEvent>& onActived() const { return m_onActivedEvent; }
    virtual void drawListItem();
    engine::RectTransform* CachedRect() const;
    // The text a data entry shows.
    static std::string DataText(const std::any& data);

    void OnDestroy() override;

protected:
    bool Initialization() override;
    void DrawUI() override { drawListItem(); }
};

// Keeps the data entries (_listData) apart from the item components (_listItemCache), so the two
// containers need not have the same length. The stored _index is relative: index() and set_index()
// convert it to and from the numbering callers use, which begins at _startIndex.
class ScrollList : public EngineBridge::UI::QuilUIComponent {
public:
    using ItemCallback = Delegate<void(ListItem*)>;
    using ItemEvent = Delegate<void(engine::GameObject*, engine::PointerEventData*)>;

    engine::Ref<QuilScrollRect> relationScrollRect;
    // Writing this field directly bypasses set_Direct; the same goes for the other public fields
    // that have a setter declared below.
    ListDirection _Direct = ListDirection::vertical;
    bool ForceRefresh = false;
    bool _DoScrollDirty = false;
    int _SizeNum = 1;
    int _BufferNum = 2;
    float _padding = 0;
    engine::Ref<engine::GameObject> _TemplateObject;
    engine::Ref<engine::RectTransform> TemplateRT;
    std::string TemplateLoadPath;
    engine::ScrollRect::MovementType _initScrollRectMovementType = engine::ScrollRect::MovementType::Elastic;
    bool _initScrollRectInertia = true;
    bool _useItemAlign = false;
    bool _useItemAlignCentering = true;
    std::vector<std::any> _listData;
    // Refs rather than raw pointers, so an entry can be null; test get() before using an item.
    std::vector<engine::Ref<ListItem>> _listItemCache;
    std::vector<engine::Ref<ListItem>> _listItemTempCache;
    engine::Ref<engine::RectTransform> rootTransfrom;
    engine::Ref<engine::ScrollRect> _scrollRect;
    engine::Ref<engine::RectTransform> _panel;
    bool _isScroll = false;
    engine::Vector2 _ItemSize;
    bool _UseCustomOutlineSize = false;
    bool UseTemplateItemSize = true;
    int _index = 0;
    unsigned int _startIndex = 0;
    int _itemNum = 0;
    // Starts at -1, which is not a position in _listData.
    int _highlight = -1;
    int _indexCache = 0;
    std::vector<int> _newIDList;
    bool _itemAlignMoving = false;
    bool _itemAlignCentering = false;
    float _itemAlignThreshold = 50;
    float _itemAlignOffestRate = 0.1f;
    float _itemAlignEndThreshold = 0.2f;
    int _itemAlignTarIndex = 0;
    ItemCallback CustomDrawListItem;
    ItemCallback ExcuteOtherAction;
    ItemEvent onListItemClicked;
    ItemEvent onListItemLongPress;

    ListDirection Direct() const { return _Direct; }
    void set_Direct(ListDirection d);
    int SizeNum() const { return _SizeNum; }
    void set_SizeNum(int v);
    int BufferNum() const { return _BufferNum; }
    void set_BufferNum(int v);
    float padding() const { return _padding; }
    void set_padding(float v);
    bool useItemAlign() const { return _useItemAlign; }
    void set_useItemAlign(bool v);
    bool UseCustomOutlineSize() const { return _UseCustomOutlineSize; }
    void set_UseCustomOutlineSize(bool v);
    engine::Vector2 ItemSize() const { return _ItemSize; }
    void set_ItemSize(engine::Vector2 v);
    // Adds the start offset: with _startIndex 100 and _index 3 this gives 103. The cast keeps the
    // sum signed, so a negative _index doesn't wrap, but it also means _startIndex has to fit in
    // an int.
    int index() const { return _index + static_cast<int>(_startIndex); }
    // Inverse of index(): with _startIndex 100, setting 103 stores 3. Nothing is clamped, so a
    // value below _startIndex stores a negative _index, and the call only stores the number
    // without scrolling or redrawing.
    void set_index(int v) { _index = v - static_cast<int>(_startIndex); }
    // The raw pointer comes straight from the Ref and is null when no template is held, so check
    // it on each use instead of keeping it.
    engine::GameObject* TemplateObject() const { return _TemplateObject.get(); }
    void set_TemplateObject(engine::GameObject* go);
    // _isInit isn't declared in this class; it is the flag inherited from the base component.
    bool isInit() const { return _isInit; }
    engine::RectTransform* Panel() const { return _panel.get(); }
    bool isScroll() const { return _isScroll; }
    QuilScrollRect* ASR() const;

    void setListDataAsNew(const std::vector<std::any>& collection, unsigned int startIndex);
    virtual void ListDataClear();
    void InsertListDataRangeInHead(const std::vector<std::any>& collection);
    void AddListDataRange(const std::vector<std::any>& collection);
    void RemoveListDataRangeInHead(int count);
    void RemoveListDataRange(int count);
    void RemoveListData(const std::any& data);
    int GetIndex(const std::any& data) const;
    // Returns a copy, so editing the result leaves the list as it was, and each call costs a copy
    // of every entry. Entries that hold pointers still refer to the same objects.
    std::vector<std::any> GetAllListData() const { return _listData; }
    void StartCreative(int dataCount, const ItemCallback& customDraw, const std::string& templateLoadPath,
                       int startIndex, int jumpIndex);
    void MoveScroll(ListItem* item);
    void setItemActivedByID(int id);
    engine::GameObject* getListItemById(int id) const;
    void Draw(bool active);
    virtual void DoScroll();
    // Identity of two data entries: the same Lua value or host object; plain values never are.
    static bool SameEntry(const std::any& a, const std::any& b);

    void OnDestroy() override;

protected:
    void OnAwake() override;
    bool Initialization() override;
    void DrawUI() override;
    void OnUpdate() override;

private:
    // The direction test for the axis: a value other than vertical counts as horizontal.
    bool vertical() const { return _Direct == ListDirection::vertical; }
    void _reset();
    void setRTBaseData(engine::RectTransform* rt);
    void AdoptTemplate(engine::GameObject* go);
    ListItem* NewItem();
    void PlaceItem(ListItem* item, int i, bool giveData);
    void OnItemEvent(bool longPress, engine::GameObject* go, engine::PointerEventData* data);
    void HookAlign(bool on);
    void OnAlignBeginDrag(engine::PointerEventData* d);
    void OnAlignDrag(engine::PointerEventData* d);
    void OnAlignEndDrag(engine::PointerEventData* d);

    // Kept as members so the same delegate objects stay available for the list's lifetime instead
    // of being built anew at each use.
    Delegate<void(engine::Vector2)> valueListener_;
    Delegate<void(engine::PointerEventData*)> beginDrag_, drag_, endDrag_;
};
