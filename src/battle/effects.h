// Components on effect and UI templates: the effect's life and attach point, a homing move with a
// random wobble, particle clipping to a UI mask, a spinning image, and time-curve components that
// animate alpha, colour, height and texture placement of their object's image or renderer.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/animation_curve.h"
#include "engine/component.h"
#include "engine/math.h"
#include "engine/renderer.h"
#include "engine/tween/tween.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/sprite_renderer.h"
#include "services/callback.h"
#include "widgets/color_gradient.h"

// The values are written out, so a stored number keeps its meaning when members are reordered, as
// long as each keeps its own number.
enum class E_FollowType { StartPos = 0, Parent = 1, Follow = 2 };
enum class E_FollowPoint { Root = 0, LHand = 1, RHand = 2, Head = 3, Spine = 4, Other = 5 };
enum class RandomMoveCoordinates { None = 0, XY = 1, XZ = 2, YZ = 3, XYZ = 4 };
using RandomMoveDelegate = services::CallBack<>;

// Gradients set on templates: {"colorKeys": [[r, g, b, a, time], ...], "alphaKeys": [[alpha, time], ...]}.
void to_json(engine::Json& j, const ColorGradient& g);
// Time comes last in both key forms: index 4 in a colour key such as [1, 0, 0, 1, 0.5], index 1 in
// an alpha key such as [0.8, 0.5]. The two lists carry separate times, so their lengths may
// differ.
void from_json(const engine::Json& j, ColorGradient& g);

class EffectDestruction : public engine::Component {
public:
    float destroyTime = 0;
    E_FollowPoint FollowPoint = E_FollowPoint::Root;
    E_FollowType e_FollowType = E_FollowType::StartPos;
    bool PutToPool = false;
    // Point() reads this and set_Point() writes it; assigning the field directly skips
    // set_Point().
    engine::Ref<engine::Transform> _point;
    // Shared ownership: the tween object lives while any holder remains, so clearing this pointer
    // alone need not destroy it.
    std::shared_ptr<engine::Tween> dt;
    // Separate from destroyTime, and its default differs too: 1 here, 0 there.
    float LiftTime = 1;

    engine::Transform* Point() const { return _point.get(); }
    void set_Point(engine::Transform* point);
    std::string GetPointType() const;

    void OnEnable() override;
    void OnDisable() override;
    void Update() override;
    void OnDestroy() override;

private:
    void OnSetPoint();
    void CountdownDone();
};

class EffectRandomMove : public engine::Component {
public:
    // ReduceDistance starts at 1 while the other three start at 0, so a template that sets nothing
    // has no radius, speed or range.
    float RandomMoveRadius = 0, RandomMoveSpeed = 0, RandomRange = 0, ReduceDistance = 1;
    RandomMoveCoordinates randomMoveCoordinates = RandomMoveCoordinates::None;
    engine::AnimationCurve Acceleration;
    float AcceleraionTime = 1;
    bool IsLookAt = false;
    float MoveSpeed = 0;

    engine::Ref<engine::Transform> tTarget;
    engine::Vector3 targetPos{};
    engine::Vector3 smootRandomPos{}, oldSmootRandomPos{};
    float deltaSpeed = 0, startTime = 0, randomSpeed = 0, randomRadiusX = 0, randomRadiusY = 0;
    float randomDirection1 = 1, randomDirection2 = 1, randomDirection3 = 1;
    bool isMove = false;
    RandomMoveDelegate endEvent;

    // The parameter endEvent hides the member of the same name, so the body reaches the member
    // only through this->endEvent.
    void SetTarget(engine::Transform* target, RandomMoveDelegate endEvent);
    engine::Vector3 GetTarPos() const;
    void OnLuaDeleteDelegate();
    // One physics step of the flight (public for the benchmark and tests).
    void Move(float stepTime);

    void OnEnable() override;
    void Start() override;
    // Move takes its step length as an argument, so a flight can also be advanced without this
    // callback, with a step the caller picks.
    void FixedUpdate() override;
    void OnDestroy() override;

private:
    void InitializeDefault();
    void InitRandomVariables();
    void UpdateSmootRandomhPos();
    Delegate<void()> disposeHandler_;
};

