cmake_minimum_required(VERSION 3.25)

# Configures and builds the fuzzing project with clang++, writes the
# inputs of the WPT URL data as seeds, and runs the fuzzer for a bounded
# time. Any crash, sanitizer report or failed check fails the test.
# Run as: cmake -DSOURCE_DIR=<tests/fuzz> -DBINARY_DIR=<build dir>
#               -DWPT_DATA=<urltestdata.json> -DSECONDS=<n> -P run_fuzz.cmake
include(${CMAKE_CURRENT_LIST_DIR}/fuzzing.cmake)
quinar_build_fuzzer(url_fuzz)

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

quinar_run_fuzzer(url_fuzz ${BINARY_DIR}/corpus ${seeds} -dict=${SOURCE_DIR}/url.dict)
