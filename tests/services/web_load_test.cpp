// ResourceIOTool.WebLoadAsync over the engine's web request, against local servers: text, bytes and
// bundles; HTTP errors, a server that stops mid-answer, a stalled one, an abort.
#include <gtest/gtest.h>

#include "engine/assets/asset_bundle_builder.h"
#include "engine/assets/download_handler_asset_bundle.h"
#include "engine/log.h"
#include "engine/web_request.h"
#include "services/resource_io_tool.h"
#include "resources/transfer_support.h"

using namespace transfer_test;

namespace {

// Ordinary downloads come from nginx and misbehaving ones from FaultServer. Requests advance only
// as the tests step the player.
class WebLoadTest : public ::testing::Test {
protected:
    // A missing binary and a failed start both leave nginx_ null, which is what the tests that
    // need it check before skipping.
    void SetUp() override {
        if (!NginxBinary().empty()) {
            nginx_ = std::make_unique<Nginx>();
            if (!nginx_->Start()) nginx_.reset();
        }
    }
    // The timeout is static and outlives the fixture. Restoring it here also covers a test that
    // returned early from a failed ASSERT.
    void TearDown() override { engine::WebRequest::defaultTimeout = 60; }

    // What one callback reported, copied at that moment, so that earlier entries keep their values
    // as the load goes on.
    struct Call {
        bool isDone;
        float progress;
        std::shared_ptr<engine::WebRequest> request;
    };
    // Loads `url` through the tool; the calls it made, the last one done (or a test failure).
    std::vector<Call> Load(const std::string& url) {
        std::vector<Call> calls;
        ResourceIOTool::WebLoadAsync(url, services::WebLoadCallBack([&](std::shared_ptr<LoadState> s, std::shared_ptr<engine::WebRequest> r) {
            calls.push_back({s->isDone, s->progress, r});
        }));
        // The emptiness test must come first, since back() on an empty vector is undefined.
        // Stepping goes on until the newest call reports completion, because the callback writes
        // into this function's local vector.
        EXPECT_TRUE(StepUntil(player, [&] { return !calls.empty() && calls.back().isDone; }));
        return calls;
    }

