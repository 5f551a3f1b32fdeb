# Fixture data shared by the core tests and the end-to-end test.
target_sources(core_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/core/fixture.cpp)
add_executable(make_fixture_data ${CMAKE_CURRENT_SOURCE_DIR}/core/make_fixture_data.cpp
                                 ${CMAKE_CURRENT_SOURCE_DIR}/core/fixture.cpp)
target_link_libraries(make_fixture_data PRIVATE ulv)
target_include_directories(make_fixture_data PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/core)

add_executable(xwd_check ${CMAKE_CURRENT_SOURCE_DIR}/core/xwd_check.cpp)
ulv_add_script_cases(NAME e2e.demo RUNNER bash SCRIPT ${CMAKE_CURRENT_SOURCE_DIR}/core/e2e.sh
  ARGS $<TARGET_FILE:ulvenrak> $<TARGET_FILE:make_fixture_data> $<TARGET_FILE:xwd_check> @CASE@
  LABELS e2e core SKIP_RETURN_CODE 77)

# The picture in step with the sound as a viewer sees and hears it: the demo
# on Xvfb playing to a PulseAudio null sink, the first 62 s of the song
# (scenes 1 to 4: pictures that follow elapsed time, then ones that change
# with the rows).
add_executable(sync_watch ${CMAKE_CURRENT_SOURCE_DIR}/core/sync_watch.cpp)
target_link_libraries(sync_watch PRIVATE capturelib)
add_test(NAME sync.native
         COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/core/sync.sh $<TARGET_FILE:ulvenrak>
                 $<TARGET_FILE:sync_watch> ${CMAKE_BINARY_DIR} 62)
set_tests_properties(sync.native PROPERTIES LABELS "e2e;core;sync" RUN_SERIAL TRUE SKIP_RETURN_CODE 77)
