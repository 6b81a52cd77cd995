// The ui wing reaching tween and input, which the rooms table allows: it builds.
#include "engine/input/input.h"
#include "engine/tween/tween.h"
#include "engine/ui/graphic.h"

int RoomProbeUiIncludesTween() { return sizeof(engine::Graphic) > 0 ? 1 : 0; }
