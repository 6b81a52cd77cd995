// The headless player: boots an app folder's boot scene and steps frames, printing every console
// entry as "[Level] text".
//
//   gamehost [--frames N] [--dt SECONDS] [--persistent DIR] [--config FILE] [--platform NAME]
//            [--pointer SCRIPT] [--capture FRAME:FILE.png]... APP_DIR

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <mutex>
#include <string>
#include <vector>

#include "engine/platform/application.h"
#include "engine/log.h"
#include "engine/reflection/object_template.h"
#include "engine/player.h"
#include "engine/type_registry.h"
#include "engine/ui/screen_renderer.h"
#include "boot/game_root.h"
#include "pointer_script.h"

namespace fs = std::filesystem;

namespace {

// Set by the signal handler and read by keepRunning between frames, so an interrupt lets the
// current step finish and the normal Quit path still runs.
std::atomic<bool> g_stop{false};

// Only stores the flag, because printing, locking or shutting the player down is not allowed
// inside a signal handler.
void OnSignal(int) { g_stop = true; }

// Returns 2 so that callers can write "return Usage(...)"; failures in settings, type names or the
// boot scene end with 1 instead.
int Usage(const char* why) {
    std::cerr << "gamehost: " << why << "\n"
              << "usage: gamehost [--frames N] [--dt SECONDS] [--persistent DIR] [--config FILE] [--platform NAME] "
                 "[--pointer FRAME:down|move|up:X,Y;...] [--capture FRAME:FILE.png]... APP_DIR\n";
    return 2;
}

// A settings file that cannot be used ends the player before anything starts.
int BadSettings(const std::string& file, const std::string& why) {
    std::cerr << "gamehost: " << file << ": " << why << "\n";
    return 1;
}

// Keeps each console entry on one output line: a line break becomes the two characters \n and a
// carriage return is dropped, so "a\r\nb" prints as a\nb.
std::string OneLine(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (c == '\n')
            out += "\\n";
        else if (c != '\r')
            out += c;
    }
    return out;
}

// The most frames and the longest frame time the player takes.
constexpr long kMaxFrames = 1'000'000'000;
// The --dt usage message spells this limit out as 3600, so the two have to change together.
constexpr double kMaxDt = 3600;

// A whole decimal number from 0 to kMaxFrames, nothing else.
bool ParseFrames(const char* text, long& out) {
    // Without this check the loop would not run and an empty argument would pass as 0.
    if (!*text) return false;
    long value = 0;
    for (const char* c = text; *c; ++c) {
        if (*c < '0' || *c > '9') return false;
        value = value * 10 + (*c - '0');
        // Checked after every digit, so a long digit string is refused early. The value is at most
        // 1,000,000,000 before a multiplication, which keeps the largest intermediate at
        // 10,000,000,009, well within a 64-bit long.
        if (value > kMaxFrames) return false;
    }
    out = value;
    return true;
}

