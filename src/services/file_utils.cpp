/*
 * Copies, moves, deletes, reads and writes files and registers these operations for scripts, which
 * pass a path test first. The immediate readers go through Load, which turns a missing file or a
 * read error into a log entry and an empty result. CreateTextFile and CreateFile share one path
 * that reports failure as false. CopyDirectory and MoveFile let file-system exceptions reach the
 * caller. LoadTxtFileRoutine reads within an asynchronous operation and hands the text to a
 * callback.
 */
#include "services/file_utils.h"

#include <algorithm>
#include <filesystem>
#include <memory>

#include "services/file_system.h"
#include "services/path_utils.h"
#include "services/quil_io.h"
#include "services/routine_root.h"
#include "services/yielders.h"
#include "engine/log.h"
#include "engine/type_registry.h"

namespace fs = std::filesystem;
namespace files = services::files;

namespace {

bool ScriptMayUse(const char* member, const std::string& path) { return PathUtils::ScriptMayUse("FileUtils", member, path); }

}  // namespace

ENGINE_REGISTER_TYPE(FileUtils, "FileUtils") {
    using S = const std::string&;
    // A refused path gives the member's own failure value: false, an empty string or none. The
    // copying and moving members return without doing anything.
    type.NoConstructor()
        .StaticMethod("CopyDirectory", +[](S from, S to, bool overwrite) {
            if (ScriptMayUse("CopyDirectory", from) && ScriptMayUse("CopyDirectory", to))
                FileUtils::CopyDirectory(from, to, overwrite);
        })
        .StaticMethod("MoveFile", +[](S from, S to, bool overwrite) {
            if (ScriptMayUse("MoveFile", from) && ScriptMayUse("MoveFile", to)) FileUtils::MoveFile(from, to, overwrite);
        })
        .StaticMethod("DeleteFile", +[](S p) { return ScriptMayUse("DeleteFile", p) && FileUtils::DeleteFile(p); })
        .StaticMethod("LoadTextFileByPath", +[](S p) {
            return ScriptMayUse("LoadTextFileByPath", p) ? FileUtils::LoadTextFileByPath(p) : std::string();
        })
        .StaticMethod("LoadByteFileByPath", +[](S p) -> std::optional<std::string> {
            if (!ScriptMayUse("LoadByteFileByPath", p)) return std::nullopt;
            return FileUtils::LoadByteFileByPath(p);
        })
        .StaticMethod("LoadTextFileLineByPath", +[](S p) -> std::optional<std::vector<std::string>> {
            if (!ScriptMayUse("LoadTextFileLineByPath", p)) return std::nullopt;
            return FileUtils::LoadTextFileLineByPath(p);
        })
        .StaticMethod("CreateTextFile",
                      +[](S p, S data) { return ScriptMayUse("CreateTextFile", p) && FileUtils::CreateTextFile(p, data); })
        .StaticMethod("CreateFile",
                      +[](S p, S data) { return ScriptMayUse("CreateFile", p) && FileUtils::CreateFile(p, data); })
        // A script cannot step a host routine itself, so the call runs it on the routine host.
        .StaticMethod("LoadTxtFileRoutine", +[](S p, const services::CallBack<std::string>& callback) {
            std::string local = p.rfind("file://", 0) == 0 ? p.substr(7) : p;
            if (!ScriptMayUse("LoadTxtFileRoutine", local)) return;
            engine::Ref<RoutineRoot> root = RoutineRoot::Instance();
            // Without a host object nothing could step the routine, so the callback is not called
            // in this case.
            if (!root) {
                engine::Debug::LogError("FileUtils.LoadTxtFileRoutine: no RoutineRoot in the scene; " + p + " is not read");
                return;
            }
            root->StartCoroutine(FileUtils::LoadTxtFileRoutine(p, callback));
        });
}

namespace {

// The file's bytes; none, logged, when it is missing or cannot be read.
std::optional<std::string> Load(const std::string& path) {
    try {
        auto bytes = files::ReadWholeFile(path);
        // A path that is not a regular file is logged as plain information; an exception while
        // reading is logged as an error below. Callers see none in both cases.
        if (!bytes) engine::Debug::Log("path dont exists ! : " + path);
        return bytes;
    } catch (const std::exception& e) {
        engine::Debug::LogError(engine::ExceptionText(e));
        return std::nullopt;
    }
}

}  // namespace

