// Gestures from the frame's input, through the event system, the canvas raycaster and a widget.
#include <gtest/gtest.h>

#include <string>
#include <vector>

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
#include "widgets/quil_ui_event_listener.h"

using namespace engine;
using EngineBridge::UI::QuilUIEventListener;

namespace {

struct Panel : MaskableGraphic {};

struct GestureInputTest : ::testing::Test {
    GestureInputTest() {
        Input::Reset();
        Application::settings().screenWidth = 800;
        Application::settings().screenHeight = 600;
        GameObject* es = GameObject::Create("EventSystem");
        es->AddComponent<EventSystem>();
        es->AddComponent<StandaloneInputModule>();
        GameObject* canvas = GameObject::Create<RectTransform>("Canvas");
        canvas->AddComponent<Canvas>();
        canvas->AddComponent<GraphicRaycaster>();
        GameObject* button = GameObject::Create<RectTransform>("Button");
        auto* rt = static_cast<RectTransform*>(button->transform());
        rt->SetParent(canvas->transform(), false);
        rt->set_sizeDelta({100, 100});  // centred: 350..450 x 250..350
        button->AddComponent<Panel>();
        listener = button->AddComponent<QuilUIEventListener>();
        listener->LongPress = true;
        listener->onEventClick()->AddListener(
            [this](GameObject* go, PointerEventData*) { heard.push_back("clicked " + go->name()); });
        listener->onEventLongPress()->AddListener(
            [this](GameObject* go, PointerEventData*) { heard.push_back("long press " + go->name()); });
        player.Step(0.02);
    }
    ~GestureInputTest() override {
        Input::Reset();
        Application::Reset();
    }
    void Finger(Vector2 at, TouchPhase phase, int frames = 1) {
        for (int i = 0; i < frames; ++i) {
            Touch t;
            t.position = at;
            t.phase = phase;
            Input::Feed().touches = {t};
            player.Step(0.02);
        }
    }
    void Lift() {
        Input::Feed().touches.clear();
        player.Step(0.02);
    }

    Player player;
    QuilUIEventListener* listener = nullptr;
    std::vector<std::string> heard;
};

}  // namespace

TEST_F(GestureInputTest, ATapClicksAndAHeldTouchLongPresses) {
    Finger({400, 300}, TouchPhase::Began);
    Finger({400, 300}, TouchPhase::Stationary, 3);
    Finger({405, 300}, TouchPhase::Ended);
    Lift();
    EXPECT_EQ(heard, (std::vector<std::string>{"clicked Button"}));

    heard.clear();
    Finger({420, 310}, TouchPhase::Began);
    Finger({420, 310}, TouchPhase::Stationary, 14);
    Finger({420, 310}, TouchPhase::Ended);
    Lift();
    // The event system drops its record at each release; the next press makes a new one.
    Finger({420, 310}, TouchPhase::Began);
    Finger({420, 310}, TouchPhase::Ended);
    Lift();
    Finger({100, 100}, TouchPhase::Began);  // beside the button: nothing
    Finger({100, 100}, TouchPhase::Ended);
    Lift();
    EXPECT_EQ(heard, (std::vector<std::string>{"long press Button", "clicked Button"}));
}
