/*
 * Registers both component types by name and keeps the analytics start arguments without
 * contacting anything; a second start replaces the first one's values.
 */
#include "engine/platform/platform_standins.h"

#include "engine/type_registry.h"

namespace engine {

ENGINE_REGISTER_TYPE(AnalyticsSdk, "AnalyticsSdk") { type.Base<Component>(); }
ENGINE_REGISTER_TYPE(DebuggerWindow, "DebuggerWindow") { type.Base<Component>(); }

void AnalyticsSdk::StartSdk(const std::string& appId, const std::string& endpoint) {
    started_ = true;
    appId_ = appId;
    endpoint_ = endpoint;
}

}  // namespace engine
