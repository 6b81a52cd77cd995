// The map-dot recorder on a level-map template: turns the markers a designer placed into data kept
// in the template (dot positions for a hang-up map, planet records against the slots of a planets
// layout) and rebuilds editable markers from that data.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/component.h"
#include "engine/game_object.h"
#include "engine/math.h"

enum class E_MapType { HangUp = 0, Planets = 1 };

class GridData {
public:
    GridData() = default;
    GridData(int id, std::string name, engine::Vector2 pos, engine::Vector2 sizeDelta, engine::Vector3 scale)
        : id(id), name(std::move(name)), pos(pos), sizeDelta(sizeDelta), scale(scale) {}

    int id = 0;          // the layout slot the planet sits before
    std::string name;    // the second "_"-separated part of the planet's sprite name
    engine::Vector2 pos;
    engine::Vector2 sizeDelta;
    engine::Vector3 scale{1, 1, 1};
};

class SaveLevelDot : public engine::Component {
public:
    static constexpr int kSlotCount = 95;

    E_MapType MapType = E_MapType::HangUp;
    std::vector<engine::Vector3> dotsPos;
    std::vector<std::shared_ptr<GridData>> grids;
    engine::Ref<engine::GameObject> CloneGo;
    std::vector<engine::Ref<engine::GameObject>> goList;

    // Checks every planet before it changes anything: a planet without a sprite, or whose sprite
    // name has no "_", fails the call with nothing recorded and nothing removed.
    void SaveDot();
    void SetDot();
    void DestroyAllDot() {}
};
