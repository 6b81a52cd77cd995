// A 2D rigid body, moved on every fixed step in the player's Physics phase: a dynamic body gains
// Physics2D::gravity times its gravity scale, then moves by its velocity; a kinematic body only moves
// by its velocity; a static body stays put. Only enabled bodies of active objects move.
#pragma once

#include "engine/component.h"
#include "engine/math.h"

namespace engine {

enum class RigidbodyType2D { Dynamic = 0, Kinematic = 1, Static = 2 };

class Rigidbody2D : public Component {
public:
    ~Rigidbody2D() override;

    Vector2 velocity() const { return velocity_; }
    // A static body keeps a zero velocity; a value that is not finite is refused with a console error.
    void set_velocity(Vector2 v);
    float gravityScale() const { return gravityScale_; }
    void set_gravityScale(float g);
    RigidbodyType2D bodyType() const { return bodyType_; }
    void set_bodyType(RigidbodyType2D t);
    // The world (x, y) of the body's object.
    Vector2 position() const;
    void set_position(Vector2 p);

    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

    // One fixed step of `dt` seconds for every enabled body.
    static void StepAll(float dt);

private:
    void Step(float dt);
    void Unlist();
    Vector2 velocity_{};
    float gravityScale_ = 1;
    RigidbodyType2D bodyType_ = RigidbodyType2D::Dynamic;
    int liveIndex_ = -1;
};

}  // namespace engine
