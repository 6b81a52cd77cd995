// The Android Java bridge. On Linux there is no Java: calls are recorded (tests and the player read
// them) and answered from configured values; messages "from Java" are delivered to a named scene
// object's components by method name, as the platform does.
#pragma once

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "engine/type_info.h"

namespace engine {

struct JavaCall {
    std::string className;  // the class, or "activity" for calls on the current activity
    std::string method;
    std::vector<std::string> args;
    bool isStatic = false;
};

class JavaBridge {
public:
    static void Record(JavaCall call);
    static std::vector<JavaCall> Calls();
    static void ClearCalls();
    // The answer of an int-returning call ("class.method" or "class.method(arg)"); the fallback when unset.
    static void SetIntAnswer(const std::string& key, int value);
    static int IntAnswer(const std::string& key, int fallback);
    // The methods the current activity has (setting "javaActivityMethods"; "onClick" and "Event" by default).
    static void CheckMethod(const std::string& className, const std::string& method);

    // Java -> scene: calls `method` with `message` on the components of the active object `objectName`
    // that have a registered one-argument method of that name. False (with a console error) when no
    // such object or method exists.
    static bool SendMessage(const std::string& objectName, const std::string& method, const std::string& message);
};

// An instance of a Java class (the current activity, say): calls with one argument, recorded.
class AndroidJavaObject {
public:
    explicit AndroidJavaObject(std::string className) : className_(std::move(className)) {}
    virtual ~AndroidJavaObject() = default;
    // Throws std::runtime_error for a method the configured class lacks (as Java's NoSuchMethodError).
    void Call(const std::string& method, const std::string& arg) {
        JavaBridge::CheckMethod(className_, method);
        JavaBridge::Record({className_, method, {arg}, false});
    }
    void Call(const std::string& method) { JavaBridge::Record({className_, method, {}, false}); }
    const std::string& className() const { return className_; }

protected:
    std::string className_;
};

class AndroidJavaClass : public AndroidJavaObject {
public:
    using AndroidJavaObject::AndroidJavaObject;
    void CallStatic(const std::string& method) { JavaBridge::Record({className_, method, {}, true}); }
    void CallStatic(const std::string& method, const std::string& arg) {
        JavaBridge::Record({className_, method, {arg}, true});
    }
    int CallStaticInt(const std::string& method, const std::string& arg, int fallback) {
        JavaBridge::Record({className_, method, {arg}, true});
        return JavaBridge::IntAnswer(className_ + "." + method + "(" + arg + ")", fallback);
    }
    // The player's current activity (com.unity3d.player.UnityPlayer.currentActivity on a device).
    static AndroidJavaObject CurrentActivity() { return AndroidJavaObject("activity"); }
    void Dispose() {}
};

}  // namespace engine
