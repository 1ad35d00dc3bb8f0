# One instance per session bus. The D-Bus half needs only GIO, so that its
# tests run without a display; the service adapter joins it to the shell.
add_library(quinar_single_instance_bus STATIC
  session/bus_names.cpp
  session/single_instance.cpp
  session/launch_feedback.cpp
)
target_include_directories(quinar_single_instance_bus PUBLIC ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(quinar_single_instance_bus PUBLIC PkgConfig::GIO)
find_package(Threads REQUIRED)
target_link_libraries(quinar_single_instance_bus PRIVATE Threads::Threads)

add_library(quinar_single_instance STATIC session/single_instance_service.cpp)
target_link_libraries(quinar_single_instance PUBLIC quinar_config quinar_single_instance_bus quinar_shell PkgConfig::GIO)
