# The capture tool, on the demo's generated data in build/data.
set(capture_dir ${CMAKE_CURRENT_SOURCE_DIR}/tools/capture)
ulv_test(capture_tests SOURCES ${capture_dir}/capture_test.cpp LIBS capturelib LABELS tools
  DIR ${CMAKE_BINARY_DIR})
ulv_add_script_cases(NAME capture RUNNER bash SCRIPT ${capture_dir}/capture_cli_test.sh
  ARGS $<TARGET_FILE:ulvenrak-capture> @CASE@ LABELS tools capture e2e SKIP_RETURN_CODE 77
  WORKING_DIRECTORY ${CMAKE_BINARY_DIR})

# The whole capture under AddressSanitizer and UBSan (sanitizer builds only).
if(ULV_SANITIZE)
  add_test(NAME capture.whole_under_sanitizers
           COMMAND bash ${capture_dir}/whole_sanitized.sh $<TARGET_FILE:ulvenrak-capture>
           WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
  set_tests_properties(capture.whole_under_sanitizers PROPERTIES LABELS "tools;capture;whole")
endif()
