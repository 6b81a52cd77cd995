// A 3D rigid body. The host never simulates 3D motion: the body keeps its velocities as set and
// records every force and torque given to it, in order, for whoever inspects it.
#pragma once

#include <vector>

#include "engine/component.h"
#include "engine/math.h"

namespace engine {

enum class ForceMode { Force = 0, Impulse = 1, VelocityChange = 2, Acceleration = 5 };

class Rigidbody : public Component {
public:
    struct AppliedForce {
        enum class Kind { Force, Torque };
        Kind kind;
        Vector3 value;  // the force or torque as applied (an explosion's after its fall-off)
        ForceMode mode;
        bool operator==(const AppliedForce&) const = default;
    };

    Vector3 velocity() const { return velocity_; }
    void set_velocity(Vector3 v);
    Vector3 angularVelocity() const { return angularVelocity_; }
    void set_angularVelocity(Vector3 v);

    // Ignored on an inactive object; a force that is not finite is refused with a console error.
    void AddForce(Vector3 force, ForceMode mode = ForceMode::Force);
    void AddTorque(Vector3 torque, ForceMode mode = ForceMode::Force);
    // Pushes away from `explosionPosition` lowered by `upwardsModifier`, with a strength falling
    // linearly to zero at `explosionRadius` (a radius of 0 reaches everywhere at full strength).
    void AddExplosionForce(float explosionForce, Vector3 explosionPosition, float explosionRadius,
                           float upwardsModifier = 0, ForceMode mode = ForceMode::Force);

    const std::vector<AppliedForce>& appliedForces() const { return applied_; }
    void ClearAppliedForces() { applied_.clear(); }

private:
    bool Accepts(Vector3 v, const char* what) const;
    Vector3 velocity_{}, angularVelocity_{};
    std::vector<AppliedForce> applied_;
};

}  // namespace engine
