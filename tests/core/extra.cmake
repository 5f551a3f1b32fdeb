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
# on Xvfb playing to a null sink of a sound server of the test's own.
add_executable(sync_watch ${CMAKE_CURRENT_SOURCE_DIR}/core/sync_watch.cpp)
target_link_libraries(sync_watch PRIVATE capturelib)
# On PulseAudio (SDL's device, told its latency by the server) the song's
# first 62 s (scenes 1 to 4: pictures that follow elapsed time, then ones
# that change with the rows); then 30 s on PipeWire for each way SDL reaches
# it (its PulseAudio driver into pipewire-pulse, its ALSA driver into
# PipeWire's ALSA plugin, sdl12-compat over SDL 2), with the demo's choice of
# device, and with its own PulseAudio stream on pipewire-pulse (--audio pulse).
function(ulv_sync_test name seconds server stack)
  add_test(NAME ${name}
           COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/core/sync.sh $<TARGET_FILE:ulvenrak>
                   $<TARGET_FILE:sync_watch> ${CMAKE_BINARY_DIR} ${seconds} ${ARGN})
  set_tests_properties(${name} PROPERTIES LABELS "e2e;core;sync" RUN_SERIAL TRUE SKIP_RETURN_CODE 77
                       ENVIRONMENT "ULV_SYNC_SERVER=${server};ULV_SYNC_STACK=${stack}")
endfunction()
ulv_sync_test(sync.native 62 pulseaudio pulse)
ulv_sync_test(sync.native.pipewire 30 pipewire pulse)
ulv_sync_test(sync.native.pipewire-alsa 30 pipewire alsa)
ulv_sync_test(sync.native.pipewire-sdl2 30 pipewire sdl2)
ulv_sync_test(sync.native.pipewire-pulse 30 pipewire pulse --audio pulse)
