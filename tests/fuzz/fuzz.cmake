# libFuzzer targets (ULV_FUZZ builds only: clang, AddressSanitizer, UBSan).
# tests/fuzz/run.sh runs them; make_seeds writes their seed corpora.
foreach(name replay songend data)
  add_executable(fuzz_${name} ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/${name}_fuzz.cpp)
  target_link_libraries(fuzz_${name} PRIVATE ulv modplaylib)
  target_link_options(fuzz_${name} PRIVATE -fsanitize=fuzzer)
endforeach()
add_executable(make_seeds ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/make_seeds.cpp)
target_link_libraries(make_seeds PRIVATE ulv)
target_include_directories(make_seeds PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
# All of them: cmake --build BUILD --target fuzz_targets
add_custom_target(fuzz_targets)
add_dependencies(fuzz_targets fuzz_replay fuzz_songend fuzz_data make_seeds)
