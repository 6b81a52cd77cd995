// One resumable HTTP(S) download to a file under the persistent folder, on a worker thread of its
// own: the server's length comes from a HEAD request, the part already on disk is kept and the rest
// asked for by range. A routine on RoutineRoot waits for the worker, checks the CRC-16/ARC text when
// one is given and calls back once on the main thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "engine/routine.h"
#include "resources/zip_utility.h"

class HttpDownLoad : public std::enable_shared_from_this<HttpDownLoad> {
public:
    using Callback = std::function<void(bool)>;

    static constexpr int oneReadLen = 1024;
    // Milliseconds allowed for the connection and the response headers of each request.
    static constexpr int Timeout = 5000;

    HttpDownLoad() = default;
    ~HttpDownLoad();
    HttpDownLoad(const HttpDownLoad&) = delete;
    HttpDownLoad& operator=(const HttpDownLoad&) = delete;

    // Written by the worker, read by the main thread (which may also set isStop).
    std::atomic<float> progress{0};
    std::atomic<std::int64_t> totalLength{0};
    std::atomic<std::int64_t> fileLength{0};
    std::atomic<bool> isStop{false};
    std::thread thread;
    std::string crc;
    std::atomic<bool> isDone{false};
    std::atomic<std::int32_t> StatusCode{0};
    resources::detail::AtomicText StatusDescription;
    std::string url;
    std::string savePath;

    // Starts the download and its completion routine; the callback gets the result on the main
    // thread. Without a RoutineRoot in the scene nothing starts and the callback gets false at once.
    static std::shared_ptr<HttpDownLoad> Load(const std::string& url, const std::string& savePath,
                                              const std::string& crc, Callback callback);
    // Starts the worker. Only http and https URLs, and save paths under the persistent folder.
    void DownLoad(const std::string& url, const std::string& savePath);
    // The length from a HEAD request, or -1 (StatusCode and StatusDescription then tell why).
    std::int64_t GetLength(const std::string& url);
    // Asks the worker to stop before its next write.
    void Close();

    // True once the worker has ended (isStop alone can also mean a stop was asked for).
    bool workerEnded() const { return workerEnded_.load(); }

private:
    struct Transfer;

    void Run();
    void Fetch(std::FILE* file, Transfer& t);
    // Fails the job before any worker ran.
    void FailAtStart(const std::string& text);
    static engine::Routine WaitForEnd(std::shared_ptr<HttpDownLoad> job, Callback callback);

    bool checkCrc_ = false;  // the crc text was set when the worker started
    std::string fileCrc_;    // computed by the worker when checked and the file is complete
    std::atomic<bool> workerEnded_{false};
};
