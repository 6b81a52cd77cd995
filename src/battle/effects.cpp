#include "battle/effects.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "boot/lua_manager.h"
#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/platform/application.h"
#include "engine/player.h"
#include "engine/random.h"
#include "engine/transform.h"
#include "engine/tween/dotween.h"
#include "engine/type_registry.h"
#include "resources/pool_manager.h"
#include "resources/resource_ref.h"

using EngineBridge::Resource::PoolManager;
using EngineBridge::Resource::ResourceRefKeeper;
using engine::Vector2;
using engine::Vector3;

void to_json(engine::Json& j, const ColorGradient& g) {
    engine::Json colors = engine::Json::array(), alphas = engine::Json::array();
    for (auto& k : g.colorKeys) colors.push_back({k.color.r, k.color.g, k.color.b, k.color.a, k.time});
    for (auto& k : g.alphaKeys) alphas.push_back({k.alpha, k.time});
    j = engine::Json{{"colorKeys", colors}, {"alphaKeys", alphas}};
}

void from_json(const engine::Json& j, ColorGradient& g) {
    constexpr std::size_t kMaxKeys = 8;  // as many as the engine's gradients hold
    g = ColorGradient{};
    for (auto& k : j.value("colorKeys", engine::Json::array())) {
        if (!k.is_array() || k.size() != 5) throw std::runtime_error("a colour key is [r, g, b, a, time]");
        if (g.colorKeys.size() < kMaxKeys)
            g.colorKeys.push_back({{k[0].get<float>(), k[1].get<float>(), k[2].get<float>(), k[3].get<float>()}, k[4].get<float>()});
    }
    for (auto& k : j.value("alphaKeys", engine::Json::array())) {
        if (!k.is_array() || k.size() != 2) throw std::runtime_error("an alpha key is [alpha, time]");
        if (g.alphaKeys.size() < kMaxKeys) g.alphaKeys.push_back({k[0].get<float>(), k[1].get<float>()});
    }
}

ENGINE_REGISTER_ENUM(E_FollowType, "E_FollowType") {
    type.Value("StartPos", E_FollowType::StartPos).Value("Parent", E_FollowType::Parent).Value("Follow", E_FollowType::Follow);
}
ENGINE_REGISTER_ENUM(E_FollowPoint, "E_FollowPoint") {
    type.Value("Root", E_FollowPoint::Root)
        .Value("LHand", E_FollowPoint::LHand)
        .Value("RHand", E_FollowPoint::RHand)
        .Value("Head", E_FollowPoint::Head)
        .Value("Spine", E_FollowPoint::Spine)
        .Value("Other", E_FollowPoint::Other);
}
ENGINE_REGISTER_ENUM(RandomMoveCoordinates, "RandomMoveCoordinates") {
    using R = RandomMoveCoordinates;
    type.Value("None", R::None).Value("XY", R::XY).Value("XZ", R::XZ).Value("YZ", R::YZ).Value("XYZ", R::XYZ);
}
ENGINE_REGISTER_TYPE(RandomMoveDelegate, "RandomMoveDelegate") { type.NoConstructor(); }

ENGINE_REGISTER_TYPE(EffectDestruction, "EffectDestruction") {
    type.Base<engine::Component>()
        .Field("destroyTime", &EffectDestruction::destroyTime)
        .Field("FollowPoint", &EffectDestruction::FollowPoint)
        .Field("e_FollowType", &EffectDestruction::e_FollowType)
        .Field("PutToPool", &EffectDestruction::PutToPool)
        .Property("Point", &EffectDestruction::Point, &EffectDestruction::set_Point)
        .Method("GetPointType", &EffectDestruction::GetPointType);
}

