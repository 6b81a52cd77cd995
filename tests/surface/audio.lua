-- The audio facade, its players, assets, loops and group system, and the animation stepper, as the
-- game scripts reach them.
local rows = {
  { "Host.AudioPlayManager", "ConfigName", { value = "AudioGroupConfig" } },
  { "Host.AudioGroupSystem", "ConfigName", { value = "AudioGroupConfig" } },
  { "Host.AudioSourceType", "SFX", 1 },
  { "Host.AudioPlayState", "Stoping", 2 },
  { "Host.AudioPlayState", "Stop", 3 },
  { "Host.VolumeFadeType", "FadeOut2In", 2 },
  { "Host.VolumeFadeStateType", "Complete", 3 },
  { "Host.AudioGroupPlayState", "Stoped", 2 },
  { "Host.AudioPlayManager", "audioGroupDataDic", "userdata" },
  { "Host.AudioPlayManager", "fixedMusicDatas", "userdata" },
  { "Host.AudioPlayManager", "fixedSFXDatas", "userdata" },
  { "Host.AudioPlayManager", "totleVolume", "number" },
  { "Host.AudioGroupSystem", "audioGroupPlayState", "number" },
  { "Host.AudioGroupSystem", "isInit", "boolean" },
  { lua = [[local c = Host.AnimatorCtr.Instance
    if c == nil then return false end
    for _, m in ipairs({ "Add", "Remove", "BeginSolo", "StopSolo" }) do
      if type(c[m]) ~= "function" then return false end
    end
    c:StopSolo(); return c.solo == false]] },
  { lua = [[local M = Host.AudioPlayManager
    M.TotleVolume = 1.5; local top = M.TotleVolume
    M.MusicVolume = -1; local low = M.MusicVolume
    M.TotleVolume = 1; M.MusicVolume = 1
    return top == 1 and low == 0 and M.SFXVolume == 1]] },
  { lua = [[local M = Host.AudioPlayManager
    local f = function(name, channel, flag) end
    M.OnMusicStopCallBack = f; M.OnMusicPreStopCallBack = f
    M.OnSFXStopCallBack = function(name, flag) end
    local set = M.OnMusicStopCallBack ~= nil
    M.OnMusicStopCallBack = nil; M.OnMusicPreStopCallBack = nil; M.OnSFXStopCallBack = nil
    return set and M.OnMusicStopCallBack == nil]] },
  { lua = [[local a = Host.AudioAsset(); a.VolumeScale = 3
    return a.VolumeScale == 1 and a:GetMaxRealVolume() == 1 and a.PlayState == Host.AudioPlayState.Stop
      and a.IsPlay == false and a.AssetName == '']] },
  { lua = [[local d = Host.MusicRandomLoopData(); local r = Host.RandomLoopMusicData(d)
    local ok = r.currentPlayIndex == -1 and not r:IsRunFinished() and r:Excute() == nil and #r.flag > 0
    r:Close(); return ok and d.loopTimes == -1]] },
  { lua = [[local m = Host.MusicPlayData(); local s = Host.SFXPlayData()
    return m.fadeTime == 1 and m.isLoop == true and m.channel == 0 and s.pitch == 1 and s.volume == 1]] },
  { lua = [[local f = Host.AnimationEventReceiver.OnEventReceived
    Host.AnimationEventReceiver.OnEventReceived = function(id, msg) end
    local set = Host.AnimationEventReceiver.OnEventReceived ~= nil
    Host.AnimationEventReceiver.OnEventReceived = f
    return set]] },
}
for _, name in ipairs({ "Init", "Load", "SaveVolume", "PlayMusic2D", "PlaySFX2D", "PauseMusic2D", "PauseMusicAll2D",
                        "StopMusic2D", "StopMusicAll2D", "PauseSFXAll2D", "PlayMusic3D", "PauseMusic3D",
                        "PauseMusicAll3D", "StopMusic3D", "StopMusicOneAll3D", "StopMusicAll3D", "ReleaseMusic3D",
                        "ReleaseMusicAll3D", "PlaySFX3D", "PauseSFXAll3D", "ReleaseSFX3D", "ReleaseSFXAll3D" }) do
  rows[#rows + 1] = { "Host.AudioPlayManager", name, "function" }
end
for _, name in ipairs({ "Init", "Play", "PlayMusicData", "PlaySFXData", "Pause" }) do
  rows[#rows + 1] = { "Host.AudioGroupSystem", name, "function" }
end
return rows
