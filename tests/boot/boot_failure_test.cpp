/*
 * Boots a packed sample app in a separate player process after damaging the bundle of its base
 * template, and checks the exit code and the console text. Each row of the table at the end
 * supplies one kind of damage, the exit code and the reason to look for. The test copies the app,
 * finds the bundle's file name through the manifest, applies the damage, and runs the player on
 * the copy. The built sample itself is not changed, so the rows do not depend on each other.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zip.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "engine/assets/asset_bundle.h"
#include "engine/assets/asset_bundle_builder.h"
#include "engine/json_types.h"

namespace fs = std::filesystem;

namespace {

// Both paths are build products under the binary folder; the test skips itself when either is
// absent.
const fs::path kApp = fs::path(HOST_BINARY_DIR) / "sample-app";
const fs::path kPlayer = fs::path(HOST_BINARY_DIR) / "tools/gamehost";

std::string ReadFile(const fs::path& p) {
    // Binary mode here and in WriteFile keeps the bytes exact; a bundle changed by newline
    // translation would be damaged in a way the row did not intend.
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void WriteFile(const fs::path& p, const std::string& bytes) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// The manifest template's JSON (the entry "assets/0" of "mainfest.bytes").
engine::Json ReadManifest(const fs::path& file) {
    int err = 0;
    zip_t* z = zip_open(file.c_str(), ZIP_RDONLY, &err);
    // A file that cannot be opened gives an empty Json rather than an error; the test then finds
    // no guid and stops at its own check.
    if (!z) return {};
    engine::Json tree;
    if (zip_file_t* f = zip_fopen(z, "assets/0", 0)) {
        std::string text;
        char buf[4096];
        // Reads until zip_fread returns 0 at the end or a negative number on failure, so a failed
        // read leaves the text gathered so far for the parser.
        for (zip_int64_t n; (n = zip_fread(f, buf, sizeof buf)) > 0;) text.append(buf, static_cast<size_t>(n));
        zip_fclose(f);
        // The last argument turns parse exceptions off, so bad text comes back as a discarded
        // value and zip_close below is still reached.
        tree = engine::Json::parse(text, nullptr, false);
    }
    zip_close(z);
    return tree;
}

// One row of the table. The "intact" row changes nothing and serves as the control: it shows that
// the same command boots to exit code 0 when the bundle is whole.
struct Damage {
    const char* name;
    // Damages the copied app's streaming folder; `base` is the base template's bundle file.
    std::function<void(const fs::path& streaming, const fs::path& base)> apply;
    int exitCode;
    const char* reason;  // expected in the console
};

class BaseBundleDamage : public testing::TestWithParam<Damage> {};

// A copy of the packed sample with the base template's bundle damaged boots to a non-zero exit, and
// the console says which bundle and why.
TEST_P(BaseBundleDamage, EndsTheBootWithAReason) {
    if (!fs::exists(kApp / "assets/StreamingResources/mainfest.bytes") || !fs::exists(kPlayer))
        GTEST_SKIP() << "the sample app or the player is not built";
    const Damage& d = GetParam();
    // The process id and the row's name are both part of the folder name, so rows running at the
    // same time in separate processes do not share a copy.
    fs::path work = fs::temp_directory_path() / ("gh-bootfail-" + std::to_string(::getpid()) + "-" + d.name);
    fs::remove_all(work);
    fs::create_directories(work);
    fs::copy(kApp, work / "app", fs::copy_options::recursive);
    fs::path streaming = work / "app/assets/StreamingResources";
    engine::Json manifest = ReadManifest(streaming / "mainfest.bytes");
    const auto& fields = manifest["components"][0]["fields"];
    std::string guid;
    // Path and Guid are parallel lists: the guid at index i belongs to the path at index i. If the
    // path were at index 2, the bundle would be "prefabs/" plus Guid[2] plus ".bytes".
    for (size_t i = 0; i < fields["Path"].size(); ++i)
        if (fields["Path"][i] == "Prefabs/BasePrefab.prefab") guid = fields["Guid"][i];
    ASSERT_FALSE(guid.empty()) << "the sample manifest names no base template";
    d.apply(streaming, streaming / "prefabs" / (guid + ".bytes"));

    // The run is bounded at 60 frames of 0.016 s, just under one second of game time, so a boot
    // that neither starts nor fails still ends. Error output is merged into the pipe, because the
    // reason may be printed on either stream.
    std::string command = kPlayer.string() + " --frames 60 --dt 0.016 --persistent " + (work / "persistent").string() +
                          " " + (work / "app").string() + " 2>&1";
    FILE* pipe = ::popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string out;
    char buf[4096];
    // The output is drained before pclose, since a player blocked on a full pipe would never exit.
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, pipe)) > 0;) out.append(buf, n);
    int status = ::pclose(pipe);
    // pclose returns a wait status, not an exit code; the code may be taken out of it only after a
    // normal exit.
    ASSERT_TRUE(WIFEXITED(status)) << out;
    EXPECT_EQ(WEXITSTATUS(status), d.exitCode) << out;
    if (d.exitCode != 0) {
        EXPECT_NE(out.find("Boot failed: the base template bundle \"Prefabs/BasePrefab"), std::string::npos) << out;
        EXPECT_NE(out.find(d.reason), std::string::npos) << out;
        // A failed boot must also stop before the game's scripts start, so the start line that the
        // intact row requires is forbidden here.
        EXPECT_EQ(out.find("GameMain.Start:"), std::string::npos) << out;
    } else {
        EXPECT_NE(out.find("GameMain.Start:"), std::string::npos) << out;
    }
    // A fatal check above returns early and leaves this folder behind.
    fs::remove_all(work);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BaseBundleDamage,
    testing::Values(
        Damage{"intact", [](const fs::path&, const fs::path&) {}, 0, ""},
        Damage{"missing", [](const fs::path&, const fs::path& base) { fs::remove(base); }, 1,
               "the bundle file is missing"},
        Damage{"empty", [](const fs::path&, const fs::path& base) { WriteFile(base, ""); }, 1,
               "the bundle file is empty"},
        Damage{"truncated",
               [](const fs::path&, const fs::path& base) {
                   std::string bytes = ReadFile(base);
                   // Keeps the first half, so a bundle of 1001 bytes becomes 500. The file is
                   // present and not empty, which separates this row from the two before it.
                   WriteFile(base, bytes.substr(0, bytes.size() / 2));
               },
               1, "the bundle file is damaged"},
        Damage{"corrupt",
               [](const fs::path&, const fs::path& base) {
                   std::string bytes = ReadFile(base);
                   // Changes the bytes at 0, 7, 14 and so on, and leaves the length alone. XOR
                   // with a value other than zero alters each byte it touches, so the file surely
                   // differs.
                   for (size_t i = 0; i < bytes.size(); i += 7) bytes[i] = static_cast<char>(bytes[i] ^ 0x5a);
                   WriteFile(base, bytes);
               },
               1, "the bundle file is damaged"},
        // A row whose file name leaves the bundle folder is refused when the manifest is read.
        Damage{"refused_row",
               [](const fs::path& streaming, const fs::path&) {
                   // Here the bundle stays whole and its manifest row is changed: a guid "abc"
                   // becomes "../abc". The manifest is then rebuilt under its old name, and the
                   // boot must report the row as absent rather than open a file outside the
                   // folder.
                   engine::Json manifest = ReadManifest(streaming / "mainfest.bytes");
                   auto& fields = manifest["components"][0]["fields"];
                   for (size_t i = 0; i < fields["Path"].size(); ++i)
                       if (fields["Path"][i] == "Prefabs/BasePrefab.prefab")
                           fields["Guid"][i] = "../" + fields["Guid"][i].get<std::string>();
                   engine::AssetBundleBuilder builder("mainfest");
                   builder.AddTemplate("mainfest", manifest);
                   ASSERT_TRUE(builder.Write((streaming / "mainfest.bytes").string()));
               },
               1, "has no row in the manifest"}),
    [](const testing::TestParamInfo<Damage>& info) { return std::string(info.param.name); });

}  // namespace
