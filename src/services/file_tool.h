// Folder creation, copy and deletion, file-name pieces, text-encoding detection and conversion, and
// recursive file walks. A folder that does not exist holds nothing: walking, copying or emptying it
// does nothing. Other operating-system failures reach the caller as exceptions unless a member says
// otherwise.
#pragma once

#include <istream>
#include <string_view>
#include <string>
#include <vector>

#include "services/delegate.h"

namespace services {
using FileExecuteHandle = Delegate<void(const std::string& filePath)>;
}  // namespace services

// The encodings the detector tells apart; Default is the platform's default text encoding (UTF-8
// without a byte-order mark on this host).
enum class TextEncoding { UTF8, UTF16LE, UTF16BE, Default };

class FileTool {
public:
    // Creates the folder part of `path`.
    static void CreatFilePath(const std::string& path);
    static void CreatPath(const std::string& path);
    // Deletes the folder's content; the folder stays.
    static void DeleteDirectory(const std::string& path);
    // As DeleteDirectory, ignoring each step's failure.
    static void SafeDeleteDirectory(const std::string& path);
    // Fails on a file that already exists in the destination.
    static void CopyDirectory(const std::string& sourcePath, const std::string& destinationPath);
    // As CopyDirectory, ignoring each entry's failure.
    static void SafeCopyDirectory(const std::string& sourcePath, const std::string& destinationPath);

    static std::string RemoveExpandName(const std::string& name);
    // With its "."; empty when there is none.
    static std::string GetExpandName(const std::string& name);
    static std::string GetFileNameByPath(const std::string& path);
    static std::string GetFileNameBySring(const std::string& path);
    static std::string GetUpperPath(const std::string& path);
    // Moves an existing file to `newName`; refuses (throws) to replace another file.
    static void ChangeFileName(const std::string& path, const std::string& newName);

    // Rewrites the text of `sourceFile` in `targetEncoding` (with that encoding's byte-order mark,
    // none for Default) into `destFile`, or into the source itself when `destFile` is empty.
    static void ConvertFileEncoding(const std::string& sourceFile, const std::string& destFile,
                                    TextEncoding targetEncoding);
    static TextEncoding GetEncodingType(const std::string& FILE_NAME);
    static TextEncoding GetEncodingType(std::istream& fs);
    // False for a malformed sequence, including one left open at the end of the data.
    static bool IsUTF8Bytes(std::string_view data);

    // Calls `handle` with every file of the tree, this folder's files before the subfolders'; with
    // `expandName` only files ending in "." + expandName. A failing file is logged and skipped.
    static void RecursionFileExecute(const std::string& path, const std::string& expandName,
                                     const services::FileExecuteHandle& handle);
    // The file paths of the tree that pass ExpandFilter, this folder's files first.
    static std::vector<std::string> GetAllFileNamesByPath(const std::string& path);
    static std::vector<std::string> GetAllFileNamesByPath(const std::string& path,
                                                          const std::vector<std::string>& expandNames);
    // Without a list every name passes; with an empty list only names without any "."; otherwise
    // names ending in "." + one of the list.
    static bool ExpandFilter(const std::string& name);
    static bool ExpandFilter(const std::string& name, const std::vector<std::string>& expandNames);

    // Text conversions between this host's UTF-8 strings and the detected encodings.
    static std::string DecodeText(std::string_view bytes, TextEncoding encoding);
    static std::string EncodeText(std::string_view utf8, TextEncoding encoding);

private:
    static void RecursionFind(const std::string& path, const std::vector<std::string>* expandNames,
                              std::vector<std::string>& out);
};
