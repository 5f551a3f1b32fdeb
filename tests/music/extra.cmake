# Test-only renderer of whole modules (no device), used by the comparison
# with general module players below.
add_executable(mod_render ${CMAKE_CURRENT_SOURCE_DIR}/music/mod_render.cpp)
target_link_libraries(mod_render PRIVATE ulv)
