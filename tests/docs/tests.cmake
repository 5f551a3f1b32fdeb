# The exact figures of README.md and docs/ against this build (label docs):
# the README's digest, the contact sheet in docs/, the places of
# docs/performance.md's figures. docs/web.md's sizes are checked by the web
# build's tests (tests/web/tests.cmake). Only in a plain build: the
# sanitizer and fuzzing builds would only repeat them, slower.
if(NOT ULV_SANITIZE AND NOT ULV_TSAN AND NOT ULV_FUZZ)
  find_package(PNG REQUIRED)
  add_executable(png_pixels_equal ${CMAKE_CURRENT_LIST_DIR}/png_pixels_equal.cpp)
  target_link_libraries(png_pixels_equal PRIVATE PNG::PNG)
  set(figures ${CMAKE_CURRENT_LIST_DIR}/figures_test.sh)
  add_test(NAME docs.readme_digest_is_the_builds
           COMMAND bash ${figures} readme-digest ${CMAKE_SOURCE_DIR}/README.md $<TARGET_FILE:ulvenrak-capture>
           WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
  add_test(NAME docs.contact_sheet_is_what_capture_sheet_makes
           COMMAND bash ${figures} contact-sheet ${CMAKE_SOURCE_DIR}/docs/contact-sheet.png
                   $<TARGET_FILE:ulvenrak-capture> $<TARGET_FILE:png_pixels_equal>
           WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
  # docs/performance.md's counts are checked by ./scripts/bench.sh (valgrind
  # and the reference players); here only that each is in its place and that
  # its text's ranges are its table's.
  add_test(NAME docs.performance_figures_in_place_and_agreeing
           COMMAND bash ${figures} performance-page ${CMAKE_SOURCE_DIR}/scripts/bench.py)
  set_tests_properties(docs.readme_digest_is_the_builds docs.contact_sheet_is_what_capture_sheet_makes
                       docs.performance_figures_in_place_and_agreeing PROPERTIES LABELS docs)
  set_tests_properties(docs.performance_figures_in_place_and_agreeing PROPERTIES SKIP_RETURN_CODE 77)
endif()
