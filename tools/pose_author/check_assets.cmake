# Runs pose_author into OUT_DIR and compares what it wrote, byte for byte, with ASSET_DIR.
file(REMOVE_RECURSE "${OUT_DIR}")
execute_process(COMMAND "${AUTHOR}" "${OUT_DIR}" RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "pose_author failed (${result})")
endif()
foreach(name clip_0.txt clip_1.txt clip_2.txt arm.txt)
  execute_process(COMMAND "${CMAKE_COMMAND}" -E compare_files "${OUT_DIR}/${name}" "${ASSET_DIR}/${name}"
                  RESULT_VARIABLE differs)
  if(NOT differs EQUAL 0)
    message(FATAL_ERROR "${ASSET_DIR}/${name} is not what pose_author writes: run pose_author ${ASSET_DIR}")
  endif()
endforeach()
message(STATUS "pose texts match pose_author")
