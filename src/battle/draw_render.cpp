/*
 * Turns two ends, a side direction and an offset into a list of points on a curve. The constructor
 * derives `control` once and GetBeizerList reads the stored value, so after changing the ends,
 * direction or offset the result of CalcControlPos must be assigned to `control` again.
 */
#include "battle/draw_render.h"

#include <string>

#include "engine/log.h"
#include "engine/type_registry.h"

using engine::Vector3;

ENGINE_REGISTER_TYPE(DrawRender, "DrawRender") {
    type.Constructor<>()
        .Constructor<Vector3, Vector3, Vector3, float, int>()
        .Field("start", &DrawRender::start)
        .Field("end", &DrawRender::end)
        .Field("control", &DrawRender::control)
        .Field("offset", &DrawRender::offset)
        .Field("segment", &DrawRender::segment)
        .Field("direction", &DrawRender::direction)
        .Method("CalcControlPos", &DrawRender::CalcControlPos)
        .Method("DrawWire", &DrawRender::DrawWire)
        .Method("GetBeizerList", &DrawRender::GetBeizerList)
        .StaticMethod("CalculateCubicBezierPoint", &DrawRender::CalculateCubicBezierPoint);
}

DrawRender::DrawRender(Vector3 start_, Vector3 end_, Vector3 direction_, float offset_, int segment_)
    : start(start_), end(end_), offset(offset_), segment(segment_), direction(direction_) {
    control = CalcControlPos();
}

Vector3 DrawRender::CalcControlPos() const {
    Vector3 d = end - start;
    // The double cross product keeps the part of `direction` at right angles to the line. From
    // (0,0,0) to (10,0,0) with direction (0,1,0) it gives (0,1,0), so an offset of 2 puts the
    // control point at (5,2,0).
    Vector3 n = Vector3::Cross(d, Vector3::Cross(direction, d)).normalized();
    return (start + end) * 0.5f + n * offset;
}

std::vector<Vector3> DrawRender::GetBeizerList() const {
    if (segment < 0) engine::Debug::LogError("DrawRender: segment " + std::to_string(segment) + " is negative; the path is its start");
    std::vector<Vector3> points{start};
    if (segment <= 0) return points;
    points.reserve(static_cast<std::size_t>(segment) + 1);
    // Starts at 1 because `start` is already in the list. With 4 segments t runs 0.25, 0.5, 0.75,
    // 1, and the last point is exactly `end`.
    for (int i = 1; i <= segment; ++i)
        points.push_back(CalculateCubicBezierPoint(static_cast<float>(i) / static_cast<float>(segment), start, control, end));
    return points;
}

// The weights add up to 1. At t = 0.5 they are 0.25, 0.5 and 0.25, so the curve rises to half of
// the control point's offset.
Vector3 DrawRender::CalculateCubicBezierPoint(float t, Vector3 p0, Vector3 p1, Vector3 p2) {
    float u = 1 - t;
    return p0 * (u * u) + p1 * (2 * u * t) + p2 * (t * t);
}