void FileUtils::CopyDirectory(const std::string& oldDirectory, const std::string& newDirectory, bool overwrite) {
    if (files::CopiesIntoItself(oldDirectory, newDirectory)) {
        engine::Debug::LogError("FileUtils.CopyDirectory: " + newDirectory + " lies inside " + oldDirectory);
        return;
    }
    const std::string from = files::ForwardSlashes(oldDirectory);
    for (const auto& file : PathUtils::GetDirectoryFilePath(oldDirectory, {}, true)) {
        // Only the leading folder is swapped; the same text deeper in the path stays.
        std::string target = file.rfind(from, 0) == 0 ? newDirectory + file.substr(from.size()) : file;
        files::CreateFolderOf(target);
        // Without overwrite an existing target makes copy_file throw. The copy then stops there
        // and keeps the files already copied.
        fs::copy_file(file, target, overwrite ? fs::copy_options::overwrite_existing : fs::copy_options::none);
    }
}

void FileUtils::MoveFile(const std::string& oldFilePath, const std::string& newFilePath, bool overwrite) {
    // A missing source, or a move onto the same path string, is silently ignored.
    if (!files::IsRegularFile(oldFilePath) || oldFilePath == newFilePath) return;
    files::CreateFolderOf(newFilePath);
    // The source is deleted after the copy has succeeded, so a throwing copy leaves it untouched.
    // Copying also works between file systems, where a plain rename would fail.
    fs::copy_file(oldFilePath, newFilePath, overwrite ? fs::copy_options::overwrite_existing : fs::copy_options::none);
    DeleteFile(oldFilePath);
}

// The result is also true when path holds no regular file and nothing was removed. False means
// that the removal itself threw.
bool FileUtils::DeleteFile(const std::string& path) {
    try {
        if (files::IsRegularFile(path)) fs::remove(path);
        engine::Debug::Log("File Delete: " + path);
        return true;
    } catch (const std::exception& e) {
        engine::Debug::LogError("File delete fail: " + path + "  ---:" + engine::ExceptionText(e));
        return false;
    }
}

std::string FileUtils::LoadTextFileByPath(const std::string& path) {
    auto bytes = Load(path);
    // An unreadable file and an empty one both give an empty string. Callers that must tell them
    // apart can use LoadByteFileByPath, which returns none on failure and keeps the byte-order
    // mark.
    return bytes ? std::string(files::StripUtf8Bom(*bytes)) : std::string();
}

std::optional<std::string> FileUtils::LoadByteFileByPath(const std::string& path) {
    return Load(path);
}

std::optional<std::vector<std::string>> FileUtils::LoadTextFileLineByPath(const std::string& path) {
    auto bytes = Load(path);
    if (!bytes) return std::nullopt;
    // A view into bytes, which must outlive it; the lines below are copied out as strings.
    std::string_view text = files::StripUtf8Bom(*bytes);
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        // "\r", "\n" and "\r\n" each end one line, and empty lines are kept: "a\n\nb" gives "a",
        // "" and "b".
        if (text[i] != '\r' && text[i] != '\n') continue;
        lines.emplace_back(text.substr(start, i - start));
        // Skips the second half of "\r\n", which would otherwise add an empty line.
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        start = i + 1;
    }
    // Adds a last line that has no line end. After "a\r\nb\n" start equals the size, so no empty
    // third line appears. An empty file gives an empty list, not none.
    if (start < text.size()) lines.emplace_back(text.substr(start));
    return lines;
}

bool FileUtils::CreateTextFile(const std::string& path, std::string_view data) { return CreateFile(path, data); }

bool FileUtils::CreateFile(const std::string& path, std::string_view data) {
    if (path.empty()) return false;
    try {
        // Exceptions from the replacement, such as a folder that cannot be created or a failed
        // write, are turned into a log entry and false.
        files::ReplaceFileContent(path, data);
        return true;
    } catch (const std::exception& e) {
        engine::Debug::LogError("File written fail: " + path + "  ---:" + engine::ExceptionText(e));
        return false;
    }
}

// Both parameters are taken by value: the coroutine outlives the call that starts it, and
// references to the caller's objects could dangle after the first suspension.
engine::Routine FileUtils::LoadTxtFileRoutine(std::string path, services::CallBack<std::string> callback) {
    // Shared by the operation and the routine, so the text stays alive as long as either still
    // uses it.
    auto text = std::make_shared<std::string>();
    auto op = engine::AsyncOperation::Start([path, text] {
        std::string local = path;
        if (local.rfind("file://", 0) == 0) local.erase(0, 7);
        if (local.find("://") != std::string::npos) {
            engine::Debug::LogError("LoadTxtFileRoutine: cannot request " + path);
            return;
        }
        if (auto bytes = files::ReadWholeFile(local))
            *text = std::string(files::StripUtf8Bom(*bytes));
        else
            engine::Debug::LogError("LoadTxtFileRoutine: cannot read " + path);
    });
    co_await op;
    // A refused or missing file leaves the text empty, and the callback still runs, with an empty
    // string.
    if (callback) callback(*text);
    co_await Yielders::EndOfFrame();
}
