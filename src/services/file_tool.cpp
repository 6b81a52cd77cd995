/*
 * Works on folder trees, file names and text encodings, and registers these operations for
 * scripts. Script calls that touch the disk pass ScriptMayUse first; the class's own methods do
 * not repeat that test. Tree operations start from List, which takes a sorted snapshot of one
 * folder and leaves out links that lead outside the permitted folders. Encoding conversion detects
 * the source encoding, decodes to UTF-8, encodes for the target and then replaces the file. No
 * state is kept between calls.
 */
#include "services/file_tool.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <system_error>

#include "services/file_system.h"
#include "services/path_utils.h"
#include "services/quil_io.h"
#include "engine/log.h"
#include "engine/type_registry.h"
#include "engine/utf8.h"

namespace fs = std::filesystem;
namespace files = services::files;

namespace {

// Fills in the class name, so the registrations below give just the member and the path.
bool ScriptMayUse(const char* member, const std::string& path) { return PathUtils::ScriptMayUse("FileTool", member, path); }

}  // namespace

ENGINE_REGISTER_ENUM(TextEncoding, "TextEncoding") {
    type.Value("UTF8", TextEncoding::UTF8)
        .Value("UTF16LE", TextEncoding::UTF16LE)
        .Value("UTF16BE", TextEncoding::UTF16BE)
        .Value("Default", TextEncoding::Default);
}

ENGINE_REGISTER_TYPE(FileTool, "FileTool") {
    using S = const std::string&;
    using Names = std::optional<std::vector<std::string>>;
    // Members that work purely on the strings or bytes they are given are registered directly.
    // Those that reach the file system are wrapped in a lambda that tests the path first, and a
    // new member of that kind needs the same wrapper.
    type.NoConstructor()
        .StaticMethod("CreatFilePath", +[](S p) { if (ScriptMayUse("CreatFilePath", p)) FileTool::CreatFilePath(p); })
        .StaticMethod("CreatPath", +[](S p) { if (ScriptMayUse("CreatPath", p)) FileTool::CreatPath(p); })
        .StaticMethod("DeleteDirectory", +[](S p) { if (ScriptMayUse("DeleteDirectory", p)) FileTool::DeleteDirectory(p); })
        .StaticMethod("SafeDeleteDirectory",
                      +[](S p) { if (ScriptMayUse("SafeDeleteDirectory", p)) FileTool::SafeDeleteDirectory(p); })
        .StaticMethod("CopyDirectory", +[](S from, S to) {
            // Both ends are tested, since the source is read and the destination is written.
            if (ScriptMayUse("CopyDirectory", from) && ScriptMayUse("CopyDirectory", to)) FileTool::CopyDirectory(from, to);
        })
        .StaticMethod("SafeCopyDirectory", +[](S from, S to) {
            if (ScriptMayUse("SafeCopyDirectory", from) && ScriptMayUse("SafeCopyDirectory", to))
                FileTool::SafeCopyDirectory(from, to);
        })
        .StaticMethod("RemoveExpandName", &FileTool::RemoveExpandName)
        .StaticMethod("GetExpandName", &FileTool::GetExpandName)
        .StaticMethod("GetFileNameByPath", &FileTool::GetFileNameByPath)
        .StaticMethod("GetFileNameBySring", &FileTool::GetFileNameBySring)
        .StaticMethod("GetUpperPath", &FileTool::GetUpperPath)
        .StaticMethod("ChangeFileName", +[](S p, S newName) {
            if (ScriptMayUse("ChangeFileName", p) && ScriptMayUse("ChangeFileName", newName))
                FileTool::ChangeFileName(p, newName);
        })
        .StaticMethod("ConvertFileEncoding", +[](S source, S dest, TextEncoding target) {
            // An empty dest means the source is rewritten in place, and that path has just been
            // tested.
            if (ScriptMayUse("ConvertFileEncoding", source) &&
                (dest.empty() || ScriptMayUse("ConvertFileEncoding", dest)))
                FileTool::ConvertFileEncoding(source, dest, target);
        })
        .StaticMethod("GetEncodingType", +[](S p) -> std::optional<TextEncoding> {
            if (!ScriptMayUse("GetEncodingType", p)) return std::nullopt;
            return FileTool::GetEncodingType(p);
        })
        .StaticMethod("IsUTF8Bytes", &FileTool::IsUTF8Bytes)
        .StaticMethod("RecursionFileExecute", +[](S p, S expandName, const services::FileExecuteHandle& handle) {
            // The starting folder is tested here; links met further down are filtered by List.
            if (ScriptMayUse("RecursionFileExecute", p)) FileTool::RecursionFileExecute(p, expandName, handle);
        })
        .StaticMethod("GetAllFileNamesByPath", +[](S p, const Names& expandNames) {
            if (!ScriptMayUse("GetAllFileNamesByPath", p)) return std::vector<std::string>();
            // An absent list and an empty one differ: without a list every name passes, while an
            // empty list keeps just the names without a ".".
            return expandNames ? FileTool::GetAllFileNamesByPath(p, *expandNames) : FileTool::GetAllFileNamesByPath(p);
        })
        .StaticMethod("GetAllFileNamesByPath", +[](S p) {
            if (!ScriptMayUse("GetAllFileNamesByPath", p)) return std::vector<std::string>();
            return FileTool::GetAllFileNamesByPath(p);
        })
        .StaticMethod("ExpandFilter", +[](S name, const Names& expandNames) {
            return expandNames ? FileTool::ExpandFilter(name, *expandNames) : FileTool::ExpandFilter(name);
        })
        .StaticMethod("ExpandFilter", +[](S name) { return FileTool::ExpandFilter(name); });
}

