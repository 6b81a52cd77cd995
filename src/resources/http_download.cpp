/*
 * Downloads a file on a worker thread, continuing a partial file where it ends, and reports the
 * outcome from a coroutine. Load creates the job, DownLoad checks the request and starts the
 * worker, and Run compares the file on disk with the server's length before Fetch gets the rest.
 * The libcurl callbacks in Transfer update the job's counters as data arrives. isStop serves both
 * as the request to stop and as the sign of an ended job, so WaitForEnd waits for workerEnded_,
 * which is set last, before it reads the results and calls back.
 */
#include "resources/http_download.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <mutex>
#include <system_error>

#include "services/path_utils.h"
#include "services/routine_root.h"
#include "engine/platform/application.h"
#include "engine/http.h"
#include "engine/log.h"
#include "engine/player.h"
#include "engine/type_registry.h"
#include "resources/crc.h"
#include "resources/resource_common.h"

namespace fs = std::filesystem;


namespace {

const char* const kStoppedText = "stopped: the download was closed before it completed";

// Body bytes may stall this long before the transfer is given up.
constexpr long kStallSeconds = 300;

// Set on a job's worker: only its requests end when the job is asked to stop.
thread_local bool tOnWorker = false;

std::string ErrnoText(int err) { return std::generic_category().message(err); }

// fileLength / totalLength, but 1 exactly when, and only when, the counts are equal.
float ProgressOf(std::int64_t have, std::int64_t total) {
    // An unknown length (-1) or an empty file gives no ratio, so progress stays at 0.
    if (total <= 0) return 0.0f;
    if (have == total) return 1.0f;
    // The float can round to 1 too early: 999999999 of 1000000000 becomes 1.0f, and the next line
    // moves it to the nearest value below.
    auto p = static_cast<float>(static_cast<double>(have) / static_cast<double>(total));
    if (have < total && p >= 1.0f) p = std::nextafter(1.0f, 0.0f);
    if (have > total && p <= 1.0f) p = std::nextafter(1.0f, 2.0f);
    return p;
}

// The CRC-16/ARC text of a whole file; empty when it cannot be read.
std::string CrcOfFile(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return {};
    std::uint16_t crc = 0;
    // Reading in pieces keeps memory use the same for a file of any size.
    std::vector<unsigned char> buffer(64 * 1024);
    size_t n;
    while ((n = std::fread(buffer.data(), 1, buffer.size(), f)) > 0) crc = CRC::Update(crc, buffer.data(), n);
    // fread returns 0 both at the end of the file and on an error; without this test a partly read
    // file would yield a plausible checksum.
    bool failed = std::ferror(f) != 0;
    std::fclose(f);
    return failed ? std::string() : CRC::ToHex(crc);
}

// Header names may arrive in any letter case, so the comparison ignores it.
bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) != std::tolower(static_cast<unsigned char>(prefix[i])))
            return false;
    return true;
}

}  // namespace

// What one request learns from its response, and how it ended.
struct HttpDownLoad::Transfer {
    HttpDownLoad* job = nullptr;
    std::FILE* file = nullptr;
    long status = 0;
    std::string reason;
    // Set at the empty line that ends a header block. The time limit in OnProgress applies while
    // this is false, so a long body is not cut off by it.
    bool headersDone = false;
    std::int64_t rangeStart = -1;         // the offset asked for, or -1
    std::int64_t contentRangeStart = -1;  // the offset the server says it sends
    // Lets OnBody check the answer to a range once, before the first byte is written.
    bool bodyStarted = false;
    // A callback can only tell libcurl to abort, and the result code then does not say why. This
    // flag, timedOut and writeError keep the reason.
    bool stopped = false;
    bool timedOut = false;
    std::string writeError;
    std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
    // libcurl writes here while the request runs, so the Transfer must outlive the handle's use.
    // It may stay empty on failure, in which case the general text for the code is used alone.
    char errorBuffer[CURL_ERROR_SIZE] = {};

