/*
 * Records where the markers of a map stand and puts them back from that record. For HangUp the
 * record is a plain list of positions; for Planets it is a list of GridData whose id ties each
 * planet to a slot of the PlanetsLayout. SaveDot fills the record and, for Planets, removes the
 * recorded objects from the scene. SetDot clones CloneGo once per entry and keeps the clones in
 * goList, so that the next SetDot can remove them first.
 */
#include "lists/save_level_dot.h"

#include <stdexcept>

#include "engine/log.h"
#include "engine/reflection/object_template.h"
#include "engine/type_registry.h"
#include "engine/ui/rect_transform.h"
#include "lists/list_layouts.h"
#include "widgets/quil_image.h"

using engine::GameObject;
using engine::RectTransform;
using engine::Ref;
using engine::Transform;

ENGINE_REGISTER_ENUM(E_MapType, "E_MapType") {
    type.Value("HangUp", E_MapType::HangUp).Value("Planets", E_MapType::Planets);
}

ENGINE_REGISTER_TYPE(GridData, "GridData") {
    type.Constructor<>()
        .Constructor<int, std::string, engine::Vector2, engine::Vector2, engine::Vector3>()
        .Field("id", &GridData::id)
        .Field("name", &GridData::name)
        .Field("pos", &GridData::pos)
        .Field("sizeDelta", &GridData::sizeDelta)
        .Field("scale", &GridData::scale);
}

ENGINE_REGISTER_TYPE(SaveLevelDot, "SaveLevelDot") {
    using S = SaveLevelDot;
    type.Base<engine::Component>()
        .Field("MapType", &S::MapType)
        .Field("dotsPos", &S::dotsPos)
        .Field("grids", &S::grids)
        .Field("CloneGo", &S::CloneGo)
        .Field("goList", &S::goList)
        .Method("SaveDot", &S::SaveDot)
        .Method("SetDot", &S::SetDot)
        .Method("DestroyAllDot", &S::DestroyAllDot);
}

namespace {

// Null when the object has a plain Transform, so callers check before using the rectangle.
RectTransform* RectOf(GameObject* go) { return dynamic_cast<RectTransform*>(go->transform()); }

// The second "_"-separated part, or false when there is none.
bool SecondPart(const std::string& s, std::string& out) {
    const auto first = s.find('_');
    if (first == std::string::npos) return false;
    const auto second = s.find('_', first + 1);
    // "a_b_c" and "a_b" both give "b". "a_" gives an empty part and still counts as found.
    out = s.substr(first + 1, second == std::string::npos ? std::string::npos : second - first - 1);
    return true;
}

}  // namespace

void SaveLevelDot::SaveDot() {
    if (MapType == E_MapType::HangUp) {
        std::vector<engine::Vector3> dots;
        // The map itself and anything named "BG" are not markers. Positions are relative to each
        // marker's own parent, while SetDot applies them under "BG", so they match only for
        // markers whose parent has the same frame as "BG".
        for (Transform* t : gameObject()->GetComponentsInChildren<Transform>(false))
            if (t != transform() && t->gameObject()->name() != "BG") dots.push_back(t->localPosition());
        dotsPos = std::move(dots);
        return;
    }
    if (MapType != E_MapType::Planets) return;
    Transform* scroll = transform()->Find("_scroll");
    if (!scroll) throw std::runtime_error(name() + ": SaveDot found no \"_scroll\" under the map");
    // A snapshot: the planets go only once every one of them is known to be recordable.
    std::vector<Ref<GameObject>> children;
    for (int i = 0; i < scroll->childCount(); ++i) children.emplace_back(scroll->GetChild(i)->gameObject());
    std::vector<std::shared_ptr<GridData>> records;
    std::vector<Ref<GameObject>> planets;
    // Counts the children without a QuilImage passed so far, which makes a planet's id the number
    // of such children before it. For slot, slot, planet, slot, planet the ids are 2 and 3.
    int counter = 0;
    for (const auto& ref : children) {
        GameObject* child = ref.get();
        if (!child) continue;
        auto* image = child->GetComponent<QuilImage>();
        if (!image) {
            ++counter;
            continue;
        }
        engine::Sprite* sprite = image->sprite();
        std::string part;
        if (!sprite) throw std::invalid_argument(name() + ": the planet " + child->name() + " has no sprite; nothing was recorded");
        if (!SecondPart(sprite->name(), part))
            throw std::invalid_argument(name() + ": the planet " + child->name() + "'s sprite name \"" + sprite->name() +
                                        "\" has no \"_\"; nothing was recorded");
        RectTransform* rt = RectOf(child);
        records.push_back(std::make_shared<GridData>(counter, part, rt ? rt->anchoredPosition() : engine::Vector2{},
                                                     rt ? rt->sizeDelta() : engine::Vector2{}, child->transform()->localScale()));
        planets.push_back(ref);
    }
    // The old record is replaced only here, after the loop has ended without a throw.
    grids = std::move(records);
    for (const auto& p : planets)
        if (GameObject* go = p.get()) engine::Object::DestroyImmediate(go);
    if (auto* layout = gameObject()->GetComponentInChildren<PlanetsLayout>(true)) layout->ClearItem();
}

