/*
 * Checks ZipUtility's packing and unpacking against the zip and unzip commands, which must be
 * installed, and against archives built directly with libzip. A case prepares files in a temporary
 * folder, starts a request, and compares its state, the captured log and the files on disk with
 * what is expected. Requests that get as far as running are polled through isDone; those refused
 * at once are examined straight after the call. The fixture makes the temporary folder the
 * streaming folder and a subfolder of it the persistent one, so a path can lie inside one and
 * outside the other. The last case also holds FileTool's folder walk to the same rule for links as
 * packing.
 */
#include <gtest/gtest.h>
#include <zip.h>

#include <cstdlib>
#include <memory>
#include <set>

#include "engine/platform/application.h"
#include "engine/log.h"
#include "resources/zip_utility.h"
#include "services/file_tool.h"
#include "resources/transfer_support.h"

using namespace transfer_test;

namespace {

// Hands back the status from system(); callers compare it with 0, which means the command ran and
// succeeded.
int Sh(const std::string& command) { return std::system(command.c_str()); }

// False after WaitUntil's default twenty seconds. Callers wrap it in ASSERT_TRUE, so a request
// that hangs ends the case before its results are read.
bool WaitDone(const std::shared_ptr<ZipRequest>& r) {
    return WaitUntil([&] { return r->isDone.load(); });
}

// Paths are relative to root, and folders are left out. A missing root gives an empty set, so
// "nothing extracted" compares equal whether or not the output folder was made.
std::set<std::string> FilesBelow(const fs::path& root) {
    std::set<std::string> out;
    if (!fs::exists(root)) return out;
    for (auto& e : fs::recursive_directory_iterator(root))
        if (!e.is_directory()) out.insert(fs::relative(e.path(), root).string());
    return out;
}

// With symlink set, data is the path the link points to.
struct Entry {
    std::string name;
    std::string data;
    bool symlink = false;
};

// An archive written with libzip directly, so entry names and attributes can be anything.
void MakeArchive(const std::string& path, const std::vector<Entry>& entries) {
    int err = 0;
    // ZIP_TRUNCATE discards an archive already at this path, so a case can use one path twice.
    zip_t* za = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    ASSERT_NE(za, nullptr);
    for (const auto& e : entries) {
        // The final 0 tells libzip not to free the buffer. libzip reads it only in zip_close, so
        // the entries must stay alive and unchanged until then.
        zip_source_t* s = zip_source_buffer(za, e.data.data(), e.data.size(), 0);
        zip_int64_t i = zip_file_add(za, e.name.c_str(), s, ZIP_FL_ENC_UTF_8);
        ASSERT_GE(i, 0) << e.name << ": " << zip_strerror(za);
        // On Unix the upper 16 bits of the external attributes hold the file mode; 0120777 is a
        // symbolic link with all permission bits set.
        if (e.symlink)
            zip_file_set_external_attributes(za, static_cast<zip_uint64_t>(i), 0, ZIP_OPSYS_UNIX, 0120777u << 16);
    }
    // The archive is written out here, so an error in the data or the path shows up only at this
    // point.
    ASSERT_EQ(zip_close(za), 0);
}

class ZipTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The settings are reached through static calls and outlive the fixture, so they are reset
        // before and after each case to keep paths and limits from carrying over.
        engine::Application::Reset();
        engine::Application::settings().persistentDataPath = persist;
        // Archives and packed folders of these cases lie in the temporary folder, read as streaming.
        engine::Application::settings().streamingAssetsPath = tmp.path().string();
        fs::create_directories(persist);
    }
    void TearDown() override { engine::Application::Reset(); }

    // a/one.txt, a/b/two.bin, c/three.txt under src/
    void MakeTree() {
        WriteFile(tmp.path() / "src/a/one.txt", "one\n");
        WriteFile(tmp.path() / "src/a/b/two.bin", two);
        WriteFile(tmp.path() / "src/c/three.txt", "three three three\n");
    }
    // The whole set of files is compared, so an extra file fails the check as well as a missing
    // one.
    void ExpectTree(const fs::path& out) {
        EXPECT_EQ(FilesBelow(out), (std::set<std::string>{"a/one.txt", "a/b/two.bin", "c/three.txt"}));
        EXPECT_EQ(ReadFile(out / "a/one.txt"), "one\n");
        EXPECT_EQ(ReadFile(out / "a/b/two.bin"), two);
        EXPECT_EQ(ReadFile(out / "c/three.txt"), "three three three\n");
    }

    engine::LogCapture log;
    // Must be declared before persist, whose initialiser uses it.
    TempDir tmp{"zip"};
    std::string persist = tmp / "persist";
    // Random bytes hardly compress, so this entry takes up about 100 KiB in an archive too and
    // makes up nearly all of it.
    std::string two = RandomBytes(100 * 1024, 7);
};

}  // namespace

