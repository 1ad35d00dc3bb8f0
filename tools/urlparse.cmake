# urlparse: a debugging tool that parses URLs given as JSON lines.
add_executable(urlparse ${CMAKE_CURRENT_LIST_DIR}/urlparse.cpp)
target_link_libraries(urlparse PRIVATE quinar_url nlohmann_json::nlohmann_json)
