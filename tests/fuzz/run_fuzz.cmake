cmake_minimum_required(VERSION 3.25)

# Configures and builds the fuzzing project with clang++, writes the
# inputs of the WPT URL data as seeds, and runs the fuzzer for a bounded
# time. Any crash, sanitizer report or failed check fails the test.
# Run as: cmake -DSOURCE_DIR=<tests/fuzz> -DBINARY_DIR=<build dir>
#               -DWPT_DATA=<urltestdata.json> -DSECONDS=<n> -P run_fuzz.cmake
find_program(CLANGXX NAMES clang++ clang++-14 REQUIRED)

execute_process(
  COMMAND ${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${BINARY_DIR} -DCMAKE_CXX_COMPILER=${CLANGXX}
          -DCMAKE_BUILD_TYPE=RelWithDebInfo
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "configuring the fuzzing project failed")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --build ${BINARY_DIR} --target url_fuzz -j2
                RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "building the fuzzer failed")
endif()

# Seeds: every input of urltestdata.json, one file each.
set(seeds ${BINARY_DIR}/seeds)
file(REMOVE_RECURSE ${seeds})
file(MAKE_DIRECTORY ${seeds})
file(READ ${WPT_DATA} data)
string(JSON count LENGTH "${data}")
math(EXPR last "${count} - 1")
set(written 0)
foreach(i RANGE ${last})
  string(JSON type TYPE "${data}" ${i})
  if(type STREQUAL "OBJECT")
    string(JSON input GET "${data}" ${i} input)
    file(WRITE ${seeds}/${i} "${input}")
    math(EXPR written "${written} + 1")
  endif()
endforeach()
message(STATUS "wrote ${written} seeds")

set(corpus ${BINARY_DIR}/corpus)
file(MAKE_DIRECTORY ${corpus})
execute_process(
  COMMAND ${BINARY_DIR}/url_fuzz -max_total_time=${SECONDS} -timeout=10
          -dict=${SOURCE_DIR}/url.dict -artifact_prefix=${BINARY_DIR}/ ${corpus} ${seeds}
  RESULT_VARIABLE status
  ERROR_VARIABLE log
  OUTPUT_VARIABLE out)
string(REGEX MATCH "Done [0-9]+ runs in [0-9]+ second" summary "${log}")
if(NOT status EQUAL 0 OR log MATCHES "ERROR: AddressSanitizer|runtime error:|ERROR: libFuzzer")
  message(FATAL_ERROR "the fuzzer failed (exit ${status}); crash inputs go to ${BINARY_DIR}/:\n${log}")
endif()
message(STATUS "fuzzing clean: ${summary}")
