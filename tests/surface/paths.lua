-- The file and path helpers as the scripts reach them: names and kinds, calls on files under the
-- persistent folder, and the refusal of paths that leave the persistent and streaming folders.
return {
  -- Enumerations.
  { "Host.ResLoadLocation", "Resource", 0 },
  { "Host.ResLoadLocation", "Streaming", 1 },
  { "Host.ResLoadLocation", "Persistent", 2 },
  { "Host.ResLoadLocation", "Catch", 3 },
  { "Host.SpecialPathType", "Resources", 0 },
  { "Host.SpecialPathType", "Persistent", 1 },
  { "Host.SpecialPathType", "StreamingAssets", 2 },
  { "Host.TextEncoding", "UTF8", 0 },
  { "Host.TextEncoding", "UTF16LE", 1 },
  { "Host.TextEncoding", "UTF16BE", 2 },
  { "Host.TextEncoding", "Default", 3 },

  -- FileTool.
  { "Host.FileTool", "CreatFilePath", "function" },
  { "Host.FileTool", "CreatPath", "function" },
  { "Host.FileTool", "DeleteDirectory", "function" },
  { "Host.FileTool", "SafeDeleteDirectory", "function" },
  { "Host.FileTool", "CopyDirectory", "function" },
  { "Host.FileTool", "SafeCopyDirectory", "function" },
  { "Host.FileTool", "RemoveExpandName", "function" },
  { "Host.FileTool", "GetExpandName", "function" },
  { "Host.FileTool", "GetFileNameByPath", "function" },
  { "Host.FileTool", "GetFileNameBySring", "function" },
  { "Host.FileTool", "GetUpperPath", "function" },
  { "Host.FileTool", "ChangeFileName", "function" },
  { "Host.FileTool", "ConvertFileEncoding", "function" },
  { "Host.FileTool", "GetEncodingType", "function" },
  { "Host.FileTool", "IsUTF8Bytes", "function" },
  { "Host.FileTool", "RecursionFileExecute", "function" },
  { "Host.FileTool", "GetAllFileNamesByPath", "function" },
  { "Host.FileTool", "ExpandFilter", "function" },
  { lua = [=[
    local F = Host.FileTool
    return F.RemoveExpandName("a/b.c.txt") == "a/b.c" and F.RemoveExpandName("a.d/b") == "a.d/b"
      and F.GetExpandName("a/b.txt") == ".txt" and F.GetExpandName("a") == ""
      and F.GetFileNameByPath("a/b/c.txt") == "c.txt" and F.GetFileNameBySring("a/b/c") == "c"
      and F.GetFileNameBySring("abc") == "abc" and F.GetUpperPath("a/b/c") == "a/b" and F.GetUpperPath("abc") == ""
      and F.IsUTF8Bytes("\xE4\xB8\xAD") and not F.IsUTF8Bytes("\xE4\xB8") and not F.IsUTF8Bytes("\x80") and F.IsUTF8Bytes("")
      and F.ExpandFilter("a.lua") and F.ExpandFilter("a.lua", nil) and F.ExpandFilter("a.lua", { "txt", "lua" })
      and not F.ExpandFilter("a.lua", {}) and F.ExpandFilter("noext", {})
  ]=] },
  { lua = [=[
    local F, U, E = Host.FileTool, Host.FileUtils, Host.TextEncoding
    local root = Host.Application.persistentDataPath .. "/surface/filetool"; Host.FileTool.DeleteDirectory(root)
    F.CreatFilePath(root .. "/a/x.txt")
    local made = U.CreateTextFile(root .. "/a/x.txt", "中文") and U.CreateTextFile(root .. "/a/sub/y.lua", "--")
    local seen = {}
    F.RecursionFileExecute(root, "", function(p) seen[#seen + 1] = p end)
    local luaOnly = F.GetAllFileNamesByPath(root, { "lua" })
    local all = F.GetAllFileNamesByPath(root)
    local walked = #seen == 2 and seen[1] == root .. "/a/x.txt" and seen[2] == root .. "/a/sub/y.lua"
      and luaOnly.Count == 1 and luaOnly[0] == root .. "/a/sub/y.lua" and all.Count == 2
    -- A failing handle is logged and the walk goes on.
    local calls = 0
    F.RecursionFileExecute(root, "", function() calls = calls + 1; error("handle fails") end)
    local utf8 = F.GetEncodingType(root .. "/a/x.txt") == E.UTF8
    F.ConvertFileEncoding(root .. "/a/x.txt", root .. "/a/x16.txt", E.UTF16LE)
    local bytes = U.LoadByteFileByPath(root .. "/a/x16.txt")
    local converted = bytes == "\xFF\xFE\x2D\x4E\x87\x65" and F.GetEncodingType(root .. "/a/x16.txt") == E.UTF16LE
    F.ConvertFileEncoding(root .. "/a/x16.txt", "", E.UTF8)
    local back = U.LoadTextFileByPath(root .. "/a/x16.txt") == "中文"
    F.CopyDirectory(root .. "/a", root .. "/b")
    local copied = U.LoadTextFileByPath(root .. "/b/sub/y.lua") == "--"
    local again = not pcall(F.CopyDirectory, root .. "/a", root .. "/b")  -- existing files are not replaced
    F.SafeCopyDirectory(root .. "/a", root .. "/b")
    F.ChangeFileName(root .. "/b/x.txt", root .. "/b/z.txt")
    local renamed = U.LoadTextFileByPath(root .. "/b/z.txt") == "中文" and U.LoadByteFileByPath(root .. "/b/x.txt") == nil
    F.SafeDeleteDirectory(root .. "/b")
    local emptied = F.GetAllFileNamesByPath(root .. "/b").Count == 0
    F.DeleteDirectory(root)
    return made and walked and calls == 2 and utf8 and converted and back and copied and again and renamed and emptied
      and F.GetAllFileNamesByPath(root).Count == 0
  ]=] },
  { lua = [=[
    -- A copy into a folder inside its own source is refused rather than nesting without end.
    local F, P = Host.FileTool, Host.PathUtils
    local root = Host.Application.persistentDataPath .. "/surface/copyself"; Host.FileTool.DeleteDirectory(root)
    Host.FileUtils.CreateTextFile(root .. "/a/sub/x.txt", "x")
    local refused = not pcall(F.CopyDirectory, root .. "/a", root .. "/a/sub/deep")
    F.SafeCopyDirectory(root .. "/a", root .. "/a/deeper")
    local folders = P.GetDirectorys(root .. "/a", true)
    F.DeleteDirectory(root)
    return refused and folders.Count == 1 and folders[0] == root .. "/a/sub"
  ]=] },

  -- PathTool.
  { "Host.PathTool", "GetPath", "function" },
  { "Host.PathTool", "GetAbsolutePath", "function" },
  { "Host.PathTool", "GetRelativelyPath", "function" },
  { "Host.PathTool", "GetDirectoryRelativePath", "function" },
  { "Host.PathTool", "GetAssetsBundlePersistentPath", "function" },
  { lua = [=[
    local T, L, p = Host.PathTool, Host.ResLoadLocation, Host.Application.persistentDataPath
    local rel = T.GetRelativelyPath("Log", "a", "txt")
    return T.GetPath(L.Persistent) == p .. "/" and rel == "Log/a.txt"
      and T.GetAbsolutePath(L.Persistent, rel) == p .. "/Log/a.txt"
      and T.GetPath(L.Catch):sub(-1) == "/" and #T.GetPath(L.Catch) > 1
      and T.GetPath(L.Streaming) == Host.Application.dataPath .. "!assets/"
      and T.GetDirectoryRelativePath("C:\\a", "C:\\a\\b\\c") == "/b/c"
      and T.GetAssetsBundlePersistentPath() == p .. "/Resources/" and T.GetPath(99) == ""
  ]=] },

  -- FileUtils.
  { "Host.FileUtils", "CopyDirectory", "function" },
  { "Host.FileUtils", "MoveFile", "function" },
  { "Host.FileUtils", "DeleteFile", "function" },
  { "Host.FileUtils", "LoadTextFileByPath", "function" },
  { "Host.FileUtils", "LoadByteFileByPath", "function" },
  { "Host.FileUtils", "LoadTextFileLineByPath", "function" },
  { "Host.FileUtils", "CreateTextFile", "function" },
  { "Host.FileUtils", "CreateFile", "function" },
  { "Host.FileUtils", "LoadTxtFileRoutine", "function" },
  { lua = [=[
    local U = Host.FileUtils
    local root = Host.Application.persistentDataPath .. "/surface/fileutils"; Host.FileTool.DeleteDirectory(root)
    local made = U.CreateFile(root .. "/in/a.bin", "x\0y") and U.CreateTextFile(root .. "/in/d/l.txt", "a\r\nb\nc")
    local lines = U.LoadTextFileLineByPath(root .. "/in/d/l.txt")
    local read = U.LoadByteFileByPath(root .. "/in/a.bin") == "x\0y" and lines.Count == 3 and lines[2] == "c"
    U.CopyDirectory(root .. "/in", root .. "/out", false)
    local copied = U.LoadTextFileByPath(root .. "/out/d/l.txt") == "a\r\nb\nc"
    local kept = not pcall(U.CopyDirectory, root .. "/in", root .. "/out", false)
    U.CopyDirectory(root .. "/in", root .. "/out", true)
    U.MoveFile(root .. "/out/a.bin", root .. "/moved/a.bin", false)
    local moved = U.LoadByteFileByPath(root .. "/moved/a.bin") == "x\0y" and U.LoadByteFileByPath(root .. "/out/a.bin") == nil
    local deleted = U.DeleteFile(root .. "/moved/a.bin") and U.DeleteFile(root .. "/moved/a.bin")
    local missing = U.LoadTextFileByPath(root .. "/none") == "" and U.LoadByteFileByPath(root .. "/none") == nil
      and U.LoadTextFileLineByPath(root .. "/none") == nil and not U.CreateFile("", "x")
    Host.FileTool.DeleteDirectory(root)
    return made and read and copied and kept and moved and deleted and missing
  ]=] },

  -- PathUtils.
  { "Host.PathUtils", "CreatePlatformPath", "function" },
  { "Host.PathUtils", "CutPath", "function" },
  { "Host.PathUtils", "GetSpecialPath", "function" },
  { "Host.PathUtils", "RemoveExtension", "function" },
  { "Host.PathUtils", "RemovePathWithEnds", "function" },
  { "Host.PathUtils", "GetDirectoryFilePath", "function" },
  { "Host.PathUtils", "GetDirectoryFileNames", "function" },
  { "Host.PathUtils", "GetDirectorys", "function" },
  { "Host.PathUtils", "GetFileName", "function" },
  { lua = [=[
    local P, S, p = Host.PathUtils, Host.SpecialPathType, Host.Application.persistentDataPath
    local kept = P.RemovePathWithEnds({ "a.lua", "b.txt", "c" }, { ".txt" })
    return P.CreatePlatformPath("a//b/c") == "a/b/c" and P.CreatePlatformPath("/a/b") == "/a/b"
      and P.CutPath("x\\Assets\\y\\z", "Assets", true, false) == "y/z"
      and P.CutPath("x/Assets/y", "Assets", false, true) == "x/Assets" and P.CutPath("x/y", "Assets", true, true) == "x/y"
      and P.GetSpecialPath("k", S.Persistent) == p .. "/k" and P.GetSpecialPath("k", 7) == "k"
      and P.RemoveExtension("a/b.txt") == "a/b" and kept.Count == 2 and kept[0] == "a.lua" and kept[1] == "c"
      and P.GetFileName("a/b/c.txt") == "c.txt"
  ]=] },
  { lua = [=[
    local P, U = Host.PathUtils, Host.FileUtils
    local root = Host.Application.persistentDataPath .. "/surface/pathutils"; Host.FileTool.DeleteDirectory(root)
    U.CreateTextFile(root .. "/top.txt", "t")
    U.CreateTextFile(root .. "/d/inner.lua", "i")
    U.CreateTextFile(root .. "/d/e/deep.txt", "e")
    local all = P.GetDirectoryFilePath(root)
    local txt = P.GetDirectoryFilePath(root, { ".txt" }, true)
    local flat = P.GetDirectoryFilePath(root, nil, false)
    local names = P.GetDirectoryFileNames(root, { ".txt" }, false, true)
    local dirs = P.GetDirectorys(root)
    local ok = all.Count == 3 and all[0] == root .. "/d/e/deep.txt" and all[2] == root .. "/top.txt"
      and txt.Count == 2 and flat.Count == 1 and flat[0] == root .. "/top.txt"
      and names.Count == 2 and names[0] == "deep" and names[1] == "top"
      and dirs.Count == 2 and dirs[0] == root .. "/d" and dirs[1] == root .. "/d/e"
      and P.GetDirectoryFilePath(root .. "/none").Count == 0 and P.GetDirectorys(root .. "/none").Count == 0
    Host.FileTool.DeleteDirectory(root)
    return ok
  ]=] },

  -- Paths that leave the persistent and streaming folders are refused: a NUL byte (the file calls
  -- would stop at it), ".." climbing out, and absolute paths elsewhere.
  { lua = [=[
    local F, U, P = Host.FileTool, Host.FileUtils, Host.PathUtils
    local root = Host.Application.persistentDataPath .. "/surface/reads"; F.DeleteDirectory(root)
    U.CreateTextFile(root .. "/x", "inside")
    local bad = { root .. "/x\0tail", root .. "/../../../../../../../../../../etc/passwd", "/etc/passwd",
                  Host.Application.persistentDataPath .. "/..", "/etc", "/", "" }
    local ok = true
    for _, b in ipairs(bad) do
      local calls = 0
      F.RecursionFileExecute(b, "", function() calls = calls + 1 end)
      U.LoadTxtFileRoutine(b, function() ok = false end)
      ok = ok and calls == 0 and F.GetAllFileNamesByPath(b).Count == 0 and F.GetAllFileNamesByPath(b, nil).Count == 0
        and F.GetEncodingType(b) == nil
        and U.LoadTextFileByPath(b) == "" and U.LoadByteFileByPath(b) == nil and U.LoadTextFileLineByPath(b) == nil
        and P.GetDirectoryFilePath(b).Count == 0 and P.GetDirectoryFileNames(b).Count == 0 and P.GetDirectorys(b).Count == 0
    end
    local plain = U.LoadTextFileByPath(root .. "/x") == "inside" and F.GetAllFileNamesByPath(root).Count == 1
    F.DeleteDirectory(root)
    return ok and plain
  ]=] },
  { lua = [=[
    local F, U, E = Host.FileTool, Host.FileUtils, Host.TextEncoding
    local p = Host.Application.persistentDataPath
    local root = p .. "/surface/writes"; F.DeleteDirectory(root)
    U.CreateTextFile(root .. "/sub/v", "inside")
    -- A file beside the persistent folder, reached by climbing out of it.
    local outsideName = p:match("[^/]+$") .. "-outside.txt"
    local outside = p .. "/../" .. outsideName
    assert(TestFiles.write(outside, "outside"))
    local read = TestFiles.read
    for _, b in ipairs({ root .. "/sub\0", root .. "/sub/v\0" }) do  -- the calls would reach sub and sub/v
      F.DeleteDirectory(b); F.SafeDeleteDirectory(b)
      U.DeleteFile(b); U.MoveFile(b, root .. "/moved", true); F.ChangeFileName(b, root .. "/renamed")
      F.ConvertFileEncoding(b, "", E.UTF16LE)
    end
    local nulKept = U.LoadTextFileByPath(root .. "/sub/v") == "inside"
    local outsideRefused = not U.DeleteFile(outside) and not U.CreateFile(outside, "w") and not U.CreateTextFile(outside, "w")
    U.MoveFile(outside, root .. "/moved", true)
    F.ChangeFileName(outside, root .. "/renamed")
    F.ConvertFileEncoding(outside, "", E.UTF16LE)
    F.ConvertFileEncoding(root .. "/sub/v", outside, E.UTF16LE)
    U.MoveFile(root .. "/sub/v", outside, true)
    F.ChangeFileName(root .. "/sub/v", outside)
    F.CopyDirectory(root, p .. "/../" .. outsideName .. ".d")
    F.SafeCopyDirectory(root, "/tmp/" .. outsideName .. ".d")
    U.CopyDirectory(root, p .. "/../" .. outsideName .. ".e", true)
    F.CreatPath(p .. "/../" .. outsideName .. ".f")
    F.CreatFilePath(p .. "/../" .. outsideName .. ".g/x")
    local untouched = read(outside) == "outside" and U.LoadTextFileByPath(root .. "/sub/v") == "inside"
      and F.GetAllFileNamesByPath(root).Count == 1
    local nothingMade = true
    for _, suffix in ipairs({ ".d/sub/v", ".e/sub/v", ".f", ".g" }) do
      nothingMade = nothingMade and read(p .. "/../" .. outsideName .. suffix) == nil
    end
    TestFiles.remove(outside)
    F.DeleteDirectory(root)
    return nulKept and outsideRefused and untouched and nothingMade
  ]=] },
}
