#include "devtools/gui_console.h"

#include <optional>

#include "devtools/develop_replay_manager.h"
#include "devtools/gui_util.h"
#include "boot/boot_steps.h"
#include "engine/platform/application.h"
#include "engine/player.h"
#include "engine/type_registry.h"
#include "boot/game_root.h"

namespace {

// bytes is the total size of the messages and stack traces in entries, kept so that the size bound
// is checked without walking the queue. A handler id of 0 stands for not subscribed. Every field
// is read and written under lock.
struct Capture {
    std::mutex lock;
    std::deque<GUIConsole::ConsoleMessage> entries;
    size_t bytes = 0;
    int threadedHandler = 0, mainHandler = 0;
};
// Never freed: loggers on other threads may still deliver while the process exits.
Capture& Captured() {
    static Capture* c = new Capture;
    return *c;
}

services::ApplicationVoidCallback ConsoleUpdate() {
    static const char key = 0;
    return services::ApplicationVoidCallback::Keyed(&key, [] { GUIConsole::Update(); });
}
services::ApplicationVoidCallback ConsoleOnGUI() {
    static const char key = 0;
    return services::ApplicationVoidCallback::Keyed(&key, [] { GUIConsole::OnGUI(); });
}

}  // namespace

ENGINE_REGISTER_TYPE(GUIConsole::ConsoleMessage, "GUIConsole.ConsoleMessage") {
    type.Constructor<>()
        .Field("message", &GUIConsole::ConsoleMessage::message)
        .Field("stackTrace", &GUIConsole::ConsoleMessage::stackTrace)
        .Property("type", [](GUIConsole::ConsoleMessage* m) { return static_cast<int>(m->type); });
}
ENGINE_REGISTER_TYPE(FPSCounter, "FPSCounter") {
    type.Constructor<>()
        .StaticProperty("calcRate", [] { return FPSCounter::calcRate; })
        .Field("frameCount", &FPSCounter::frameCount)
        .Field("rateDuration", &FPSCounter::rateDuration)
        .Field("fps", &FPSCounter::fps)
        .Method("Init", &FPSCounter::Init)
        .Method("Start", &FPSCounter::Start)
        .Method("Update", &FPSCounter::Update)
        .Method("OnGUI", &FPSCounter::OnGUI);
}
ENGINE_REGISTER_TYPE(DevelopDebug, "DevelopDebug") {
    type.Constructor<>()
        .StaticProperty("log", [] { return DevelopDebug::log.load(); })
        .StaticProperty("warning", [] { return DevelopDebug::warning.load(); })
        .StaticProperty("error", [] { return DevelopDebug::error.load(); })
        .Method("Init", &DevelopDebug::Init)
        .Method("OnGUI", &DevelopDebug::OnGUI);
}
ENGINE_REGISTER_TYPE(GUIConsole, "GUIConsole") {
    type.NoConstructor()
        .StaticField("onUpdateCallback", &GUIConsole::onUpdateCallback)
        .StaticField("onGUICallback", &GUIConsole::onGUICallback)
        .StaticField("onGUICloseCallback", &GUIConsole::onGUICloseCallback)
        .StaticField("fpsCounter", &GUIConsole::fpsCounter)
        .StaticField("memoryDetector", &GUIConsole::memoryDetector)
        .StaticField("developDebug", &GUIConsole::developDebug)
        .StaticField("showGUI", &GUIConsole::showGUI)
        .StaticProperty("entries", &GUIConsole::entries)
        .StaticField("scrollPos", &GUIConsole::scrollPos)
        .StaticField("collapse", &GUIConsole::collapse)
        .StaticField("mTouching", &GUIConsole::mTouching)
        .StaticProperty("margin", [] { return GUIConsole::margin; })
        .StaticProperty("offset", [] { return GUIConsole::offset; })
        .StaticProperty("windowRect", &GUIConsole::windowRect)
        .StaticMethod("Init", &GUIConsole::Init)
        .StaticMethod("Update", &GUIConsole::Update)
        .StaticMethod("OnGUI", &GUIConsole::OnGUI)
        .StaticMethod("HandleLog", +[](const std::string& message, const std::string& stackTrace, int type) {
            GUIConsole::HandleLog(message, stackTrace, static_cast<engine::LogType>(type));
        });
    // The boot component, below this library, starts the console through this.
    boot::BootSteps::Installed().startDeveloperConsole = &GUIConsole::Init;
}

