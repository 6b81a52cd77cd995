/*
 * Fits the UI and the cameras to the screen's orientation, shape and safe area. The controller
 * follows the device's rotation, switches the canvas scaler and the main camera, and then raises
 * two events: the first lets UIOrientation components place their rectangles, the second lets
 * UIMatch components shift them away from the unsafe edge. That order matters, because both write
 * the same anchored position. The remaining components work without the controller: some scale a
 * rectangle or a grid once at startup, and the camera component recomputes its view before
 * rendering.
 */
#include "widgets/ui_orientation.h"

#include <cmath>
#include <limits>

#include "data/text_util.h"
#include "engine/game_object.h"
#include "engine/input/input.h"
#include "engine/log.h"
#include "engine/platform/java_bridge.h"
#include "engine/player.h"
#include "engine/type_registry.h"

using engine::Debug;
using engine::Screen;
using engine::ScreenOrientation;
using engine::Vector2;
using engine::Vector3;

namespace {

// Any value other than the two landscape ones counts as not landscape.
bool Landscape(ScreenOrientation o) {
    return o == ScreenOrientation::LandscapeLeft || o == ScreenOrientation::LandscapeRight;
}

std::string F(float v) { return data::text::FormatFloat(v); }

}  // namespace

// ---- UIOrientationController ----

void UIOrientationController::Init() {
    if (Instance().get() != this) return;  // a second controller: the base is removing it
    auto* found = GetComponent<engine::CanvasScaler>();
    scaler = engine::Ref<engine::CanvasScaler>(found);
    if (found) {
        found->uiScaleMode = static_cast<int>(engine::CanvasScaler::ScaleMode::ScaleWithScreenSize);
    } else {
        Debug::LogError("UIOrientationController on '" + name() + "' has no CanvasScaler beside it");
    }
    currentSO_ = Screen::orientation();
    // The editor is treated as landscape whatever orientation it reports.
    const bool landscape = engine::Application::isEditor() || Landscape(currentSO_);
    scress_hor = landscape;
    ChangeOrientation(landscape);
    ToggleAutoRotation();
    CalcSafeOffset();
}

void UIOrientationController::ChangeOrientation(bool hor) {
    if (engine::CanvasScaler* s = scaler.get()) {
        // The design's short side is 1080 in both orientations, and the match value picks that
        // side: 1 follows the height in landscape, 0 the width in portrait.
        s->referenceResolution = hor ? Vector2{1920, 1080} : Vector2{1080, 1920};
        s->matchWidthOrHeight = hor ? 1.0f : 0.0f;
        s->Handle();
    }
    // The portrait angle shows twice the height at the same distance: the tangent of half the
    // angle is about 0.536, against 0.268 for 30 degrees.
    if (engine::Camera* main = engine::Camera::main()) main->fieldOfView = hor ? 30.0f : 56.37357f;
    // Copies: a handler may subscribe or unsubscribe while the event runs.
    auto changed = OnChangeOrientation;
    // UIOrientation listens here and must run before SafeCallBack, whose UIMatch listeners add the
    // safe offset to the position chosen for the new orientation. In the opposite order the offset
    // would be overwritten.
    if (changed) changed(hor);
    auto safe = SafeCallBack;
    if (safe) safe();
}

// False on every platform but Android, which leaves Update idle there. A Java failure is passed on
// as an exception, and ToggleAutoRotation turns it into "off".
bool UIOrientationController::DeviceAutoRotationIsOn() {
    if (engine::Application::platform() != engine::RuntimePlatform::Android) return false;
    // Both class handles are released when they go out of scope, on failure too.
    engine::AndroidJavaClass player("com.unity3d.player.UnityPlayer");
    engine::AndroidJavaObject activity = player.GetStaticObject("currentActivity");
    engine::AndroidJavaObject resolver = activity.CallObject("getContentResolver");
    engine::AndroidJavaClass system("android.provider.Settings$System");
    // The last argument is the default, so a setting that does not exist reads as off.
    return system.CallStaticInt("getInt", resolver, "accelerometer_rotation", 0) == 1;
}

