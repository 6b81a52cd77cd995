// Helpers for dragging and zooming UI pieces: the tracker of the one pointer that drags a draggable
// item, the drag preview and its fly-back copy, pinch zoom of a picture, and a floating widget that
// glides to the nearer side of the screen when released.
#pragma once

#include <memory>

#include "engine/camera.h"
#include "engine/tween/tween.h"
#include "engine/ui/events/event_data.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text_mesh_label.h"

class DragItem;

// Follows the one pointer that drags a draggable item and moves the drag preview with it.
class DragTackingManager {
public:
    static std::shared_ptr<DragTackingManager> Instance();
    // Forgets the instance (tests).
    static void ResetInstance();

    int _touchId = -1;
    bool _isTouchDown = false;

    bool IsTouchDown() const { return _isTouchDown; }
    void OnBeginDrag(engine::PointerEventData* eventData);
    void OnDrag(engine::PointerEventData* eventData);
    void OnEndDrag(engine::PointerEventData* eventData);
    void OnPointerEnter(engine::PointerEventData* eventData);

private:
    bool Tracked(const engine::PointerEventData* eventData) const {
        return eventData && _isTouchDown && eventData->pointerId == _touchId;
    }
};

// Owns the drag preview (an image with a level label) and the fly-back copy.
class DragingImgView : public engine::Component {
public:
    static engine::Ref<DragingImgView> _instance;

    engine::Ref<engine::GameObject> m_dragItem;
    engine::Ref<engine::Image> m_dragImg;
    engine::Ref<engine::TextMeshProUGUI> m_dragText;
    engine::Ref<engine::GameObject> m_animItem;
    engine::Ref<engine::Image> m_animImg;
    engine::Ref<engine::TextMeshProUGUI> m_animText;
    std::shared_ptr<engine::Tweener> FlyBackAnim;

    void Awake() override;
    void OnDestroy() override;
    void SetPosition(engine::Vector3 pos);
    void ShowDragingImage(engine::Sprite* sprite, int level);
    void ShowDragingImage(engine::Sprite* sprite, int level, engine::RectTransform* rect);
    void DisableDragingImage();
    void CreateFlyBackObj(DragItem* view, engine::Vector2 screenPos);
};

// Pinch zoom of a picture; a touch brings its panel to the front.
class PictureZoom : public engine::Component {
public:
    float lastDistance = 0;
    float twoTouchDistance = 0;
    engine::Ref<engine::RectTransform> image;
    engine::Vector2 firstTouch, secondTouch;
    bool isTwoTouch = false;
    float minExtend = 0.5f;
    float maxExtend = 10;
    engine::Ref<engine::RectTransform> panelRectTransform;
    engine::Ref<engine::RectTransform> parentRectTransform;
    static inline int siblingIndex = 0;
    engine::Ref<engine::Camera> pressEventCamera;
    engine::Ref<engine::Image> images;
    bool isScrollWheel = false;
    float mouseExtendScale = 0;
    bool scrollScaleCal = false;
    int scaleFactor = 3;

    void Awake() override;
    void LateUpdate() override;
    void OnPointerDown(engine::Vector2 screenPosition, engine::Camera* camera);
    void MouseExtend();

private:
    // Grows the picture's x and y scale by `step`, each held in minExtend..maxExtend.
    void Grow(float step);
};

// A floating widget dragged freely that glides to the nearer screen side when released.
class AutoAdsorptiontoEdge : public engine::Component,
                             public engine::IBeginDragHandler,
                             public engine::IDragHandler,
                             public engine::IEndDragHandler {
public:
    engine::Ref<engine::RectTransform> rectTransform;
    float LeftAdsorptiontoX = 0, RightAdsorptiontoX = 0, UpAdsorptiontoY = 0, DownAdsorptionY = 0;
    engine::Ref<engine::Camera> camera;

    void Start() override;
    void OnBeginDrag(engine::PointerEventData& eventData) override;
    void OnDrag(engine::PointerEventData& eventData) override;
    void OnEndDrag(engine::PointerEventData& eventData) override;
};
