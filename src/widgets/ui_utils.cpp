/*
 * Helpers over scene objects and rich-text strings, plus the registration that makes them callable
 * by name through the engine's type registry. The object helpers check for a missing argument
 * first and then return null, do nothing, or log and hand the input back. The UI lookup goes
 * through one path search, which does the warning. The text helpers build colour tags from rounded
 * channels, and strip link and colour tags with hand-written scanners that run one after another
 * over the same string. No function here changes shared state of its own.
 */
#include "widgets/ui_utils.h"

#include <cfenv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <vector>

#include "services/transform_extends.h"
#include "engine/log.h"
#include "engine/type_registry.h"

using namespace engine;

// The plain lambdas select the overload that takes a TypeInfo, and take std::string where the C++
// functions take a string_view. The two constants are exposed through getters.
ENGINE_REGISTER_TYPE(UIUtils, "UIUtils") {
    type.NoConstructor()
        .StaticProperty("colorLimit", [] { return UIUtils::colorLimit; })
        .StaticProperty("strHeadPath", [] { return std::string(UIUtils::strHeadPath); })
        .StaticMethod("SetParent", &UIUtils::SetParent)
        .StaticMethod("SetTargetActive", &UIUtils::SetTargetActive)
        .StaticMethod("GetComponent", +[](GameObject* g, const TypeInfo* t) { return UIUtils::GetComponent(g, t); })
        .StaticMethod("GetUIComp", +[](Transform* root, const std::string& path, const TypeInfo* t) {
            return UIUtils::GetUIComp(root, path, t);
        })
        .StaticMethod("FormatString", +[](Color c, const std::string& s) { return UIUtils::FormatString(c, s); })
        .StaticMethod("ParseRolePicture", +[](const std::string& s) { return UIUtils::ParseRolePicture(s); })
        .StaticMethod("TransformPoint2World", &UIUtils::TransformPoint2World)
        .StaticMethod("TransformWorld2Point", &UIUtils::TransformWorld2Point)
        .StaticMethod("ReplaceRegexEmpty", +[](const std::string& s) { return UIUtils::ReplaceRegexEmpty(s); });
}

void UIUtils::SetParent(Transform* parent, Transform* child) {
    if (IsNull(parent) || IsNull(child) || child->parent() == parent) return;
    child->SetParent(parent, false);
}

void UIUtils::SetTargetActive(GameObject* target, int layer) {
    if (IsNull(target)) return;
    target->SetActive(true);
    TransformExtends::SetLayer(target->transform(), layer, nullptr, nullptr);
    // Children received the layer above but keep their components' enabled flags; this loop covers
    // the target's own list only. Destroyed entries are skipped, and so is the Transform.
    for (auto& c : target->components())
        if (!c->IsDestroyed() && !dynamic_cast<Transform*>(c.get())) c->set_enabled(true);
}

// A null type also gives null, so nothing is added in that case.
Component* UIUtils::GetComponent(GameObject* target, const TypeInfo* type) {
    if (IsNull(target) || !type) return nullptr;
    if (Component* c = target->GetComponent(*type)) return c;
    return target->AddComponent(*type);
}

// A null root takes the same route as a path that matches nothing: one warning, then null.
Transform* UIUtils::FindUI(Transform* root, std::string_view path) {
    Transform* found = IsNull(root) ? nullptr : root->Find(path);
    if (!found) engine::Debug::LogWarning("无法从路径找到UI对象：" + std::string(path));
    return found;
}

// Unlike GetComponent, this never adds a component. The lookup runs before the type check, so a
// bad path is reported even when the type is null.
Component* UIUtils::GetUIComp(Transform* root, std::string_view path, const TypeInfo* type) {
    Transform* found = FindUI(root, path);
    return found && type ? found->gameObject()->GetComponent(*type) : nullptr;
}

namespace {

// A channel x 255 rounded half to even, as a 32-bit integer (out-of-range values saturate).
std::int32_t Channel(float v) {
    // nearbyint follows the current rounding mode, which is half to even by default: 0.5 gives
    // 127.5 and becomes 128.
    double scaled = std::nearbyint(static_cast<double>(v) * 255.0);
    // NaN and both infinities end here as 0, so only finite values saturate. The bounds below must
    // come before the cast, because converting an out-of-range double to an integer is undefined.
    if (!std::isfinite(scaled)) return 0;
    if (scaled >= 2147483647.0) return std::numeric_limits<std::int32_t>::max();
    if (scaled <= -2147483648.0) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(scaled);
}

// Two digits is the minimum width, not a limit: 10 gives 0A, 256 gives 100 and -1 gives FFFFFFFF.
// The buffer holds the longest case, eight digits and the terminator.
std::string Hex2(std::int32_t v) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02X", static_cast<std::uint32_t>(v));
    return buf;
}

