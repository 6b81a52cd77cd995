/*
 * Keeps one process-wide record of Java calls, with the int answers and failures configured for
 * them and a count of open class handles. One mutex guards all of it, and each accessor holds it
 * for its own step only, so recording a call and then looking up its failure or answer are
 * separate steps. SendMessage goes the other way and uses none of this state: it finds a scene
 * object and invokes a matching registered method on its components.
 */
#include "engine/platform/java_bridge.h"

#include "engine/platform/application.h"
#include "engine/game_object.h"
#include "engine/log.h"

namespace engine {

namespace {

struct BridgeState {
    std::mutex mutex;
    std::vector<JavaCall> calls;
    std::map<std::string, int> answers;
    std::map<std::string, std::string> failures;
    int openHandles = 0;
};

BridgeState& State() {
    static BridgeState s;
    return s;
}

}  // namespace

void JavaBridge::Record(JavaCall call) {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    s.calls.push_back(std::move(call));
}

std::vector<JavaCall> JavaBridge::Calls() {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    return s.calls;
}

void JavaBridge::ClearCalls() {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    // The handle count stays as it is, because handles still open will each subtract one when they
    // are disposed.
    s.calls.clear();
    s.answers.clear();
    s.failures.clear();
}

void JavaBridge::SetFailure(const std::string& key, const std::string& message) {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    if (message.empty())
        s.failures.erase(key);
    else
        s.failures[key] = message;
}

void JavaBridge::CheckFailure(const std::string& key) {
    std::string message;
    {
        auto& s = State();
        std::lock_guard lock(s.mutex);
        auto it = s.failures.find(key);
        if (it == s.failures.end()) return;
        // The text is copied while the lock is held, since another thread could erase the entry
        // once it is released.
        message = it->second;
    }
    throw std::runtime_error(message);
}

int JavaBridge::OpenClassHandles() {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    return s.openHandles;
}

AndroidJavaClass::AndroidJavaClass(std::string className) : AndroidJavaObject(std::move(className)) {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    ++s.openHandles;
}

// Builds the base from the name, so open_ starts true and the copy is counted as a handle of its
// own, even when the source has been disposed.
AndroidJavaClass::AndroidJavaClass(const AndroidJavaClass& o) : AndroidJavaObject(o.className_) {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    ++s.openHandles;
}

void AndroidJavaClass::Dispose() {
    // The destructor calls Dispose too, so this test keeps an explicitly disposed handle from
    // being subtracted twice.
    if (!open_) return;
    open_ = false;
    auto& s = State();
    std::lock_guard lock(s.mutex);
    --s.openHandles;
}

void JavaBridge::SetIntAnswer(const std::string& key, int value) {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    s.answers[key] = value;
}

int JavaBridge::IntAnswer(const std::string& key, int fallback) {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    auto it = s.answers.find(key);
    return it == s.answers.end() ? fallback : it->second;
}

void JavaBridge::CheckMethod(const std::string& className, const std::string& method) {
    if (className != "activity") return;
    Json methods = Application::Setting("javaActivityMethods", Json::array({"onClick", "Event"}));
    // If the setting is not an array, no method matches and each checked activity call throws.
    if (methods.is_array())
        for (auto& m : methods)
            if (m.is_string() && m.get<std::string>() == method) return;
    throw std::runtime_error("java.lang.NoSuchMethodError: no method " + method + " on the current activity");
}

bool JavaBridge::SendMessage(const std::string& objectName, const std::string& method, const std::string& message) {
    GameObject* target = GameObject::Find(objectName);
    if (!target) {
        Debug::LogError("SendMessage: no active object named '" + objectName + "'");
        return false;
    }
    bool delivered = false;
    auto components = target->components();
    for (auto& c : components) {
        // Tested per component, because a method invoked earlier in this loop may have destroyed a
        // later one.
        const TypeInfo* type = c->IsDestroyed() ? nullptr : c->GetTypeInfo();
        if (!type) continue;
        for (const MethodInfo* m : type->FindMethods(method)) {
            if (m->isStatic || m->arity != 1) continue;
            std::vector<Variant> args{message};
            m->invoke(c.get(), args);
            delivered = true;
            // One call per component, even when several methods of that name fit; the other
            // components still get theirs.
            break;
        }
    }
    if (!delivered) Debug::LogError("SendMessage " + method + " has no receiver on '" + objectName + "'");
    return delivered;
}

}  // namespace engine
