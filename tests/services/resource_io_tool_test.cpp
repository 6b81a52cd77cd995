#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "services/resource_io_tool.h"
#include "engine/assets/asset_bundle_builder.h"
#include "engine/png_codec.h"
#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/platform/application.h"
#include "engine/player.h"

namespace fs = std::filesystem;
using engine::Debug;

namespace {

std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void Write(const std::string& path, const std::string& bytes) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string Png2x1() {
    engine::PngImage img;
    img.width = 2;
    img.height = 1;
    img.rgba = {1, 2, 3, 4, 5, 6, 7, 8};
    std::string png, error;
    EXPECT_TRUE(engine::PngCodec::Encode(img, png, error)) << error;
    return png;
}

struct Call {
    bool isDone;
    float progress;
    bool withObject;
};

struct ResourceIOToolTest : ::testing::Test {
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        root = "/tmp/h-core-rio-" + std::to_string(getpid()) + "-" + info->name();
        fs::remove_all(root);
        fs::create_directories(root + "/Resources");
        engine::Application::settings().persistentDataPath = root;
        engine::Resources::SetFolder(root + "/Resources");
    }
    void TearDown() override {
        engine::Resources::SetFolder("");
        engine::Application::Reset();
        fs::remove_all(root);
    }
    std::string P(const std::string& rel) const { return root + "/" + rel; }

    std::string root;
    engine::Player player;
    engine::LogCapture capture;
};

TEST_F(ResourceIOToolTest, TextFilesAreWrittenAndReadBack) {
    const std::string path = P("deep/er/t.txt");  // folders are created
    ResourceIOTool::WriteStringByFile(path, "第一行\nline");
    EXPECT_EQ(Read(path), "第一行\nline");  // no byte-order mark
    EXPECT_EQ(ResourceIOTool::ReadStringByFile(path), "第一行\nline");
    ResourceIOTool::CreateFile(path, std::string("a\0b", 3));
    EXPECT_EQ(Read(path), std::string("a\0b", 3));

    EXPECT_EQ(ResourceIOTool::ReadStringByFile(P("missing.txt")), "");
    EXPECT_TRUE(capture.Contains(engine::LogType::Log, "path dont exists ! : " + P("missing.txt")));
    EXPECT_EQ(ResourceIOTool::ReadStringByFile(P("deep")), "");  // a folder is no text
    EXPECT_TRUE(capture.Contains("Load text fail ! message:"));

    ResourceIOTool::DeleteFile(path);
    EXPECT_FALSE(fs::exists(path));
    ResourceIOTool::DeleteFile(path);
    EXPECT_TRUE(capture.Contains(engine::LogType::Log, "File:[" + path + "] dont exists"));
}

TEST_F(ResourceIOToolTest, WriteFailuresAreLoggedAndKeepTheOldFile) {
    Write(P("blocker"), "a file");
    ResourceIOTool::WriteStringByFile(P("blocker/inside.txt"), "x");  // its folder is a file
    EXPECT_TRUE(capture.Contains(engine::LogType::Error, "File Create Fail! \n"));
    ResourceIOTool::CreateFile(std::string("/tmp/nul\0.txt", 13), "x");
    EXPECT_EQ(capture.Count("File Create Fail! \n"), 2u);
    ResourceIOTool::WriteTexture2DByFile(P("none.png"), nullptr);
    EXPECT_FALSE(fs::exists(P("none.png")));
    EXPECT_EQ(Read(P("blocker")), "a file");
}