    std::string ErrorText(CURLcode rc) const {
        // Tested first because libcurl reports this case merely as a transfer aborted by a
        // callback.
        if (timedOut) return "no response within " + std::to_string(Timeout) + " ms";
        std::string text = curl_easy_strerror(rc);
        if (errorBuffer[0]) text += std::string(": ") + errorBuffer;
        return text;
    }
    // The status text, or "HTTP " and the code when the protocol carries none (HTTP/2).
    std::string StatusText() const { return reason.empty() && status > 0 ? "HTTP " + std::to_string(status) : reason; }

    // libcurl passes one header line per call, without a closing NUL, hence the view with an
    // explicit length. Any return value other than that length would abort the transfer.
    static size_t OnHeader(char* data, size_t size, size_t count, void* userdata) {
        auto* t = static_cast<Transfer*>(userdata);
        size_t len = size * count;
        std::string_view line(data, len);
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
        if (StartsWithNoCase(line, "HTTP/")) {
            // A new response (after a redirect or an interim answer) replaces what the last one said.
            t->headersDone = false;
            t->contentRangeStart = -1;
            t->status = 0;
            t->reason.clear();
            auto sp = line.find(' ');
            if (sp != std::string_view::npos) {
                std::string_view rest = line.substr(sp + 1);
                // "HTTP/1.1 206 Partial Content" splits into 206 and "Partial Content". Without a
                // second space the rest of the line is the code, and the reason stays empty.
                auto sp2 = rest.find(' ');
                std::string code(rest.substr(0, sp2));
                t->status = std::strtol(code.c_str(), nullptr, 10);
                if (sp2 != std::string_view::npos) t->reason = std::string(rest.substr(sp2 + 1));
            }
        } else if (line.empty()) {
            t->headersDone = true;
        } else if (StartsWithNoCase(line, "Content-Range:")) {
            std::string value(line.substr(14));
            auto at = value.find("bytes");
            if (at != std::string::npos) {
                const char* p = value.c_str() + at + 5;
                while (*p == ' ') ++p;
                if (std::isdigit(static_cast<unsigned char>(*p))) t->contentRangeStart = std::strtoll(p, nullptr, 10);
            }
        }
        return len;
    }

    // libcurl calls this repeatedly even while no data arrives, so a stop request or a silent
    // server is noticed without waiting for body bytes. A nonzero result aborts the transfer.
    static int OnProgress(void* userdata, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
        auto* t = static_cast<Transfer*>(userdata);
        // isStop stays true after a job has ended, so without the thread test a GetLength call
        // from another thread would be aborted on such a job.
        if (tOnWorker && t->job->isStop.load()) {
            t->stopped = true;
            return 1;
        }
        // The clock starts when the Transfer is built and is not reset by a redirect, so the limit
        // covers the whole chain up to the final headers.
        if (!t->headersDone && std::chrono::steady_clock::now() - t->start > std::chrono::milliseconds(Timeout)) {
            t->timedOut = true;
            return 1;
        }
        return 0;
    }

