# Tests of the web build, run from build-web/: the node build of the render
# loop against the native capture tool, and the page in headless Chromium
# (through a small DevTools client of our own), in headless Firefox ESR
# (through a small WebDriver BiDi client of our own, with a PulseAudio null
# sink of the test's own) and in WebKitGTK (through a small classic WebDriver
# client of our own and WebKitWebDriver, with a test browser of our own on a
# virtual display, and a null sink as for Firefox). Label chromium, firefox
# or webkit picks one engine.
include(${CMAKE_CURRENT_LIST_DIR}/../script_cases.cmake)
find_program(ULV_NODE node REQUIRED)
add_test(NAME web.digest_equals_native
  COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/digest_test.sh ${ULV_NATIVE_BUILD}/ulvenrak-capture
          ${ULV_NODE} ${CMAKE_BINARY_DIR}/ulvenrak-capture.js
  WORKING_DIRECTORY ${ULV_NATIVE_BUILD})
set_tests_properties(web.digest_equals_native PROPERTIES LABELS "web;slow")

# Showings as the page makes them (data loaded once, every showing begun by
# the same calls, with and without the device), two of each in one process
# under node: each gives the capture's digest.
add_executable(page_showings ${CMAKE_CURRENT_LIST_DIR}/page_showings.cpp
  ${CMAKE_SOURCE_DIR}/tools/capture/render.cpp ${CMAKE_SOURCE_DIR}/tools/capture/raw.cpp
  ${CMAKE_SOURCE_DIR}/tools/capture/digest_node.cpp)
target_link_libraries(page_showings PRIVATE ulv_nosdl)
target_link_options(page_showings PRIVATE
  -sENVIRONMENT=node -sNODERAWFS=1 -sSINGLE_FILE=1 -sALLOW_MEMORY_GROWTH=1 -sEXIT_RUNTIME=1)
set_target_properties(page_showings PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests SUFFIX ".js")
add_test(NAME web.page_showings_equal_the_capture
  COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/page_showings_test.sh ${ULV_NATIVE_BUILD}/ulvenrak-capture
          ${ULV_NODE} ${CMAKE_BINARY_DIR}/tests/page_showings.js
  WORKING_DIRECTORY ${ULV_NATIVE_BUILD})
set_tests_properties(web.page_showings_equal_the_capture PROPERTIES LABELS "web;slow")

# The page's clock of the heard sound (web/page_clock.js) under node, one
# entry per engine's clock trace (page_clock_test.mjs lists them).
ulv_add_script_cases(NAME web.page_clock RUNNER ${ULV_NODE} SCRIPT ${CMAKE_CURRENT_LIST_DIR}/page_clock_test.mjs
  ARGS @CASE@ LABELS web js)
# And its linter (skipped where npm ci has not installed it).
add_test(NAME web.lint_js COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/lint_js.sh ${CMAKE_SOURCE_DIR})
set_tests_properties(web.lint_js PROPERTIES LABELS "web;js" SKIP_RETURN_CODE 77)

# The page, served by the test on a free local port; each case in each
# engine, as browser_test.mjs lists them (which run alone, which an engine
# does not pass yet and why, which one engine only).
ulv_add_script_cases(NAME web.page RUNNER ${ULV_NODE} SCRIPT ${CMAKE_CURRENT_LIST_DIR}/browser_test.mjs
  ARGS ${CMAKE_BINARY_DIR} ${ULV_NATIVE_BUILD} @ENGINE@ @CASE@
  ENGINES chromium firefox webkit LABELS web e2e @ENGINE@)

# The one-file page, opened from disk (file://) in each engine, and its
# gzipped size.
ulv_add_script_cases(NAME web.one_file RUNNER ${ULV_NODE} SCRIPT ${CMAKE_CURRENT_LIST_DIR}/one_file_test.mjs
  ARGS ${CMAKE_BINARY_DIR}/ulvenrak.html @CASE@ @ENGINE@
  ENGINES chromium firefox webkit LABELS web e2e @ENGINE@)
add_test(NAME web.one_file.size
  COMMAND ${ULV_NODE} ${CMAKE_CURRENT_LIST_DIR}/one_file_test.mjs ${CMAKE_BINARY_DIR}/ulvenrak.html size)
set_tests_properties(web.one_file.size PROPERTIES LABELS "web")

# docs/web.md's size table (bytes and gzip -9 of each file, the page's sum,
# the one-file page) against this build.
add_test(NAME docs.web_sizes_are_the_builds
  COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/../docs/figures_test.sh web-sizes ${CMAKE_SOURCE_DIR}/docs/web.md
          ${CMAKE_BINARY_DIR})
set_tests_properties(docs.web_sizes_are_the_builds PROPERTIES LABELS "web;docs")

# The page's picture against the heard sound, judged from outside as
# sync.native judges the demo's (tests/core/sync.sh, docs/sync.md): the page
# in a browser window filling an Xvfb screen of the test's own, playing to a
# PulseAudio null sink of its own, 32 s of the song watched by the native
# build's sync_watch. Label sync: left out of the web preset, run alone by
# the web-sync preset.
foreach(engine chromium firefox webkit)
  add_test(NAME sync.page.${engine}
    COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/sync_page.sh ${engine} ${ULV_NATIVE_BUILD}/tests/sync_watch
            ${ULV_NATIVE_BUILD} ${CMAKE_BINARY_DIR} ${ULV_NODE} 32)
  set_tests_properties(sync.page.${engine} PROPERTIES LABELS "web;sync;${engine}" RUN_SERIAL TRUE
                       SKIP_RETURN_CODE 77)
endforeach()
