// Grey state of the UI: the interface every grey-capable widget implements, and the walk that greys
// or un-greys a whole subtree through it.
#pragma once

#include <map>
#include <utility>

#include "engine/math.h"
#include "engine/object.h"
#include "engine/transform.h"

class IGrayMember {
public:
    virtual ~IGrayMember() = default;
    virtual bool IsGray() const = 0;
    virtual void SetGray(bool isGray) = 0;
};

namespace widgets {
// Carried by buttons: a button greys itself and its own subtree, so a walk from above leaves it out.
class IGrayButton {
public:
    virtual ~IGrayButton() = default;
};
}  // namespace widgets

class GrayManager {
public:
    // Greys or un-greys `trans` and every descendant, inactive ones included.
    static void SetGaryWithAllChildren(engine::Transform* trans, bool bGray);
    // Each node's grey members in component order, buttons left out, then its children in child order,
    // depth first; an explicit stack stands in for the recursion.
    static void setChildGrayLoop(engine::Transform* t, bool isGray);
    // Drops the entries whose object has been destroyed.
    static void ClearDictionary();

    // Keyed by instance id, which no later object reuses.
    using ColorMap = std::map<int, std::pair<engine::Ref<engine::Object>, engine::Color>>;
    static ColorMap& oldColorsForGray();
};
