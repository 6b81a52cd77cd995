#include "engine/ui/canvas_update_registry.h"

#include <algorithm>
#include <memory>

#include "engine/player.h"
#include "engine/transform.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"

namespace engine {

namespace {
struct Queues {
    std::vector<ICanvasElement*> layout;
    std::vector<ICanvasElement*> graphic;
    bool rebuildingLayout = false;
    bool rebuildingGraphics = false;
    // Owned by the CanvasRebuild phase hook: expires with the player that runs it.
    std::weak_ptr<int> hook;
};
// Never freed: elements destroyed during static destruction still unregister.
Queues& Q() {
    static auto* q = new Queues;
    return *q;
}

// An element without an owner counts as not alive, so it is dropped from the queues without a
// Rebuild.
bool Alive(const ICanvasElement* e) {
    const Object* owner = e->elementOwner();
    return owner && !owner->IsDestroyed();
}

// Counts the transform and its ancestors: no transform gives 0, a root 1, its child 2.
int Depth(const ICanvasElement* e) {
    int d = 0;
    for (const Transform* t = e->elementTransform(); t; t = t->parent()) ++d;
    return d;
}
}  // namespace

ICanvasElement::~ICanvasElement() { CanvasUpdateRegistry::UnRegisterCanvasElementForRebuild(this); }

bool CanvasUpdateRegistry::RegisterCanvasElementForLayoutRebuild(ICanvasElement* e) {
    Queues& q = Q();
    if (!e || e->layoutSlot_ >= 0 || q.rebuildingLayout) return false;
    if (q.layout.empty()) EnsureHooked();
    e->layoutSlot_ = static_cast<int>(q.layout.size());
    q.layout.push_back(e);
    return true;
}

bool CanvasUpdateRegistry::RegisterCanvasElementForGraphicRebuild(ICanvasElement* e) {
    Queues& q = Q();
    // Only the graphics flag is tested, so a layout rebuild can still queue meshes, and they are
    // built in the same update.
    if (!e || e->graphicSlot_ >= 0 || q.rebuildingGraphics) return false;
    if (q.graphic.empty()) EnsureHooked();
    e->graphicSlot_ = static_cast<int>(q.graphic.size());
    q.graphic.push_back(e);
    return true;
}

void CanvasUpdateRegistry::UnRegisterCanvasElementForRebuild(ICanvasElement* e) {
    if (!e) return;
    Queues& q = Q();
    // The entry is nulled, not erased, because erasing would shift the later elements away from
    // their stored indices.
    if (e->layoutSlot_ >= 0 && static_cast<std::size_t>(e->layoutSlot_) < q.layout.size()) q.layout[e->layoutSlot_] = nullptr;
    if (e->graphicSlot_ >= 0 && static_cast<std::size_t>(e->graphicSlot_) < q.graphic.size())
        q.graphic[e->graphicSlot_] = nullptr;
    e->layoutSlot_ = -1;
    e->graphicSlot_ = -1;
}

bool CanvasUpdateRegistry::IsRebuildingLayout() { return Q().rebuildingLayout; }
bool CanvasUpdateRegistry::IsRebuildingGraphics() { return Q().rebuildingGraphics; }

void CanvasUpdateRegistry::EnsureHooked() {
    Queues& q = Q();
    if (!q.hook.expired()) return;
    if (Player* p = Player::Current()) {
        auto token = std::make_shared<int>(0);
        // The hook's lambda holds the only lasting strong reference to the token. Once the player
        // drops the hook, the weak pointer expires and the next call can hook the current player.
        if (p->AddPhaseHook(Phase::CanvasRebuild, [token] { PerformUpdate(); })) q.hook = token;
    }
}

void CanvasUpdateRegistry::PerformUpdate() {
    Queues& q = Q();
    if (q.rebuildingLayout || q.rebuildingGraphics) return;
    Canvas::UpdateRootCanvases();

    // Layout: parents before children; an element queued while this runs waits for the next frame.
    q.rebuildingLayout = true;
    std::vector<ICanvasElement*> layout;
    layout.swap(q.layout);
    for (ICanvasElement* e : layout)
        if (e) e->layoutSlot_ = -1;
    std::erase_if(layout, [](ICanvasElement* e) {
        if (!e) return true;
        if (Alive(e)) return false;
        e->LayoutComplete();  // lets an element that lives beside its owner go
        return true;
    });
    std::vector<std::pair<int, ICanvasElement*>> ordered;
    ordered.reserve(layout.size());
    for (ICanvasElement* e : layout) ordered.emplace_back(Depth(e), e);
    std::stable_sort(ordered.begin(), ordered.end(), [](auto& a, auto& b) { return a.first < b.first; });
    // An element may end another during a pass; each pass re-checks, by the other's owner handle.
    std::vector<Ref<Object>> owners;
    owners.reserve(ordered.size());
    for (auto& [d, e] : ordered) owners.emplace_back(const_cast<Object*>(e->elementOwner()));
    for (CanvasUpdate pass : {CanvasUpdate::Prelayout, CanvasUpdate::Layout, CanvasUpdate::PostLayout})
        for (std::size_t i = 0; i < ordered.size(); ++i)
            if (owners[i]) Player::Guarded([&] { ordered[i].second->Rebuild(pass); });
    for (std::size_t i = 0; i < ordered.size(); ++i)
        if (owners[i]) ordered[i].second->LayoutComplete();
    q.rebuildingLayout = false;

    // Meshes of the graphics marked dirty (the layout may have added some). Nothing is queued while
    // this runs, so the queue neither grows nor moves; an element freed meanwhile has nulled its slot.
    q.rebuildingGraphics = true;
    std::vector<ICanvasElement*>& graphic = q.graphic;
    bool others = false;
    for (std::size_t i = 0; i < graphic.size(); ++i) {
        ICanvasElement* e = graphic[i];
        if (!e) continue;
        const Object* self = e->preRenderOwner_;
        if (!self) {
            others = true;
            if (Alive(e)) Player::Guarded([&] { e->Rebuild(CanvasUpdate::PreRender); });
            continue;
        }
        // Its later steps do nothing, so it is done here (ending it early changes nothing else sees).
        if (!self->IsDestroyed()) Player::Guarded([&] { static_cast<Graphic*>(e)->Graphic::Rebuild(CanvasUpdate::PreRender); });
        if (graphic[i]) {
            e->graphicSlot_ = -1;
            graphic[i] = nullptr;
        }
    }
    if (others) {
        for (std::size_t i = 0; i < graphic.size(); ++i) {
            ICanvasElement* e = graphic[i];
            if (e && Alive(e)) Player::Guarded([&] { e->Rebuild(CanvasUpdate::LatePreRender); });
        }
        for (std::size_t i = 0; i < graphic.size(); ++i)
            if (ICanvasElement* e = graphic[i]) {
                e->graphicSlot_ = -1;
                graphic[i] = nullptr;
                if (Alive(e)) e->GraphicUpdateComplete();
            }
    }
    graphic.clear();
    q.rebuildingGraphics = false;
}

}  // namespace engine