// The old clones go before anything is checked, so a call that then fails leaves the map without
// markers, though the record is kept.
void SaveLevelDot::SetDot() {
    for (const auto& r : goList)
        if (GameObject* go = r.get()) engine::Object::DestroyImmediate(go);
    goList.clear();
    GameObject* clone = CloneGo.get();
    if (MapType == E_MapType::HangUp) {
        Transform* bg = transform()->Find("BG");
        if (!clone || !bg) {
            engine::Debug::LogError(name() + ": SetDot needs a marker template and a \"BG\" child");
            return;
        }
        const auto dots = dotsPos;  // an instantiated marker's scripts may touch the record
        for (const engine::Vector3& p : dots) {
            GameObject* go = engine::TemplateInstantiator::Instantiate(clone, bg);
            if (!go) continue;
            goList.emplace_back(go);
            go->transform()->set_localPosition(p);
            // Activated last, so that code running on activation finds the marker in its place and
            // already listed in goList.
            go->SetActive(true);
        }
        return;
    }
    if (MapType != E_MapType::Planets) return;
    Transform* scroll = transform()->Find("_scroll");
    auto* layout = gameObject()->GetComponentInChildren<PlanetsLayout>(true);
    if (!clone || !scroll || !layout) {
        engine::Debug::LogError(name() + ": SetDot needs a marker template, a \"_scroll\" child and a planets layout");
        return;
    }
    layout->ClearItem();
    // The slots have to exist before the last loop, which looks them up in m_ItemList by record
    // id.
    layout->Refresh(kSlotCount);
    const auto records = grids;
    // Activating a clone may run scripts that destroy it or others, so the clones are kept as Refs
    // and checked again before being moved.
    std::vector<std::pair<Ref<GameObject>, int>> made;
    for (const auto& g : records) {
        if (!g) continue;
        GameObject* go = engine::TemplateInstantiator::Instantiate(clone, scroll);
        if (!go) continue;
        goList.emplace_back(go);
        if (RectTransform* rt = RectOf(go)) {
            rt->set_anchoredPosition(g->pos);
            rt->set_sizeDelta(g->sizeDelta);
        }
        go->transform()->set_localScale(g->scale);
        go->SetActive(true);
        made.emplace_back(Ref<GameObject>(go), g->id);
    }
    for (const auto& [ref, id] : made) {
        GameObject* go = ref.get();
        // An id equal to the number of slots belongs to a planet recorded after the last slot; it
        // has no slot to go before and is left where it was created.
        if (!go || id < 0 || id >= kSlotCount || id >= static_cast<int>(layout->m_ItemList.size())) continue;
        GameObject* slot = layout->m_ItemList[static_cast<size_t>(id)].get();
        // Sibling indexes compare only under one parent, so a planet whose slot hangs elsewhere is
        // not moved.
        if (!slot || slot->transform()->parent() != go->transform()->parent()) continue;
        // The slot's index is read afresh for each planet because earlier moves shift it. A planet
        // with id 2 takes the index of the third slot, and a second planet with id 2 then lands
        // after the first, which keeps the recorded order.
        go->transform()->SetSiblingIndex(slot->transform()->GetSiblingIndex());
    }
}
