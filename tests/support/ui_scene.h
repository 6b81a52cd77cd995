// A screen-space UI scene for tests: an 800 x 600 screen, an event system with the standalone input
// module, an overlay canvas with a graphic raycaster, rectangles on it, and one finger fed to the
// input frame by frame at a fixed step.
#pragma once

#include <string>

#include "engine/game_object.h"
#include "engine/input/input.h"
#include "engine/platform/application.h"
#include "engine/player.h"
#include "engine/ui/canvas.h"
#include "engine/ui/events/event_system.h"
#include "engine/ui/events/input_module.h"
#include "engine/ui/graphic.h"
#include "engine/ui/graphic_raycaster.h"
#include "engine/ui/rect_transform.h"

namespace testui {

// One quad over its rectangle; a raycast target.
class Panel : public engine::MaskableGraphic {};

struct UiScene {
    engine::Player player;
    engine::EventSystem* system = nullptr;
    engine::Canvas* canvas = nullptr;
    engine::RectTransform* root = nullptr;
    engine::Vector2 last;
    bool down = false;
    double dt = 1.0 / 30;

    UiScene() {
        engine::Application::settings().screenWidth = 800;
        engine::Application::settings().screenHeight = 600;
        engine::GameObject* es = engine::GameObject::Create("EventSystem");
        system = es->AddComponent<engine::EventSystem>();
        es->AddComponent<engine::StandaloneInputModule>();
        engine::GameObject* c = engine::GameObject::Create<engine::RectTransform>("Canvas");
        canvas = c->AddComponent<engine::Canvas>();
        c->AddComponent<engine::GraphicRaycaster>();
        root = static_cast<engine::RectTransform*>(c->transform());
        player.Step(dt);
    }
    ~UiScene() {
        engine::Input::Reset();
        engine::Application::Reset();
    }

    // A rectangle of `size` at `pos` from its parent's centre (the canvas by default).
    engine::RectTransform* Rect(const std::string& name, engine::Vector2 size, engine::Vector2 pos = {},
                                engine::Transform* parent = nullptr) {
        engine::GameObject* go = engine::GameObject::Create<engine::RectTransform>(name);
        auto* rt = static_cast<engine::RectTransform*>(go->transform());
        rt->SetParent(parent ? parent : root, false);
        rt->set_sizeDelta(size);
        rt->set_anchoredPosition(pos);
        return rt;
    }

    // One frame with the finger at `pos` in `phase` (screen pixels, y up).
    void Finger(engine::Vector2 pos, engine::TouchPhase phase) {
        engine::Touch t;
        t.position = pos;
        t.deltaPosition = down ? pos - last : engine::Vector2{};
        t.phase = phase;
        engine::Input::Feed().touches = {t};
        player.Step(dt);
        engine::Input::Feed().touches.clear();
        last = pos;
        down = phase != engine::TouchPhase::Ended && phase != engine::TouchPhase::Canceled;
    }
    void Press(engine::Vector2 pos) { Finger(pos, engine::TouchPhase::Began); }
    void Hold(engine::Vector2 pos) { Finger(pos, pos == last ? engine::TouchPhase::Stationary : engine::TouchPhase::Moved); }
    void Release(engine::Vector2 pos) { Finger(pos, engine::TouchPhase::Ended); }
    // Frames without a finger.
    void Idle(int frames = 1) {
        for (int i = 0; i < frames; ++i) player.Step(dt);
    }
};

}  // namespace testui
