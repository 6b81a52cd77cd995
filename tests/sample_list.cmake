# Boots the packed sample game, drags its list of 1,000 rows up by four and a half rows and taps the
# button on a row, and checks the rows shown and the relayed click appear in this order.
include(${CMAKE_CURRENT_LIST_DIR}/sample_expect.cmake)
file(REMOVE_RECURSE ${WORK})
set(drag "40:down:200,450")
foreach(step RANGE 1 10)
  math(EXPR frame "40 + 2 * ${step}")
  math(EXPR y "450 + 45 * ${step}")
  string(APPEND drag ";${frame}:move:200,${y}")
endforeach()
# The button of row 5 once the content rests at 405: 95 below the viewport's top, 293 from its left.
execute_process(
  COMMAND ${PLAYER} --frames 120 --dt 0.016 --persistent ${WORK} --pointer "${drag};62:up:200,900;90:down:353,845;92:up:353,845" ${APP}
  OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the player exited with ${rc}\n${out}\n${err}")
endif()
set(expected
  "[Log] list of 1000 rows shows rows 0-6\n"
  "[Log] list scrolled to 405, shows rows 4-10\n"
  "[Log] list: the button of row 5 relayed a click to Lua\n"
  "[Log] list: row 5 picked\n"
  "[Log] GameMain.Dispose after")
expect_in_order("${out}" ${expected})
# One resting scroll, one click: a second report would mean the list moved or relayed twice.
string(REGEX MATCHALL "list scrolled to|relayed a click" reports "${out}")
list(LENGTH reports count)
if(NOT count EQUAL 2)
  message(FATAL_ERROR "expected one scroll report and one relayed click, got ${count}\n${out}")
endif()
expect_no_errors("${out}" "the sample's list")
