/*
 * Holds a body's velocities and records the forces and torques applied to it. AddForce and
 * AddTorque append to applied_ in call order and leave the velocities alone. AddExplosionForce
 * reduces a blast to one force and passes it to AddForce. Non-finite input is logged and dropped,
 * so stored values stay finite.
 */
#include "engine/physics/rigidbody.h"

#include <cmath>
#include <string>

#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/type_registry.h"

namespace engine {

ENGINE_REGISTER_ENUM(ForceMode, "ForceMode") {
    type.Value("Force", ForceMode::Force)
        .Value("Impulse", ForceMode::Impulse)
        .Value("VelocityChange", ForceMode::VelocityChange)
        .Value("Acceleration", ForceMode::Acceleration);
}

ENGINE_REGISTER_TYPE(Rigidbody, "Rigidbody") {
    type.Base<Component>()
        .Property("velocity", &Rigidbody::velocity, &Rigidbody::set_velocity)
        .Property("angularVelocity", &Rigidbody::angularVelocity, &Rigidbody::set_angularVelocity)
        .Method("AddForce", +[](Rigidbody* b, Vector3 f) { b->AddForce(f); })
        .Method("AddForce", &Rigidbody::AddForce)
        .Method("AddTorque", +[](Rigidbody* b, Vector3 t) { b->AddTorque(t); })
        .Method("AddTorque", &Rigidbody::AddTorque)
        .Method("AddExplosionForce", +[](Rigidbody* b, float f, Vector3 p, float r) { b->AddExplosionForce(f, p, r); })
        .Method("AddExplosionForce",
                +[](Rigidbody* b, float f, Vector3 p, float r, float up) { b->AddExplosionForce(f, p, r, up); })
        .Method("AddExplosionForce", &Rigidbody::AddExplosionForce);
}

namespace {
bool Finite(Vector3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
}  // namespace

bool Rigidbody::Accepts(Vector3 v, const char* what) const {
    if (Finite(v)) return true;
    Debug::LogError(std::string("Rigidbody '") + name() + "': " + what + " is not finite; ignored");
    return false;
}

void Rigidbody::set_velocity(Vector3 v) {
    // A rejected value leaves the previous velocity in place.
    if (Accepts(v, "velocity")) velocity_ = v;
}

void Rigidbody::set_angularVelocity(Vector3 v) {
    if (Accepts(v, "angular velocity")) angularVelocity_ = v;
}

void Rigidbody::AddForce(Vector3 force, ForceMode mode) {
    // The activity test comes first, so a call on an inactive object is dropped silently, without
    // an error even for a bad force.
    if (!gameObject() || !gameObject()->activeInHierarchy() || !Accepts(force, "force")) return;
    applied_.push_back({AppliedForce::Kind::Force, force, mode});
}

void Rigidbody::AddTorque(Vector3 torque, ForceMode mode) {
    if (!gameObject() || !gameObject()->activeInHierarchy() || !Accepts(torque, "torque")) return;
    applied_.push_back({AppliedForce::Kind::Torque, torque, mode});
}

void Rigidbody::AddExplosionForce(float explosionForce, Vector3 explosionPosition, float explosionRadius,
                                  float upwardsModifier, ForceMode mode) {
    if (!gameObject() || !gameObject()->activeInHierarchy()) return;
    if (!std::isfinite(explosionForce) || !Finite(explosionPosition) || !std::isfinite(explosionRadius) ||
        !std::isfinite(upwardsModifier)) {
        Debug::LogError("Rigidbody '" + name() + "': explosion arguments are not finite; ignored");
        return;
    }
    Vector3 body = transform()->position();
    float distance = (body - explosionPosition).magnitude();
    float radius = std::fabs(explosionRadius);
    // Radius 0 means no limit and no falloff. A body exactly at the edge gets past this and
    // records a force of zero strength.
    if (radius > 0 && distance > radius) return;
    // Falls off linearly: force 100 with radius 10 at distance 4 gives 100 * (1 - 0.4) = 60.
    float strength = radius > 0 ? explosionForce * (1 - distance / radius) : explosionForce;
    // Lowering the source tilts the push upwards without changing the falloff, which used the real
    // position. With a blast at the origin, a body at (3, 0, 0) and modifier 4, the direction is
    // (3, 4, 0) / 5 = (0.6, 0.8, 0).
    Vector3 from = explosionPosition - Vector3(0, upwardsModifier, 0);
    // A negative explosionForce pulls the body towards the source. AddForce checks the product
    // again, which catches an overflow in the arithmetic above.
    AddForce((body - from).normalized() * strength, mode);
}

}  // namespace engine
