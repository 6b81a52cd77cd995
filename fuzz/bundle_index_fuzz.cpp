// The bundle container's index: the input is the text of "bundle.json" in an archive that also
// holds a few data entries (a template, a text, a material, a data asset's fields). The bundle is
// opened, every asset loaded by name and by kind, templates instantiated, and it is unloaded.
// Errors are expected, crashes and leaks are not.
#include <unistd.h>
#include <zip.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "engine/assets/asset_bundle.h"
#include "engine/game_object.h"
#include "engine/player.h"
#include "engine/reflection/object_template.h"

namespace {

const char* const kEntries[][2] = {
    {"assets/0", R"({"name":"T","children":[{"name":"C","position":[1,2,3]}]})"},
    {"assets/1", "some text"},
    {"assets/2", R"({"shader":"UI/Grey","properties":[{"name":"_A","type":"Float","value":0.5}]})"},
    {"assets/3", R"({"flag":true})"},
};

// One archive file per fuzzing process, removed when it exits.
struct Archive {
    std::string path =
        (std::filesystem::temp_directory_path() / ("bundle-index-fuzz-" + std::to_string(::getpid()) + ".bytes")).string();
    ~Archive() {
        std::error_code ec;
        std::filesystem::remove(path, ec);
    }
};

const std::string& ArchivePath() {
    static const Archive archive;
    return archive.path;
}

bool WriteArchive(const std::string& index) {
    int err = 0;
    zip_t* z = zip_open(ArchivePath().c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    if (!z) return false;
    zip_file_add(z, "bundle.json", zip_source_buffer(z, index.data(), index.size(), 0), 0);
    for (auto& [name, text] : kEntries) zip_file_add(z, name, zip_source_buffer(z, text, std::char_traits<char>::length(text), 0), 0);
    return zip_close(z) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (!WriteArchive(std::string(reinterpret_cast<const char*>(data), size))) return 0;
    engine::Player player;
    auto bundle = engine::AssetBundle::LoadFromFile(ArchivePath());
    if (!bundle) return 0;
    for (const std::string& name : bundle->GetAllAssetNames()) {
        bundle->LoadAsset(name, nullptr);
        if (auto t = std::dynamic_pointer_cast<engine::ObjectTemplate>(bundle->LoadAsset(name, engine::TypeOf<engine::GameObject>())))
            engine::TemplateInstantiator::Instantiate(*t);
    }
    bundle->LoadAllAssets();
    bundle->Unload(true);
    for (engine::GameObject* root : player.activeScene()->GetRootGameObjects()) engine::Object::DestroyImmediate(root);
    player.Step(0.02);
    return 0;
}
