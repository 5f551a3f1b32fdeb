# Tests of the web build, run from build-web/: the node build of the render
# loop against the native capture tool, and the page in headless Chromium.
find_program(ULV_NODE node REQUIRED)
add_test(NAME web.digest_equals_native
  COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/digest_test.sh ${ULV_NATIVE_BUILD}/ulvenrak-capture
          ${ULV_NODE} ${CMAKE_BINARY_DIR}/ulvenrak-capture.js
  WORKING_DIRECTORY ${ULV_NATIVE_BUILD})
set_tests_properties(web.digest_equals_native PROPERTIES LABELS "web;slow")

# The page in headless Chromium (Debian's), through a small DevTools client
# of our own; the page is served by the test on a free local port.
foreach(case autoplay start-control click-ends-and-watch-again sound-off full-screen
             no-webassembly fits-the-window)
  add_test(NAME web.page.${case}
    COMMAND ${ULV_NODE} ${CMAKE_CURRENT_LIST_DIR}/browser_test.mjs ${CMAKE_BINARY_DIR} ${case})
  set_tests_properties(web.page.${case} PROPERTIES LABELS "web;e2e")
endforeach()

# The one-file page, opened from disk (file://) in headless Chromium, and its
# gzipped size.
foreach(case plays no-decompression size)
  add_test(NAME web.one_file.${case}
    COMMAND ${ULV_NODE} ${CMAKE_CURRENT_LIST_DIR}/one_file_test.mjs ${CMAKE_BINARY_DIR}/ulvenrak.html ${case})
  set_tests_properties(web.one_file.${case} PROPERTIES LABELS "web;e2e")
endforeach()
