/*
 * Unpacks archives into the persistent folder and packs files or folders into new ones, each job
 * reporting through a shared ZipRequest that the caller polls. An extraction checks its paths on
 * the calling thread, wraps the file or bytes in a libzip source and hands that to a detached
 * thread, which writes the entries one by one within a size budget. Packing first registers a
 * source per file; the bytes are read later, when the writer is finished and libzip writes the
 * archive. A folder is finished on a detached thread, a single file before the call returns.
 */
#include "resources/zip_utility.h"

#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <system_error>
#include <thread>

#include "services/file_system.h"
#include "services/path_utils.h"
#include "engine/platform/application.h"
#include "engine/log.h"
#include "engine/type_registry.h"

namespace fs = std::filesystem;


// ---- ZipRequest ----

float ZipRequest::progress() const {
    // Packing is measured in files, so 3 of 12 gives 0.25, and extraction in bytes. A total still
    // at zero gives 0 instead of a division by zero.
    if (bZip.load()) {
        std::int32_t all = AllCount.load();
        return all > 0 ? static_cast<float>(index.load()) / static_cast<float>(all) : 0.0f;
    }
    std::int64_t all = AllSize.load();
    return all > 0 ? static_cast<float>(static_cast<double>(size.load()) / static_cast<double>(all)) : 0.0f;
}

void ZipRequest::set_error(std::string text) {
    // The text is logged before it is moved into the store. A later error replaces an earlier one,
    // so the request holds the last and the log has them all.
    engine::Debug::LogError(text);
    _error.store(std::move(text));
}

// ---- ZipWriter ----

resources::ZipWriter::~ZipWriter() {
    // A writer destroyed before Finish drops its archive without writing it.
    if (archive_) zip_discard(archive_);
}

std::string resources::ZipWriter::Finish() {
    if (!archive_) return "the archive is already finished";
    std::string error;
    // This is where libzip reads the added sources and writes the file, so most of the packing
    // time is spent here. A failed close leaves the archive open: its error text must be copied
    // first, then the archive discarded.
    if (zip_close(archive_) != 0) {
        error = zip_strerror(archive_);
        zip_discard(archive_);
    }
    // Both outcomes have released the archive by now; null keeps the destructor from releasing it
    // again and makes a second Finish return an error.
    archive_ = nullptr;
    return error;
}

