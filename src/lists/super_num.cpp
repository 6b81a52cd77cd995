/*
 * Runs a number picker: a snapping list whose items show their index plus addoffest, and two
 * buttons that move the choice by one on a click or by growing steps while held. Num holds the
 * chosen index, not the shown number, and valid indexes run from m_limitmin up to but excluding
 * m_limitmax. InitSuperNum fills the list, while Start separately hooks up snapping and the
 * buttons. A button change writes Num, moves the list and then calls BackNum; a snap writes Num
 * when its target changes and reports once it finishes.
 */
#include "lists/super_num.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <string>

#include "boot/lua_manager.h"
#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/type_registry.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/text_graphic.h"

using engine::GameObject;
using engine::PointerEventData;
using engine::Ref;
using engine::listview::ListView;
using engine::listview::ListViewItem;
using EngineBridge::UI::QuilUIEventListener;

ENGINE_REGISTER_TYPE(SuperNum::BackNumber, "SuperNum.BackNumber") { engine::RegisterDelegateType(type); }
ENGINE_REGISTER_TYPE(SuperNum::CallNumber, "SuperNum.CallNumber") { engine::RegisterDelegateType(type); }

// The strings are the registered names and are independent of the C++ ones, so renaming a member
// in code does not rename what the registry exposes.
ENGINE_REGISTER_TYPE(SuperNum, "SuperNum") {
    using S = SuperNum;
    type.Base<engine::Component>()
        .Field("listView", &S::listView)
        .Field("SuperSub", &S::SuperSub)
        .Field("SuperAdd", &S::SuperAdd)
        .Field("BackNum", &S::BackNum)
        .Field("isInit", &S::isInit)
        .Field("addoffest", &S::addoffest)
        .Field("m_limitmax", &S::m_limitmax)
        .Field("m_limitmin", &S::m_limitmin)
        .Field("Num", &S::Num)
        .Property("limitMax", &S::limitMax)
        .Property("limitMin", &S::limitMin)
        .Method("InitSuperNum", &S::InitSuperNum)
        .Method("RefreshLimitNum", &S::RefreshLimitNum)
        .Method("MovePanelToItemIndex", &S::MovePanelToItemIndex)
        .Method("ChangeValue", &S::ChangeValue)
        .Method("ResetNum", &S::ResetNum)
        .Method("OnLuaDeleteDelegate", &S::OnLuaDeleteDelegate);
}

