/*
 * Runs the screen transition from animation events and scripts' callbacks, and drives the loading
 * window's slider and labels. BindEvent starts the animation and stores the callbacks; the
 * animation then calls back by name through OnAnimationEvent. ChangeUIEvent runs the load callback
 * and starts WaitForIdle, which ends in Continue, and FinishEvent runs the last callback. The
 * callbacks are dropped when the Lua environment is disposed or the component is destroyed.
 */
#include "widgets/change_ui.h"

#include <cmath>
#include <memory>
#include <sstream>

#include "boot/lua_load_manager.h"
#include "boot/lua_manager.h"
#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/type_registry.h"

using namespace engine;

ENGINE_REGISTER_TYPE(ChangeUI::ChangeDelegate, "ChangeUI.ChangeDelegate") { RegisterDelegateType(type); }

// Two registered names differ only in their first letter: finishEvent is the stored callback,
// FinishEvent the method that runs it.
ENGINE_REGISTER_TYPE(ChangeUI, "ChangeUI") {
    type.Base<Component>()
        .Field("animator", &ChangeUI::animator)
        .Field("loadEvent", &ChangeUI::loadEvent)
        .Field("finishEvent", &ChangeUI::finishEvent)
        .Method("BindEvent", &ChangeUI::BindEvent)
        .Method("ChangeUIEvent", &ChangeUI::ChangeUIEvent)
        .Method("FinishEvent", &ChangeUI::FinishEvent)
        .Method("Continue", &ChangeUI::Continue)
        .Method("OnLuaDeleteDelegate", &ChangeUI::OnLuaDeleteDelegate);
}

void ChangeUI::Awake() { animator = Ref<Animator>(GetComponent<Animator>()); }

Animator* ChangeUI::Anim(const char* step) {
    // The step is named only for the error message. Callers skip the animator call on null and
    // carry on, so BindEvent still stores its callbacks.
    Animator* a = animator.get();
    if (!a) Debug::LogError(std::string("ChangeUI '") + name() + "' has no Animator: " + step + " skipped");
    return a;
}

void ChangeUI::BindEvent(const ChangeDelegate& callBack, const ChangeDelegate& finishCallback) {
    if (Animator* a = Anim("the transition animation")) a->Play(kStateName);
    loadEvent = callBack;
    finishEvent = finishCallback;
    // Created once and kept, so that Contains and RemoveLuaEvnDispose are given the same delegate
    // that was added. It holds a handle, not this, and does nothing once the component is gone.
    if (!disposeHandler_) {
        Ref<ChangeUI> self(this);
        disposeHandler_ = Delegate<void()>([self] {
            if (ChangeUI* c = self.get()) c->OnLuaDeleteDelegate();
        });
    }
    // A teardown empties the event, so a transition bound again under a new VM subscribes again.
    if (!LuaManager::OnLuaEvnDispose().Contains(disposeHandler_)) LuaManager::AddLuaEvnDispose(disposeHandler_);
}

void ChangeUI::ChangeUIEvent() {
    auto keep = shared_from_this();  // the scripts' callback may destroy the transition
    // Called through a copy, because the callback may rebind or clear loadEvent while it is
    // running.
    if (ChangeDelegate call = loadEvent) call();
    if (!IsDestroyed() && isActiveAndEnabled()) StartCoroutine(WaitForIdle());
}

void ChangeUI::FinishEvent() {
    // Copied for the same reason as in ChangeUIEvent. Nothing of this object is used after the
    // call.
    if (ChangeDelegate call = finishEvent) call();
}

void ChangeUI::Continue() {
    if (Animator* a = Anim("Continue")) a->SetBool(kContinueParameter, true);
}

void ChangeUI::OnLuaDeleteDelegate() {
    // Emptied callbacks are skipped by the two event methods, so an animation still playing calls
    // no function of the disposed environment.
    loadEvent = nullptr;
    finishEvent = nullptr;
}

void ChangeUI::OnDestroy() {
    OnLuaDeleteDelegate();
    // The handler exists only if BindEvent has run.
    if (disposeHandler_) LuaManager::RemoveLuaEvnDispose(disposeHandler_);
}

// True tells the caller that the event was handled here; other names return false.
bool ChangeUI::OnAnimationEvent(const std::string& functionName, const AnimationEvent&) {
    if (functionName == "ChangeUIEvent") {
        ChangeUIEvent();
        return true;
    }
    if (functionName == "FinishEvent") {
        FinishEvent();
        return true;
    }
    if (functionName == "Continue") {
        Continue();
        return true;
    }
    return false;
}

// Waits as long as requests are pending, without a limit, as the transition covers their loading.
Routine ChangeUI::WaitForIdle() {
    static const auto fixedStep = std::make_shared<WaitForFixedUpdate>();
    static const auto settle = std::make_shared<WaitForSeconds>(0.3f);
    // Even with nothing pending, Continue comes no sooner than one fixed step and 0.3 s after the
    // load callback.
    co_await fixedStep;
    while (LuaLoadManager::GetResourceRequestCount() != 0) co_await fixedStep;
    co_await settle;
    Continue();
}

// ----- ProgressLoginWindow

ENGINE_REGISTER_TYPE(ProgressLoginWindow, "ProgressLoginWindow") {
    using P = ProgressLoginWindow;
    type.Base<Component>()
        .Field("bg", &P::bg)
        .Field("progress_slider", &P::progress_slider)
        .Field("progress_txt", &P::progress_txt)
        .Field("text", &P::text)
        .Method("SetProgressTxt", &P::SetProgressTxt)
        .Method("SetProgressValue", &P::SetProgressValue)
        .Method("SetBG", &P::SetBG)
        .Method("Del", &P::Del);
}

void ProgressLoginWindow::Awake() {
    if (GameObject* go = gameObject()) DontDestroyOnLoad(go);
}

// Writes to the label called text; progress_txt belongs to SetProgressValue.
void ProgressLoginWindow::SetProgressTxt(const std::string& txt) {
    if (TextMeshProUGUI* t = text.get()) t->set_text(txt);
}

namespace {
// The default text form of a float: the shortest that reads back the same.
std::string FloatText(float v) {
    std::ostringstream out;
    // Seven significant digits without trailing zeros: 0.25 gives "0.25" and a third gives
    // "0.3333333".
    out.precision(7);
    out << v;
    return out.str();
}
}  // namespace

void ProgressLoginWindow::SetProgressValue(float progress) {
    // Returns before either widget is touched, so both keep their last value. Otherwise each is
    // updated on its own, and one may be missing.
    if (std::isnan(progress)) return Debug::LogError("ProgressLoginWindow: a NaN progress is refused");
    if (Slider* s = progress_slider.get()) s->set_value(progress);
    if (TextMeshProUGUI* t = progress_txt.get()) t->set_text(FloatText(progress));
}

void ProgressLoginWindow::Del() {
    if (GameObject* go = gameObject()) Object::Destroy(go);
}

ENGINE_REGISTER_TYPE(WindowAniSwitch, "WindowAniSwitch") {
    type.Base<Component>().Field("OpenAni", &WindowAniSwitch::OpenAni).Field("CloseAni", &WindowAniSwitch::CloseAni);
}
