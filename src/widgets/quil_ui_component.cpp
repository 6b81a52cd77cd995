/*
 * Runs the set-up from Start and redraws a dirty component once per Update, just before that
 * frame's OnUpdate.
 */
#include "widgets/quil_ui_component.h"

#include "engine/type_registry.h"

namespace EngineBridge::UI {

ENGINE_REGISTER_TYPE(QuilUIComponent, "EngineBridge.UI.QuilUIComponent") { type.Base<UIBehaviour>(); }

void QuilUIComponent::Awake() {
    UIBehaviour::Awake();
    OnAwake();
}

void QuilUIComponent::Start() {
    UIBehaviour::Start();
    _checkInit();
}

bool QuilUIComponent::Initialization() {
    _isDirty = true;
    return true;
}

void QuilUIComponent::_checkInit() {
    // A false result leaves the flag down, so a later call tries again.
    if (!_isInit) _isInit = Initialization();
}

void QuilUIComponent::Update() {
    if (_isDirty) {
        DrawUI();
        _isDirty = false;
    }
    OnUpdate();
}

}  // namespace EngineBridge::UI