    // Appends body bytes to the file and moves the counters. Returning fewer bytes than were
    // passed makes libcurl end the transfer with a write error, which is how the early returns
    // stop it.
    static size_t OnBody(char* data, size_t size, size_t count, void* userdata) {
        auto* t = static_cast<Transfer*>(userdata);
        HttpDownLoad& job = *t->job;
        size_t len = size * count;
        if (job.isStop.load()) {
            t->stopped = true;
            return 0;
        }
        if (!t->bodyStarted) {
            t->bodyStarted = true;
            // With 400 bytes on disk the request asks for offset 400. A 200 answer starts again at
            // byte 0, so the old bytes must go; a 206 answer must begin at exactly 400, or the
            // pieces would not fit together. A missing Content-Range counts as -1 and is refused
            // too.
            if (t->rangeStart > 0 && t->status == 200) {
                // The server ignored the range and sends the whole file: start it over.
                std::fflush(t->file);
                // Truncating does not move the file position; without the seek the new data would
                // land at the old offset, behind a gap of zeros.
                if (::ftruncate(fileno(t->file), 0) != 0 || ::fseeko(t->file, 0, SEEK_SET) != 0) {
                    t->writeError = "cannot restart " + job.savePath + ": " + ErrnoText(errno);
                    return 0;
                }
                job.fileLength = 0;
            } else if (t->rangeStart > 0 && t->status == 206 && t->contentRangeStart != t->rangeStart) {
                t->writeError = "the server answered the range from " + std::to_string(t->rangeStart) +
                                " with one from " + std::to_string(t->contentRangeStart);
                return 0;
            }
        }
        if (std::fwrite(data, 1, len, t->file) != len) {
            t->writeError = "cannot write " + job.savePath + ": " + ErrnoText(errno);
            return 0;
        }
        // fetch_add returns the count before the addition, so the length is added again to get the
        // new one.
        std::int64_t have = job.fileLength.fetch_add(static_cast<std::int64_t>(len)) + static_cast<std::int64_t>(len);
        job.progress = ProgressOf(have, job.totalLength.load());
        return len;
    }
};

HttpDownLoad::~HttpDownLoad() {
    // Asking the worker to stop first keeps the join below short. The thread must be joined or
    // detached here, because destroying a joinable std::thread terminates the program, and a
    // thread cannot join itself.
    isStop = true;
    if (thread.joinable()) {
        // The worker holds the job, so the last owner is either the worker itself or someone who
        // outlived it.
        if (thread.get_id() == std::this_thread::get_id())
            thread.detach();
        else
            thread.join();
    }
}

// Returns the job at once, and its outcome arrives through the callback. A request that DownLoad
// refuses still goes through WaitForEnd, since FailAtStart marks the job as ended. Without a
// RoutineRoot there is nothing to run the coroutine, so the callback is called before Load
// returns.
std::shared_ptr<HttpDownLoad> HttpDownLoad::Load(const std::string& url, const std::string& savePath,
                                                 const std::string& crc, Callback callback) {
    auto job = std::make_shared<HttpDownLoad>();
    // Must be set before DownLoad, which decides from it whether the worker computes a checksum.
    job->crc = crc;
    engine::Ref<RoutineRoot> root = RoutineRoot::Instance();
    if (!root) {
        job->url = url;
        job->savePath = savePath;
        job->FailAtStart("no RoutineRoot in the scene, the download is not started");
        engine::Debug::LogError("路径[" + url + "]  下载异常:" + job->StatusDescription.load());
        if (callback) engine::Player::Guarded([&] { callback(false); });
        return job;
    }
    job->DownLoad(url, savePath);
    root->StartCoroutine(WaitForEnd(job, std::move(callback)));
    return job;
}

// Leaves the job in the state of a failed worker, so that WaitForEnd needs no separate path. The
// text is stored before workerEnded_ is set, because the waiter reads it afterwards.
void HttpDownLoad::FailAtStart(const std::string& text) {
    StatusDescription.store(text);
    isDone = false;
    isStop = true;
    workerEnded_ = true;
}

