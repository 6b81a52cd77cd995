/*
 * Registers the stage components with the type registry and implements them. Templates name their
 * objects by path; Awake turns these paths into live references, and the lightmap component must
 * do so before Init hands out lightmap indexes. Delayed calls go through Invoke and come back by
 * name in InvokeMethod. Tweens, asset loads and scene handlers may finish after their object is
 * gone, so their callbacks hold a Ref and check it first. For skeletons, ChangeAsset only records
 * a name, FixedUpdate starts the load and SetAsset takes the delivery, ignoring one that is no
 * longer wanted.
 */
#include "battle/stage_helpers.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "boot/lua_behaviour.h"
#include "engine/animation/animator.h"
#include "engine/asset_hooks.h"
#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/player.h"
#include "engine/random.h"
#include "engine/shader.h"
#include "engine/transform.h"
#include "engine/tween/dotween.h"
#include "engine/type_registry.h"
#include "resources/resources_manager.h"

using EngineBridge::Resource::ResourceRef;
using EngineBridge::Resource::ResourcesManager;
using engine::Vector3;

namespace {

// {"ref": path} of an object under the template root; empty for none.
std::string RefPath(const engine::Json& j, const char* key) {
    auto it = j.find(key);
    if (it == j.end() || it->is_null()) return {};
    // A missing key or a null means no object, but any other shape throws: "renderer": "Body" is
    // an error, not a reference silently lost.
    if (!it->is_object() || !it->contains("ref") || !(*it)["ref"].is_string())
        throw std::runtime_error(std::string("'") + key + "' is {\"ref\": path}");
    return (*it)["ref"].get<std::string>();
}

// An empty path or "." means the root itself. Awake skips empty paths before calling this, so a
// template has to write "." to name its own root.
template <class C>
C* FindUnder(engine::Transform* root, const std::string& path) {
    engine::Transform* t = path.empty() || path == "." ? root : root->Find(path);
    return t ? t->gameObject()->GetComponent<C>() : nullptr;
}

}  // namespace

// The path is saved, not the live renderer. An empty path leaves the key out, which from_json
// reads back as empty.
void to_json(engine::Json& j, const TemplateLightmapData::RendererInfo& r) {
    j = engine::Json{{"lightmapIndex", r.lightmapIndex}, {"lightmapOffsetScale", r.lightmapOffsetScale}};
    if (!r.rendererPath.empty()) j["renderer"] = engine::Json{{"ref", r.rendererPath}};
}
void from_json(const engine::Json& j, TemplateLightmapData::RendererInfo& r) {
    r.rendererPath = RefPath(j, "renderer");
    // A missing index becomes -1, which ApplyRendererInfo skips with a warning. A missing scale
    // and offset leaves the value r already holds, {1, 1, 0, 0} in a fresh entry.
    r.lightmapIndex = j.value("lightmapIndex", -1);
    if (j.contains("lightmapOffsetScale")) r.lightmapOffsetScale = j["lightmapOffsetScale"].get<engine::Vector4>();
}
void to_json(engine::Json& j, const TemplateLightmapData::LightInfo& l) {
    j = engine::Json{{"lightmapBaketype", l.lightmapBaketype}, {"mixedLightingMode", l.mixedLightingMode}};
    if (!l.lightPath.empty()) j["light"] = engine::Json{{"ref", l.lightPath}};
}
void from_json(const engine::Json& j, TemplateLightmapData::LightInfo& l) {
    l.lightPath = RefPath(j, "light");
    l.lightmapBaketype = j.value("lightmapBaketype", 0);
    l.mixedLightingMode = j.value("mixedLightingMode", 0);
}

ENGINE_REGISTER_TYPE(ComeOnStage, "ComeOnStage") {
    type.Base<engine::Component>()
        .Field("bComeToState", &ComeOnStage::bComeToState)
        .Field("bInSitu", &ComeOnStage::bInSitu)
        .StaticMethod("Parabola", &ComeOnStage::Parabola);
}

