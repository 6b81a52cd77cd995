#include "engine/platform/application.h"

#include "engine/png_codec.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <sstream>

#include "engine/asset_hooks.h"
#include "engine/log.h"
#include "engine/player.h"
#include "engine/screen_size.h"

namespace engine {

namespace fs = std::filesystem;

bool Application::runInBackground = false;
bool EngineSettings::performanceReporting = true;
int EngineSettings::sleepTimeout = -2;
int EngineSettings::garbageCollections = 0;
int EngineSettings::unusedAssetUnloads = 0;

namespace {

// The built-in resources live in the app's data folder.
[[maybe_unused]] const bool kResourceFolderProvided = [] {
    // The path is put together when the provider runs, not here, so a dataPath set later by a
    // config is still picked up.
    SetResourceFolderProvider([] { return Application::dataPath() + "/Resources"; });
    return true;
}();

std::string& Clipboard() {
    // Built on first use, so it exists even for code that runs during static initialisation.
    static std::string text;
    return text;
}

// Read in both directions, by PlatformName and ParsePlatform. An enumerator without a row here is
// named "Other" and its own name cannot be parsed.
const std::pair<const char*, RuntimePlatform> kPlatforms[] = {
    {"Android", RuntimePlatform::Android},         {"IPhonePlayer", RuntimePlatform::IPhonePlayer},
    {"WindowsEditor", RuntimePlatform::WindowsEditor}, {"OSXEditor", RuntimePlatform::OSXEditor},
    {"WindowsPlayer", RuntimePlatform::WindowsPlayer}, {"OSXPlayer", RuntimePlatform::OSXPlayer},
    {"LinuxPlayer", RuntimePlatform::LinuxPlayer},   {"LinuxEditor", RuntimePlatform::LinuxEditor},
    {"Other", RuntimePlatform::Other},
};

bool EqualsNoCase(const std::string& a, const char* b) {
    std::string lb(b);
    if (a.size() != lb.size()) return false;
    // std::tolower is undefined for negative values other than EOF, and a plain char can be
    // negative for a non-ASCII byte, hence the casts.
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(lb[i])))
            return false;
    return true;
}

}  // namespace

const char* PlatformName(RuntimePlatform p) {
    for (auto& [name, value] : kPlatforms)
        if (value == p) return name;
    return "Other";
}

// `out` is written only on a match. ApplyConfig relies on this: it passes a variable that already
// holds the current platform.
bool ParsePlatform(const std::string& name, RuntimePlatform& out) {
    for (auto& [n, value] : kPlatforms)
        if (EqualsNoCase(name, n)) {
            out = value;
            return true;
        }
    // Aliases accepted on input only: "ios" parses to IPhonePlayer, which PlatformName then gives
    // back as "IPhonePlayer".
    if (EqualsNoCase(name, "iOS") || EqualsNoCase(name, "iPhone")) {
        out = RuntimePlatform::IPhonePlayer;
        return true;
    }
    return false;
}

ApplicationSettings& Application::settings() {
    static ApplicationSettings s;
    return s;
}

namespace {
// Cameras, canvases and input read the screen and the device through the scene core's hooks.
const bool g_screenProvider = [] {
    // Reads the settings at call time, so a screen size changed by a config or a test is seen
    // without registering again.
    ScreenSize::SetProvider([](int& w, int& h) {
        w = Screen::width();
        h = Screen::height();
    });
    // Every platform but the two phone ones has a mouse. The default platform is Android, so
    // without a config the answer is false.
    DeviceTraits::SetMouseProvider([] {
        RuntimePlatform p = Application::platform();
        return p != RuntimePlatform::Android && p != RuntimePlatform::IPhonePlayer;
    });
    return true;
}();
}  // namespace