void UIOrientationController::ToggleAutoRotation() {
    try {
        AutoRotationOn = DeviceAutoRotationIsOn();
    } catch (const std::exception& e) {
        // An unreadable setting counts as off: the layout never turns on its own.
        Debug::LogError(std::string("UIOrientationController: the auto-rotation setting cannot be read: ") + e.what());
        AutoRotationOn = false;
    }
    // The engine's own rotation stays off even when the device setting is on: Update picks the
    // orientation itself, so that the layout changes in step with the screen.
    Screen::autorotateToPortrait = false;
    Screen::autorotateToPortraitUpsideDown = false;
    Screen::autorotateToLandscapeLeft = false;
    Screen::autorotateToLandscapeRight = false;
}

// Measures how much of the screen's long side lies outside the safe area. A 2340 x 1080 screen
// with a safe width of 2208 gives 132; a 1080 x 2340 screen with a safe height of 2250 gives 90. A
// square screen is measured by its height. The result is one total for both ends, and UIMatch
// applies it to the edge that the orientation names.
void UIOrientationController::CalcSafeOffset() {
    const engine::Rect safe = Screen::safeArea();
    const int width = Screen::width(), height = Screen::height();
    auto whole = [](float v) {
        // Truncated toward zero; out-of-range and broken lengths count as none.
        if (!std::isfinite(v) || std::fabs(v) > 1e9f) return 0LL;
        return static_cast<long long>(std::trunc(v));
    };
    long long offset = height < width ? width - whole(safe.width) : height - whole(safe.height);
    // A safe area larger than the screen leaves nothing to avoid.
    if (offset < 0) offset = 0;
    // The sum is made in 64 bits and limited here, so that the conversion to int cannot overflow.
    if (offset > std::numeric_limits<int>::max()) offset = std::numeric_limits<int>::max();
    safeOffset_ = static_cast<int>(offset);
    Debug::LogWarning("Screen" + std::to_string(width) + "|" + std::to_string(height));
    Debug::LogWarning("CalcSafeOffset" + F(safe.x) + "|" + F(safe.y) + "|" + F(safe.width) + "|" + F(safe.height) +
                      "      SafeOffset" + std::to_string(safeOffset_));
}

// Turns the screen in two stages. A matching rule requests the new orientation and sets
// changeOrientation; later frames wait until the screen reports that orientation, and then the
// layout is switched. While a request is pending, further device turns are not looked at.
void UIOrientationController::Update() {
    if (!AutoRotationOn) return;
    if (changeOrientation) {
        // Laying out before the screen has turned would pair the new layout with the old
        // orientation.
        if (Screen::orientation() == currentSO_) {
            changeOrientation = false;
            ChangeOrientation(scress_hor);
        }
        return;
    }
    using engine::DeviceOrientation;
    const DeviceOrientation device = engine::Input::deviceOrientation();
    const ScreenOrientation screen = Screen::orientation();
    struct Rule {
        DeviceOrientation device;
        ScreenOrientation screen;
        bool landscape;
    };
    static constexpr Rule kRules[] = {
        {DeviceOrientation::LandscapeLeft, ScreenOrientation::LandscapeLeft, true},
        {DeviceOrientation::LandscapeRight, ScreenOrientation::LandscapeRight, true},
        {DeviceOrientation::Portrait, ScreenOrientation::Portrait, false},
        {DeviceOrientation::PortraitUpsideDown, ScreenOrientation::PortraitUpsideDown, false},
    };
    for (const Rule& r : kRules) {
        // A rule applies when the device is held its way and the screen is not there yet. Device
        // positions without a rule, such as lying flat, change nothing.
        if (device != r.device || screen == r.screen) continue;
        // A turn from one landscape side to the other keeps this true. ChangeOrientation still
        // runs afterwards: UIOrientation ignores the repeated value, but UIMatch has to move its
        // offset to the other edge.
        scress_hor = r.landscape;
        changeOrientation = true;
        Screen::set_orientation(r.screen);
        currentSO_ = r.screen;
        return;
    }
}

