/*
 * Finds a repository's current commit id by reading its .git files directly, and builds a two-part
 * label from two repositories when the component awakes. GetCurrentCommit follows HEAD to the
 * reference file it names; an exception on the way is logged and gives no id, which the label
 * shows as empty text.
 */
#include "services/git_tools.h"

#include "services/quil_io.h"
#include "engine/platform/application.h"
#include "engine/log.h"
#include "engine/type_registry.h"

ENGINE_REGISTER_TYPE(GitTools, "GitTools") {
    type.Base<engine::Component>()
        .Field("msg", &GitTools::msg)
        .Field("rect", &GitTools::rect)
        .StaticMethod("GetCurrentCommit", &GitTools::GetCurrentCommit)
        .StaticMethod("GetProjectGitHash", &GitTools::GetProjectGitHash);
}

namespace {

std::string Trim(const std::string& s) {
    const char* ws = " \t\r\n\v\f";
    auto b = s.find_first_not_of(ws);
    if (b == std::string::npos) return {};
    return s.substr(b, s.find_last_not_of(ws) - b + 1);
}

// A reference must stay inside the repository folder.
bool SafeReference(const std::string& ref) {
    // Rejects "/x", "../x", "a/../b" and "a/..", while "a..b" passes because only a whole ".."
    // part climbs a folder. The size test keeps size() - 3 from wrapping round on shorter text.
    if (ref.empty() || ref[0] == '/' || ref.find('\\') != std::string::npos) return false;
    return ref != ".." && ref.rfind("../", 0) != 0 && ref.find("/../") == std::string::npos &&
           (ref.size() < 3 || ref.compare(ref.size() - 3, 3, "/..") != 0);
}

}  // namespace

std::optional<std::string> GitTools::GetCurrentCommit(const std::string& path) {
    try {
        auto head = QuilIO::ReadStringFormFile(path + "/.git" + "/HEAD");
        if (!head || head->empty()) return std::nullopt;
        // "ref: refs/heads/main" with its line end has the colon at 3; the text after it, trimmed,
        // is "refs/heads/main", and that file under .git is read for the id.
        auto colon = head->find(':');
        if (colon == std::string::npos) return head;  // detached: the head file holds the id itself
        auto end = head->find(':', colon + 1);
        std::string ref = Trim(head->substr(colon + 1, end == std::string::npos ? std::string::npos : end - colon - 1));
        if (!SafeReference(ref)) {
            engine::Debug::LogWarning("GitTools: ignoring the reference '" + ref + "' of " + path);
            return std::nullopt;
        }
        return QuilIO::ReadStringFormFile(path + "/.git" + "/" + ref);
    } catch (const std::exception& e) {
        engine::Debug::LogError(engine::ExceptionText(e));
        return std::nullopt;
    }
}

std::string GitTools::GetProjectGitHash() {
    const std::string& data = engine::Application::dataPath();
    // A missing id leaves its label (project, then art) with nothing after it.
    return "工程：" + GetCurrentCommit(data + "/../..").value_or("") + "美术：" +
           GetCurrentCommit(data + "/GameContent/artRes").value_or("") + "\n";
}

void GitTools::Awake() {
    msg = GetProjectGitHash();
    uIStyle.fontSize = 20;
    uIStyle.textColor = engine::Color::white();
}