namespace {

const char* kUnzipPrefix = "[ZipUtility.UnzipFile]: ";
const char* kZipFilePrefix = "[ZipUtility.ZipFile]: ";
const char* kZipDirectoryPrefix = "[ZipUtility.ZipDirectory]: ";

// Callers save errno before any cleanup, since a close or a string built in between may change it.
std::string ErrnoText(int err) { return std::generic_category().message(err); }

bool OutputInsidePersistent(const std::string& outputPath, ZipRequest& request) {
    if (PathUtils::IsWithinSpecialPath(outputPath, {SpecialPathType::Persistent})) return true;
    request.set_error(std::string(kUnzipPrefix) + "the output folder " + outputPath +
                      " is not inside the persistent folder; nothing is extracted");
    return false;
}

// Archives are read from, and packed into, the persistent and streaming folders only.
bool InsideAppFolders(const std::string& path) {
    return PathUtils::IsWithinSpecialPath(path, {SpecialPathType::Persistent, SpecialPathType::StreamingAssets});
}

// The most an extraction may write: a setting, 1 GiB by default.
std::int64_t ExtractionLimit() {
    engine::Json v = engine::Application::Setting(ZipUtility::kMaxExtractedBytesSetting);
    // An absent setting is null and falls back quietly; a value such as 0, -5 or 2.5 is logged
    // before the default is used.
    if (v.is_number_integer() && v.get<std::int64_t>() > 0) return v.get<std::int64_t>();
    if (!v.is_null()) engine::Debug::LogError(std::string(ZipUtility::kMaxExtractedBytesSetting) +
                                              " must be a positive whole number of bytes; the default is used");
    return ZipUtility::kDefaultMaxExtractedBytes;
}

// Free bytes where `folder` lies, or -1 when that cannot be told.
std::int64_t FreeSpace(const fs::path& folder) {
    std::error_code ec;
    fs::space_info info = fs::space(folder, ec);
    // The available figure counts what an unprivileged process may use, which can be less than the
    // free figure. Callers skip their check on -1, so an unreadable figure does not block
    // extraction.
    return ec ? -1 : static_cast<std::int64_t>(info.available);
}

// What stops an extraction as a whole; the text of the error, or empty.
struct Budget {
    // Applies to the whole job, because it is compared with the request's running size and not
    // with a single entry.
    std::int64_t limit = 0;
    fs::path folder;
    // Text here ends the job, unlike a write error, which costs one entry.
    std::string stop;
};

// Extracts one entry's bytes into `target` through a sibling temporary file, so a failed entry never
// leaves a half-written file behind. Returns false on an archive failure (which ends the job).
bool ExtractEntry(zip_t* za, zip_uint64_t i, const std::string& name, const fs::path& target, ZipRequest& request,
                  std::string& archiveError, Budget& budget) {
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(za, i, 0, &st) == 0 && (st.valid & ZIP_STAT_SIZE)) {
        // The clamp keeps a huge unsigned size from turning negative in the cast. Subtracting from
        // the limit avoids the overflow that adding the two sizes could cause: with a limit of
        // 1000 and 700 written, an entry declaring 300 passes and one declaring 301 stops the job.
        auto declared = static_cast<std::int64_t>(std::min<zip_uint64_t>(st.size, INT64_MAX));
        if (declared > budget.limit - request.size.load()) {
            budget.stop = "entry " + name + " would take the extracted size past the limit of " +
                          std::to_string(budget.limit) + " bytes";
            return false;
        }
        std::int64_t free = FreeSpace(budget.folder);
        // An entry that would use up exactly the free space is refused too.
        if (free >= 0 && declared >= free) {
            budget.stop = "entry " + name + " (" + std::to_string(declared) + " bytes) would fill the disk";
            return false;
        }
    }
    // Failing to open an entry, for example an encrypted one when no password was given, counts as
    // an archive failure and ends the job.
    zip_file_t* zf = zip_fopen_index(za, i, 0);
    if (!zf) {
        archiveError = std::string(zip_strerror(za)) + " (entry " + name + ")";
        return false;
    }
    std::error_code ec;
    fs::create_directories(target.parent_path(), ec);
    if (ec) {
        zip_fclose(zf);
        request.set_error(std::string(kUnzipPrefix) + "cannot create the folder of " + target.string() + ": " +
                          ec.message());
        // True although this entry is lost: the archive itself is readable, so the caller goes on
        // with the next one.
        return true;
    }
    // The temporary file sits beside its target, as "a/b.txt.unzip-part" for "a/b.txt", so the
    // final rename stays on one file system and replaces the target in one step.
    fs::path temp = target;
    temp += ".unzip-part";
    // Opening for writing empties a part file left by an interrupted run.
    FILE* out = std::fopen(temp.c_str(), "wb");
    if (!out) {
        int err = errno;
        zip_fclose(zf);
        request.set_error(std::string(kUnzipPrefix) + "cannot create " + target.string() + ": " + ErrnoText(err));
        return true;
    }
    char buffer[ZipUtility::kCopyBufferSize];
    std::string writeError;
    bool archiveOk = true;
    std::int64_t sinceSpaceCheck = 0;
    for (;;) {
        // Negative means damaged data or a failed check, zero the end of the entry. A checksum
        // mismatch shows up only at the end, which is one reason the target is not touched before
        // then.
        zip_int64_t n = zip_fread(zf, buffer, sizeof buffer);
        if (n < 0) {
            archiveError = std::string(zip_file_strerror(zf)) + " (entry " + name + ")";
            archiveOk = false;
            break;
        }
        if (n == 0) break;
        // Declared sizes can lie: the bytes actually written are what count.
        if (request.size.load() + n > budget.limit) {
            budget.stop = "entry " + name + " takes the extracted size past the limit of " +
                          std::to_string(budget.limit) + " bytes";
            break;
        }
        sinceSpaceCheck += n;
        // Asking for free space on each small block would be slow, so it is done once per
        // interval. The job stops when less than one interval is left, because the next look comes
        // only after about that much more has been written.
        if (sinceSpaceCheck >= ZipUtility::kSpaceCheckInterval) {
            sinceSpaceCheck = 0;
            std::int64_t free = FreeSpace(budget.folder);
            if (free >= 0 && free < ZipUtility::kSpaceCheckInterval) {
                budget.stop = "the disk is full while writing entry " + name;
                break;
            }
        }
        if (std::fwrite(buffer, 1, static_cast<size_t>(n), out) != static_cast<size_t>(n)) {
            int err = errno;
            // A full disk or quota would hit the following entries as well, so it ends the job;
            // other write errors give up this entry alone.
            if (err == ENOSPC || err == EDQUOT) {
                budget.stop = "the disk is full while writing entry " + name;
                break;
            }
            writeError = "cannot write " + target.string() + ": " + ErrnoText(err);
            break;
        }
        // Counted after a successful write. Bytes of an entry that is dropped later stay in the
        // sum and go on using up the limit.
        request.size += n;
    }
    // Checked before the normal close, so a stopped entry is not renamed into place. The part file
    // is closed, then removed.
    if (!budget.stop.empty()) {
        zip_fclose(zf);
        std::fclose(out);
        fs::remove(temp, ec);
        return false;
    }
    zip_fclose(zf);
    // Closing flushes the last buffered bytes, so a write failure may show only here. The close
    // stands first in the condition because it must run in any case; an earlier error text is
    // kept.
    if (std::fclose(out) != 0 && writeError.empty()) writeError = "cannot write " + target.string() + ": " + ErrnoText(errno);
    if (archiveOk && writeError.empty()) {
        // Rename replaces a file already at the target, and index goes up only once the entry is
        // in place.
        fs::rename(temp, target, ec);
        if (!ec) {
            ++request.index;
            return true;
        }
        writeError = "cannot replace " + target.string() + ": " + ec.message();
    }
    // Reached after a failed read, write or rename; in each case the part file is of no further
    // use.
    fs::remove(temp, ec);
    if (!writeError.empty()) request.set_error(kUnzipPrefix + writeError);
    // A failed read returns false and ends the job, while a failed write or rename returns true
    // and the next entry is tried.
    return archiveOk;
}