void UIOrientationController::OnApplicationFocus(bool focused) {
    // The user may have changed the device setting while the application was in the background, so
    // it is read again on return.
    if (focused) ToggleAutoRotation();
}

// ---- UIOrientation ----

void UIOrientation::Start() {
    if (!rectTransform) rectTransform = engine::Ref<engine::RectTransform>(dynamic_cast<engine::RectTransform*>(transform()));
    UIOrientationController* controller = UIOrientationController::Instance().get();
    if (!controller) {
        Debug::LogError("UIOrientation on '" + name() + "': there is no UIOrientationController");
        return;
    }
    // The current orientation is applied directly, because events raised before this subscription
    // are not repeated.
    OnChangeOrientation(controller->CurOrientation());
    engine::Ref<UIOrientation> self(this);
    // The delegate is kept in handler_ so that OnDestroy can remove the same one; the weak handle
    // inside keeps a late call from reaching a destroyed component.
    handler_ = Delegate<void(bool)>([self](bool hor) {
        if (UIOrientation* o = self.get()) o->OnChangeOrientation(hor);
    });
    controller->OnChangeOrientation += handler_;
    // Remembered so that OnDestroy unsubscribes from this controller, even if Instance has changed
    // by then.
    subscribedTo_ = engine::Ref<UIOrientationController>(controller);
}

void UIOrientation::OnDestroy() {
    if (UIOrientationController* c = subscribedTo_.get(); c && handler_) c->OnChangeOrientation -= handler_;
    handler_ = nullptr;
}

void UIOrientation::OnChangeOrientation(bool hor) {
    if (IsDestroyed() || engine::IsNull(gameObject())) return;
    // isFrist lets the first call through even when the orientation equals the initial scress_hor;
    // after that, repeats are dropped.
    if (hor == scress_hor && !isFrist) return;
    isFrist = false;
    scress_hor = hor;
    engine::RectTransform* rt = rectTransform.get();
    if (!rt) return;
    rt->set_anchoredPosition3D(hor ? horPos : verPos);
    rt->set_sizeDelta(hor ? Vector2{horWidth, horHeight} : Vector2{verWidth, verHeight});
}

// ---- UIMatch ----

bool UIMatch::HasType(MatchType type) const {
    const int want = static_cast<int>(type);
    return (static_cast<int>(matchType) & want) == want;
}

void UIMatch::Start() {
    orientation = engine::Ref<UIOrientation>(GetComponent<UIOrientation>());
    auto* rt = dynamic_cast<engine::RectTransform*>(transform());
    rectTransform = engine::Ref<engine::RectTransform>(rt);
    if (!rt) {
        Debug::LogError("UIMatch on '" + name() + "' needs a rectangle transform");
        return;
    }
    // Match may take the current position as its base, so the start position has to be in place
    // before the first call.
    rt->set_anchoredPosition(startPos);
    UIOrientationController* controller = UIOrientationController::Instance().get();
    if (!controller) {
        Debug::LogError("UIMatch on '" + name() + "': there is no UIOrientationController");
        return;
    }
    engine::Ref<UIMatch> self(this);
    handler_ = Delegate<void()>([self] {
        if (UIMatch* m = self.get()) m->Match();
    });
    controller->SafeCallBack += handler_;
    subscribedTo_ = engine::Ref<UIOrientationController>(controller);
    // Applies the offset at once, since a SafeCallBack raised earlier has been missed.
    Match();
}

void UIMatch::OnDestroy() {
    if (UIOrientationController* c = subscribedTo_.get(); c && handler_) c->SafeCallBack -= handler_;
    handler_ = nullptr;
}

