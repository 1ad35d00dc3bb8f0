# Refuses a site address that the program cannot use. The page script
# inserts it into a JavaScript string literal without escaping, so anything
# that could break out of that literal is refused too.
# Also runs alone: cmake -DSITIO=... -P cmake/CheckSiteAddress.cmake
function(quinar_check_site_address value)
  if(value MATCHES "[\"\\\\\n\r]")
    message(FATAL_ERROR "SITIO must not contain a double quote, a backslash or a line break: ${value}")
  endif()
  if(NOT value MATCHES "^https://([A-Za-z0-9._~-]+|\\[[0-9A-Fa-f:.]+\\])(:[0-9]+)?/app/$")
    message(FATAL_ERROR "SITIO must be an absolute https URL whose path is /app/: ${value}")
  endif()
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  quinar_check_site_address("${SITIO}")
endif()
