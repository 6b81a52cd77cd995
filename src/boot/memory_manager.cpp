#include "boot/memory_manager.h"

#include <cctype>
#include <fstream>

#include "services/global_event.h"
#include "engine/platform/application.h"
#include "engine/platform/java_bridge.h"
#include "engine/log.h"
#include "engine/player.h"
#include "boot/boot_steps.h"
#include "boot/game_root.h"
#include "boot/zorn_event_lua_helper.h"

#include "engine/imgui/gui.h"
#include "engine/type_registry.h"
#include "resources/resources_manager.h"

ENGINE_REGISTER_TYPE(MemoryInfoRecord, "MemoryInfo.meminf") {
    type.Constructor<>()
        .Field("memtotal", &MemoryInfoRecord::memtotal)
        .Field("memfree", &MemoryInfoRecord::memfree)
        .Field("memused", &MemoryInfoRecord::memused)
        .Field("memavailable", &MemoryInfoRecord::memavailable)
        .Field("active", &MemoryInfoRecord::active)
        .Field("inactive", &MemoryInfoRecord::inactive)
        .Field("cached", &MemoryInfoRecord::cached)
        .Field("swapcached", &MemoryInfoRecord::swapcached)
        .Field("swaptotal", &MemoryInfoRecord::swaptotal)
        .Field("swapfree", &MemoryInfoRecord::swapfree);
}
ENGINE_REGISTER_TYPE(MemoryInfo, "MemoryInfo") {
    type.NoConstructor()
        .StaticField("minf", &MemoryInfo::minf)
        .StaticProperty("limitNum", [] { return MemoryInfo::limitNum; })
        .StaticMethod("GetMemoryInfo", &MemoryInfo::GetMemoryInfo)
        .StaticMethod("getMemInfo", &MemoryInfo::getMemInfo)
        .StaticMethod("mVal", &MemoryInfo::mVal)
        .StaticMethod("GetMemoryLimit", &MemoryInfo::GetMemoryLimit)
        .StaticMethod("gc_Collect", &MemoryInfo::gc_Collect);
}
ENGINE_REGISTER_TYPE(MemoryManager, "MemoryManager") {
    type.NoConstructor()
        .StaticField("OpenAutoMemoryClean", &MemoryManager::OpenAutoMemoryClean)
        .StaticField("totalReservedMemory", &MemoryManager::totalReservedMemory)
        .StaticField("totalAllocatedMemory", &MemoryManager::totalAllocatedMemory)
        .StaticField("freeMemory", &MemoryManager::freeMemory)
        .StaticField("allMemory", &MemoryManager::allMemory)
        .StaticField("usedMemory", &MemoryManager::usedMemory)
        .StaticField("UpdateMemoryTime", &MemoryManager::UpdateMemoryTime)
        .StaticField("tempTime", &MemoryManager::tempTime)
        .StaticMethod("Init", &MemoryManager::Init)
        .StaticMethod("Update", &MemoryManager::Update)
        .StaticMethod("MonitorMemorySize", &MemoryManager::MonitorMemorySize)
        .StaticMethod("NeedReleaseMemory", &MemoryManager::NeedReleaseMemory)
        .StaticMethod("OnLowMemoryCallBack", &MemoryManager::OnLowMemoryCallBack)
        .StaticMethod("FreeMemory", &MemoryManager::FreeMemory)
        .StaticMethod("FreeHeapMemory", &MemoryManager::FreeHeapMemory)
        .StaticMethod("ByteToM", &MemoryManager::ByteToM)
        .StaticMethod("GUI", &MemoryManager::GUI);
}

std::string MemoryInfo::MeminfoPath() {
    return engine::Application::Setting("meminfoPath", "/proc/meminfo").get<std::string>();
}

std::int64_t MemoryInfo::mVal(const std::string& s) {
    size_t i = 0;
    while (i < s.size() && !std::isdigit(static_cast<unsigned char>(s[i]))) ++i;
    if (i == s.size()) return -1;
    std::int64_t v = 0;
    for (; i < s.size() && std::isdigit(static_cast<unsigned char>(s[i])); ++i) {
        if (v > (INT64_MAX - 9) / 10 / 1024) return -1;
        v = v * 10 + (s[i] - '0');
    }
    return v * 1024;
}

