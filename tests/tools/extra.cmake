# Tests of the content generator and of the data files it writes.
if(TARGET tools_tests)
  # The data tests read the files the build wrote into build/data/.
  add_dependencies(tools_tests ulv_data)
  target_compile_definitions(tools_tests PRIVATE ULV_DATA_DIR="${CMAKE_BINARY_DIR}/data")
  # The lettering's rasteriser, on outlines built in the test.
  target_sources(tools_tests PRIVATE ${CMAKE_SOURCE_DIR}/tools/gen/outline.cpp)
  target_include_directories(tools_tests PRIVATE ${CMAKE_SOURCE_DIR}/tools/gen)
  target_link_libraries(tools_tests PRIVATE PkgConfig::FREETYPE)
endif()

# Two runs of the generator into two fresh folders give the same bytes.
add_test(NAME generator_writes_the_same_bytes_on_every_run
  COMMAND ${CMAKE_COMMAND}
    -DGEN=$<TARGET_FILE:ulv_gen> -DSCORE=${CMAKE_SOURCE_DIR}/tools/gen/score/tehas2.score
    -DFONT=${ULV_GLYPH_FONT} -DWORK=${CMAKE_CURRENT_BINARY_DIR}/gen_twice
    -P ${CMAKE_CURRENT_SOURCE_DIR}/tools/determinism.cmake)
set_tests_properties(generator_writes_the_same_bytes_on_every_run PROPERTIES LABELS "tools;slow")

# Scores with a mistake are rejected with a message naming the line.
set(ULV_BAD_SCORES
  "tempo_of_32_or_more|Fxx of 32 or more"
  "note_above_the_range|out of the three-octave range"
  "channel_past_row_64|runs past row 64"
  "unknown_instrument|unknown instrument")
foreach(entry ${ULV_BAD_SCORES})
  string(REPLACE "|" ";" parts "${entry}")
  list(GET parts 0 name)
  list(GET parts 1 message)
  add_test(NAME generator_rejects_a_score_with_${name}
    COMMAND ${CMAKE_COMMAND} -DGEN=$<TARGET_FILE:ulv_gen>
      -DSCORE=${CMAKE_CURRENT_SOURCE_DIR}/tools/scores/${name}.score -DFONT=${ULV_GLYPH_FONT}
      -DWORK=${CMAKE_CURRENT_BINARY_DIR}/bad_${name} -DEXPECT=${message}
      -P ${CMAKE_CURRENT_SOURCE_DIR}/tools/rejects.cmake)
  set_tests_properties(generator_rejects_a_score_with_${name} PROPERTIES LABELS tools)
endforeach()

# Scores the generator must accept. one_letter_definitions: a definition
# named d, e or f once took its body from inside the word "def".
foreach(name one_letter_definitions)
  add_test(NAME generator_accepts_a_score_with_${name}
    COMMAND ${CMAKE_COMMAND} -DGEN=$<TARGET_FILE:ulv_gen>
      -DSCORE=${CMAKE_CURRENT_SOURCE_DIR}/tools/scores/good_${name}.score -DFONT=${ULV_GLYPH_FONT}
      -DWORK=${CMAKE_CURRENT_BINARY_DIR}/good_${name}
      -P ${CMAKE_CURRENT_SOURCE_DIR}/tools/accepts.cmake)
  set_tests_properties(generator_accepts_a_score_with_${name} PROPERTIES LABELS tools)
endforeach()

# The generator's pictures, on pictures built in the tests.
file(GLOB ULV_GEN_TESTS CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tools/gen/*_test.cpp)
ulv_test(gen_tests SOURCES ${ULV_GEN_TESTS} LIBS ulv_genlib LABELS tools)
