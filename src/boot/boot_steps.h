// The start-up steps the boot sequence runs whose code lives in the libraries above boot. Each such
// library installs its step from a static initialiser; a step a boot needs that no linked library
// installed is a boot failure, never skipped in silence.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "services/callback.h"

namespace engine {
class Transform;
}

namespace boot {
struct BootSteps {
    // Starts the developer console (every mode but release); installed by the developer tools.
    std::function<void()> startDeveloperConsole;
    // Makes the animation stepper under the boot object; installed by the battle presentation.
    std::function<void(engine::Transform* bootObject)> createAnimationStepper;
    // Joins a GUI callback to the test root's developer GUI chain (in the editor); installed by the
    // developer tools.
    std::function<void(const services::ApplicationVoidCallback&)> appendDeveloperGUI;

    static BootSteps& Installed();

    // What a boot needs and lacks, one line per step naming the library that installs it.
    static std::vector<std::string> Missing(bool developerConsole, bool developerGUI);
    // The line Missing gives for one step.
    static std::string MissingText(const char* step, const char* library);
};
}  // namespace boot