void FPSCounter::Init() {
    if (GameRoot::AppMode() == AppMode::Release) return;
    // The console owns the counter; a counter that is gone leaves entries that do nothing.
    std::weak_ptr<FPSCounter> self = weak_from_this();
    GameRoot::s_OnApplicationUpdate += services::ApplicationVoidCallback([self] {
        if (auto c = self.lock()) c->Update();
    });
    DevelopReplayManager::s_ProfileGUICallBack += services::CallBack0([self] {
        if (auto c = self.lock()) c->OnGUI();
    });
}

void FPSCounter::Start() {
    frameCount = 0;
    rateDuration = 0;
    fps = 0;
}

void FPSCounter::Update() {
    frameCount += 1;
    // Unscaled time keeps running while the develop menu holds the time scale at 0, so the rate is
    // still measured there.
    rateDuration += engine::Time::unscaledDeltaTime();
    // The average is taken over a window just longer than calcRate, which also keeps the divisor
    // above 0. With frames of 0.125 s, four add up to 0.5 and are not enough; the fifth makes
    // 0.625, and 5 / 0.625 gives 8. Fractions are cut off.
    if (rateDuration > calcRate) {
        fps = static_cast<int>(static_cast<float>(frameCount) / rateDuration);
        frameCount = 0;
        rateDuration = 0;
    }
}

void FPSCounter::OnGUI() {
    // This is a copy, so the changes below apply to this box and leave the skin's own style alone.
    engine::GUIStyle style = engine::GUI::skin().GetStyle("Box");
    style.fontSize = 20;
    style.richText = true;
    style.alignment = engine::TextAnchor::UpperLeft;
    engine::GUILayout::Box("FPS：" + std::to_string(fps), style);
}

void DevelopDebug::Init() {
    style = engine::GUIStyle();
    style.fontSize = 36;
    style.alignment = engine::TextAnchor::UpperLeft;
    style.richText = true;
    style.normal.textColor = engine::Color{1, 1, 1, 1};
    std::weak_ptr<DevelopDebug> self = weak_from_this();
    DevelopReplayManager::s_ProfileGUICallBack += services::CallBack0([self] {
        if (auto d = self.lock()) d->OnGUI();
    });
}

void DevelopDebug::OnGUI() {
    // Rows are 36 high to match the font size set in Init, and each starts 36 below the last; a
    // different font size needs new rects too. The three counters are loaded one by one, so a
    // message logged meanwhile may show in one row first.
    engine::GUI::Label(engine::Rect{5, 36, 1000, 36}, "L:" + std::to_string(log.load()), style);
    engine::GUI::Label(engine::Rect{5, 72, 1000, 36}, "W:" + std::to_string(warning.load()), style);
    engine::GUI::Label(engine::Rect{5, 108, 1000, 36}, "E:" + std::to_string(error.load()), style);
}

static std::optional<engine::Rect>& WindowRectSlot() {
    static std::optional<engine::Rect> rect;
    return rect;
}

engine::Rect GUIConsole::windowRect() {
    // Taken from the screen when the class is first used.
    auto& rect = WindowRectSlot();
    // Measured once and then kept: a later change of the screen size has no effect until Reset
    // empties the slot.
    if (!rect) {
        float w = static_cast<float>(engine::Screen::width()), h = static_cast<float>(engine::Screen::height());
        rect = engine::Rect{0.6f * w + margin, margin, 0.6f * w - 2 * margin, h - 2 * margin};
    }
    return *rect;
}