void Application::Reset() {
    settings() = ApplicationSettings{};
    PngCodec::SetPixelBudget(PngCodec::kDefaultPixelBudget);
    runInBackground = false;
    EngineSettings::performanceReporting = true;
    EngineSettings::sleepTimeout = -2;
    EngineSettings::garbageCollections = 0;
    EngineSettings::unusedAssetUnloads = 0;
    Clipboard().clear();
    PlayerPrefs::Reload();
    Screen::ResetOrientation();
}

namespace {

// A new kind needs a case in both KindName and HasKind; without one, HasKind rejects every value
// of that kind.
enum class SettingKind { Text, Flag, Integer, Number, Area, TextList };

// The settings of the services, read by name elsewhere; their types are checked when loaded.
const std::pair<const char*, SettingKind> kServiceSettings[] = {
    {"bootScene", SettingKind::Text},          {"analyticsAppId", SettingKind::Text},
    {"analyticsEndpoint", SettingKind::Text},  {"meminfoPath", SettingKind::Text},
    {"javaActivityMethods", SettingKind::TextList}, {"EncryptHelper.defaultKey", SettingKind::Text},
    {"xxteaKey", SettingKind::Text},           {"server", SettingKind::Text},
    {"DevelopReplayManager.exportFolder", SettingKind::Text}, {"screenOrientation", SettingKind::Text},
};

// The phrases complete ApplyConfig's message, as in "setting 'screenWidth' must be a whole number
// of 32 bits, not string".
const char* KindName(SettingKind kind) {
    switch (kind) {
        case SettingKind::Text: return "text";
        case SettingKind::Flag: return "true or false";
        case SettingKind::Integer: return "a whole number of 32 bits";
        case SettingKind::Number: return "a number";
        case SettingKind::Area: return "[x, y, width, height]";
        case SettingKind::TextList: return "a list of texts";
    }
    return "";
}

// The range is checked as a double because the value is later narrowed to float: 1e39 is a finite
// double but lies above FLT_MAX, about 3.4e38, so it is refused.
bool IsFloat(const Json& v) {
    return v.is_number() && std::isfinite(v.get<double>()) && std::fabs(v.get<double>()) <= FLT_MAX;
}

bool HasKind(const Json& v, SettingKind kind) {
    switch (kind) {
        case SettingKind::Text: return v.is_string();
        case SettingKind::Flag: return v.is_boolean();
        case SettingKind::Integer:
            // Parsed non-negative integers are held as unsigned, so they are compared as such and
            // a huge one cannot wrap to a negative. 3000000000 fails here, -5 takes the signed
            // branch, and 1920.0 is refused because it is a float.
            return v.is_number_unsigned() ? v.get<std::uint64_t>() <= INT32_MAX
                                          : v.is_number_integer() && v.get<std::int64_t>() >= INT32_MIN &&
                                                v.get<std::int64_t>() <= INT32_MAX;
        case SettingKind::Number: return IsFloat(v);
        case SettingKind::Area: return v.is_array() && v.size() == 4 && std::all_of(v.begin(), v.end(), IsFloat);
        case SettingKind::TextList:
            return v.is_array() && std::all_of(v.begin(), v.end(), [](const Json& e) { return e.is_string(); });
    }
    return false;
}

}  // namespace

namespace {
const std::pair<const char*, ScreenOrientation> kOrientations[] = {
    {"Portrait", ScreenOrientation::Portrait},
    {"PortraitUpsideDown", ScreenOrientation::PortraitUpsideDown},
    {"LandscapeLeft", ScreenOrientation::LandscapeLeft},
    {"LandscapeRight", ScreenOrientation::LandscapeRight},
    {"AutoRotation", ScreenOrientation::AutoRotation},
};

std::optional<ScreenOrientation> ParseOrientation(const std::string& name) {
    for (auto& [n, o] : kOrientations)
        if (EqualsNoCase(name, n)) return o;
    return std::nullopt;
}
}  // namespace

