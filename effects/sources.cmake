# The glyph image `kirjaimet2` of the ball screen is rasterised at build time
# from DejaVu Sans Bold (Debian package fonts-dejavu-core) with FreeType, by a
# small host program, into a generated source of the library.
pkg_check_modules(FREETYPE REQUIRED IMPORTED_TARGET freetype2)
find_file(ULV_GLYPH_FONT DejaVuSans-Bold.ttf
  PATHS ${CMAKE_SYSTEM_PREFIX_PATH}
  PATH_SUFFIXES share/fonts/truetype/dejavu share/fonts/dejavu
  NO_DEFAULT_PATH)
if(NOT ULV_GLYPH_FONT)
  message(FATAL_ERROR "DejaVuSans-Bold.ttf not found (Debian package fonts-dejavu-core)")
endif()

add_executable(kirjaimet2_gen ${CMAKE_SOURCE_DIR}/effects/gen/kirjaimet2_gen.cpp)
target_link_libraries(kirjaimet2_gen PRIVATE PkgConfig::FREETYPE)

set(ULV_KIRJAIMET2_CPP ${CMAKE_BINARY_DIR}/generated/effects/kirjaimet2.cpp)
add_custom_command(
  OUTPUT ${ULV_KIRJAIMET2_CPP}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/generated/effects
  COMMAND kirjaimet2_gen ${ULV_GLYPH_FONT} ${ULV_KIRJAIMET2_CPP}
  DEPENDS kirjaimet2_gen ${ULV_GLYPH_FONT}
  COMMENT "Rasterising the glyph image kirjaimet2"
  VERBATIM)
target_sources(ulv PRIVATE ${ULV_KIRJAIMET2_CPP})
# The web build compiles this generated source too; it builds this target.
add_custom_target(ulv_glyphs DEPENDS ${ULV_KIRJAIMET2_CPP})
add_dependencies(ulv ulv_glyphs)