TEST_F(ZipTest, ExtractsArchivesMadeByTheZipTool) {
    MakeTree();
    // Both ways of passing an archive, a path and a byte vector, each with and without a password.
    struct Case {
        std::string password;
        bool fromBytes;
    } cases[] = {{"", false}, {"", true}, {"secret", false}, {"secret", true}};
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE("password '" + c.password + "', " + (c.fromBytes ? "bytes" : "file"));
        std::string archive = tmp / ("tree" + std::to_string(n) + ".zip");
        std::string flag = c.password.empty() ? "" : "-P " + c.password + " ";
        // zip runs inside src so that entries are named "a/..." and "c/..." and not by their full
        // path.
        ASSERT_EQ(Sh("cd " + (tmp / "src") + " && zip -q -r " + flag + archive + " a c"), 0);
        // n is raised here, after the archive name has used it, so each case has an archive and an
        // output folder of its own.
        fs::path out = fs::path(persist) / ("out" + std::to_string(n++));

        std::shared_ptr<ZipRequest> r;
        if (c.fromBytes) {
            std::string bytes = ReadFile(archive);
            r = ZipUtility::UnzipFileAsync(std::vector<std::uint8_t>(bytes.begin(), bytes.end()), out.string(),
                                           c.password);
        } else {
            r = ZipUtility::UnzipFileAsync(archive, out.string(), c.password);
        }
        ASSERT_TRUE(WaitDone(r));
        EXPECT_TRUE(r->isSuccess()) << r->error();
        EXPECT_TRUE(r->isEnd());
        EXPECT_FALSE(r->bZip);
        // Counts files only: the zip tool's -r also stores entries for the folders a, a/b and c,
        // and these are not included.
        EXPECT_EQ(r->index.load(), 3);
        EXPECT_EQ(r->AllSize.load(), static_cast<std::int64_t>(fs::file_size(archive)));
        // The extracted bytes: 4 for "one\n", 102400 for two.bin and 18 for the third file,
        // together 102422.
        EXPECT_EQ(r->size.load(), static_cast<std::int64_t>(4 + two.size() + 18));
        // Extracted bytes over the archive's size on disk, so a finished extraction need not end
        // at exactly 1.
        EXPECT_FLOAT_EQ(r->progress(), static_cast<float>(r->size.load()) / static_cast<float>(r->AllSize.load()));
        ExpectTree(out);
    }
}

