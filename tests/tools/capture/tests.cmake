# The capture tool, on the demo's generated data in build/data.
set(capture_dir ${CMAKE_CURRENT_SOURCE_DIR}/tools/capture)
ulv_test(capture_tests SOURCES ${capture_dir}/capture_test.cpp LIBS capturelib LABELS tools
  DIR ${CMAKE_BINARY_DIR})
foreach(case help bad-options unwritable y4m-frames deterministic raw-digest video
             encoder-exits folder-vanishes disk-full data-folder)
  add_test(NAME capture.${case}
           COMMAND bash ${capture_dir}/capture_cli_test.sh $<TARGET_FILE:ulvenrak-capture> ${case}
           WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
  set_tests_properties(capture.${case} PROPERTIES LABELS "tools;capture;e2e" SKIP_RETURN_CODE 77)
endforeach()

# The whole capture under AddressSanitizer and UBSan (sanitizer builds only).
if(ULV_SANITIZE)
  add_test(NAME capture.whole_under_sanitizers
           COMMAND bash ${capture_dir}/whole_sanitized.sh $<TARGET_FILE:ulvenrak-capture>
           WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
  set_tests_properties(capture.whole_under_sanitizers PROPERTIES LABELS "tools;capture;whole")
endif()