// Body of the detached extraction thread. It owns src, and takes the folder, password and request
// by value because the call that started it returns at once.
void RunExtraction(zip_source_t* src, fs::path outputFolder, std::string password, std::shared_ptr<ZipRequest> request,
                   std::int64_t limit) {
    zip_error_t openError;
    zip_error_init(&openError);
    // On success the archive takes over src and frees it when discarded; on failure src still
    // belongs to this function and is freed below.
    zip_t* za = zip_open_from_source(src, ZIP_RDONLY, &openError);
    if (!za) {
        request->set_error(std::string(kUnzipPrefix) + zip_error_strerror(&openError));
        zip_error_fini(&openError);
        zip_source_free(src);
        request->isDone = true;
        return;
    }
    zip_error_fini(&openError);
    // Serves as the password for encrypted entries; plain entries are read as usual.
    if (!password.empty()) zip_set_default_password(za, password.c_str());

    std::string archiveError;
    Budget budget{limit, outputFolder, {}};
    zip_int64_t count = zip_get_num_entries(za, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        const char* raw = zip_get_name(za, static_cast<zip_uint64_t>(i), 0);
        if (!raw) {
            archiveError = zip_strerror(za);
            break;
        }
        std::string name = raw;
        // Backslashes are turned first, so a folder entry written as "maps\" is recognised like
        // "maps/". Folders are made on demand by ExtractEntry.
        const std::string slashed = services::files::ForwardSlashes(name);
        // Folder entries and empty names carry no file.
        if (slashed.empty() || slashed.back() == '/') continue;

        zip_uint8_t opsys = 0;
        zip_uint32_t attributes = 0;
        // Unix archives keep the file mode in the upper 16 bits: 0xA1FF0000 shifted by 16 is
        // 0xA1FF, octal 120777, a symbolic link. Other systems use these bits differently, hence
        // the test of opsys first.
        if (zip_file_get_external_attributes(za, static_cast<zip_uint64_t>(i), 0, &opsys, &attributes) == 0 &&
            opsys == ZIP_OPSYS_UNIX && S_ISLNK(attributes >> 16)) {
            request->set_error(std::string(kUnzipPrefix) + "entry " + name + " is a symbolic link; not extracted");
            continue;
        }
        // An empty result means the name cannot be used below the output folder. Such an entry is
        // skipped and the rest still extracted, but the request keeps an error.
        std::string relative = PathUtils::SafeRelativePath(name);
        // A folder of the output that is a symbolic link must not carry an entry out either.
        if (relative.empty() || !PathUtils::IsWithinFolder(outputFolder.string(), (outputFolder / relative).string())) {
            request->set_error(std::string(kUnzipPrefix) + "entry " + name +
                               " would be written outside the output folder; not extracted");
            continue;
        }
        if (!ExtractEntry(za, static_cast<zip_uint64_t>(i), name, outputFolder / relative, *request, archiveError,
                          budget))
            break;
    }
    // The archive was opened read-only, so there is nothing to write back; discarding it also
    // releases the source.
    zip_discard(za);
    // The reason for ending early is stored after the loop, so it replaces errors of single
    // entries met on the way.
    if (!archiveError.empty()) request->set_error(kUnzipPrefix + archiveError);
    if (!budget.stop.empty()) request->set_error(kUnzipPrefix + budget.stop + "; extraction stopped");
    // Set last, so a caller that sees isDone also finds the final error and counters.
    request->isDone = true;
}