ENGINE_REGISTER_TYPE(PivotPointData, "PivotPointData") {
    type.Base<engine::Component>()
        .Field("_pivotNameList", &PivotPointData::_pivotNameList)
        .Field("_dataList", &PivotPointData::_dataList)
        .Field("_dataPaths", &PivotPointData::_dataPaths)
        .Method("GetAllData", &PivotPointData::GetAllData)
        .Method("GetPivot", &PivotPointData::GetPivot)
        .Method("AddPivot", &PivotPointData::AddPivot);
}

ENGINE_REGISTER_TYPE(PathPoint, "PathPoint") { type.Base<engine::Component>().Field("selfTable", &PathPoint::selfTable); }
ENGINE_REGISTER_TYPE(BulletPoint, "BulletPoint") { type.Base<engine::Component>().Field("radio", &BulletPoint::radio); }
ENGINE_REGISTER_TYPE(SpawnEffectSetting, "SpawnEffectSetting") { type.Base<engine::Component>(); }

// StopTime cannot be copied, so the constructor hands out a shared_ptr.
ENGINE_REGISTER_TYPE(StopTime, "StopTime") {
    type.Constructor([](std::string tag) { return std::make_shared<StopTime>(std::move(tag)); })
        .Method("Dispose", &StopTime::Dispose);
}

ENGINE_REGISTER_TYPE(EasySkeleton, "EasySkeleton") {
    type.Base<engine::Component>()
        .Field("dataAsset", &EasySkeleton::dataAsset)
        .Field("graphic", &EasySkeleton::graphic)
        .Field("resourceRef", &EasySkeleton::resourceRef)
        .Field("path", &EasySkeleton::path)
        .Field("now_path", &EasySkeleton::now_path)
        .Method("ChangeAsset", &EasySkeleton::ChangeAsset)
        .Method("LoadSkeletonDataAsset", &EasySkeleton::LoadSkeletonDataAsset)
        .Method("FixedUpdate", &EasySkeleton::FixedUpdate);
}

// rendererPath is not registered as a field; it comes in through from_json.
ENGINE_REGISTER_TYPE(TemplateLightmapData::RendererInfo, "TemplateLightmapData.RendererInfo") {
    using R = TemplateLightmapData::RendererInfo;
    type.Constructor<>()
        .Field("renderer", &R::renderer)
        .Field("lightmapIndex", &R::lightmapIndex)
        .Field("lightmapOffsetScale", &R::lightmapOffsetScale);
}
ENGINE_REGISTER_TYPE(TemplateLightmapData::LightInfo, "TemplateLightmapData.LightInfo") {
    using L = TemplateLightmapData::LightInfo;
    type.Constructor<>()
        .Field("light", &L::light)
        .Field("lightmapBaketype", &L::lightmapBaketype)
        .Field("mixedLightingMode", &L::mixedLightingMode);
}
ENGINE_REGISTER_TYPE(TemplateLightmapData, "TemplateLightmapData") {
    using T = TemplateLightmapData;
    type.Base<engine::Component>()
        .Field("m_RendererInfo", &T::m_RendererInfo)
        .Field("m_Lightmaps", &T::m_Lightmaps)
        .Field("m_LightmapsDir", &T::m_LightmapsDir)
        .Field("m_ShadowMasks", &T::m_ShadowMasks)
        .Field("m_LightInfo", &T::m_LightInfo);
}

// ---- ComeOnStage ----

Vector3 ComeOnStage::Parabola(Vector3 start, Vector3 end, float height, float t) {
    // The arc is 4 * height * x * (1 - x): zero at both ends and equal to height halfway. With
    // height 5 it gives 3.75 at 0.25 and 5 at 0.5.
    auto f = [height](float x) { return -4 * height * x * x + 4 * height * x; };
    // Only the straight part is clamped, while the arc uses t as given, so callers should keep t
    // within 0 to 1.
    const float c = std::clamp(t, 0.0f, 1.0f);
    Vector3 mid = start + (end - start) * c;
    return {mid.x, f(t) + start.y + (end.y - start.y) * c, mid.z};
}

// The spot is relative to the current position, so the answer changes once the object has moved. A
// "PlayerUnit" at the origin gets (3, 0, 5), any other object (3, 0, -5).
Vector3 ComeOnStage::EndSpot() const {
    Vector3 p = transform()->position();
    return gameObject()->CompareTag("PlayerUnit") ? Vector3{p.x + 3, p.y, p.z + 5} : Vector3{p.x + 3, p.y, p.z - 5};
}

