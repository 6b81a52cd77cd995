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

#include "services/path_utils.h"
#include "engine/log.h"
#include "engine/type_registry.h"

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

#include "services/game_log.h"

namespace fs = std::filesystem;

namespace {

std::string Slashes(std::string s) {
    std::replace(s.begin(), s.end(), '\\', '/');
    return s;
}

// The text before the last "/", or none.
std::optional<std::string> FolderPart(const std::string& path) {
    auto at = path.rfind('/');
    if (at == std::string::npos || at == 0) return std::nullopt;
    return path.substr(0, at);
}

void EnsureFolderOf(const std::string& path) {
    if (auto folder = FolderPart(path); folder && !fs::exists(*folder)) fs::create_directories(*folder);
}

bool IsRegularFile(const std::string& path) {
    std::error_code ec;
    return !path.empty() && fs::is_regular_file(path, ec);
}

// Unicode white space, as blank texts are judged (U+3000 ideographic space included).
bool IsWhiteSpace(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

bool IsBlank(std::string_view text) {
    size_t i = 0;
    while (i < text.size()) {
        auto b = static_cast<unsigned char>(text[i]);
        char32_t c;
        size_t len;
        if (b < 0x80) {
            c = b, len = 1;
        } else if ((b & 0xE0) == 0xC0) {
            c = b & 0x1F, len = 2;
        } else if ((b & 0xF0) == 0xE0) {
            c = b & 0x0F, len = 3;
        } else {
            return false;  // nothing outside the first three planes' ranges is white space
        }
        if (i + len > text.size()) return false;
        for (size_t k = 1; k < len; ++k) {
            auto t = static_cast<unsigned char>(text[i + k]);
            if ((t & 0xC0) != 0x80) return false;
            c = (c << 6) | (t & 0x3F);
        }
        if (!IsWhiteSpace(c)) return false;
        i += len;
    }
    return true;
}

std::vector<fs::directory_entry> SortedEntries(const std::string& dir) {
    std::vector<fs::directory_entry> out;
    for (const auto& e : fs::directory_iterator(dir)) out.push_back(e);
    std::sort(out.begin(), out.end(),
              [](const auto& a, const auto& b) { return a.path().filename() < b.path().filename(); });
    return out;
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

namespace core_detail {

std::string_view StripUtf8Bom(std::string_view text) {
    if (text.substr(0, 3) == QuilIO::kUtf8Bom) text.remove_prefix(3);
    return text;
}

std::optional<std::string> ReadWholeFile(const std::string& path) {
    if (!IsRegularFile(path)) return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot open file for reading: " + path);
    std::ostringstream ss;
    ss << in.rdbuf();
    if (in.bad()) throw std::runtime_error("cannot read file: " + path);
    return std::move(ss).str();
}

void ReplaceFileContent(const std::string& path, std::string_view bytes) {
    if (path.empty()) throw std::runtime_error("empty file path");
    EnsureFolderOf(path);
    static std::atomic<unsigned> serial{0};
    const std::string temp = path + ".~" + std::to_string(getpid()) + "_" + std::to_string(serial++);
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (out) out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        out.close();
        if (!out) {
            std::error_code ec;
            fs::remove(temp, ec);
            throw std::runtime_error("cannot write file: " + path);
        }
    }
    std::error_code ec;
    fs::rename(temp, path, ec);
    if (ec) {
        std::error_code ignored;
        fs::remove(temp, ignored);
        throw fs::filesystem_error("cannot replace file", path, ec);
    }
}

}  // namespace core_detail

std::string QuilIO::getUniPathFormat(std::string path) { return Slashes(std::move(path)); }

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
    if (!fs::exists(desdir)) fs::create_directories(desdir);
    for (const auto& entry : SortedEntries(srcdir)) {
        const std::string entryPath = entry.path().string();
        const std::string name = entryPath.substr(entryPath.find_last_of("/\\") + 1);
        const std::string srcPath = Slashes(entryPath);
        const std::string targetPath = Slashes(desdir + "/" + name);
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
        if (IsRegularFile(targetPath)) fs::remove(targetPath);
        fs::copy_file(srcPath, targetPath, fs::copy_options::overwrite_existing);
    } else {
        fs::copy_file(srcPath, targetPath);  // throws when the target exists
    }
}

std::optional<std::string> QuilIO::ReadBytesFormFile(const std::string& path) { return core_detail::ReadWholeFile(path); }

bool QuilIO::SaveBytesToFile(const std::string& path, std::string_view data) {
    if (data.empty()) {
        GameLog::LogWarning("QuilIO.SaveBytesToFile Error :: 保存数据失败,数据不能为空!");
        return false;
    }
    core_detail::ReplaceFileContent(path, data);
    return true;
}

std::optional<std::string> QuilIO::ReadStringFormFile(const std::string& path) {
    auto bytes = core_detail::ReadWholeFile(path);
    if (!bytes) {
        GameLog::LogWarning("QuilIO.ReadStringFormFile Error :: 读取数据失败, 没有找到该文件 : " + path);
        return std::nullopt;
    }
    return std::string(core_detail::StripUtf8Bom(*bytes));
}

bool QuilIO::SaveStringToFile(const std::string& path, std::string_view fileStr) {
    if (IsBlank(fileStr)) return false;
    std::string bytes(kUtf8Bom);
    bytes += fileStr;
    core_detail::ReplaceFileContent(path, bytes);
    return true;
}

bool QuilIO::CreateEmptyTxtFile(const std::string& path) {
    core_detail::ReplaceFileContent(path, std::string(kUtf8Bom) + "\r\n");
    return true;
}

std::optional<std::string> QuilIO::ReadAllBytes(const std::string& path) {
    if (path.empty()) return std::nullopt;
    return core_detail::ReadWholeFile(path);
}

void QuilIO::CheckFileAndCreateDirWhenNeeded(const std::string& filePath, bool needDelFile) {
    if (filePath.empty()) return;
    if (needDelFile) DelFile(filePath);
    auto folder = fs::path(filePath).parent_path();
    if (!folder.empty() && !fs::exists(folder)) fs::create_directories(folder);
}

bool QuilIO::DelFile(const std::string& path) {
    if (!IsRegularFile(path)) return false;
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
    auto entries = SortedEntries(path);
    for (const auto& e : entries)
        if (!e.is_directory()) fs::remove(e.path());
    for (const auto& e : entries)
        if (e.is_directory()) fs::remove_all(e.path());
}

void QuilIO::ClearDir(const std::string& path) { ClearDirectory(path); }

std::string QuilIO::GetName(const std::string& filePath, bool NeedSuffix) {
    const std::string p = Slashes(filePath);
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
    for (const auto& e : SortedEntries(path)) {
        if (e.is_directory()) continue;
        const std::string file = e.path().string();
        auto t = CreationTime(file);
        if (!oldest || t < oldestTime) oldest = file, oldestTime = t;
    }
    if (oldest) fs::remove(*oldest);
}
