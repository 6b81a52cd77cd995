// The 2D physics step and trigger contacts. Each fixed step, in the Physics phase, first moves the
// enabled 2D bodies, then reports the contacts in the order they were begun: a new contact as enter,
// a lasting one as stay, an ended one as exit (a contact begun and ended between two steps is never
// reported); each report goes to the first collider's object, then
// the second's, each object's handlers in component order. A contact ends by EndTriggerContact or
// when either collider is destroyed, disabled or deactivated; its exit then reaches only the sides
// whose objects are still alive and active.
#pragma once

#include "engine/math.h"
#include "engine/physics/collider2d.h"

namespace engine {

class Physics2D {
public:
    static Vector2 gravity;

    // Begins a contact between two enabled colliders of active objects, at least one a trigger;
    // false with a console error otherwise. Beginning a contact that is already on does nothing.
    static bool BeginTriggerContact(Collider2D* a, Collider2D* b);
    // Ends a contact (in either order of the pair); false when there is none.
    static bool EndTriggerContact(Collider2D* a, Collider2D* b);
    // Makes sure the running player steps the 2D world in its Physics phase.
    static void Attach();
};

}  // namespace engine