TEST_F(ResourceIOToolTest, TexturesRoundTripThroughPngFiles) {
    Write(P("in.png"), Png2x1());
    auto texture = ResourceIOTool::ReadTextureByFile(P("in.png"), 64, 64);
    ASSERT_TRUE(texture);
    EXPECT_EQ(texture->width(), 2);
    EXPECT_EQ(texture->pixels32(), (std::vector<std::uint8_t>{1, 2, 3, 4, 5, 6, 7, 8}));

    ResourceIOTool::WriteTexture2DByFile(P("out/copy.png"), texture.get());
    auto back = ResourceIOTool::ReadTextureByFile(P("out/copy.png"), 1, 1);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->pixels32(), texture->pixels32());

    Write(P("bad.png"), Png2x1().substr(0, 30));  // truncated: logged, texture as created
    auto bad = ResourceIOTool::ReadTextureByFile(P("bad.png"), 4, 5);
    ASSERT_TRUE(bad);
    EXPECT_EQ(bad->width(), 4);
    EXPECT_TRUE(bad->pixels32().empty());
    EXPECT_TRUE(capture.Contains(engine::LogType::Error, "ReadTextureByFile: " + P("bad.png")));
    EXPECT_FALSE(ResourceIOTool::ReadTextureByFile(P("absent.png"), 4, 4));
}

TEST_F(ResourceIOToolTest, SynchronousBundleAndResourceReads) {
    engine::AssetBundleBuilder b("texts");
    b.AddText("first", "bundle text");
    b.AddText("second", "other");
    ASSERT_TRUE(b.Write(P("texts.bundle")));
    EXPECT_EQ(ResourceIOTool::ReadStringByBundle(P("texts.bundle")), "bundle text");
    // Unloaded after the read, so the file can be opened again.
    EXPECT_EQ(ResourceIOTool::ReadStringByBundle(P("texts.bundle")), "bundle text");
    EXPECT_EQ(ResourceIOTool::ReadStringByBundle(P("nothing.bundle")), "");

    Write(P("Resources/notes/hello.txt"), "hi");
    EXPECT_EQ(ResourceIOTool::ReadStringByResource("notes/hello.txt"), "hi");  // extension dropped
    EXPECT_EQ(ResourceIOTool::ReadStringByResource("notes/absent"), "");
    EXPECT_EQ(ResourceIOTool::ReadStringByResource("../escape"), "");
}

TEST_F(ResourceIOToolTest, ResourceLoadsShareOneStateAndCallBackEveryFrame) {
    Write(P("Resources/a.txt"), "A");
    Write(P("Resources/b.txt"), "B");
    std::vector<Call> first, second;
    std::shared_ptr<LoadState> seenA, seenB;
    std::string textA;
    ResourceIOTool::ResourceLoadAsync("a", nullptr, services::LoadCallBack([&](std::shared_ptr<LoadState> s, std::shared_ptr<engine::Object> o) {
        first.push_back({s->isDone, s->progress, o != nullptr});
        seenA = s;
        if (auto t = std::dynamic_pointer_cast<engine::TextAsset>(o)) textA = t->text();
    }));
    ResourceIOTool::ResourceLoadAsync("b", engine::TypeOf<engine::TextAsset>(),
                                      services::LoadCallBack([&](std::shared_ptr<LoadState> s, std::shared_ptr<engine::Object> o) {
                                          second.push_back({s->isDone, s->progress, o != nullptr});
                                          seenB = s;
                                      }));
    ResourceIOTool* tool = ResourceIOTool::instance.get();
    ASSERT_TRUE(tool);
    EXPECT_EQ(tool->gameObject()->name(), "ResourceIO");
    EXPECT_EQ(ResourceIOTool::GetInstance(), tool);  // one tool
    ASSERT_EQ(first.size(), 1u);  // the first step runs at once, before the load can finish
    EXPECT_FALSE(first[0].isDone);
    EXPECT_FALSE(first[0].withObject);

    for (int i = 0; i < 3; ++i) player.Step(0.02);
    ASSERT_GE(first.size(), 2u);
    EXPECT_TRUE(first.back().isDone);
    EXPECT_FLOAT_EQ(first.back().progress, 1);
    EXPECT_TRUE(first.back().withObject);
    EXPECT_EQ(textA, "A");
    EXPECT_TRUE(second.back().withObject);
    EXPECT_EQ(seenA, seenB);
    EXPECT_EQ(seenA, tool->m_loadState);
}

