// The base of the UI framework's own components: a one-time set-up at first start and a redraw of
// a dirty component once per frame, so data can change many times in a frame and the view is
// rebuilt once, at the next frame step.
#pragma once

#include "engine/ui/ui_behaviour.h"

namespace EngineBridge::UI {

using engine::UIBehaviour;

class QuilUIComponent : public UIBehaviour {
public:
    QuilUIComponent() = default;

    void Awake() override;
    void Start() final;

protected:
    virtual void DrawUI() {}
    virtual void OnAwake() {}
    // The result becomes `_isInit`; the base marks the component dirty.
    virtual bool Initialization();
    virtual void OnUpdate() {}

    void _checkInit();

    bool _isDirty = false;
    bool _isInit = false;

private:
    void Update() final;
};

}  // namespace EngineBridge::UI
