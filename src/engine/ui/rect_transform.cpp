/*
 * Keeps a rectangle's cached size and local position in step with its anchors, pivot, size delta
 * and parent. The anchored position is not stored but derived from the local position and the
 * anchor reference, so setters that move anchors or pivot read it first and write it back
 * afterwards. UpdateSize then recomputes the size, and RectChanged carries a changed rectangle
 * down to the children and notifies the UI behaviours.
 */
#include "engine/ui/rect_transform.h"

#include <utility>
#include <vector>

#include "engine/game_object.h"
#include "engine/player.h"
#include "engine/ui/setter_field.h"
#include "engine/ui/ui_behaviour.h"
#include "engine/type_registry.h"

namespace engine {

namespace {
// Filling a list replaces its old contents and returns the same list, so a script can reuse one
// between calls.
std::shared_ptr<std::vector<Vector3>> Corners(const std::array<Vector3, 4>& c, std::shared_ptr<std::vector<Vector3>> into) {
    if (!into) into = std::make_shared<std::vector<Vector3>>();
    into->assign(c.begin(), c.end());
    return into;
}
}  // namespace

ENGINE_REGISTER_TYPE(RectTransform, "RectTransform") {
    type.Base<Transform>();
    SetterField<Vector2>(type, "anchorMin", &RectTransform::anchorMin, &RectTransform::set_anchorMin);
    SetterField<Vector2>(type, "anchorMax", &RectTransform::anchorMax, &RectTransform::set_anchorMax);
    SetterField<Vector2>(type, "pivot", &RectTransform::pivot, &RectTransform::set_pivot);
    SetterField<Vector2>(type, "sizeDelta", &RectTransform::sizeDelta, &RectTransform::set_sizeDelta);
    SetterField<Vector2>(type, "anchoredPosition", &RectTransform::anchoredPosition, &RectTransform::set_anchoredPosition);
    type.Property("anchoredPosition3D", &RectTransform::anchoredPosition3D, &RectTransform::set_anchoredPosition3D)
        .Property("offsetMin", &RectTransform::offsetMin, &RectTransform::set_offsetMin)
        .Property("offsetMax", &RectTransform::offsetMax, &RectTransform::set_offsetMax)
        .Property("rect", &RectTransform::rect)
        // Corners as a list (bottom-left, top-left, top-right, bottom-right); given a list, it is filled.
        .Method("GetLocalCorners", +[](RectTransform* rt) { return Corners(rt->GetLocalCorners(), nullptr); })
        .Method("GetLocalCorners", +[](RectTransform* rt, std::shared_ptr<std::vector<Vector3>> into) {
            return Corners(rt->GetLocalCorners(), std::move(into));
        })
        .Method("GetWorldCorners", +[](RectTransform* rt) { return Corners(rt->GetWorldCorners(), nullptr); })
        .Method("GetWorldCorners", +[](RectTransform* rt, std::shared_ptr<std::vector<Vector3>> into) {
            return Corners(rt->GetWorldCorners(), std::move(into));
        })
        .Method("SetSizeWithCurrentAnchors",
                +[](RectTransform* rt, int axis, float size) { rt->SetSizeWithCurrentAnchors(RectTransform::Axis(axis != 0), size); })
        .Method("SetInsetAndSizeFromParentEdge", +[](RectTransform* rt, int edge, float inset, float size) {
            // Edge numbers outside 0 to 3 are ignored, since they would cast to an edge that does
            // not exist.
            if (edge >= 0 && edge <= 3) rt->SetInsetAndSizeFromParentEdge(RectTransform::Edge(edge), inset, size);
        })
        .Method("ForceUpdateRectTransforms", &RectTransform::ForceUpdateRectTransforms);
}
ENGINE_REGISTER_ENUM(RectTransform::Axis, "RectTransform.Axis") {
    type.Value("Horizontal", RectTransform::Axis::Horizontal).Value("Vertical", RectTransform::Axis::Vertical);
}
ENGINE_REGISTER_ENUM(RectTransform::Edge, "RectTransform.Edge") {
    type.Value("Left", RectTransform::Edge::Left)
        .Value("Right", RectTransform::Edge::Right)
        .Value("Top", RectTransform::Edge::Top)
        .Value("Bottom", RectTransform::Edge::Bottom);
}

RectTransform::RectTransform() = default;
RectTransform::~RectTransform() = default;

namespace {
Vector2 Lerp(Vector2 a, Vector2 b, Vector2 t) { return {a.x + (b.x - a.x) * t.x, a.y + (b.y - a.y) * t.y}; }
}  // namespace

// Under a parent that is no RectTransform the rectangle is empty at the origin, so the anchored
// position equals the local position and anchors add no size.
Rect RectTransform::ParentRect() const {
    if (auto* p = dynamic_cast<const RectTransform*>(parent())) return p->rect();
    return {};
}

Vector2 RectTransform::ParentSize() const {
    Rect r = ParentRect();
    return {r.width, r.height};
}

Vector2 RectTransform::AnchorReference(const Rect& parentRect) const {
    Vector2 t = Lerp(anchorMin_, anchorMax_, pivot_);
    return {parentRect.x + t.x * parentRect.width, parentRect.y + t.y * parentRect.height};
}

Vector2 RectTransform::anchoredPosition() const {
    Vector3 lp = localPosition();
    return Vector2{lp.x, lp.y} - AnchorReference(ParentRect());
}

void RectTransform::set_anchoredPosition(Vector2 v) {
    Vector2 ref = AnchorReference(ParentRect());
    Vector3 lp = localPosition();
    set_localPosition({ref.x + v.x, ref.y + v.y, lp.z});
}

Vector3 RectTransform::anchoredPosition3D() const {
    Vector2 a = anchoredPosition();
    return {a.x, a.y, localPosition().z};
}

void RectTransform::set_anchoredPosition3D(Vector3 v) {
    set_anchoredPosition({v.x, v.y});
    // Read again after the x and y were set, so that writing z does not undo them.
    Vector3 lp = localPosition();
    set_localPosition({lp.x, lp.y, v.z});
}

void RectTransform::set_anchorMin(Vector2 v) {
    // Must be read before the anchor changes, because the anchor reference it is derived from
    // moves with it.
    Vector2 keep = anchoredPosition();
    anchorMin_ = v;
    AfterAnchorsOrSizeSet(keep);
}

void RectTransform::set_anchorMax(Vector2 v) {
    Vector2 keep = anchoredPosition();
    anchorMax_ = v;
    AfterAnchorsOrSizeSet(keep);
}

void RectTransform::set_sizeDelta(Vector2 v) {
    if (v == sizeDelta_) return;
    sizeDelta_ = v;
    UpdateSize();
}

// The size does not depend on the pivot, so RectChanged is called directly instead of UpdateSize.
// It needs the rectangle from before the change to compare with.
void RectTransform::set_pivot(Vector2 v) {
    if (v == pivot_) return;
    Vector2 keep = anchoredPosition();
    Rect old = rect();
    pivot_ = v;
    set_anchoredPosition(keep);
    RectChanged(this, old);
}

void RectTransform::AfterAnchorsOrSizeSet(Vector2 keepAnchoredPosition) {
    set_anchoredPosition(keepAnchoredPosition);
    UpdateSize();
}

// Moves the minimum corner and leaves the maximum one in place. With pivot 0.5, raising x by 10
// takes 10 off the size delta and shifts the anchored position by 5.
void RectTransform::set_offsetMin(Vector2 v) {
    Vector2 offset = v - offsetMin();
    Vector2 ap = anchoredPosition() + Vector2::Scale(offset, Vector2::one() - pivot_);
    sizeDelta_ = sizeDelta_ - offset;
    AfterAnchorsOrSizeSet(ap);
}

// The mirror case: with pivot 0.5, raising x by 10 adds 10 to the size delta and 5 to the
// position, so the minimum corner stays.
void RectTransform::set_offsetMax(Vector2 v) {
    Vector2 offset = v - offsetMax();
    Vector2 ap = anchoredPosition() + Vector2::Scale(offset, pivot_);
    sizeDelta_ = sizeDelta_ + offset;
    AfterAnchorsOrSizeSet(ap);
}

std::array<Vector3, 4> RectTransform::GetLocalCorners() const {
    Rect r = rect();
    return {Vector3{r.x, r.y, 0}, Vector3{r.x, r.y + r.height, 0}, Vector3{r.x + r.width, r.y + r.height, 0},
            Vector3{r.x + r.width, r.y, 0}};
}

std::array<Vector3, 4> RectTransform::GetWorldCorners() const {
    std::array<Vector3, 4> c = GetLocalCorners();
    Matrix4x4 m = localToWorldMatrix();
    for (Vector3& p : c) p = m.MultiplyPoint(p);
    return c;
}

void RectTransform::SetSizeWithCurrentAnchors(Axis axis, float size) {
    int i = static_cast<int>(axis);
    Vector2 parent = ParentSize();
    Vector2 d = sizeDelta_;
    // Takes off the part of the size that the anchors supply. For a parent 200 wide, anchors 0 and
    // 1 and a wanted size of 150, the delta is -50.
    d[i] = size - parent[i] * (anchorMax_[i] - anchorMin_[i]);
    set_sizeDelta(d);
}

// Pins both anchors of one axis to the given edge; the other axis keeps its anchors, size delta
// and anchored position.
void RectTransform::SetInsetAndSizeFromParentEdge(Edge edge, float inset, float size) {
    int i = (edge == Edge::Top || edge == Edge::Bottom) ? 1 : 0;
    bool fromEnd = edge == Edge::Top || edge == Edge::Right;
    float anchor = fromEnd ? 1.0f : 0.0f;
    Vector2 keep = anchoredPosition();
    anchorMin_[i] = anchor;
    anchorMax_[i] = anchor;
    sizeDelta_[i] = size;
    // Places the pivot so that the near side lies inset from the edge. Top with inset 10, size 40
    // and pivot 0.5 gives -30: the upper side is then 20 higher, at -10.
    keep[i] = fromEnd ? -inset - size * (1 - pivot_[i]) : inset + size * pivot_[i];
    AfterAnchorsOrSizeSet(keep);
}

// Recomputes this rectangle's size; children are visited only if that changes its rectangle.
void RectTransform::ForceUpdateRectTransforms() { UpdateSize(); }

void RectTransform::ParentChanged() { UpdateSize(); }

// The old rectangle has to be taken before size_ is overwritten, as RectChanged uses it both to
// detect a change and to recover the children's anchored positions.
void RectTransform::UpdateSize() {
    Rect old = rect();
    Vector2 parent = ParentSize();
    size_ = {(anchorMax_.x - anchorMin_.x) * parent.x + sizeDelta_.x, (anchorMax_.y - anchorMin_.y) * parent.y + sizeDelta_.y};
    RectChanged(this, old);
}

void RectTransform::RectChanged(RectTransform* changed, Rect oldRect) {
    // An unchanged rectangle ends here, without touching children or notifying behaviours.
    if (changed->rect() == oldRect) return;
    // Breadth over the changed rectangles only, without recursion (trees may be deep): each child
    // keeps its anchored position, and its own size follows when its anchors are apart.
    std::vector<std::pair<RectTransform*, Rect>> work{{changed, oldRect}};
    for (std::size_t next = 0; next < work.size(); ++next) {
        // Copied rather than bound by reference, because emplace_back below can reallocate the
        // list while this entry is in use.
        auto [rt, old] = work[next];
        for (int i = 0, n = rt->childCount(); i < n; ++i) {
            auto* child = dynamic_cast<RectTransform*>(rt->GetChild(i));
            // A child that is no RectTransform ends the walk on its branch, so rectangles beneath
            // it are not updated.
            if (!child || child->IsDestroyed()) continue;
            Vector3 lp = child->localPosition();
            // Calling anchoredPosition() would measure against the parent's new rectangle, so the
            // old one is used. If a parent with pivot 0.5 grows from 100 to 200 wide, a child
            // anchored to its right side at local x 40 has reference 50 and anchored x -10; the
            // new reference 100 puts it at 90.
            Vector2 ap = Vector2{lp.x, lp.y} - child->AnchorReference(old);
            Vector2 ref = child->AnchorReference(rt->rect());
            child->set_localPosition({ref.x + ap.x, ref.y + ap.y, lp.z});
            Rect childOld = child->rect();
            // Written directly, since UpdateSize would start a nested walk for each child.
            child->size_ = {(child->anchorMax_.x - child->anchorMin_.x) * rt->size_.x + child->sizeDelta_.x,
                            (child->anchorMax_.y - child->anchorMin_.y) * rt->size_.y + child->sizeDelta_.y};
            // Children whose rectangle stayed the same are not queued, so their subtrees are
            // skipped and they get no notification.
            if (!(child->rect() == childOld)) work.emplace_back(child, childOld);
        }
    }
    // Told after every size is settled, so a hook reads the final rectangles.
    for (auto& entry : work) NotifyUIBehaviours(entry.first->gameObject(), &UIBehaviour::OnRectTransformDimensionsChange, false);
}

}  // namespace engine