void HttpDownLoad::DownLoad(const std::string& newUrl, const std::string& newSavePath) {
    if (thread.joinable()) {
        if (!workerEnded_.load()) {
            engine::Debug::LogError("[HttpDownLoad] " + url + " is still downloading; DownLoad ignored");
            return;
        }
        // The old worker has finished its work, so this returns quickly. It is needed because
        // assigning to a std::thread that is still joinable terminates the program.
        thread.join();
    }
    // A job can be used again, so the results of the last run are cleared here, before a new
    // worker can touch them.
    url = newUrl;
    savePath = newSavePath;
    isStop = false;
    isDone = false;
    workerEnded_ = false;
    progress = 0;
    fileLength = 0;
    totalLength = 0;
    StatusCode = 0;
    StatusDescription.store("");
    fileCrc_.clear();

    if (!engine::http::IsHttpUrl(url)) return FailAtStart("only http and https URLs can be downloaded");
    std::error_code kind;
    if (!PathUtils::IsWithinSpecialPath(savePath, {SpecialPathType::Persistent}) || fs::is_directory(savePath, kind))
        return FailAtStart("the save path " + savePath + " is not a file in the persistent folder");
    std::string folder = EngineBridge::Resource::ResourceCommon::GetFolder(savePath);
    if (!folder.empty()) {
        std::error_code ec;
        if (!fs::exists(folder, ec)) fs::create_directories(folder, ec);
        if (ec) return FailAtStart("cannot create the folder " + folder + ": " + ec.message());
    }
    // The worker's lambda holds this pointer, which keeps the job alive even if the caller drops
    // it in the middle of a download. A job with no shared owner yields null and is refused.
    std::shared_ptr<HttpDownLoad> self = weak_from_this().lock();
    if (!self) return FailAtStart("a download job must be owned by a shared_ptr");
    // Decided before the thread starts, so the worker does not read crc, which scripts can write
    // at any time.
    checkCrc_ = !crc.empty();
    engine::http::EnsureReady();
    thread = std::thread([self] { self->Run(); });
}

// Does not wait: the worker sees the flag at its next callback and ends the transfer there.
void HttpDownLoad::Close() { isStop = true; }

// Blocks the calling thread until the server has answered. Returns the length, or -1 with the
// reason in StatusDescription; Run calls it on the worker, and scripts may call it directly.
std::int64_t HttpDownLoad::GetLength(const std::string& requestUrl) {
    engine::http::EnsureReady();
    CURL* h = curl_easy_init();
    if (!h) {
        StatusDescription.store("cannot start a request");
        return -1;
    }
    Transfer t;
    t.job = this;
    engine::http::ApplyRequestOptions(h, requestUrl, Timeout);
    // Asks for the headers alone, so no body callback or file is needed.
    curl_easy_setopt(h, CURLOPT_NOBODY, 1L);
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, t.errorBuffer);
    curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, &Transfer::OnHeader);
    curl_easy_setopt(h, CURLOPT_HEADERDATA, &t);
    curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, &Transfer::OnProgress);
    curl_easy_setopt(h, CURLOPT_XFERINFODATA, &t);
    CURLcode rc = curl_easy_perform(h);
    long code = 0;
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &code);
    std::int64_t length = -1;
    if (rc == CURLE_OK && code >= 200 && code < 300) {
        curl_off_t reported = -1;
        curl_easy_getinfo(h, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &reported);
        length = reported;
        // libcurl reports -1 when the response carries no length. That counts as a failure here
        // even though the request itself succeeded.
        if (length < 0) {
            StatusCode = static_cast<std::int32_t>(code);
            StatusDescription.store("the server reports no length for " + requestUrl);
        }
    } else if (rc == CURLE_OK) {
        StatusCode = static_cast<std::int32_t>(code);
        StatusDescription.store(t.StatusText());
    } else {
        // The code is 0 when no response came at all; StatusCode then keeps its earlier value.
        if (code > 0) StatusCode = static_cast<std::int32_t>(code);
        StatusDescription.store(t.ErrorText(rc));
    }
    curl_easy_cleanup(h);
    return length;
}

