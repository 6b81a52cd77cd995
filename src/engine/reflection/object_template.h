// Object templates and scenes: JSON trees of scene objects with their components and field values,
// instantiated through the type registry.
//
//   node := { "name": text, "active": bool, "layer": int, "tag": text,
//             "position": [x,y,z], "rotation": [x,y,z] (Euler degrees), "scale": [x,y,z],
//             "components": [ { "type": registered name, "enabled": bool, "fields": { name: value } } ],
//             "children": [ node, ... ] }
//   scene := { "name": text, "objects": [ node, ... ] }
//
// A field that holds an object handle takes { "ref": "path/from/template/root" } for an object or
// component of the same tree ({ "ref": "a/b", "component": "Type" }), or whatever the installed
// asset-reference resolver accepts (bundles add their asset references). Trees nest at most
// `TemplateInstantiator::kMaxDepth` levels.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "engine/asset.h"
#include "engine/game_object.h"
#include "engine/player.h"

namespace engine {

class ObjectTemplate : public Asset {
public:
    ObjectTemplate() = default;
    ObjectTemplate(std::string name, Json tree, std::string source = {});

    const Json& tree() const { return tree_; }
    // Where the template came from, for error messages.
    const std::string& source() const { return source_; }
    // Parses template JSON text; null with a console error naming `source` when malformed.
    static std::shared_ptr<ObjectTemplate> Parse(const std::string& name, const std::string& text,
                                                 const std::string& source);

private:
    Json tree_;
    std::string source_;
};

class TemplateInstantiator {
public:
    // Deeper trees fail to build with an error naming the node where the limit was reached.
    static constexpr int kMaxDepth = 1024;

    // A new instance named template name + "(Clone)", under `parent` (keeping local values) or at the
    // root of the active scene; its components wake at once. Null with a console error naming the
    // source and the node when the tree is malformed or names an unknown type or field.
    static GameObject* Instantiate(const ObjectTemplate& tmpl, Transform* parent = nullptr);
    // A copy of a live object made through its registered fields.
    static GameObject* Instantiate(GameObject* original, Transform* parent = nullptr);
    // Builds the objects of a scene file's JSON into the active scene.
    static bool BuildScene(const Json& scene, const std::string& source);
    // The JSON tree of a live object (registered fields only).
    static Json Serialize(GameObject* obj);
};

// The player's scene loader for JSON scene files "<folder>/<name>.json".
Player::SceneLoader JsonSceneLoader(std::string folder);

}  // namespace engine
