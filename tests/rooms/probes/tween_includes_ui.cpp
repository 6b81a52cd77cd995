// A tween wing file that reaches into the ui wing, which the rooms table forbids: it must not build
// and the include check must refuse it.
#include "engine/tween/tween.h"
#include "engine/ui/graphic.h"

int RoomProbeTweenIncludesUi() { return sizeof(engine::Graphic) > 0 ? 1 : 0; }
