// The Android Java bridge. On Linux there is no Java: calls are recorded (tests and the player read
// them) and answered from configured values; messages "from Java" are delivered to a named scene
// object's components by method name, as the platform does.
#pragma once

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "engine/type_registry.h"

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
    // Makes the call `key` ("class.method", as recorded) throw a Java exception with `message`;
    // an empty message takes the failure back. ClearCalls forgets failures too.
    static void SetFailure(const std::string& key, const std::string& message);
    // Throws std::runtime_error when a failure is set for `key`.
    static void CheckFailure(const std::string& key);
    // Class handles made and released (Dispose or destruction), for tests of handle hygiene.
    static int OpenClassHandles();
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
    // An object-returning call without arguments ("getContentResolver" gives the content resolver).
    AndroidJavaObject CallObject(const std::string& method) const {
        JavaBridge::Record({className_, method, {}, false});
        JavaBridge::CheckFailure(className_ + "." + method);
        return AndroidJavaObject(method == "getContentResolver" ? "android.content.ContentResolver"
                                                                 : className_ + "." + method);
    }
    const std::string& className() const { return className_; }

protected:
    std::string className_;
};

class AndroidJavaClass : public AndroidJavaObject {
public:
    explicit AndroidJavaClass(std::string className);
    AndroidJavaClass(const AndroidJavaClass& o);
    AndroidJavaClass& operator=(const AndroidJavaClass&) = delete;
    ~AndroidJavaClass() override { Dispose(); }
    void CallStatic(const std::string& method) { JavaBridge::Record({className_, method, {}, true}); }
    void CallStatic(const std::string& method, const std::string& arg) {
        JavaBridge::Record({className_, method, {arg}, true});
    }
    int CallStaticInt(const std::string& method, const std::string& arg, int fallback) {
        JavaBridge::Record({className_, method, {arg}, true});
        return JavaBridge::IntAnswer(className_ + "." + method + "(" + arg + ")", fallback);
    }
    // A static int method called with a Java object and a text ("getInt(resolver, name)"); answered
    // from IntAnswer("class.method(text)"), throwing when a failure is set for "class.method".
    int CallStaticInt(const std::string& method, const AndroidJavaObject& object, const std::string& arg, int fallback) {
        JavaBridge::Record({className_, method, {object.className(), arg}, true});
        JavaBridge::CheckFailure(className_ + "." + method);
        return JavaBridge::IntAnswer(className_ + "." + method + "(" + arg + ")", fallback);
    }
    // A static object field; "currentActivity" is the current activity.
    AndroidJavaObject GetStaticObject(const std::string& field) const {
        JavaBridge::Record({className_, field, {}, true});
        JavaBridge::CheckFailure(className_ + "." + field);
        return AndroidJavaObject(field == "currentActivity" ? "activity" : className_ + "." + field);
    }
    // The player's current activity (com.unity3d.player.UnityPlayer.currentActivity on a device).
    static AndroidJavaObject CurrentActivity() { return AndroidJavaObject("activity"); }
    // Releases the handle; a second call does nothing.
    void Dispose();

private:
    bool open_ = true;
};

}  // namespace engine
