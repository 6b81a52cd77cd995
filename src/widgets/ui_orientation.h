// Orientation and screen adaptation: the controller on the root canvas owns the layout orientation
// (reference resolution, match side, main camera field of view), follows the device's physical
// orientation when the phone's auto-rotation setting is on, and measures the safe-area offset; the
// per-widget components adapt single rectangles to the orientation, the safe area and the screen's
// aspect, and a camera component keeps a fixed horizontal extent.
#pragma once

#include <limits>

#include "engine/camera.h"
#include "engine/platform/application.h"
#include "engine/ui/canvas_scaler.h"
#include "engine/ui/layout/layout_group.h"
#include "engine/ui/rect_transform.h"
#include "services/callback.h"
#include "services/component_singleton.h"

class UIOrientationController : public services::ComponentSingleton<UIOrientationController> {
public:
    engine::Ref<engine::CanvasScaler> scaler;
    Delegate<void(bool)> OnChangeOrientation;
    Delegate<void()> SafeCallBack;
    bool scress_hor = true;
    bool changeOrientation = false;
    bool AutoRotationOn = true;

    int SafeOffset() const { return safeOffset_; }
    void set_SafeOffset(int v) { safeOffset_ = v; }
    engine::ScreenOrientation currentSO() const { return currentSO_; }
    void set_currentSO(engine::ScreenOrientation o) { currentSO_ = o; }
    bool CurOrientation() const { return scress_hor; }

    // Landscape: 1920 x 1080 matching the height, field of view 30; portrait: 1080 x 1920 matching
    // the width, 56.37357. Then OnChangeOrientation(hor), then SafeCallBack().
    void ChangeOrientation(bool hor);
    // Reads the phone's setting (off when the query fails) and switches the engine's rotation off.
    void ToggleAutoRotation();
    // The phone's auto-rotation setting through the Java bridge; false off Android. Throws when the
    // Java query fails (the player-class handle is released first).
    static bool DeviceAutoRotationIsOn();
    // The unsafe length along the long side of the screen, both ends together.
    void CalcSafeOffset();

    void add_OnChangeOrientation(const Delegate<void(bool)>& d) { OnChangeOrientation += d; }
    void remove_OnChangeOrientation(const Delegate<void(bool)>& d) { OnChangeOrientation -= d; }
    void add_SafeCallBack(const Delegate<void()>& d) { SafeCallBack += d; }
    void remove_SafeCallBack(const Delegate<void()>& d) { SafeCallBack -= d; }

    void Update() override;
    void OnApplicationFocus(bool focused) override;

protected:
    void Init() override;

private:
    int safeOffset_ = 0;
    engine::ScreenOrientation currentSO_ = engine::ScreenOrientation::LandscapeLeft;
};

// A position and size per orientation.
class UIOrientation : public engine::Component {
public:
    bool scress_hor = true;
    bool isFrist = true;
    engine::Vector3 horPos, verPos;
    float horWidth = 0, horHeight = 0, verWidth = 0, verHeight = 0;
    engine::Ref<engine::RectTransform> rectTransform;

    void OnChangeOrientation(bool hor);
    void Start() override;
    void OnDestroy() override;

private:
    Delegate<void(bool)> handler_;
    engine::Ref<UIOrientationController> subscribedTo_;
};

// Shifts a rectangle by the safe-area offset on the chosen sides.
class UIMatch : public engine::Component {
public:
    enum class MatchType : int { none = 1, left = 2, right = 4, up = 8, down = 16 };

    MatchType matchType = MatchType::none;
    engine::Vector2 startPos;
    engine::Ref<engine::RectTransform> rectTransform;
    engine::Ref<UIOrientation> orientation;

    // True when every bit of `type` is set in matchType.
    bool HasType(MatchType type) const;
    void Match();
    void Start() override;
    void OnDestroy() override;

private:
    Delegate<void()> handler_;
    engine::Ref<UIOrientationController> subscribedTo_;
};

// Scales a rectangle against a 1920 x 1080 design, once at wake.
class UIAdaption : public engine::Component {
public:
    engine::Ref<engine::RectTransform> _rectTransform;
    engine::Vector3 beginScale{1, 1, 1};
    engine::Vector3 beginPos;
    engine::Vector2 beginSize;
    float scaleFactor = 1;
    bool isScale = false, IgnoreAmplification = false, ScalePoxX = false, ScalePoxY = false;
    float PosYNum = 0, PosXNum = 0;
    bool ScaleW = false, ScaleH = false;
    float NotScaleY = 0;
    bool AdScrollView = false, AdScrollContent = false;

    // (screen width / height) / (designWidth / designHeight); 1 (with an error) when a size is not
    // positive.
    static float CalculateScaleFactor(float designWidth, float designHeight);
    void Awake() override;
};

// Scales by the screen's size against 1920 x 1080, once at start.
class ResolutionAdaption : public engine::Component {
public:
    bool isMinScaleOne = false;
    void Start() override;
    void Update() override {}
};

// Shrinks the grid's cells and spacing on screens narrower than 1080 canvas units.
class GridLayoutGroupAdaptive : public engine::Component {
public:
    void Awake() override;
};

// A fixed-aspect projection for the camera on its object, rebuilt before it renders.
class CameraAdaptation : public engine::Component {
public:
    float initOrthoSize = 9;
    float initWidth = 1080;
    float initHeight = 1920;
    float fixAsp = 0.56f;
    float fov = 0, nearClip = 0, farClip = 0, screenWidth = 0, screenHight = 0;
    engine::Matrix4x4 _projMatAdapt;

    // The camera of this object, looked up again while none or destroyed.
    engine::Camera* MainCamera();
    // The per-frame step, run before rendering.
    void OnPreRender();

    void Start() override {}
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    void Unhook();
    engine::Ref<engine::Camera> _MainCamera;
    int hook_ = 0;
};
