// The platform packages the boot starts (analytics, debugger window, log console), as recorders: each
// keeps what it is given so the player and tests can see it.
#pragma once

#include <string>

#include "engine/component.h"

namespace engine {

// The analytics SDK: started once with an application id and a collection endpoint.
class AnalyticsSdk : public Component {
public:
    static constexpr const char* kObjectName = "AnalyticsSDK";
    void StartSdk(const std::string& appId, const std::string& endpoint);
    bool started() const { return started_; }
    const std::string& appId() const { return appId_; }
    const std::string& endpoint() const { return endpoint_; }

private:
    bool started_ = false;
    std::string appId_, endpoint_;
};

// The in-game debugger window of development builds.
class DebuggerWindow : public Component {};

}  // namespace engine
