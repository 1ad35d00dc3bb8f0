# The site address is fixed at build time. The page script inserts it into a
# JavaScript string literal without escaping, so refuse anything that could
# break out of that literal.
set(SITIO "https://quinar.tesbra.com/app/" CACHE STRING
    "Absolute https address of the web application; its path must be /app/")

if(SITIO MATCHES "[\"\\\\\n\r]")
  message(FATAL_ERROR "SITIO must not contain a double quote, a backslash or a line break: ${SITIO}")
endif()
if(NOT SITIO MATCHES "^https://([A-Za-z0-9._~-]+|\\[[0-9A-Fa-f:.]+\\])(:[0-9]+)?/app/$")
  message(FATAL_ERROR "SITIO must be an absolute https URL whose path is /app/: ${SITIO}")
endif()
