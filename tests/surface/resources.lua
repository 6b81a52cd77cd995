-- The resource manager, bundle units and handles, requests and processes, the pool, the download,
-- the ZIP jobs, the hashes and ciphers, as Lua reaches them under Host.
local R = "Host.EngineBridge.Resource."
local M = R .. "ResourcesManager.Instance"
local rows = {
  -- manifest, records, path rules
  { R .. "AssetInfo", "Path", "nil" },
  { lua = [[local i = Host.EngineBridge.Resource.AssetInfo(); i.Path = "Art/Icon/Coin.png"; i.Guid = "3fa1"
            return i.Size == 10 and i.md5 == "" and i.CrossRefCount == 0 and i.IsFolder == false
              and i._directories == "-1" and i.AllDependencies == nil and i.Suffix == "png"
              and i.PathWithOutSuffix == "Art/Icon/Coin" and i.Directories == "art/icon/" and i._directories == "art/icon/"
              and i.LoadPath == "art/icon/3fa1" and i.Name == "Coin.png" and i.NameWithOutSuffix == "Coin"
              and i.isTemplate == false and i.isMaterial == false and i.isShader == false
              and i.longPath == "Assets/GameContent/Art/Icon/Coin.png" and type(i.SavePath) == "string"
              and type(i.SaveDirectories) == "string" and type(i.URLSavePath) == "string"]] },
  { R .. "ResourceCommon", "assetbundleFileSuffix", { value = ".bytes" } },
  { "Host.EngineBridge.Resource", "ResourcesFieldAttribute", "table" },
  { lua = [[return Host.EngineBridge.Resource.ResourcesFieldAttribute() ~= nil]] },
  { R .. "ResourceCommon", "GetURLPath", "function" },
  { R .. "ResourceCommon", "GetStreamingAssetsPath", "function" },
  { R .. "ResourceCommon", "GetFileName", "function" },
  { R .. "ResourceCommon", "GetFolder", "function" },
  { R .. "ResourceCommon", "GetFileSuffix", "function" },
  { R .. "ResourceCommon", "IsEditor", "function" },
  { lua = [[local C = Host.EngineBridge.Resource.ResourceCommon
            return C.GetFileSuffix("Art/ver1.2/icon") == "2/icon" and C.GetFileSuffix("a") == nil
              and C.GetFileName("a\\b/c.txt", true) == "c" and C.GetFolder("a/b/c") == "a/b/"]] },

  -- the manager
  { R .. "ResourcesManager", "UsedAssetBundle", "boolean" },
  { R .. "ResourcesManager", "GameContentPathStr", { value = "/GameContent/" } },
  { R .. "ResourcesManager", "spPathStr", { value = "Sprite/" } },
  { R .. "ResourcesManager", "mainfestStr", { value = "mainfest" } },
  { R .. "ResourcesManager", "cutStr", { value = "$" } },
  { R .. "ResourcesManager", "cutChar", 36 },
  { R .. "ResourcesManager", "pathChar", 47 },
  { R .. "ResourcesManager", "NoneStr", { value = "-1" } },
  { R .. "ResourcesManager", "RESROOT", "string" },
  { R .. "ResourcesManager", "DestoryQueue", "userdata" },
  { R .. "ResourcesManager", "DestoryQueueCount", "number" },
  { R .. "ResourcesManager", "DestoryQueueEnqueue", "function" },
  { R .. "ResourcesManager", "isBaseRes", "function" },
  { R .. "ResourcesManager", "processPath", "function" },
  { lua = [[local c, key, asset = Host.EngineBridge.Resource.ResourcesManager.processPath("A/B$C/D")
            return c == true and key == "A/B" and asset == "D"]] },
  { R .. "ResourcesManager.eResManagerState", "Ready", 2 },
  { R .. "ResourcesManager.eResManagerState", "Cleaning", 3 },
  { M, "DebugMode", "boolean" },
  { M, "MaxMultiThread", 8 },
  { M, "ResourceUnitCount", "number" },
  { M, "RequestCount", "number" },
  { M, "ProcessCount", "number" },
  { M, "mInit", 2 },
  { M, "processRequest", "userdata" },
  { M, "mAllRequests", "userdata" },
  { M, "_mLoadedResourceUnit", "userdata" },
  { M, "_fileInfos", "userdata" },
  { M, "_processPool", "userdata" },
  { M, "SpriteAtlasRefDict", "userdata" },
  { M, "mAudio_res", "userdata" },
  { M, "delayTime", 0 },
  { M, "AllLoadedResources", "userdata" },
  { M, "InitLoad", "function" },
  { M, "LoadAsync", "function" },
  { M, "LoadAsset", "function" },
  { M, "LoadSceneObject", "function" },
  { M, "LoadImmediate", "function" },
  { M, "Clear", "function" },
  { M, "ShowAllAB", "function" },
  { M, "GetInfo", "function" },
  { M, "GetAssetInfo", "function" },
  { M, "CreateProcess", "function" },
  { M, "handleRequest", "function" },
  { M, "GetSpritePath", "function" },
  { M, "LoadSprite", "function" },
  { M, "LoadSpriteImmediate", "function" },
  { M, "RequestAtlas", "function" },
  { M, "LoadAudio", "function" },
  { lua = [[local m = Host.EngineBridge.Resource.ResourcesManager.Instance
            return m:GetInfo("No/Such/Key") == nil and m._currentRequest == nil
              and m:GetInfo("mainfest").Guid == "mainfest"]] },

  -- units and handles: the manifest's own unit stays open, held by the manifest's instance
  { lua = [[local u = Host.EngineBridge.Resource.ResourcesManager.Instance._mLoadedResourceUnit["mainfest"]
            return u.Path == "mainfest" and u.ReferenceCount >= 1 and u.mReferenceCount == u.ReferenceCount
              and u.isDone and u.isCanDestory == false and u.Info.Path == "mainfest"]] },
  { lua = [[local u = Host.EngineBridge.Resource.ResourcesManager.Instance._mLoadedResourceUnit["mainfest"]
            return u.State == Host.EngineBridge.Resource.AsyncState.Done and u._state == u.State
              and type(u.loadTime) == "number" and type(u._startTime) == "number" and type(u.DependencesIndex) == "number"
              and type(u.Size) == "number" and type(u.CrossRefCount) == "number"]] },
  { lua = [[local u = Host.EngineBridge.Resource.ResourcesManager.Instance._mLoadedResourceUnit["mainfest"]
            return type(u.LastAssetName) == "string" and type(u.LoadedAssets) == "userdata"
              and u.mDependencesAsset == nil and u.DependencesAsset == nil]] },
  { lua = [[local u = Host.EngineBridge.Resource.ResourcesManager.Instance._mLoadedResourceUnit["mainfest"]
            return u.mAssetBundle ~= nil and u.LastAsset ~= nil]] },
  { lua = [[local u = Host.EngineBridge.Resource.ResourcesManager.Instance._mLoadedResourceUnit["mainfest"]
            return type(u.Debug) == "function" and type(u.isBundleComplete) == "function"
              and type(u.LoadAsset) == "function" and type(u.CreateRef) == "function" and type(u.LoadAll) == "function"
              and type(u.AddDependence) == "function" and type(u.Destory) == "function"
              and type(u.addReferenceCount) == "function" and type(u.reduceReferenceCount) == "function"]] },
  { lua = [[local storage = Host.EngineBridge.Resource.AssetDataStorage
            return storage ~= nil]] },
  { lua = [[local u = Host.EngineBridge.Resource.ResourcesManager.Instance._mLoadedResourceUnit["mainfest"]
            local before = u.ReferenceCount
            local r = u.resourceRef
            local ok = u.ReferenceCount == before + 1 and r.resUnit == u and r.isRelease == false and r.Asset == nil
              and r.asset == nil and type(r:Debug()) == "string"
            r:ReleaseImmediate()
            return ok and r.isRelease and u.ReferenceCount == before]] },
  { lua = [[local u = Host.EngineBridge.Resource.ResourcesManager.Instance._mLoadedResourceUnit["mainfest"]
            local r = u.resourceRef
            local ok = type(r.release) == "function" and type(r.ReleaseImmediate) == "function"
            r:release()
            return ok and r.isRelease]] },
  -- a keeper, on a second instance of the manifest's template
  { lua = [[local m = Host.EngineBridge.Resource.ResourcesManager.Instance
            local k = m:LoadImmediate("mainfest", Host.GameObject)
            local ok = k ~= nil and k.isDirty == false and k.ReleaseRefImmediate == true and type(k.RefID) == "number"
              and k.ResRef ~= nil and k.RefID == k.ResRef:GetHashCode() and type(k.Debug) == "function"
            k:Debug()
            k.isDirty = true
            return ok and type(k.DebugLabel) == "string" and #k.DebugLabel > 0 and k.isDirty == true]] },
  { R .. "AsyncState", "Nostart", 0 },
  { R .. "AsyncState", "LoadEnd", 2 },
  { R .. "AsyncState", "Reading", 3 },
  { R .. "AsyncState", "Done", 4 },

  -- requests and processes
  { R .. "ResourceProcessType", "normal", 0 },
  { R .. "ResourceProcessType", "sync", 1 },
  { R .. "ResourceProcessType", "decrypt", 2 },
  { R .. "ResourceRequest", "CreateRef", "function" },
  { lua = [[local m = Host.EngineBridge.Resource.ResourcesManager.Instance
            local key
            for k, _ in pairs(m._fileInfos) do
              if not m._mLoadedResourceUnit:ContainsKey(k) and not m._processPool:ContainsKey(k) then key = k break end
            end
            if key == nil then return true end
            m:LoadAsset(key, nil, function(r) end)
            local q = m.mAllRequests
            local r = q[#q - 1]
            local ok = r.Path == key and r._path == key and r.isDone == false and r._isDone == false
              and r.IsCoverPath == false and type(r.assetName) == "string" and r.processType == 1
              and r.process == nil and type(r.AddProcess) == "function" and type(r.OnFinish) == "function"
              and type(r.Call) == "function"
            m:handleRequest()
            local p = m._processPool:ContainsKey(key) and m._processPool[key] or nil
            return ok and r.process ~= nil and p ~= nil and p.Path == key and type(p.loadedCount) == "number"
              and type(p.childCount) == "number" and type(p.state) == "number" and p.processType == 1
              and type(p.TryLoad) == "function" and type(p.CheckProcessType) == "function"]] },

  -- the pool
  { R .. "PoolManager", "DEFAULTPOOL", { value = "defaultPool" } },
  { R .. "PoolManager.Instance", "Pools", "userdata" },
  { R .. "PoolManager.Instance", "Nodes", "userdata" },
  { R .. "PoolManager.Instance", "CreatePool", "function" },
  { R .. "PoolManager.Instance", "hasPool", "function" },
  { R .. "PoolManager.Instance", "PutInPool", "function" },
  { R .. "PoolManager.Instance", "LoadObjectFromPool", "function" },
  { R .. "PoolManager.Instance", "DestoryObjectFromPool", "function" },
  { R .. "PoolManager.Instance", "CleanPool", "function" },
  { R .. "PoolManager.Instance", "DestroyPool", "function" },

  -- download and ZIP jobs
  { "Host.HttpDownLoad", "oneReadLen", 1024 },
  { "Host.HttpDownLoad", "Timeout", 5000 },
  { "Host.HttpDownLoad", "Load", "function" },
  { lua = [[local d = Host.HttpDownLoad()
            return d.progress == 0 and d.totalLength == 0 and d.fileLength == 0 and d.isStop == false
              and d.isDone == false and d.StatusCode == 0 and d.StatusDescription == "" and d.crc == ""
              and d.url == "" and d.savePath == "" and type(d.DownLoad) == "function"
              and type(d.GetLength) == "function" and type(d.Close) == "function"]] },
  { lua = [[return Host.WebManager ~= nil]] },
  { "Host.ZipUtility", "UnzipFileAsync", "function" },
  { "Host.ZipUtility", "ZipAsync", "function" },
  { lua = [[local z = Host.ZipRequest()
            return z.bZip == false and z.index == 0 and z.size == 0 and z.AllSize == 0 and z.AllCount == 0
              and z._error == nil and z.error == nil and z.isDone == false and z.progress == 0
              and z.isEnd == false and z.isSuccess == false]] },
  { lua = [[local z = Host.ZipUtility.UnzipFileAsync("", "", "")
            return z.isEnd and not z.isSuccess and z.error == "解压异常,输入或者输入路径为空"]] },

  -- hashes and ciphers
  { lua = [[return Host.CRC.CRC_GetModbus16("123456789") == "BB3D" and Host.hash.hashGen("abc") == "8b5c880ba1179b1a"]] },
  { "Host.CRC", "Str_change_byte", "function" },
  { "Host.CRC", "StringCRC", "function" },
  { "Host.CRC", "ZipCRC", "function" },
  { "Host.hash", "hashGen1", "function" },
  { "Host.hash", "hmac", "function" },
  { "Host.hash", "PutUint64", "function" },
  { "Host.CryptUtils", "Base64Encode", "function" },
  { "Host.CryptUtils", "Base64DecodeToByte", "function" },
  { "Host.CryptUtils", "Base64Decode", "function" },
  { "Host.CryptUtils", "CreateMD5", "function" },
  { "Host.CryptUtils", "GetMd5Hash", "function" },
  { "Host.EncryptHelper", "ParseKey", "function" },
  { "Host.EncryptHelper", "EncryptByte", "function" },
  { "Host.EncryptHelper", "Encrypt", "function" },
  { "Host.EncryptHelper", "Decrypt", "function" },
  { "Host.EncryptHelper", "EncyptFile", "function" },
}
return rows
