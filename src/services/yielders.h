// Shared wait objects for routines, so frequent waits do not allocate. Main thread only.
#pragma once

#include <cstddef>
#include <memory>

#include "engine/routine.h"

class Yielders {
public:
    // False: every getter hands out a new object and the seconds cache is neither read nor filled.
    static inline bool Enabled = true;

    static std::shared_ptr<engine::WaitForEndOfFrame> EndOfFrame();
    static std::shared_ptr<engine::WaitForFixedUpdate> FixedStep();
    // The cached wait whose duration is within 0.00001 s of `seconds` (the most recently cached
    // match first), else a new one that is cached. The cache has no limit.
    static std::shared_ptr<engine::WaitForSeconds> GetWaitForSeconds(float seconds);
    static void ClearWaitForSeconds();
    static std::size_t CachedWaitForSecondsCount();
};
