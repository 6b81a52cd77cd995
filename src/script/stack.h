// The binding's internals shared by its sources and templates: the per-VM state behind the alive
// token, checked registry references, the userdata boxes that carry host values, and the value
// reader and writer over a Lua stack. Host code uses env.h and lua_ref.h instead.
#pragma once

#include <atomic>
#include <deque>
#include <forward_list>
#include <functional>
#include <lua.hpp>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/marshal.h"
#include "script/lua_exception.h"

namespace script {

// Module loader: given the required name, the module source or nothing.
using Loader = std::function<std::optional<std::string>(std::string& name)>;
// Whether a script's standard file function `library.function` may touch `path` (it logs refusals).
using PathGuard = std::function<bool(const char* library, const char* function, const std::string& path)>;

namespace detail {

class RefHandle;
class EnvCore;

// Distinct for each live thread.
inline const void* ThreadMarker() {
    static thread_local char marker;
    return &marker;
}

// Reads script values from a Lua stack. `base` and `count` delimit the arguments of the current call,
// `context` names the callee in error messages.
class StackReader final : public engine::ValueReader {
  public:
    explicit StackReader(lua_State* L, int base = 1, int count = 0, const char* context = nullptr)
        : L(L), base_(base), count_(count), context_(context) {}

    engine::ScriptType TypeAt(int slot) const override;
    int IntegerMatch(int slot) const override;
    bool ToBool(int slot) override;
    std::int64_t ToInteger(int slot) override;
    double ToNumber(int slot) override;
    std::string_view ToString(int slot) override;
    void* ToObject(int slot, const engine::TypeInfo* type, bool engine,
                   std::shared_ptr<void>* owner) override;
    int MatchObject(int slot, const engine::TypeInfo* type, bool engine) const override;
    void* ToBoxed(int slot, const std::type_info& type, std::shared_ptr<void>* owner) override;
    bool IsBoxed(int slot, const std::type_info& type) const override;
    std::shared_ptr<engine::ScriptFunction> ToFunction(int slot) override;
    const engine::TypeInfo* ToType(int slot) override;
    std::any ToAny(int slot) override;
    std::int64_t Length(int slot) override;
    int PushIndex(int slot, std::int64_t index) override;
    void PushNil() override;
    bool Next(int slot) override;
    int Top() const override { return lua_gettop(L); }
    void SetArgCount(int count) { count_ = count; }
    // Drops the texts of converted numbers (once nothing reads them).
    void ForgetConverted() {
        if (!converted_.empty()) converted_.clear();
    }
    void SetTop(int top) override { lua_settop(L, top); }

    lua_State* L;

  protected:
    void ThrowMismatch(int slot, std::string_view expected) override;
    void ThrowRejected(int slot, const std::string& why) override;

  private:
    int base_, count_;
    const char* context_;
    int lastArg_ = 0;  // the argument whose elements are being read
    // Texts of numbers read as strings: kept here, not on the Lua stack, so the stack stays as counted.
    // A list, because every call builds a reader and an empty list costs no allocation.
    std::forward_list<std::string> converted_;
};

// Pushes host values onto a Lua stack.
class StackWriter final : public engine::ValueWriter {
  public:
    explicit StackWriter(lua_State* L) : L(L) {}
    void Nil() override;
    void Bool(bool v) override;
    void Integer(std::int64_t v) override;
    void Number(double v) override;
    void String(std::string_view v) override;
    void EngineObject(engine::Object* obj, const engine::TypeInfo* staticType) override;
    void PlainObject(std::shared_ptr<void> owner, void* ptr, const engine::TypeInfo* type) override;
    void Boxed(std::shared_ptr<void> value, const engine::BoxOps& ops) override;
    bool ScriptFunctionOf(const void* key) override;
    void Type(const engine::TypeInfo* type) override;
    void Any(const std::any& value) override;

    lua_State* L;
};

// A registry reference into one VM, checked against its alive token. Released on the VM's thread at
// once, from other threads on the VM's next tick. Functions are interned (one handle per function),
// so the handle's address is the function's identity as a callback key.
class RefHandle final : public engine::ScriptFunction {
  public:
    RefHandle(std::shared_ptr<EnvCore> core, int ref, int type, const void* function);
    ~RefHandle() override;
    RefHandle(const RefHandle&) = delete;
    RefHandle& operator=(const RefHandle&) = delete;