TEST_F(ZipTest, EntriesLeavingTheFolderAndSymbolicLinksAreRefusedTheRestExtract) {
    std::string archive = tmp / "evil.zip";
    // Names are judged by where they lead, not by whether they contain "..": "ok/b/../inside.txt"
    // stays within the folder and becomes ok/inside.txt, while "ok/../../evil3.txt" ends one level
    // above it. Backslashes count as separators too, although on Linux they are ordinary
    // characters in a file name.
    MakeArchive(archive, {
                             {"ok/good.txt", "good"},
                             {"../evil1.txt", "x"},
                             {"/tmp/evil2.txt", "x"},
                             {"ok/../../evil3.txt", "x"},
                             {"ok\\..\\..\\evil4.txt", "x"},
                             {"ok/link", "/etc/passwd", true},
                             {"ok/b/../inside.txt", "inside"},
                             {"ok/./dot.txt", "dot"},
                         });
    // The output lies one level below "nest", so an entry that climbs out by one level would land
    // in nest, where the second FilesBelow check would see it.
    fs::path out = fs::path(persist) / "nest/out";
    auto r = ZipUtility::UnzipFileAsync(archive, out.string(), "");
    ASSERT_TRUE(WaitDone(r));
    // A single refused entry makes the whole request unsuccessful, even though the other entries
    // are extracted.
    EXPECT_FALSE(r->isSuccess());
    EXPECT_TRUE(r->isEnd());
    EXPECT_EQ(r->index.load(), 3);
    EXPECT_EQ(FilesBelow(out), (std::set<std::string>{"ok/good.txt", "ok/inside.txt", "ok/dot.txt"}));
    EXPECT_EQ(ReadFile(out / "ok/inside.txt"), "inside");
    EXPECT_EQ(FilesBelow(fs::path(persist) / "nest"), (std::set<std::string>{"out/ok/good.txt", "out/ok/inside.txt", "out/ok/dot.txt"}));
    EXPECT_FALSE(fs::exists(persist + "/evil1.txt"));
    EXPECT_FALSE(fs::exists("/tmp/evil2.txt"));
    // Each refused entry has its own error in the log, under the name stored in the archive.
    for (const char* name : {"../evil1.txt", "/tmp/evil2.txt", "ok/../../evil3.txt", "ok\\..\\..\\evil4.txt", "ok/link"})
        EXPECT_TRUE(log.Contains(engine::LogType::Error, std::string("[ZipUtility.UnzipFile]: entry ") + name))
            << name;

    // A link stored by the zip tool itself.
    WriteFile(tmp.path() / "links/real.txt", "real");
    fs::create_symlink("/etc/hostname", tmp.path() / "links/host");
    std::string linked = tmp / "links.zip";
    // -y stores the link itself; without it zip would store the contents of the file it points to,
    // and there would be no link to refuse.
    ASSERT_EQ(Sh("cd " + (tmp / "links") + " && zip -q -y " + linked + " real.txt host"), 0);
    fs::path out2 = fs::path(persist) / "links-out";
    auto r2 = ZipUtility::UnzipFileAsync(linked, out2.string(), "");
    ASSERT_TRUE(WaitDone(r2));
    EXPECT_EQ(FilesBelow(out2), (std::set<std::string>{"real.txt"}));
    EXPECT_EQ(r2->index.load(), 1);
    // The error has to name the refused entry, not just say that something failed.
    EXPECT_NE(r2->error().find("host"), std::string::npos);
}

TEST_F(ZipTest, ExtractionStopsBeforeItWritesPastTheSizeLimit) {
    std::string big = RandomBytes(100 * 1024, 3);
    std::string archive = tmp / "sized.zip";
    MakeArchive(archive, {{"a.bin", big}, {"b.bin", big}, {"c.txt", "small"}});
    // An output folder that links somewhere else carries no entry out of it either.
    fs::create_directories(persist + "/linked");
    fs::create_directories(tmp.path() / "elsewhere");
    fs::create_directory_symlink(tmp.path() / "elsewhere", persist + "/linked/sub");
    struct Case {
        std::int64_t limit;  // 0: the setting is absent
        std::set<std::string> files;
        bool success;
    };
    // At 150 KiB a.bin (102400 bytes) fits and b.bin would bring the total to 204800, past 153600.
    // Extraction stops there, so c.txt is not written although its 5 bytes would still fit. The
    // second limit is exactly the sum of all three, 204805, which shows that reaching the limit is
    // allowed.
    const Case cases[] = {
        {150 * 1024, {"a.bin"}, false},
        {200 * 1024 + 5, {"a.bin", "b.bin", "c.txt"}, true},
        {0, {"a.bin", "b.bin", "c.txt"}, true},
        {50 * 1024, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.limit);
        auto& extra = engine::Application::settings().extra;
        // The setting stays in place from one round to the next, so the case without a limit has
        // to erase it to get the default.
        if (c.limit)
            extra[ZipUtility::kMaxExtractedBytesSetting] = c.limit;
        else
            extra.erase(ZipUtility::kMaxExtractedBytesSetting);
        fs::path out = fs::path(persist) / ("limited-" + std::to_string(c.limit));
        log.Clear();
        auto r = ZipUtility::UnzipFileAsync(archive, out.string(), "");
        ASSERT_TRUE(WaitDone(r));
        EXPECT_EQ(r->isSuccess(), c.success) << r->error();
        EXPECT_EQ(FilesBelow(out), c.files);
        // Holds for stopped extractions too: the size never includes bytes beyond the limit.
        EXPECT_LE(r->size.load(), c.limit ? c.limit : ZipUtility::kDefaultMaxExtractedBytes);
        if (!c.success) {
            EXPECT_NE(r->error().find("past the limit of " + std::to_string(c.limit) + " bytes; extraction stopped"),
                      std::string::npos)
                << r->error();
            // With the 50 KiB limit a.bin is itself the entry that goes over, so this is where a
            // leftover part file would be.
            EXPECT_FALSE(fs::exists(out / "a.bin.unzip-part")) << "no partial file is left";
        }
    }
    // The 50 KiB limit of the last round is still set; the two one-byte entries stay far below it,
    // so only the link can make this extraction fail.
    MakeArchive(archive, {{"sub/x.txt", "x"}, {"y.txt", "y"}});
    auto r = ZipUtility::UnzipFileAsync(archive, persist + "/linked", "");
    ASSERT_TRUE(WaitDone(r));
    EXPECT_FALSE(r->isSuccess());
    // "sub/x.txt" is harmless as a name and leaves the folder only through the link on disk, so
    // checking names alone would not catch it. y.txt is still extracted.
    EXPECT_FALSE(fs::exists(tmp.path() / "elsewhere/x.txt"));
    EXPECT_EQ(ReadFile(persist + "/linked/y.txt"), "y");
}

