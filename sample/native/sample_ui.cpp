/*
 * Registers the sample's two UI types and forwards gestures to Lua: both handlers go through Tell,
 * which calls one static hook shared by all instances.
 */
#include "sample_ui.h"

#include <exception>

#include "engine/log.h"
#include "engine/type_registry.h"

namespace Sample {

ENGINE_REGISTER_TYPE(SamplePanel, "Sample.SamplePanel") { type.Base<engine::MaskableGraphic>(); }

ENGINE_REGISTER_TYPE(SampleGestureLog, "Sample.SampleGestureLog") {
    type.Base<engine::Component>()
        .StaticField("luaGesture", &SampleGestureLog::luaGesture)
        .Method("Clicked", &SampleGestureLog::Clicked)
        .Method("LongPressed", &SampleGestureLog::LongPressed);
}

void SampleGestureLog::Clicked(engine::GameObject* go, engine::PointerEventData*) { Tell("clicked", go); }
void SampleGestureLog::LongPressed(engine::GameObject* go, engine::PointerEventData*) { Tell("long press", go); }

void SampleGestureLog::Tell(const char* gesture, engine::GameObject* go) {
    if (!luaGesture) return;
    // A failing script must not end the gesture that called it.
    try {
        // Called through a copy, so a script may replace or clear luaGesture while it runs. A null
        // object is reported as an empty name.
        auto hook = luaGesture;
        hook(gesture, go ? go->name() : std::string());
    } catch (const std::exception& e) {
        engine::Debug::LogException(e);
    }
}

}  // namespace Sample
