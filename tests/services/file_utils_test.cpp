/*
 * Tests the file, path, encoding and string-interning helpers, for the most part against real
 * files. A typical test writes its input with plain streams, calls a helper and compares the bytes
 * on disk, so a fault shared by a helper's reader and writer can't hide. The helpers report
 * failure in different ways, by exception, false, nullopt, an empty string or a log entry, and the
 * tests fix which one applies. The fixture sets up the logging facade before the body and resets
 * it and the application settings afterwards, since both are shared by the whole process.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "services/file_tool.h"
#include "services/file_utils.h"
#include "services/game_log.h"
#include "services/path_tool.h"
#include "services/path_utils.h"
#include "services/quil_io.h"
#include "services/unique_string.h"
#include "engine/platform/application.h"
#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/player.h"

namespace fs = std::filesystem;

namespace {

using Strings = std::vector<std::string>;

// The UTF-8 byte order mark. QuilIO puts it in front of saved text; the text readers strip it and
// the byte readers keep it.
const std::string kBom = "\xEF\xBB\xBF";

// Binary mode keeps line ends and marks as they are on disk. A file that can't be opened reads as
// an empty string, just like an empty file, so tests for absence use fs::exists instead.
std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Replaces the content of an existing file. The stream is a temporary, so it is flushed and closed
// at the end of the statement, before a helper opens the same path.
void Write(const std::string& path, const std::string& bytes) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

// A fresh folder under /tmp per test; warnings of the logging facade reach the engine console.
struct FileHelpersTest : ::testing::Test {
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string tag = std::string(info->test_suite_name()) + "-" + info->name();
        // gtest puts slashes into the names of parameterised tests; left in, they would turn into
        // extra folder levels.
        for (char& c : tag)
            if (c == '/') c = '_';
        // The process id keeps parallel runs apart. The folder is still removed first, because an
        // aborted run skips TearDown and ids are reused.
        root = "/tmp/h-core-files-" + std::to_string(getpid()) + "-" + tag;
        fs::remove_all(root);
        fs::create_directories(root);
        GameLog::Init(std::make_shared<EngineLoggerUtility>(""), GameLog::LogLevel::All);
    }
    // Application::Reset undoes the paths that StoragePaths writes into the shared settings;
    // without it they would leak into later tests.
    void TearDown() override {
        GameLog::Reset();
        engine::Application::Reset();
        fs::remove_all(root);
    }
    std::string P(const std::string& rel) const { return root + "/" + rel; }

    std::string root;
    engine::LogCapture log;
};

// ---- QuilIO ----

TEST_F(FileHelpersTest, TextRoundTripWritesTheMarkAndReadsTheTextBack) {
    // Mixes a Windows line end with characters of three and four bytes, so a newline conversion or
    // a damaged sequence would show in the byte comparison.
    const std::string text = "第一行\r\nsecond line \xF0\x9F\x98\x80";
    const std::string path = P("deep/er/t.txt");  // folders are created
    ASSERT_TRUE(QuilIO::SaveStringToFile(path, text));
    EXPECT_EQ(Read(path), kBom + text);
    EXPECT_EQ(QuilIO::ReadStringFormFile(path), text);
    EXPECT_EQ(QuilIO::ReadBytesFormFile(path), kBom + text);

    Write(P("plain.txt"), "no mark");  // a mark is accepted, not required
    EXPECT_EQ(QuilIO::ReadStringFormFile(P("plain.txt")), "no mark");

    ASSERT_TRUE(QuilIO::SaveStringToFile(path, "short"));  // replaces, no leftovers
    EXPECT_EQ(Read(path), kBom + "short");
    // One entry in the folder means that replacing the file left no temporary file beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(P("deep/er")), fs::directory_iterator()), 1);
}

// Blank text is refused before the target is touched: an existing file keeps its content and a
// missing one is not created. Multi-byte Unicode spaces count as blank too, while " x " is saved
// because it holds something else.
TEST_F(FileHelpersTest, BlankTextIsNotSavedAndLeavesTheFileAlone) {
    const std::string path = P("keep.txt");
    Write(path, "precious");
    for (const char* blank : {"", "   ", "\t\r\n", "\xE3\x80\x80", " \xC2\xA0 "}) {
        SCOPED_TRACE(blank);
        EXPECT_FALSE(QuilIO::SaveStringToFile(path, blank));
        EXPECT_EQ(Read(path), "precious");
    }
    EXPECT_FALSE(QuilIO::SaveStringToFile(P("new.txt"), "  "));
    EXPECT_FALSE(fs::exists(P("new.txt")));
    EXPECT_TRUE(QuilIO::SaveStringToFile(path, " x "));
}

// SaveStringToFile would refuse a lone line end as blank, so this call is how such a file comes
// about. It replaces old content and creates missing folders.
TEST_F(FileHelpersTest, EmptyTextFileIsMarkAndLineEnd) {
    Write(P("e.txt"), "old content");
    EXPECT_TRUE(QuilIO::CreateEmptyTxtFile(P("e.txt")));
    EXPECT_TRUE(QuilIO::CreateEmptyTxtFile(P("new/e.txt")));
    for (auto* f : {"e.txt", "new/e.txt"}) EXPECT_EQ(Read(P(f)), "\xEF\xBB\xBF\r\n");
}

TEST_F(FileHelpersTest, BytesAndMissingFiles) {
    // The length is given explicitly because the data starts with a zero byte; without it the
    // string would end there and be empty.
    const std::string bin("\0\x01\xFF", 3);
    EXPECT_TRUE(QuilIO::SaveBytesToFile(P("b/x.bin"), bin));
    EXPECT_EQ(Read(P("b/x.bin")), bin);
    EXPECT_EQ(QuilIO::ReadAllBytes(P("b/x.bin")), bin);

    EXPECT_FALSE(QuilIO::SaveBytesToFile(P("b/x.bin"), ""));
    EXPECT_TRUE(log.Contains(engine::LogType::Warning, "QuilIO.SaveBytesToFile Error :: 保存数据失败,数据不能为空!"));
    EXPECT_EQ(Read(P("b/x.bin")), bin);

    EXPECT_EQ(QuilIO::ReadStringFormFile(P("missing.txt")), std::nullopt);
    EXPECT_TRUE(log.Contains(engine::LogType::Warning,
                             "QuilIO.ReadStringFormFile Error :: 读取数据失败, 没有找到该文件 : " + P("missing.txt")));
    // The path exists here, so a bare existence check would not be enough: the readers must also
    // tell a folder from a file.
    EXPECT_EQ(QuilIO::ReadStringFormFile(root), std::nullopt);  // a folder is not a file
    EXPECT_EQ(QuilIO::ReadBytesFormFile(P("missing.txt")), std::nullopt);
    EXPECT_EQ(QuilIO::ReadAllBytes(""), std::nullopt);
}

// In the first case a file stands where a folder is needed, in the second a non-empty folder
// stands where the file should go. Both throw instead of returning false, and neither may remove
// what is in the way.
TEST_F(FileHelpersTest, WritesThatCannotHappenThrowAndKeepWhatIsThere) {
    Write(P("file"), "i am a file");
    EXPECT_ANY_THROW(QuilIO::SaveStringToFile(P("file/inner.txt"), "text"));
    fs::create_directories(P("dir/child"));
    EXPECT_ANY_THROW(QuilIO::SaveBytesToFile(P("dir"), "bytes"));
    EXPECT_EQ(Read(P("file")), "i am a file");
    EXPECT_TRUE(fs::is_directory(P("dir/child")));
}

TEST_F(FileHelpersTest, GetName) {
    struct Case {
        const char* path;
        bool suffix;
        const char* expected;
    };
    for (const Case& c : std::vector<Case>{{"a/b/c.txt", true, "c.txt"},
                                           {"a/b/c.txt", false, "c"},
                                           {"a\\b\\c.txt", false, "c"},
                                           {"a/b.tar.gz", false, "b.tar"},
                                           {"a.dir/c", false, "c"},
                                           {"c.txt", true, "c.txt"},
                                           {"a\\c.txt", true, "c.txt"}}) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(QuilIO::GetName(c.path, c.suffix), c.expected);
    }
    try {
        QuilIO::GetName("c.txt", false);
        ADD_FAILURE() << "expected a failure";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "can not find .!!!");
    }
}

TEST_F(FileHelpersTest, DelOldestFileDeletesOnlyTheFirstCreated) {
    // The oldest is not the first by name, so the choice is not the listing order.
    for (const char* name : {"b_oldest", "a_middle", "c_newest"}) {
        Write(P(std::string("logs/") + name), name);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));  // past the clock's granularity
    }
    fs::create_directories(P("logs/zsub"));
    QuilIO::DelOldestFile(P("logs"));
    EXPECT_FALSE(fs::exists(P("logs/b_oldest")));
    EXPECT_TRUE(fs::exists(P("logs/a_middle")));
    EXPECT_TRUE(fs::exists(P("logs/c_newest")));
    EXPECT_TRUE(fs::exists(P("logs/zsub")));

    QuilIO::DelOldestFile(P("nowhere"));  // nothing
    // A subfolder is no candidate even when it is the sole entry, so nothing is deleted here.
    fs::create_directories(P("only_dirs/sub"));
    QuilIO::DelOldestFile(P("only_dirs"));
    EXPECT_TRUE(fs::exists(P("only_dirs/sub")));
}

TEST_F(FileHelpersTest, QuilCopyDirectoryRecreatesTheTreeWithExclusionsAndCondition) {
    Write(P("src/a.txt"), "A");
    Write(P("src/sub/b.txt"), "B");
    Write(P("src/sub/skip.txt"), "S");
    Write(P("src/veto.txt"), "V");
    Write(P("dst/a.txt"), "old");  // overwritten
    // Exclusions are full source paths, not names. The condition gets source and destination, and
    // returning false leaves that file out.
    QuilIO::CopyDirectory(P("src"), P("dst"), {P("src/sub/skip.txt")},
                          [](const std::string& from, const std::string&) { return from.find("veto") == std::string::npos; });
    EXPECT_EQ(Read(P("dst/a.txt")), "A");
    EXPECT_EQ(Read(P("dst/sub/b.txt")), "B");
    EXPECT_FALSE(fs::exists(P("dst/sub/skip.txt")));
    EXPECT_FALSE(fs::exists(P("dst/veto.txt")));

    QuilIO::CopyDirectory(P("src"), P("plain"));
    EXPECT_EQ(Read(P("plain/sub/skip.txt")), "S");
    // An empty source is ignored without creating the destination.
    QuilIO::CopyDirectory("", P("none"));
    EXPECT_FALSE(fs::exists(P("none")));
}

TEST_F(FileHelpersTest, ClearAndDeleteFolders) {
    Write(P("c/f.txt"), "x");
    Write(P("c/sub/g.txt"), "y");
    // Clearing removes files and subfolders but keeps the folder itself.
    QuilIO::ClearDirectory(P("c"));
    EXPECT_TRUE(fs::is_directory(P("c")));
    EXPECT_TRUE(fs::is_empty(P("c")));
    QuilIO::ClearDir(P("made"));  // a missing folder is created
    EXPECT_TRUE(fs::is_directory(P("made")));

    Write(P("d/f.txt"), "x");
    // Without the recursive flag a folder that still has content throws. A folder that is already
    // gone gives false, as does a missing file in DelFile.
    EXPECT_ANY_THROW(QuilIO::DelDirectory(P("d"), false));
    EXPECT_TRUE(QuilIO::DelDirectory(P("d"), true));
    EXPECT_FALSE(fs::exists(P("d")));
    EXPECT_FALSE(QuilIO::DelDirectory(P("d"), true));

    Write(P("f.txt"), "x");
    EXPECT_TRUE(QuilIO::DelFile(P("f.txt")));
    EXPECT_FALSE(QuilIO::DelFile(P("f.txt")));
    // The argument is the path of a file; the folders leading to it are what gets created.
    QuilIO::CheckFileAndCreateDirWhenNeeded(P("n1/n2/file.txt"), true);
    EXPECT_TRUE(fs::is_directory(P("n1/n2")));
}

// ---- FileTool ----

TEST_F(FileHelpersTest, EncodingDetection) {
    struct Case {
        std::string bytes;
        TextEncoding expected;
        const char* what;
    };
    // Strings with zero bytes carry their length. The literal for "utf-16le A" is split because A
    // is a hex digit and would be read as part of the \xFE escape. A mark decides before the
    // content does: the cut-off sequence is Default on its own but UTF8 behind a UTF-8 mark. The
    // two-byte mark alone is Default, and becomes UTF16LE once a character follows.
    const std::vector<Case> cases{
        {"", TextEncoding::UTF8, "no bytes"},
        {"plain ascii", TextEncoding::UTF8, "ascii"},
        {"\xE4\xBD\xA0\xE5\xA5\xBD", TextEncoding::UTF8, "chinese"},
        {kBom + "abc", TextEncoding::UTF8, "utf-8 mark"},
        {"\xFF\xFE", TextEncoding::Default, "mark too short for the rules"},
        {std::string("\xFF\xFE" "A\0", 4), TextEncoding::UTF16LE, "utf-16le A"},
        {std::string("\xFF\xFE" "`O", 4), TextEncoding::UTF16LE, "utf-16le CJK"},
        {std::string("\xFE\xFF\0A", 4), TextEncoding::UTF16BE, "utf-16be"},
        {"ab\xE4\xBD", TextEncoding::Default, "sequence cut off at the end"},
        {kBom + "\xE4\xBD", TextEncoding::UTF8, "cut off after a utf-8 mark"},
        {"\x80zz", TextEncoding::Default, "continuation byte first"},
        {"\xC3(", TextEncoding::Default, "bad continuation"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Write(P("enc.txt"), c.bytes);
        EXPECT_EQ(FileTool::GetEncodingType(P("enc.txt")), c.expected);
    }
    // The plain check agrees with the file rules above: a cut-off sequence fails and no bytes at
    // all pass.
    EXPECT_FALSE(FileTool::IsUTF8Bytes("\xE4\xBD"));
    EXPECT_TRUE(FileTool::IsUTF8Bytes(""));
    EXPECT_ANY_THROW(FileTool::GetEncodingType(P("missing")));
}

TEST_F(FileHelpersTest, ConvertFileEncodingRoundTrip) {
    const std::string text = "h\xC3\xA9llo \xE4\xBD\xA0 \xF0\x9F\x98\x80";  // é, 你, an emoji (surrogate pair)
    Write(P("src.txt"), text);
    FileTool::ConvertFileEncoding(P("src.txt"), P("le.txt"), TextEncoding::UTF16LE);
    EXPECT_EQ(Read(P("src.txt")), text);
    const std::string le = Read(P("le.txt"));
    EXPECT_EQ(le.substr(0, 4), std::string("\xFF\xFEh\0", 4));
    // The emoji is U+1F600, beyond 16 bits. Subtracting 0x10000 leaves 0xF600, whose upper and
    // lower ten bits, 0x3D and 0x200, give the pair D83D DE00, stored low byte first as 3D D8 00
    // DE.
    EXPECT_EQ(le.substr(le.size() - 4), std::string("\x3D\xD8\x00\xDE", 4));
    EXPECT_EQ(FileTool::GetEncodingType(P("le.txt")), TextEncoding::UTF16LE);

    FileTool::ConvertFileEncoding(P("le.txt"), P("be.txt"), TextEncoding::UTF16BE);
    EXPECT_EQ(Read(P("be.txt")).substr(0, 4), std::string("\xFE\xFF\0h", 4));
    // An empty destination means that the source is overwritten. Writing as UTF8 adds the mark and
    // writing as Default leaves it out, so the last step gives back the original bytes.
    FileTool::ConvertFileEncoding(P("be.txt"), "", TextEncoding::UTF8);  // in place
    EXPECT_EQ(Read(P("be.txt")), kBom + text);
    FileTool::ConvertFileEncoding(P("be.txt"), "", TextEncoding::Default);
    EXPECT_EQ(Read(P("be.txt")), text);
}

TEST_F(FileHelpersTest, FileNamePieces) {
    struct Case {
        const char* in;
        const char *noExt, *ext, *byPath, *bySring, *upper;
    };
    // Only a dot after the last separator starts an extension, so a.b/file has none. A trailing
    // dot is cut off but not reported: /abs/x. gives /abs/x and an empty extension. The upper path
    // of a bare name is empty.
    for (const Case& c : std::vector<Case>{
             {"dir/file.txt", "dir/file", ".txt", "file.txt", "file.txt", "dir"},
             {"a.b/file", "a.b/file", "", "file", "file", "a.b"},
             {"archive.tar.gz", "archive.tar", ".gz", "archive.tar.gz", "archive.tar.gz", ""},
             {"/abs/x.", "/abs/x", "", "x.", "x.", "/abs"},
         }) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(FileTool::RemoveExpandName(c.in), c.noExt);
        EXPECT_EQ(PathUtils::RemoveExtension(c.in), c.noExt);
        EXPECT_EQ(FileTool::GetExpandName(c.in), c.ext);
        EXPECT_EQ(FileTool::GetFileNameByPath(c.in), c.byPath);
        EXPECT_EQ(FileTool::GetFileNameBySring(c.in), c.bySring);
        EXPECT_EQ(FileTool::GetUpperPath(c.in), c.upper);
    }
}

// Leaving the list out and passing an empty one differ: without a list everything passes, with an
// empty list just names that have no extension. Entries are written without the dot and compared
// with the last extension, so a.txt.bak does not match txt.
TEST_F(FileHelpersTest, ExpandFilter) {
    EXPECT_TRUE(FileTool::ExpandFilter("a.txt"));  // no list: everything
    struct Case {
        const char* name;
        Strings list;
        bool expected;
    };
    for (const Case& c : std::vector<Case>{{"README", {}, true},
                                           {"a.txt", {}, false},
                                           {"a.txt", {"txt"}, true},
                                           {"a.txt", {"lua", "txt"}, true},
                                           {"a.txt.bak", {"txt"}, false},
                                           {"atxt", {"txt"}, false}}) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FileTool::ExpandFilter(c.name, c.list), c.expected);
    }
}

// No folder here holds more than one .lua file, so the expected order comes from the walk itself
// and not from how the file system lists entries.
TEST_F(FileHelpersTest, WalksListThisFoldersFilesBeforeSubfolders) {
    Write(P("w/sub/z.lua"), "");
    Write(P("w/sub/deeper/v.lua"), "");
    Write(P("w/y.txt"), "");
    Write(P("w/x.lua"), "");
    Write(P("w/README"), "");
    EXPECT_EQ(FileTool::GetAllFileNamesByPath(P("w"), {"lua"}),
              (Strings{P("w/x.lua"), P("w/sub/z.lua"), P("w/sub/deeper/v.lua")}));
    EXPECT_EQ(FileTool::GetAllFileNamesByPath(P("w"), {}), (Strings{P("w/README")}));
    EXPECT_EQ(FileTool::GetAllFileNamesByPath(P("w")).size(), 5u);
    EXPECT_TRUE(FileTool::GetAllFileNamesByPath(P("missing")).empty());

    Strings seen;
    // An exception from the handler is logged with the file's path and the walk goes on, so v.lua,
    // which lies deeper than the failing z.lua, is still visited.
    FileTool::RecursionFileExecute(P("w"), "lua", services::FileExecuteHandle([&](const std::string& f) {
                                       if (f.find("z.lua") != std::string::npos) throw std::runtime_error("bad file");
                                       seen.push_back(f);
                                   }));
    EXPECT_EQ(seen, (Strings{P("w/x.lua"), P("w/sub/deeper/v.lua")}));
    EXPECT_TRUE(log.Contains(engine::LogType::Error,
                             "RecursionFileExecute Error :" + P("w/sub/z.lua") + " Exception:std::runtime_error: bad file"));
}

TEST_F(FileHelpersTest, ToolFolderCopiesAndDeletes) {
    Write(P("s/a.txt"), "A");
    Write(P("s/sub/b.txt"), "B");
    FileTool::CopyDirectory(P("s"), P("d"));
    EXPECT_EQ(Read(P("d/sub/b.txt")), "B");
    EXPECT_ANY_THROW(FileTool::CopyDirectory(P("s"), P("d")));  // files exist
    // The new file lies beside ones that already exist in the destination, which shows that a
    // failed copy of one file does not stop the rest.
    Write(P("s/c.txt"), "C");
    FileTool::SafeCopyDirectory(P("s"), P("d"));  // existing ones skipped, the new one copied
    EXPECT_EQ(Read(P("d/c.txt")), "C");

    // Despite the name, the folder itself remains and just its content goes. A missing folder is
    // accepted by both variants.
    FileTool::DeleteDirectory(P("d"));
    EXPECT_TRUE(fs::is_directory(P("d")));
    EXPECT_TRUE(fs::is_empty(P("d")));
    FileTool::SafeDeleteDirectory(P("s"));
    EXPECT_TRUE(fs::is_empty(P("s")));
    FileTool::DeleteDirectory(P("missing"));
    FileTool::SafeDeleteDirectory(P("missing"));

    FileTool::CreatFilePath(P("p/q/file.txt"));
    EXPECT_TRUE(fs::is_directory(P("p/q")));
    Write(P("p/one"), "1");
    Write(P("p/two"), "2");
    // A plain rename replaces an existing target without a word on POSIX systems, so the helper
    // has to check for one itself.
    EXPECT_ANY_THROW(FileTool::ChangeFileName(P("p/one"), P("p/two")));  // would destroy "two"
    EXPECT_EQ(Read(P("p/two")), "2");
    FileTool::ChangeFileName(P("p/one"), P("p/three"));
    EXPECT_EQ(Read(P("p/three")), "1");
    EXPECT_FALSE(fs::exists(P("p/one")));
}

// ---- PathTool, PathUtils ----

TEST_F(FileHelpersTest, StoragePaths) {
    // Each root gets a different value, so a location that is mapped to the wrong setting shows in
    // the result. This is a reference to the shared settings, which TearDown resets.
    auto& s = engine::Application::settings();
    s.dataPath = "/data";
    s.persistentDataPath = "/persist";
    s.streamingAssetsPath = "/stream";
    s.temporaryCachePath = "/cache";
    EXPECT_EQ(PathTool::GetPath(ResLoadLocation::Persistent), "/persist/");
    EXPECT_EQ(PathTool::GetAbsolutePath(ResLoadLocation::Persistent, "Log/x.txt"), "/persist/Log/x.txt");
    // Resource and Streaming both build on dataPath here. PathUtils below differs: it uses
    // streamingAssetsPath for its StreamingAssets type.
    EXPECT_EQ(PathTool::GetPath(ResLoadLocation::Resource), "/data!assets/");
    EXPECT_EQ(PathTool::GetPath(ResLoadLocation::Streaming), "/data!assets/");
    EXPECT_EQ(PathTool::GetPath(ResLoadLocation::Catch), "/cache/");
    // Values outside the enumeration are handled differently by the two classes: PathTool logs an
    // error and returns an empty string, PathUtils returns the path unchanged.
    EXPECT_EQ(PathTool::GetPath(static_cast<ResLoadLocation>(7)), "");
    EXPECT_TRUE(log.Contains(engine::LogType::Error, "Type Error !7"));
    EXPECT_EQ(PathTool::GetAssetsBundlePersistentPath(), "/persist/Resources/");
    EXPECT_EQ(PathTool::GetRelativelyPath("a", "b", "c"), "a/b.c");
    // Backslashes are turned into slashes first, then the folder is removed wherever it occurs:
    // C:/root/x/C:/root/y loses both C:/root parts and leaves /x/ and /y, joined as /x//y.
    EXPECT_EQ(PathTool::GetDirectoryRelativePath("C:\\root", "C:/root/x/C:\\root/y"), "/x//y");

    EXPECT_EQ(PathUtils::GetSpecialPath("x.ab", SpecialPathType::Resources), "/data/Resources/x.ab");
    EXPECT_EQ(PathUtils::GetSpecialPath("x.ab", SpecialPathType::Persistent), "/persist/x.ab");
    EXPECT_EQ(PathUtils::GetSpecialPath("x.ab", SpecialPathType::StreamingAssets), "/stream/x.ab");
    EXPECT_EQ(PathUtils::GetSpecialPath("x.ab", static_cast<SpecialPathType>(9)), "x.ab");
}

TEST_F(FileHelpersTest, PlatformPathsAndCutting) {
    // Doubled and trailing separators go, but a leading one stays, since without it an absolute
    // path would become relative.
    for (auto [in, out] : std::vector<std::pair<const char*, const char*>>{
             {"a//b/", "a/b"}, {"/abs/x", "/abs/x"}, {"", ""}, {"single", "single"}}) {
        SCOPED_TRACE(in);
        EXPECT_EQ(PathUtils::CreatePlatformPath(in), out);
    }
    struct Case {
        const char* path;
        const char* cut;
        bool latter, include;
        const char* expected;
    };
    // latter picks the side behind or before the cut text, and include keeps the cut text in the
    // result. With a second occurrence the latter side ends there: root/Assets/x/Assets/z gives
    // x/. If the text is empty or not found, the path comes back uncut.
    for (const Case& c : std::vector<Case>{
             {"root\\Assets\\x\\y.png", "Assets", true, false, "x/y.png"},
             {"root/Assets/x/y.png", "Assets", true, true, "Assets/x/y.png"},
             {"root/Assets/x/y.png", "Assets", false, false, "root/"},
             {"root/Assets/x/y.png", "Assets", false, true, "root/Assets"},
             {"root/Assets/x/Assets/z", "Assets", true, false, "x/"},
             {"root/x/y.png", "Assets", true, false, "root/x/y.png"},
             {"a/b", "", true, false, "a/b"},
         }) {
        SCOPED_TRACE(std::string(c.path) + " " + c.cut);
        EXPECT_EQ(PathUtils::CutPath(c.path, c.cut, c.latter, c.include), c.expected);
    }
    EXPECT_EQ(PathUtils::GetFileName("a/b/c.txt"), "c.txt");
    EXPECT_EQ(PathUtils::RemovePathWithEnds({"a.meta", "b.png", "c", "d.txt"}, {".meta", ".txt"}), (Strings{"b.png", "c"}));
}

TEST_F(FileHelpersTest, DirectoryListings) {
    Write(P("l/top.png"), "");
    Write(P("l/top.meta"), "");
    Write(P("l/a/one.png"), "");
    Write(P("l/a/deep/two.png"), "");
    Write(P("l/b/three.png"), "");
    // Sorted by whole path, so a/deep/two.png comes before a/one.png.
    EXPECT_EQ(PathUtils::GetDirectoryFilePath(P("l"), {".png"}, true),
              (Strings{P("l/a/deep/two.png"), P("l/a/one.png"), P("l/b/three.png"), P("l/top.png")}));
    // Here an empty filter lets everything through, unlike the empty list in
    // FileTool::ExpandFilter.
    EXPECT_EQ(PathUtils::GetDirectoryFilePath(P("l"), {}, false), (Strings{P("l/top.meta"), P("l/top.png")}));
    // The names keep the order of their full paths and are not sorted themselves, hence two before
    // one. The flags ask for names without extension and for subfolders to be included.
    EXPECT_EQ(PathUtils::GetDirectoryFileNames(P("l"), {".png"}, false, true), (Strings{"two", "one", "three", "top"}));
    // Folders come level by level: both direct children precede a/deep.
    EXPECT_EQ(PathUtils::GetDirectorys(P("l"), true), (Strings{P("l/a"), P("l/b"), P("l/a/deep")}));
    EXPECT_EQ(PathUtils::GetDirectorys(P("l"), false), (Strings{P("l/a"), P("l/b")}));
    EXPECT_TRUE(PathUtils::GetDirectorys(P("missing")).empty());
    EXPECT_TRUE(PathUtils::GetDirectoryFilePath(P("missing")).empty());
    EXPECT_TRUE(log.Contains(engine::LogType::Error, "不存在目录：" + P("missing")));
}

// ---- FileUtils ----

TEST_F(FileHelpersTest, UtilsTextBytesAndLines) {
    EXPECT_TRUE(FileUtils::CreateTextFile(P("u/t.txt"), "a\r\nb\nc\r\n"));
    EXPECT_EQ(Read(P("u/t.txt")), "a\r\nb\nc\r\n");  // no mark
    // All three kinds of line are split alike, and the final line end does not add an empty line.
    EXPECT_EQ(FileUtils::LoadTextFileLineByPath(P("u/t.txt")), (Strings{"a", "b", "c"}));
    // A lone \r ends a line as well, so x\r\r\ny is x, an empty line, then y: the first \r stands
    // alone and the second pairs with \n.
    Write(P("u/m.txt"), kBom + "x\r\r\ny");
    EXPECT_EQ(FileUtils::LoadTextFileByPath(P("u/m.txt")), "x\r\r\ny");
    EXPECT_EQ(FileUtils::LoadTextFileLineByPath(P("u/m.txt")), (Strings{"x", "", "y"}));
    EXPECT_EQ(FileUtils::LoadByteFileByPath(P("u/m.txt")), kBom + "x\r\r\ny");

    // A missing text file reads as an empty string, which a caller can't tell from an empty file;
    // the other two loaders return nullopt. Each of the three calls logs the path once.
    EXPECT_EQ(FileUtils::LoadTextFileByPath(P("none")), "");
    EXPECT_EQ(FileUtils::LoadByteFileByPath(P("none")), std::nullopt);
    EXPECT_EQ(FileUtils::LoadTextFileLineByPath(P("none")), std::nullopt);
    EXPECT_EQ(log.Count("path dont exists ! : " + P("none")), 3u);

    EXPECT_FALSE(FileUtils::CreateFile("", "x"));
    Write(P("blocker"), "file");
    // A file stands where the folder is needed. FileUtils turns that failure into false and a log
    // entry, where QuilIO throws.
    EXPECT_FALSE(FileUtils::CreateFile(P("blocker/x.bin"), "x"));
    EXPECT_TRUE(log.Contains(engine::LogType::Error, "File written fail: " + P("blocker/x.bin") + "  ---:"));

    EXPECT_TRUE(FileUtils::DeleteFile(P("u/t.txt")));
    EXPECT_FALSE(fs::exists(P("u/t.txt")));
    EXPECT_TRUE(FileUtils::DeleteFile(P("u/t.txt")));  // nothing to delete is still fine
    EXPECT_EQ(log.Count("File Delete: " + P("u/t.txt")), 2u);
}

TEST_F(FileHelpersTest, UtilsCopyAndMove) {
    // The folder's name also appears deeper in the tree; only the leading folder is swapped.
    Write(P("src/x/src/f.txt"), "F");
    Write(P("src/g.txt"), "G");
    FileUtils::CopyDirectory(P("src"), P("out"), false);
    EXPECT_EQ(Read(P("out/x/src/f.txt")), "F");
    EXPECT_EQ(Read(P("out/g.txt")), "G");
    // Swapping the name at each place in the path would have put f.txt under out/x/out.
    EXPECT_FALSE(fs::exists(P("out/x/out")));
    // With overwrite off, files left by the first copy make the second one throw.
    EXPECT_ANY_THROW(FileUtils::CopyDirectory(P("src"), P("out"), false));
    Write(P("src/g.txt"), "G2");
    FileUtils::CopyDirectory(P("src"), P("out"), true);
    EXPECT_EQ(Read(P("out/g.txt")), "G2");

    FileUtils::MoveFile(P("src/g.txt"), P("moved/g.txt"), false);
    EXPECT_EQ(Read(P("moved/g.txt")), "G2");
    EXPECT_FALSE(fs::exists(P("src/g.txt")));
    // Overwrite is on, so a move that first deleted the target would lose the file when source and
    // target are the same.
    FileUtils::MoveFile(P("moved/g.txt"), P("moved/g.txt"), true);  // same path: nothing
    EXPECT_TRUE(fs::exists(P("moved/g.txt")));
}

// Adds no behaviour; StartCoroutine is called on a component, so the test needs one to attach.
struct RoutineHost : engine::Component {};

TEST_F(FileHelpersTest, TextFileRoutineAnswersOnALaterFrame) {
    Write(P("r.txt"), kBom + "routine text");
    engine::Player player;
    auto* host = engine::GameObject::Create("host")->AddComponent<RoutineHost>();
    std::vector<std::string> got;
    services::CallBack<std::string> cb([&](std::string t) { got.push_back(t); });
    host->StartCoroutine(FileUtils::LoadTxtFileRoutine(P("r.txt"), cb));
    // A path with the file scheme in front must lead to the same file as the plain path.
    host->StartCoroutine(FileUtils::LoadTxtFileRoutine("file://" + P("r.txt"), cb));
    host->StartCoroutine(FileUtils::LoadTxtFileRoutine(P("missing.txt"), cb));
    // Starting a routine must not answer at once: callers can rely on the callback coming from a
    // later frame.
    EXPECT_TRUE(got.empty());
    // Three frames are an upper limit; the test does not fix which of them answers. The missing
    // file answers too, with an empty string, so a waiting caller is not left hanging.
    for (int i = 0; i < 3; ++i) player.Step(0.016);
    EXPECT_EQ(got, (Strings{"routine text", "routine text", ""}));
}

// ---- UniqueString ----

TEST(UniqueStringTest, RemovableEntriesGoWithClearPermanentOnesStay) {
    auto removable = UniqueString::Intern("h-core removable text", true);
    ASSERT_TRUE(removable);
    EXPECT_EQ(*removable, "h-core removable text");
    // Asking again with false returns the existing entry and does not make it permanent: Clear
    // below still drops it. In the same way, true does not make the permanent entry removable.
    EXPECT_EQ(UniqueString::Intern(std::string("h-core removable text"), false), removable);  // same instance
    EXPECT_EQ(UniqueString::IsInterned("h-core removable text"), removable);

    auto permanent = UniqueString::Intern("h-core permanent text", false);
    EXPECT_EQ(UniqueString::Intern("h-core permanent text", true), permanent);
    // Clear acts on the pool that the whole process shares. The permanent entry outlives this
    // test, which is why the texts are ones that other code is unlikely to intern.
    UniqueString::Clear();
    EXPECT_EQ(UniqueString::IsInterned("h-core removable text"), nullptr);
    EXPECT_EQ(UniqueString::IsInterned("h-core permanent text"), permanent);
    EXPECT_EQ(*removable, "h-core removable text");  // holders keep their instance
    // The cast selects the const char* overload; a null text gives a null result and is not
    // interned.
    EXPECT_EQ(UniqueString::Intern(static_cast<const char*>(nullptr), true), nullptr);
    EXPECT_EQ(UniqueString::IsInterned("never interned"), nullptr);
}

}  // namespace

// Every folder copy refuses a destination inside its source: the copy would list and copy itself
// again, level after level.
TEST_F(FileHelpersTest, NoFolderCopyGoesIntoItself) {
    Write(P("s/a.txt"), "A");
    Write(P("s/sub/b.txt"), "B");
    // Resolves to s/sub/inner, the folder whose absence is checked below.
    const std::string into = P("s/sub/../sub/inner");
    // This variant throws, while the other three log an error and return, so the loop at the end
    // looks for three messages.
    EXPECT_THROW(FileTool::CopyDirectory(P("s"), into), std::invalid_argument);
    FileTool::SafeCopyDirectory(P("s"), into);
    FileUtils::CopyDirectory(P("s"), into, true);
    QuilIO::CopyDirectory(P("s"), into);
    // Copying a folder onto itself is covered too: a.txt must come out with its content intact.
    QuilIO::CopyDirectory(P("s"), P("s"));
    EXPECT_FALSE(fs::exists(P("s/sub/inner")));
    EXPECT_EQ(Read(P("s/a.txt")), "A");
    for (const char* who : {"FileTool.SafeCopyDirectory: ", "FileUtils.CopyDirectory: ", "QuilIO.CopyDirectory: "})
        EXPECT_TRUE(log.Contains(engine::LogType::Error, who + into + " lies inside " + P("s"))) << who;
}