    bool Alive() const;
    // Pushes the value (nil when the VM is gone; then L must not be used anyway).
    void Push(lua_State* L) const { lua_rawgeti(L, LUA_REGISTRYINDEX, ref_); }
    int type() const { return type_; }
    EnvCore& core() const { return *core_; }
    const std::shared_ptr<EnvCore>& corePtr() const { return core_; }

    // Callbacks do nothing once the VM is gone; explicit calls (strict) throw instead.
    bool Call(const engine::ScriptArg* args, int nargs, engine::ScriptResult* result) override;

  private:
    std::shared_ptr<EnvCore> core_;
    int ref_;
    int type_;
    const void* function_;  // interning key (the Lua function's address), or null
};

// What a Lua userdata of the binding holds.
struct Box {
    static constexpr std::uint64_t kMagic = 0x786f625f74736f68ull;
    enum class Kind : std::uint8_t { Engine, Plain, Value, Type };

    std::uint64_t magic = kMagic;
    Kind kind = Kind::Plain;
    const engine::TypeInfo* type = nullptr;  // Engine, Plain: the object's class; Type: the type
    void* ptr = nullptr;                     // the object as `type`, or the boxed value
    engine::Object* object = nullptr;        // Engine
    std::weak_ptr<engine::Object> weak;      // Engine
    std::shared_ptr<void> strong;            // Plain, Value
    const engine::BoxOps* ops = nullptr;     // Value

    bool Alive() const { return kind != Kind::Engine || (!weak.expired() && !object->IsDestroyed()); }
    std::shared_ptr<void> Owner() const {
        if (kind == Kind::Engine) return weak.lock();
        return strong;
    }
};

Box* ToBox(lua_State* L, int idx);

// Overloads of one name as seen from one class.
struct MethodGroup {
    struct Candidate {
        const engine::MethodInfo* method;
        const engine::TypeInfo* owner;
    };
    std::string display;  // "Class.Method", for messages
    const engine::TypeInfo* cls = nullptr;
    bool isStatic = false;
    std::vector<Candidate> candidates;
    // The hot patch's replacement as last looked up, valid while the patch generation is unchanged.
    mutable std::uint64_t patchGeneration = 0;
    mutable const void* patch = nullptr;
};

// A field or property as seen from one class.
struct MemberEntry {
    const engine::FieldInfo* field = nullptr;
    const engine::PropertyInfo* property = nullptr;
    const engine::TypeInfo* owner = nullptr;
    std::string display;
};

// The state of one VM that outlives it: the alive token, the release queue, the interned functions,
// and the binding's caches.
class EnvCore : public std::enable_shared_from_this<EnvCore> {
  public:
    static EnvCore& Of(lua_State* L) { return **static_cast<EnvCore**>(lua_getextraspace(L)); }

    lua_State* L = nullptr;
    std::atomic<bool> alive{true};
    bool closePending = false;  // disposed while Lua was running: closed once it has returned
    std::thread::id owner = std::this_thread::get_id();
    const void* ownerMarker = ThreadMarker();

    std::mutex mutex;  // guards the three members below
    std::vector<int> released;
    std::unordered_map<const void*, std::weak_ptr<RefHandle>> functions;
    std::unordered_set<const void*> handles;

    // The Lua thread of the innermost host call in progress (callbacks run on it), else null.
    lua_State* current = nullptr;
    lua_State* Running() const { return current ? current : L; }
    // The host-to-Lua callbacks in progress, innermost last: the Lua thread each runs on.
    struct PendingCall {
        lua_State* L;
    };
    std::vector<PendingCall> calls;
    StackWriter callWriter{nullptr};
    StackReader callReader{nullptr};
    std::string lastTraceback;

    std::vector<Loader> loaders;
    PathGuard pathGuard;
    std::deque<MethodGroup> groups;
    std::deque<MemberEntry> members;
    int objectCache = LUA_NOREF;  // weak values: instance id or object address -> userdata
    int metatables = LUA_NOREF;   // class -> object metatable
    int classTables = LUA_NOREF;  // class -> class table
    int typeCache = LUA_NOREF;    // weak values: class -> type value
    int valueCache = LUA_NOREF;   // weak values: address of a shared list or map -> userdata

