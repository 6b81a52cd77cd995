// The manifest reader: the input is the manifest's five lists, one row per line, the fields Path,
// RefCount, Guid, Dep and Size separated by tabs (missing fields make the lists differ in length).
// The rows are read into the bundle map, the first keys are loaded at once (which walks their
// dependency trees; no bundle file exists, so every open fails), the handles are given back and the
// late step unloads. Errors are expected; crashes, leaks and deep recursion are not.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "services/game_log.h"
#include "services/logger_utility.h"
#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/platform/application.h"
#include "engine/player.h"
#include "resources/resources_manager.h"

namespace {

using EngineBridge::Resource::ResourceRef;
using EngineBridge::Resource::ResourcesManager;

class Quiet : public LoggerUtility {
public:
    void Log(std::string_view) override {}
    void Warning(std::string_view) override {}
    void Error(std::string_view) override {}
};

std::vector<std::string> Split(const std::string& text, char sep) {
    std::vector<std::string> out;
    size_t start = 0;
    while (true) {
        size_t at = text.find(sep, start);
        out.push_back(text.substr(start, at == std::string::npos ? std::string::npos : at - start));
        if (at == std::string::npos) return out;
        start = at + 1;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static engine::Player* player = [] {
        engine::Debug::SetLogEnabled(false);
        GameLog::Init(std::make_shared<Quiet>(), GameLog::LogLevel::All);
        auto& s = engine::Application::settings();
        s.platform = engine::RuntimePlatform::Android;
        s.dataPath = "/nonexistent/manifest-fuzz";
        s.persistentDataPath = "/nonexistent/manifest-fuzz-persistent";
        ResourcesManager::UsedAssetBundle = true;
        return new engine::Player();
    }();
    const std::string text(reinterpret_cast<const char*>(data), size);

    std::vector<std::string> lists[5];
    for (const std::string& line : Split(text, '\n')) {
        auto fields = Split(line, '\t');
        for (size_t i = 0; i < fields.size() && i < 5; ++i) lists[i].push_back(fields[i]);
    }
    ResourcesManager* m = ResourcesManager::CreateInstance();
    m->GetAssetInfo({&lists[0], &lists[1], &lists[2], &lists[3], &lists[4]});
    m->mInit = ResourcesManager::eResManagerState::Ready;
    std::vector<std::shared_ptr<ResourceRef>> refs;
    size_t loads = 0;
    for (const std::string& path : lists[0]) {
        if (loads++ == 8) break;
        auto info = EngineBridge::Resource::AssetInfo(path, "");
        refs.push_back(m->LoadImmediate(info.PathWithOutSuffix(), nullptr).ref);
        if (auto unit = m->FindLoadedUnit(info.PathWithOutSuffix())) (void)unit->Debug();
    }
    refs.clear();
    player->Step(1.0 / 60);
    engine::Object::DestroyImmediate(m->gameObject());
    return 0;
}
