// The developer console overlay of non-release builds: the frame-rate counter, the memory overlay
// and the log counters, hooked onto the boot component's chains, and the capture of every engine
// log message. It draws only through callbacks the develop menu sets.
#pragma once

#include <atomic>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "services/callback.h"
#include "services/log_file.h"
#include "engine/imgui/gui.h"
#include "engine/log.h"
#include "engine/math.h"
#include "boot/memory_detector.h"

class FPSCounter : public std::enable_shared_from_this<FPSCounter> {
public:
    static constexpr float calcRate = 0.5f;  // seconds a measuring window
    int frameCount = 0;
    float rateDuration = 0;
    int fps = 0;

    // Outside Release: joins the update chain and the develop menu's profile chain.
    void Init();
    void Start();
    void Update();
    void OnGUI();
};

class DevelopDebug : public std::enable_shared_from_this<DevelopDebug> {
public:
    engine::GUIStyle style;
    // The log file's counters, raised by its handler on any thread and read by the GUI pass.
    static inline std::atomic<int>& log = services::LogCounters::log;
    static inline std::atomic<int>& warning = services::LogCounters::warning;
    static inline std::atomic<int>& error = services::LogCounters::error;

    void Init();
    void OnGUI();
};

class GUIConsole {
public:
    struct ConsoleMessage {
        std::string message;
        std::string stackTrace;
        engine::LogType type = engine::LogType::Log;
        bool operator==(const ConsoleMessage&) const = default;
    };
    using OnUpdateCallback = Delegate<void()>;
    using OnGUICallback = Delegate<void()>;

    static inline OnUpdateCallback onUpdateCallback;
    static inline OnGUICallback onGUICallback;
    static inline OnGUICallback onGUICloseCallback;
    static inline std::shared_ptr<FPSCounter> fpsCounter;
    static inline std::shared_ptr<MemoryDetector> memoryDetector;
    static inline std::shared_ptr<DevelopDebug> developDebug;
    static inline bool showGUI = false;
    static inline engine::Vector2 scrollPos;
    static inline bool collapse = false;
    static inline bool mTouching = false;
    static constexpr int margin = 3;
    static constexpr int offset = 0;
    // The capture keeps the newest messages up to these bounds.
    static constexpr size_t kMaxEntries = 1000;
    static constexpr size_t kMaxEntryBytes = 4u << 20;

    static engine::Rect windowRect();

    static void Init();
    static void Update();
    static void OnGUI();
    static void HandleLog(const std::string& message, const std::string& stackTrace, engine::LogType type);

    // A copy of the captured messages, oldest first.
    static std::vector<ConsoleMessage> entries();
    // Unsubscribes from the log events and returns everything to its start (tests).
    static void Reset();
};
