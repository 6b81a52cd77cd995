/*
 * Runs HttpDownLoad and WebManager against two local servers: nginx for regular transfers and
 * range requests, and a FaultServer whose URL prefixes such as /drop, /longer and /slow misbehave
 * on purpose. The servers are shared by the whole suite, while SetUp gives each test a reset
 * engine, its own persistent folder and a RoutineRoot. A test starts a job, steps the player until
 * the callback has run, then compares the Outcome, the job's fields, the saved file, the log and
 * the requests the server recorded. Tests that need nginx begin with REQUIRE_NGINX.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <memory>

#include "services/routine_root.h"
#include "engine/platform/application.h"
#include "engine/log.h"
#include "engine/player.h"
#include "resources/crc.h"
#include "resources/http_download.h"
#include "resources/web_manager.h"
#include "resources/transfer_support.h"

using namespace transfer_test;

namespace {

// Written by the callback that Start installs. calls is a counter rather than a flag, so that a
// callback that runs twice shows up; ok keeps the value of the latest call.
struct Outcome {
    int calls = 0;
    bool ok = false;
};

class DownloadTest : public ::testing::Test {
protected:
    // NO_PROXY is set before any request, so that a proxy configured on the machine does not get
    // between the client and the loopback servers.
    static void SetUpTestSuite() {
        ::setenv("NO_PROXY", "127.0.0.1,localhost", 1);
        faults_ = new FaultServer();
        if (!NginxBinary().empty()) {
            // nginx_ stays null when there is no binary. The result of Start is kept instead of
            // asserted here, so that the tests that use only the FaultServer still run.
            nginx_ = new Nginx();
            nginxStarted_ = nginx_->Start();
        }
    }
    static void TearDownTestSuite() {
        delete nginx_;
        nginx_ = nullptr;
        delete faults_;
        faults_ = nullptr;
    }

    // Reset comes first, because it would otherwise undo the path and the RoutineRoot set up
    // below. The request list is cleared because the FaultServer outlives each test; nginx's
    // requests are not cleared, so tests use their own file names or count from a starting value.
    void SetUp() override {
        engine::Application::Reset();
        engine::Application::settings().persistentDataPath = persist;
        fs::create_directories(persist);
        engine::GameObject::Create("RoutineRoot")->AddComponent<RoutineRoot>();
        faults_->ClearRequests();
    }
    void TearDown() override { engine::Application::Reset(); }

    // Skips the test when the machine has no nginx; fails it when nginx is there but did not start.
    bool NginxReady() {
        // Null means not installed and records no failure; a failed start records one with nginx's
        // own error text.
        if (!nginx_) return false;
        EXPECT_TRUE(nginxStarted_) << nginx_->error();
        return nginxStarted_;
    }

    // The callback writes to out by reference, so the caller's Outcome has to stay alive until the
    // callback has run.
    std::shared_ptr<HttpDownLoad> Start(const std::string& url, const std::string& path, const std::string& crc,
                                        Outcome& out) {
        return HttpDownLoad::Load(url, path, crc, [&out](bool ok) {
            ++out.calls;
            out.ok = ok;
        });
    }
    // Starts a download and steps frames until its callback ran.
    Outcome Run(const std::string& url, const std::string& path, const std::string& crc = "") {
        Outcome out;
        auto job = Start(url, path, crc, out);
        EXPECT_TRUE(StepUntil(player, [&] { return out.calls > 0; })) << "no callback for " << url;
        // Keeps the finished job alive so that the test can read its status, lengths and progress
        // after Run returns.
        last = job;
        return out;
    }

    static inline FaultServer* faults_ = nullptr;
    static inline Nginx* nginx_ = nullptr;
    static inline bool nginxStarted_ = false;

    engine::Player player;
    engine::LogCapture log;
    TempDir tmp{"dl"};
    // Initialised from tmp, so it has to be declared after it.
    std::string persist = tmp / "persist";
    std::shared_ptr<HttpDownLoad> last;
};

// A macro and not a function, because both GTEST_SKIP and the plain return have to leave the test
// body itself. The plain return needs no message: NginxReady has already recorded the failure.
#define REQUIRE_NGINX()                                                             \
    do {                                                                            \
        if (!nginx_) GTEST_SKIP() << "nginx is not installed (Debian package nginx-light)"; \
        if (!NginxReady()) return;                                                  \
    } while (0)

}  // namespace

TEST_F(DownloadTest, FullDownloadFromNginx) {
    REQUIRE_NGINX();
    // 307217 bytes: the odd size means that a transfer in even-sized blocks ends with a partial
    // one.
    std::string data = RandomBytes(300 * 1024 + 17, 1);
    WriteFile(nginx_->root() / "full.bin", data);
    std::string save = persist + "/dl/sub/full.bin";  // the folders are created

    Outcome out = Run(nginx_->Url("full.bin"), save, CRC::CRC_GetModbus16(std::string_view(data)));

    EXPECT_EQ(out.calls, 1);
    EXPECT_TRUE(out.ok);
    EXPECT_EQ(ReadFile(save), data);
    EXPECT_TRUE(last->isDone);
    EXPECT_TRUE(last->isStop);
    EXPECT_EQ(last->progress.load(), 1.0f);
    EXPECT_EQ(last->totalLength.load(), static_cast<std::int64_t>(data.size()));
    EXPECT_EQ(last->fileLength.load(), static_cast<std::int64_t>(data.size()));
    EXPECT_EQ(last->StatusCode.load(), 200);
    EXPECT_EQ(last->StatusDescription.load(), "OK");
    auto requests = nginx_->Requests("full.bin", 2);
    ASSERT_EQ(requests.size(), 2u);
    // The HEAD asks for the length before the GET. The quoted field is the Range header, and "-"
    // means that none was sent.
    EXPECT_EQ(requests[0], "HEAD /full.bin \"-\" 200");
    EXPECT_EQ(requests[1], "GET /full.bin \"-\" 200");
}

TEST_F(DownloadTest, DroppedConnectionKeepsBytesAndNextTryResumesByRange) {
    REQUIRE_NGINX();
    std::string data = RandomBytes(200 * 1024, 2);
    WriteFile(nginx_->root() / "resume.bin", data);
    faults_->Put("resume.bin", data);
    std::string save = persist + "/resume.bin";

    // The first try goes to the FaultServer and the second to nginx, with the same save path. Only
    // the file on disk links the two, so resuming cannot depend on the URL or on the first job.
    Outcome first = Run(faults_->Url("/drop/resume.bin"), save);
    EXPECT_FALSE(first.ok);
    EXPECT_FALSE(last->isDone);
    std::string partial = ReadFile(save);
    // Half of 204800 bytes, 102400, arrived. This is an ASSERT because the range expected from the
    // second try is computed from it.
    ASSERT_EQ(partial.size(), data.size() / 2);
    EXPECT_EQ(partial, data.substr(0, partial.size()));
    EXPECT_EQ(last->fileLength.load(), static_cast<std::int64_t>(partial.size()));
    EXPECT_LT(last->progress.load(), 1.0f);
    EXPECT_TRUE(log.Contains(engine::LogType::Error, "路径[" + faults_->Url("/drop/resume.bin") + "]  下载异常:"));

    // The CRC covers the whole file, so it matches only if the old half and the new half join
    // without a gap or an overlap.
    Outcome second = Run(nginx_->Url("resume.bin"), save, CRC::CRC_GetModbus16(std::string_view(data)));
    EXPECT_TRUE(second.ok);
    EXPECT_EQ(ReadFile(save), data);
    EXPECT_EQ(last->StatusCode.load(), 206);
    auto requests = nginx_->Requests("resume.bin", 2);
    ASSERT_EQ(requests.size(), 2u);
    // With 102400 bytes on disk the header reads "bytes=102400-", the offset of the first missing
    // byte.
    EXPECT_EQ(requests[1], "GET /resume.bin \"bytes=" + std::to_string(partial.size()) + "-\" 206");
}

TEST_F(DownloadTest, FileOnDiskIsJudgedByByteCount) {
    REQUIRE_NGINX();
    std::string data = RandomBytes(64 * 1024, 3);
    WriteFile(nginx_->root() / "disk.bin", data);
    struct Case {
        const char* name;
        std::string onDisk;
        bool expectGet;
    } cases[] = {
        {"complete", data, false},
        {"longer than the server's", data + "trailing junk", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string save = persist + "/disk-" + std::to_string(&c - cases) + ".bin";
        WriteFile(save, c.onDisk);
        // Both cases fetch the same URL and nginx keeps its earlier requests, so each case looks
        // only at what was added. The first goes from 0 to 1 request, the second from 1 to 3.
        size_t before = nginx_->Requests("disk.bin").size();

        Outcome out = Run(nginx_->Url("disk.bin"), save, CRC::CRC_GetModbus16(std::string_view(data)));

        EXPECT_TRUE(out.ok);
        EXPECT_EQ(ReadFile(save), data);
        EXPECT_EQ(last->progress.load(), 1.0f);
        // For the complete file this status comes from the HEAD, as no GET follows.
        EXPECT_EQ(last->StatusCode.load(), 200);
        auto requests = nginx_->Requests("disk.bin", before + (c.expectGet ? 2u : 1u));
        ASSERT_EQ(requests.size() - before, c.expectGet ? 2u : 1u);
        EXPECT_EQ(requests[before], "HEAD /disk.bin \"-\" 200");
        if (c.expectGet) {
            // No range here: a file 13 bytes too long is fetched again from the start, not
            // continued.
            EXPECT_EQ(requests[before + 1], "GET /disk.bin \"-\" 200");
        }
    }
}

TEST_F(DownloadTest, ServerIgnoringTheRangeRestartsTheFileFromZero) {
    std::string data = RandomBytes(50 * 1000, 4);
    faults_->Put("whole.bin", data);
    std::string save = persist + "/whole.bin";
    // The client asks for the bytes from 20000 on but gets all 50000. Appending them would leave a
    // file of 70000 bytes, and as no CRC is given, the comparison of the contents below is what
    // catches that.
    WriteFile(save, data.substr(0, 20000));

    Outcome out = Run(faults_->Url("/ignore-range/whole.bin"), save);

    EXPECT_TRUE(out.ok);
    EXPECT_EQ(ReadFile(save), data);
    EXPECT_EQ(last->progress.load(), 1.0f);
    auto requests = faults_->Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[1].method, "GET");
    EXPECT_EQ(requests[1].range, "bytes=20000-");
}

TEST_F(DownloadTest, CrcTextMustMatchExactlyAndAFailedFileIsDeleted) {
    REQUIRE_NGINX();
    // A file whose CRC text has letters, so that its lower-case form differs.
    std::string data;
    std::string crc;
    // Tries seeds until the CRC text contains a letter. With digits alone, the lower-case form
    // would equal the right text and the download would rightly succeed.
    for (unsigned seed = 10;; ++seed) {
        data = RandomBytes(4096, seed);
        crc = CRC::CRC_GetModbus16(std::string_view(data));
        if (std::any_of(crc.begin(), crc.end(), [](char c) { return std::isalpha(static_cast<unsigned char>(c)); }))
            break;
    }
    std::string lower = crc;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    std::string wrong = crc == "0000" ? "0001" : "0000";
    WriteFile(nginx_->root() / "crc.bin", data);

    for (const std::string& given : {wrong, lower}) {
        SCOPED_TRACE(given);
        log.Clear();
        std::string save = persist + "/crc-" + given + ".bin";
        Outcome out = Run(nginx_->Url("crc.bin"), save, given);
        EXPECT_EQ(out.calls, 1);
        EXPECT_FALSE(out.ok);
        EXPECT_TRUE(log.Contains(engine::LogType::Error, "校验失败"));
        // The file has the server's full length, and length is what the next try goes by, so a
        // leftover would count as complete and never be fetched again.
        EXPECT_FALSE(fs::exists(save)) << "a file that failed its check must not stay for the next try";
        EXPECT_FALSE(last->isDone);
    }
}

TEST_F(DownloadTest, ServerAndNetworkFailuresEndAsFailed) {
    std::string data = RandomBytes(10000, 5);
    faults_->Put("f.bin", data);
    int closedPort = FreePort();
    struct Case {
        const char* name;
        std::string url;
        std::int32_t status;  // -1: no response at all
        std::string description;
    } cases[] = {
        {"404", faults_->Url("/missing"), 404, "Not Found"},
        {"refused connection", "http://127.0.0.1:" + std::to_string(closedPort) + "/f.bin", -1, ""},
        {"body longer than the length", faults_->Url("/longer/f.bin"), 200, "OK"},
        {"redirect to ftp", faults_->Url("/to-ftp"), -1, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        log.Clear();
        // Named by the position in cases: the checks after the loop read fail-2.bin, the longer
        // body, so reordering the cases breaks them.
        std::string save = persist + "/fail-" + std::to_string(&c - cases) + ".bin";
        Outcome out = Run(c.url, save);
        EXPECT_EQ(out.calls, 1);
        EXPECT_FALSE(out.ok);
        EXPECT_FALSE(last->isDone);
        EXPECT_TRUE(last->isStop);
        if (c.status > 0) {
            EXPECT_EQ(last->StatusCode.load(), c.status);
            EXPECT_EQ(last->StatusDescription.load(), c.description);
        } else {
            // Without a response there is no status line to compare with, so only the presence of
            // some error text is required.
            EXPECT_FALSE(last->StatusDescription.load().empty());
        }
        EXPECT_TRUE(log.Contains(engine::LogType::Error,
                                 "路径[" + c.url + "]  下载异常:" + last->StatusDescription.load()));
    }
    // The longer body was all written: the next try sees a file longer than the server's and
    // starts over.
    std::string longer = ReadFile(persist + "/fail-2.bin");
    // 10000 bytes of data plus 100 surplus ones.
    EXPECT_EQ(longer.size(), data.size() + 100);
    Outcome again = Run(faults_->Url("/ok/f.bin"), persist + "/fail-2.bin");
    EXPECT_TRUE(again.ok);
    EXPECT_EQ(ReadFile(persist + "/fail-2.bin"), data);
}

TEST_F(DownloadTest, RefusedBeforeAnyRequest) {
    faults_->Put("r.bin", "abc");
    struct Case {
        const char* name;
        std::string url;
        std::string save;
    } cases[] = {
        {"not http", "file:///etc/hostname", persist + "/r1.bin"},
        {"save path outside the persistent folder", faults_->Url("/ok/r.bin"), tmp / "elsewhere/r.bin"},
        {"save path climbing out", faults_->Url("/ok/r.bin"), persist + "/../r.bin"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Outcome out;
        auto job = Start(c.url, c.save, "", out);
        // A single frame has to be enough for the callback, since these jobs are refused without
        // waiting for a server.
        player.Step(1.0 / 60.0);
        EXPECT_EQ(out.calls, 1);
        EXPECT_FALSE(out.ok);
        EXPECT_FALSE(fs::exists(c.save));
        EXPECT_TRUE(log.Contains(engine::LogType::Error, "路径[" + c.url + "]  下载异常:"));
    }
    // Not even a HEAD was sent for the two cases that name this server.
    EXPECT_TRUE(faults_->Requests().empty());
}

TEST_F(DownloadTest, WithoutRoutineRootTheCallbackGetsFalseAtOnce) {
    engine::Object::DestroyImmediate(RoutineRoot::Instance().get());
    faults_->Put("n.bin", "abc");
    Outcome out;
    auto job = Start(faults_->Url("/ok/n.bin"), persist + "/n.bin", "", out);
    // No frame has been stepped yet, so the callback ran inside Start.
    EXPECT_EQ(out.calls, 1);
    EXPECT_FALSE(out.ok);
    EXPECT_TRUE(job->isStop);
    EXPECT_TRUE(log.Contains(engine::LogType::Error, "下载异常:"));
    EXPECT_TRUE(log.Contains("RoutineRoot"));
    // Gives a worker thread started by mistake time to reach the server; without the wait the
    // check below could pass too early.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_TRUE(faults_->Requests().empty());
}

TEST_F(DownloadTest, CloseStopsTheWorkerAndKeepsWhatArrived) {
    std::string data = RandomBytes(400 * 1024, 6);
    faults_->Put("slow.bin", data);
    std::string save = persist + "/slow.bin";
    Outcome out;
    auto job = Start(faults_->Url("/slow/slow.bin"), save, "", out);
    // Waits for part of the body, so that Close interrupts a running transfer and there are bytes
    // to keep.
    ASSERT_TRUE(StepUntil(player, [&] { return job->fileLength.load() >= 4096; }));
    job->Close();
    // The callback is awaited over further frames; Close is not expected to run it directly.
    ASSERT_TRUE(StepUntil(player, [&] { return out.calls > 0; }));
    EXPECT_FALSE(out.ok);
    EXPECT_FALSE(job->isDone);
    EXPECT_EQ(job->StatusDescription.load(), "stopped: the download was closed before it completed")
        << "the last status line of the server must not read as success";
    EXPECT_TRUE(log.Contains(engine::LogType::Error, "下载异常:stopped"));
    std::string kept = ReadFile(save);
    // fileLength has to agree with the disk, and the kept bytes have to be an exact prefix of the
    // data, or a later resume would build on a wrong offset.
    EXPECT_EQ(static_cast<std::int64_t>(kept.size()), job->fileLength.load());
    EXPECT_LT(kept.size(), data.size());
    EXPECT_EQ(kept, data.substr(0, kept.size()));
}

TEST_F(DownloadTest, WebManagerWritesTheResponseAsWarnings) {
    faults_->Put("page.txt", "page body");
    WebManager* web = WebManager::CreateInstance();
    int called = 0;
    web->Get(faults_->Url("/ok/page.txt"), [&](std::string) { ++called; });
    // Waits for the log because the callback cannot serve as a signal: called stays 0 even after a
    // successful response.
    ASSERT_TRUE(StepUntil(player, [&] { return log.Contains(engine::LogType::Warning, "page body"); }));
    web->Get("ftp://127.0.0.1/page.txt", [&](std::string) { ++called; });
    ASSERT_TRUE(StepUntil(player, [&] { return log.Contains(engine::LogType::Warning, "only http and https"); }));
    EXPECT_EQ(called, 0);
    // The one request belongs to the first Get, which therefore sends no HEAD ahead of it.
    EXPECT_EQ(faults_->Requests().size(), 1u);
}
