// UTF-8 text and byte files, folder copy, clear and delete. Text written here starts with the UTF-8
// byte-order mark; text read here accepts one. Bytes travel as std::string.
// Operating-system failures not reported below (a missing permission, a path whose folder part is a
// file) reach the caller as exceptions (std::filesystem::filesystem_error or std::runtime_error).
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "services/file_system.h"

class QuilIO {
public:
    // (source path, target path) -> whether to copy this file.
    using CopyCondition = std::function<bool(const std::string& srcPath, const std::string& targetPath)>;

    static constexpr std::string_view encoding = "utf-8";
    static constexpr std::string_view kUtf8Bom = services::files::kUtf8Bom;

    static std::string getUniPathFormat(std::string path);

    // Copies a folder tree, overwriting; `excludeList` names source file paths ("/"-separated) to
    // skip, `copyCondition` may veto single files. Folders are always recreated.
    static void CopyDirectory(const std::string& srcdir, const std::string& desdir);
    static void CopyDirectory(const std::string& srcdir, const std::string& desdir,
                              const std::vector<std::string>& excludeList);
    static void CopyDirectory(const std::string& srcdir, const std::string& desdir,
                              const std::vector<std::string>& excludeList, const CopyCondition& copyCondition);

    static std::optional<std::string> ReadBytesFormFile(const std::string& path);
    // False (with a warning) for empty data.
    static bool SaveBytesToFile(const std::string& path, std::string_view data);
    // None (with a warning) for a missing file.
    static std::optional<std::string> ReadStringFormFile(const std::string& path);
    // False for an empty or blank text; nothing is written then.
    static bool SaveStringToFile(const std::string& path, std::string_view fileStr);
    // The text "\r\n" with the byte-order mark.
    static bool CreateEmptyTxtFile(const std::string& path);
    static std::optional<std::string> ReadAllBytes(const std::string& path);

    static void CheckFileAndCreateDirWhenNeeded(const std::string& filePath, bool needDelFile);
    static bool DelFile(const std::string& path);
    static void CreateDirectory(const std::string& path);
    // Deletes the folder's content and keeps the folder; a missing folder is created.
    static void ClearDirectory(const std::string& path);
    static void ClearDir(const std::string& path);
    // The file name of a path, with or without its suffix. Without the suffix, a path without any
    // "/" throws std::runtime_error("can not find .!!!") (callers guard).
    static std::string GetName(const std::string& filePath, bool NeedSuffix);
    // Without `all` a folder that is not empty cannot be deleted (throws).
    static bool DelDirectory(const std::string& path, bool all);
    // Deletes the file directly in the folder that was created first.
    static void DelOldestFile(const std::string& path);

private:
    static void m_CopyDirectory(const std::string& srcdir, const std::string& desdir,
                                const std::vector<std::string>* excludeList, const CopyCondition* copyCondition);
    static void m_copyFile(const std::string& srcPath, const std::string& targetPath, bool overwrite);
};
