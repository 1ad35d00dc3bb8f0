# Window-state persistence: the window state file, its rules, and the shell
# service that applies them to GTK windows.
add_library(quinar_window_state STATIC
  session/state_file.cpp
  session/text_file.cpp
  session/window_state.cpp
  session/window_state_service.cpp
  shell/gtk_window_ops.cpp
)
target_include_directories(quinar_window_state PUBLIC ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(quinar_window_state PUBLIC quinar_config quinar_shell quinar_xdg nlohmann_json::nlohmann_json)
