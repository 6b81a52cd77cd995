// Components of developer scenes: the test root registers the debug-window events with the Lua
// relay, makes the debug panel follow the boot component's showDebug switch and runs its own GUI
// chain; the circle-gesture detector asks Lua to show the debug window when a circle is drawn.
#pragma once

#include <string>
#include <vector>

#include "services/callback.h"
#include "services/component_singleton.h"
#include "engine/math.h"

namespace engine {
class CanvasGroup;
}

class TestRoot : public services::ComponentSingleton<TestRoot> {
public:
    bool m_OpenOnGUI = false;
    bool isrunInBackground = false;
    // The in-game log console's manager; host code does not use it.
    engine::Ref<engine::Component> DebugLogManager;
    bool show_debug = false;
    // The debug panel's canvas group: its alpha and ray blocking follow GameRoot.showDebug.
    engine::Ref<engine::CanvasGroup> canvasGroup;
    std::string guide_Key;
    static inline services::ApplicationVoidCallback s_OnApplicationOnGUI;

    void Start() override;
    void Update() override;
    void OnGUI() override;
    void OnApplicationFocus(bool) override {}

    void ShowDebugWindow();
    void StartGuide();
};

class TestDebug : public services::ComponentSingleton<TestDebug> {
public:
    bool show = false;
    int numOfCircleToShow = 1;
    std::vector<engine::Vector2> gestureDetector;  // the gesture's trail
    engine::Vector2 gestureSum;
    float gestureLength = 0;
    int gestureCount = 0;  // circles recognised in a row

    void Update() override;
    void doShow();
    bool isGestureDone();

private:
    void AddPoint(engine::Vector2 p);
};
