#include "services/quil_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "services/file_system.h"
#include "services/path_utils.h"
#include "engine/log.h"
#include "engine/type_registry.h"
#include "engine/utf8.h"

namespace {

bool ScriptMayUse(const char* member, const std::string& path) { return PathUtils::ScriptMayUse("QuilIO", member, path); }

bool ScriptMayCopy(const std::string& from, const std::string& to) {
    return ScriptMayUse("CopyDirectory", from) && ScriptMayUse("CopyDirectory", to);
}

}  // namespace

ENGINE_REGISTER_TYPE(QuilIO, "QuilIO") {
    using S = const std::string&;
    using V = std::vector<std::string>;
    using Bytes = std::optional<std::string>;
    type.NoConstructor()
        .StaticProperty("encoding", [] { return std::string(QuilIO::encoding); })
        .StaticMethod("getUniPathFormat", &QuilIO::getUniPathFormat)
        .StaticMethod("CopyDirectory", +[](S s, S d) { if (ScriptMayCopy(s, d)) QuilIO::CopyDirectory(s, d); })
        .StaticMethod("CopyDirectory", +[](S s, S d, const V& ex) { if (ScriptMayCopy(s, d)) QuilIO::CopyDirectory(s, d, ex); })
        .StaticMethod("CopyDirectory", +[](S s, S d, const V& ex, const QuilIO::CopyCondition& c) {
            if (ScriptMayCopy(s, d)) QuilIO::CopyDirectory(s, d, ex, c);
        })
        .StaticMethod("ReadBytesFormFile", +[](S p) -> Bytes {
            if (!ScriptMayUse("ReadBytesFormFile", p)) return std::nullopt;
            return QuilIO::ReadBytesFormFile(p);
        })
        .StaticMethod("SaveBytesToFile", +[](S p, S data) {
            return ScriptMayUse("SaveBytesToFile", p) && QuilIO::SaveBytesToFile(p, data);
        })
        .StaticMethod("ReadStringFormFile", +[](S p) -> Bytes {
            if (!ScriptMayUse("ReadStringFormFile", p)) return std::nullopt;
            return QuilIO::ReadStringFormFile(p);
        })
        .StaticMethod("SaveStringToFile", +[](S p, S text) {
            return ScriptMayUse("SaveStringToFile", p) && QuilIO::SaveStringToFile(p, text);
        })
        .StaticMethod("CreateEmptyTxtFile", +[](S p) { return ScriptMayUse("CreateEmptyTxtFile", p) && QuilIO::CreateEmptyTxtFile(p); })
        .StaticMethod("ReadAllBytes", +[](S p) -> Bytes {
            if (!ScriptMayUse("ReadAllBytes", p)) return std::nullopt;
            return QuilIO::ReadAllBytes(p);
        })
        .StaticMethod("CheckFileAndCreateDirWhenNeeded", +[](S p, bool needDelFile) {
            if (ScriptMayUse("CheckFileAndCreateDirWhenNeeded", p)) QuilIO::CheckFileAndCreateDirWhenNeeded(p, needDelFile);
        })
        .StaticMethod("DelFile", +[](S p) { return ScriptMayUse("DelFile", p) && QuilIO::DelFile(p); })
        .StaticMethod("CreateDirectory", +[](S p) { if (ScriptMayUse("CreateDirectory", p)) QuilIO::CreateDirectory(p); })
        .StaticMethod("ClearDirectory", +[](S p) { if (ScriptMayUse("ClearDirectory", p)) QuilIO::ClearDirectory(p); })
        .StaticMethod("ClearDir", +[](S p) { if (ScriptMayUse("ClearDir", p)) QuilIO::ClearDir(p); })
        .StaticMethod("GetName", &QuilIO::GetName)
        .StaticMethod("DelDirectory", +[](S p, bool all) { return ScriptMayUse("DelDirectory", p) && QuilIO::DelDirectory(p, all); })
        .StaticMethod("DelOldestFile", +[](S p) { if (ScriptMayUse("DelOldestFile", p)) QuilIO::DelOldestFile(p); });
}


namespace fs = std::filesystem;
namespace files = services::files;

namespace {

bool IsBlank(std::string_view text) {
    for (size_t i = 0; i < text.size();) {
        engine::utf8::Char c = engine::utf8::Decode(text, i);
        if (!engine::utf8::IsWhiteSpace(c.cp)) return false;  // an invalid byte is no white space
        i += c.bytes;
    }
    return true;
}

// Creation time where the file system records one, else the last write time.
std::pair<long long, long long> CreationTime(const std::string& path) {
    struct statx stx {};
    if (statx(AT_FDCWD, path.c_str(), AT_STATX_SYNC_AS_STAT, STATX_BTIME | STATX_MTIME, &stx) == 0) {
        if (stx.stx_mask & STATX_BTIME) return {stx.stx_btime.tv_sec, stx.stx_btime.tv_nsec};
        return {stx.stx_mtime.tv_sec, stx.stx_mtime.tv_nsec};
    }
    return {0, 0};
}

}  // namespace

std::string QuilIO::getUniPathFormat(std::string path) { return files::ForwardSlashes(std::move(path)); }

void QuilIO::CopyDirectory(const std::string& srcdir, const std::string& desdir) {
    m_CopyDirectory(srcdir, desdir, nullptr, nullptr);
}

void QuilIO::CopyDirectory(const std::string& srcdir, const std::string& desdir,
                           const std::vector<std::string>& excludeList) {
    m_CopyDirectory(srcdir, desdir, &excludeList, nullptr);
}

void QuilIO::CopyDirectory(const std::string& srcdir, const std::string& desdir,
                           const std::vector<std::string>& excludeList, const CopyCondition& copyCondition) {
    m_CopyDirectory(srcdir, desdir, &excludeList, copyCondition ? &copyCondition : nullptr);
}