namespace {

// Full paths of one folder's direct entries, split by kind. A link counts as what it points to.
struct Listing {
    std::vector<std::string> files, folders;
};

std::string Join(const std::string& dir, const std::string& name) {
    // Avoids a doubled slash: "a" and "a/" both give "a/x" for the name "x". An empty dir gives
    // the bare name.
    if (dir.empty() || dir.back() == '/') return dir + name;
    return dir + "/" + name;
}

// Names in sorted order so walks do not depend on the file system's order; a missing folder lists
// nothing.
Listing List(const std::string& dir) {
    Listing out;
    std::error_code ec;
    // The error-code overload turns a failed lookup into "not a folder", so the result is an empty
    // listing. A folder that exists but cannot be listed still throws from SortedEntries.
    if (dir.empty() || !fs::is_directory(dir, ec)) return out;
    for (const auto& e : files::SortedEntries(dir)) {
        std::error_code kind;
        // What a link points to is listed only when it lies inside the folders scripts may read.
        if (e.is_symlink(kind) &&
            !PathUtils::IsWithinSpecialPath(e.path().string(), {SpecialPathType::Persistent, SpecialPathType::StreamingAssets})) {
            engine::Debug::LogWarning("FileTool: " + e.path().string() + " links outside the persistent and streaming folders; skipped");
            continue;
        }
        (e.is_directory(kind) ? out.folders : out.files).push_back(Join(dir, e.path().filename().string()));
    }
    return out;
}

bool EndsWith(std::string_view s, std::string_view end) {
    return s.size() >= end.size() && s.substr(s.size() - end.size()) == end;
}

// Builds UTF-8 from UTF-16 bytes, joining surrogate pairs. Malformed input does not stop it: a
// lone surrogate or an odd last byte becomes the replacement character.
std::string Utf16ToUtf8(std::string_view bytes, bool bigEndian) {
    std::string out;
    // Reads bytes i and i + 1, so callers must check that i + 1 is inside the data. The bytes 41
    // 00 give 0x0041 in little-endian order and 0x4100 in big-endian order.
    auto unit = [&](size_t i) -> char32_t {
        auto a = static_cast<unsigned char>(bytes[i]), b = static_cast<unsigned char>(bytes[i + 1]);
        return bigEndian ? (a << 8 | b) : (b << 8 | a);
    };
    size_t i = 0;
    while (i + 1 < bytes.size()) {
        char32_t u = unit(i);
        i += 2;
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < bytes.size()) {
            char32_t low = unit(i);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                // Each half carries ten bits above a base of 0x10000. For D83D DE00 that is
                // 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. The low half is consumed only here; a
                // unit that does not complete the pair is read again by the next round as a
                // character of its own.
                engine::utf8::Append(out, 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00));
                i += 2;
                continue;
            }
        }
        engine::utf8::Append(out, u >= 0xD800 && u <= 0xDFFF ? engine::utf8::kReplacement : u);
    }
    if (i < bytes.size()) engine::utf8::Append(out, engine::utf8::kReplacement);  // an odd last byte
    return out;
}

void AppendUnit(std::string& out, char32_t u, bool bigEndian) {
    char hi = static_cast<char>((u >> 8) & 0xFF), lo = static_cast<char>(u & 0xFF);
    if (bigEndian)
        out += hi, out += lo;
    else
        out += lo, out += hi;
}

