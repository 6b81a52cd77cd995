// Engine objects made by the host for scripts, which hold objects only by handle: each is kept alive
// until it is destroyed, as every engine object lives until destroyed. Main thread only.
#pragma once

#include <memory>

#include "engine/object.h"

void KeepUntilDestroyed(std::shared_ptr<engine::Object> object);
