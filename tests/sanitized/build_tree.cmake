# Configures and builds the program and its web module with the sanitizers,
# in a tree of their own: cmake -DSOURCE=... -DBINARY=... -DSITIO=... -P this
foreach(var SOURCE BINARY SITIO)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "${var} is not set")
  endif()
endforeach()
# With clang, whose sanitizers build the program in two thirds of the
# time gcc's take (gcc's instrumentation of the JSON library's templates is
# the slowest part), with the same checks.
find_program(CLANG clang REQUIRED)
find_program(CLANGXX clang++ REQUIRED)
execute_process(
  COMMAND ${CMAKE_COMMAND} -S ${SOURCE} -B ${BINARY} -DQUINAR_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug -DSITIO=${SITIO}
          -DCMAKE_C_COMPILER=${CLANG} -DCMAKE_CXX_COMPILER=${CLANGXX}
  RESULT_VARIABLE configured)
if(NOT configured EQUAL 0)
  message(FATAL_ERROR "configuring the sanitized tree failed")
endif()
# The program target builds the web module that it loads.
execute_process(COMMAND ${CMAKE_COMMAND} --build ${BINARY} --target quinar -j2 RESULT_VARIABLE built)
if(NOT built EQUAL 0)
  message(FATAL_ERROR "building the sanitized program failed")
endif()
