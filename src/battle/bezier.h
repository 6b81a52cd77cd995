// A 2D quadratic Bezier curve with its arc length in closed form and the time at a given arc length
// by Newton's method.
#pragma once

#include "engine/math.h"

class Bezier {
public:
    static constexpr double PRECISION = 1e-10;

    engine::Vector2 start{};
    engine::Vector2 end{};
    engine::Vector2 control{};
    float length = 0;

    Bezier() = default;
    Bezier(engine::Vector2 start, engine::Vector2 control, engine::Vector2 end);

    engine::Vector2 getPoint(float t) const;
    float getLength() const { return getSegmentLength(1); }
    // The arc length from 0 to t.
    float getSegmentLength(float t) const;
    // The t at which the arc length is `distance`: 0 at or below 0, 1 at or beyond the whole length;
    // returns within 101 Newton steps, converged or not.
    float getTimeByDistance(float distance) const;
    // The curve's direction at t, in radians.
    float getTangentAngle(float t) const;

private:
    struct Coefficients {
        double A, B, C;
    };
    Coefficients Speed() const;
    double SegmentLength(double t) const;
};