    engine::Player player;
    engine::LogCapture log;
    FaultServer faults_;
    std::unique_ptr<Nginx> nginx_;
    TempDir tmp_{"web"};
};

TEST_F(WebLoadTest, TextAndBytesArriveOverFramesWithOneCallbackPerFrame) {
    if (!nginx_) GTEST_SKIP() << "nginx is not available";
    std::string bytes = RandomBytes(300 * 1024, 7);
    // An embedded zero byte exposes any handling of the body as a C string, which would cut it
    // after five bytes.
    bytes[5] = '\0';
    WriteFile(nginx_->root() / "blob.bin", bytes);
    WriteFile(nginx_->root() / "hello.txt", "你好, web");

    auto calls = Load(nginx_->Url("hello.txt"));
    ASSERT_GE(calls.size(), 2u) << "the request completes no earlier than the next frame";
    // Writing i + 1 < size leaves out the last call, the one that is done, and avoids subtracting
    // from an unsigned size.
    for (size_t i = 0; i + 1 < calls.size(); ++i) EXPECT_FALSE(calls[i].isDone);
    const auto& text = calls.back().request;
    EXPECT_EQ(text->text(), "你好, web");
    EXPECT_EQ(text->responseCode(), 200);
    EXPECT_EQ(text->error(), "");
    EXPECT_FLOAT_EQ(calls.back().progress, 1);
    // Every call passes the same request.
    for (const auto& c : calls) EXPECT_EQ(c.request, text);

    // The vector is a temporary, but copying the shared_ptr out of it keeps the request alive for
    // the checks below.
    auto blob = Load(nginx_->Url("blob.bin")).back().request;
    EXPECT_EQ(blob->data().size(), bytes.size());
    // Comparing inside EXPECT_TRUE keeps 300 KB of binary data out of a failure message.
    EXPECT_TRUE(blob->text() == bytes);
    EXPECT_EQ(blob->downloadedBytes(), bytes.size());
}

TEST_F(WebLoadTest, ABundleIsOpenedFromTheDownloadedBytes) {
    if (!nginx_) GTEST_SKIP() << "nginx is not available";
    engine::AssetBundleBuilder builder("web/ui.bundle");
    builder.AddText("greeting", "from the web");
    ASSERT_TRUE(builder.Write((nginx_->root() / "ui.bundle").string()));
    WriteFile(nginx_->root() / "junk.bundle", "not a zip");

    auto request = Load(nginx_->Url("ui.bundle")).back().request;
    auto bundle = engine::DownloadHandlerAssetBundle::GetContent(request);
    ASSERT_TRUE(bundle);
    EXPECT_EQ(bundle->bundleName(), "web/ui.bundle");
    auto text = bundle->LoadAsset<engine::TextAsset>("greeting");
    ASSERT_TRUE(text);
    EXPECT_EQ(text->text(), "from the web");
    // Asking the same request again returns the bundle already opened, not a second one.
    EXPECT_EQ(engine::DownloadHandlerAssetBundle::GetContent(request), bundle);
    // A second download of the same bundle while it is open is refused, as a second open of a file is.
    auto again = Load(nginx_->Url("ui.bundle")).back().request;
    EXPECT_FALSE(engine::DownloadHandlerAssetBundle::GetContent(again));
    EXPECT_TRUE(log.Contains(engine::LogType::Error, "already loaded"));
    bundle->Unload(true);
    // The refusal is not remembered: once the first bundle is unloaded, the same request can open
    // its bytes. The next line fetches that bundle again to unload it.
    EXPECT_TRUE(engine::DownloadHandlerAssetBundle::GetContent(again));
    engine::DownloadHandlerAssetBundle::GetContent(again)->Unload(true);

    // Drops the earlier errors, so the messages matched below can come only from the junk and
    // missing downloads.
    log.Clear();
    auto junk = Load(nginx_->Url("junk.bundle")).back().request;
    EXPECT_FALSE(engine::DownloadHandlerAssetBundle::GetContent(junk));
    EXPECT_TRUE(log.Contains(engine::LogType::Error, "not a bundle archive"));
    auto missing = Load(nginx_->Url("none.bundle")).back().request;
    EXPECT_FALSE(engine::DownloadHandlerAssetBundle::GetContent(missing));
    EXPECT_TRUE(log.Contains(engine::LogType::Error, "404"));
}

TEST_F(WebLoadTest, FailuresAreReportedOnTheRequest) {
    faults_.Put("big.bin", RandomBytes(200 * 1024, 3));
    // Expected outcome for one URL; error is a fragment looked for in the message, not the whole
    // text. The status and the network flag are separate: a transfer cut after the headers keeps
    // its 200 and is still a network error, while a refused connection never gets a status and
    // reports 0. "onnect" matches either capitalisation of the word.
    struct Case {
        const char* name;
        std::string url;
        long code;
        bool network, http;
        const char* error;
    } cases[] = {
        {"404", faults_.Url("/missing"), 404, false, true, "HTTP/1.1 404 Not Found"},
        {"stops mid-answer", faults_.Url("/drop/big.bin"), 200, true, false, "transfer closed"},
        {"refused connection", "http://127.0.0.1:" + std::to_string(FreePort()) + "/x", 0, true, false, "onnect"},
        {"redirect to ftp", faults_.Url("/to-ftp"), 302, true, false, "ftp"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto r = Load(c.url).back().request;
        EXPECT_EQ(r->responseCode(), c.code);
        EXPECT_EQ(r->isNetworkError(), c.network);
        EXPECT_EQ(r->isHttpError(), c.http);
        EXPECT_NE(r->error().find(c.error), std::string::npos) << r->error();
    }
    // An HTTP error keeps the body the server sent.
    EXPECT_EQ(Load(faults_.Url("/missing")).back().request->text(), "not found");
}

TEST_F(WebLoadTest, AStalledServerTimesOutAndARequestCanBeAborted) {
    faults_.Put("slow.bin", RandomBytes(400 * 1024, 5));
    // Short enough for the slow download to run into it. More than two callbacks show that
    // progress was still reported before the request gave up.
    engine::WebRequest::defaultTimeout = 0.3;
    auto slow = Load(faults_.Url("/slow/slow.bin"));
    EXPECT_EQ(slow.back().request->error(), "Request timeout");
    EXPECT_GT(slow.size(), 2u);

    // Raised again so that the next request ends through Abort and not through the timeout.
    engine::WebRequest::defaultTimeout = 60;
    auto running = engine::WebRequest::Get(faults_.Url("/slow/slow.bin"));
    // Waiting for the first bytes makes sure the abort hits a transfer in progress, with progress
    // strictly between 0 and 1.
    ASSERT_TRUE(StepUntil(player, [&] { return running->downloadedBytes() > 0; }));
    EXPECT_FALSE(running->isDone());
    float progress = running->downloadProgress();
    EXPECT_GT(progress, 0);
    EXPECT_LT(progress, 1);
    running->Abort();
    ASSERT_TRUE(StepUntil(player, [&] { return running->isDone(); }));
    EXPECT_EQ(running->error(), "Request aborted");

    // Dropping a running request stops its worker.
    auto dropped = engine::WebRequest::Get(faults_.Url("/slow/slow.bin"));
    player.Step(0.02);
    dropped.reset();
}

TEST_F(WebLoadTest, HostileUrlsCompleteAtOnceWithAnError) {
    // The explicit length of 19 counts the 17 characters up to the last slash, the zero byte and
    // the x. Without it the string would end at the zero byte and become an ordinary URL.
    for (std::string url : {std::string("ftp://127.0.0.1/x"), std::string("file:///etc/passwd"), std::string(""),
                            std::string("http://127.0.0.1/\0x", 19), std::string("javascript:alert(1)")}) {
        SCOPED_TRACE(url);
        int calls = 0;
        std::shared_ptr<engine::WebRequest> seen;
        ResourceIOTool::WebLoadAsync(url, services::WebLoadCallBack([&](std::shared_ptr<LoadState> s, std::shared_ptr<engine::WebRequest> r) {
            ++calls;
            EXPECT_TRUE(s->isDone);
            seen = r;
        }));
        // Further frames are stepped after completion so that a repeated callback would raise the
        // count above 1.
        for (int i = 0; i < 3; ++i) player.Step(0.02);
        EXPECT_EQ(calls, 1);
        ASSERT_TRUE(seen);
        EXPECT_TRUE(seen->isNetworkError());
        EXPECT_EQ(seen->error(), "only http and https URLs can be requested");
    }
}

}  // namespace