// A file read in 1024-byte pieces while the archive is written, counting into the request.
struct FileSource {
    std::string path;
    // Shared ownership keeps the request alive for as long as libzip holds the source.
    std::shared_ptr<ZipRequest> request;
    time_t mtime = 0;
    FILE* file = nullptr;
    // Bytes read in the current pass.
    std::int64_t position = 0;
    std::int64_t counted = 0;  // bytes already added to the request (a re-read adds nothing)
    // Set at the first end of file, so a second pass over the file does not raise index again.
    bool handled = false;
    // Keeps the last failure until libzip asks for it with ZIP_SOURCE_ERROR.
    zip_error_t error;
};

// libzip drives this while the archive is closed, so it runs on the thread that calls
// ZipWriter::Finish. A return of -1 tells libzip to fetch the stored error.
zip_int64_t FileSourceCallback(void* userdata, void* data, zip_uint64_t len, zip_source_cmd_t cmd) {
    auto* s = static_cast<FileSource*>(userdata);
    switch (cmd) {
        case ZIP_SOURCE_OPEN:
            // The file is opened when libzip reaches it, not when it is added, so a large folder
            // does not hold one descriptor per file.
            s->file = std::fopen(s->path.c_str(), "rb");
            if (!s->file) {
                int err = errno;
                s->request->set_error(std::string(kZipFilePrefix) + "cannot open " + s->path + ": " + ErrnoText(err));
                zip_error_set(&s->error, ZIP_ER_OPEN, err);
                return -1;
            }
            // A new pass starts from zero while counted is kept; after a full pass over 3000
            // bytes, reaching 1024 again adds nothing to the size.
            s->position = 0;
            return 0;
        case ZIP_SOURCE_READ: {
            // Returning less than len is allowed; libzip goes on asking until it gets 0.
            size_t want = static_cast<size_t>(std::min<zip_uint64_t>(len, ZipUtility::kCopyBufferSize));
            size_t n = std::fread(data, 1, want, s->file);
            // A short read is normal at the end of the file, so only ferror tells a failure from
            // the end.
            if (n < want && std::ferror(s->file)) {
                int err = errno;
                s->request->set_error(std::string(kZipFilePrefix) + "cannot read " + s->path + ": " + ErrnoText(err));
                zip_error_set(&s->error, ZIP_ER_READ, err);
                return -1;
            }
            s->position += static_cast<std::int64_t>(n);
            if (s->position > s->counted) {
                s->request->size += s->position - s->counted;
                s->counted = s->position;
            }
            if (n == 0 && !s->handled) {
                s->handled = true;
                ++s->request->index;
            }
            return static_cast<zip_int64_t>(n);
        }
        case ZIP_SOURCE_CLOSE:
            if (s->file) std::fclose(s->file);
            // Null, so that ZIP_SOURCE_FREE does not close the file a second time.
            s->file = nullptr;
            return 0;
        case ZIP_SOURCE_STAT: {
            if (len < sizeof(zip_stat_t)) return -1;
            auto* st = static_cast<zip_stat_t*>(data);
            zip_stat_init(st);
            st->mtime = s->mtime;
            st->valid |= ZIP_STAT_MTIME;
            struct stat info;
            // If the file cannot be examined, the size is left unmarked and libzip treats it as
            // unknown; the failure itself surfaces on open.
            if (::stat(s->path.c_str(), &info) == 0) {
                st->size = static_cast<zip_uint64_t>(info.st_size);
                st->valid |= ZIP_STAT_SIZE;
            }
            // libzip expects the number of bytes filled in, not 0, as the sign of success.
            return sizeof(zip_stat_t);
        }
        case ZIP_SOURCE_ERROR:
            return zip_error_to_data(&s->error, data, len);
        // The last call for a source and the place where its FileSource is deleted, so nothing
        // else may delete it once the source exists.
        case ZIP_SOURCE_FREE:
            if (s->file) std::fclose(s->file);
            zip_error_fini(&s->error);
            delete s;
            return 0;
        case ZIP_SOURCE_SUPPORTS:
            // Seeking is not in the list, so libzip reads the file from front to back and reopens
            // it for another pass. The -1 ends the argument list.
            return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                                  ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
        default:
            zip_error_set(&s->error, ZIP_ER_OPNOTSUPP, 0);
            return -1;
    }
}

