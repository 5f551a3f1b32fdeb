# Cross builds for i386, armhf and arm64 (scripts/cross.sh), one test each,
# one at a time, as each compiles on every core; ULV_SKIP=cross skips them.
# They fetch the target's packages, hence the label network too.
# Only in a plain build: they compare with its outputs, and a sanitizer
# build would only repeat them.
if(NOT ULV_SANITIZE AND NOT ULV_TSAN AND NOT ULV_FUZZ)
  foreach(arch i386 armhf arm64)
    add_test(NAME cross.${arch}
             COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/scripts/cross_test.sh ${arch} ${CMAKE_BINARY_DIR}
                     $<TARGET_FILE:make_fixture_data>)
    set_tests_properties(cross.${arch} PROPERTIES LABELS "cross;network" SKIP_RETURN_CODE 77 RESOURCE_LOCK cross_build)
  endforeach()
endif()

# The rounding helpers' tests alone (natively they are part of base_tests),
# for the i386 cross build to run under qemu-user.
add_executable(fp_tests EXCLUDE_FROM_ALL ${CMAKE_CURRENT_SOURCE_DIR}/base/fp_test.cpp)
target_link_libraries(fp_tests PRIVATE GTest::gtest GTest::gtest_main)
target_include_directories(fp_tests PRIVATE ${CMAKE_SOURCE_DIR})
