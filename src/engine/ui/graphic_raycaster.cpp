/*
 * Finds which graphics of one canvas lie under a pointer and reports them with the highest depth
 * first. Both Raycast overloads lease a buffer set, let RaycastDepths collect candidates, ask
 * their filters and order the survivors, then read the hits back from the buffer. The static
 * overload returns bare graphics; the event overload first checks the camera's viewport and
 * afterwards drops hits that face away or lie behind the ray. The buffer sets form one
 * process-wide stack without a lock, so two raycasts may nest but must not run on two threads at
 * once.
 */
#include "engine/ui/graphic_raycaster.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "engine/camera.h"
#include "engine/game_object.h"
#include "engine/type_registry.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/rect_transform_utility.h"

namespace engine {

ENGINE_REGISTER_ENUM(GraphicRaycaster::BlockingObjects, "GraphicRaycaster.BlockingObjects") {
    type.Value("None", GraphicRaycaster::BlockingObjects::None)
        .Value("TwoD", GraphicRaycaster::BlockingObjects::TwoD)
        .Value("ThreeD", GraphicRaycaster::BlockingObjects::ThreeD)
        .Value("All", GraphicRaycaster::BlockingObjects::All);
}
ENGINE_REGISTER_TYPE(GraphicRaycaster, "GraphicRaycaster") {
    type.Base<Component>()
        .Field("ignoreReversedGraphics", &GraphicRaycaster::ignoreReversedGraphics)
        .Field("blockingObjects", &GraphicRaycaster::blockingObjects)
        .Property("eventCamera", &GraphicRaycaster::eventCamera)
        .Property("sortOrderPriority", &GraphicRaycaster::sortOrderPriority)
        .Property("renderOrderPriority", &GraphicRaycaster::renderOrderPriority);
}

namespace {
// The smallest 32-bit int, written as a subtraction because 2147483648 does not fit an int before
// the minus is applied.
constexpr int kLowest = -2147483647 - 1;
}

Canvas* GraphicRaycaster::canvas() const { return GetComponent<Canvas>(); }

Camera* GraphicRaycaster::eventCamera() const {
    Canvas* c = canvas();
    return c ? c->eventCamera() : nullptr;
}

int GraphicRaycaster::sortOrderPriority() const {
    Canvas* c = canvas();
    // The render mode is asked of the root canvas but the order of this object's own canvas, so a
    // nested canvas below an overlay root reports its own value.
    return c && c->rootCanvas()->renderMode() == RenderMode::ScreenSpaceOverlay ? c->sortingOrder() : kLowest;
}

int GraphicRaycaster::renderOrderPriority() const {
    Canvas* c = canvas();
    return c && c->rootCanvas()->renderMode() == RenderMode::ScreenSpaceOverlay ? c->renderOrder() : kLowest;
}

namespace {

// Buffers of one raycast, kept between raycasts; a raycast started from a filter takes the next set.
struct RaycastBuffers {
    // A candidate and a handle that tells whether it still lives (a weak copy costs no lock).
    struct Candidate {
        Graphic* graphic;
        std::weak_ptr<Object> alive;
    };
    std::vector<Candidate> candidates;
    std::vector<std::pair<int, Graphic*>> hits;
};

// Claims one buffer set for a scope. The number of open leases is also the index of the next free
// set: an outer raycast holds set 0, and one started from its filter gets set 1. Leases must
// therefore end in reverse order, as locals do.
class BuffersLease {
public:
    BuffersLease() {
        // Growing the pool moves the owning pointers, not the sets, so a set held by an outer
        // lease stays where it is.
        if (Pool().size() <= open_) Pool().push_back(std::make_unique<RaycastBuffers>());
        buffers_ = Pool()[open_++].get();
    }
    ~BuffersLease() {
        // Clearing keeps the capacity for the next raycast and drops the weak handles.
        buffers_->candidates.clear();
        buffers_->hits.clear();
        --open_;
    }
    // A copy would lower the count twice on destruction and hand out a set that is still in use.
    BuffersLease(const BuffersLease&) = delete;
    BuffersLease& operator=(const BuffersLease&) = delete;
    RaycastBuffers& operator*() const { return *buffers_; }
    RaycastBuffers* operator->() const { return buffers_; }

private:
    static std::vector<std::unique_ptr<RaycastBuffers>>& Pool() {
        // Allocated once and not destroyed at exit, so its lifetime does not depend on the order
        // of static destruction.
        static auto* pool = new std::vector<std::unique_ptr<RaycastBuffers>>;
        return *pool;
    }
    static inline std::size_t open_ = 0;
    RaycastBuffers* buffers_;
};

// The graphics of `canvas` under `position` with their depths, highest depth first.
void RaycastDepths(Canvas* canvas, Camera* cam, Vector2 position, RaycastBuffers& buf) {
    auto& hits = buf.hits;
    hits.clear();
    if (!canvas) return;
    // Candidates first: the filters asked below may change the tree.
    auto& candidates = buf.candidates;
    candidates.clear();
    for (Graphic* g : canvas->OrderedGraphics()) {
        if (!g->raycastTarget || g->IsDestroyed()) continue;
        RectTransform* rt = g->rectTransform();
        if (!rt || !RectTransformUtility::RectangleContainsScreenPoint(rt, position, cam)) continue;
        // Measures the transform's position alone, so a large tilted graphic is judged by that
        // point and not by its corners.
        if (cam && cam->WorldToScreenPoint(rt->position()).z > cam->farClipPlane) continue;
        candidates.push_back({g, g->weak_from_this()});
    }
    {
        Graphic::RaycastPass pass(position, cam);
        // An earlier filter may have destroyed a later candidate, so each is checked just before
        // its turn. The handle comes first, because the raw pointer may be read only while the
        // object exists. The 0 is a placeholder for the depth.
        for (auto& c : candidates)
            if (!c.alive.expired() && !c.graphic->IsDestroyed() && c.graphic->Raycast(position, cam))
                hits.emplace_back(0, c.graphic);
    }
    // Depths read once: the sort compares each many times.
    bool rising = true;
    // Depths 2, 5, 9 stay rising and are simply reversed; 2, 5, 5 do not, and the stable sort then
    // leaves the two equal ones in drawing order.
    for (std::size_t i = 0; i < hits.size(); ++i) {
        hits[i].first = hits[i].second->depth();
        if (i > 0 && hits[i].first <= hits[i - 1].first) rising = false;
    }
    // Drawing order gives rising depths, all distinct: highest first is then the reverse.
    if (rising)
        std::reverse(hits.begin(), hits.end());
    else
        std::stable_sort(hits.begin(), hits.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
}

}  // namespace

void GraphicRaycaster::Raycast(Canvas* canvas, Camera* cam, Vector2 position, std::vector<Graphic*>& results) {
    results.clear();
    BuffersLease buf;
    RaycastDepths(canvas, cam, position, *buf);
    results.reserve(buf->hits.size());
    for (auto& hit : buf->hits) results.push_back(hit.second);
}

// Appends to the list and leaves earlier entries alone, unlike the static overload, which clears
// its output first.
void GraphicRaycaster::Raycast(PointerEventData& eventData, std::vector<RaycastResult>& resultAppendList) {
    Canvas* c = canvas();
    if (!c || !c->isActiveAndEnabled()) return;
    Camera* cam = eventCamera();
    Vector2 position = eventData.position;
    if (cam) {
        // Outside the camera's view nothing of this canvas is hit.
        Vector3 vp = cam->ScreenToViewportPoint({position.x, position.y, 0});
        if (vp.x < 0 || vp.x > 1 || vp.y < 0 || vp.y > 1) return;
    }
    BuffersLease buf;
    RaycastDepths(c, cam, position, *buf);
    if (buf->hits.empty()) return;
    Ray ray = RectTransformUtility::ScreenPointToRay(cam, position);
    const Ref<BaseRaycaster> self(this);
    // Nothing below runs scripts or changes the tree: the canvas's answers hold for every hit.
    const bool overlay = c->rootCanvas()->renderMode() == RenderMode::ScreenSpaceOverlay;
    const int sortingLayer = c->sortingLayerID();
    const int sortingOrder = c->sortingOrder();
    Vector3 camForward, camPosition;
    if (cam && ignoreReversedGraphics) {
        // A vector from the camera to its near plane, which moves the reference point of the
        // facing test there. With the camera at the origin looking along z, a near plane of 1 and
        // a graphic at z 10, the test gives 9 for a forward of +z and -9 when turned round, which
        // is skipped.
        camForward = cam->transform()->rotation() * Vector3::forward() * cam->nearClipPlane;
        camPosition = cam->transform()->position();
    }
    // Growing to at least double the capacity keeps repeated appends cheap; reserving the exact
    // size could reallocate on every call.
    if (resultAppendList.capacity() - resultAppendList.size() < buf->hits.size())
        resultAppendList.reserve(std::max(resultAppendList.size() + buf->hits.size(), 2 * resultAppendList.capacity()));
    for (auto [depth, g] : buf->hits) {
        Transform* t = g->transform();
        Vector3 forward = t->forward();
        if (ignoreReversedGraphics) {
            bool facing;
            if (!cam)
                facing = Vector3::Dot(Vector3::forward(), forward) > 0;
            else
                facing = Vector3::Dot(t->position() - camPosition - camForward, forward) >= 0;
            if (!facing) continue;
        }
        float distance = 0;
        if (cam && !overlay) {
            float along = Vector3::Dot(forward, ray.direction);
            // Intersects the ray with the graphic's plane: 9 units ahead along forward with a
            // slope of 0.5 gives 18. A ray parallel to the plane counts as 0, and a negative
            // distance means the plane is behind the origin.
            distance = along != 0 ? Vector3::Dot(forward, t->position() - ray.origin) / along : 0;
            if (distance < 0) continue;
        }
        // Made in place: a result is a hundred bytes, once per hit.
        const float index = static_cast<float>(resultAppendList.size());
        // The index was taken before this append, so numbering carries on from the entries already
        // in the list.
        RaycastResult& r = resultAppendList.emplace_back();
        r.gameObject = g->gameObjectRef();
        r.module = self;
        r.distance = distance;
        r.index = index;
        r.depth = depth;
        r.sortingLayer = sortingLayer;
        r.sortingOrder = sortingOrder;
        r.worldPosition = ray.GetPoint(distance);
        r.worldNormal = -forward;
        r.screenPosition = position;
    }
}

}  // namespace engine