    // The marker is a thread-local's address: cheaper to compare on every callback than a thread id.
    bool OnOwnerThread() const { return ThreadMarker() == ownerMarker; }
    std::shared_ptr<RefHandle> Reference(lua_State* L, int idx);
    // Frees the references released from other threads.
    void DrainReleased();
};

// Compiles `size` bytes of Lua text as a chunk named `chunkName`; a precompiled (binary) chunk is
// refused with a message naming the chunk, since Lua does not verify bytecode. Lua's status code.
int LoadText(lua_State* L, const char* data, size_t size, const char* chunkName);

// The message handler of every host-to-Lua call: keeps the traceback, passes the error on.
int Traceback(lua_State* L);
// The error at the top of the stack as text (without calling metamethods).
std::string ErrorText(lua_State* L, int idx);
[[noreturn, gnu::cold]] void ThrowCallError(lua_State* L);

// Every call from the host into Lua: calls the function below `nargs` arguments in protected mode,
// the message handler just below the function; throws LuaException with the message and traceback.
// `handler` is the message handler's slot when the caller knows it.
inline void ProtectedCall(lua_State* L, int nargs, int nresults, int handler) {
    EnvCore::Of(L).lastTraceback.clear();
    if (lua_pcall(L, nargs, nresults, handler) != LUA_OK) ThrowCallError(L);
}
inline void ProtectedCall(lua_State* L, int nargs, int nresults) {
    ProtectedCall(L, nargs, nresults, lua_gettop(L) - nargs - 1);
}

// Debug builds check that the binding left the stack as it counted: otherwise a call would run the
// wrong slot, or a result would come from the wrong one. A mismatch throws, naming `where`.
#ifdef NDEBUG
inline void CheckTop(lua_State*, int, const char*) {}
#else
void CheckTop(lua_State* L, int expected, const char* where);
#endif

// The stack top when made (debug builds only), to check what was pushed since.
class StackMark {
  public:
#ifdef NDEBUG
    explicit StackMark(lua_State*) {}
    void Expect(lua_State*, int, const char*) const {}
#else
    explicit StackMark(lua_State* L) : top_(lua_gettop(L)) {}
    void Expect(lua_State* L, int pushed, const char* where) const { CheckTop(L, top_ + pushed, where); }

  private:
    int top_;
#endif
};

// Runs a host function called from Lua: C++ exceptions become Lua errors, raised only after every
// C++ object of the call is gone.
void StoreError(const char* message, size_t size);
[[noreturn]] void RaiseStoredError(lua_State* L);

template <class F>
inline int Guarded(lua_State* L, F&& body) {
    EnvCore& core = EnvCore::Of(L);
    lua_State* saved = core.current;
    core.current = L;
    {
        try {
            int n = body();
            core.current = saved;
            return n;
        } catch (const LuaException& e) {
            StoreError(e.message().data(), e.message().size());
        } catch (const std::exception& e) {
            StoreError(e.what(), std::char_traits<char>::length(e.what()));
        } catch (...) {
            StoreError("unknown host exception", 22);
        }
    }
    core.current = saved;
    RaiseStoredError(L);
}

// Pushes the object metatable of a class, building it on first use.
void PushClassMetatable(lua_State* L, const engine::TypeInfo* type);
// Pushes the class table (or enumeration table) of a type, building it on first use.
void PushClassTable(lua_State* L, const engine::TypeInfo* type);
// Sets up the Host root, the box metatables and the caches of a new VM.
void OpenBinding(lua_State* L);
// Makes the VM's loaders (after package.preload) the only module searchers; removes package.loadlib.
void InstallLoaderSearcher(lua_State* L);
// Removes what starts processes: os.execute, io.popen.
void RemoveProcessFunctions(lua_State* L);
// Puts the standard file, load and debug functions behind the VM's walls.
void ConfineStandardLibraries(lua_State* L);

}  // namespace detail
}  // namespace script
