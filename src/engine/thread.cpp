/*
 * Holds one thread id, initially that of the thread running static initialisation, until
 * SetMainThread replaces it.
 */
#include "engine/thread.h"

#include <atomic>
#include <thread>

namespace engine {

namespace {
std::atomic<std::thread::id> g_main{std::this_thread::get_id()};
}

bool IsMainThread() { return std::this_thread::get_id() == g_main.load(); }
void SetMainThread() { g_main = std::this_thread::get_id(); }

}  // namespace engine
