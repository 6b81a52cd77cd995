// Images whose mesh is a shape: a rectangle with a circular hole, a disc or pie, or a ring, all cut
// into straight segments; and a fill of a nine-sliced bar that keeps its side borders undistorted.
#pragma once

#include "engine/ui/graphic.h"
#include "engine/ui/image.h"

class HollowCircleOutImage : public engine::Image {
public:
    enum class GraphType { HollowOut = 0, ShowCircle = 1 };
    // Fewer than three segments make no circle; more than this would overflow one UI mesh.
    static constexpr int kMinSegments = 3;
    static constexpr int kMaxSegments = 16000;

    void ShowHollow(engine::Vector2 target, float radio);
    void ShowCircle(engine::Vector2 target, float radio, float circleRingWidth);
    void Refresh();
    static engine::Vector2 rotate_point(float angle, engine::Vector2 target, engine::Vector2 org);
    engine::Vector2 Camp(engine::Vector2 v) const;
    engine::Vector2 GetUV(engine::Vector2 pos) const;
    engine::UIVertex CreateEmptyVertex(engine::Vector2 pos) const;
    void AddVert(engine::VertexHelper& vh, engine::Vector2 a, engine::Vector2 b, engine::Vector2 c) const;
    void AddQuad(engine::VertexHelper& vh, engine::Vector2 a, engine::Vector2 b, engine::Vector2 c, engine::Vector2 d) const;

    GraphType graphType = GraphType::HollowOut;
    int _circleCount = 64;
    int _showCount = 64;
    engine::Vector2 _center;
    float _radio = 0;
    float circleRingWidth = 0;
    engine::Vector4 outer;

protected:
    void OnPopulateMesh(engine::VertexHelper& vh) override;

private:
    engine::Rect rect_;
};

class ImageFilledModify : public engine::BaseMeshEffect {
public:
    void Awake() override;
    engine::Image* GetImage();
    void SetFillAmount(float value);
    engine::UIVertex CreateEmptyVertex(engine::Vector2 pos, engine::Vector2 uv) const;
    static void AddQuad(engine::VertexHelper& vh, const engine::UIVertex& a, const engine::UIVertex& b,
                        const engine::UIVertex& c, const engine::UIVertex& d);
    void ModifyMesh(engine::VertexHelper& vh) override;

    engine::Ref<engine::Image> _image;
    engine::Ref<engine::RectTransform> rectTransform;
    float fillAmount = 0;
};
