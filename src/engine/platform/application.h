// Application settings and platform facts: platform, storage folders, version, product and device,
// flags, screen, clipboard, and the engine settings the boot touches. Set from a player config file
// and command-line options; tests set them directly.
#pragma once

#include <map>
#include <string>

#include "engine/json_types.h"
#include "engine/math.h"

namespace engine {

enum class RuntimePlatform {
    Android = 11,
    IPhonePlayer = 8,
    WindowsEditor = 7,
    OSXEditor = 0,
    WindowsPlayer = 2,
    OSXPlayer = 1,
    LinuxPlayer = 13,
    LinuxEditor = 16,
    Other = -1,
};

const char* PlatformName(RuntimePlatform p);
// Accepts the names above, case-insensitively; false for an unknown name.
bool ParsePlatform(const std::string& name, RuntimePlatform& out);

struct ApplicationSettings {
    RuntimePlatform platform = RuntimePlatform::Android;
    bool isEditor = false;
    bool isDevelopmentBuild = false;
    std::string dataPath;             // the app's data folder
    std::string persistentDataPath;   // writable, survives updates
    std::string streamingAssetsPath;  // packaged read-only content
    std::string temporaryCachePath;
    std::string version = "1.0.0";
    std::string productName = "GameHost";
    std::string deviceUniqueIdentifier = "0000000000000000";
    std::string deviceModel = "Linux Headless";
    int screenWidth = 1920;
    int screenHeight = 1080;
    float screenDpi = 320;
    Rect safeArea{0, 0, 1920, 1080};
    Json extra = Json::object();  // the other settings of the settings file, by name
};

class Application {
public:
    static ApplicationSettings& settings();
    // Resets every setting to its default (tests).
    static void Reset();
    // Merges a JSON object of settings (keys as in ApplicationSettings; unknown keys go to `extra`).
    // A known setting of the wrong type (the services' ones included) is an error naming it, and
    // then nothing is changed.
    static bool ApplyConfig(const Json& config, std::string* error = nullptr);
    static bool LoadConfigFile(const std::string& path, std::string* error = nullptr);

    static RuntimePlatform platform() { return settings().platform; }
    static bool isEditor() { return settings().isEditor; }
    static bool isDebugBuild() { return settings().isDevelopmentBuild; }
    static bool isPlaying();
    static const std::string& dataPath() { return settings().dataPath; }
    static const std::string& persistentDataPath() { return settings().persistentDataPath; }
    static const std::string& streamingAssetsPath() { return settings().streamingAssetsPath; }
    static const std::string& temporaryCachePath() { return settings().temporaryCachePath; }
    static const std::string& version() { return settings().version; }
    static const std::string& productName() { return settings().productName; }
    // A setting outside the fields above, by name, or the fallback.
    static Json Setting(const std::string& key, const Json& fallback = nullptr);

    static std::string clipboard();
    static void set_clipboard(std::string text);
    static bool runInBackground;
    // Asks the player to stop after this frame.
    static void Quit();
};

struct SystemInfo {
    static const std::string& deviceModel() { return Application::settings().deviceModel; }
    static const std::string& deviceUniqueIdentifier() { return Application::settings().deviceUniqueIdentifier; }
};

// Engine switches that only the boot touches; recorded so tests can read them.
struct EngineSettings {
    static bool performanceReporting;
    static int sleepTimeout;  // -1 never sleeps, -2 system setting
    static const char* gcModeName() { return "Enabled"; }
    static bool gcIncremental() { return true; }
    // Full collections and unused-asset sweeps asked for (nothing to collect here; counted for tests).
    static int garbageCollections;
    static int unusedAssetUnloads;
    static void CollectGarbage() { ++garbageCollections; }
    static void UnloadUnusedAssets() { ++unusedAssetUnloads; }
};

// The screen's orientation codes (the device's physical ones share 1..4).
enum class ScreenOrientation {
    Unknown = 0,
    Portrait = 1,
    PortraitUpsideDown = 2,
    LandscapeLeft = 3,
    LandscapeRight = 4,
    AutoRotation = 5
};

struct Screen {
    static constexpr int NeverSleep = -1;
    static int width() { return Application::settings().screenWidth; }
    static int height() { return Application::settings().screenHeight; }
    static float dpi() { return Application::settings().screenDpi; }
    static Rect safeArea() { return Application::settings().safeArea; }

    // The orientation the screen reports. A request takes effect at the next frame (at once when no
    // player runs), as a device turns its display; turning between portrait and landscape swaps the
    // screen's width and height and its safe area. AutoRotation is kept as asked and the screen
    // keeps reporting its last fixed orientation. Codes outside 1..5 are refused with an error.
    static ScreenOrientation orientation();
    static void set_orientation(ScreenOrientation o);
    // The start value: setting "screenOrientation" (a name of ScreenOrientation), else landscape
    // left for a screen at least as wide as high and portrait otherwise.
    static ScreenOrientation StartOrientation();
    // Which orientations automatic rotation may turn to (all on by default).
    static bool autorotateToPortrait;
    static bool autorotateToPortraitUpsideDown;
    static bool autorotateToLandscapeLeft;
    static bool autorotateToLandscapeRight;
    // Forgets requests and flags (Application::Reset does this too).
    static void ResetOrientation();
};

// Key-value preferences kept in a JSON file under the persistent folder.
class PlayerPrefs {
public:
    static std::string GetString(const std::string& key, const std::string& fallback = "");
    static int GetInt(const std::string& key, int fallback = 0);
    static float GetFloat(const std::string& key, float fallback = 0);
    static void SetString(const std::string& key, const std::string& value);
    static void SetInt(const std::string& key, int value);
    static void SetFloat(const std::string& key, float value);
    static bool HasKey(const std::string& key);
    static void DeleteKey(const std::string& key);
    static void DeleteAll();
    static void Save();
    // Forgets the loaded values so the next read reloads the file (tests, folder changes).
    static void Reload();
    static std::string FilePath();
};

}  // namespace engine