// The worker's whole life. The size on disk against the server's total decides what happens: with
// a total of 1000, a file of 400 bytes is continued, one of 1000 is accepted as it is, and one of
// 1200 is emptied and fetched again.
void HttpDownLoad::Run() {
    tOnWorker = true;
    auto fail = [this](const std::string& text) {
        engine::Debug::LogError("[HttpDownLoad] " + url + ": " + text);
        StatusDescription.store(text);
    };
    bool fileOk = true;
    // Opened without O_TRUNC, since the bytes already there are what a resumed download builds on.
    int fd = ::open(savePath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    std::FILE* file = fd >= 0 ? ::fdopen(fd, "r+b") : nullptr;
    if (!file) {
        fail("cannot open " + savePath + ": " + ErrnoText(errno));
        // If fdopen failed, the descriptor is still ours to close; once it succeeds, fclose closes
        // both.
        if (fd >= 0) ::close(fd);
        fileOk = false;
    }
    if (fileOk) {
        struct stat info;
        fileLength = ::fstat(fd, &info) == 0 ? static_cast<std::int64_t>(info.st_size) : 0;
        std::int64_t total = GetLength(url);
        // A total of -1 or 0 passes none of the tests below, so nothing is fetched and the job
        // ends without isDone.
        totalLength = total;
        if (total > 0 && fileLength.load() > total) {
            // More bytes than the server has cannot be a part of its file: fetch it again.
            if (::ftruncate(fd, 0) != 0) {
                fail("cannot truncate " + savePath + ": " + ErrnoText(errno));
                fileOk = false;
            }
            fileLength = 0;
        }
        if (fileOk && fileLength.load() < total) {
            if (::fseeko(file, fileLength.load(), SEEK_SET) != 0) {
                fail("cannot seek in " + savePath + ": " + ErrnoText(errno));
                fileOk = false;
            } else {
                Transfer t;
                t.job = this;
                t.file = file;
                Fetch(file, t);
            }
        } else if (fileOk && total > 0) {
            // The file already has its full length. GetLength leaves the status fields alone on
            // success, so they are filled in here.
            progress = 1.0f;
            StatusCode = 200;
            StatusDescription.store("");
        }
        // Closing writes out what is still buffered, so a full disk may show up only now. It must
        // also come before CrcOfFile, which opens the file again by its path.
        if (std::fclose(file) != 0 && fileOk) {
            fail("cannot write " + savePath + ": " + ErrnoText(errno));
            fileOk = false;
        }
    }
    std::int64_t total = totalLength.load();
    // Success is judged by the byte count, not by libcurl's result, so a connection that ended
    // early leaves isDone false. The partial file stays on disk for a later run to continue.
    if (fileOk && total > 0 && fileLength.load() == total) {
        if (checkCrc_) fileCrc_ = CrcOfFile(savePath);
        isDone = true;
    }
    // Only Close (or Lua) sets the flag before this point; the last status line would read as success.
    if (isStop.load() && !isDone.load()) StatusDescription.store(kStoppedText);
    // The order matters: isDone, the status text and fileCrc_ must be final before workerEnded_ is
    // set, because WaitForEnd reads them as soon as it sees that flag.
    isStop = true;
    workerEnded_ = true;
}

// Requests the missing part of the file and lets the Transfer callbacks write it. It returns
// nothing: Run sees the outcome in fileLength, and the status fields hold the explanation.
void HttpDownLoad::Fetch(std::FILE* file, Transfer& t) {
    CURL* h = curl_easy_init();
    if (!h) {
        engine::Debug::LogError("[HttpDownLoad] " + url + ": cannot start a request");
        StatusDescription.store("cannot start a request");
        return;
    }
    t.file = file;
    std::int64_t from = fileLength.load();
    std::string range;
    if (from > 0) {
        t.rangeStart = from;
        // "400-" means from byte 400 to the end. A download from the start sends no range, and
        // rangeStart stays -1, which turns off the checks in OnBody.
        range = std::to_string(from) + "-";
    }
    engine::http::ApplyRequestOptions(h, url, Timeout);
    curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
    // Without this the body of an error page, such as one sent with a 404, would be written into
    // the file.
    curl_easy_setopt(h, CURLOPT_FAILONERROR, 1L);
    if (!range.empty()) curl_easy_setopt(h, CURLOPT_RANGE, range.c_str());
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, t.errorBuffer);
    curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, &Transfer::OnHeader);
    curl_easy_setopt(h, CURLOPT_HEADERDATA, &t);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &Transfer::OnBody);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &t);
    curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, &Transfer::OnProgress);
    curl_easy_setopt(h, CURLOPT_XFERINFODATA, &t);
    // A slow transfer may go on as long as it keeps moving; it is given up after kStallSeconds
    // below one byte per second.
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, kStallSeconds);
    CURLcode rc = curl_easy_perform(h);
    long code = 0;
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &code);
    curl_easy_cleanup(h);

    // A normal end, a stop and an HTTP error are not logged here: WaitForEnd logs a job that did
    // not complete, and Run replaces the status text of a stopped one.
    if (rc == CURLE_OK || t.stopped || rc == CURLE_HTTP_RETURNED_ERROR) {
        if (code > 0) {
            StatusCode = static_cast<std::int32_t>(code);
            StatusDescription.store(t.StatusText());
        }
        return;
    }
    if (code > 0) StatusCode = static_cast<std::int32_t>(code);
    // writeError goes first, because libcurl would only say that writing failed, not which file or
    // range was at fault.
    std::string text = t.writeError.empty() ? t.ErrorText(rc) : t.writeError;
    engine::Debug::LogError("[HttpDownLoad] " + url + ": " + text);
    StatusDescription.store(text);
}

