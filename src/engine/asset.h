// Assets: engine objects that are loaded rather than placed (text assets, data assets, templates).
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/object.h"
#include "engine/type_info.h"

namespace engine {

class Asset : public Object {
public:
    ~Asset() override { CountEnd(); }
    // Counts this asset's end (destroyed or released) in WatchedEnds(), so holders of many handles
    // to a few assets check them again only when the count moves, instead of at every use.
    void WatchEnd() { endWatched_ = true; }
    // Moves whenever a watched asset is destroyed or released; never reaches UINT64_MAX.
    static std::uint64_t WatchedEnds() { return watchedEnds_.load(std::memory_order_relaxed); }

protected:
    void DestroyNow() override {
        Object::DestroyNow();
        CountEnd();
    }

private:
    void CountEnd() {
        if (endWatched_) watchedEnds_.fetch_add(1, std::memory_order_relaxed);
    }
    bool endWatched_ = false;
    // Atomic: the last owner of an asset may let go of it off the main thread.
    static inline std::atomic<std::uint64_t> watchedEnds_{0};
};

class TextAsset : public Asset {
public:
    TextAsset() = default;
    TextAsset(std::string name, std::string bytes);

    // UTF-8 text without a leading byte-order mark.
    std::string text() const;
    const std::string& bytes() const { return bytes_; }

private:
    std::string bytes_;
};

// A data asset whose fields are set through the type registry ("GameSetting" is one).
class ScriptableObject : public Asset {
public:
};

// Sets the registered fields of `target` from a JSON object; false (with `error`) on an unknown field
// or a value of the wrong shape. Object-handle fields are left to `objectField` when given.
bool ApplyFields(Object& target, const TypeInfo& type, const Json& fields, std::string& error,
                 const std::function<bool(const FieldInfo&, const Json&)>& objectField = nullptr);

}  // namespace engine
