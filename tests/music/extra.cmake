# Test-only renderer of whole modules (no device), used by the comparison
# with general module players below.
add_executable(mod_render ${CMAKE_CURRENT_SOURCE_DIR}/music/mod_render.cpp)
target_link_libraries(mod_render PRIVATE ulv)

# The callback driven from a second thread: worth running under
# ThreadSanitizer (the ThreadSanitizer build runs only tests labelled
# threads).
add_test(NAME music_callback_threads
         COMMAND music_tests --gtest_filter=CallbackThreads.*)
set_tests_properties(music_callback_threads PROPERTIES
  LABELS "music;threads"
  ENVIRONMENT "SDL_VIDEODRIVER=dummy;SDL_AUDIODRIVER=dummy")
