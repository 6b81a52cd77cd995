# Boots the packed sample game in the headless player and checks the start-up and teardown lines
# appear in this order.
file(REMOVE_RECURSE ${WORK})
execute_process(
  COMMAND ${PLAYER} --frames 70 --dt 0.016 --persistent ${WORK} ${APP}
  OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the player exited with ${rc}\n${out}\n${err}")
endif()
set(expected
  "[Log] GC 模式:"
  "[Log] 开启资源"
  "[Log] ResourcesManager InitEnd"
  "[Log] ab包：LuaCode/LuaConfig"
  "[Log] ab包：LuaCode/LuaLocalContentConfig"
  "[Log] lua脚本加载完成,加载数量"
  "[Log] pb 数量:1"
  "[Log] GameMain.Start:"
  "[Log] pb round trip: Ann #7"
  "[Log] boots before this one (read from the store): 0"
  "[Log] item table rows: 2"
  "[Log] masked: 我从不开**"
  "[Log] safe-area offset: 120"
  "[Log] animated model heard: Hit, LoopEnd"
  "[Log] audio heard: UI/normal_click stopped; bgm_town playing at volume 0.50; groups: town"
  "[Log] frame 30"
  "[Log] frame 60"
  "[Log] GameMain.Dispose after")
set(rest "${out}")
foreach(line IN LISTS expected)
  string(FIND "${rest}" "${line}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "missing or out of order: ${line}\n--- output ---\n${out}")
  endif()
  string(SUBSTRING "${rest}" ${at} -1 rest)
endforeach()
string(FIND "${out}" "[Error]" error_at)
string(FIND "${out}" "[Exception]" exception_at)
if(NOT error_at EQUAL -1 OR NOT exception_at EQUAL -1)
  message(FATAL_ERROR "the boot logged errors\n${out}")
endif()
