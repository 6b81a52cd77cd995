// JSON conversions of the engine's value types, used by templates, scenes, data assets and settings.
#pragma once

#include <nlohmann/json.hpp>

#include "engine/math.h"

namespace engine {

using Json = nlohmann::json;

// nlohmann finds these pairs by argument-dependent lookup, so they must stay in the namespace of
// the value types. Reading uses at(), which throws on a missing element or a non-array; elements
// past the ones read are ignored.
inline void to_json(Json& j, const Vector2& v) { j = Json::array({v.x, v.y}); }
inline void from_json(const Json& j, Vector2& v) { v = {j.at(0).get<float>(), j.at(1).get<float>()}; }
inline void to_json(Json& j, const Vector3& v) { j = Json::array({v.x, v.y, v.z}); }
inline void from_json(const Json& j, Vector3& v) {
    v = {j.at(0).get<float>(), j.at(1).get<float>(), j.at(2).get<float>()};
}
inline void to_json(Json& j, const Vector4& v) { j = Json::array({v.x, v.y, v.z, v.w}); }
inline void from_json(const Json& j, Vector4& v) {
    v = {j.at(0).get<float>(), j.at(1).get<float>(), j.at(2).get<float>(), j.at(3).get<float>()};
}
inline void to_json(Json& j, const Color& c) { j = Json::array({c.r, c.g, c.b, c.a}); }
// Alpha may be left out: [1, 0.5, 0] reads with a = 1, while red, green and blue are required.
inline void from_json(const Json& j, Color& c) {
    c = {j.at(0).get<float>(), j.at(1).get<float>(), j.at(2).get<float>(), j.size() > 3 ? j.at(3).get<float>() : 1.0f};
}
inline void to_json(Json& j, const RectOffset& r) { j = Json::array({r.left, r.right, r.top, r.bottom}); }
// The order is left, right, top, bottom, and a fraction is cut when read as int: 2.7 becomes 2.
inline void from_json(const Json& j, RectOffset& r) {
    r = {j.at(0).get<int>(), j.at(1).get<int>(), j.at(2).get<int>(), j.at(3).get<int>()};
}
inline void to_json(Json& j, const Rect& r) { j = Json::array({r.x, r.y, r.width, r.height}); }
inline void from_json(const Json& j, Rect& r) {
    r = {j.at(0).get<float>(), j.at(1).get<float>(), j.at(2).get<float>(), j.at(3).get<float>()};
}
// w is stored last; values are taken as given, with no normalising.
inline void to_json(Json& j, const Quaternion& q) { j = Json::array({q.x, q.y, q.z, q.w}); }
inline void from_json(const Json& j, Quaternion& q) {
    q = {j.at(0).get<float>(), j.at(1).get<float>(), j.at(2).get<float>(), j.at(3).get<float>()};
}

}  // namespace engine
