# The site address is fixed at build time.
set(SITIO "https://quinar.tesbra.com/app/" CACHE STRING
    "Absolute https address of the web application; its path must be /app/")
include(${CMAKE_CURRENT_LIST_DIR}/CheckSiteAddress.cmake)
quinar_check_site_address("${SITIO}")