bool Application::ApplyConfig(const Json& config, std::string* error) {
    auto fail = [&](std::string why) {
        if (error) *error = std::move(why);
        return false;
    };
    if (!config.is_object()) return fail("the player config must be a JSON object");
    static const std::map<std::string, SettingKind, std::less<>> kEngineSettings = {
        {"platform", SettingKind::Text},        {"isEditor", SettingKind::Flag},
        {"isDevelopmentBuild", SettingKind::Flag}, {"dataPath", SettingKind::Text},
        {"persistentDataPath", SettingKind::Text}, {"streamingAssetsPath", SettingKind::Text},
        {"temporaryCachePath", SettingKind::Text}, {"version", SettingKind::Text},
        {"productName", SettingKind::Text},     {"deviceUniqueIdentifier", SettingKind::Text},
        {"deviceModel", SettingKind::Text},     {"screenWidth", SettingKind::Integer},
        {"screenHeight", SettingKind::Integer}, {"screenDpi", SettingKind::Number},
        {"safeArea", SettingKind::Area},        {"PngCodec.maxPixels", SettingKind::Integer},
    };
    // Every value is checked before any is taken, so a bad config changes nothing.
    RuntimePlatform platform = settings().platform;
    for (auto& [key, value] : config.items()) {
        std::optional<SettingKind> kind;
        if (auto it = kEngineSettings.find(key); it != kEngineSettings.end()) kind = it->second;
        for (auto& [name, k] : kServiceSettings)
            if (key == name) kind = k;
        if (kind && !HasKind(value, *kind))
            return fail("setting '" + key + "' must be " + KindName(*kind) + ", not " + value.type_name());
        if (key == "PngCodec.maxPixels" && (value.get<std::int64_t>() <= 0 || static_cast<std::uint64_t>(value.get<std::int64_t>()) > PngCodec::kMaxPixels))
            return fail("setting 'PngCodec.maxPixels' must be from 1 to " + std::to_string(PngCodec::kMaxPixels));
        if (key == "platform" && !ParsePlatform(value.get<std::string>(), platform))
            return fail("setting 'platform' names an unknown platform '" + value.get<std::string>() + "'");
        if (key == "screenOrientation" && !ParseOrientation(value.get<std::string>()))
            return fail("setting 'screenOrientation' names an unknown orientation '" + value.get<std::string>() + "'");
    }
    auto& s = settings();
    for (auto& [key, value] : config.items()) {
        if (key == "platform") s.platform = platform;
        else if (key == "isEditor") s.isEditor = value.get<bool>();
        else if (key == "isDevelopmentBuild") s.isDevelopmentBuild = value.get<bool>();
        else if (key == "dataPath") s.dataPath = value.get<std::string>();
        else if (key == "persistentDataPath") s.persistentDataPath = value.get<std::string>();
        else if (key == "streamingAssetsPath") s.streamingAssetsPath = value.get<std::string>();
        else if (key == "temporaryCachePath") s.temporaryCachePath = value.get<std::string>();
        else if (key == "version") s.version = value.get<std::string>();
        else if (key == "productName") s.productName = value.get<std::string>();
        else if (key == "deviceUniqueIdentifier") s.deviceUniqueIdentifier = value.get<std::string>();
        else if (key == "deviceModel") s.deviceModel = value.get<std::string>();
        else if (key == "screenWidth") s.screenWidth = value.get<int>();
        else if (key == "screenHeight") s.screenHeight = value.get<int>();
        else if (key == "screenDpi") s.screenDpi = value.get<float>();
        else if (key == "safeArea") s.safeArea = value.get<Rect>();
        else if (key == "PngCodec.maxPixels") PngCodec::SetPixelBudget(value.get<std::uint64_t>());
        else s.extra[key] = value;
    }
    return true;
}