ENGINE_REGISTER_TYPE(EffectRandomMove, "EffectRandomMove") {
    using E = EffectRandomMove;
    type.Base<engine::Component>()
        .Field("RandomMoveRadius", &E::RandomMoveRadius)
        .Field("RandomMoveSpeed", &E::RandomMoveSpeed)
        .Field("RandomRange", &E::RandomRange)
        .Field("ReduceDistance", &E::ReduceDistance)
        .Field("RandomMoveCoordinates", &E::randomMoveCoordinates)
        .Field("Acceleration", &E::Acceleration)
        .Field("AcceleraionTime", &E::AcceleraionTime)
        .Field("IsLookAt", &E::IsLookAt)
        .Field("MoveSpeed", &E::MoveSpeed)
        .Field("targetPos", &E::targetPos)
        .Method("SetTarget", &E::SetTarget);
}

ENGINE_REGISTER_TYPE(MaskShader, "MaskShader") {
    type.Base<engine::Component>().Field("mask", &MaskShader::mask).Method("SetClip", &MaskShader::SetClip);
}
ENGINE_REGISTER_TYPE(ImageRotateEffect, "ImageRotateEffect") {
    type.Base<engine::Component>().Field("speed", &ImageRotateEffect::speed);
}
ENGINE_REGISTER_TYPE(EffectScript_ImageAlpha, "EffectScript_ImageAlpha") {
    type.Base<engine::Component>()
        .Field("AlphaCurve", &EffectScript_ImageAlpha::AlphaCurve)
        .Method("Process", &EffectScript_ImageAlpha::Process);
}
ENGINE_REGISTER_TYPE(EffectScript_TimeColor, "EffectScript_TimeColor") {
    type.Base<engine::Component>()
        .Field("ColorCurve", &EffectScript_TimeColor::ColorCurve)
        .Field("TimeScale", &EffectScript_TimeColor::TimeScale)
        .Method("Process", &EffectScript_TimeColor::Process);
}
ENGINE_REGISTER_TYPE(EffectScript_ObjectMoveY, "EffectScript_ObjectMoveY") {
    type.Base<engine::Component>()
        .Field("AnimCurve", &EffectScript_ObjectMoveY::AnimCurve)
        .Method("Process", &EffectScript_ObjectMoveY::Process);
}
ENGINE_REGISTER_TYPE(EffectScript_TextureLoop, "EffectScript_TextureLoop") {
    using E = EffectScript_TextureLoop;
    type.Base<engine::Component>()
        .Field("tileX", &E::tileX)
        .Field("tileY", &E::tileY)
        .Field("framerate", &E::framerate)
        .Field("Count", &E::Count)
        .Method("Process", &E::Process);
}
ENGINE_REGISTER_TYPE(EffectScript_TextureOffset, "EffectScript_TextureOffset") {
    using E = EffectScript_TextureOffset;
    type.Base<engine::Component>()
        .Field("IsSprite", &E::IsSprite)
        .Field("SpeedX", &E::SpeedX)
        .Field("SpeedY", &E::SpeedY)
        .Method("Process", &E::Process);
}
ENGINE_REGISTER_TYPE(EffectScript_TextureScale, "EffectScript_TextureScale") {
    using E = EffectScript_TextureScale;
    type.Base<engine::Component>()
        .Field("curveX", &E::curveX)
        .Field("curveY", &E::curveY)
        .Method("Process", &E::Process)
        .Method("OnEnable", &E::OnEnable);
}
ENGINE_REGISTER_TYPE(EffectScript_ImageUvAnimDrive, "EffectScript_ImageUvAnimDrive") {
    using E = EffectScript_ImageUvAnimDrive;
    type.Base<engine::Component>()
        .Field("DriveTargeName", &E::DriveTargeName)
        .Field("Tiling", &E::Tiling)
        .Field("Offset", &E::Offset)
        .Field("Reverse", &E::Reverse)
        .Property("Render", &E::Render);
}

