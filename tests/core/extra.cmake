# Fixture data shared by the core tests and the end-to-end test.
target_sources(core_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/core/fixture.cpp)
add_executable(make_fixture_data ${CMAKE_CURRENT_SOURCE_DIR}/core/make_fixture_data.cpp
                                 ${CMAKE_CURRENT_SOURCE_DIR}/core/fixture.cpp)
target_link_libraries(make_fixture_data PRIVATE ulv)
target_include_directories(make_fixture_data PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/core)
