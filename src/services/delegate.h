#include "engine/delegate.h"  // IWYU pragma: export