TEST_F(ResourceIOToolTest, AMissingResourceEndsAsAFinishedLoadWithoutObject) {
    std::vector<Call> calls;
    ResourceIOTool::ResourceLoadAsync("nothing/here", nullptr,
                                      services::LoadCallBack([&](std::shared_ptr<LoadState> s, std::shared_ptr<engine::Object> o) {
                                          calls.push_back({s->isDone, s->progress, o != nullptr});
                                      }));
    for (int i = 0; i < 3; ++i) player.Step(0.02);
    ASSERT_FALSE(calls.empty());
    EXPECT_TRUE(calls.back().isDone);
    EXPECT_FALSE(calls.back().withObject);
}

TEST_F(ResourceIOToolTest, BundleLoadsReportProgressThenTheNamedBundle) {
    engine::AssetBundleBuilder b("async");
    b.AddText("t", "x");
    ASSERT_TRUE(b.Write(P("async.bundle")));
    std::vector<Call> calls;
    std::shared_ptr<engine::AssetBundle> got;
    ResourceIOTool::AssetsBundleLoadAsync(P("async.bundle"), services::AssetBundleLoadCallBack([&](std::shared_ptr<LoadState> s,
                                                                                          std::shared_ptr<engine::AssetBundle> bundle) {
        calls.push_back({s->isDone, s->progress, bundle != nullptr});
        if (bundle) got = bundle;
    }));
    for (int i = 0; i < 3 && (calls.empty() || !calls.back().isDone); ++i) player.Step(0.02);
    ASSERT_GE(calls.size(), 2u);
    EXPECT_FALSE(calls.front().isDone);
    EXPECT_TRUE(calls.back().isDone);
    ASSERT_TRUE(got);
    EXPECT_EQ(got->name(), P("async.bundle"));
    got->Unload(true);

    calls.clear();
    ResourceIOTool::AssetsBundleLoadAsync(P("absent.bundle"), services::AssetBundleLoadCallBack([&](std::shared_ptr<LoadState> s,
                                                                                           std::shared_ptr<engine::AssetBundle> bundle) {
        calls.push_back({s->isDone, s->progress, bundle != nullptr});
    }));
    for (int i = 0; i < 3; ++i) player.Step(0.02);
    ASSERT_FALSE(calls.empty());
    EXPECT_TRUE(calls.back().isDone);
    EXPECT_FALSE(calls.back().withObject);
}

TEST_F(ResourceIOToolTest, AWebLoadThatCompletesAtOnceCallsBackOnce) {
    int calls = 0;
    std::shared_ptr<engine::WebRequest> seen;
    // A request refused before any transfer is done when it starts.
    ResourceIOTool::WebLoadAsync("ftp://127.0.0.1:9/x", services::WebLoadCallBack([&](std::shared_ptr<LoadState> s,
                                                                             std::shared_ptr<engine::WebRequest> r) {
        ++calls;
        EXPECT_TRUE(s->isDone);
        seen = r;
    }));
    for (int i = 0; i < 3; ++i) player.Step(0.02);
    EXPECT_EQ(calls, 1);
    ASSERT_TRUE(seen);
    EXPECT_EQ(seen->url(), "ftp://127.0.0.1:9/x");
    EXPECT_FALSE(seen->error().empty());
}

TEST_F(ResourceIOToolTest, ADestroyedToolIsMadeAgain) {
    ResourceIOTool* first = ResourceIOTool::GetInstance();
    engine::Object::DestroyImmediate(first->gameObject());
    ResourceIOTool* second = ResourceIOTool::GetInstance();
    ASSERT_TRUE(second);
    EXPECT_FALSE(second->IsDestroyed());
    EXPECT_EQ(LoadState::CompleteState()->isDone, true);
    EXPECT_FLOAT_EQ(LoadState::CompleteState()->progress, 1);
}

}  // namespace