TEST_F(ZipTest, BrokenArchivesAndWrongPasswordsEndWithAnError) {
    MakeTree();
    std::string good = tmp / "good.zip";
    std::string locked = tmp / "locked.zip";
    ASSERT_EQ(Sh("cd " + (tmp / "src") + " && zip -q -r " + good + " a c"), 0);
    ASSERT_EQ(Sh("cd " + (tmp / "src") + " && zip -q -r -P right " + locked + " a c"), 0);
    std::string bytes = ReadFile(good);
    // Damage the compressed data of the large entry and keep the directory intact.
    std::string damaged = bytes;
    // Entry data comes before the central directory in a zip file, so the first match is the name
    // in the entry's local header.
    size_t at = damaged.find("two.bin");
    ASSERT_NE(at, std::string::npos);
    // Starting 200 bytes on passes the rest of the header and lands in the data. XOR with a
    // nonzero value changes each of the 1000 bytes, and the range lies well inside the roughly 100
    // KiB entry.
    for (size_t i = at + 200; i < at + 1200; ++i) damaged[i] = static_cast<char>(damaged[i] ^ 0x5A);
    WriteFile(tmp.path() / "damaged.zip", damaged);
    // The central directory is at the end of a zip file, so half a file has lost it.
    WriteFile(tmp.path() / "truncated.zip", bytes.substr(0, bytes.size() / 2));
    WriteFile(tmp.path() / "noise.zip", RandomBytes(5000, 8));

    struct Case {
        const char* name;
        std::string archive;
        std::string password;
    } cases[] = {
        {"wrong password", locked, "wrong"},
        {"no password", locked, ""},
        {"damaged data", tmp / "damaged.zip", ""},
        {"truncated", tmp / "truncated.zip", ""},
        {"not an archive", tmp / "noise.zip", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // c is a reference into the array, so the pointer difference is the case's index; with a
        // copy it would be meaningless.
        fs::path out = fs::path(persist) / ("bad-" + std::to_string(&c - cases));
        auto r = ZipUtility::UnzipFileAsync(c.archive, out.string(), c.password);
        ASSERT_TRUE(WaitDone(r));
        EXPECT_TRUE(r->isEnd());
        EXPECT_FALSE(r->isSuccess());
        // rfind with position 0 can match only at the start, which makes this a prefix test.
        EXPECT_EQ(r->error().rfind("[ZipUtility.UnzipFile]: ", 0), 0u) << r->error();
        EXPECT_TRUE(log.Contains(engine::LogType::Error, r->error()));
        // Nothing half-written stays behind.
        for (const auto& f : FilesBelow(out)) {
            EXPECT_EQ(f.find(".unzip-part"), std::string::npos) << f;
            // Other entries may be there, as intact ones can still extract from the damaged
            // archive. The large entry must be missing in all five cases.
            EXPECT_NE(f, "a/b/two.bin") << "the damaged entry was written";
        }
    }
}

TEST_F(ZipTest, BadExtractionRequestsFailAtOnce) {
    MakeTree();
    std::string archive = tmp / "ok.zip";
    ASSERT_EQ(Sh("cd " + (tmp / "src") + " && zip -q -r " + archive + " a"), 0);
    std::string bytes = ReadFile(archive);
    std::vector<std::uint8_t> data(bytes.begin(), bytes.end());
    std::string out = persist + "/x";
    // Inside the streaming folder but not the persistent one, so being readable is not enough for
    // an output folder. The last case reaches the same place as persist + "/../outside", which a
    // plain comparison of path beginnings would accept.
    std::string outside = tmp / "outside";
    struct Case {
        const char* name;
        // A function, so that each request starts only in its own round of the loop, under its own
        // trace.
        std::function<std::shared_ptr<ZipRequest>()> start;
        std::string error;  // exact, or a prefix when it ends in ": "
    } cases[] = {
        {"no archive path", [&] { return ZipUtility::UnzipFileAsync("", out, ""); }, "解压异常,输入或者输入路径为空"},
        {"no output folder", [&] { return ZipUtility::UnzipFileAsync(archive, "", ""); }, "解压异常,输入或者输入路径为空"},
        {"missing archive", [&] { return ZipUtility::UnzipFileAsync(tmp / "none.zip", out, ""); },
         "[ZipUtility.UnzipFile]: "},
        {"no bytes", [&] { return ZipUtility::UnzipFileAsync(std::vector<std::uint8_t>{}, out, ""); },
         "解压二进制或者输出路径异常"},
        {"bytes without folder", [&] { return ZipUtility::UnzipFileAsync(data, "", ""); }, "解压二进制或者输出路径异常"},
        {"folder outside the persistent folder", [&] { return ZipUtility::UnzipFileAsync(archive, outside, ""); },
         "[ZipUtility.UnzipFile]: "},
        {"bytes to a folder outside", [&] { return ZipUtility::UnzipFileAsync(data, persist + "/../outside", ""); },
         "[ZipUtility.UnzipFile]: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto r = c.start();
        EXPECT_TRUE(r->isEnd());
        EXPECT_FALSE(r->isSuccess());
        // A request refused up front is at its end when the call returns but never sets isDone, so
        // WaitDone would run into its time limit here.
        EXPECT_FALSE(r->isDone);
        // An expected text ending in ": " is only the start of the message, since what follows
        // depends on the failure; any other text must match in full.
        if (c.error.size() > 2 && c.error.compare(c.error.size() - 2, 2, ": ") == 0)
            EXPECT_EQ(r->error().rfind(c.error, 0), 0u) << r->error();
        else
            EXPECT_EQ(r->error(), c.error);
        EXPECT_TRUE(log.Contains(engine::LogType::Error, r->error()));
    }
    // A refused request must not even create its output folder.
    EXPECT_FALSE(fs::exists(outside));
    EXPECT_FALSE(fs::exists(out));
}

TEST_F(ZipTest, HostArchivesPassUnzipTestAndRoundTrip) {
    WriteFile(tmp.path() / "a/b/dir/x.txt", "x text\n");
    WriteFile(tmp.path() / "a/b/dir/sub/y.bin", RandomBytes(70000, 9));
    WriteFile(tmp.path() / "a/b/dir/sub/deeper/z.txt", std::string(5000, 'z'));
    WriteFile(tmp.path() / "single/f1500.bin", RandomBytes(1500, 10));
    // Entries of a packed folder begin with the folder's own name, as in "dir/x.txt", while a
    // single file is stored under its bare name. bytes is the uncompressed total, 75007 for the
    // folder.
    struct Case {
        const char* name;
        std::string source;
        std::string password;
        std::set<std::string> entries;
        std::int64_t bytes;
    } cases[] = {
        {"folder", tmp / "a/b/dir", "", {"dir/x.txt", "dir/sub/y.bin", "dir/sub/deeper/z.txt"}, 7 + 70000 + 5000},
        {"folder with password", tmp / "a/b/dir", "pw", {"dir/x.txt", "dir/sub/y.bin", "dir/sub/deeper/z.txt"},
         7 + 70000 + 5000},
        {"one file", tmp / "single/f1500.bin", "", {"f1500.bin"}, 1500},
        {"one file with password", tmp / "single/f1500.bin", "pw", {"f1500.bin"}, 1500},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string zipPath = tmp / ("made-" + std::to_string(&c - cases) + ".zip");
        auto r = ZipUtility::ZipAsync(c.source, zipPath, c.password);
        ASSERT_TRUE(WaitDone(r));
        // Finished and closed by the time the request says so.
        ASSERT_TRUE(fs::exists(zipPath));
        EXPECT_TRUE(r->isSuccess()) << r->error();
        EXPECT_TRUE(r->bZip);
        EXPECT_EQ(r->AllCount.load(), static_cast<std::int32_t>(c.entries.size()));
        EXPECT_EQ(r->index.load(), r->AllCount.load());
        // Packing ends at exactly 1, unlike the ratio checked for extraction above.
        EXPECT_EQ(r->progress(), 1.0f);
        EXPECT_EQ(r->size.load(), c.bytes);

        std::string pw = c.password.empty() ? "" : "-P " + c.password + " ";
        // A second opinion from a separate program: -t reads each entry and checks its CRC without
        // writing files.
        EXPECT_EQ(Sh("unzip -qq -t " + pw + zipPath + " > /dev/null"), 0);

        int err = 0;
        zip_t* za = zip_open(zipPath.c_str(), ZIP_RDONLY, &err);
        ASSERT_NE(za, nullptr);
        std::set<std::string> names;
        for (zip_int64_t i = 0; i < zip_get_num_entries(za, 0); ++i) {
            zip_stat_t st;
            ASSERT_EQ(zip_stat_index(za, static_cast<zip_uint64_t>(i), 0, &st), 0);
            // st.name belongs to the open archive, so the set keeps its own copy for use after
            // zip_discard.
            names.insert(st.name);
            EXPECT_EQ(st.comp_method, ZIP_CM_DEFLATE);
            // The traditional PKWARE encryption is the kind the unzip command takes with -P.
            EXPECT_EQ(st.encryption_method, c.password.empty() ? ZIP_EM_NONE : ZIP_EM_TRAD_PKWARE);
            // A single entry marks the one-file cases, where the source is the file itself. For a
            // folder the entry name already starts with "dir/", so it is resolved against the
            // folder's parent.
            EXPECT_EQ(fs::file_size(c.entries.size() == 1 ? fs::path(c.source)
                                                           : fs::path(c.source).parent_path() / st.name),
                      st.size);
        }
        // Closes the archive without writing anything back.
        zip_discard(za);
        EXPECT_EQ(names, c.entries);

        fs::path out = fs::path(persist) / ("round-" + std::to_string(&c - cases));
        auto back = ZipUtility::UnzipFileAsync(zipPath, out.string(), c.password);
        ASSERT_TRUE(WaitDone(back));
        EXPECT_TRUE(back->isSuccess()) << back->error();
        for (const auto& name : c.entries) {
            // The same mapping from entry name to source file as in the size check above.
            fs::path original = c.entries.size() == 1 ? fs::path(c.source) : fs::path(c.source).parent_path() / name;
            EXPECT_EQ(ReadFile(out / name), ReadFile(original)) << name;
        }
    }
    EXPECT_TRUE(log.Contains(engine::LogType::Log, tmp / "a/b/"));  // the folder part is logged
}

TEST_F(ZipTest, BadPackingRequests) {
    WriteFile(tmp.path() / "dir/f.txt", "f");
    // A plain file where the output path needs a folder. This fails even for root, whom permission
    // bits would not stop.
    WriteFile(tmp.path() / "blocker", "a file where a folder is needed");
    std::string out = tmp / "out.zip";
    struct Case {
        const char* name;
        std::string path, output;
        std::string error;  // exact, or a prefix when it ends in ": "
        // Whether the request sets isDone although it fails. The folder path ending in a separator
        // does, so it is waited for; the others have ended when the call returns.
        bool done;
    } cases[] = {
        {"no path", "", out, "输入或者输出路径异常", false},
        {"no output", tmp / "dir", "", "输入或者输出路径异常", false},
        {"missing source", tmp / "none", out, "请检查，文件路径有错误：" + (tmp / "none"), false},
        {"folder path ending in a separator", tmp / "dir/", out, "[ZipUtility.ZipDirectory]: ", true},
        {"output that cannot be created", tmp / "dir/f.txt", tmp / "blocker/out.zip", "[ZipUtility.ZipFile]: ", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto r = ZipUtility::ZipAsync(c.path, c.output, "");
        if (c.done) {
            ASSERT_TRUE(WaitDone(r));
        }
        EXPECT_TRUE(r->isEnd());
        EXPECT_FALSE(r->isSuccess());
        if (c.error.size() > 2 && c.error.compare(c.error.size() - 2, 2, ": ") == 0)
            EXPECT_EQ(r->error().rfind(c.error, 0), 0u) << r->error();
        else
            EXPECT_EQ(r->error(), c.error);
        EXPECT_TRUE(log.Contains(engine::LogType::Error, r->error()));
    }
}

// Links in a folder being packed or walked: what they point to counts only inside the app's folders.
TEST_F(ZipTest, LinksToOutsideTheAppFoldersAreNeitherPackedNorWalked) {
    // A separate temporary folder is needed, because everything below tmp lies in the streaming
    // folder and would count as inside.
    TempDir outside{"zip-outside"};
    WriteFile(outside.path() / "secret.txt", "secret");
    WriteFile(outside.path() / "dir/deep.txt", "deep secret");
    const fs::path src = fs::path(persist) / "src";
    WriteFile(src / "in.txt", "in");
    WriteFile(fs::path(persist) / "target.txt", "target");
    // The target is in the persistent folder but not in src, so this link shows that the limit is
    // the app's folders and not the folder being packed.
    fs::create_symlink(fs::path(persist) / "target.txt", src / "inlink");
    fs::create_symlink(outside.path() / "secret.txt", src / "outlink");
    fs::create_symlink(outside.path() / "dir", src / "outdir");
    // The same secret file through a relative link. It has more ".." than src is deep; the extra
    // ones stay at the root, from where the absolute path continues.
    fs::create_symlink("../../../../../../../../../../.." + (outside.path() / "secret.txt").string(), src / "relative");

    const std::string zipPath = tmp / "links.zip";
    auto r = ZipUtility::ZipAsync(src.string(), zipPath, "");
    ASSERT_TRUE(WaitDone(r));
    // A link that is left out gives a warning, not an error, so packing still succeeds.
    EXPECT_TRUE(r->isSuccess()) << r->error();
    int err = 0;
    zip_t* za = zip_open(zipPath.c_str(), ZIP_RDONLY, &err);
    ASSERT_NE(za, nullptr);
    std::set<std::string> names;
    for (zip_int64_t i = 0; i < zip_get_num_entries(za, 0); ++i) names.insert(zip_get_name(za, static_cast<zip_uint64_t>(i), 0));
    zip_discard(za);
    // A link that is followed is packed under its own name, not its target's.
    EXPECT_EQ(names, (std::set<std::string>{"src/in.txt", "src/inlink"}));
    EXPECT_TRUE(log.Contains(engine::LogType::Warning, "outlink links outside the persistent and streaming folders"));

    // The file walk lists the same: nothing behind the outside links.
    std::set<std::string> walked;
    FileTool::RecursionFileExecute(src.string(), "", services::FileExecuteHandle([&](const std::string& f) { walked.insert(fs::path(f).filename().string()); }));
    EXPECT_EQ(walked, (std::set<std::string>{"in.txt", "inlink"}));
    const auto all = FileTool::GetAllFileNamesByPath(src.string());
    // None of the links has "secret" in its own name, so finding it here would mean that one was
    // followed to its target.
    for (const auto& name : all) EXPECT_EQ(name.find("secret"), std::string::npos) << name;
}