// Writes base plus offset, moving the rectangle inward from the edge that the current orientation
// names. In Portrait, with `up` set, a base y of -40 and an offset of 90 give -130; in
// LandscapeLeft, with `left` set, a base x of 20 and an offset of 132 give 152. Without the
// matching flag the base is written unchanged.
void UIMatch::Match() {
    engine::RectTransform* rt = rectTransform.get();
    UIOrientationController* controller = UIOrientationController::Instance().get();
    if (!rt || !controller) return;
    const float s = static_cast<float>(controller->SafeOffset());
    // The base: the start position, or the position the orientation component gives this
    // orientation, so repeated calls never add up.
    Vector2 pos = startPos;
    if (UIOrientation* o = orientation.get()) {
        const Vector3 p = o->scress_hor ? o->horPos : o->verPos;
        // While isFrist is set, the orientation component has not placed the rectangle yet, so the
        // current position serves as the base.
        pos = o->isFrist ? rt->anchoredPosition() : Vector2{p.x, p.y};
    }
    switch (controller->currentSO()) {
        case ScreenOrientation::Portrait:
            if (HasType(MatchType::up)) pos.y -= s;
            break;
        case ScreenOrientation::PortraitUpsideDown:
            if (HasType(MatchType::down)) pos.y += s;
            break;
        case ScreenOrientation::LandscapeLeft:
            if (HasType(MatchType::left)) pos.x += s;
            break;
        case ScreenOrientation::LandscapeRight:
            if (HasType(MatchType::right)) pos.x -= s;
            break;
        default: break;
    }
    rt->set_anchoredPosition(pos);
}

// ---- UIAdaption ----

float UIAdaption::CalculateScaleFactor(float designWidth, float designHeight) {
    const float w = static_cast<float>(Screen::width()), h = static_cast<float>(Screen::height());
    // The negated comparisons also reject NaN, which a plain "<= 0" test would let through.
    if (!(w > 0) || !(h > 0) || !(designWidth > 0) || !(designHeight > 0) || !std::isfinite(designWidth) ||
        !std::isfinite(designHeight)) {
        Debug::LogError("UIAdaption.CalculateScaleFactor: the screen and the design need positive sizes; using 1");
        return 1;
    }
    return (w / h) / (designWidth / designHeight);
}

void UIAdaption::Awake() {
    auto* rt = dynamic_cast<engine::RectTransform*>(transform());
    _rectTransform = engine::Ref<engine::RectTransform>(rt);
    if (!rt) {
        Debug::LogError("UIAdaption on '" + name() + "' needs a rectangle transform");
        return;
    }
    // The values before any change are recorded first; the scaling steps below compute from them
    // and not from each other's results.
    beginScale = rt->localScale();
    const Vector2 anchored = rt->anchoredPosition();
    beginPos = Vector3{anchored.x, anchored.y, 0};
    beginSize = Vector2{rt->rect().width, rt->rect().height};
    scaleFactor = CalculateScaleFactor(1920, 1080);
    const float f = scaleFactor;
    if (f < 1) {
        if (isScale) rt->set_localScale({beginScale.x * f, beginScale.y * f, beginScale.z * f});
        if (ScalePoxY) rt->set_anchoredPosition({beginPos.x, beginPos.y * f});
        if (ScalePoxX) rt->set_anchoredPosition({beginPos.x * f, beginPos.y});
        // Moves by the share of PosYNum that the scaling takes away: with a factor of 0.75 and
        // PosYNum 40, the rectangle moves up by 10.
        if (PosYNum != 0) rt->set_anchoredPosition({beginPos.x, beginPos.y + PosYNum * (1 - f)});
        if (PosXNum != 0) rt->set_anchoredPosition({beginPos.x + PosXNum * (1 - f), beginPos.y});
        if (ScaleW) rt->set_sizeDelta({beginSize.x * f, beginSize.y});
        if (ScaleH) rt->set_sizeDelta({beginSize.x, beginSize.y * f});
    } else if (isScale && !IgnoreAmplification) {
        rt->set_localScale({beginScale.x * f, beginScale.y * f, beginScale.z * f});
    }
    // Runs for any factor, after the steps above, so the height and offsets read here include
    // their changes.
    if (AdScrollView) {
        const float h = rt->rect().height;
        const Vector2 min = rt->offsetMin(), max = rt->offsetMax();
        // A rectangle scaled by f needs the height h / f to cover h again, and the bottom edge
        // takes the difference. With f = 0.75, h = 900 and min.y = -100, the result is -75 - 300 =
        // -375.
        const float minY = f * min.y - (h / f - h);
        // NotScaleY stands for a part above the view that does not shrink: with f = 0.75, max.y =
        // -80 and NotScaleY = 40, the top edge goes to -60 - 10 = -70.
        const float maxY = f * max.y - (1 - f) * NotScaleY;
        rt->set_offsetMin({min.x, minY});
        rt->set_offsetMax({max.x, maxY});
    }
    if (AdScrollContent) {
        // The offsets are read again, so with both switches on this scales the results of the
        // block above.
        const Vector2 min = rt->offsetMin(), max = rt->offsetMax();
        rt->set_offsetMin({min.x, min.y * f});
        rt->set_offsetMax({max.x, max.y * f});
    }
}