// Both parameters are taken by value on purpose: the coroutine outlives the call that started it,
// and its frame must own the job and the callback between frames.
engine::Routine HttpDownLoad::WaitForEnd(std::shared_ptr<HttpDownLoad> job, Callback callback) {
    while (!job->workerEnded()) co_await engine::NextFrame{};
    bool ok = true;
    if (!job->isDone.load()) {
        engine::Debug::LogError("路径[" + job->url + "]  下载异常:" + job->StatusDescription.load());
        ok = false;
    } else if (!job->crc.empty() && job->fileCrc_ != job->crc) {
        // The comparison is exact, so crc has to be written as ToHex writes it, four upper-case
        // digits. A file that could not be read back has an empty checksum and fails as well.
        engine::Debug::LogError("校验失败");
        // A file that fails its check is useless; the next try starts clean.
        std::error_code ec;
        // If it stayed, its full length would make the next Run skip the fetch and fail on the
        // same bytes.
        fs::remove(job->savePath, ec);
        // Withdrawn before the callback runs, so a script that looks at the job there sees the
        // failure.
        job->isDone = false;
        ok = false;
    }
    if (callback) engine::Player::Guarded([&] { callback(ok); });
}

ENGINE_REGISTER_TYPE(HttpDownLoad, "HttpDownLoad") {
    // Scripts can write isStop and crc; the other properties are read-only. Setting isStop to true
    // has the same effect as Close.
    type.Constructor<>()
        .Property("progress", [](HttpDownLoad* d) { return d->progress.load(); })
        .Property("totalLength", [](HttpDownLoad* d) { return d->totalLength.load(); })
        .Property("fileLength", [](HttpDownLoad* d) { return d->fileLength.load(); })
        .Property("isStop", [](HttpDownLoad* d) { return d->isStop.load(); },
                  [](HttpDownLoad* d, bool v) { d->isStop = v; })
        .Property("isDone", [](HttpDownLoad* d) { return d->isDone.load(); })
        .Property("StatusCode", [](HttpDownLoad* d) { return d->StatusCode.load(); })
        .Property("StatusDescription", [](HttpDownLoad* d) { return d->StatusDescription.load(); })
        .Field("crc", &HttpDownLoad::crc)
        .Property("url", [](HttpDownLoad* d) { return d->url; })
        .Property("savePath", [](HttpDownLoad* d) { return d->savePath; })
        .StaticProperty("oneReadLen", [] { return HttpDownLoad::oneReadLen; })
        .StaticProperty("Timeout", [] { return HttpDownLoad::Timeout; })
        .StaticMethod("Load", &HttpDownLoad::Load)
        .Method("DownLoad", &HttpDownLoad::DownLoad)
        .Method("GetLength", &HttpDownLoad::GetLength)
        .Method("Close", &HttpDownLoad::Close);
}
