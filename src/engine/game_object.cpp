/*
 * Creates, finds, activates and destroys scene objects and manages the components they own. A
 * scene's root list or a parent's child list owns an object, while callers get raw pointers.
 * Components enter through Attach, and activation, notification and destruction travel down the
 * tree with an explicit stack or queue. Callbacks may change the tree under a walk, so the walks
 * test the destroyed and active flags again as they go, and the player's graveyard keeps what was
 * destroyed until the frame ends. ComponentsChanged must follow each edit of a component list,
 * since the walks read the shortcuts it keeps.
 */
#include "engine/game_object.h"

#include <algorithm>
#include <stdexcept>
#include <typeinfo>

#include "engine/log.h"
#include "engine/player.h"
#include "engine/type_registry.h"

namespace engine {

namespace {

// For paths that cannot work without a player, such as creating an object or attaching a
// component. The lookups test Player::Current() themselves and return nothing instead of throwing.
Player& RequirePlayer() {
    Player* p = Player::Current();
    if (!p) throw std::logic_error("no player is running");
    return *p;
}

// Depth first, self first, over the active part of the tree, without recursion (trees may be deep);
// `visit` returns true to stop.
template <class F>
GameObject* WalkActive(GameObject* root, F&& visit) {
    std::vector<GameObject*> stack{root};
    while (!stack.empty()) {
        GameObject* g = stack.back();
        stack.pop_back();
        // An inactive object hides its whole subtree, because its children are not pushed either.
        if (!g->activeInHierarchy()) continue;
        if (visit(g)) return g;
        Transform* t = g->transform();
        // Pushed last to first so that child 0 is popped first: for a root with children A and B
        // the stack becomes B, A, and A's whole subtree is visited before B.
        for (int i = t->childCount() - 1; i >= 0; --i) stack.push_back(t->GetChild(i)->gameObject());
    }
    return nullptr;
}

GameObject* FindActiveByName(GameObject* obj, std::string_view name) {
    return WalkActive(obj, [&](GameObject* g) { return g->name() == name; });
}

}  // namespace

namespace {
// A new object with these component types, as the engine's constructor takes them: a transform type
// becomes the object's transform (a UI object from a rectangle transform), the others are added.
GameObject* MakeWith(const std::string& name, const std::vector<const TypeInfo*>& types) {
    // With several transform types in the list the last one wins. The others still go to
    // AddComponent below, where Attach returns the existing transform if its type already covers
    // them. Null entries are skipped.
    const TypeInfo* transformType = nullptr;
    for (const TypeInfo* t : types)
        if (t && t->IsSubclassOf(TypeOf<Transform>())) transformType = t;
    GameObject* g = transformType ? GameObject::Create(name, *transformType) : GameObject::Create(name);
    if (!g) return nullptr;
    for (const TypeInfo* t : types)
        if (t && t != transformType) g->AddComponent(*t);
    return g;
}

// Turns a null type from a script into a binding error that names the call, so the reference
// returned is valid. The GetComponent family treats null as "not found" instead.
const TypeInfo& RequireType(const TypeInfo* type, const char* what) {
    if (!type) detail::ThrowBinding(std::string(what) + ": no such type");
    return *type;
}
}  // namespace

// The constructors that take types, and the Create overload with a type, go through MakeWith, so a
// transform type passed there decides the object's transform instead of being added afterwards.
ENGINE_REGISTER_TYPE(GameObject, "GameObject") {
    using G = GameObject;
    type.Base<Object>()
        .Constructor([] { return GameObject::Create(); })
        .Constructor([](std::string name) { return GameObject::Create(std::move(name)); })
        .Constructor([](std::string name, const TypeInfo* a) { return MakeWith(name, {a}); })
        .Constructor([](std::string name, const TypeInfo* a, const TypeInfo* b) { return MakeWith(name, {a, b}); })
        .Constructor([](std::string name, const TypeInfo* a, const TypeInfo* b, const TypeInfo* c) {
            return MakeWith(name, {a, b, c});
        })
        .Property("transform", &G::transform)
        .Property("gameObject", [](G* g) { return g; })
        .Property("activeSelf", &G::activeSelf)
        .Property("activeInHierarchy", &G::activeInHierarchy)
        .Property("layer", &G::layer, &G::set_layer)
        .Property("tag", [](G* g) { return g->tag(); }, [](G* g, std::string t) { g->set_tag(std::move(t)); })
        .Method("SetActive", &G::SetActive)
        .Method("CompareTag", +[](G* g, const std::string& t) { return g->CompareTag(t); })
        .Method("AddComponent", +[](G* g, const TypeInfo* t) { return g->AddComponent(RequireType(t, "AddComponent")); })
        .Method("GetComponent", +[](G* g, const TypeInfo* t) { return t ? g->GetComponent(*t) : nullptr; })
        // By type name: none when no type has that name, as for a type the object lacks.
        .Method("GetComponent", +[](G* g, const std::string& name) {
            const TypeInfo* t = TypeRegistry::Get().Find(name);
            return t ? g->GetComponent(*t) : nullptr;
        })
        .Method("GetComponents", +[](G* g, const TypeInfo* t) { return t ? g->GetComponents(*t) : std::vector<Component*>{}; })
        .Method("GetComponentInChildren", +[](G* g, const TypeInfo* t) { return t ? g->GetComponentInChildren(*t) : nullptr; })
        .Method("GetComponentInChildren", +[](G* g, const TypeInfo* t, bool inactive) {
            return t ? g->GetComponentInChildren(*t, inactive) : nullptr;
        })
        .Method("GetComponentsInChildren", +[](G* g, const TypeInfo* t) {
            return t ? g->GetComponentsInChildren(*t) : std::vector<Component*>{};
        })
        .Method("GetComponentsInChildren", +[](G* g, const TypeInfo* t, bool inactive) {
            return t ? g->GetComponentsInChildren(*t, inactive) : std::vector<Component*>{};
        })
        .Method("GetComponentInParent", +[](G* g, const TypeInfo* t) { return t ? g->GetComponentInParent(*t) : nullptr; })
        .StaticMethod("Find", +[](const std::string& name) { return GameObject::Find(name); })
        .StaticMethod("FindWithTag", +[](const std::string& tag) {
            // The front entry is the first match in scene order, then depth first within each
            // root; inactive objects are not considered.
            auto all = GameObject::FindGameObjectsWithTag(tag);
            return all.empty() ? nullptr : all.front();
        })
        .StaticMethod("FindGameObjectsWithTag", +[](const std::string& tag) { return GameObject::FindGameObjectsWithTag(tag); })
        .StaticMethod("Create", +[](const std::string& name) { return GameObject::Create(name); })
        .StaticMethod("Create", +[](const std::string& name, const TypeInfo* t) { return MakeWith(name, {t}); });
}
// ---- GameObject ----

GameObject::GameObject() = default;
GameObject::~GameObject() = default;

GameObject* GameObject::Create(std::string name) { return CreateWith(std::move(name), New<Transform>()); }

// Logs and returns null for a type that is no transform or has no factory. The cast is tested as
// well, because the factory's result must really be a Transform before it can become the object's
// transform.
GameObject* GameObject::Create(std::string name, const TypeInfo& transformType) {
    if (!transformType.IsSubclassOf(TypeOf<Transform>()) || !transformType.factory) {
        Debug::LogError("GameObject.Create: '" + transformType.fullName + "' is not a transform type");
        return nullptr;
    }
    auto t = std::dynamic_pointer_cast<Transform>(transformType.factory());
    if (!t) {
        Debug::LogError("GameObject.Create: '" + transformType.fullName + "' is not a transform type");
        return nullptr;
    }
    return CreateWith(std::move(name), std::move(t));
}

// Shared end of both Create overloads. The new object starts as a root of the active scene, whose
// root list takes over ownership, so the raw pointer is taken before the move and the caller owns
// nothing.
GameObject* GameObject::CreateWith(std::string name, std::shared_ptr<Transform> transform) {
    Player& p = RequirePlayer();
    auto obj = New<GameObject>();
    obj->set_name(std::move(name));
    obj->Attach(std::move(transform));
    obj->scene_ = p.activeScene();
    GameObject* raw = obj.get();
    p.activeScene()->roots_.Add(std::move(obj));
    return raw;
}

// The scene is read from the topmost ancestor alone, so a child's own scene_ does not count while
// it has a parent. That is why DontDestroyOnLoad can move a whole tree by updating its root.
Scene* GameObject::scene() const {
    const GameObject* root = this;
    while (root->transform_ && root->transform_->parent_) root = root->transform_->parent_->gameObject_;
    return root->scene_;
}

// Swaps in a more derived transform. The new type must derive from the current one; otherwise the
// object is left as it was, an error is logged and the result is false.
bool GameObject::ReplaceTransform(const std::shared_ptr<Transform>& t) {
    const TypeInfo* have = transform_->GetTypeInfo();
    const TypeInfo* want = t->GetTypeInfo();
    if (!have || !want || !want->IsSubclassOf(have)) {
        Debug::LogError("Can't add component '" + (want ? want->fullName : std::string("Transform")) + "' to " +
                        name() + " because it already has a transform of type '" +
                        (have ? have->fullName : std::string("Transform")) + "'");
        return false;
    }
    // This reference keeps the old transform alive once the list slot is overwritten. Destroying
    // it later does not find it in the list, so that path cannot bury it and it is buried here.
    std::shared_ptr<Component> old = components_.front();
    Transform* oldTransform = transform_;
    t->TakePlaceOf(*oldTransform);
    components_.front() = t;
    transform_ = t.get();
    ComponentsChanged();
    // The old transform is no longer this object's, so it goes like any other component.
    Object::DestroyImmediate(oldTransform);
    if (Player* p = Player::Current()) p->Bury(std::move(old));
    return true;
}

// Gives the component its object, lists and registers it, then runs Awake and OnEnable if the
// object is active. The result can differ from the argument: the existing transform when its type
// already covers the new one, or null when the replacement is refused.
Component* GameObject::Attach(std::shared_ptr<Component> c) {
    Player& p = RequirePlayer();
    Component* raw = c.get();
    raw->gameObject_ = this;
    if (auto* t = dynamic_cast<Transform*>(raw)) {
        if (!transform_) {
            transform_ = t;
            components_.push_back(std::move(c));
            ComponentsChanged();
        } else {
            const TypeInfo* have = transform_->GetTypeInfo();
            const TypeInfo* want = t->GetTypeInfo();
            // Adding a base transform type to an object that already has a derived one changes
            // nothing; the new instance is dropped and the existing transform is the answer.
            if (have && want && have->IsSubclassOf(want)) return transform_;
            if (!ReplaceTransform(std::static_pointer_cast<Transform>(c))) return nullptr;
        }
    } else {
        components_.push_back(std::move(c));
        ComponentsChanged();
    }
    p.RegisterComponent(raw);
    // During instantiation, or on an inactive object, the component is registered but not woken.
    // WakeComponents catches up later, because componentAwoken_ is still false.
    if (p.instantiateDepth > 0 || !activeInHierarchy_) return raw;
    // Awake may destroy the component or the whole object, so the outcome is checked through this
    // reference before raw is used again.
    Ref<Component> alive(raw);
    raw->componentAwoken_ = true;
    Player::Guarded([&] { raw->Awake(); });
    if (!alive || IsDestroyed()) return alive.get();
    if (raw->componentEnabled_ && activeInHierarchy_ && !raw->enableCalled()) {
        raw->SetEnableCalled(true);
        Player::Guarded([&] { raw->OnEnable(); });
    }
    // Queued even for a component that is not enabled; the enabled setting is tested for OnEnable
    // alone.
    p.QueueStart(raw);
    return raw;
}

Component* GameObject::AddComponent(const TypeInfo& type) {
    if (!type.IsComponent() || !type.factory) {
        Debug::LogError("AddComponent: '" + type.fullName + "' is not a component type");
        return nullptr;
    }
    auto obj = type.factory();
    auto c = std::dynamic_pointer_cast<Component>(obj);
    if (!c) return nullptr;
    return Attach(std::move(c));
}

// Matches by the dynamic type, so asking for a base type finds a derived component. The first
// match in list order wins; destroyed components and those whose type is not registered are passed
// over.
Component* GameObject::GetComponent(const TypeInfo& type) const {
    for (auto& c : components_) {
        if (!c || c->IsDestroyed()) continue;
        const Component& component = *c;
        const TypeInfo* t = TypeRegistry::Get().Find(std::type_index(typeid(component)));
        if (t && t->IsSubclassOf(&type)) return c.get();
    }
    return nullptr;
}

namespace {
bool IsOf(const Component& c, const TypeInfo& type) {
    const TypeInfo* t = TypeRegistry::Get().Find(std::type_index(typeid(c)));
    return t && t->IsSubclassOf(&type);
}
}  // namespace

std::vector<Component*> GameObject::GetComponents(const TypeInfo& type) const {
    std::vector<Component*> out;
    for (auto& c : components_)
        if (c && !c->IsDestroyed() && IsOf(*c, type)) out.push_back(c.get());
    return out;
}

Component* GameObject::GetComponentInChildren(const TypeInfo& type, bool includeInactive) const {
    Component* found = nullptr;
    // The callback's true ends the walk, so found keeps the first match. GetComponentsInChildren
    // returns false from its callback to visit the whole tree.
    ForEachInTree(includeInactive, [&](const GameObject* g) { return (found = g->GetComponent(type)) != nullptr; });
    return found;
}

std::vector<Component*> GameObject::GetComponentsInChildren(const TypeInfo& type, bool includeInactive) const {
    std::vector<Component*> out;
    ForEachInTree(includeInactive, [&](const GameObject* g) {
        for (Component* c : g->GetComponents(type)) out.push_back(c);
        return false;
    });
    return out;
}

// Starts at the object itself and climbs to the root. Active state is not tested, so a component
// on an inactive ancestor is found too.
Component* GameObject::GetComponentInParent(const TypeInfo& type) const {
    for (Transform* t = transform_; t; t = t->parent())
        if (Component* c = t->gameObject()->GetComponent(type)) return c;
    return nullptr;
}

Component* GameObject::AddComponent(std::string_view typeName) {
    const TypeInfo* type = TypeRegistry::Get().Find(typeName);
    if (!type) {
        Debug::LogError("AddComponent: unknown component type '" + std::string(typeName) + "'");
        return nullptr;
    }
    return AddComponent(*type);
}

// The components of an object as a walk starts on it, so callbacks that add or remove components do
// not disturb the walk. Raw pointers hold: a component destroyed meanwhile is buried until the frame
// ends, and is skipped by its destroyed flag. Most objects have a few components, kept inline; for
// two or fewer the object's own shortcut is read instead of its list.
class GameObject::ComponentWalk {
public:
    explicit ComponentWalk(const GameObject& g) {
        if (g.shortCount_ != kManyComponents) {
            size_ = g.shortCount_;
            inline_[0] = g.transform_;
            inline_[1] = g.second_;
            return;
        }
        const auto& list = g.components_;
        size_ = list.size();
        // Up to 8 components fit the inline array, while 9 go to the vector. begin() picks the
        // array by the same limit, so the two tests must stay in step.
        Component** out = inline_;
        if (size_ > kInline) {
            more_.resize(size_);
            out = more_.data();
        }
        for (std::size_t i = 0; i < size_; ++i) out[i] = list[i].get();
    }
    Component* const* begin() const { return size_ > kInline ? more_.data() : inline_; }
    Component* const* end() const { return begin() + size_; }

private:
    static constexpr std::size_t kInline = 8;
    Component* inline_[kInline];
    std::vector<Component*> more_;
    std::size_t size_;
};

// Refreshes the shortcuts that ComponentWalk and PrefetchAhead read. A list of the transform and
// one component gives shortCount_ 2 and that component in second_; a third one gives
// kManyComponents and a null second_. A short list that does not begin with the transform also
// counts as many, because the shortcut takes its first entry from transform_.
void GameObject::ComponentsChanged() {
    // True for an exact Transform alone; a type derived from it may override callbacks.
    plainTransform_ = transform_ && typeid(*transform_) == typeid(Transform);
    std::size_t n = components_.size();
    if (n <= 2 && (n == 0 || components_.front().get() == transform_)) {
        shortCount_ = static_cast<unsigned char>(n);
        second_ = n == 2 ? components_[1].get() : nullptr;
    } else {
        shortCount_ = kManyComponents;
        second_ = nullptr;
    }
}

void GameObject::Notify(void (Component::*hook)(), bool subtree) {
    // Breadth first, so a deep chain costs no stack. Objects destroyed meanwhile are buried until the
    // frame ends, so the raw pointers hold; they are skipped by their destroyed flag.
    std::vector<GameObject*> queue{this};
    // Indexed because push_back may reallocate the queue while it is being read. Inactive objects
    // are visited too: the hook depends on the component having been awake, not on the active
    // state.
    for (size_t next = 0; next < queue.size(); ++next) {
        GameObject* g = queue[next];
        if (g->IsDestroyed()) continue;
        for (Component* c : ComponentWalk(*g))
            if (!c->IsDestroyed() && c->componentAwoken_) Player::Guarded([&] { (c->*hook)(); });
        if (subtree && !g->IsDestroyed())
            for (auto& child : g->transform_->children_.items()) queue.push_back(child.get());
    }
}

// Setting the current value again does nothing. The parent is notified even when an inactive
// ancestor means that the object's effective state did not change, since the child's own setting
// did.
void GameObject::SetActive(bool active) {
    if (activeSelf_ == active || IsDestroyed()) return;
    activeSelf_ = active;
    Transform::HierarchyChanged();
    UpdateActiveInHierarchy();
    // Read after the callbacks have run, so a parent assigned or destroyed by them is taken into
    // account.
    if (Transform* parent = transform_->parent_; parent && !IsDestroyed() && !IsNull(parent->gameObject()))
        parent->gameObject()->Notify(&Component::OnTransformChildrenChanged);
}

namespace {
// How many objects ahead of a walk its first lines, then its components, are asked for.
constexpr std::size_t kPrefetchNear = 6, kPrefetchFar = 12;
}  // namespace

// Wide trees outgrow the caches, and the objects of one walk lie in three pools: asks for the objects
// a few steps ahead of a walk's stack, then, once their first line is in, for their components. The
// stacked objects are alive or buried until the frame ends, so reading them ahead is sound.
template <class Stack>
void GameObject::PrefetchAhead(const Stack& stack) {
    // The stack's top is taken next. With 20 entries, index 7 has its object requested and index
    // 13 its transform and second component; index 13's object was asked for while it lay deeper
    // below the top. Stacks of 12 or fewer are left alone.
    std::size_t n = stack.size();
    if (n <= kPrefetchFar) return;
    __builtin_prefetch(&*stack[n - 1 - kPrefetchFar]);
    const GameObject& ahead = *stack[n - 1 - kPrefetchNear];
    const char* t = reinterpret_cast<const char*>(ahead.transform_);
    __builtin_prefetch(t);
    __builtin_prefetch(t + 64);  // parent and children
    if (ahead.second_) __builtin_prefetch(ahead.second_);
}

void GameObject::UpdateActiveInHierarchy() {
    // Depth first, parents before children, without recursion (trees may be deep). Objects destroyed
    // by the callbacks are buried until the frame ends, so the raw pointers hold.
    std::vector<GameObject*> stack{this};
    Player* p = Player::Current();
    while (!stack.empty()) {
        PrefetchAhead(stack);
        GameObject* g = stack.back();
        stack.pop_back();
        if (g->IsDestroyed()) continue;
        Transform* parent = g->transform_->parent_;
        // Parents are handled first, so the parent's flag is already up to date. If a parent is
        // switched off, a child with activeSelf_ true goes from active to inactive.
        bool now = g->activeSelf_ && (!parent || parent->gameObject_->activeInHierarchy_);
        // An unchanged object cannot change its descendants, so its subtree is skipped. This also
        // ends the walk early where a nested SetActive from a callback has already done the work.
        if (now == g->activeInHierarchy_) continue;
        g->activeInHierarchy_ = now;
        if (now) {
            // While something is being instantiated the flag changes but nobody is woken;
            // WakeHierarchy can wake the tree afterwards.
            if (!p || p->instantiateDepth == 0) g->WakeComponents(p);
        } else {
            g->Deactivated(p);
        }
        if (g->IsDestroyed() || g->transform_->children_.empty()) continue;
        const auto& children = g->transform_->children_.items();
        for (auto it = children.rbegin(); it != children.rend(); ++it) stack.push_back(it->get());
    }
}

void GameObject::WakeComponents() { WakeComponents(Player::Current()); }

// Takes each component through Awake and OnEnable before the next one. The flags make it
// repeatable: Awake runs once per component, and OnEnable is not repeated until an OnDisable has
// cleared the gate. A quiet transform gets the flags without the calls.
void GameObject::WakeComponents(Player* p) {
    for (Component* c : ComponentWalk(*this)) {
        // Tested for each component, because an earlier component's Awake or OnEnable may have
        // deactivated the object.
        if (c->IsDestroyed() || !activeInHierarchy_) continue;
        bool quiet = QuietTransform(c);
        if (!c->componentAwoken_) {
            c->componentAwoken_ = true;
            if (!quiet) Player::Guarded([&] { c->Awake(); });
        }
        if (!c->IsDestroyed() && c->componentEnabled_ && !c->enableCalled() && activeInHierarchy_) {
            c->SetEnableCalled(true);
            if (!quiet) Player::Guarded([&] { c->OnEnable(); });
        }
        if (!c->started() && p) p->QueueStart(c);
    }
}

// Routines stop even on disabled components. The enabled setting is left alone, so WakeComponents
// can send OnEnable again when the object comes back.
void GameObject::Deactivated(Player* p) {
    for (Component* c : ComponentWalk(*this)) {
        if (c->IsDestroyed()) continue;
        if (p && c->routines_) p->StopRoutines(c);
        if (c->enableCalled()) {
            c->SetEnableCalled(false);
            if (!QuietTransform(c)) Player::Guarded([&] { c->OnDisable(); });
        }
    }
}

// Wakes the active part of a tree whose flags are already set, parents first. The stack holds
// shared references, so the objects waiting on it stay alive whatever the callbacks do.
void GameObject::WakeHierarchy() {
    std::vector<std::shared_ptr<GameObject>> stack{std::static_pointer_cast<GameObject>(shared_from_this())};
    while (!stack.empty()) {
        std::shared_ptr<GameObject> g = std::move(stack.back());
        stack.pop_back();
        if (!g->activeInHierarchy_ || g->IsDestroyed()) continue;
        g->WakeComponents();
        if (g->IsDestroyed()) continue;
        const auto& children = g->transform_->children_.items();
        stack.insert(stack.end(), children.rbegin(), children.rend());
    }
}

void GameObject::DestroyNow() {
    if (IsDestroyed()) return;
    Player* p = Player::Current();
    // Saved now because the walk clears parent_, and the parent must still be told at the end.
    Transform* parent = transform_->parent_;
    // Parents before children, depth first, without recursion (trees may be deep). Each object goes
    // to the graveyard and lives until the frame ends.
    std::vector<std::shared_ptr<GameObject>> stack{std::static_pointer_cast<GameObject>(shared_from_this())};
    while (!stack.empty()) {
        PrefetchAhead(stack);
        std::shared_ptr<GameObject> g = std::move(stack.back());
        stack.pop_back();
        if (g->IsDestroyed()) continue;
        // Marked before the components go: Component::DestroyNow refuses the transform of a live
        // object, and it leaves the list of a destroyed one untouched.
        g->MarkDestroyed();
        for (Component* c : ComponentWalk(*g)) Object::DestroyImmediate(c);
        // The children's references move to the walk, which buries them in turn.
        if (!g->transform_->children_.empty()) {
            std::vector<std::shared_ptr<GameObject>> children = g->transform_->children_.TakeAll();
            for (auto it = children.rbegin(); it != children.rend(); ++it) stack.push_back(std::move(*it));
        }
        // The object the call began with must leave its sibling list. Descendants were already
        // taken out by TakeAll, so resetting their slot is enough.
        if (g.get() == this) {
            if (SiblingList* list = transform_->Siblings()) list->Remove(this);
        } else {
            g->transform_->siblingSlot_ = -1;
        }
        g->transform_->parent_ = nullptr;
        Transform::PlacementChanged();
        if (p) p->Bury(std::move(g));
    }
    Transform::HierarchyChanged();
    // The parent may have been destroyed by a callback during the walk, in which case it is not
    // notified.
    if (parent && !IsNull(parent->gameObject())) parent->gameObject()->Notify(&Component::OnTransformChildrenChanged);
}

// A slash selects the path search: "A/B" needs an active root A with an active child B. Without
// one, the name is looked for at any depth among active objects. Scenes and roots are tried in
// order and the first hit wins.
GameObject* GameObject::Find(std::string_view nameOrPath) {
    Player* p = Player::Current();
    if (!p) return nullptr;
    std::vector<Scene*> scenes = p->scenes();
    if (nameOrPath.find('/') != std::string_view::npos) {
        auto parts = detail::SplitPath(nameOrPath);
        // Guards parts[0] below against a path that splits into nothing.
        if (parts.empty()) return nullptr;
        for (Scene* s : scenes)
            for (GameObject* root : s->GetRootGameObjects()) {
                if (root->name() != parts[0] || !root->activeInHierarchy()) continue;
                Transform* t = root->transform();
                for (size_t i = 1; t && i < parts.size(); ++i) {
                    Transform* next = nullptr;
                    // Takes the first active child with this name. If there is none, t becomes
                    // null, which ends the descent, and the search moves on to the next root.
                    for (int c = 0; c < t->childCount(); ++c)
                        if (t->GetChild(c)->name() == parts[i] && t->GetChild(c)->gameObject()->activeInHierarchy()) {
                            next = t->GetChild(c);
                            break;
                        }
                    t = next;
                }
                if (t) return t->gameObject();
            }
        return nullptr;
    }
    for (Scene* s : scenes)
        for (GameObject* root : s->GetRootGameObjects())
            if (GameObject* found = FindActiveByName(root, nameOrPath)) return found;
    return nullptr;
}

std::vector<GameObject*> GameObject::FindGameObjectsWithTag(std::string_view tag) {
    std::vector<GameObject*> out;
    Player* p = Player::Current();
    if (!p) return out;
    for (Scene* s : p->scenes())
        for (GameObject* root : s->GetRootGameObjects()) WalkActive(root, [&](GameObject* g) {
                // Returning false keeps the walk going, so all active matches are collected.
                if (g->tag() == tag) out.push_back(g);
                return false;
            });
    return out;
}

// Moves a root, and with it its subtree, to the player's lasting scene. Null or destroyed objects
// are ignored, and a repeated call finds the object already there and does nothing.
void DontDestroyOnLoad(GameObject* obj) {
    if (IsNull(obj)) return;
    Player* p = Player::Current();
    if (!p) return;
    if (obj->transform()->parent()) {
        Debug::LogWarning("DontDestroyOnLoad only works for root GameObjects or components on root GameObjects.");
        return;
    }
    Scene* from = obj->scene_;
    Scene* to = p->dontDestroyScene();
    if (from == to || !from) return;
    // The returned reference keeps the object alive between the two lists. It is null when the
    // root list did not hold the object, and then scene_ stays as it was.
    std::shared_ptr<GameObject> held = from->roots_.Remove(obj);
    if (!held) return;
    to->roots_.Add(std::move(held));
    obj->scene_ = to;
}

}  // namespace engine