namespace {

// A string once, not one built from a literal at every frame's property lookup.
const std::string kMainTex = "_MainTex";

bool Finite(Vector3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Outside play mode (an editor preview) the shared asset is shown as it is.
engine::Material* MaterialOf(engine::Renderer* r) {
    if (!r) return nullptr;
    return engine::Application::isPlaying() ? r->material() : r->sharedMaterial();
}

// `len` is the distance from `from` to `to`, which the caller has at hand.
Vector3 MoveTowards(Vector3 from, Vector3 to, float len, float maxStep) {
    if (len <= maxStep || len == 0) return to;
    return from + (to - from) / len * maxStep;
}

// floor(x) mod n for x >= 0 as fmod gives it, in integers while floor(x) fits one exactly.
int FrameIndex(double x, double frames) {
    if (x < 9.0e15) return static_cast<int>(static_cast<long long>(x) % static_cast<long long>(frames));
    return static_cast<int>(std::fmod(std::floor(x), frames));
}

}  // namespace

// ---- EffectDestruction ----

void EffectDestruction::set_Point(engine::Transform* point) {
    _point = engine::Ref<engine::Transform>(point);
    OnSetPoint();
}

void EffectDestruction::OnSetPoint() {
    engine::Transform* p = _point.get();
    if (!p) return;
    if (e_FollowType == E_FollowType::Parent) {
        if (p == transform() || p->IsChildOf(transform())) {
            engine::Debug::LogWarning("EffectDestruction '" + name() + "': its point is inside the effect; not re-parented");
            return;
        }
        transform()->SetParent(p, false);
    } else if (e_FollowType == E_FollowType::StartPos) {
        transform()->set_position(p->position());
    }
}

std::string EffectDestruction::GetPointType() const {
    switch (FollowPoint) {
        case E_FollowPoint::Root: return "Root";
        case E_FollowPoint::LHand: return "LHand";
        case E_FollowPoint::RHand: return "RHand";
        case E_FollowPoint::Head: return "Head";
        case E_FollowPoint::Spine: return "Spine";
        case E_FollowPoint::Other: return "Other";
    }
    return std::to_string(static_cast<int>(FollowPoint));
}

void EffectDestruction::Update() {
    if (e_FollowType != E_FollowType::Follow) return;
    if (engine::Transform* p = _point.get()) transform()->set_position(p->position());
}

void EffectDestruction::OnEnable() {
    if (!(destroyTime > 0)) return;
    // A pooled effect lives again: its finished countdown starts over.
    if (dt && !dt->IsActive()) dt.reset();
    if (!dt) {
        LiftTime = 1;
        engine::Ref<EffectDestruction> self(this);
        dt = engine::DOTween::To(
            [self] { return self ? self->LiftTime : 0.0f; },
            [self](float v) {
                if (EffectDestruction* me = self.get()) me->LiftTime = v;
            },
            0.0f, destroyTime);
        dt->SetTarget(this);
        dt->OnComplete([self] {
            if (EffectDestruction* me = self.get()) me->CountdownDone();
        });
    }
    dt->Play();
}

void EffectDestruction::OnDisable() {
    if (dt && dt->IsActive()) dt->Pause();
}

void EffectDestruction::OnDestroy() {
    if (dt) dt->Kill(false);
    dt.reset();
}

void EffectDestruction::CountdownDone() {
    if (PutToPool) {
        // Without a keeper the pool ignores the effect, which stays where it is.
        auto* keeper = GetComponent<ResourceRefKeeper>();
        PoolManager* pool = PoolManager::Instance().get();
        if (pool && keeper) pool->PutInPool(keeper, PoolManager::DEFAULTPOOL);
        else if (!pool) engine::Debug::LogWarning("EffectDestruction '" + name() + "': no pool manager to return to");
    } else {
        engine::Object::Destroy(gameObject());
    }
}

// ---- EffectRandomMove ----

void EffectRandomMove::SetTarget(engine::Transform* target, RandomMoveDelegate onEnd) {
    tTarget = engine::Ref<engine::Transform>(target);
    endEvent = std::move(onEnd);
    isMove = true;
}

Vector3 EffectRandomMove::GetTarPos() const {
    if (engine::Transform* t = tTarget.get()) return t->position();
    return targetPos;
}

void EffectRandomMove::OnLuaDeleteDelegate() { endEvent = nullptr; }

void EffectRandomMove::OnEnable() { isMove = false; }

void EffectRandomMove::Start() {
    InitializeDefault();
    engine::Ref<EffectRandomMove> self(this);
    disposeHandler_ = Delegate<void()>([self] {
        if (EffectRandomMove* me = self.get()) me->OnLuaDeleteDelegate();
    });
    LuaManager::AddLuaEvnDispose(disposeHandler_);
}

void EffectRandomMove::OnDestroy() {
    OnLuaDeleteDelegate();
    if (disposeHandler_) LuaManager::RemoveLuaEvnDispose(disposeHandler_);
    disposeHandler_ = nullptr;
}

void EffectRandomMove::InitializeDefault() {
    smootRandomPos = oldSmootRandomPos = Vector3{};
    if (IsLookAt)
        if (engine::Transform* t = tTarget.get()) transform()->LookAt(t->position());
    InitRandomVariables();
}

void EffectRandomMove::InitRandomVariables() {
    using engine::Random;
    deltaSpeed = RandomMoveSpeed * Random::Range(1.0f, RandomRange * 1000 + 1) / 1000 - 1;
    startTime = engine::Time::time();
    randomRadiusX = Random::Range(RandomMoveRadius / 20, RandomMoveRadius * 100) / 100;
    randomRadiusY = Random::Range(RandomMoveRadius / 20, RandomMoveRadius * 100) / 100;
    randomSpeed = Random::Range(RandomMoveSpeed / 20, RandomMoveSpeed * 100) / 100;
    randomDirection1 = Random::value() < 0.5f ? -1.0f : 1.0f;
    randomDirection2 = Random::value() < 0.5f ? -1.0f : 1.0f;
    randomDirection3 = Random::value() < 0.5f ? -1.0f : 1.0f;
}

void EffectRandomMove::UpdateSmootRandomhPos() {
    constexpr float kPi = 3.14159265358979f;
    const float t = engine::Time::time() - startTime;
    const float a = std::sin(t * randomSpeed) * randomDirection2 * randomRadiusX;
    const float b = std::sin(std::sin(t * deltaSpeed) + t * randomSpeed + t * randomDirection1 * kPi / 2) *
                    randomDirection3 * randomRadiusY;
    switch (randomMoveCoordinates) {
        case RandomMoveCoordinates::XY: smootRandomPos = {a, b, 0}; break;
        case RandomMoveCoordinates::XZ: smootRandomPos = {a, 0, b}; break;
        case RandomMoveCoordinates::YZ: smootRandomPos = {0, a, b}; break;
        case RandomMoveCoordinates::XYZ: smootRandomPos = {a, b, (a + b) * 0.5f * randomDirection1}; break;
        case RandomMoveCoordinates::None: break;
    }
}

void EffectRandomMove::FixedUpdate() {
    if (isMove) Move(engine::Time::fixedDeltaTime());
}

void EffectRandomMove::Move(float stepTime) {
    const Vector3 target = GetTarPos();
    engine::Transform* t = transform();
    const Vector3 pos = t->position();
    const float distance = (pos - target).magnitude();
    UpdateSmootRandomhPos();
    Vector3 wobble = randomMoveCoordinates == RandomMoveCoordinates::None ? Vector3{} : smootRandomPos - oldSmootRandomPos;
    float pace = 1;
    if (Acceleration.length() > 0) {
        // No acceleration time reads the curve's end: the flight is at full pace at once.
        pace = AcceleraionTime > 0 ? Acceleration.Evaluate((engine::Time::time() - startTime) / AcceleraionTime)
                                   : Acceleration.keys().back().value;
    }
    // |target - pos| is |pos - target| exactly: the distance serves both.
    Vector3 p = MoveTowards(pos, target, distance, pace * MoveSpeed * stepTime);
    const float reduce = ReduceDistance > 0 ? std::min(distance / ReduceDistance, 1.0f) : 1.0f;
    Vector3 next = p + wobble * reduce;
    // Settings that overflow leave the effect where it was rather than at a NaN position.
    if (Finite(next)) t->set_position(next);
    else next = pos;
    oldSmootRandomPos = smootRandomPos;
    if (endEvent && (next - target).magnitude() < 1e-5f) {
        auto report = endEvent;
        report();
    }
}

// ---- MaskShader, ImageRotateEffect ----

void MaskShader::Start() {
    // The particle renderer is any renderer on the object.
    if (auto* r = GetComponent<engine::Renderer>(); r && r->material())
        material = std::static_pointer_cast<engine::Material>(r->material()->shared_from_this());
    SetClip();
}

void MaskShader::SetClip() {
    engine::RectTransform* m = mask.get();
    if (!m || !material) return;
    auto corners = m->GetWorldCorners();
    material->SetFloat("_MinX", corners[0].x);
    material->SetFloat("_MinY", corners[0].y);
    material->SetFloat("_MaxX", corners[2].x);
    material->SetFloat("_MaxY", corners[2].y);
}

void ImageRotateEffect::Update() {
    const float angle = static_cast<float>(speed) * engine::Time::deltaTime();
    engine::Transform* t = transform();
    t->set_localRotation(t->localRotation() * engine::Quaternion::AngleAxis(angle, Vector3::forward()));
}

// ---- time curves ----

void EffectScript_ImageAlpha::Awake() { _render = engine::Ref<engine::Image>(GetComponent<engine::Image>()); }
void EffectScript_ImageAlpha::OnEnable() { mTime = 0; }
void EffectScript_ImageAlpha::Update() {
    mTime += engine::Time::deltaTime();
    Process(mTime);
}
void EffectScript_ImageAlpha::Process(float time) {
    _isStarted = true;
    engine::Image* image = _render.get();
    if (!image) return;
    engine::Color c = image->color();
    c.a = AlphaCurve.Evaluate(time);
    image->set_color(c);
}

void EffectScript_TimeColor::Awake() { _render = engine::Ref<engine::Image>(GetComponent<engine::Image>()); }
void EffectScript_TimeColor::OnEnable() { mTime = 0; }
void EffectScript_TimeColor::Update() {
    float t = mTime + engine::Time::deltaTime() * TimeScale;
    mTime = std::isfinite(t) ? t - std::floor(t) : 0;
    Process(mTime);
}
void EffectScript_TimeColor::Process(float time) {
    _isStarted = true;
    if (engine::Image* image = _render.get()) image->set_color(ColorCurve.Evaluate(time));
}

void EffectScript_ObjectMoveY::Awake() { orgLp = transform()->localPosition(); }
void EffectScript_ObjectMoveY::OnEnable() {
    mTime = 0;
    transform()->set_localPosition(orgLp);
}
void EffectScript_ObjectMoveY::Update() {
    mTime += engine::Time::deltaTime();
    Process(mTime);
}
void EffectScript_ObjectMoveY::Process(float time) {
    Vector3 p = transform()->localPosition();
    p.y += AnimCurve.Evaluate(time);
    if (std::isfinite(p.y)) transform()->set_localPosition(p);
}

void EffectScript_TextureLoop::Awake() { _render = engine::Ref<engine::Renderer>(GetComponent<engine::Renderer>()); }
void EffectScript_TextureLoop::OnEnable() {
    _count = 0;
    _time = 0;
    _currentIndex = 0;
    oldindex = -1;
}
void EffectScript_TextureLoop::Start() { Init(); }
void EffectScript_TextureLoop::Update() {
    Process(_time);
    _time += engine::Time::deltaTime();
}

engine::Material* EffectScript_TextureLoop::Mat() { return MaterialOf(_render.get()); }

void EffectScript_TextureLoop::Init() {
    if (!_render) _render = engine::Ref<engine::Renderer>(GetComponent<engine::Renderer>());
    // Fewer than one tile or frame would divide by zero.
    tileX = std::max(tileX, 1);
    tileY = std::max(tileY, 1);
    framerate = std::max(framerate, 1);
    secPerFrame = 1.0f / static_cast<float>(framerate);
    if (engine::Material* m = Mat(); m && m->HasProperty(kMainTex))
        m->SetTextureScale(kMainTex, {1.0f / static_cast<float>(tileX), 1.0f / static_cast<float>(tileY)});
    offsetArray.clear();
    for (int r = 1; r <= tileY; ++r)
        for (int c = 0; c < tileX; ++c)
            offsetArray.push_back({static_cast<float>(c) / static_cast<float>(tileX),
                                   1.0f - static_cast<float>(r) / static_cast<float>(tileY)});
    _isStarted = true;
}

void EffectScript_TextureLoop::Process(float time) {
    if (!_isStarted) Init();
    if (Count > 0 && _count > Count) return;
    if (!std::isfinite(time) || offsetArray.empty()) return;
    const double frames = static_cast<double>(offsetArray.size());
    const int index = FrameIndex(std::max(0.0, static_cast<double>(time) / secPerFrame), frames);
    if (index == oldindex) return;
    oldindex = index;
    _currentIndex = index;
    if (Count > 0 && index == 0) {
        ++_count;
        return;
    }
    engine::Material* m = Mat();
    if (!m) return;
    if (engine::Application::isPlaying() && !m->HasProperty(kMainTex)) return;
    m->set_mainTextureOffset(offsetArray[static_cast<std::size_t>(index)]);
}

void EffectScript_TextureOffset::Awake() {
    _Render = engine::Ref<engine::Renderer>(GetComponent<engine::Renderer>());
    _sprite = engine::Ref<engine::SpriteRenderer>(GetComponent<engine::SpriteRenderer>());
}
void EffectScript_TextureOffset::OnEnable() { _time = 0; }
void EffectScript_TextureOffset::Update() {
    _time += engine::Time::deltaTime();
    Process(_time);
}
void EffectScript_TextureOffset::Process(float time) {
    offset = Vector2{-SpeedX, -SpeedY} * time;
    if (IsSprite) {
        if (engine::Material* m = MaterialOf(_sprite.get())) {
            m->SetFloat("offsetX", offset.x);
            m->SetFloat("offsetY", offset.y);
        }
    } else if (engine::Material* m = MaterialOf(_Render.get())) {
        m->set_mainTextureOffset(offset);
    }
}

void EffectScript_TextureScale::OnEnable() {
    mTime = 0;
    if (!matRef_) {
        matRef_ = engine::Ref<engine::Material>(MaterialOf(GetComponent<engine::Renderer>()));
    }
    mat = matRef_.get();
}
void EffectScript_TextureScale::Update() {
    mTime += engine::Time::deltaTime();
    Process(mTime);
}
void EffectScript_TextureScale::Process(float time) {
    mat = matRef_.get();
    if (!mat) return;
    const float a = curveX.Evaluate(time), b = curveY.Evaluate(time);
    mat->set_mainTextureScale({a, b});
    mat->set_mainTextureOffset({0.5f - a / 2, 0.5f - b / 2});
}

void EffectScript_ImageUvAnimDrive::Awake() {
    _Render = engine::Ref<engine::Image>(GetComponent<engine::Image>());
    engine::Image* image = _Render.get();
    if (!image) return;
    if (auto* m = dynamic_cast<engine::Material*>(image->material())) {
        ownMaterial_ = m->Copy();
        image->set_material(ownMaterial_.get());
    }
    Apply();
}

void EffectScript_ImageUvAnimDrive::Apply() {
    if (!ownMaterial_) return;
    auto names = ownMaterial_->GetTexturePropertyNames();
    if (names.size() < 2) {
        engine::Debug::LogWarning("EffectScript_ImageUvAnimDrive '" + name() + "': the material has no second texture");
        return;
    }
    ownMaterial_->SetTextureScale(names[1], Tiling);
    ownMaterial_->SetTextureOffset(names[1], Offset);
}