bool MemoryInfo::getMemInfo() {
    std::ifstream in(MeminfoPath());
    if (!in) return false;
    struct Key {
        const char* name;
        std::int64_t meminf::*field;
    };
    // Matched by the exact key, so "Inactive:" never feeds "Active:" and "SwapCached:" never "Cached:".
    static const Key keys[] = {
        {"MemTotal:", &meminf::memtotal},   {"MemFree:", &meminf::memfree},       {"MemAvailable:", &meminf::memavailable},
        {"Active:", &meminf::active},       {"Inactive:", &meminf::inactive},     {"Cached:", &meminf::cached},
        {"SwapCached:", &meminf::swapcached}, {"SwapTotal:", &meminf::swaptotal}, {"SwapFree:", &meminf::swapfree},
    };
    std::string line;
    while (std::getline(in, line)) {
        size_t colon = line.find(':');
        if (colon == std::string::npos) continue;
        std::string key = line.substr(0, colon + 1);
        for (const Key& k : keys) {
            if (key != k.name) continue;
            std::int64_t v = mVal(line.substr(colon + 1));
            if (v >= 0) minf.*(k.field) = v;
            break;
        }
    }
    // Used memory is what is not available (free alone undercounts reclaimable caches).
    minf.memused = minf.memavailable > 0 ? minf.memtotal - minf.memavailable : minf.memtotal - minf.memfree;
    return true;
}

float MemoryInfo::GetMemoryLimit() {
    if (engine::Application::platform() != engine::RuntimePlatform::IPhonePlayer) return -1;
    std::int64_t total = minf.memtotal;
    if (total < 536870912LL) return 225;
    if (total < 1073741824LL) return 545;
    if (total <= 2147483647LL) return 1295;
    return 1940;
}

void MemoryInfo::gc_Collect() {
    engine::AndroidJavaClass system("java.lang.System");
    system.CallStatic("gc");
    system.Dispose();
}

void MemoryManager::Init() {
    GameRoot::s_OnApplicationLateUpdate += services::ApplicationVoidCallback(&MemoryManager::Update);
    if (engine::Player* p = engine::Player::Current()) lowMemoryHandler_ = p->AddLowMemoryHandler(&OnLowMemoryCallBack);
    if (engine::Application::isEditor()) {
        static const char key = 0;
        if (const auto& append = boot::BootSteps::Installed().appendDeveloperGUI)
            append(services::ApplicationVoidCallback::Keyed(&key, &MemoryManager::GUI));
        else
            GameRoot::ReportBootFailure(boot::BootSteps::MissingText("developer GUI", "host_devtools"));
    }
    ZornEventLuaHelper::AddLuaCallEvent("FreeMemory");
}

std::string MemoryManager::GUIText() {
    using EngineBridge::Resource::ResourcesManager;
    ResourcesManager* resources = ResourcesManager::CreateInstance();
    return "总内存：" + std::to_string(static_cast<int>(allMemory)) + "M\n" + "使用内存：" +
           std::to_string(static_cast<int>(usedMemory)) + "M\n" + "空闲内存：" + std::to_string(static_cast<int>(freeMemory)) +
           "M\n" + "内存阈值：" + std::to_string(static_cast<int>(MemoryInfo::GetMemoryLimit())) + "M\n" + "已加载资源：" +
           std::to_string(resources ? resources->AllLoadedResources().size() : 0) + "\n" + "等待删除的资源：" +
           std::to_string(ResourcesManager::DestoryQueueCount()) + "\n";
}

void MemoryManager::GUI() {
    engine::GUIStyle style;
    style.fontSize = 20;
    style.richText = true;
    style.alignment = engine::TextAnchor::UpperLeft;
    engine::GUILayout::Box(GUIText(), style);
}

void MemoryManager::MonitorMemorySize() {
    if (tempTime <= 0) {
        tempTime = UpdateMemoryTime;
        if (MemoryInfo::GetMemoryInfo()) {
            freeMemory = static_cast<float>(MemoryInfo::minf.memfree / 1024.0 / 1024.0);
            allMemory = static_cast<float>(MemoryInfo::minf.memtotal / 1024.0 / 1024.0);
            usedMemory = static_cast<float>(MemoryInfo::minf.memused / 1024.0 / 1024.0);
        }
    } else {
        tempTime -= engine::Time::deltaTime();
    }
    NeedReleaseMemory();
}

bool MemoryManager::NeedReleaseMemory() {
    float limit = MemoryInfo::GetMemoryLimit();
    return limit != -1 && limit <= usedMemory;
}

void MemoryManager::OnLowMemoryCallBack() {
    engine::Debug::LogWarning("低内存警告！！！");
    if (engine::Application::platform() != engine::RuntimePlatform::Android) FreeMemory();
}

void MemoryManager::FreeMemory() {
    GlobalEvent::DispatchEvent(MemoryEvent::FreeMemory);
    ZornEventLuaHelper::DispatchEventToLua("FreeMemory", {});
    FreeHeapMemory();
    engine::EngineSettings::UnloadUnusedAssets();
    engine::EngineSettings::CollectGarbage();
}

void MemoryManager::Reset() {
    if (lowMemoryHandler_)
        if (engine::Player* p = engine::Player::Current()) p->RemoveHandler(lowMemoryHandler_);
    lowMemoryHandler_ = 0;
    MemoryInfo::minf = {};
    freeMemory = allMemory = usedMemory = 0;
    tempTime = 0;
    UpdateMemoryTime = 0.5f;
}