namespace {

constexpr const char* kItemTemplate = "ItemNum";

// Callers compute in long long and narrow here: 2147483647 + 1 comes back as 2147483647 instead of
// overflowing.
int ClampToInt(long long v) {
    return static_cast<int>(std::clamp<long long>(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

// List indexes start at 0 whatever the lower limit is, so the count is the upper limit itself.
// Limits 3 and 10 give a count of 10; GetItem then fills 3 to 9 and returns null for 0 to 2.
int ItemCount(const SuperNum& s, int limitMax) {
    if (limitMax < 0) {
        engine::Debug::LogError(s.name() + ": SuperNum's limitMax " + std::to_string(limitMax) + " is negative; the list shows nothing");
        return 0;
    }
    return limitMax;
}

}  // namespace

// May be called again: the offset and callback are replaced each time, but after the first success
// only the limits and item count are refreshed.
void SuperNum::InitSuperNum(int limitMin, int limitMax, int offset, const BackNumber& callback) {
    addoffest = offset;
    BackNum = callback;
    // Built once and kept, because the Contains check here and the removal in OnDestroy must be
    // given the same delegate.
    if (!disposeHandler_) {
        Ref<SuperNum> self(this);
        disposeHandler_ = Delegate<void()>([self] {
            if (SuperNum* s = self.get()) s->OnLuaDeleteDelegate();
        });
    }
    if (!LuaManager::OnLuaEvnDispose().Contains(disposeHandler_)) LuaManager::AddLuaEvnDispose(disposeHandler_);
    if (isInit) {
        RefreshLimitNum(limitMin, limitMax);
        return;
    }
    // Stored before the list is initialised, since GetItem checks both limits when the list asks
    // for items.
    m_limitmin = limitMin;
    m_limitmax = limitMax;
    ListView* view = listView.get();
    if (!view) {
        engine::Debug::LogError(name() + ": SuperNum has no list view");
        return;
    }
    if (!view->scrollRect()) {
        engine::Debug::LogError(name() + ": SuperNum's list view has no scroll rect");
        return;
    }
    Ref<SuperNum> self(this);
    view->InitListView(ItemCount(*this, limitMax), ListView::ItemGetter([self](ListView* v, int index) -> ListViewItem* {
        SuperNum* s = self.get();
        return s ? s->GetItem(v, index) : nullptr;
    }));
    // Set only after the list is initialised, so a call that stopped at a missing view or scroll
    // rect can be repeated.
    isInit = true;
}

void SuperNum::RefreshLimitNum(int limitMin, int limitMax) {
    m_limitmin = limitMin;
    m_limitmax = limitMax;
    if (ListView* view = listView.get(); view && isInit) view->SetListItemCount(ItemCount(*this, limitMax), false);
}

// Writes index plus addoffest as plain digits: index 4 with offset 1 reads "5".
// OnSnapTargetChanged parses this text back, so a change of format here must be matched there.
ListViewItem* SuperNum::GetItem(ListView* view, int index) {
    if (!view || index < m_limitmin || index >= m_limitmax) return nullptr;
    ListViewItem* item = view->NewListViewItem(kItemTemplate);
    if (!item) return nullptr;
    item->IsInitHandlerCalled = true;
    engine::Transform* num = item->transform()->Find("num");
    auto* label = num ? num->gameObject()->GetComponent<engine::TextGraphic>() : nullptr;
    if (label)
        label->set_text(std::to_string(static_cast<long long>(index) + addoffest));
    else
        engine::Debug::LogError(name() + ": the item \"" + std::string(kItemTemplate) + "\" has no label \"num\"");
    return item;
}

void SuperNum::MoveTo(int index) {
    ListView* view = listView.get();
    if (view && view->scrollRect()) view->MovePanelToItemIndex(index, 0);
}

void SuperNum::Report(int value) {
    // Calls a copy, so a callback that clears or replaces BackNum doesn't destroy the delegate
    // that is still running.
    if (BackNumber call = BackNum) call(value);
}

void SuperNum::MovePanelToItemIndex(int index, float offset) {
    if (ListView* view = listView.get()) view->MovePanelToItemIndex(index, offset);
    Num = index;
}

// Leaves Num to the caller; AddNum and SubNum set it first. The report comes last, so the callback
// runs after the list was told to move.
void SuperNum::ChangeValue(int index) {
    if (ListView* view = listView.get()) view->RefreshAllShownItem();
    MoveTo(index);
    Report(index);
}

void SuperNum::OnSnapTargetChanged(ListView*, ListViewItem* item) {
    if (!item || item->IsDestroyed()) return;
    engine::Transform* num = item->transform()->Find("num");
    auto* label = num ? num->gameObject()->GetComponent<engine::TextGraphic>() : nullptr;
    if (!label) return;
    const std::string& text = label->text();
    long long value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars stops at the first character it can't use, so the end check is what rejects text
    // such as "12px". Num then keeps its previous value.
    if (ec != std::errc() || end != text.data() + text.size()) {
        engine::Debug::LogError(name() + ": the number label reads \"" + text + "\", not a number");
        return;
    }
    Num = ClampToInt(value - addoffest);
}

void SuperNum::OnSnapTargetFinished(ListView*, ListViewItem*) { Report(Num); }

void SuperNum::AddNum() {
    if (!HasRange()) return;
    // The upper limit is exclusive: with m_limitmax 10, Num 9 stays 9. ChangeValue still runs
    // then, so a click at the limit reports the same value again.
    Num = ClampToInt(std::min<long long>(static_cast<long long>(m_limitmax) - 1, static_cast<long long>(Num) + 1));
    ChangeValue(Num);
}

void SuperNum::SubNum() {
    if (!HasRange()) return;
    Num = ClampToInt(std::max<long long>(m_limitmin, static_cast<long long>(Num) - 1));
    ChangeValue(Num);
}

// Loops until stopped, waiting before each change. From Num 0 with limits 0 and 100, holding up
// gives 1, 3, 6, 10.
engine::Routine SuperNum::Stepping(bool up) {
    long long step = 0;
    const engine::WaitForSeconds tick(0.1f);
    while (true) {
        co_await tick;
        if (!HasRange()) continue;
        // The step keeps growing while held; past the range's width it cannot add anything more.
        const long long width = static_cast<long long>(m_limitmax) - m_limitmin;
        // The width is taken anew each tick because the limits may change during a hold.
        // std::clamp needs it to be non-negative.
        step = std::clamp(step + (up ? 1 : -1), -width, width);
        long long next = static_cast<long long>(Num) + step;
        next = up ? std::min<long long>(next, static_cast<long long>(m_limitmax) - 1) : std::max<long long>(next, m_limitmin);
        // At the limit nothing is redrawn or reported, but the loop stays alive and moves on if
        // the limits widen.
        if (next == Num) continue;
        Num = ClampToInt(next);
        if (ListView* view = listView.get()) view->RefreshAllShownItem();
        MoveTo(Num);
        Report(Num);
    }
}

void SuperNum::StartStepping(bool up) { StartCoroutine(Stepping(up)); }

// Ends every coroutine of this component, so one added for another purpose would stop too.
void SuperNum::StopStepping() { StopAllCoroutines(); }

void SuperNum::Wire(QuilUIEventListener* button, bool up, bool on) {
    if (!button) return;
    using Event = QuilUIEventListener::QuilUIEventListenerEvent;
    auto hook = [on](std::shared_ptr<Event>& e, const GestureListener& l) {
        if (!e) e = std::make_shared<Event>();
        // Removing before adding keeps a repeated hook from registering the listener twice, and
        // makes the same code serve for unhooking.
        e->RemoveListener(l);
        if (on) e->AddListener(l);
    };
    const int k = up ? 1 : 0;
    hook(button->m_onEventClick, click_[k]);
    hook(button->m_onEventLongPress, longPress_[k]);
    hook(button->m_onEventUp, stop_);
    hook(button->m_onEventOut, stop_);
    hook(button->m_onEventOver, stop_);
    if (on) button->LongPress = button->Up = button->Out = button->Over = true;
}

void SuperNum::Start() {
    if (wired_) return;
    wired_ = true;
    Ref<SuperNum> self(this);
    // The first callback is the finish, the second the target change. Both have the same type, so
    // swapping them would still compile.
    if (ListView* view = listView.get())
        view->BindOnSnap(ListView::SnapCallback([self](ListView* v, ListViewItem* i) {
                             if (SuperNum* s = self.get()) s->OnSnapTargetFinished(v, i);
                         }),
                         ListView::SnapCallback([self](ListView* v, ListViewItem* i) {
                             if (SuperNum* s = self.get()) s->OnSnapTargetChanged(v, i);
                         }));
    // Slot 1 is up and slot 0 is down, matching the index Wire computes. The slots and stop_ must
    // be filled before Wire passes them on.
    for (int k = 0; k < 2; ++k) {
        const bool up = k == 1;
        click_[k] = GestureListener([self, up](GameObject*, PointerEventData*) {
            if (SuperNum* s = self.get()) up ? s->AddNum() : s->SubNum();
        });
        longPress_[k] = GestureListener([self, up](GameObject*, PointerEventData*) {
            if (SuperNum* s = self.get()) s->StartStepping(up);
        });
    }
    stop_ = GestureListener([self](GameObject*, PointerEventData*) {
        if (SuperNum* s = self.get()) s->StopStepping();
    });
    Wire(SuperSub.get(), false, true);
    Wire(SuperAdd.get(), true, true);
}

void SuperNum::OnDestroy() {
    OnLuaDeleteDelegate();
    if (disposeHandler_) LuaManager::RemoveLuaEvnDispose(disposeHandler_);
    // Without Start the listeners were never built, so there is nothing to unhook. The snap
    // callbacks stay bound, but their Ref check turns them into no-ops once this component is
    // gone.
    if (wired_) {
        Wire(SuperSub.get(), false, false);
        Wire(SuperAdd.get(), true, false);
    }
}
