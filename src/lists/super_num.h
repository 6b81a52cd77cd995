// The number picker: a snapping list of numbers on the package's list view with a minus and a plus
// button. A tap steps by one, a held button steps faster and faster, and a finished snap picks the
// number shown at the snap point. Lua gets the chosen value through its callback.
#pragma once

#include "engine/component.h"
#include "engine/delegate.h"
#include "engine/delegate_type.h"
#include "engine/routine.h"
#include "engine/ui/listview/list_view.h"
#include "widgets/quil_ui_event_listener.h"

class SuperNum : public engine::Component {
public:
    struct BackNumber : engine::DelegateType<void(int)> {
        using engine::DelegateType<void(int)>::DelegateType;
    };
    struct CallNumber : engine::DelegateType<int()> {
        using engine::DelegateType<int()>::DelegateType;
    };

    engine::Ref<engine::listview::ListView> listView;
    engine::Ref<EngineBridge::UI::QuilUIEventListener> SuperSub, SuperAdd;
    BackNumber BackNum;
    bool isInit = false;
    int addoffest = 0;
    int m_limitmax = 0;  // exclusive, and the list's item count
    int m_limitmin = 0;
    int Num = 0;

    void InitSuperNum(int limitMin, int limitMax, int offset, const BackNumber& callback);
    void RefreshLimitNum(int limitMin, int limitMax);
    int limitMax() const { return m_limitmax; }
    int limitMin() const { return m_limitmin; }
    void MovePanelToItemIndex(int index, float offset);
    void ChangeValue(int index);
    void ResetNum() { ChangeValue(m_limitmin); }
    void OnLuaDeleteDelegate() { BackNum = nullptr; }

    // A range with no index in it steps nothing.
    bool HasRange() const { return m_limitmax > m_limitmin; }

    void Start() override;
    void OnDestroy() override;

private:
    engine::listview::ListViewItem* GetItem(engine::listview::ListView* view, int index);
    void OnSnapTargetChanged(engine::listview::ListView* view, engine::listview::ListViewItem* item);
    void OnSnapTargetFinished(engine::listview::ListView* view, engine::listview::ListViewItem* item);
    void AddNum();
    void SubNum();
    void StartStepping(bool up);
    void StopStepping();
    engine::Routine Stepping(bool up);
    void MoveTo(int index);
    void Report(int value);
    void Wire(EngineBridge::UI::QuilUIEventListener* button, bool up, bool on);

    Delegate<void()> disposeHandler_;
    using GestureListener = Delegate<void(engine::GameObject*, engine::PointerEventData*)>;
    GestureListener click_[2], longPress_[2], stop_;
    bool wired_ = false;
};