class MaskShader : public engine::Component {
public:
    // A shared pointer, so a change made to this material shows for everyone else holding the same
    // one.
    std::shared_ptr<engine::Material> material;
    engine::Ref<engine::RectTransform> mask;
    void SetClip();
    void Start() override;
};

class ImageRotateEffect : public engine::Component {
public:
    // A whole number, so fractional speeds cannot be expressed; the sign carries the direction and
    // is negative by default.
    int speed = -100;
    void Update() override;
};

class EffectScript_ImageAlpha : public engine::Component {
public:
    engine::AnimationCurve AlphaCurve;
    engine::Ref<engine::Image> _render;
    bool _isStarted = false;
    float mTime = 0;
    // The moment is passed in, so a caller can ask for any point on the curve without first
    // changing mTime.
    void Process(float time);
    void Awake() override;
    void OnEnable() override;
    void Update() override;
};

class EffectScript_TimeColor : public engine::Component {
public:
    ColorGradient ColorCurve;
    float TimeScale = 1;
    engine::Ref<engine::Image> _render;
    bool _isStarted = false;
    float mTime = 0;
    void Process(float time);
    void Awake() override;
    void OnEnable() override;
    void Update() override;
};

// Unlike the image and texture components here, it holds no image or renderer reference, only a
// curve, a stored vector and a clock.
class EffectScript_ObjectMoveY : public engine::Component {
public:
    engine::AnimationCurve AnimCurve;
    engine::Vector3 orgLp{};
    float mTime = 0;
    void Process(float time);
    void Awake() override;
    void OnEnable() override;
    void Update() override;
};

class EffectScript_TextureLoop : public engine::Component {
public:
    int tileX = 1, tileY = 1, framerate = 16, Count = 0;
    int _count = 0;
    // Empty until filled, so indexing it with the initial _currentIndex of 0 before then is
    // undefined behaviour.
    std::vector<engine::Vector2> offsetArray;
    // Starts at 0, not at the 1/16 = 0.0625 seconds that the default framerate of 16 would give.
    float secPerFrame = 0, cd = 0;
    engine::Ref<engine::Renderer> _render;
    float _time = 0;
    int _currentIndex = 0;
    bool _isStarted = false;
    // Starts at -1, which differs from the initial _currentIndex of 0, so the first comparison of
    // the two finds a change.
    int oldindex = -1;
    void Process(float time);
    void Awake() override;
    void OnEnable() override;
    void Start() override;
    void Update() override;

private:
    void Init();
    engine::Material* Mat();
};

class EffectScript_TextureOffset : public engine::Component {
public:
    bool IsSprite = false;
    float SpeedX = 0.25f, SpeedY = 0.25f;
    engine::Vector2 offset{};
    float _time = 0;
    engine::Ref<engine::Renderer> _Render;
    engine::Ref<engine::SpriteRenderer> _sprite;
    void Process(float time);
    void Awake() override;
    void OnEnable() override;
    void Update() override;
};

class EffectScript_TextureScale : public engine::Component {
public:
    engine::AnimationCurve curveX, curveY;
    std::vector<engine::Vector2> offsetArray;
    float secPerFrame = 0;
    float mTime = 0;
    // A raw pointer: it does not keep the material alive, nor turn null when the material is
    // destroyed.
    engine::Material* mat = nullptr;
    void Process(float time);
    void OnEnable() override;
    void Update() override;

private:
    engine::Ref<engine::Material> matRef_;
};

class EffectScript_ImageUvAnimDrive : public engine::Component {
public:
    std::string DriveTargeName;
    // These defaults leave texture coordinates as they are: u = 0.5 becomes 0.5 x 1 + 0 = 0.5.
    engine::Vector2 Tiling{1, 1}, Offset{0, 0};
    bool Reverse = false;
    engine::Ref<engine::Image> _Render;
    engine::Image* Render() const { return _Render.get(); }
    // The only lifecycle method overridden here. With Apply private and no per-frame update,
    // outside code that edits Tiling or Offset later has no call in this class to apply them
    // again.
    void Awake() override;

private:
    void Apply();
    std::shared_ptr<engine::Material> ownMaterial_;
};
