# Tests of the web build, run from build-web/: the node build of the render
# loop against the native capture tool, and the page in headless Chromium
# (through a small DevTools client of our own), in headless Firefox ESR
# (through a small WebDriver BiDi client of our own, with a PulseAudio null
# sink of the test's own) and in WebKitGTK (through a small classic WebDriver
# client of our own and WebKitWebDriver, with a test browser of our own on a
# virtual display, and a null sink as for Firefox). Label chromium, firefox
# or webkit picks one engine.
find_program(ULV_NODE node REQUIRED)
add_test(NAME web.digest_equals_native
  COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/digest_test.sh ${ULV_NATIVE_BUILD}/ulvenrak-capture
          ${ULV_NODE} ${CMAKE_BINARY_DIR}/ulvenrak-capture.js
  WORKING_DIRECTORY ${ULV_NATIVE_BUILD})
set_tests_properties(web.digest_equals_native PROPERTIES LABELS "web;slow")

# The page, served by the test on a free local port; each case in each engine.
foreach(engine chromium firefox webkit)
  foreach(case autoplay start-control click-ends-and-watch-again sound-off full-screen
               no-webassembly square-pixels sound-proof hidden-pauses catch-up-bounded touch
               sound-opens-soon sound-opens-late sound-opens-very-late
               full-screen-prefixed full-screen-none
               sdl-audio-changed sdl-screen-changed interface-before-ready)
    add_test(NAME web.page.${engine}.${case}
      COMMAND ${ULV_NODE} ${CMAKE_CURRENT_LIST_DIR}/browser_test.mjs ${CMAKE_BINARY_DIR}
              ${ULV_NATIVE_BUILD} ${engine} ${case})
    set_tests_properties(web.page.${engine}.${case} PROPERTIES LABELS "web;e2e;${engine}")
  endforeach()
  # The cases that require every block of sound handed to Web Audio before
  # it is due run alone: a second browser beside them on a small machine can
  # stall the page for longer than the blocks it keeps queued (232 ms).
  foreach(case autoplay start-control sound-proof hidden-pauses
               sound-opens-soon sound-opens-late sound-opens-very-late)
    set_tests_properties(web.page.${engine}.${case} PROPERTIES RUN_SERIAL TRUE)
    # Not yet in WebKitGTK: its context's clock stands still when sound
    # starts and then leaps about half a second ahead (GStreamer filling its
    # pipeline), past the blocks the page has scheduled, so one of the first
    # blocks comes late. These cases show it; they run by hand from
    # build-web/: node ../tests/web/browser_test.mjs . ../build webkit CASE.
    if(engine STREQUAL "webkit")
      set_tests_properties(web.page.${engine}.${case} PROPERTIES DISABLED TRUE)
    endif()
  endforeach()
endforeach()
# WebKitGTK takes its device pixel ratio from the display, in whole factors:
# square pixels at 2 device pixels a CSS pixel in a browser of its own.
add_test(NAME web.page.webkit.square-pixels-2x
  COMMAND ${ULV_NODE} ${CMAKE_CURRENT_LIST_DIR}/browser_test.mjs ${CMAKE_BINARY_DIR}
          ${ULV_NATIVE_BUILD} webkit square-pixels-2x)
set_tests_properties(web.page.webkit.square-pixels-2x PROPERTIES LABELS "web;e2e;webkit")

# The one-file page, opened from disk (file://) in each engine, and its
# gzipped size.
foreach(engine chromium firefox webkit)
  foreach(case plays no-decompression)
    add_test(NAME web.one_file.${engine}.${case}
      COMMAND ${ULV_NODE} ${CMAKE_CURRENT_LIST_DIR}/one_file_test.mjs ${CMAKE_BINARY_DIR}/ulvenrak.html
              ${case} ${engine})
    set_tests_properties(web.one_file.${engine}.${case} PROPERTIES LABELS "web;e2e;${engine}")
  endforeach()
endforeach()
add_test(NAME web.one_file.size
  COMMAND ${ULV_NODE} ${CMAKE_CURRENT_LIST_DIR}/one_file_test.mjs ${CMAKE_BINARY_DIR}/ulvenrak.html size)
set_tests_properties(web.one_file.size PROPERTIES LABELS "web")