// Removes every match of `open` + one or more characters + ">" (the shortest), where the characters
// may include a newline only when `acrossLines`. Linear: the scan for the closing character never
// goes back.
std::string RemoveTags(std::string_view s, std::string_view open, bool acrossLines) {
    std::string out;
    out.reserve(s.size());
    std::size_t pos = 0, closeAt = 0;
    bool closeKnown = false;
    const char* stops = acrossLines ? ">" : ">\n";
    while (pos < s.size()) {
        std::size_t start = s.find(open, pos);
        if (start == std::string_view::npos) break;
        // The body's first character is skipped by the search, so a closing bracket directly after
        // the opening counts as body and the next one ends the tag.
        std::size_t from = start + open.size() + 1;  // one character at least
        if (from > s.size()) break;
        // closeAt stays valid while it is not before `from`, so many openings ahead of one closing
        // bracket share a single scan. A result of npos is never before `from` and is not looked
        // up again.
        if (!closeKnown || closeAt < from) {
            closeAt = s.find_first_of(stops, from);
            closeKnown = true;
        }
        if (closeAt == std::string_view::npos) {
            if (acrossLines) break;  // no closing character anywhere after: no later match either
            // No match starts here: keep the text up to and including the opening's first
            // character, and search again right after it.
            out.append(s.substr(pos, start + 1 - pos));
            pos = start + 1;
            continue;
        }
        // Between `from` and closeAt there is no newline; only the first character is left to check.
        if (s[closeAt] == '\n' || (!acrossLines && s[start + open.size()] == '\n')) {
            out.append(s.substr(pos, start + 1 - pos));
            pos = start + 1;
            continue;
        }
        out.append(s.substr(pos, start - pos));
        pos = closeAt + 1;
    }
    if (pos < s.size()) out.append(s.substr(pos));
    return out;
}

// One pass from left to right: text that only joins into `what` after a removal stays. `what` must
// not be empty, or the position would never advance.
std::string RemoveAll(std::string_view s, std::string_view what) {
    std::string out;
    out.reserve(s.size());
    std::size_t pos = 0;
    for (std::size_t at; (at = s.find(what, pos)) != std::string_view::npos; pos = at + what.size()) out.append(s.substr(pos, at - pos));
    out.append(s.substr(pos));
    return out;
}

}  // namespace

// Red 1, green 0.5 and blue 0 give the digits FF8000. Alpha is not written.
std::string UIUtils::FormatString(Color color, std::string_view strContext) {
    return "<color=#" + Hex2(Channel(color.r)) + Hex2(Channel(color.g)) + Hex2(Channel(color.b)) + ">" +
           std::string(strContext) + "</color>";
}

std::string UIUtils::ParseRolePicture(std::string_view strPicName) { return std::string(strHeadPath) + "/" + std::string(strPicName); }

Vector3 UIUtils::TransformPoint2World(Transform* transform, Vector3 point) {
    if (IsNull(transform)) {
        Debug::LogError("TransformPoint2World: the transform is missing");
        return point;
    }
    return transform->localToWorldMatrix().MultiplyPoint(point);
}

Vector3 UIUtils::TransformWorld2Point(Transform* transform, Vector3 point) {
    if (IsNull(transform)) {
        Debug::LogError("TransformWorld2Point: the transform is missing");
        return point;
    }
    return transform->worldToLocalMatrix().MultiplyPoint(point);
}

// Each pass works on the result of the one before. A link's opening tag may run over line breaks,
// while a colour's must close on its own line. Closing tags are removed whether or not an opening
// one was found.
std::string UIUtils::ReplaceRegexEmpty(std::string_view value) {
    std::string s = RemoveTags(value, "<a href=", true);
    s = RemoveAll(s, "</a>");
    s = RemoveTags(s, "<color=#", false);
    return RemoveAll(s, "</color>");
}
