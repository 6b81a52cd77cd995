// Transforms: a scene object's place in the hierarchy (parent, ordered children, sibling index) and
// its local and world placement. Every scene object has exactly one, its first component; a subclass
// chosen when the object is made, or added later, takes over the place of the plain one.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "engine/component.h"
#include "engine/math.h"

namespace engine {

class GameObject;

// Which axes a move or turn is measured in.
enum class Space { World = 0, Self = 1 };

// The ordered children of a transform or the roots of a scene. Removal leaves a hole that the next
// ordered read closes, so detaching many children costs one pass, not one pass each.
class SiblingList {
public:
    SiblingList() = default;
    SiblingList(SiblingList&& o) noexcept;
    SiblingList& operator=(SiblingList&& o) noexcept;
    SiblingList(const SiblingList&) = delete;
    SiblingList& operator=(const SiblingList&) = delete;

    int size() const { return static_cast<int>(items_.size() - holes_); }
    bool empty() const { return size() == 0; }
    // In order, without holes.
    const std::vector<std::shared_ptr<GameObject>>& items() const;
    GameObject* at(int index) const;
    // -1 when `g` is not in the list.
    int IndexOf(const GameObject* g) const;
    void Add(std::shared_ptr<GameObject> g);
    // The list's reference to `g`, or null when `g` is not in it.
    std::shared_ptr<GameObject> Remove(const GameObject* g);
    // Moves `g` to `index` (clamped); false when the order did not change.
    bool Move(const GameObject* g, int index);
    void Clear();
    // Empties the list, handing over its references in order.
    std::vector<std::shared_ptr<GameObject>> TakeAll();

private:
    int SlotOf(const GameObject* g) const;
    void Compact() const;
    mutable std::vector<std::shared_ptr<GameObject>> items_;
    mutable std::size_t holes_ = 0;
};

class Transform : public Component {
public:
    Transform();
    ~Transform() override;

    Transform* parent() const { return parent_; }
    // Keeps the world placement by default.
    void SetParent(Transform* parent, bool worldPositionStays = true);
    int childCount() const { return children_.size(); }
    Transform* GetChild(int index) const;
    int GetSiblingIndex() const;
    void SetSiblingIndex(int index);
    void SetAsFirstSibling() { SetSiblingIndex(0); }
    void SetAsLastSibling();
    // A descendant by relative path ("a/b"), inactive ones included.
    Transform* Find(std::string_view path) const;
    bool IsChildOf(const Transform* other) const;
    Transform* root();

    Vector3 localPosition() const { return localPosition_; }
    void set_localPosition(Vector3 p) {
        localPosition_ = p;
        PlacementChanged();
    }
    Quaternion localRotation() const { return localRotation_; }
    // A zero-length or non-finite rotation is refused with a warning (placements never become NaN);
    // others are kept at unit length.
    void set_localRotation(Quaternion q);
    Vector3 localScale() const { return localScale_; }
    void set_localScale(Vector3 s) {
        localScale_ = s;
        PlacementChanged();
    }
    Vector3 localEulerAngles() const { return localRotation_.eulerAngles(); }
    void set_localEulerAngles(Vector3 e) {
        localRotation_ = Quaternion::Euler(e);
        PlacementChanged();
    }

    Vector3 position() const;
    void set_position(Vector3 p);
    Quaternion rotation() const { return World().rotation; }
    // Refused and kept like set_localRotation.
    void set_rotation(Quaternion q);
    Vector3 eulerAngles() const { return rotation().eulerAngles(); }
    void set_eulerAngles(Vector3 e) { set_rotation(Quaternion::Euler(e)); }
    Vector3 lossyScale() const;
    Vector3 forward() const { return Axes().forward; }
    // The world direction of the local -z axis (the face a flat UI rectangle shows).
    Vector3 back() const { return Axes().back; }
    Vector3 up() const { return rotation() * Vector3::up(); }
    Vector3 right() const { return rotation() * Vector3::right(); }
    void LookAt(Vector3 worldPosition, Vector3 worldUp = Vector3::up());

    Matrix4x4 localToWorldMatrix() const { return World().matrix; }

    // Changes with every change of any object's parent, sibling order or active flag (and with
    // destroyed children), so caches of hierarchy order can tell when they are stale.
    static std::uint64_t hierarchyVersion() { return hierarchyVersion_; }
    static void HierarchyChanged() {
        ++hierarchyVersion_;
        PlacementChanged();
    }
    // Changes with every change of any transform's local placement or parent: world placements
    // computed since then still hold while it stays.
    static std::uint64_t placementVersion() { return placementVersion_; }
    static void PlacementChanged() { ++placementVersion_; }
    // Inverted once per placement version: hit tests read it for every rectangle under a pointer.
    Matrix4x4 worldToLocalMatrix() const;
    Vector3 TransformPoint(Vector3 p) const { return localToWorldMatrix().MultiplyPoint(p); }
    Vector3 InverseTransformPoint(Vector3 p) const { return worldToLocalMatrix().MultiplyPoint(p); }
    Vector3 TransformDirection(Vector3 d) const { return rotation() * d; }
    Vector3 InverseTransformDirection(Vector3 d) const { return rotation().Inverse() * d; }
    Vector3 TransformVector(Vector3 v) const { return localToWorldMatrix().MultiplyVector(v); }

protected:
    // Runs on this transform itself whenever its parent changed, whether its object is awake or not.
    virtual void ParentChanged() {}

private:
    static inline std::uint64_t hierarchyVersion_ = 0;
    static inline std::uint64_t placementVersion_ = 1;
    // The world placement as of `version`.
    struct WorldPlacement {
        Matrix4x4 matrix;
        Quaternion rotation;
        std::uint64_t version = 0;
        // The inverse of `matrix`, valid while `inverseVersion` equals `version`.
        mutable Matrix4x4 inverse;
        mutable std::uint64_t inverseVersion = 0;
        // `rotation` applied to +z and -z, valid while `axesVersion` equals `version`.
        mutable Vector3 forward, back;
        mutable std::uint64_t axesVersion = 0;
    };
    const WorldPlacement& World() const;
    const WorldPlacement& Axes() const;
    // Out of line, made on the first read: walks of the hierarchy that never read placements keep
    // their transforms small.
    mutable std::unique_ptr<WorldPlacement> world_;
    friend class GameObject;
    friend class Player;
    friend class Scene;
    friend class SiblingList;
    // Takes over the place of `from` in the hierarchy: parent, children, sibling slot, local placement.
    void TakePlaceOf(Transform& from);
    // The list this transform's object sits in: its parent's children or its scene's roots.
    SiblingList* Siblings() const;
    Transform* parent_ = nullptr;
    SiblingList children_;
    int siblingSlot_ = -1;  // position in the parent's (or the scene's) list, holes counted
    Vector3 localPosition_{};
    Quaternion localRotation_{};
    Vector3 localScale_{1, 1, 1};
};

namespace detail {
// The names of a slash-separated object path, empty parts dropped ("a//b/" is a, b).
std::vector<std::string_view> SplitPath(std::string_view path);
}  // namespace detail

}  // namespace engine