// ---- ResolutionAdaption ----

void ResolutionAdaption::Start() {
    // The axes scale independently, so the object's proportions may change: a 2400 x 1080 screen
    // gives 1.25 by 1. With isMinScaleOne, a 960 pixel width gives 1 in place of 0.5. The factors
    // multiply the object's existing scale, and z is left alone.
    float sx = static_cast<float>(Screen::width()) / 1920.0f;
    float sy = static_cast<float>(Screen::height()) / 1080.0f;
    if (isMinScaleOne) {
        sx = std::max(sx, 1.0f);
        sy = std::max(sy, 1.0f);
    }
    const Vector3 s = transform()->localScale();
    transform()->set_localScale({sx * s.x, sy * s.y, s.z});
}

// ---- GridLayoutGroupAdaptive ----

void GridLayoutGroupAdaptive::Awake() {
    engine::GameObject* rootObject = engine::GameObject::Find("UIManager/DefaultUI");
    auto* root = rootObject ? dynamic_cast<engine::RectTransform*>(rootObject->transform()) : nullptr;
    // The argument includes inactive children, so a grid that is still hidden is found too.
    auto* grid = gameObject()->GetComponentInChildren<engine::GridLayoutGroup>(true);
    if (!root || !grid) {
        Debug::LogError("GridLayoutGroupAdaptive on '" + name() + "' needs the rectangle UIManager/DefaultUI and a GridLayoutGroup");
        return;
    }
    const float width = root->rect().width;
    // Grids are only ever shrunk; the second test also stops negative and NaN widths. A root width
    // of 810 gives the factor 0.75, which turns a 200 x 160 cell into 150 x 120.
    if (!(width < 1080) || !(width >= 0)) return;
    const float factor = width / 1080.0f;
    grid->set_cellSize(grid->cellSize() * factor);
    grid->set_spacing(grid->spacing() * factor);
}

// ---- CameraAdaptation ----

engine::Camera* CameraAdaptation::MainCamera() {
    if (!_MainCamera) _MainCamera = engine::Ref<engine::Camera>(GetComponent<engine::Camera>());
    return _MainCamera.get();
}

