/*
 * Keeps the tree of objects and converts between local and world placement. A transform stores
 * local position, rotation and scale; its world matrix, axes and inverse are worked out on demand
 * and cached under a version number, so code that writes a local value must call
 * PlacementChanged() afterwards. SiblingList owns the children of a transform or the roots of a
 * scene, and stores each object's slot in that object's transform. SetParent moves an object
 * between such lists and notifies components before and after.
 */
#include "engine/transform.h"

#include <algorithm>
#include <cmath>

#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/player.h"
#include "engine/type_registry.h"

namespace engine {

ENGINE_REGISTER_TYPE(Transform, "Transform") {
    using T = Transform;
    type.Base<Component>()
        // Assigning the parent keeps the world placement, as SetParent does by default.
        .Property("parent", &T::parent, [](T* t, Transform* p) { t->SetParent(p); })
        .Property("root", &T::root)
        .Property("childCount", &T::childCount)
        .Property("position", &T::position, &T::set_position)
        .Property("localPosition", &T::localPosition, &T::set_localPosition)
        .Property("rotation", &T::rotation, &T::set_rotation)
        .Property("localRotation", &T::localRotation, &T::set_localRotation)
        .Property("eulerAngles", &T::eulerAngles, &T::set_eulerAngles)
        .Property("localEulerAngles", &T::localEulerAngles, &T::set_localEulerAngles)
        .Property("localScale", &T::localScale, &T::set_localScale)
        .Property("lossyScale", &T::lossyScale)
        .Property("forward", &T::forward, [](T* t, Vector3 f) { t->set_rotation(Quaternion::LookRotation(f)); })
        .Property("up", &T::up, [](T* t, Vector3 u) { t->set_rotation(Quaternion::FromToRotation(Vector3::up(), u)); })
        .Property("right", &T::right, [](T* t, Vector3 r) { t->set_rotation(Quaternion::FromToRotation(Vector3::right(), r)); })
        .Property("localToWorldMatrix", &T::localToWorldMatrix)
        .Property("worldToLocalMatrix", &T::worldToLocalMatrix)
        .Method("GetChild", &T::GetChild)
        .Method("Find", +[](T* t, const std::string& path) { return t->Find(path); })
        .Method("SetParent", +[](T* t, Transform* parent) { t->SetParent(parent); })
        .Method("SetParent", +[](T* t, Transform* parent, bool stays) { t->SetParent(parent, stays); })
        .Method("IsChildOf", +[](T* t, Transform* other) { return other && t->IsChildOf(other); })
        .Method("GetSiblingIndex", &T::GetSiblingIndex)
        .Method("SetSiblingIndex", &T::SetSiblingIndex)
        .Method("SetAsFirstSibling", &T::SetAsFirstSibling)
        .Method("SetAsLastSibling", &T::SetAsLastSibling)
        .Method("DetachChildren", +[](T* t) {
            while (t->childCount() > 0) t->GetChild(t->childCount() - 1)->SetParent(nullptr);
        })
        .Method("SetPositionAndRotation", +[](T* t, Vector3 p, Quaternion q) {
            t->set_position(p);
            t->set_rotation(q);
        })
        .Method("TransformPoint", &T::TransformPoint)
        .Method("TransformPoint", +[](T* t, float x, float y, float z) { return t->TransformPoint({x, y, z}); })
        .Method("InverseTransformPoint", &T::InverseTransformPoint)
        .Method("InverseTransformPoint", +[](T* t, float x, float y, float z) { return t->InverseTransformPoint({x, y, z}); })
        .Method("TransformDirection", &T::TransformDirection)
        .Method("TransformDirection", +[](T* t, float x, float y, float z) { return t->TransformDirection({x, y, z}); })
        .Method("InverseTransformDirection", &T::InverseTransformDirection)
        .Method("TransformVector", &T::TransformVector)
        .Method("InverseTransformVector", +[](T* t, Vector3 v) { return t->worldToLocalMatrix().MultiplyVector(v); })
        .Method("LookAt", +[](T* t, Vector3 p) { t->LookAt(p); })
        .Method("LookAt", +[](T* t, Vector3 p, Vector3 up) { t->LookAt(p, up); })
        .Method("LookAt", +[](T* t, Transform* target) {
            if (target) t->LookAt(target->position());
        })
        .Method("LookAt", +[](T* t, Transform* target, Vector3 up) {
            if (target) t->LookAt(target->position(), up);
        })
        // Moves in local axes by default, as the engine's Translate does; Space.World (0) in world axes.
        .Method("Translate", +[](T* t, Vector3 d) { t->set_position(t->position() + t->TransformDirection(d)); })
        .Method("Translate", +[](T* t, float x, float y, float z) {
            t->set_position(t->position() + t->TransformDirection({x, y, z}));
        })
        .Method("Translate", +[](T* t, Vector3 d, int space) {
            t->set_position(t->position() + (space == 0 ? d : t->TransformDirection(d)));
        })
        .Method("Rotate", +[](T* t, Vector3 euler) { t->set_localRotation(t->localRotation() * Quaternion::Euler(euler)); })
        .Method("Rotate", +[](T* t, float x, float y, float z) {
            t->set_localRotation(t->localRotation() * Quaternion::Euler(x, y, z));
        })
        // An axis and an angle in degrees; with a third argument Space.World (0) turns about a world axis.
        .Method("Rotate", +[](T* t, Vector3 axis, float angle) {
            t->set_localRotation(t->localRotation() * Quaternion::AngleAxis(angle, axis));
        })
        .Method("Rotate", +[](T* t, Vector3 axis, float angle, int space) {
            Quaternion q = Quaternion::AngleAxis(angle, axis);
            // The side of the product picks the axes: `q` on the left turns about a world axis,
            // `q` on the right about the object's own.
            if (space == 0)
                t->set_rotation(q * t->rotation());
            else
                t->set_localRotation(t->localRotation() * q);
        })
        .Method("RotateAround", +[](T* t, Vector3 point, Vector3 axis, float angle) {
            Quaternion q = Quaternion::AngleAxis(angle, axis);
            // Swings the offset from the point, then turns the object by the same rotation so that
            // it keeps the same side towards the point. Half a turn about y around (1, 0, 0) takes
            // (3, 0, 0) to (-1, 0, 0).
            t->set_position(point + q * (t->position() - point));
            t->set_rotation(q * t->rotation());
        });
}
ENGINE_REGISTER_ENUM(Space, "Space") { type.Value("World", Space::World).Value("Self", Space::Self); }

// ---- SiblingList ----

SiblingList::SiblingList(SiblingList&& o) noexcept
    : items_(std::move(o.items_)), holes_(std::exchange(o.holes_, 0)) {
    o.items_.clear();
}

SiblingList& SiblingList::operator=(SiblingList&& o) noexcept {
    items_ = std::move(o.items_);
    // A vector that was move-assigned from has unspecified contents; emptying it makes it agree
    // with the hole count of 0.
    o.items_.clear();
    holes_ = std::exchange(o.holes_, 0);
    return *this;
}

// Slides the remaining entries down over the holes Remove left, keeps their order and rewrites
// their slots. In [A, null, B], B moves to index 1, its slot becomes 1 and the size drops to 2. It
// is const because readers call it, and the order they see does not change.
void SiblingList::Compact() const {
    if (holes_ == 0) return;
    std::size_t out = 0;
    for (std::size_t i = 0; i < items_.size(); ++i) {
        if (!items_[i]) continue;
        if (out != i) items_[out] = std::move(items_[i]);
        items_[out]->transform()->siblingSlot_ = static_cast<int>(out);
        ++out;
    }
    items_.resize(out);
    holes_ = 0;
}

const std::vector<std::shared_ptr<GameObject>>& SiblingList::items() const {
    Compact();
    return items_;
}

GameObject* SiblingList::at(int index) const {
    Compact();
    return index >= 0 && index < static_cast<int>(items_.size()) ? items_[index].get() : nullptr;
}

// The stored slot is checked against this list, so an object that sits in another list gives -1.
// Slots count holes too, so the result is a sibling index only after Compact.
int SiblingList::SlotOf(const GameObject* g) const {
    if (!g || !g->transform()) return -1;
    int slot = g->transform()->siblingSlot_;
    if (slot >= 0 && slot < static_cast<int>(items_.size()) && items_[slot].get() == g) return slot;
    return -1;
}

int SiblingList::IndexOf(const GameObject* g) const {
    Compact();
    return SlotOf(g);
}

void SiblingList::Add(std::shared_ptr<GameObject> g) {
    // Takes the raw size, holes included, so adding needs no compaction. It must come before the
    // push, which moves `g` away.
    g->transform()->siblingSlot_ = static_cast<int>(items_.size());
    items_.push_back(std::move(g));
}

// Takes the object out without shifting the others: its place becomes a hole, or is dropped when
// it was the last. The caller receives the list's ownership; null means the object was not here.
std::shared_ptr<GameObject> SiblingList::Remove(const GameObject* g) {
    int slot = SlotOf(g);
    if (slot < 0) return nullptr;
    std::shared_ptr<GameObject> out = std::move(items_[slot]);
    items_[slot] = nullptr;
    out->transform()->siblingSlot_ = -1;
    if (slot + 1 == static_cast<int>(items_.size())) {
        items_.pop_back();
    } else {
        // Up to 16 holes are left for the next reader to close. With 17, compaction happens here
        // when the list has 33 entries or fewer.
        ++holes_;
        // Keeps the holes below half the list, so each hole is passed over a bounded number of times.
        if (holes_ > 16 && holes_ * 2 > items_.size()) Compact();
    }
    return out;
}

bool SiblingList::Move(const GameObject* g, int index) {
    Compact();
    int from = SlotOf(g);
    if (from < 0) return false;
    // The list holds at least `g` at this point, so the upper bound is not below 0, as clamp
    // requires.
    int to = std::clamp(index, 0, static_cast<int>(items_.size()) - 1);
    if (to == from) return false;
    // In [A, B, C, D], moving D to 1 gives [A, D, B, C] and moving A to 2 gives [B, C, A, D]. Only
    // entries between the two positions shift, so only their slots are rewritten.
    auto first = items_.begin();
    if (to < from)
        std::rotate(first + to, first + from, first + from + 1);
    else
        std::rotate(first + from, first + from + 1, first + to + 1);
    for (int i = std::min(from, to), end = std::max(from, to); i <= end; ++i) items_[i]->transform()->siblingSlot_ = i;
    return true;
}

// The objects keep their old slot numbers, which SlotOf rejects because the emptied list no longer
// holds them.
std::vector<std::shared_ptr<GameObject>> SiblingList::TakeAll() {
    Compact();
    std::vector<std::shared_ptr<GameObject>> out;
    out.swap(items_);
    holes_ = 0;
    return out;
}

void SiblingList::Clear() {
    items_.clear();
    holes_ = 0;
}

// ---- Transform ----

namespace detail {

// Empty parts are dropped: "/a//b/" gives "a" and "b", and an empty path gives no parts. The views
// point into the caller's characters and must not outlive them.
std::vector<std::string_view> SplitPath(std::string_view path) {
    std::vector<std::string_view> parts;
    size_t start = 0;
    while (start <= path.size()) {
        size_t slash = path.find('/', start);
        if (slash == std::string_view::npos) slash = path.size();
        if (slash > start) parts.push_back(path.substr(start, slash - start));
        start = slash + 1;
    }
    return parts;
}

}  // namespace detail

Transform::Transform() = default;
Transform::~Transform() = default;

// A child sits in its parent's list and a root in its scene's. Null means the object is in
// neither, which callers must check.
SiblingList* Transform::Siblings() const {
    if (parent_) return &parent_->children_;
    Scene* scene = gameObject() ? gameObject()->scene_ : nullptr;
    return scene ? &scene->roots_ : nullptr;
}

// Puts this transform where `from` was and leaves `from` without parent or children. The parent's
// list needs no change, since it holds the game object; the slot must come along for SlotOf to
// keep finding that object.
void Transform::TakePlaceOf(Transform& from) {
    parent_ = std::exchange(from.parent_, nullptr);
    children_ = std::move(from.children_);
    siblingSlot_ = std::exchange(from.siblingSlot_, -1);
    localPosition_ = from.localPosition_;
    localRotation_ = from.localRotation_;
    localScale_ = from.localScale_;
    // The children still point to `from` as their parent until this loop redirects them.
    for (auto& child : children_.items()) child->transform()->parent_ = this;
    PlacementChanged();
}

Transform* Transform::GetChild(int index) const {
    GameObject* child = children_.at(index);
    return child ? child->transform() : nullptr;
}

int Transform::GetSiblingIndex() const {
    SiblingList* list = Siblings();
    int index = list ? list->IndexOf(gameObject()) : -1;
    // An object in no list reads as 0, the same as a first sibling.
    return index < 0 ? 0 : index;
}

void Transform::SetSiblingIndex(int index) {
    GameObject* go = gameObject();
    if (IsNull(go)) return;
    SiblingList* list = Siblings();
    // Move returns false when the position stays the same, so nothing is notified then.
    if (!list || !list->Move(go, index)) return;
    HierarchyChanged();
    if (parent_) parent_->gameObject()->Notify(&Component::OnTransformChildrenChanged);
}

void Transform::SetAsLastSibling() {
    SiblingList* list = Siblings();
    // The size is one past the last index; Move clamps it to the end.
    if (list) SetSiblingIndex(list->size());
}

// Goes down one level per part, taking the first child of that name in sibling order and never
// backtracking. If two children are named "a" and only the second has a "b", "a/b" gives null. An
// empty path gives this transform itself.
Transform* Transform::Find(std::string_view path) const {
    const Transform* t = this;
    for (std::string_view part : detail::SplitPath(path)) {
        const Transform* next = nullptr;
        for (auto& child : t->children_.items())
            if (child->name() == part) {
                next = child->transform();
                break;
            }
        if (!next) return nullptr;
        t = next;
    }
    return const_cast<Transform*>(t);
}

// The walk starts at this transform, so it counts as a child of itself.
bool Transform::IsChildOf(const Transform* other) const {
    for (const Transform* t = this; t; t = t->parent_)
        if (t == other) return true;
    return false;
}

Transform* Transform::root() {
    Transform* t = this;
    while (t->parent_) t = t->parent_;
    return t;
}

// The steps depend on their order: check, run the "before" hooks, check again, read the world
// placement, move between the lists, restore the placement, then notify. Setting the current
// parent again does nothing, and a refused parent leaves the tree unchanged.
void Transform::SetParent(Transform* parent, bool worldPositionStays) {
    GameObject* go = gameObject();
    if (parent == parent_ || IsNull(go)) return;
    if (parent && (IsNull(parent) || IsNull(parent->gameObject()))) {
        Debug::LogError("SetParent: the new parent of '" + go->name() + "' is destroyed");
        return;
    }
    // Only an object with children can be an ancestor of the new parent (or the parent itself).
    if (parent == this || (parent && !children_.empty() && parent->IsChildOf(this))) {
        Debug::LogError("SetParent: '" + go->name() + "' cannot become a child of its own descendant");
        return;
    }
    // Hooks run component code, and these references show whether the objects survived it, which
    // the plain pointers cannot.
    Ref<GameObject> alive(go);
    Ref<Transform> newParent(parent);
    go->Notify(&Component::OnBeforeTransformParentChanged, true);
    // A hook may have destroyed the object or its new parent, or moved it already.
    if (!alive || transform() != this || (parent && !newParent) || parent == parent_ ||
        (parent && !children_.empty() && parent->IsChildOf(this)))
        return;
    Vector3 worldPos, worldScale;
    Quaternion worldRot;
    if (worldPositionStays) {
        // Must be read while the old parent is still linked; after the change these would give
        // values under the new one.
        worldPos = position();
        worldRot = rotation();
        worldScale = lossyScale();
    }
    // Also read before the links are cut, so that a child turned into a root joins the scene it
    // was in.
    Scene* scene = parent ? nullptr : go->scene();
    Transform* oldParent = parent_;
    std::shared_ptr<GameObject> self;
    // Siblings() goes by `parent_`, so the removal must come before `parent_` changes. Meanwhile
    // `self` keeps the object alive while no list owns it.
    if (SiblingList* list = Siblings()) self = list->Remove(go);
    if (!self) self = std::static_pointer_cast<GameObject>(go->shared_from_this());
    parent_ = parent;
    PlacementChanged();
    if (parent) {
        parent->children_.Add(std::move(self));
        // Only roots carry a scene pointer; a child belongs to its parent's list.
        go->scene_ = nullptr;
    } else {
        go->scene_ = scene;
        if (scene) scene->roots_.Add(std::move(self));
    }
    if (worldPositionStays) {
        set_position(worldPos);
        set_rotation(worldRot);
        // Dividing by the new parent's scale keeps the product the same: a world scale of 6 under
        // a parent of 2 gives a local 3. An axis where the parent is 0 gets 0 instead of a
        // division by zero.
        Vector3 ps = parent ? parent->lossyScale() : Vector3::one();
        auto div = [](float a, float b) { return b == 0 ? 0.0f : a / b; };
        localScale_ = {div(worldScale.x, ps.x), div(worldScale.y, ps.y), div(worldScale.z, ps.z)};
        PlacementChanged();
    }
    HierarchyChanged();
    ParentChanged();
    go->UpdateActiveInHierarchy();
    if (!alive) return;
    go->Notify(&Component::OnTransformParentChanged, true);
    if (oldParent && !IsNull(oldParent->gameObject())) oldParent->gameObject()->Notify(&Component::OnTransformChildrenChanged);
    if (newParent && !IsNull(newParent->gameObject())) newParent->gameObject()->Notify(&Component::OnTransformChildrenChanged);
}

namespace {

// Calls f from the topmost ancestor down to t, stopping the climb at the first ancestor `known`
// accepts (that one is not visited); without recursion, since chains may be deep.
template <class Known, class F>
void DownFrom(const Transform* t, Known&& known, F&& f) {
    // The path is gathered from the bottom up and replayed in reverse. Up to 32 transforms fit in
    // the stack array, so usual depths allocate nothing; the 33rd copies them to the vector, which
    // then holds the whole path.
    const Transform* small[32];
    std::vector<const Transform*> large;
    int depth = 0;
    for (const Transform* x = t; x && !known(x); x = x->parent()) {
        if (depth < 32)
            small[depth] = x;
        else {
            if (large.empty()) large.assign(small, small + 32);
            large.push_back(x);
        }
        ++depth;
    }
    for (int i = depth - 1; i >= 0; --i) f(depth <= 32 ? small[i] : large[i]);
}

template <class F>
void FromRoot(const Transform* t, F&& f) {
    DownFrom(t, [](const Transform*) { return false; }, f);
}

}  // namespace

Vector3 Transform::position() const {
    // Needs the parent's matrix alone, so this transform's own world placement is not computed.
    return parent_ ? parent_->localToWorldMatrix().MultiplyPoint(localPosition_) : localPosition_;
}

void Transform::set_position(Vector3 p) {
    localPosition_ = parent_ ? parent_->worldToLocalMatrix().MultiplyPoint(p) : p;
    PlacementChanged();
}

namespace {
// False for a rotation no placement can take; else `q` is at unit length.
bool UsableRotation(Quaternion& q) {
    const float len = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    // A NaN or infinite component, or squares that overflow, make the length non-finite. Lengths
    // near zero are refused because dividing by them gives no usable direction.
    if (!std::isfinite(len) || len < 1e-6f) return false;
    // A length already within 1e-5 of 1 is left as it is, so values set again do not drift through
    // repeated rounding. (0, 0, 0, 2) becomes (0, 0, 0, 1).
    if (std::fabs(len - 1) > 1e-5f) q = {q.x / len, q.y / len, q.z / len, q.w / len};
    return true;
}
}  // namespace

void Transform::set_localRotation(Quaternion q) {
    if (!UsableRotation(q)) {
        Debug::LogWarning("Transform '" + name() + "': a zero-length or non-finite rotation; unchanged");
        return;
    }
    localRotation_ = q;
    PlacementChanged();
}

void Transform::set_rotation(Quaternion q) {
    if (!UsableRotation(q)) {
        Debug::LogWarning("Transform '" + name() + "': a zero-length or non-finite rotation; unchanged");
        return;
    }
    // World rotation is the parent's times the local one, so the parent's inverse on the left
    // gives the local part.
    localRotation_ = parent_ ? parent_->rotation().Inverse() * q : q;
    PlacementChanged();
}

// Multiplies the local scales axis by axis from the root down, so 2 above 3 gives 6. Rotations are
// ignored, so below a rotated child of an unevenly scaled parent the result is an approximation.
Vector3 Transform::lossyScale() const {
    Vector3 s;
    bool first = true;
    FromRoot(this, [&](const Transform* t) {
        s = first ? t->localScale_ : Vector3::Scale(s, t->localScale_);
        first = false;
    });
    return s;
}

void Transform::LookAt(Vector3 worldPosition, Vector3 worldUp) {
    Vector3 dir = worldPosition - position();
    // A target this close gives no direction to face, so the rotation stays.
    if (dir.magnitude() < 1e-6f) return;
    set_rotation(Quaternion::LookRotation(dir, worldUp));
}

// Returns the cached placement while its version is current, and otherwise refills the stale part
// of the chain above this transform. The reference points into the cache, so a later refill
// changes what it shows.
const Transform::WorldPlacement& Transform::World() const {
    const std::uint64_t now = placementVersion_;
    if (world_ && world_->version == now) return *world_;
    // Down from the nearest ancestor still known; each step composes in the order a walk from the
    // root does, so the results are the same to the bit.
    DownFrom(
        this, [now](const Transform* x) { return x->world_ && x->world_->version == now; },
        [now](const Transform* t) {
            if (!t->world_) t->world_ = std::make_unique<WorldPlacement>();
            WorldPlacement& w = *t->world_;
            Matrix4x4 local = Matrix4x4::TRS(t->localPosition_, t->localRotation_, t->localScale_);
            if (const Transform* p = t->parent_) {
                // The parent's cache is ready here because the walk goes downwards: the parent was
                // either still current or filled one step earlier.
                w.matrix = p->world_->matrix * local;
                w.rotation = p->world_->rotation * t->localRotation_;
            } else {
                w.matrix = local;
                w.rotation = t->localRotation_;
            }
            // Marks the entry as current, so that reads from its other descendants can start from
            // it.
            w.version = now;
        });
    return *world_;
}

const Transform::WorldPlacement& Transform::Axes() const {
    const WorldPlacement& w = World();
    // The axes have a version of their own, so World() need not compute them for callers who want
    // only the matrix.
    if (w.axesVersion != w.version) {
        w.forward = w.rotation * Vector3::forward();
        w.back = w.rotation * Vector3{0, 0, -1};
        w.axesVersion = w.version;
    }
    return w;
}

Matrix4x4 Transform::worldToLocalMatrix() const {
    const WorldPlacement& w = World();
    // Inverting is put off until someone asks, then kept until the world matrix is refilled;
    // repeated conversions to local space share one inversion.
    if (w.inverseVersion != w.version) {
        w.inverse = w.matrix.inverse();
        w.inverseVersion = w.version;
    }
    return w.inverse;
}

}  // namespace engine