void ComeOnStage::Start() {
    // bInSitu wins over bComeToState: the object is put on its end spot at once, with no hop and
    // no animator flag. With both flags false it stays where it is.
    if (bInSitu) {
        transform()->set_position(EndSpot());
        return;
    }
    if (bComeToState) Invoke("SuccessivelyToEnter", 1);
}

bool ComeOnStage::InvokeMethod(const std::string& method) {
    // The name must match the string given to Invoke in Start. Other names go on to the base
    // class.
    if (method != "SuccessivelyToEnter") return Component::InvokeMethod(method);
    SuccessivelyToEnter();
    return true;
}

void ComeOnStage::SuccessivelyToEnter() {
    engine::Ref<engine::Animator> animator(gameObject()->GetComponentInChildren<engine::Animator>());
    if (auto* a = animator.get()) a->SetBool("ComeOnStage", true);
    // Both ends are fixed before the tween moves anything; calling EndSpot on every update would
    // push the target ahead of the object.
    const Vector3 start = transform()->position();
    const Vector3 end = EndSpot();
    engine::Ref<engine::Transform> self(transform());
    float progress = 0;
    // The getter returns its own captured copy, which stays 0, so the tween runs from 0 to 1 and
    // the setter turns that progress into a position. The random duration keeps units that start
    // together from landing in step.
    auto hop = engine::DOTween::To([progress] { return progress; },
                                   [self, start, end](float v) {
                                       if (auto* t = self.get()) t->set_position(Parabola(start, end, 5, v));
                                   },
                                   1.0f, engine::Random::Range(0.2f, 0.4f));
    // Linear easing passes the progress on evenly, leaving the shape of the hop to Parabola. The
    // target ties the tween to this transform.
    hop->SetEase(engine::Ease::Linear)->SetTarget(transform());
    hop->OnComplete([animator] {
        if (auto* a = animator.get()) a->SetBool("ComeOnStage", false);
    });
}

// ---- PivotPointData ----

void PivotPointData::Awake() {
    for (std::size_t i = 0; i < _dataPaths.size(); ++i) {
        // Slots share their index with _pivotNameList, so an empty path still takes one. Paths
        // {"head", "", "foot"} give three slots, the middle one null.
        if (i >= _dataList.size()) _dataList.resize(i + 1);
        // A transform that is already assigned takes precedence over its path.
        if (_dataList[i] || _dataPaths[i].empty()) continue;
        engine::Transform* t = transform()->Find(_dataPaths[i]);
        if (!t) engine::Debug::LogWarning("PivotPointData '" + name() + "': no object at '" + _dataPaths[i] + "'");
        _dataList[i] = engine::Ref<engine::Transform>(t);
    }
}

engine::Transform* PivotPointData::GetPivot(const std::string& pivotName) const {
    if (_pivotNameList.empty() || pivotName.empty()) return nullptr;
    // The search runs from the back, so of two equal names the later one wins.
    for (std::size_t i = _pivotNameList.size(); i-- > 0;) {
        if (_pivotNameList[i] != pivotName) continue;
        if (i >= _dataList.size())
            throw std::out_of_range("PivotPointData.GetPivot: pivot '" + pivotName + "' has no transform (index " +
                                    std::to_string(i) + ", " + std::to_string(_dataList.size()) + " transforms)");
        // This can be null as well, when the path was not found, so a null result does not prove
        // that the name is unknown.
        return _dataList[i].get();
    }
    return nullptr;
}

bool PivotPointData::AddPivot(const std::string& pivotName, engine::Transform* t) {
    if (pivotName.empty()) return false;
    if (std::find(_pivotNameList.begin(), _pivotNameList.end(), pivotName) != _pivotNameList.end()) {
        engine::Debug::LogWarning("already contains " + pivotName + " in pivotNamelist.");
        return false;
    }
    // Null is compared like any other value, so it is refused once the list holds a null slot,
    // such as one Awake could not resolve.
    if (std::find(_dataList.begin(), _dataList.end(), engine::Ref<engine::Transform>(t)) != _dataList.end()) {
        engine::Debug::LogWarning("already contains " + (t ? t->gameObject()->name() : std::string("null")) + " in dataList.");
        return false;
    }
    // The new name and transform share one index only if both lists had the same length before the
    // call.
    _pivotNameList.push_back(pivotName);
    _dataList.emplace_back(t);
    return true;
}

