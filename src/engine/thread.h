// Which thread is the engine's main thread (the one that created the running player, or the first caller).
#pragma once

namespace engine {

bool IsMainThread();
// Makes the calling thread the main thread (the player does this when it is created).
void SetMainThread();

}  // namespace engine
