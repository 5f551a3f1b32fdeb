# The module player: its pieces and the whole program on tiny modules built
# in code (gtest), and real modules against general module players.
# Test files mirror tools/modplay: session, term, and main (the program).
set(modplay_tests_dir ${CMAKE_CURRENT_SOURCE_DIR}/tools/modplay)
ulv_test(modplay_tests
  SOURCES ${modplay_tests_dir}/session_test.cpp ${modplay_tests_dir}/term_test.cpp
          ${modplay_tests_dir}/device_test.cpp ${modplay_tests_dir}/formats_test.cpp
          ${modplay_tests_dir}/main_test.cpp
  LIBS modplaylib LABELS tools DIR ${CMAKE_BINARY_DIR})
target_compile_definitions(modplay_tests PRIVATE MODPLAY_BIN="$<TARGET_FILE:modplay>")
add_dependencies(modplay_tests modplay)

# Real modules from Debian packages, rendered by modplay (both readings) and
# by xmp and openmpt123, compared by song length and per-tick loudness
# envelope. Downloads the packages into the build tree (never installed,
# never committed); needs apt-get, dpkg, xmp, openmpt123 and python3.
add_test(NAME modplay.reference_modules
         COMMAND python3 ${modplay_tests_dir}/reference_compare.py
                 $<TARGET_FILE:modplay> ${CMAKE_BINARY_DIR}/reference-modules)
set_tests_properties(modplay.reference_modules PROPERTIES LABELS "tools;slow;reference;network"
  SKIP_RETURN_CODE 77)

# The playing path runs the replayer on SDL's audio thread while the main
# thread shows the status: worth running under ThreadSanitizer.
add_test(NAME modplay.sdl_playing_threads
         COMMAND modplay_tests --gtest_filter=ModplayProgram.plays_through_sdl_to_the_end_without_a_terminal)
set_tests_properties(modplay.sdl_playing_threads PROPERTIES
  LABELS "tools;threads"
  ENVIRONMENT "SDL_VIDEODRIVER=dummy;SDL_AUDIODRIVER=dummy")

# The protracker reading against openmpt123 (a black-box reference player),
# one tiny module built in code per behaviour; needs openmpt123.
ulv_test(pt_reference_tests SOURCES ${modplay_tests_dir}/pt_reference_test.cpp
  LIBS modplaylib LABELS tools reference DIR ${CMAKE_BINARY_DIR})

# The real modules of the reference test (fetched by it into the main build,
# named by ULV_REFERENCE_MODULES) and inputs that are not modules, through
# modplay under AddressSanitizer and UBSan (sanitizer builds only).
if(ULV_SANITIZE)
  set(ULV_REFERENCE_MODULES ${CMAKE_SOURCE_DIR}/build/reference-modules CACHE PATH
      "Folder where the reference test fetched the real modules")
  add_test(NAME modplay.whole_under_sanitizers
           COMMAND bash ${modplay_tests_dir}/whole_sanitized.sh $<TARGET_FILE:modplay> ${ULV_REFERENCE_MODULES})
  set_tests_properties(modplay.whole_under_sanitizers PROPERTIES LABELS "tools;whole" SKIP_RETURN_CODE 77)
endif()
