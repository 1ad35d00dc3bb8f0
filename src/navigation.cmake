# The navigation policy with the external opening (pure), and the desktop
# URL opener on GIO.
add_library(quinar_navigation STATIC
  ${CMAKE_CURRENT_LIST_DIR}/navigation.cpp
  ${CMAKE_CURRENT_LIST_DIR}/desktop_opener.cpp
)
target_include_directories(quinar_navigation PUBLIC ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(quinar_navigation PUBLIC quinar_url PRIVATE PkgConfig::GIO)