bool Application::LoadConfigFile(const std::string& path, std::string* error) {
    std::ifstream in(path);
    if (!in) {
        if (error) *error = "cannot read player config '" + path + "'";
        return false;
    }
    // With exceptions turned off, a syntax error or an empty file gives a discarded value instead
    // of throwing. Valid JSON that is not an object gets past this and is refused by ApplyConfig.
    Json j = Json::parse(in, nullptr, false);
    if (j.is_discarded()) {
        if (error) *error = "player config '" + path + "' is not valid JSON";
        return false;
    }
    return ApplyConfig(j, error);
}

bool Application::isPlaying() { return Player::Current() != nullptr; }

// Searches `extra` alone, so a key with its own field, such as "dataPath", yields the fallback. A
// key stored as null yields null, not the fallback.
Json Application::Setting(const std::string& key, const Json& fallback) {
    auto& extra = settings().extra;
    auto it = extra.find(key);
    return it == extra.end() ? fallback : *it;
}

std::string Application::clipboard() { return Clipboard(); }
void Application::set_clipboard(std::string text) { Clipboard() = std::move(text); }

// Does nothing when there is no current player.
void Application::Quit() {
    if (Player* p = Player::Current()) p->RequestQuit();
}

// ---- PlayerPrefs ----

namespace {

// The mutex guards the other members. `path` is the file that `values` belongs to, which lets
// Values notice a changed folder.
struct Prefs {
    std::mutex mutex;
    bool loaded = false;
    std::string path;
    Json values = Json::object();
};

Prefs& PrefsState() {
    static Prefs p;
    return p;
}

// The caller must hold the mutex. It loads again when the path differs from the last one: if
// persistentDataPath goes from "/a" to "/b", the next access reads "/b/PlayerPrefs.json" and drops
// changes not yet saved for "/a".
Json& Values(Prefs& p) {
    std::string path = PlayerPrefs::FilePath();
    if (!p.loaded || p.path != path) {
        // Set before reading, so a missing file is tried once and then counts as an empty set of
        // preferences.
        p.loaded = true;
        p.path = path;
        p.values = Json::object();
        std::ifstream in(path);
        if (in) {
            Json j = Json::parse(in, nullptr, false);
            if (j.is_object())
                p.values = std::move(j);
            else
                Debug::LogWarning("PlayerPrefs: ignoring unreadable file " + path);
        }
    }
    return p.values;
}

}  // namespace

// With no persistent folder configured the file is "./PlayerPrefs.json", relative to the working
// directory.
std::string PlayerPrefs::FilePath() {
    const std::string& dir = Application::persistentDataPath();
    return (dir.empty() ? std::string(".") : dir) + "/PlayerPrefs.json";
}

// The getters do not convert between types: after SetInt("a", 1), GetString("a") returns its
// fallback.
std::string PlayerPrefs::GetString(const std::string& key, const std::string& fallback) {
    auto& p = PrefsState();
    std::lock_guard lock(p.mutex);
    auto& v = Values(p);
    auto it = v.find(key);
    return it != v.end() && it->is_string() ? it->get<std::string>() : fallback;
}

int PlayerPrefs::GetInt(const std::string& key, int fallback) {
    auto& p = PrefsState();
    std::lock_guard lock(p.mutex);
    auto& v = Values(p);
    auto it = v.find(key);
    return it != v.end() && it->is_number_integer() ? it->get<int>() : fallback;
}

// Only values held as floating point count, so a key written by SetInt gives the fallback here.
float PlayerPrefs::GetFloat(const std::string& key, float fallback) {
    auto& p = PrefsState();
    std::lock_guard lock(p.mutex);
    auto& v = Values(p);
    auto it = v.find(key);
    return it != v.end() && it->is_number_float() ? it->get<float>() : fallback;
}

void PlayerPrefs::SetString(const std::string& key, const std::string& value) {
    auto& p = PrefsState();
    std::lock_guard lock(p.mutex);
    Values(p)[key] = value;
}

void PlayerPrefs::SetInt(const std::string& key, int value) {
    auto& p = PrefsState();
    std::lock_guard lock(p.mutex);
    Values(p)[key] = value;
}

