// Components and one timing utility around battle models and scenes: the hop onto the stage, a
// model's named attach points, markers of Lua-driven objects, a block timer, the skeletal UI animation
// loaded by a short name, and the baked lightmaps a 3D stage template puts back into the scene.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/component.h"
#include "engine/json_types.h"
#include "engine/math.h"
#include "engine/renderer.h"
#include "engine/skeleton/skeleton_graphic.h"
#include "resources/resource_ref.h"
#include "script/lua_ref.h"
#include "services/callback.h"

class ComeOnStage : public engine::Component {
public:
    bool bComeToState = true;
    bool bInSitu = false;

    static engine::Vector3 Parabola(engine::Vector3 start, engine::Vector3 end, float height, float t);
    // Where the hop lands: 3 along x and 5 along z for a "PlayerUnit", 5 back along z otherwise.
    engine::Vector3 EndSpot() const;

    void Start() override;
    bool InvokeMethod(const std::string& method) override;

private:
    void SuccessivelyToEnter();
};

class PivotPointData : public engine::Component {
public:
    std::vector<std::string> _pivotNameList;
    std::vector<engine::Ref<engine::Transform>> _dataList;
    // Template paths of the transforms (under this object), resolved into _dataList when it wakes.
    std::vector<std::string> _dataPaths;

    std::vector<engine::Ref<engine::Transform>>& GetAllData() { return _dataList; }
    // Throws (a Lua error naming the pivot) when the name's index lies beyond the transforms.
    engine::Transform* GetPivot(const std::string& name) const;
    bool AddPivot(const std::string& name, engine::Transform* transform);

    void Awake() override;
};

class PathPoint : public engine::Component {
public:
    script::LuaTable selfTable;
    void Start() override;
};

class BulletPoint : public engine::Component {
public:
    float radio = 0.2f;
    void Start() override;
    bool InvokeMethod(const std::string& method) override;

private:
    void TimeOnDestroy();
};

class SpawnEffectSetting : public engine::Component {};

// Measures a block of work: made with a tag, disposed at the end, it logs the elapsed milliseconds.
class StopTime {
public:
    // The stopwatch's clock in milliseconds (tests replace it).
    static inline std::function<double()> clock;

    explicit StopTime(std::string tag);
    ~StopTime();
    StopTime(const StopTime&) = delete;
    StopTime& operator=(const StopTime&) = delete;
    // Logs once; later calls do nothing.
    void Dispose();

private:
    static double Now();
    std::string _tag;
    double _start = 0;
    bool disposed_ = false;
};

class EasySkeleton : public engine::Component {
public:
    using SkeletonHandle = services::CallBack<std::shared_ptr<EngineBridge::Resource::ResourceRef>, engine::SkeletonDataAsset*>;

    engine::Ref<engine::SkeletonDataAsset> dataAsset;
    engine::Ref<engine::SkeletonGraphic> graphic;
    std::shared_ptr<EngineBridge::Resource::ResourceRef> resourceRef;
    std::string path;
    std::string now_path;

    // The address of the skeleton data of a short name.
    static std::string AddressOf(const std::string& name);
    // A name with a path separator, "..", a NUL byte or nothing in it is refused with an error.
    void ChangeAsset(const std::string& name);
    void LoadSkeletonDataAsset(const std::string& address, SkeletonHandle handle);
    // How many loads this component asked for (tests).
    int requestCount() const { return requests_; }

    void Awake() override;
    void FixedUpdate() override;
    void OnDestroy() override;

private:
    void SetAsset(const std::string& requested, std::shared_ptr<EngineBridge::Resource::ResourceRef> ref,
                  engine::SkeletonDataAsset* asset);
    std::string inFlight_;  // the name of the request still out, if any
    int requests_ = 0;
};

class TemplateLightmapData : public engine::Component {
public:
    struct RendererInfo {
        engine::Ref<engine::Renderer> renderer;
        std::string rendererPath;  // under the template root; resolved when the component wakes
        int lightmapIndex = -1;
        engine::Vector4 lightmapOffsetScale{1, 1, 0, 0};
    };
    struct LightInfo {
        engine::Ref<engine::Light> light;
        std::string lightPath;
        int lightmapBaketype = 0;
        int mixedLightingMode = 0;
    };

    std::vector<RendererInfo> m_RendererInfo;
    std::vector<engine::Ref<engine::Texture2D>> m_Lightmaps;
    std::vector<engine::Ref<engine::Texture2D>> m_LightmapsDir;
    std::vector<engine::Ref<engine::Texture2D>> m_ShadowMasks;
    std::vector<LightInfo> m_LightInfo;

    void Init();
    // Renderers whose index lies outside `offsets` are skipped with a warning.
    static void ApplyRendererInfo(const std::vector<RendererInfo>& infos, const std::vector<int>& offsets,
                                  const std::vector<LightInfo>& lights);

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    int sceneLoadedHandler_ = 0;
};

void to_json(engine::Json& j, const TemplateLightmapData::RendererInfo& r);
void from_json(const engine::Json& j, TemplateLightmapData::RendererInfo& r);
void to_json(engine::Json& j, const TemplateLightmapData::LightInfo& l);
void from_json(const engine::Json& j, TemplateLightmapData::LightInfo& l);
