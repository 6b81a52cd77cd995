// The sample game's UI pieces: a plain panel graphic for its widgets, and the component that hands
// the gestures its button hears to the Lua function the game installs.
#pragma once

#include <string>

#include "engine/delegate.h"
#include "engine/game_object.h"
#include "engine/ui/events/event_data.h"
#include "engine/ui/graphic.h"

namespace Sample {

// One quad over its rectangle in its colour; a raycast target by default.
class SamplePanel : public engine::MaskableGraphic {};

class SampleGestureLog : public engine::Component {
public:
    // Set by the game's Lua: (gesture, name of the object it began on).
    static inline Delegate<void(std::string, std::string)> luaGesture;

    void Clicked(engine::GameObject* go, engine::PointerEventData* data);
    void LongPressed(engine::GameObject* go, engine::PointerEventData* data);

private:
    static void Tell(const char* gesture, engine::GameObject* go);
};

}  // namespace Sample