// Runs before rendering while the component is active, through the hook set in OnEnable. An
// orthographic camera gets a new size, a perspective one a projection matrix of its own.
void CameraAdaptation::OnPreRender() {
    engine::Camera* cam = MainCamera();
    if (!cam) return;
    const float w = static_cast<float>(Screen::width()), h = static_cast<float>(Screen::height());
    if (cam->orthographic) {
        // Keeps the visible width constant. With an initial size of 5 and an initial shape of 2000
        // x 1000, the half width is 10; on a 1600 x 1000 screen the size becomes 5 * 2 / 1.6 =
        // 6.25, and 6.25 * 1.6 is 10 again.
        if (w > 0 && h > 0 && initHeight != 0) cam->orthographicSize = initOrthoSize * (initWidth / initHeight) / (w / h);
        return;
    }
    const float tiny = std::numeric_limits<float>::denorm_min();
    // The tolerance is the smallest positive float, so this is practically an exact comparison.
    // The negated form makes NaN count as different.
    auto differs = [tiny](float a, float b) { return !(std::fabs(a - b) <= tiny); };
    const float f = cam->fieldOfView, n = cam->nearClipPlane, fa = cam->farClipPlane;
    if (differs(f, fov) || differs(n, nearClip) || differs(fa, farClip) || differs(w, screenWidth) ||
        differs(h, screenHight)) {
        // The inputs are stored before they are judged, so an unchanged bad view logs its error
        // once and not in every frame.
        fov = f;
        nearClip = n;
        farClip = fa;
        screenWidth = w;
        screenHight = h;
        // Half the height of the near plane, from the vertical field of view in degrees.
        const float t = n * std::tan(f * 3.1415927f / 180.0f * 0.5f);
        // The width follows fixAsp and not the screen, and the height is then derived from the
        // screen's shape. With t = 0.3, fixAsp = 1.5 and a 1600 x 800 screen, right is 0.45 and
        // top is 0.225.
        const float right = fixAsp * t;
        const float top = w > 0 ? fixAsp * t * h / w : 0;
        const bool usable = right != 0 && top != 0 && n != fa && std::isfinite(right) && std::isfinite(top);
        if (!usable) {
            // A degenerate view would give an infinite projection; the last good one stays.
            Debug::LogError("CameraAdaptation on '" + name() + "': the camera or the screen gives no usable projection");
        } else {
            _projMatAdapt(0, 0) = n / right;
            _projMatAdapt(1, 1) = n / top;
            _projMatAdapt(0, 2) = 0;
            _projMatAdapt(1, 2) = 0;
            // Together with the -1 below, these two entries map the near plane to -1 and the far
            // plane to 1. For n = 1 and fa = 3 they are -2 and -3: a point at z = -1 gives -1 / 1,
            // one at z = -3 gives 3 / 3.
            _projMatAdapt(2, 2) = (n + fa) / (n - fa);
            _projMatAdapt(2, 3) = 2 * n * fa / (n - fa);
            _projMatAdapt(3, 2) = -1;
        }
    }
    // Set on every pass, also when no input has changed or the new view was unusable; the matrix
    // then still holds its earlier values.
    cam->set_projectionMatrix(_projMatAdapt);
}

void CameraAdaptation::OnEnable() {
    engine::Player* p = engine::Player::Current();
    // A nonzero hook_ means the hook is already registered, which keeps repeated enabling from
    // adding a second one.
    if (!p || hook_) return;
    engine::Ref<CameraAdaptation> self(this);
    hook_ = p->AddPhaseHook(engine::Phase::PreRender, [self] {
        if (CameraAdaptation* c = self.get(); c && c->isActiveAndEnabled()) engine::Player::Guarded([c] { c->OnPreRender(); });
    });
}

void CameraAdaptation::Unhook() {
    // Both OnDisable and OnDestroy come here, so the second call must find nothing to do. The id
    // is cleared even when there is no player left to remove the hook from.
    if (!hook_) return;
    if (engine::Player* p = engine::Player::Current()) p->RemovePhaseHook(hook_);
    hook_ = 0;
}

void CameraAdaptation::OnDisable() { Unhook(); }
void CameraAdaptation::OnDestroy() { Unhook(); }

// ---- registration ----

ENGINE_REGISTER_TYPE(UIOrientationController, "UIOrientationController") {
    using C = UIOrientationController;
    // The registered names repeat the members' spelling, scress_hor included; code that looks a
    // member up by name depends on these strings.
    type.Base<engine::Component>()
        .StaticProperty("Instance", [] { return C::Instance(); })
        .Field("scaler", &C::scaler)
        .Field("OnChangeOrientation", &C::OnChangeOrientation)
        .Field("SafeCallBack", &C::SafeCallBack)
        .Field("scress_hor", &C::scress_hor)
        .Field("changeOrientation", &C::changeOrientation)
        .Field("AutoRotationOn", &C::AutoRotationOn)
        .Property("SafeOffset", &C::SafeOffset, &C::set_SafeOffset)
        .Property("currentSO", &C::currentSO, &C::set_currentSO)
        .Property("CurOrientation", &C::CurOrientation)
        .Method("ChangeOrientation", &C::ChangeOrientation)
        .Method("ToggleAutoRotation", &C::ToggleAutoRotation)
        .StaticMethod("DeviceAutoRotationIsOn", &C::DeviceAutoRotationIsOn)
        .Method("CalcSafeOffset", &C::CalcSafeOffset)
        .Method("add_OnChangeOrientation", &C::add_OnChangeOrientation)
        .Method("remove_OnChangeOrientation", &C::remove_OnChangeOrientation)
        .Method("add_SafeCallBack", &C::add_SafeCallBack)
        .Method("remove_SafeCallBack", &C::remove_SafeCallBack);
}