// May be called again: the helpers are replaced, and the chain entries of the old frame and log
// counters do nothing once those objects are gone. The log subscription below is made only if none
// is in place.
void GUIConsole::Init() {
    fpsCounter = std::make_shared<FPSCounter>();
    fpsCounter->Init();
    memoryDetector = std::make_shared<MemoryDetector>();
    memoryDetector->Init();
    developDebug = std::make_shared<DevelopDebug>();
    developDebug->Init();
    GameRoot::s_OnApplicationUpdate += ConsoleUpdate();
    GameRoot::s_OnApplicationOnGUI += ConsoleOnGUI();
    // One capture however often the console starts. The handlers are added outside the capture's
    // lock, which the log events take while they hold their own.
    static std::mutex subscribing;
    // Held from the check until the ids are stored, so two calls at the same time cannot both find
    // no handler and subscribe twice.
    std::lock_guard<std::mutex> once(subscribing);
    Capture& c = Captured();
    {
        std::lock_guard<std::mutex> lock(c.lock);
        // Both ids are stored together, so testing one is enough.
        if (c.threadedHandler) return;
    }
    int threaded = engine::Debug::AddThreadedHandler(&GUIConsole::HandleLog);
    int main = engine::Debug::AddMainThreadHandler(&GUIConsole::HandleLog);
    // HandleLog does not look at the ids, so messages arriving before they are stored here are
    // captured all the same.
    std::lock_guard<std::mutex> lock(c.lock);
    c.threadedHandler = threaded;
    c.mainHandler = main;
}

void GUIConsole::Update() {
    if (onUpdateCallback) onUpdateCallback();
}

void GUIConsole::OnGUI() {
    // The skin is scaled before the callback draws with it; SetGUIStyle does its work on the first
    // such pass only. While the console is closed the skin is not touched here.
    if (showGUI) {
        GUIUtil::SetGUIStyle();
        if (onGUICallback) onGUICallback();
    } else if (onGUICloseCallback) {
        onGUICloseCallback();
    }
}

// Can run on any thread that logs. Nothing in here may log: a message delivered back on the same
// thread would wait for a lock that thread already holds.
void GUIConsole::HandleLog(const std::string& message, const std::string& stackTrace, engine::LogType type) {
    Capture& c = Captured();
    std::lock_guard<std::mutex> lock(c.lock);
    c.bytes += message.size() + stackTrace.size();
    c.entries.push_back(ConsoleMessage{message, stackTrace, type});
    // Drops the oldest messages until both bounds hold: with 1000 queued, one more pushes out the
    // first. A single message above kMaxEntryBytes pushes out everything, itself included, and the
    // empty check then ends the loop.
    while (!c.entries.empty() && (c.entries.size() > kMaxEntries || c.bytes > kMaxEntryBytes)) {
        // Must come before pop_front and subtract exactly what was added for this entry; bytes is
        // unsigned and would wrap below 0.
        c.bytes -= c.entries.front().message.size() + c.entries.front().stackTrace.size();
        c.entries.pop_front();
    }
}

std::vector<GUIConsole::ConsoleMessage> GUIConsole::entries() {
    Capture& c = Captured();
    // Held for the whole copy, so logging threads wait meanwhile; the caller can then walk the
    // result without a lock.
    std::lock_guard<std::mutex> lock(c.lock);
    return {c.entries.begin(), c.entries.end()};
}

void GUIConsole::Reset() {
    int threaded = 0, main = 0;
    {
        Capture& c = Captured();
        std::lock_guard<std::mutex> lock(c.lock);
        threaded = c.threadedHandler;
        main = c.mainHandler;
        c.threadedHandler = c.mainHandler = 0;
        c.entries.clear();
        c.bytes = 0;
    }
    if (threaded) engine::Debug::RemoveHandler(threaded);
    if (main) engine::Debug::RemoveHandler(main);
    onUpdateCallback = nullptr;
    onGUICallback = nullptr;
    onGUICloseCallback = nullptr;
    fpsCounter.reset();
    memoryDetector.reset();
    developDebug.reset();
    showGUI = false;
    scrollPos = {};
    collapse = mTouching = false;
    services::LogCounters::Reset();
    WindowRectSlot().reset();
}
