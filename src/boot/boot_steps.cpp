/*
 * Holds the one shared set of start-up steps and words the complaint for those a boot needs but
 * lacks.
 */
#include "boot/boot_steps.h"

boot::BootSteps& boot::BootSteps::Installed() {
    // Built on the first call, so a static initialiser in another source file can install its step
    // whatever order the initialisers run in.
    static boot::BootSteps steps;
    return steps;
}

std::string boot::BootSteps::MissingText(const char* step, const char* library) {
    return std::string("the start-up step \"") + step + "\" is not installed (it comes with " + library +
           ", which this program does not link)";
}

std::vector<std::string> boot::BootSteps::Missing(bool developerConsole, bool developerGUI) {
    const boot::BootSteps& s = Installed();
    std::vector<std::string> missing;
    if (developerConsole && !s.startDeveloperConsole) missing.push_back(MissingText("developer console", "host_devtools"));
    if (!s.createAnimationStepper) missing.push_back(MissingText("animation stepper", "host_battle"));
    if (developerGUI && !s.appendDeveloperGUI) missing.push_back(MissingText("developer GUI", "host_devtools"));
    return missing;
}