void PlayerPrefs::SetFloat(const std::string& key, float value) {
    auto& p = PrefsState();
    std::lock_guard lock(p.mutex);
    // Held as a floating-point value, which a whole number survives too: 3 is dumped as 3.0, so
    // GetFloat still accepts it after a save and reload.
    Values(p)[key] = static_cast<double>(value);
}

bool PlayerPrefs::HasKey(const std::string& key) {
    auto& p = PrefsState();
    std::lock_guard lock(p.mutex);
    return Values(p).contains(key);
}

void PlayerPrefs::DeleteKey(const std::string& key) {
    auto& p = PrefsState();
    std::lock_guard lock(p.mutex);
    Values(p).erase(key);
}

// Empties the values in memory; the file keeps its old content until Save.
void PlayerPrefs::DeleteAll() {
    auto& p = PrefsState();
    std::lock_guard lock(p.mutex);
    Values(p) = Json::object();
}

void PlayerPrefs::Save() {
    auto& p = PrefsState();
    std::lock_guard lock(p.mutex);
    // Must come before p.path is used: it loads the file if needed and sets the path. Without it,
    // a Save before any other access would have no path and no values.
    Json& v = Values(p);
    std::error_code ec;
    // A failure here is not reported by itself; it shows when the temporary file cannot be opened.
    fs::create_directories(fs::path(p.path).parent_path(), ec);
    // Write beside and rename, so a crash mid-write never loses the old preferences.
    std::string tmp = p.path + ".tmp";
    {
        // The inner block closes the stream, and so hands over its buffered text, before the
        // rename.
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        if (!out) {
            Debug::LogError("PlayerPrefs: cannot write " + p.path);
            return;
        }
        out << v.dump(2);
    }
    fs::rename(tmp, p.path, ec);
    if (ec) Debug::LogError("PlayerPrefs: cannot write " + p.path + ": " + ec.message());
}

// Only clears the flag; the old values stay in memory until the next access replaces them.
void PlayerPrefs::Reload() {
    auto& p = PrefsState();
    std::lock_guard lock(p.mutex);
    p.loaded = false;
}

// ---- Screen orientation ----

bool Screen::autorotateToPortrait = true;
bool Screen::autorotateToPortraitUpsideDown = true;
bool Screen::autorotateToLandscapeLeft = true;
bool Screen::autorotateToLandscapeRight = true;

namespace {

struct OrientationState {
    std::optional<ScreenOrientation> shown;      // what the screen reports; the start value until set
    std::optional<ScreenOrientation> requested;  // a request the next frame applies
    int requestFrame = 0;
    std::optional<ScreenOrientation> asked;      // the last request as given (AutoRotation included)
};

OrientationState& Orientation() {
    static OrientationState s;
    return s;
}

bool IsLandscape(ScreenOrientation o) {
    return o == ScreenOrientation::LandscapeLeft || o == ScreenOrientation::LandscapeRight;
}

// Shows `next`, turning the screen's sizes when it changes between portrait and landscape.
void Show(OrientationState& s, ScreenOrientation next) {
    ScreenOrientation before = s.shown ? *s.shown : Screen::StartOrientation();
    s.shown = next;
    if (IsLandscape(before) == IsLandscape(next)) return;
    auto& a = Application::settings();
    const bool wide = a.screenWidth >= a.screenHeight;
    if (wide == IsLandscape(next)) return;  // the sizes already fit the new orientation
    std::swap(a.screenWidth, a.screenHeight);
    a.safeArea = Rect{a.safeArea.y, a.safeArea.x, a.safeArea.height, a.safeArea.width};
}

}  // namespace

ScreenOrientation Screen::StartOrientation() {
    Json v = Application::Setting("screenOrientation");
    if (v.is_string())
        if (auto o = ParseOrientation(v.get<std::string>()); o && *o != ScreenOrientation::AutoRotation) return *o;
    return width() >= height() ? ScreenOrientation::LandscapeLeft : ScreenOrientation::Portrait;
}