// "/data/Logs" gives "Logs", a name without a slash is returned whole, and "/data/Logs/" gives an
// empty name, which ZipDirectory reports as an error.
std::string LastName(const std::string& folder) {
    auto at = folder.find_last_of('/');
    return at == std::string::npos ? folder : folder.substr(at + 1);
}

}  // namespace

// ---- extraction ----

std::shared_ptr<ZipRequest> ZipUtility::UnzipFileAsync(const std::string& filePathName, const std::string& outputPath,
                                                       const std::string& password) {
    auto request = std::make_shared<ZipRequest>();
    if (filePathName.empty() || outputPath.empty()) {
        request->set_error("解压异常,输入或者输入路径为空");
        return request;
    }
    if (!OutputInsidePersistent(outputPath, *request)) return request;
    if (!InsideAppFolders(filePathName)) {
        request->set_error(std::string(kUnzipPrefix) + "the archive " + filePathName +
                           " is not inside the persistent or streaming folder; nothing is extracted");
        return request;
    }
    // Opened on the calling thread, so a missing or unreadable archive is already reported in the
    // returned request.
    FILE* file = std::fopen(filePathName.c_str(), "rb");
    int err = file ? 0 : errno;
    struct stat info;
    // The open file is examined rather than its path, so the check and the later reads concern the
    // same file. A folder can be opened for reading on Linux and has to be turned away here.
    if (file && ::fstat(fileno(file), &info) != 0) err = errno;
    else if (file && !S_ISREG(info.st_mode)) err = EISDIR;
    if (err != 0) {
        if (file) std::fclose(file);
        request->set_error(std::string(kUnzipPrefix) + "cannot open " + filePathName + ": " + ErrnoText(err));
        return request;
    }
    zip_error_t error;
    zip_error_init(&error);
    // Start 0 and length -1 cover the whole file. On success the source owns the file and closes
    // it; on failure it must be closed here.
    zip_source_t* src = zip_source_filep_create(file, 0, -1, &error);
    if (!src) {
        std::fclose(file);
        request->set_error(std::string(kUnzipPrefix) + zip_error_strerror(&error));
        zip_error_fini(&error);
        return request;
    }
    zip_error_fini(&error);
    UnzipFileAsync(src, outputPath, password, request);
    return request;
}

