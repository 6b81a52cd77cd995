/*
 * Queues layout work for UI rectangles and carries it out in measuring and placing passes. Marking
 * a rectangle finds the root its change can affect and registers one rebuilder for that root with
 * the canvas update registry. The rebuild then measures and places widths, and after that heights,
 * walking the tree from the root each time. The queue owns its rebuilders until their layout
 * completes, whereas an immediate rebuild uses a temporary one and leaves the queue alone.
 */
#include "engine/ui/layout/layout_rebuilder.h"

#include <map>
#include <memory>
#include <vector>

#include "engine/game_object.h"
#include "engine/player.h"
#include "engine/ui/layout/layout_element.h"
#include "engine/ui/rect_transform.h"

namespace engine {

namespace {
// The queued rebuilders by root, freed when their layout completes. Never freed itself: roots may
// be destroyed during static destruction.
std::map<const RectTransform*, std::unique_ptr<LayoutRebuilder>>& Queued() {
    static auto* m = new std::map<const RectTransform*, std::unique_ptr<LayoutRebuilder>>;
    return *m;
}

template <class I>
bool HasEnabled(const RectTransform* rt) {
    for (auto& c : rt->gameObject()->components())
        if (dynamic_cast<I*>(c.get()) && !c->IsDestroyed() && c->isActiveAndEnabled()) return true;
    return false;
}

// Returns a snapshot of references, so callers can run layout callbacks without iterating over the
// live component list, which a callback might change.
template <class I>
std::vector<Ref<Component>> Enabled(const RectTransform* rt) {
    std::vector<Ref<Component>> out;
    for (auto& c : rt->gameObject()->components())
        if (dynamic_cast<I*>(c.get()) && !c->IsDestroyed() && c->isActiveAndEnabled()) out.emplace_back(c.get());
    return out;
}

bool Usable(const RectTransform* rt) {
    return rt && !rt->IsDestroyed() && rt->gameObject() && rt->gameObject()->activeInHierarchy();
}

// The rectangles a pass visits, parents before children, without recursion (trees may be deep):
// a rectangle's children are visited when `descend` says so.
template <class F>
std::vector<RectTransform*> Walk(RectTransform* root, F&& descend) {
    // Pre-order: a root A with children B and C gives A, B, C. Pushing children last to first
    // makes the first child pop first.
    std::vector<RectTransform*> order;
    std::vector<RectTransform*> stack{root};
    while (!stack.empty()) {
        RectTransform* rt = stack.back();
        stack.pop_back();
        if (!Usable(rt)) continue;
        order.push_back(rt);
        // A rectangle that refuses descent is still in the result; only its subtree is left out.
        if (!descend(rt)) continue;
        for (int i = rt->childCount() - 1; i >= 0; --i)
            if (auto* child = dynamic_cast<RectTransform*>(rt->GetChild(i))) stack.push_back(child);
    }
    return order;
}

void Calculate(RectTransform* root, void (ILayoutElement::*step)()) {
    auto order = Walk(root, [](RectTransform* rt) { return HasEnabled<ILayoutElement>(rt) || HasEnabled<ILayoutGroup>(rt); });
    // Callbacks may destroy rectangles later in the list, so they are held as references and each
    // is checked again before its turn.
    std::vector<Ref<RectTransform>> alive(order.begin(), order.end());
    // Children before their parents.
    for (auto it = alive.rbegin(); it != alive.rend(); ++it)
        if (RectTransform* rt = it->get())
            for (auto& c : Enabled<ILayoutElement>(rt))
                if (auto* e = dynamic_cast<ILayoutElement*>(c.get())) Player::Guarded([&] { (e->*step)(); });
}

void Control(RectTransform* root, void (ILayoutController::*step)()) {
    // Parents before children; a controller's own changes reach its children before they run.
    std::vector<Ref<RectTransform>> stack{Ref<RectTransform>(root)};
    while (!stack.empty()) {
        RectTransform* rt = stack.back().get();
        stack.pop_back();
        if (!Usable(rt)) continue;
        auto controllers = Enabled<ILayoutController>(rt);
        // A rectangle without an enabled controller ends the descent, so controllers deeper down
        // are not reached from this root.
        if (controllers.empty()) continue;
        // Two rounds: self controllers at 1, the rest at 0, so the rest see the rectangle's own
        // size already settled.
        for (int self = 1; self >= 0; --self)
            for (auto& c : controllers) {
                auto* ctl = dynamic_cast<ILayoutController*>(c.get());
                if (!ctl || (dynamic_cast<ILayoutSelfController*>(ctl) != nullptr) != (self == 1)) continue;
                Player::Guarded([&] { (ctl->*step)(); });
            }
        if (!Usable(rt)) continue;
        for (int i = rt->childCount() - 1; i >= 0; --i)
            if (auto* child = dynamic_cast<RectTransform*>(rt->GetChild(i))) stack.emplace_back(child);
    }
}
}  // namespace

LayoutRebuilder::LayoutRebuilder(RectTransform* root) : root_(root) {}
LayoutRebuilder::~LayoutRebuilder() = default;

void LayoutRebuilder::MarkLayoutForRebuild(RectTransform* rect) {
    if (!Usable(rect)) return;
    RectTransform* layoutRoot = rect;
    // Climbs only through an unbroken chain of groups: with groups A over B over this rectangle,
    // the root is A. A parent without an enabled group stops the climb even if a group sits above
    // it.
    for (auto* p = dynamic_cast<RectTransform*>(rect->parent()); Usable(p) && HasEnabled<ILayoutGroup>(p);
         p = dynamic_cast<RectTransform*>(p->parent()))
        layoutRoot = p;
    // With no group above and no controller of its own, nothing would place this rectangle, so
    // nothing is queued.
    if (layoutRoot == rect && !HasEnabled<ILayoutController>(rect)) return;
    auto& queued = Queued();
    auto& slot = queued[layoutRoot];
    if (slot && !slot->root_) slot.reset();  // a root destroyed and its address reused
    if (!slot) slot = std::make_unique<LayoutRebuilder>(layoutRoot);
    CanvasUpdateRegistry::RegisterCanvasElementForLayoutRebuild(slot.get());
}

// Starts at the given rectangle without climbing to parent groups.
void LayoutRebuilder::ForceRebuildLayoutImmediate(RectTransform* root) {
    if (!Usable(root)) return;
    LayoutRebuilder r(root);
    r.Rebuild(CanvasUpdate::Layout);
}

void LayoutRebuilder::Rebuild(CanvasUpdate executing) {
    if (executing != CanvasUpdate::Layout) return;
    RectTransform* root = root_.get();
    if (!Usable(root)) return;
    // Heights are measured only after widths are set, so an element whose height depends on its
    // width reads the new one.
    Calculate(root, &ILayoutElement::CalculateLayoutInputHorizontal);
    Control(root, &ILayoutController::SetLayoutHorizontal);
    Calculate(root, &ILayoutElement::CalculateLayoutInputVertical);
    Control(root, &ILayoutController::SetLayoutVertical);
}

Transform* LayoutRebuilder::elementTransform() const { return root_.get(); }
const Object* LayoutRebuilder::elementOwner() const { return root_.get(); }

void LayoutRebuilder::LayoutComplete() {
    auto& queued = Queued();
    // Looks up by the raw address, the key used when queuing. The identity check keeps a temporary
    // rebuilder from erasing another's entry, and no member may be touched after the erase.
    auto it = queued.find(root_.raw());
    if (it != queued.end() && it->second.get() == this) queued.erase(it);  // frees this rebuilder
}

}  // namespace engine
