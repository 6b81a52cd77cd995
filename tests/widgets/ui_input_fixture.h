// A scene with an event system, a canvas with a raycaster and one 100 x 100 panel in the middle of
// an 800 x 600 screen, driven by fed input frame by frame.
#pragma once

#include <gtest/gtest.h>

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
#include "widgets/ui_help.h"

namespace uiinput {

// A graphic with nothing added; it gives the raycaster something to hit.
struct Panel : engine::MaskableGraphic {};

// The player member is constructed before the constructor body runs, and the destructor body runs
// before it is destroyed. Objects made here therefore have a running player around them.
struct UIInputTest : ::testing::Test {
    UIInputTest() {
        // Input, application settings and the helper's caches are static. They are reset on both
        // sides of a test so that nothing carries over, and the screen size is set before the
        // canvas is built.
        engine::Input::Reset();
        engine::Application::settings().screenWidth = 800;
        engine::Application::settings().screenHeight = 600;
        UIHelp::ResetCaches();
        engine::GameObject* es = engine::GameObject::Create("EventSystem");
        es->AddComponent<engine::EventSystem>();
        es->AddComponent<engine::StandaloneInputModule>();
        canvas = engine::GameObject::Create<engine::RectTransform>("Canvas");
        canvas->AddComponent<engine::Canvas>();
        canvas->AddComponent<engine::GraphicRaycaster>();
        panel = MakeRect("Panel", canvas->transform(), {100, 100})->gameObject();  // 350..450 x 250..350
        panel->AddComponent<Panel>();
        // One frame lets the new components start before the test feeds any input.
        player.Step(0.02);
    }
    ~UIInputTest() override {
        engine::Input::Reset();
        engine::Application::Reset();
        UIHelp::ResetCaches();
    }
    // Create<RectTransform> gives the object a rectangle transform, which makes the static cast
    // valid. Passing false keeps the local placement, so the new rectangle sits centred in its
    // parent.
    static engine::RectTransform* MakeRect(const std::string& name, engine::Transform* parent, engine::Vector2 size) {
        auto* rt = static_cast<engine::RectTransform*>(engine::GameObject::Create<engine::RectTransform>(name)->transform());
        rt->SetParent(parent, false);
        rt->set_sizeDelta(size);
        return rt;
    }
    void Touches(std::vector<engine::Touch> touches, int frames = 1) {
        for (int i = 0; i < frames; ++i) {
            // The list is fed again before each step, so over several frames a touch repeats the
            // same phase in each of them.
            engine::Input::Feed().touches = touches;
            player.Step(0.02);
        }
    }
    void Finger(engine::Vector2 at, engine::TouchPhase phase, int frames = 1, int id = 0) {
        engine::Touch t;
        t.fingerId = id;
        t.position = at;
        t.phase = phase;
        Touches({t}, frames);
    }
    // Feeds a frame without touches. It does not send an Ended phase; use Finger for that.
    void Lift() { Touches({}); }

    engine::Player player;
    engine::GameObject* canvas = nullptr;
    engine::GameObject* panel = nullptr;
};

}  // namespace uiinput
