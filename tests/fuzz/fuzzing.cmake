# What every fuzz run does: configure this project with clang++, build one
# fuzzer, and run it for a bounded time. Any crash, sanitizer report or
# failed check fails the run. Included by the run_*.cmake scripts, which
# write their own seeds and dictionaries.
find_program(CLANGXX NAMES clang++ clang++-14 REQUIRED)

function(quinar_build_fuzzer target)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${BINARY_DIR} -DCMAKE_CXX_COMPILER=${CLANGXX}
            -DCMAKE_BUILD_TYPE=RelWithDebInfo
    RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "configuring the fuzzing project failed")
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} --build ${BINARY_DIR} --target ${target} -j2
                  RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "building ${target} failed")
  endif()
endfunction()

# quinar_run_fuzzer(<target> <corpus dir> <seed dir> <extra fuzzer options>...)
function(quinar_run_fuzzer target corpus seeds)
  file(MAKE_DIRECTORY ${corpus})
  execute_process(
    COMMAND ${BINARY_DIR}/${target} -max_total_time=${SECONDS} -timeout=10 ${ARGN}
            -artifact_prefix=${BINARY_DIR}/ ${corpus} ${seeds}
    RESULT_VARIABLE status
    ERROR_VARIABLE log
    OUTPUT_VARIABLE out)
  string(REGEX MATCH "Done [0-9]+ runs in [0-9]+ second" summary "${log}")
  if(NOT status EQUAL 0 OR log MATCHES "ERROR: AddressSanitizer|runtime error:|ERROR: libFuzzer")
    message(FATAL_ERROR "${target} failed (exit ${status}); crash inputs go to ${BINARY_DIR}/:\n${log}")
  endif()
  message(STATUS "fuzzing clean: ${summary}")
endfunction()