std::shared_ptr<ZipRequest> ZipUtility::UnzipFileAsync(std::vector<std::uint8_t> bytes, const std::string& outputPath,
                                                       const std::string& password) {
    auto request = std::make_shared<ZipRequest>();
    if (bytes.empty() || outputPath.empty()) {
        request->set_error("解压二进制或者输出路径异常");
        return request;
    }
    if (!OutputInsidePersistent(outputPath, *request)) return request;
    // libzip frees the copy with the source.
    void* copy = std::malloc(bytes.size());
    if (!copy) {
        request->set_error(std::string(kUnzipPrefix) + "out of memory");
        return request;
    }
    // The vector dies when this call returns while the thread still reads, hence the copy. It
    // comes from malloc because libzip releases it with free.
    std::memcpy(copy, bytes.data(), bytes.size());
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* src = zip_source_buffer_create(copy, bytes.size(), 1, &error);
    if (!src) {
        std::free(copy);
        request->set_error(std::string(kUnzipPrefix) + zip_error_strerror(&error));
        zip_error_fini(&error);
        return request;
    }
    zip_error_fini(&error);
    UnzipFileAsync(src, outputPath, password, request);
    return request;
}

// Takes over stream: it is freed here when the output folder cannot be made, and otherwise passed
// to the thread.
void ZipUtility::UnzipFileAsync(zip_source* stream, const std::string& outputPath, const std::string& password,
                                const std::shared_ptr<ZipRequest>& request) {
    std::error_code ec;
    fs::path folder(outputPath);
    if (!fs::is_directory(folder, ec)) fs::create_directories(folder, ec);
    if (ec) {
        zip_source_free(stream);
        request->set_error(std::string(kUnzipPrefix) + "cannot create " + outputPath + ": " + ec.message());
        request->isDone = true;
        return;
    }
    zip_stat_t st;
    zip_stat_init(&st);
    // Must come before the thread starts, since from then on the source is in use there.
    if (zip_source_stat(stream, &st) == 0 && (st.valid & ZIP_STAT_SIZE))
        request->AllSize = static_cast<std::int64_t>(st.size);
    // The limit is an argument, so the setting is read on the calling thread. Nothing waits for
    // the detached thread; its own copy of the request pointer keeps the counters alive.
    std::thread(RunExtraction, stream, folder, password, request, ExtractionLimit()).detach();
}

// ---- packing ----

std::shared_ptr<ZipRequest> ZipUtility::ZipAsync(const std::string& path, const std::string& outputFile,
                                                 const std::string& password) {
    auto request = std::make_shared<ZipRequest>();
    // Set first, so that progress counts files from the start.
    request->bZip = true;
    if (path.empty() || outputFile.empty()) {
        request->set_error("输入或者输出路径异常");
        return request;
    }
    if (!InsideAppFolders(path) || !InsideAppFolders(outputFile)) {
        request->set_error(std::string(kZipFilePrefix) + "the source " + path + " and the archive " + outputFile +
                           " must both lie in the persistent or streaming folder; nothing is packed");
        return request;
    }
    std::error_code ec;
    bool isFolder = fs::is_directory(path, ec);
    bool isFile = !isFolder && fs::is_regular_file(path, ec);
    if (!isFolder && !isFile) {
        request->set_error("请检查，文件路径有错误：" + path);
        return request;
    }
    fs::path parent = fs::path(outputFile).parent_path();
    if (!parent.empty()) fs::create_directories(parent, ec);
    int zerr = 0;
    // An existing archive is treated as empty. The new content reaches the disk when the writer
    // finishes.
    zip_t* za = zip_open(outputFile.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &zerr);
    if (!za) {
        zip_error_t error;
        zip_error_init_with_code(&error, zerr);
        request->set_error(std::string(kZipFilePrefix) + "cannot create " + outputFile + ": " +
                           zip_error_strerror(&error));
        zip_error_fini(&error);
        return request;
    }
    // From here the writer owns the archive, and every way out either finishes or discards it.
    auto writer = std::make_unique<resources::ZipWriter>(za, password);
    if (isFolder) {
        ZipDirectory(path, std::move(writer), request);
        return request;
    }
    request->AllCount = 1;
    // This only registers the file; Finish on the next line reads and compresses it, so the call
    // returns when the archive is written. With an empty folder part the entry gets the bare file
    // name.
    ZipFile(path, "", *writer, request);
    std::string error = writer->Finish();
    if (!error.empty()) request->set_error(kZipFilePrefix + error);
    request->index = 1;
    request->isDone = true;
    return request;
}