void QuilIO::m_CopyDirectory(const std::string& srcdir, const std::string& desdir,
                             const std::vector<std::string>* excludeList, const CopyCondition* copyCondition) {
    if (srcdir.empty() || desdir.empty()) return;
    if (files::CopiesIntoItself(srcdir, desdir)) {
        engine::Debug::LogError("QuilIO.CopyDirectory: " + desdir + " lies inside " + srcdir);
        return;
    }
    if (!fs::exists(desdir)) fs::create_directories(desdir);
    for (const auto& entry : files::SortedEntries(srcdir)) {
        const std::string entryPath = entry.path().string();
        const std::string name = entryPath.substr(entryPath.find_last_of("/\\") + 1);
        const std::string srcPath = files::ForwardSlashes(entryPath);
        const std::string targetPath = files::ForwardSlashes(desdir + "/" + name);
        if (entry.is_directory()) {
            m_CopyDirectory(srcPath, targetPath, excludeList, copyCondition);
            continue;
        }
        if (excludeList && std::find(excludeList->begin(), excludeList->end(), srcPath) != excludeList->end())
            continue;
        if (copyCondition && !(*copyCondition)(srcPath, targetPath)) continue;
        m_copyFile(srcPath, targetPath, true);
    }
}

void QuilIO::m_copyFile(const std::string& srcPath, const std::string& targetPath, bool overwrite) {
    if (overwrite) {
        if (files::IsRegularFile(targetPath)) fs::remove(targetPath);
        fs::copy_file(srcPath, targetPath, fs::copy_options::overwrite_existing);
    } else {
        fs::copy_file(srcPath, targetPath);  // throws when the target exists
    }
}

std::optional<std::string> QuilIO::ReadBytesFormFile(const std::string& path) { return files::ReadWholeFile(path); }

bool QuilIO::SaveBytesToFile(const std::string& path, std::string_view data) {
    if (data.empty()) {
        engine::Debug::LogWarning("QuilIO.SaveBytesToFile Error :: 保存数据失败,数据不能为空!");
        return false;
    }
    files::ReplaceFileContent(path, data);
    return true;
}

std::optional<std::string> QuilIO::ReadStringFormFile(const std::string& path) {
    auto bytes = files::ReadWholeFile(path);
    if (!bytes) {
        engine::Debug::LogWarning("QuilIO.ReadStringFormFile Error :: 读取数据失败, 没有找到该文件 : " + path);
        return std::nullopt;
    }
    return std::string(files::StripUtf8Bom(*bytes));
}

bool QuilIO::SaveStringToFile(const std::string& path, std::string_view fileStr) {
    if (IsBlank(fileStr)) return false;
    std::string bytes(kUtf8Bom);
    bytes += fileStr;
    files::ReplaceFileContent(path, bytes);
    return true;
}

bool QuilIO::CreateEmptyTxtFile(const std::string& path) {
    files::ReplaceFileContent(path, std::string(kUtf8Bom) + "\r\n");
    return true;
}

std::optional<std::string> QuilIO::ReadAllBytes(const std::string& path) {
    if (path.empty()) return std::nullopt;
    return files::ReadWholeFile(path);
}

void QuilIO::CheckFileAndCreateDirWhenNeeded(const std::string& filePath, bool needDelFile) {
    if (filePath.empty()) return;
    if (needDelFile) DelFile(filePath);
    auto folder = fs::path(filePath).parent_path();
    if (!folder.empty() && !fs::exists(folder)) fs::create_directories(folder);
}

bool QuilIO::DelFile(const std::string& path) {
    if (!files::IsRegularFile(path)) return false;
    fs::remove(path);
    return true;
}

void QuilIO::CreateDirectory(const std::string& path) {
    if (!path.empty() && !fs::exists(path)) fs::create_directories(path);
}

void QuilIO::ClearDirectory(const std::string& path) {
    if (path.empty()) return;
    if (!fs::exists(path)) {
        fs::create_directories(path);
        return;
    }
    auto entries = files::SortedEntries(path);
    for (const auto& e : entries)
        if (!e.is_directory()) fs::remove(e.path());
    for (const auto& e : entries)
        if (e.is_directory()) fs::remove_all(e.path());
}

void QuilIO::ClearDir(const std::string& path) { ClearDirectory(path); }

std::string QuilIO::GetName(const std::string& filePath, bool NeedSuffix) {
    const std::string p = files::ForwardSlashes(filePath);
    const auto slash = p.rfind('/');
    if (NeedSuffix) return slash == std::string::npos ? filePath : p.substr(slash + 1);
    if (slash == std::string::npos) throw std::runtime_error("can not find .!!!");
    const auto dot = p.rfind('.');
    if (dot == std::string::npos || dot < slash) return p.substr(slash + 1);
    return p.substr(slash + 1, dot - slash - 1);
}

bool QuilIO::DelDirectory(const std::string& path, bool all) {
    std::error_code ec;
    if (path.empty() || !fs::is_directory(path, ec)) return false;
    if (all)
        fs::remove_all(path);
    else
        fs::remove(path);
    return true;
}

void QuilIO::DelOldestFile(const std::string& path) {
    std::error_code ec;
    if (path.empty() || !fs::is_directory(path, ec)) return;
    std::optional<std::string> oldest;
    std::pair<long long, long long> oldestTime{};
    for (const auto& e : files::SortedEntries(path)) {
        if (e.is_directory()) continue;
        const std::string file = e.path().string();
        auto t = CreationTime(file);
        if (!oldest || t < oldestTime) oldest = file, oldestTime = t;
    }
    if (oldest) fs::remove(*oldest);
}
