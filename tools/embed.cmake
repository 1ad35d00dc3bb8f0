# Build-time tools that turn the front-end folder into compiled-in data.
add_executable(embed_assets embed_assets.cpp)
target_link_libraries(embed_assets PRIVATE PkgConfig::BROTLIENC)

add_executable(render_icon render_icon.cpp)
target_link_libraries(render_icon PRIVATE PkgConfig::PIXBUF)