void ZipUtility::ZipDirectory(const std::string& folder, std::unique_ptr<resources::ZipWriter> writer,
                              const std::shared_ptr<ZipRequest>& request) {
    std::error_code ec;
    std::string absolute = fs::absolute(fs::path(folder), ec).string();
    if (ec) absolute = folder;
    // For "/data/save/Logs" the name is "Logs" and the folder part "/data/save/", so
    // "/data/save/Logs/a/1.txt" becomes the entry "Logs/a/1.txt".
    std::string name = LastName(absolute);
    // Entries are named from the folder's own name down: the folder part is everything before it.
    std::string folderPart = absolute.substr(0, absolute.size() - name.size());
    engine::Debug::Log(absolute);
    engine::Debug::Log(name);
    engine::Debug::Log(folderPart);

    std::vector<std::string> files;
    // Carried into the thread and reported there, after the writer has finished.
    std::string failure;
    if (name.empty()) {
        failure = "the folder path " + folder + " ends in a separator and has no name";
    } else {
        // Stepping with an error code ends the loop on a listing failure, where a range-based loop
        // would throw.
        for (fs::recursive_directory_iterator it(absolute, ec), end; !ec && it != end; it.increment(ec)) {
            // Kept apart from ec, so a failed type query on one item is not taken for a failure of
            // the whole listing.
            std::error_code kind;
            // A link is packed as what it points to only when that lies inside the app's folders.
            if (it->is_symlink(kind) && !InsideAppFolders(it->path().string())) {
                engine::Debug::LogWarning(std::string(kZipDirectoryPrefix) + it->path().string() +
                                          " links outside the persistent and streaming folders; skipped");
                continue;
            }
            // Empty folders leave no entry. A link to a folder is neither entered, as the iterator
            // does not follow it, nor packed.
            if (it->is_regular_file(kind)) files.push_back(it->path().string());
        }
        if (ec) failure = "cannot list " + absolute + ": " + ec.message();
        // Directory order is unspecified; sorting makes the entry order repeatable.
        std::sort(files.begin(), files.end());
    }
    request->AllCount = static_cast<std::int32_t>(files.size());

    std::thread([writer = std::move(writer), request, files = std::move(files), folderPart, failure]() mutable {
        std::string error = failure;
        if (error.empty()) {
            for (const auto& file : files) ZipFile(file, folderPart, *writer, request);
        }
        // Runs after a listing failure too. With no entries added, libzip writes no archive and
        // removes one already at that path.
        std::string finishError = writer->Finish();
        if (!error.empty()) request->set_error(kZipDirectoryPrefix + error);
        if (!finishError.empty()) request->set_error(kZipDirectoryPrefix + finishError);
        // Failed files may leave the count uneven, so it is set to the total before the job is
        // marked done.
        request->index = request->AllCount.load();
        request->isDone = true;
    }).detach();
}