ScreenOrientation Screen::orientation() {
    OrientationState& s = Orientation();
    if (s.requested) {
        Player* p = Player::Current();
        if (!p || p->frameCount() != s.requestFrame) {
            ScreenOrientation next = *s.requested;
            s.requested.reset();
            Show(s, next);
        }
    }
    return s.shown ? *s.shown : StartOrientation();
}

void Screen::set_orientation(ScreenOrientation o) {
    const int code = static_cast<int>(o);
    if (code < 1 || code > 5) {
        Debug::LogError("Screen.orientation: " + std::to_string(code) + " is not an orientation");
        return;
    }
    OrientationState& s = Orientation();
    orientation();  // an older request is shown before the new one waits
    s.asked = o;
    if (o == ScreenOrientation::AutoRotation) return;
    Player* p = Player::Current();
    if (!p) {
        Show(s, o);
        return;
    }
    s.requested = o;
    s.requestFrame = p->frameCount();
}

void Screen::ResetOrientation() {
    Orientation() = OrientationState{};
    autorotateToPortrait = autorotateToPortraitUpsideDown = true;
    autorotateToLandscapeLeft = autorotateToLandscapeRight = true;
}

}  // namespace engine

#include "engine/type_registry.h"

namespace engine {

ENGINE_REGISTER_ENUM(ScreenOrientation, "ScreenOrientation") {
    type.Value("Unknown", ScreenOrientation::Unknown)
        .Value("Portrait", ScreenOrientation::Portrait)
        .Value("PortraitUpsideDown", ScreenOrientation::PortraitUpsideDown)
        .Value("LandscapeLeft", ScreenOrientation::LandscapeLeft)
        .Value("LandscapeRight", ScreenOrientation::LandscapeRight)
        .Value("AutoRotation", ScreenOrientation::AutoRotation);
}

ENGINE_REGISTER_TYPE(Screen, "Screen") {
    type.NoConstructor()
        .StaticProperty("width", [] { return Screen::width(); })
        .StaticProperty("height", [] { return Screen::height(); })
        .StaticProperty("dpi", [] { return Screen::dpi(); })
        .StaticProperty("safeArea", [] { return Screen::safeArea(); })
        .StaticProperty("orientation", [] { return Screen::orientation(); },
                        [](ScreenOrientation o) { Screen::set_orientation(o); })
        .StaticField("autorotateToPortrait", &Screen::autorotateToPortrait)
        .StaticField("autorotateToPortraitUpsideDown", &Screen::autorotateToPortraitUpsideDown)
        .StaticField("autorotateToLandscapeLeft", &Screen::autorotateToLandscapeLeft)
        .StaticField("autorotateToLandscapeRight", &Screen::autorotateToLandscapeRight);
}

// The getters are lambdas, so each read sees the current settings. The platform is exposed as its
// enum number, 11 for Android.
ENGINE_REGISTER_TYPE(Application, "Application") {
    type.StaticProperty("dataPath", [] { return Application::dataPath(); })
        .StaticProperty("persistentDataPath", [] { return Application::persistentDataPath(); })
        .StaticProperty("streamingAssetsPath", [] { return Application::streamingAssetsPath(); })
        .StaticProperty("version", [] { return Application::version(); })
        .StaticProperty("productName", [] { return Application::productName(); })
        .StaticProperty("platform", [] { return static_cast<int>(Application::platform()); })
        .StaticProperty("isEditor", [] { return Application::isEditor(); })
        // A setting as text (numbers and objects as JSON); nil when unset.
        .StaticMethod("GetSetting", +[](const std::string& key) -> std::optional<std::string> {
            Json v = Application::Setting(key);
            if (v.is_null()) return std::nullopt;
            // A text is returned as it is, because dump would add quotes and escapes; the number 5
            // becomes "5".
            return v.is_string() ? v.get<std::string>() : v.dump();
        });
}

}  // namespace engine
