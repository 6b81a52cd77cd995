/*
 * Keeps one table of shaders by name behind a mutex. Find fills it with the built-in names on
 * first use, and Add goes through Find before it inserts, so a name keeps giving the same object.
 */
#include "engine/shader.h"

#include <map>
#include <mutex>

#include "engine/type_registry.h"

namespace engine {

ENGINE_REGISTER_TYPE(Shader, "Shader") { type.Base<Asset>().StaticMethod("Find", &Shader::Find); }

namespace {

struct Known {
    std::mutex mutex;
    std::map<std::string, std::shared_ptr<Shader>, std::less<>> byName;
};

Known& Shaders() {
    static Known* k = new Known();  // never destroyed: materials may ask during teardown
    return *k;
}

std::shared_ptr<Shader> Make(const std::string& name) {
    auto s = std::make_shared<Shader>();
    s->set_name(name);
    return s;
}

}  // namespace

const std::vector<std::string>& Shader::BuiltInNames() {
    static const std::vector<std::string> names = {"UI/Default", "Sprites/Default", "Unlit/Texture",
                                                   "Unlit/Transparent", "Unlit/Color", "Standard",
                                                   kImageGrey};
    return names;
}

std::shared_ptr<Shader> Shader::Find(const std::string& name) {
    auto& k = Shaders();
    std::lock_guard lock(k.mutex);
    if (k.byName.empty())
        for (auto& n : BuiltInNames()) k.byName.emplace(n, Make(n));
    auto it = k.byName.find(name);
    return it == k.byName.end() ? nullptr : it->second;
}

std::shared_ptr<Shader> Shader::Add(const std::string& name) {
    // Find must run before the lock below, as the mutex is not recursive. It also puts the
    // built-ins in first; once the table held an added shader, the empty check would skip them.
    if (auto s = Find(name)) return s;
    auto& k = Shaders();
    std::lock_guard lock(k.mutex);
    // If another thread added the name between the two locks, emplace keeps that shader and
    // returns it.
    return k.byName.emplace(name, Make(name)).first->second;
}

}  // namespace engine
