# The checks that keep the code as it reads today: the layout of
# .clang-format and the tag words' spelling (cheap: in the quick loop), the
# checks themselves on small folders, and clang-tidy (a few minutes: label
# slow, so in ./test.sh only).
add_test(NAME lint.format COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/lint/format_check.sh ${CMAKE_SOURCE_DIR})
add_test(NAME lint.tags COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/lint/tags_check.sh ${CMAKE_SOURCE_DIR})
add_test(NAME lint.checks_catch_what_they_are_for
         COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/lint/lint_test.sh ${CMAKE_CURRENT_SOURCE_DIR}/lint)
set_tests_properties(lint.format lint.tags lint.checks_catch_what_they_are_for
                     PROPERTIES LABELS lint SKIP_RETURN_CODE 77)
add_test(NAME lint.tidy
         COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/lint/tidy_check.sh ${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR})
set_tests_properties(lint.tidy PROPERTIES LABELS "lint;slow" RUN_SERIAL TRUE SKIP_RETURN_CODE 77)
