// Shared helpers of the resource tests: temporary folders, an app folder with bundles and a manifest,
// and a fixture that runs a player with the resource manager.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "services/game_log.h"
#include "engine/platform/application.h"
#include "engine/assets/asset_bundle.h"
#include "engine/assets/asset_bundle_builder.h"
#include "engine/log.h"
#include "engine/player.h"
#include "resources/asset_info.h"
#include "packer/bundle_packer.h"
#include "resources/resource_common.h"
#include "resources/resources_manager.h"

namespace restest {

namespace fs = std::filesystem;
using namespace EngineBridge::Resource;

class TempDir {
public:
    TempDir() {
        static std::atomic<int> counter{0};
        path_ = fs::temp_directory_path() / ("h-res-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        fs::remove_all(path_);
        fs::create_directories(path_);
    }
    ~TempDir() {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    const fs::path& path() const { return path_; }
    std::string str() const { return path_.string(); }

private:
    fs::path path_;
};

inline void WriteFile(const fs::path& p, const std::string& bytes) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary | std::ios::trunc) << bytes;
}

inline std::string ReadFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The bundles of an app folder, one per manifest row, and the manifest.
class AppBuilder {
public:
    explicit AppBuilder(fs::path appDir) : streaming_(packer::BundlePacker::StreamingFolder(appDir.string())) {}

    struct Row {
        packer::ManifestRow row;
        std::unique_ptr<engine::AssetBundleBuilder> bundle;
    };

    // A row with Path `path` needing `deps`; its bundle holds what the caller adds to it, or else one
    // text asset named after the path's last part whose text is the key.
    engine::AssetBundleBuilder& Add(const std::string& path, std::vector<std::string> deps = {}) {
        AssetInfo info(path, "");
        auto& r = rows_[info.PathWithOutSuffix()];
        r.row.Path = path;
        r.row.Guid = packer::BundlePacker::MakeGuid(info.PathWithOutSuffix());
        r.row.Dep = std::move(deps);
        r.bundle = std::make_unique<engine::AssetBundleBuilder>(info.PathWithOutSuffix());
        return *r.bundle;
    }

    // Where a row's bundle file goes in the packaged folder.
    std::string FileOf(const std::string& key) const {
        const auto& r = rows_.at(key).row;
        return streaming_ + "/" + AssetInfo(r.Path, r.Guid).LoadPath() + ".bytes";
    }
    std::string ManifestFile() const { return streaming_ + "/mainfest.bytes"; }

    void Write() {
        std::vector<packer::ManifestRow> rows;
        for (auto& [key, r] : rows_) {
            if (r.bundle->assetCount() == 0) r.bundle->AddText(ResourceCommon::GetFileName(key, false), key);
            std::string error;
            ASSERT_TRUE(r.bundle->Write(FileOf(key), &error)) << error;
            rows.push_back(r.row);
        }
        std::string error;
        ASSERT_TRUE(packer::BundlePacker::WriteManifest(ManifestFile(), rows, &error)) << error;
    }

private:
    std::string streaming_;
    std::map<std::string, Row> rows_;
};

// A player with the resource manager over a temporary app folder (bundles on, Android paths).
class ManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Application::Reset();
        auto& s = engine::Application::settings();
        s.platform = engine::RuntimePlatform::Android;
        s.dataPath = app_.str();
        s.persistentDataPath = persistent_.str();
        s.version = "1.0.0";
        GameLog::Init(std::make_shared<EngineLoggerUtility>(""), GameLog::LogLevel::All);
        ResourcesManager::UsedAssetBundle = true;
        player_ = std::make_unique<engine::Player>();
    }
    void TearDown() override {
        player_.reset();
        ResourcesManager::UsedAssetBundle = false;
        GameLog::Reset();
        engine::Application::Reset();
    }

    // Writes the app's bundles and starts the manager on them.
    ResourcesManager* Boot() {
        bundles_.Write();
        ResourcesManager* m = ResourcesManager::CreateInstance();
        m->InitLoad();
        return m;
    }
    void Step(int frames = 1) {
        for (int i = 0; i < frames; ++i) player_->Step(1.0 / 60);
    }
    int CountOf(ResourcesManager* m, const std::string& key) {
        auto unit = m->FindLoadedUnit(key);
        return unit ? unit->ReferenceCount() : -1;
    }
    bool Opened(ResourcesManager* m, const std::string& key) { return m->FindLoadedUnit(key) != nullptr; }

    // Collects the handles an asset callback receives.
    AssetCallBack Collect(std::vector<std::shared_ptr<ResourceRef>>& into) {
        return AssetCallBack([&into](std::shared_ptr<ResourceRef> r) { into.push_back(std::move(r)); });
    }

    engine::LogCapture log_;
    TempDir app_, persistent_;
    AppBuilder bundles_{app_.path()};
    std::unique_ptr<engine::Player> player_;
};

inline std::string TextOf(const std::shared_ptr<ResourceRef>& r) {
    auto* t = r ? dynamic_cast<engine::TextAsset*>(r->Asset()) : nullptr;
    return t ? t->text() : std::string("<none>");
}

}  // namespace restest
