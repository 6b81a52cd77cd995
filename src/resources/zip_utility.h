// ZIP jobs that Lua polls: extraction of an archive (a file or bytes) into a folder, and packing of a
// file or a folder into an archive (deflate level 6, optional traditional PKWARE password). Copying
// runs on a worker thread per job; the request's counters are atomic so the main thread can read them
// while it runs.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

struct zip;
struct zip_source;

namespace resources::detail {

// A text shared between a worker and the main thread.
class AtomicText {
public:
    std::string load() const {
        std::lock_guard lock(mutex_);
        return text_;
    }
    void store(std::string text) {
        std::lock_guard lock(mutex_);
        text_ = std::move(text);
    }
    bool empty() const {
        std::lock_guard lock(mutex_);
        return text_.empty();
    }

private:
    mutable std::mutex mutex_;
    std::string text_;
};

}  // namespace resources::detail

class ZipRequest {
public:
    std::atomic<bool> bZip{false};
    // Packing: files handled; extraction: entries written without error.
    std::atomic<std::int32_t> index{0};
    // Bytes read from source files (packing) or written to extracted files (extraction).
    std::atomic<std::int64_t> size{0};
    // Extraction: the length of the archive.
    std::atomic<std::int64_t> AllSize{0};
    // Packing: the number of files to pack.
    std::atomic<std::int32_t> AllCount{0};
    // The last error; empty for none.
    resources::detail::AtomicText _error;
    std::atomic<bool> isDone{false};

    // index / AllCount for packing, size / AllSize for extraction (may pass 1 before the end).
    float progress() const;
    std::string error() const { return _error.load(); }
    // Also writes the text to the engine console as an error.
    void set_error(std::string text);
    bool isEnd() const { return isDone.load() || !_error.empty(); }
    bool isSuccess() const { return isDone.load() && _error.empty(); }
};

namespace resources {
// An archive being written; entries are compressed when it is finished.
class ZipWriter {
public:
    ZipWriter(zip* archive, std::string password) : archive_(archive), password_(std::move(password)) {}
    ~ZipWriter();
    ZipWriter(const ZipWriter&) = delete;
    ZipWriter& operator=(const ZipWriter&) = delete;

    zip* archive() const { return archive_; }
    const std::string& password() const { return password_; }
    // Writes the archive and closes it; the error text, or empty on success.
    std::string Finish();

private:
    zip* archive_;
    std::string password_;
};
}  // namespace resources

class ZipUtility {
public:
    ZipUtility() = delete;

    static constexpr int kCopyBufferSize = 1024;
    static constexpr int kCompressionLevel = 6;
    // The setting that caps the bytes one extraction may write, and its default (1 GiB).
    static constexpr const char* kMaxExtractedBytesSetting = "ZipUtility.maxExtractedBytes";
    static constexpr std::int64_t kDefaultMaxExtractedBytes = std::int64_t{1} << 30;
    // Free space is checked again after this many bytes, and must stay above it.
    static constexpr std::int64_t kSpaceCheckInterval = std::int64_t{1} << 20;

    // Output folders must lie under the persistent folder, archive files under the persistent or the
    // streaming folder. An extraction stops with an error before it writes past the size limit or
    // fills the disk.
    static std::shared_ptr<ZipRequest> UnzipFileAsync(const std::string& filePathName, const std::string& outputPath,
                                                      const std::string& password);
    static std::shared_ptr<ZipRequest> UnzipFileAsync(std::vector<std::uint8_t> bytes, const std::string& outputPath,
                                                      const std::string& password);
    // Extracts from an open archive source (owned from here on) on a worker thread.
    static void UnzipFileAsync(zip_source* stream, const std::string& outputPath, const std::string& password,
                               const std::shared_ptr<ZipRequest>& request);

    // The source and the archive must both lie in the persistent or the streaming folder.
    static std::shared_ptr<ZipRequest> ZipAsync(const std::string& path, const std::string& outputFile,
                                                const std::string& password);
    // Packs every file below `folder` on a worker thread; the writer is finished there.
    static void ZipDirectory(const std::string& folder, std::unique_ptr<resources::ZipWriter> writer,
                             const std::shared_ptr<ZipRequest>& request);
    // Adds one file; its bytes are read when the writer is finished. The entry is named by the path
    // below `folderPart`, or by the file name when `folderPart` is empty.
    static void ZipFile(const std::string& filePath, const std::string& folderPart, resources::ZipWriter& writer,
                        const std::shared_ptr<ZipRequest>& request);
};
