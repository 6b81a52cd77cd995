#include "engine/physics/physics2d.h"

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/physics/rigidbody2d.h"
#include "engine/player.h"
#include "engine/type_registry.h"

namespace engine {

ENGINE_REGISTER_TYPE(Collider2D, "Collider2D") {
    type.Base<Component>().Field("isTrigger", &Collider2D::isTrigger).Field("offset", &Collider2D::offset);
}
ENGINE_REGISTER_TYPE(BoxCollider2D, "BoxCollider2D") { type.Base<Collider2D>().Field("size", &BoxCollider2D::size); }
ENGINE_REGISTER_TYPE(CircleCollider2D, "CircleCollider2D") {
    type.Base<Collider2D>().Field("radius", &CircleCollider2D::radius);
}
ENGINE_REGISTER_ENUM(RigidbodyType2D, "RigidbodyType2D") {
    type.Value("Dynamic", RigidbodyType2D::Dynamic)
        .Value("Kinematic", RigidbodyType2D::Kinematic)
        .Value("Static", RigidbodyType2D::Static);
}
ENGINE_REGISTER_TYPE(Rigidbody2D, "Rigidbody2D") {
    type.Base<Component>()
        .Property("velocity", &Rigidbody2D::velocity, &Rigidbody2D::set_velocity)
        .Property("gravityScale", &Rigidbody2D::gravityScale, &Rigidbody2D::set_gravityScale)
        .Property("bodyType", &Rigidbody2D::bodyType, &Rigidbody2D::set_bodyType)
        .Property("position", &Rigidbody2D::position, &Rigidbody2D::set_position);
}
ENGINE_REGISTER_TYPE(Physics2D, "Physics2D") {
    type.NoConstructor()
        .StaticField("gravity", &Physics2D::gravity)
        .StaticMethod("BeginTriggerContact", &Physics2D::BeginTriggerContact)
        .StaticMethod("EndTriggerContact", &Physics2D::EndTriggerContact);
}

Vector2 Physics2D::gravity{0, -9.81f};

namespace {

struct Contact {
    Ref<Collider2D> a, b;
    bool entered = false;
    bool ending = false;
};

struct World2D {
    std::vector<Rigidbody2D*> bodies;  // enabled bodies
    std::vector<Contact> contacts;     // in the order begun
    // Owned by the Physics phase hook: expires with the player that runs it.
    std::weak_ptr<int> hook;
};

// Never freed: bodies destroyed during static destruction still unlist themselves.
World2D& World() {
    static auto* w = new World2D;
    return *w;
}

bool Live(const Ref<Collider2D>& c) { return c && c->isActiveAndEnabled(); }

bool Finite(Vector2 v) { return std::isfinite(v.x) && std::isfinite(v.y); }

enum class Report { Enter, Stay, Exit };

// Calls the handlers of `side`'s object with `other`; a destroyed or inactive side hears nothing.
void Deliver(const Ref<Collider2D>& side, Collider2D* other, Report report) {
    Collider2D* self = side.get();
    if (!self || !self->gameObject() || !self->gameObject()->activeInHierarchy()) return;
    // A handler may add or destroy components: walk a snapshot, skipping what died meanwhile.
    std::vector<Ref<Component>> receivers;
    for (auto& c : self->gameObject()->components())
        if (dynamic_cast<TriggerHandler2D*>(c.get())) receivers.emplace_back(c);
    for (auto& r : receivers) {
        Component* c = r.get();
        if (!c) continue;
        auto* h = dynamic_cast<TriggerHandler2D*>(c);
        Player::Guarded([&] {
            switch (report) {
                case Report::Enter: h->OnTriggerEnter2D(other); break;
                case Report::Stay: h->OnTriggerStay2D(other); break;
                case Report::Exit: h->OnTriggerExit2D(other); break;
            }
        });
    }
}

void ReportBoth(const Contact& k, Report report) {
    // Each side hears of the other even when that one is gone (then as null).
    Deliver(k.a, k.b.get(), report);
    Deliver(k.b, k.a.get(), report);
}

void StepContacts() {
    auto& contacts = World().contacts;
    // Handlers may begin or end contacts: report from a copy, decide each contact's fate before its
    // reports, and report contacts begun meanwhile from the next step on.
    const std::size_t count = contacts.size();
    std::vector<Contact> pass(contacts.begin(), contacts.end());
    std::vector<bool> over(count);
    for (std::size_t i = 0; i < count; ++i) {
        const Contact& k = pass[i];
        over[i] = k.ending || !Live(k.a) || !Live(k.b);
        if (over[i]) {
            if (k.entered) ReportBoth(k, Report::Exit);
        } else {
            ReportBoth(k, k.entered ? Report::Stay : Report::Enter);
        }
    }
    std::vector<Contact> kept;
    for (std::size_t i = 0; i < contacts.size(); ++i) {
        Contact k = contacts[i];
        if (i < count) {
            // Begun again by a handler after it was ended: a new contact.
            if (over[i] && !(pass[i].ending && !k.ending && Live(k.a) && Live(k.b))) continue;
            k.entered = !over[i];
        }
        kept.push_back(k);
    }
    contacts = std::move(kept);
}

Contact* FindContact(Collider2D* a, Collider2D* b) {
    for (Contact& k : World().contacts)
        if ((k.a == a && k.b == b) || (k.a == b && k.b == a)) return &k;
    return nullptr;
}

}  // namespace

void Physics2D::Attach() {
    World2D& w = World();
    if (!w.hook.expired()) return;
    Player* p = Player::Current();
    if (!p) return;
    auto token = std::make_shared<int>(0);
    // Contacts of an earlier player's objects mean nothing to this one.
    w.contacts.clear();
    if (p->AddPhaseHook(Phase::Physics, [token] {
            Rigidbody2D::StepAll(Time::fixedDeltaTime());
            StepContacts();
        }))
        w.hook = token;
}

bool Physics2D::BeginTriggerContact(Collider2D* a, Collider2D* b) {
    if (!a || !b || a == b || !Live(Ref<Collider2D>(a)) || !Live(Ref<Collider2D>(b))) {
        Debug::LogError("Physics2D: a trigger contact needs two different enabled colliders of active objects");
        return false;
    }
    if (!a->isTrigger && !b->isTrigger) {
        Debug::LogError("Physics2D: neither '" + a->name() + "' nor '" + b->name() + "' is a trigger");
        return false;
    }
    Attach();
    if (Contact* k = FindContact(a, b)) {
        k->ending = false;
        return true;
    }
    World().contacts.push_back({Ref<Collider2D>(a), Ref<Collider2D>(b)});
    return true;
}

bool Physics2D::EndTriggerContact(Collider2D* a, Collider2D* b) {
    Contact* k = FindContact(a, b);
    if (!k || k->ending) return false;
    k->ending = true;
    return true;
}

// ---- Rigidbody2D ----

Rigidbody2D::~Rigidbody2D() { Unlist(); }

void Rigidbody2D::set_velocity(Vector2 v) {
    if (!Finite(v)) {
        Debug::LogError("Rigidbody2D '" + name() + "': velocity is not finite; ignored");
        return;
    }
    if (bodyType_ != RigidbodyType2D::Static) velocity_ = v;
}

void Rigidbody2D::set_gravityScale(float g) {
    if (!std::isfinite(g)) {
        Debug::LogError("Rigidbody2D '" + name() + "': gravity scale is not finite; ignored");
        return;
    }
    gravityScale_ = g;
}

void Rigidbody2D::set_bodyType(RigidbodyType2D t) {
    if (t != RigidbodyType2D::Dynamic && t != RigidbodyType2D::Kinematic && t != RigidbodyType2D::Static) {
        Debug::LogError("Rigidbody2D '" + name() + "': unknown body type " + std::to_string(static_cast<int>(t)));
        return;
    }
    bodyType_ = t;
    if (t == RigidbodyType2D::Static) velocity_ = {};
}

Vector2 Rigidbody2D::position() const {
    Vector3 p = transform()->position();
    return {p.x, p.y};
}

void Rigidbody2D::set_position(Vector2 p) {
    if (!Finite(p)) {
        Debug::LogError("Rigidbody2D '" + name() + "': position is not finite; ignored");
        return;
    }
    Vector3 now = transform()->position();
    transform()->set_position({p.x, p.y, now.z});
}

void Rigidbody2D::OnEnable() {
    if (liveIndex_ < 0) {
        auto& bodies = World().bodies;
        liveIndex_ = static_cast<int>(bodies.size());
        bodies.push_back(this);
    }
    Physics2D::Attach();
}

void Rigidbody2D::OnDisable() { Unlist(); }
void Rigidbody2D::OnDestroy() { Unlist(); }

void Rigidbody2D::Unlist() {
    if (liveIndex_ < 0) return;
    auto& bodies = World().bodies;
    Rigidbody2D* last = bodies.back();
    bodies[liveIndex_] = last;
    last->liveIndex_ = liveIndex_;
    bodies.pop_back();
    liveIndex_ = -1;
}

void Rigidbody2D::StepAll(float dt) {
    // Moving calls nothing that could enable, disable or destroy a body.
    for (Rigidbody2D* b : World().bodies) b->Step(dt);
}

void Rigidbody2D::Step(float dt) {
    if (bodyType_ == RigidbodyType2D::Static) return;
    if (bodyType_ == RigidbodyType2D::Dynamic) velocity_ = velocity_ + Physics2D::gravity * (gravityScale_ * dt);
    // Gravity written from a script may be anything: a body never takes on a non-finite velocity.
    if (!Finite(velocity_)) velocity_ = {};
    Vector3 p = transform()->position();
    transform()->set_position({p.x + velocity_.x * dt, p.y + velocity_.y * dt, p.z});
}

}  // namespace engine