std::string Utf8ToUtf16(std::string_view utf8, bool bigEndian) {
    std::string out;
    for (char32_t c : engine::utf8::ToCodePoints(utf8)) {
        if (c >= 0x10000) {
            // The reverse of the pairing in Utf16ToUtf8: 0x1F600 becomes 0xF600, whose upper bits
            // 0x3D give D83D and whose lower ten bits 0x200 give DE00.
            c -= 0x10000;
            AppendUnit(out, 0xD800 + (c >> 10), bigEndian);
            AppendUnit(out, 0xDC00 + (c & 0x3FF), bigEndian);
        } else {
            AppendUnit(out, c, bigEndian);
        }
    }
    return out;
}

}  // namespace

// For "a/b/c.txt" this creates "a/b". A bare file name has an empty folder part, which CreatPath
// ignores.
void FileTool::CreatFilePath(const std::string& path) { CreatPath(fs::path(path).parent_path().string()); }

void FileTool::CreatPath(const std::string& path) {
    if (!path.empty() && !fs::exists(path)) fs::create_directories(path);
}

void FileTool::DeleteDirectory(const std::string& path) {
    // The listing is complete before the first deletion, so removing entries does not disturb a
    // running directory iterator. Subfolders go before files, and the first failure throws and
    // leaves the remaining entries in place.
    Listing l = List(path);
    for (auto& d : l.folders) fs::remove_all(d);
    for (auto& f : l.files) fs::remove(f);
}

void FileTool::SafeDeleteDirectory(const std::string& path) {
    Listing l;
    try {
        l = List(path);
    } catch (...) {
        return;
    }
    for (auto& d : l.folders) {
        try {
            // The subfolder has to be emptied first, because fs::remove deletes a folder only when
            // it is empty. If something inside could not be deleted, this removal fails too and
            // the subfolder stays, while the loop goes on with the next one.
            SafeDeleteDirectory(d);
            fs::remove(d);
        } catch (...) {
        }
    }
    for (auto& f : l.files) {
        try {
            fs::remove(f);
        } catch (...) {
        }
    }
}

void FileTool::CopyDirectory(const std::string& sourcePath, const std::string& destinationPath) {
    // This test must come before the destination is created: otherwise the new folder would show
    // up in the listing of the source and be copied into itself.
    if (files::CopiesIntoItself(sourcePath, destinationPath))
        throw std::invalid_argument("FileTool.CopyDirectory: " + destinationPath + " lies inside " + sourcePath);
    fs::create_directories(destinationPath);
    Listing l = List(sourcePath);
    for (auto& d : l.folders) {
        std::string target = Join(destinationPath, fs::path(d).filename().string());
        fs::create_directories(target);
        CopyDirectory(d, target);
    }
    // Without copy options copy_file throws when the target exists. That ends the whole copy, and
    // what was copied up to then stays.
    for (auto& f : l.files) fs::copy_file(f, Join(destinationPath, fs::path(f).filename().string()));
}

void FileTool::SafeCopyDirectory(const std::string& sourcePath, const std::string& destinationPath) {
    // Nesting is logged and not thrown, in keeping with the other failures here, which are
    // swallowed.
    if (files::CopiesIntoItself(sourcePath, destinationPath)) {
        engine::Debug::LogError("FileTool.SafeCopyDirectory: " + destinationPath + " lies inside " + sourcePath);
        return;
    }
    Listing l;
    try {
        fs::create_directories(destinationPath);
        l = List(sourcePath);
    } catch (...) {
        return;
    }
    for (auto& d : l.folders) {
        try {
            std::string target = Join(destinationPath, fs::path(d).filename().string());
            fs::create_directories(target);
            SafeCopyDirectory(d, target);
        } catch (...) {
        }
    }
    for (auto& f : l.files) {
        try {
            // A file already present in the destination makes copy_file throw, so the old file is
            // kept and the copy moves on.
            fs::copy_file(f, Join(destinationPath, fs::path(f).filename().string()));
        } catch (...) {
        }
    }
}

namespace {
// Position of the extension's ".", or npos (a "." before the last "/" or at the very end is none).
size_t ExtensionDot(const std::string& name) {
    auto dot = name.rfind('.');
    if (dot == std::string::npos) return dot;
    auto slash = name.rfind('/');
    // The "." belongs to a folder name, as in "v1.2/readme", so the file itself has no extension.
    if (slash != std::string::npos && dot < slash) return std::string::npos;
    return dot;
}
}  // namespace

std::string FileTool::RemoveExpandName(const std::string& name) {
    auto dot = ExtensionDot(name);
    // Cuts at the last "." only: "a/b.tar.gz" becomes "a/b.tar".
    return dot == std::string::npos ? name : name.substr(0, dot);
}