// A finite time above 0 and at most kMaxDt seconds, written as a whole decimal text.
bool ParseDt(const char* text, double& out) {
    // strtod skips leading white space and leaves end at the start of an empty text, where *end is
    // 0, so the check on *end below would catch neither case.
    if (!*text || std::isspace(static_cast<unsigned char>(*text))) return false;
    char* end = nullptr;
    // strtod sets errno on a range error but does not clear it on success, so an old value would
    // look like a failure.
    errno = 0;
    double value = std::strtod(text, &end);
    // "0.016" passes. "0.5s" stops at the s, "1e999" reports ERANGE, "inf" and "nan" parse but are
    // not finite, and "0" or "-1" fail the comparison.
    if (*end || errno == ERANGE || !std::isfinite(value) || !(value > 0) || value > kMaxDt) return false;
    out = value;
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    // A negative count means no limit, which keeps it apart from --frames 0, where the scene loads
    // but no step runs.
    long frames = -1;
    // Stays negative unless --dt is given, which selects the real-time loop further down.
    double dt = -1;
    std::string persistent, config, platform, appDir;
    const char* pointer = nullptr;
    std::vector<engine::CaptureRequest> captures;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // Takes the following argument and moves i past it, or gives nullptr at the end of the
        // list. A following option is taken as the value too: "--config --frames" names a file
        // called --frames.
        auto next = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
        const char* v = nullptr;
        if (a == "--frames") {
            if (!(v = next())) return Usage("--frames needs a number");
            if (!ParseFrames(v, frames))
                return Usage(("--frames " + std::string(v) + ": a whole number from 0 to " + std::to_string(kMaxFrames) + " is needed").c_str());
        } else if (a == "--dt") {
            if (!(v = next())) return Usage("--dt needs seconds");
            if (!ParseDt(v, dt))
                return Usage(("--dt " + std::string(v) + ": a finite number of seconds above 0 and at most 3600 is needed").c_str());
        } else if (a == "--persistent") {
            if (!(v = next())) return Usage("--persistent needs a folder");
            persistent = v;
        } else if (a == "--config") {
            if (!(v = next())) return Usage("--config needs a file");
            config = v;
        } else if (a == "--pointer") {
            if (!(pointer = next())) return Usage("--pointer needs a script");
        } else if (a == "--platform") {
            if (!(v = next())) return Usage("--platform needs a name");
            platform = v;
        } else if (a == "--capture") {
            if (!(v = next())) return Usage("--capture needs FRAME:FILE.png");
            engine::CaptureRequest request;
            std::string why;
            if (!engine::ParseCaptureRequest(v, request, why)) return Usage(("--capture " + std::string(v) + ": " + why).c_str());
            captures.push_back(std::move(request));
        } else if (!a.empty() && a[0] == '-') {
            return Usage(("unknown option " + a).c_str());
        } else if (appDir.empty()) {
            appDir = a;
        } else {
            return Usage("only one APP_DIR");
        }
    }
    if (appDir.empty()) return Usage("APP_DIR is missing");
    PointerScript pointerScript;
    if (pointer) {
        std::string why;
        // Parsed after the whole command line because the frame limit passed in depends on
        // --frames, which may come after --pointer.
        if (!pointerScript.Parse(pointer, frames >= 0 ? frames : 10000000, why)) return Usage(("--pointer: " + why).c_str());
    }
    std::error_code ec;
    fs::path app = fs::absolute(appDir, ec);
    if (!fs::is_directory(app, ec)) return Usage(("no such folder " + appDir).c_str());

    // Every console entry, one line each.
    std::mutex outMutex;
    // Added before the settings files are read, so entries logged from here on are printed. The
    // lock keeps entries from different threads from mixing within a line.
    engine::Debug::AddSink([&](const engine::LogEntry& e) {
        std::lock_guard lock(outMutex);
        std::cout << "[" << engine::LogTypeName(e.type) << "] " << OneLine(e.message) << "\n" << std::flush;
    });

    // The order below sets the precedence: defaults from the app folder, then player.json, then
    // the --config file, then --persistent and --platform. A later step overrides an earlier one.
    auto& s = engine::Application::settings();
    s.dataPath = app.string();
    s.streamingAssetsPath = (app / "assets").string();
    s.temporaryCachePath = (fs::temp_directory_path() / "gamehost-cache").string();
    s.persistentDataPath = (app / "persistent").string();
    std::string error;
    const std::string playerJson = (app / "player.json").string();
    // A missing player.json is fine and leaves the defaults; one that exists but does not load
    // ends the run.
    if (fs::exists(playerJson, ec) && !engine::Application::LoadConfigFile(playerJson, &error))
        return BadSettings(playerJson, error);
    if (!config.empty() && !engine::Application::LoadConfigFile(config, &error)) return BadSettings(config, error);
    if (!persistent.empty()) s.persistentDataPath = fs::absolute(persistent, ec).string();
    if (!platform.empty() && !engine::ParsePlatform(platform, s.platform))
        return Usage(("unknown platform " + platform).c_str());
    // Done only now because the files and --persistent may have changed the paths.
    fs::create_directories(s.persistentDataPath, ec);
    fs::create_directories(s.temporaryCachePath, ec);

    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);

    if (!engine::TypeRegistry::Get().CheckNames()) {
        std::cerr << "gamehost: the type registry has clashing names\n";
        return 1;
    }
    int status = 0;
    {
        engine::Player player;
        player.SetSceneLoader(engine::JsonSceneLoader((app / "Scenes").string()));
        // Its type was checked when the settings were read.
        std::string bootScene = engine::Application::Setting("bootScene", "Boot").get<std::string>();
        if (!player.LoadSceneNow(bootScene)) {
            std::cerr << "gamehost: boot scene '" << bootScene << "' failed to load\n";
            return 1;
        }
        long frame = 0, stepped = -1;
        // Called before every step and once after the last: the steps so far are one fewer than the calls.
        auto keepRunning = [&] {
            // Pictures come before the stop check so that the last frame can still be captured.
            // With --frames 2 the calls see stepped as 0, 1 and 2; the third takes the picture of
            // frame 2 and then returns false.
            if (++stepped > 0)
                for (const auto& c : captures)
                    if (c.frame == stepped && engine::ScreenRenderer::WritePng(engine::ScreenRenderer::RenderScreen(), c.path))
                        engine::Debug::Log("Screen picture of frame " + std::to_string(c.frame) + " written to " + c.path);
            if (g_stop || player.quitRequested() || GameRoot::bootFailed || (frames >= 0 && frame >= frames)) return false;
            // The script gets the zero-based index of the step about to run, while capture frames
            // count finished steps: the step fed as 0 is the one captured as 1.
            if (pointer) pointerScript.Feed(frame);
            ++frame;
            return true;
        };
        // Both loops use the same keepRunning, so limits, pointer input and captures behave alike
        // with a fixed or a real frame time.
        if (dt > 0) {
            while (keepRunning()) player.Step(dt);
        } else {
            player.RunRealtime(keepRunning);
        }
        // Reports pictures whose frame was never reached, for example frame 10 when the run
        // stopped after 5. The max covers a loop that never called keepRunning and left stepped at
        // -1.
        for (const auto& c : captures)
            if (c.frame > stepped)
                engine::Debug::LogWarning("Screen picture of frame " + std::to_string(c.frame) + " not taken: the player stopped after frame " +
                                          std::to_string(std::max(0L, stepped)));
        player.Quit();
        // A failed boot ends the loop through keepRunning and is turned into the exit code here; a
        // stop by signal still exits with 0.
        if (GameRoot::bootFailed) status = 1;
    }
    return status;
}