ENGINE_REGISTER_TYPE(UIOrientation, "UIOrientation") {
    using O = UIOrientation;
    type.Base<engine::Component>()
        .Field("scress_hor", &O::scress_hor)
        .Field("isFrist", &O::isFrist)
        .Field("horPos", &O::horPos)
        .Field("verPos", &O::verPos)
        .Field("horWidth", &O::horWidth)
        .Field("horHeight", &O::horHeight)
        .Field("verWidth", &O::verWidth)
        .Field("verHeight", &O::verHeight)
        .Field("rectTransform", &O::rectTransform)
        .Method("OnChangeOrientation", &O::OnChangeOrientation);
}

ENGINE_REGISTER_ENUM(UIMatch::MatchType, "UIMatch.MatchType") {
    using M = UIMatch::MatchType;
    type.Value("none", M::none).Value("left", M::left).Value("right", M::right).Value("up", M::up).Value("down", M::down);
}

ENGINE_REGISTER_TYPE(UIMatch, "UIMatch") {
    using M = UIMatch;
    type.Base<engine::Component>()
        .Field("matchType", &M::matchType)
        .Field("startPos", &M::startPos)
        .Field("rectTransform", &M::rectTransform)
        .Field("orientation", &M::orientation)
        .Method("HasType", &M::HasType)
        .Method("Match", &M::Match);
}

ENGINE_REGISTER_TYPE(UIAdaption, "UIAdaption") {
    using A = UIAdaption;
    type.Base<engine::Component>()
        .Field("_rectTransform", &A::_rectTransform)
        .Field("beginScale", &A::beginScale)
        .Field("beginPos", &A::beginPos)
        .Field("beginSize", &A::beginSize)
        .Field("scaleFactor", &A::scaleFactor)
        .Field("isScale", &A::isScale)
        .Field("IgnoreAmplification", &A::IgnoreAmplification)
        .Field("ScalePoxX", &A::ScalePoxX)
        .Field("ScalePoxY", &A::ScalePoxY)
        .Field("PosYNum", &A::PosYNum)
        .Field("PosXNum", &A::PosXNum)
        .Field("ScaleW", &A::ScaleW)
        .Field("ScaleH", &A::ScaleH)
        .Field("NotScaleY", &A::NotScaleY)
        .Field("AdScrollView", &A::AdScrollView)
        .Field("AdScrollContent", &A::AdScrollContent)
        .StaticMethod("CalculateScaleFactor", &A::CalculateScaleFactor);
}

ENGINE_REGISTER_TYPE(ResolutionAdaption, "ResolutionAdaption") {
    type.Base<engine::Component>().Field("isMinScaleOne", &ResolutionAdaption::isMinScaleOne);
}

ENGINE_REGISTER_TYPE(GridLayoutGroupAdaptive, "GridLayoutGroupAdaptive") { type.Base<engine::Component>(); }

ENGINE_REGISTER_TYPE(CameraAdaptation, "CameraAdaptation") {
    using A = CameraAdaptation;
    type.Base<engine::Component>()
        .Field("initOrthoSize", &A::initOrthoSize)
        .Field("initWidth", &A::initWidth)
        .Field("initHeight", &A::initHeight)
        .Field("fixAsp", &A::fixAsp)
        .Field("fov", &A::fov)
        .Field("nearClip", &A::nearClip)
        .Field("farClip", &A::farClip)
        .Field("screenWidth", &A::screenWidth)
        .Field("screenHight", &A::screenHight)
        .Field("_projMatAdapt", &A::_projMatAdapt)
        .Property("MainCamera", &A::MainCamera);
}
