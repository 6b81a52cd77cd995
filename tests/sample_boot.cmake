# Boots the packed sample game in the headless player and checks the start-up and teardown lines
# appear in this order.
include(${CMAKE_CURRENT_LIST_DIR}/sample_expect.cmake)
file(REMOVE_RECURSE ${WORK})
execute_process(
  COMMAND ${PLAYER} --frames 70 --dt 0.016 --persistent ${WORK} --pointer "20:down:690,250;22:up:690,250" ${APP}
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
  "[Log] badge 11 on"
  "[Log] badge 1 on"
  "[Log] badge 0 on"
  "[Log] badge 0 off"
  "[Log] rich text: <color=#FF0000>Buy</color> a <quad size=24 width=1 /> now"
  "[Log] animated model heard: Hit, LoopEnd"
  "[Log] audio heard: UI/normal_click stopped; bgm_town playing at volume 0.50; groups: town"
  "[Log] link tapped: shop"
  "[Log] frame 30"
  "[Log] frame 60"
  "[Log] GameMain.Dispose after")
expect_in_order("${out}" ${expected})
expect_no_errors("${out}" "the boot")