std::string FileTool::GetExpandName(const std::string& name) {
    auto dot = ExtensionDot(name);
    // A name that ends in "." has nothing after it and gives an empty extension.
    if (dot == std::string::npos || dot + 1 == name.size()) return {};
    return name.substr(dot);
}

std::string FileTool::GetFileNameByPath(const std::string& path) { return fs::path(path).filename().string(); }

std::string FileTool::GetFileNameBySring(const std::string& path) {
    auto slash = path.rfind('/');
    // Cuts after the last "/": "a/b/c.txt" gives "c.txt" and "a/b/" gives an empty string.
    // Backslashes are not treated as separators.
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string FileTool::GetUpperPath(const std::string& path) {
    auto slash = path.rfind('/');
    // "a/b/c.txt" gives "a/b", while "a/b/" loses just its slash. Both "x" and "/x" give an empty
    // string.
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// newName is a whole path. A bare name is resolved against the working directory, not against the
// folder of the old file. Nothing happens when path is not a regular file.
void FileTool::ChangeFileName(const std::string& path, const std::string& newName) {
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) return;
    // rename would silently replace an existing target on POSIX systems, hence the test. A target
    // that is the same file is let through, such as a change of letter case on a case-insensitive
    // file system.
    if (fs::exists(newName, ec) && !fs::equivalent(path, newName, ec))
        throw fs::filesystem_error("target exists", path, newName, std::make_error_code(std::errc::file_exists));
    fs::rename(path, newName, ec);
    // A rename cannot cross file systems, so the file is copied and the source removed afterwards.
    // If the copy throws, the source is still there.
    if (ec == std::errc::cross_device_link) {
        fs::copy_file(path, newName);
        fs::remove(path);
    } else if (ec) {
        throw fs::filesystem_error("cannot move file", path, newName, ec);
    }
}

std::string FileTool::DecodeText(std::string_view bytes, TextEncoding encoding) {
    // A byte-order mark decides over the given encoding.
    if (bytes.substr(0, 3) == QuilIO::kUtf8Bom) {
        bytes.remove_prefix(3);
        encoding = TextEncoding::UTF8;
    } else if (bytes.substr(0, 2) == "\xFF\xFE") {
        bytes.remove_prefix(2);
        encoding = TextEncoding::UTF16LE;
    } else if (bytes.substr(0, 2) == "\xFE\xFF") {
        bytes.remove_prefix(2);
        encoding = TextEncoding::UTF16BE;
    }
    switch (encoding) {
        case TextEncoding::UTF16LE: return Utf16ToUtf8(bytes, false);
        case TextEncoding::UTF16BE: return Utf16ToUtf8(bytes, true);
        default: break;
    }
    std::string out;
    // Default and UTF8 both end here. The text passes through code points and is encoded afresh,
    // without the byte-order mark removed above.
    for (char32_t c : engine::utf8::ToCodePoints(bytes)) engine::utf8::Append(out, c);
    return out;
}

std::string FileTool::EncodeText(std::string_view utf8, TextEncoding encoding) {
    switch (encoding) {
        case TextEncoding::UTF8: return std::string(QuilIO::kUtf8Bom) + std::string(utf8);
        // The mark written here is the one DecodeText looks for, so encoded text is read back in
        // the right byte order whatever encoding is passed along.
        case TextEncoding::UTF16LE: return "\xFF\xFE" + Utf8ToUtf16(utf8, false);
        case TextEncoding::UTF16BE: return "\xFE\xFF" + Utf8ToUtf16(utf8, true);
        case TextEncoding::Default: break;
    }
    return std::string(utf8);
}

void FileTool::ConvertFileEncoding(const std::string& sourceFile, const std::string& destFile,
                                   TextEncoding targetEncoding) {
    // The detected encoding matters only for text without a byte-order mark, because DecodeText
    // lets a mark win.
    TextEncoding from = GetEncodingType(sourceFile);
    auto bytes = files::ReadWholeFile(sourceFile);
    if (!bytes) throw std::runtime_error("cannot read file: " + sourceFile);
    std::string text = DecodeText(*bytes, from);
    // The source is fully in memory and the new text is built before writing starts, so source and
    // destination may be the same file.
    files::ReplaceFileContent(destFile.empty() ? sourceFile : destFile, EncodeText(text, targetEncoding));
}

TextEncoding FileTool::GetEncodingType(const std::string& FILE_NAME) {
    std::ifstream in(FILE_NAME, std::ios::binary);
    if (!in) throw std::runtime_error("cannot open file: " + FILE_NAME);
    return GetEncodingType(in);
}

TextEncoding FileTool::GetEncodingType(std::istream& fs) {
    // Reads from the stream's current position to its end, so the stream is used up afterwards.
    std::string data((std::istreambuf_iterator<char>(fs)), std::istreambuf_iterator<char>());
    // This test comes first and also settles empty data and plain ASCII, both reported as UTF8.
    // Data starting with FF or FE cannot pass it, so the UTF-16 marks still reach the checks
    // below.
    if (IsUTF8Bytes(data)) return TextEncoding::UTF8;
    if (data.size() >= 3) {
        auto b = [&](size_t i) { return static_cast<unsigned char>(data[i]); };
        // The mark decides; the third byte only has to be there.
        if (b(0) == 0xFF && b(1) == 0xFE) return TextEncoding::UTF16LE;
        if (b(0) == 0xFE && b(1) == 0xFF) return TextEncoding::UTF16BE;
        if (b(0) == 0xEF && b(1) == 0xBB && b(2) == 0xBF) return TextEncoding::UTF8;
    }
    return TextEncoding::Default;
}

bool FileTool::IsUTF8Bytes(std::string_view data) {
    // Otherwise the number of bytes left in the open sequence, plus one.
    int charByteCounter = 1;  // 1: no sequence open
    for (char ch : data) {
        auto curByte = static_cast<unsigned char>(ch);
        if (charByteCounter == 1) {
            // The loop counts the leading one bits of the first byte. 0xE4 (1110 0100) has three,
            // so the counter becomes 3 and two continuation bytes must follow. 0x80 has one, which
            // leaves the counter at 1 and is refused as a continuation byte without a start.
            // Lengths of two to six bytes are accepted.
            if (curByte >= 0x80) {
                while (((curByte = static_cast<unsigned char>(curByte << 1)) & 0x80) != 0) ++charByteCounter;
                if (charByteCounter == 1 || charByteCounter > 6) return false;
            }
        } else {
            // Continuation bytes have the form 10xxxxxx.
            if ((curByte & 0xC0) != 0x80) return false;
            --charByteCounter;
        }
    }
    return charByteCounter == 1;  // a sequence cut off by the end is not UTF-8
}

void FileTool::RecursionFileExecute(const std::string& path, const std::string& expandName,
                                    const services::FileExecuteHandle& handle) {
    if (!handle) return;
    // This folder is listed before the first call, so files that handle adds to it are not
    // visited. Subfolders are listed later, when the walk reaches them.
    Listing l = List(path);
    for (auto& file : l.files) {
        // expandName is given without its ".": "txt" matches "a/b.txt". The comparison is
        // case-sensitive.
        if (!expandName.empty() && !EndsWith(file, "." + expandName)) continue;
        try {
            handle(file);
        } catch (const std::exception& e) {
            engine::Debug::LogError("RecursionFileExecute Error :" + file + " Exception:" + engine::ExceptionText(e));
        } catch (...) {
            engine::Debug::LogError("RecursionFileExecute Error :" + file + " Exception:" +
                                    engine::ExceptionText(std::current_exception()));
        }
    }
    for (auto& d : l.folders) RecursionFileExecute(d, expandName, handle);
}

std::vector<std::string> FileTool::GetAllFileNamesByPath(const std::string& path) {
    std::vector<std::string> out;
    RecursionFind(path, nullptr, out);
    return out;
}

std::vector<std::string> FileTool::GetAllFileNamesByPath(const std::string& path,
                                                         const std::vector<std::string>& expandNames) {
    std::vector<std::string> out;
    RecursionFind(path, &expandNames, out);
    return out;
}

// A null expandNames means no list was given, which is not the same as an empty list. Matches are
// appended to the one vector shared by the whole recursion.
void FileTool::RecursionFind(const std::string& path, const std::vector<std::string>* expandNames,
                             std::vector<std::string>& out) {
    Listing l = List(path);
    for (auto& f : l.files) {
        // Judged by the file's own name, so a "." in a folder name does not matter.
        const std::string name = fs::path(f).filename().string();
        if (expandNames ? ExpandFilter(name, *expandNames) : ExpandFilter(name)) out.push_back(f);
    }
    for (auto& d : l.folders) RecursionFind(d, expandNames, out);
}

bool FileTool::ExpandFilter(const std::string& name) { return true; }

bool FileTool::ExpandFilter(const std::string& name, const std::vector<std::string>& expandNames) {
    if (expandNames.empty()) return name.find('.') == std::string::npos;
    // Only the end of the name counts, so "a.tar.gz" passes for "gz" and also for "tar.gz".
    return std::any_of(expandNames.begin(), expandNames.end(),
                       [&](const std::string& e) { return EndsWith(name, "." + e); });
}
