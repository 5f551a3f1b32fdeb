# Tests of the web build, run from build-web/: the node build of the render
# loop against the native capture tool, and the page in headless Chromium.
find_program(ULV_NODE node REQUIRED)
add_test(NAME web.digest_equals_native
  COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/digest_test.sh ${ULV_NATIVE_BUILD}/ulvenrak-capture
          ${ULV_NODE} ${CMAKE_BINARY_DIR}/ulvenrak-capture.js
  WORKING_DIRECTORY ${ULV_NATIVE_BUILD})
set_tests_properties(web.digest_equals_native PROPERTIES LABELS "web;slow")
