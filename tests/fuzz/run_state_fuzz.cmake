cmake_minimum_required(VERSION 3.25)

# Configures the fuzzing project with clang++, builds the window state file's
# fuzzer, writes a few valid and invalid files as seeds, and runs the fuzzer
# for a bounded time. Any crash, sanitizer report or failed check fails.
# Run as: cmake -DSOURCE_DIR=<tests/fuzz> -DBINARY_DIR=<build dir> -DSECONDS=<n>
#               -P run_state_fuzz.cmake
include(${CMAKE_CURRENT_LIST_DIR}/fuzzing.cmake)
quinar_build_fuzzer(state_file_fuzz)

# Seeds: the written form, the other accepted forms, and files that are
# rejected for one reason each.
set(seeds ${BINARY_DIR}/state-seeds)
file(REMOVE_RECURSE ${seeds})
file(MAKE_DIRECTORY ${seeds})
set(record [=["width": 1280, "height": 800, "x": -12, "y": 40, "prev_x": 0, "prev_y": 2147483647, "maximized": false, "visible": true, "decorated": true, "fullscreen": false]=])
file(WRITE ${seeds}/written "{\n  \"main\": {\n    \"width\": 1280,\n    \"height\": 800,\n    \"x\": 100,\n    \"y\": -50,\n    \"prev_x\": 0,\n    \"prev_y\": 0,\n    \"maximized\": true,\n    \"visible\": true,\n    \"decorated\": false,\n    \"fullscreen\": false\n  }\n}")
file(WRITE ${seeds}/empty_table "{}")
file(WRITE ${seeds}/compact "{\"main\":{${record}},\"other\":{${record}}}")
file(WRITE ${seeds}/reordered_extra " {\"main\": {\"fullscreen\": true, \"extra\": [1, {\"a\": null}], ${record}} }\n")
file(WRITE ${seeds}/array_form [=[{"main": [4294967295, 0, -2147483648, 0, 0, 0, true, false, true, false], "\u00e9\ud83d\ude00": [1, 2, 3, 4, 5, 6, false, false, false, true]}]=])
file(WRITE ${seeds}/empty "")
file(WRITE ${seeds}/truncated "{\"main\": {${record}")
file(WRITE ${seeds}/not_json "window state")
file(WRITE ${seeds}/missing_member [=[{"main": {"width": 1, "height": 2, "x": 3, "y": 4, "prev_x": 5, "prev_y": 6, "maximized": false, "visible": true, "decorated": true}}]=])
file(WRITE ${seeds}/repeated_member "{\"main\": {${record}, \"x\": 1}}")
file(WRITE ${seeds}/negative_width [=[{"main": {"width": -1, "height": 800, "x": 0, "y": 0, "prev_x": 0, "prev_y": 0, "maximized": false, "visible": true, "decorated": true, "fullscreen": false}}]=])
file(WRITE ${seeds}/fraction [=[{"main": [1.0, 800, 0, 0, 0, 0, false, true, true, false]}]=])
file(WRITE ${seeds}/trailing "{\"main\": {${record}}} {}")

# Tokens of the file's grammar, for the fuzzer's mutations.
set(dict ${BINARY_DIR}/state.dict)
file(WRITE ${dict} [=["\"width\""
"\"height\""
"\"x\""
"\"y\""
"\"prev_x\""
"\"prev_y\""
"\"maximized\""
"\"visible\""
"\"decorated\""
"\"fullscreen\""
"\"main\""
"true"
"false"
"null"
"4294967296"
"-2147483649"
"1e3"
"\"\\u0000\""
"\"\\ud83d\\ude00\""
]=])

quinar_run_fuzzer(state_file_fuzz ${BINARY_DIR}/state-corpus ${seeds} -max_len=4096 -dict=${dict})
