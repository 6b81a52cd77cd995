# Boots the packed sample game long enough for its scripted battle and checks the battle's events
# appear in this order.
include(${CMAKE_CURRENT_LIST_DIR}/sample_expect.cmake)
file(REMOVE_RECURSE ${WORK})
execute_process(
  COMMAND ${PLAYER} --frames 300 --dt 0.016 --persistent ${WORK} ${APP}
  OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the player exited with ${rc}\n${out}\n${err}")
endif()
set(expected
  "[Log] battle: the fighters enter"
  "[Log] battle: Knight on stage at (-1.0, 0.0, 0.0), Ogre at (1.0, 0.0, 7.0)"
  "[Log] battle: the fireball lands at (1.0, 0.0, 7.0) after peaking 3.0 up"
  "[Log] battle: a glow flares"
  "[Log] battle: the critical number -1234 floated up"
  "[Log] battle: the counter reads 12,345"
  "[Log] battle: the glow faded and is back in the pool: true")
expect_in_order("${out}" ${expected})
expect_no_errors("${out}" "the battle")
