/*
 * Computes points, directions and arc lengths on a quadratic curve and offers them to scripts
 * through the type registry. The constructor stores the whole length, which getTimeByDistance uses
 * both as its upper limit and for its first guess. Code that changes the points afterwards must
 * set `length` again from getLength.
 */
#include "battle/bezier.h"

#include <cmath>

#include "engine/type_registry.h"

using engine::Vector2;

ENGINE_REGISTER_TYPE(Bezier, "Bezier") {
    type.Constructor<>()
        .Constructor<Vector2, Vector2, Vector2>()
        .StaticProperty("PRECISION", [] { return Bezier::PRECISION; })
        .Field("start", &Bezier::start)
        .Field("end", &Bezier::end)
        .Field("control", &Bezier::control)
        .Field("length", &Bezier::length)
        .Method("getPoint", &Bezier::getPoint)
        .Method("getLength", &Bezier::getLength)
        .Method("getSegmentLength", &Bezier::getSegmentLength)
        .Method("getTimeByDistance", &Bezier::getTimeByDistance)
        .Method("getTangentAngle", &Bezier::getTangentAngle);
}

Bezier::Bezier(Vector2 start_, Vector2 control_, Vector2 end_) : start(start_), end(end_), control(control_) {
    length = getLength();
}

Vector2 Bezier::getPoint(float t) const {
    float u = 1 - t;
    return start * (u * u) + control * (2 * t * u) + end * (t * t);
}

// Gives the squared speed as A*t*t + B*t + C. For the points (0,0), (1,0), (2,0) A and B are 0 and
// C is 4: a steady speed of 2 and a length of 2.
Bezier::Coefficients Bezier::Speed() const {
    double ax = double(control.x) - start.x, ay = double(control.y) - start.y;
    double bx = double(end.x) - 2.0 * control.x + start.x, by = double(end.y) - 2.0 * control.y + start.y;
    return {4 * (bx * bx + by * by), 8 * (ax * bx + ay * by), 4 * (ax * ax + ay * ay)};
}

float Bezier::getSegmentLength(float t) const { return static_cast<float>(SegmentLength(t)); }

double Bezier::SegmentLength(double t) const {
    const auto [A, B, C] = Speed();
    // The control point lies at the midpoint, so the speed is constant. The general formula would
    // divide by zero.
    if (A == 0) return std::sqrt(C) * t;
    // Rounding can take the squared speed a hair below zero.
    const double sq = std::sqrt(std::fmax(0.0, A * t * t + B * t + C));
    const double sa = std::sqrt(A);
    const double logFactor = (C - B * B / (4 * A)) / (2 * sa);
    double u = (2 * A * t + B) / 4 * sq / A;
    // The logarithm needs a positive argument. On the straight curve (0,0), (2,0), (1,0) it is 0
    // at t = 0, but there logFactor is 0 too, so leaving the term out loses nothing.
    if (double h = sq + (B / 2 + A * t) / sa; h >= PRECISION) u += logFactor * std::log(h);
    const double sc = std::sqrt(C);
    double v = (B / 4) * sc / A;
    if (double h0 = sc + (B / 2) / sa; h0 >= PRECISION) v += logFactor * std::log(h0);
    return u - v;
}

float Bezier::getTimeByDistance(float distance) const {
    // Written as a negation so that NaN also returns 0.
    if (!(distance > 0)) return 0;
    if (distance >= length) return 1;
    const auto [A, B, C] = Speed();
    double t = double(distance) / length;
    for (int step = 0; step < 101; ++step) {
        // Newton's method: the derivative of the arc length is the speed, so error / speed is the
        // correction to t.
        double error = SegmentLength(t) - distance;
        double speed = std::sqrt(std::fabs(A * t * t + B * t + C));
        if (speed == 0) speed = PRECISION;
        t -= error / speed;
        // Tested after the step, so the last correction is kept.
        if (std::fabs(error) <= PRECISION) break;
    }
    return static_cast<float>(t);
}

// Takes the points at t on both legs of the control polygon; the line between them has the
// direction of the tangent.
float Bezier::getTangentAngle(float t) const {
    Vector2 a = start + (control - start) * t;
    Vector2 b = control + (end - control) * t;
    Vector2 d = b - a;
    return std::atan2(d.y, d.x);
}
