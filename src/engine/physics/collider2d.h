// 2D colliders: shapes that take part in trigger contacts. The host detects no overlaps; contacts
// between two colliders are begun and ended through Physics2D, and the physics step reports them to
// the components of both objects that implement TriggerHandler2D.
#pragma once

#include "engine/component.h"
#include "engine/math.h"

namespace engine {

class Collider2D;

// Trigger contact callbacks; `other` is the collider of the other object. Delivered in the physics
// step, to disabled components too, so that a contact can switch its receiver on.
class TriggerHandler2D {
public:
    virtual void OnTriggerEnter2D(Collider2D* other) {}
    virtual void OnTriggerStay2D(Collider2D* other) {}
    virtual void OnTriggerExit2D(Collider2D* other) {}

protected:
    ~TriggerHandler2D() = default;
};

class Collider2D : public Component {
public:
    bool isTrigger = false;
    Vector2 offset{};
};

class BoxCollider2D : public Collider2D {
public:
    Vector2 size{1, 1};
};

class CircleCollider2D : public Collider2D {
public:
    float radius = 0.5f;
};

}  // namespace engine