// ---- PathPoint, BulletPoint ----

void PathPoint::Start() {
    // The table is read once, at Start; without a LuaBehaviour or its lua_component, selfTable
    // stays as it was.
    if (auto* b = GetComponent<LuaBehaviour>(); b && b->lua_component) selfTable = b->lua_component->selfTable;
}

void BulletPoint::Start() { Invoke("TimeOnDestroy", 3); }

bool BulletPoint::InvokeMethod(const std::string& method) {
    if (method != "TimeOnDestroy") return Component::InvokeMethod(method);
    TimeOnDestroy();
    return true;
}

// Destroys the whole game object, not just this component.
void BulletPoint::TimeOnDestroy() { engine::Object::Destroy(gameObject()); }

// ---- StopTime ----

double StopTime::Now() {
    if (clock) return clock();
    using namespace std::chrono;
    // steady_clock never runs backwards, so a change of the system time cannot distort a
    // measurement.
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

StopTime::StopTime(std::string tag) : _tag(std::move(tag)), _start(Now()) {}

// Destruction logs nothing; a measurement that is never disposed leaves no trace.
StopTime::~StopTime() = default;

void StopTime::Dispose() {
    if (disposed_) return;
    disposed_ = true;
    // The clock can be replaced between the two readings, so a negative difference is cut to 0.
    // The cast below drops the fraction: 12.9 is logged as 12.
    const double elapsed = std::max(0.0, Now() - _start);
    engine::Debug::Log("测试名称：" + _tag + "   总耗毫秒：" + std::to_string(static_cast<long long>(elapsed)));
}

// ---- EasySkeleton ----

std::string EasySkeleton::AddressOf(const std::string& n) {
    // The short name goes in twice, as folder and as file: "hero" gives a path through hero_json
    // to a file starting with hero_data_.
    return std::string("Art/") + engine::SkeletonGraphic::kFolderName + "/shijian/" + n + "_json/" + n + "_data_" +
           engine::SkeletonGraphic::kDataAssetWord;
}

void EasySkeleton::Awake() { graphic = engine::Ref<engine::SkeletonGraphic>(GetComponent<engine::SkeletonGraphic>()); }

void EasySkeleton::ChangeAsset(const std::string& assetName) {
    // Looked up again because the graphic may have been added or replaced since Awake.
    graphic = engine::Ref<engine::SkeletonGraphic>(GetComponent<engine::SkeletonGraphic>());
    if (!graphic) {
        engine::Debug::LogError(std::string("当前对象没有绑定") + engine::SkeletonGraphic::kComponentName + "组件");
        return;
    }
    // "$" is refused too. A refused name leaves path untouched, so the current skeleton stays.
    if (assetName.empty() || assetName.find('/') != std::string::npos || assetName.find('\\') != std::string::npos ||
        assetName.find('$') != std::string::npos || assetName.find("..") != std::string::npos ||
        assetName.find('\0') != std::string::npos) {
        engine::Debug::LogError("EasySkeleton.ChangeAsset: '" + assetName + "' is not a skeleton name");
        return;
    }
    // Naming another asset lets a name whose load never came back be asked for again later.
    if (assetName != path) inFlight_.clear();
    // Only the wish is stored here. Several changes between two fixed steps cost one load, for the
    // last name.
    path = assetName;
}

void EasySkeleton::FixedUpdate() {
    // Without the inFlight_ test, every fixed step would ask again until the first load came back.
    if (now_path == path || path.empty() || inFlight_ == path) return;
    // Set before the load is requested: if the callback ran inside that call, setting it
    // afterwards would undo the clearing in SetAsset and block later requests for this name.
    inFlight_ = path;
    const std::string requested = path;
    engine::Ref<EasySkeleton> self(this);
    LoadSkeletonDataAsset(AddressOf(requested), [self, requested](std::shared_ptr<ResourceRef> ref, engine::SkeletonDataAsset* asset) {
        if (EasySkeleton* me = self.get()) me->SetAsset(requested, std::move(ref), asset);
    });
}

void EasySkeleton::LoadSkeletonDataAsset(const std::string& address, SkeletonHandle handle) {
    ResourcesManager* manager = ResourcesManager::Instance().get();
    // The handle is not called here, so inFlight_ keeps the name and the error is not repeated on
    // every step. The name is tried again only after another one has been set in between.
    if (!manager) {
        engine::Debug::LogError("EasySkeleton: no resource manager to load '" + address + "'");
        return;
    }
    ++requests_;
    manager->LoadAsset(address, engine::TypeOf<engine::SkeletonDataAsset>(), [handle](std::shared_ptr<ResourceRef> ref) {
        if (!handle) return;
        // The asset is read before ref is moved away on the next line. A failed load still reaches
        // the handle, with a null asset.
        auto* asset = ref ? dynamic_cast<engine::SkeletonDataAsset*>(ref->Asset()) : nullptr;
        handle(std::move(ref), asset);
    });
}

void EasySkeleton::SetAsset(const std::string& requested, std::shared_ptr<ResourceRef> ref, engine::SkeletonDataAsset* asset) {
    // A late delivery must not clear the mark of a newer request. If "a" is asked for, then "b",
    // and "a" arrives first, inFlight_ stays "b" and "a" is not shown.
    if (inFlight_ == requested) inFlight_.clear();
    // A delivery for a name asked for earlier would show the wrong skeleton as the current one.
    if (requested != path) return;
    // Set even when the asset is null, so a failed load counts as settled and is not retried on
    // every step; the old skeleton stays.
    now_path = path;
    if (!asset) return;
    // The same reference may be delivered again; releasing it then would give up the one about to
    // be kept.
    if (resourceRef && resourceRef != ref) resourceRef->release();
    resourceRef = std::move(ref);
    dataAsset = engine::Ref<engine::SkeletonDataAsset>(asset);
    engine::SkeletonGraphic* g = graphic.get();
    if (!g) return;
    g->set_skeletonDataAsset(asset);
    // The animation state is used only after a successful rebuild from the new data.
    if (!g->Initialize(true)) return;
    if (auto* state = g->AnimationState()) state->SetAnimation(0, "idle", true);
    g->initialSkinName = "default";
    g->set_timeScale(1);
    if (auto shader = engine::Shader::Find(engine::SkeletonGraphic::kShaderName)) g->material()->set_shader(shader->name());
    g->TrimRenderers();
    g->UpdateMesh();
}

void EasySkeleton::OnDestroy() {
    // Gives back the reference kept by SetAsset; the reset keeps it from being released twice.
    if (resourceRef) resourceRef->release();
    resourceRef.reset();
}

// ---- TemplateLightmapData ----

void TemplateLightmapData::Awake() {
    // Must run before Init, since ApplyRendererInfo passes over entries without a live renderer or
    // light. References already set are kept.
    for (auto& info : m_RendererInfo)
        if (!info.renderer && !info.rendererPath.empty())
            info.renderer = engine::Ref<engine::Renderer>(FindUnder<engine::Renderer>(transform(), info.rendererPath));
    for (auto& info : m_LightInfo)
        if (!info.light && !info.lightPath.empty())
            info.light = engine::Ref<engine::Light>(FindUnder<engine::Light>(transform(), info.lightPath));
    Init();
}

void TemplateLightmapData::OnEnable() {
    engine::Player* player = engine::Player::Current();
    // A non-zero handle means already subscribed, so enabling twice does not add a second handler.
    if (!player || sceneLoadedHandler_) return;
    engine::Ref<TemplateLightmapData> self(this);
    sceneLoadedHandler_ = player->AddSceneLoadedHandler([self](engine::Scene&) {
        if (TemplateLightmapData* me = self.get()) me->Init();
    });
}

void TemplateLightmapData::OnDisable() {
    if (engine::Player* player = engine::Player::Current(); player && sceneLoadedHandler_) player->RemoveHandler(sceneLoadedHandler_);
    // Cleared even when the player is already gone, so that the next OnEnable can subscribe again.
    sceneLoadedHandler_ = 0;
}

void TemplateLightmapData::Init() {
    if (m_RendererInfo.empty()) return;
    std::vector<engine::LightmapData> scene = engine::LightmapSettings::lightmaps();
    // Maps each template lightmap index to its index in the scene's list. With scene maps {A, B}
    // and template maps {B, C} it becomes {1, 2}, and the combined list is {A, B, C}.
    std::vector<int> offsets(m_Lightmaps.size(), 0);
    std::vector<engine::LightmapData> added;
    int total = static_cast<int>(scene.size());
    // Direction maps and shadow masks are matched to colour maps by index, so a list of another
    // length is left out.
    const bool dirParallel = m_LightmapsDir.size() == m_Lightmaps.size();
    const bool maskParallel = m_ShadowMasks.size() == m_Lightmaps.size();
    for (std::size_t i = 0; i < m_Lightmaps.size(); ++i) {
        bool found = false;
        // Maps the scene already holds are reused, so running Init again after a scene load does
        // not append them twice.
        for (std::size_t s = 0; s < scene.size(); ++s)
            if (scene[s].lightmapColor == m_Lightmaps[i]) {
                offsets[i] = static_cast<int>(s);
                found = true;
            }
        if (found) continue;
        // Numbers continue from the end of the scene's list in the same order as added is filled;
        // the two must stay in step.
        offsets[i] = total++;
        engine::LightmapData d;
        d.lightmapColor = m_Lightmaps[i];
        if (dirParallel) d.lightmapDir = m_LightmapsDir[i];
        if (maskParallel) d.shadowMask = m_ShadowMasks[i];
        added.push_back(d);
    }
    // The scene's own entries stay in front, so indexes already held by other renderers remain
    // valid.
    std::vector<engine::LightmapData> combined = scene;
    combined.insert(combined.end(), added.begin(), added.end());
    // The mode is one setting for all lightmaps, so a single missing direction map switches it to
    // non-directional.
    bool directional = dirParallel;
    for (auto& t : m_LightmapsDir) directional = directional && static_cast<bool>(t);
    engine::LightmapSettings::set_lightmapsMode(directional ? engine::LightmapsMode::CombinedDirectional
                                                            : engine::LightmapsMode::NonDirectional);
    ApplyRendererInfo(m_RendererInfo, offsets, m_LightInfo);
    engine::LightmapSettings::set_lightmaps(std::move(combined));
}

void TemplateLightmapData::ApplyRendererInfo(const std::vector<RendererInfo>& infos, const std::vector<int>& offsets,
                                             const std::vector<LightInfo>& lights) {
    for (const auto& info : infos) {
        engine::Renderer* r = info.renderer.get();
        if (!r) continue;
        // info.lightmapIndex counts within the template, not the scene. With offsets {1, 2}, index
        // 1 becomes 2, while -1 or 2 is skipped.
        if (info.lightmapIndex < 0 || info.lightmapIndex >= static_cast<int>(offsets.size())) {
            engine::Debug::LogWarning("TemplateLightmapData: renderer '" + r->name() + "' has lightmap index " +
                                      std::to_string(info.lightmapIndex) + " outside the template's " +
                                      std::to_string(offsets.size()) + " lightmaps; skipped");
            continue;
        }
        r->lightmapIndex = offsets[static_cast<std::size_t>(info.lightmapIndex)];
        r->lightmapScaleOffset = info.lightmapOffsetScale;
    }
    for (const auto& info : lights) {
        engine::Light* l = info.light.get();
        if (!l) continue;
        // The light's whole baking output is replaced. Both modes are cast from plain integers
        // without a range check, so the template has to hold valid enum values.
        engine::LightBakingOutput out;
        out.probeOcclusionLightIndex = 0;
        out.occlusionMaskChannel = 0;
        out.lightmapBakeType = static_cast<engine::LightmapBakeType>(info.lightmapBaketype);
        out.mixedLightingMode = static_cast<engine::MixedLightingMode>(info.mixedLightingMode);
        out.isBaked = true;
        l->bakingOutput = out;
    }
}
