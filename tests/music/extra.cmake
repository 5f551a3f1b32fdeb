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

# Real modules from Debian packages, rendered by the demo's replayer (as the
# demo plays and read accurately) and by xmp and openmpt123, compared by song
# length and per-tick loudness envelope. Downloads the packages into the
# build tree (never installed, never committed); needs apt-get, dpkg, xmp,
# openmpt123 and python3.
add_test(NAME music_reference_modules
         COMMAND python3 ${CMAKE_CURRENT_SOURCE_DIR}/music/reference_compare.py
                 $<TARGET_FILE:mod_render> ${CMAKE_BINARY_DIR}/reference-modules)
set_tests_properties(music_reference_modules PROPERTIES LABELS "music;slow;reference")
