// A sampled flight path: the quadratic curve from `start` to `end` whose control point lies `offset`
// away from the midpoint, on the side of the line that `direction` points to.
#pragma once

#include <vector>

#include "engine/math.h"

class DrawRender {
public:
    engine::Vector3 start{};
    engine::Vector3 end{};
    engine::Vector3 control{};
    float offset = 0;
    int segment = 0;
    engine::Vector3 direction{0, 1, 0};

    DrawRender() = default;
    DrawRender(engine::Vector3 start, engine::Vector3 end, engine::Vector3 direction, float offset, int segment);

    // The midpoint moved by `offset` along the line's normal towards `direction`; the midpoint itself
    // when the ends coincide or `direction` runs along the line.
    engine::Vector3 CalcControlPos() const;
    std::vector<engine::Vector3> DrawWire() const { return GetBeizerList(); }
    // segment + 1 points from `start` to `end`; the start alone for a segment count below 1.
    std::vector<engine::Vector3> GetBeizerList() const;
    // The quadratic Bezier point at t (despite the name).
    static engine::Vector3 CalculateCubicBezierPoint(float t, engine::Vector3 p0, engine::Vector3 p1, engine::Vector3 p2);
};