void ZipUtility::ZipFile(const std::string& filePath, const std::string& folderPart, resources::ZipWriter& writer,
                         const std::shared_ptr<ZipRequest>& request) {
    std::string entryName;
    // The folder part is cut off only when the path really starts with it; otherwise the bare file
    // name is used.
    if (folderPart.empty())
        entryName = fs::path(filePath).filename().string();
    else if (filePath.compare(0, folderPart.size(), folderPart) == 0)
        entryName = filePath.substr(folderPart.size());
    else
        entryName = fs::path(filePath).filename().string();

    std::error_code ec;
    if (!fs::is_regular_file(filePath, ec) || ::access(filePath.c_str(), R_OK) != 0) {
        request->set_error(std::string(kZipFilePrefix) + "cannot read " + filePath + ": " +
                           ErrnoText(ec ? ec.value() : (errno ? errno : ENOENT)));
        // No source will report this file, so it is counted as handled here to keep progress
        // moving.
        ++request->index;
        return;
    }
    zip_t* za = writer.archive();
    if (!za) {
        request->set_error(std::string(kZipFilePrefix) + "the archive is already finished");
        return;
    }
    time_t now = std::time(nullptr);
    // Passed to libzip with the source, which deletes it through ZIP_SOURCE_FREE.
    auto* ctx = new FileSource;
    ctx->path = filePath;
    ctx->request = request;
    ctx->mtime = now;
    zip_error_init(&ctx->error);
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* src = zip_source_function_create(FileSourceCallback, ctx, &error);
    if (!src) {
        // Without a source libzip makes no ZIP_SOURCE_FREE call, so the context is released by
        // hand.
        zip_error_fini(&ctx->error);
        delete ctx;
        request->set_error(std::string(kZipFilePrefix) + zip_error_strerror(&error));
        zip_error_fini(&error);
        ++request->index;
        return;
    }
    zip_error_fini(&error);
    // The archive takes over src only on success; after a failure freeing src also deletes the
    // context. The overwrite flag makes a repeated name replace the earlier entry.
    zip_int64_t at = zip_file_add(za, entryName.c_str(), src, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
    if (at < 0) {
        zip_source_free(src);
        request->set_error(std::string(kZipFilePrefix) + entryName + ": " + zip_strerror(za));
        ++request->index;
        return;
    }
    auto idx = static_cast<zip_uint64_t>(at);
    bool ok = zip_set_file_compression(za, idx, ZIP_CM_DEFLATE, kCompressionLevel) == 0 &&
              zip_file_set_mtime(za, idx, now, 0) == 0 &&
              (writer.password().empty() ||
               zip_file_set_encryption(za, idx, ZIP_EM_TRAD_PKWARE, writer.password().c_str()) == 0);
    if (!ok) {
        // The error text is read before zip_delete can change it. Removing the entry keeps a file
        // whose encryption could not be set from being packed unencrypted.
        request->set_error(std::string(kZipFilePrefix) + entryName + ": " + zip_strerror(za));
        zip_delete(za, idx);
        ++request->index;
    }
}

ENGINE_REGISTER_TYPE(ZipRequest, "ZipRequest") {
    type.Constructor<>()
        .Property("bZip", [](ZipRequest* r) { return r->bZip.load(); }, [](ZipRequest* r, bool v) { r->bZip = v; })
        .Property("index", [](ZipRequest* r) { return r->index.load(); },
                  [](ZipRequest* r, std::int32_t v) { r->index = v; })
        .Property("size", [](ZipRequest* r) { return r->size.load(); }, [](ZipRequest* r, std::int64_t v) { r->size = v; })
        .Property("AllSize", [](ZipRequest* r) { return r->AllSize.load(); },
                  [](ZipRequest* r, std::int64_t v) { r->AllSize = v; })
        .Property("AllCount", [](ZipRequest* r) { return r->AllCount.load(); },
                  [](ZipRequest* r, std::int32_t v) { r->AllCount = v; })
        .Property("_error",
                  [](ZipRequest* r) {
                      // Scripts get an empty variant instead of an empty string when there is no
                      // error.
                      std::string e = r->_error.load();
                      return e.empty() ? engine::Variant{} : engine::Variant{std::move(e)};
                  },
                  [](ZipRequest* r, engine::Variant v) {
                      // A value that is not a string clears the text. This setter stores quietly,
                      // while the one for "error" goes through set_error and logs as well.
                      auto* s = std::get_if<std::string>(&v);
                      r->_error.store(s ? *s : std::string());
                  })
        .Property("isDone", [](ZipRequest* r) { return r->isDone.load(); }, [](ZipRequest* r, bool v) { r->isDone = v; })
        .Property("progress", &ZipRequest::progress)
        .Property("error",
                  [](ZipRequest* r) {
                      std::string e = r->error();
                      return e.empty() ? engine::Variant{} : engine::Variant{std::move(e)};
                  },
                  [](ZipRequest* r, engine::Variant v) {
                      auto* s = std::get_if<std::string>(&v);
                      r->set_error(s ? *s : std::string());
                  })
        .Property("isEnd", &ZipRequest::isEnd)
        .Property("isSuccess", &ZipRequest::isSuccess);
}

ENGINE_REGISTER_TYPE(ZipUtility, "ZipUtility") {
    using PathUnzip = std::shared_ptr<ZipRequest> (*)(const std::string&, const std::string&, const std::string&);
    // The cast picks the path overload by its signature; the byte and source overloads are not
    // registered here.
    type.NoConstructor()
        .StaticMethod("UnzipFileAsync", static_cast<PathUnzip>(&ZipUtility::UnzipFileAsync))
        .StaticMethod("ZipAsync", &ZipUtility::ZipAsync);
}
