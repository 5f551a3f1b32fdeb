# The callback driven from a second thread: worth running under
# ThreadSanitizer (the ThreadSanitizer build runs only tests labelled
# threads).
add_test(NAME music_callback_threads
         COMMAND music_tests --gtest_filter=CallbackThreads.*)
set_tests_properties(music_callback_threads PROPERTIES
  LABELS "music;threads"
  ENVIRONMENT "SDL_VIDEODRIVER=dummy;SDL_AUDIODRIVER=dummy")

# The real modules from Debian packages, rendered by this replayer and by
# general module players, are compared in tests/tools/modplay (through the
# modplay tool, which plays a module once as those players do).
