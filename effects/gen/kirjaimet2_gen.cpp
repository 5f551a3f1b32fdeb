// Build-time generator of the ball screen's glyph image `kirjaimet2`.
//
//   kirjaimet2_gen FONT.ttf OUT.cpp
//
// Rasterises the eight letters U L V E N R A K of the title with FreeType
// (unhinted outlines, 8-bit anti-aliased coverage) into a 256x25 grey image,
// one 32x24 cell per letter, and writes it as a C++ array in the layout the
// ball screen reads: three little-endian 32-bit words (256, 25, 3), then the
// pixels row by row, three equal bytes (R, G, B) each. Row 24 stays black.
// The output depends only on the font file and the FreeType version.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

constexpr int image_w = 256, image_h = 25, cell_w = 32, cell_h = 24;
constexpr char letters[8] = {'U', 'L', 'V', 'E', 'N', 'R', 'A', 'K'};
// Pixel size of the em: DejaVu Sans Bold's capitals are 0.729 em high, so
// 27 px gives capitals of about 20 rows, filling rows 2..21 of a cell.
constexpr int em_pixels = 27;
// The ball screen centres glyph pixel (row 12, column 14) on its middle cell,
// so each letter is centred on column 14.5 and row 12.
constexpr int centre_x2 = 29;  // twice the centre column
constexpr int centre_y = 12;

int fail(const char *what) {
  std::fprintf(stderr, "kirjaimet2_gen: %s\n", what);
  return 1;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc != 3) return fail("usage: kirjaimet2_gen FONT.ttf OUT.cpp");
  FT_Library lib;
  FT_Face face;
  if (FT_Init_FreeType(&lib)) return fail("cannot start FreeType");
  if (FT_New_Face(lib, argv[1], 0, &face)) return fail("cannot open the font");
  if (FT_Set_Pixel_Sizes(face, 0, em_pixels)) return fail("cannot set the size");
  const FT_Int32 load = FT_LOAD_RENDER | FT_LOAD_NO_HINTING;

  // Common baseline for all letters from the height of a flat capital.
  if (FT_Load_Char(face, 'E', load)) return fail("cannot render E");
  const int cap = face->glyph->bitmap_top;
  const int baseline = centre_y + cap / 2;  // row of the first pixel below the capitals

  std::vector<uint8_t> grey(image_w * image_h, 0);
  for (int g = 0; g < 8; g++) {
    if (FT_Load_Char(face, static_cast<FT_ULong>(letters[g]), load)) return fail("cannot render a letter");
    const FT_Bitmap &bm = face->glyph->bitmap;
    if (bm.pixel_mode != FT_PIXEL_MODE_GRAY) return fail("unexpected bitmap mode");
    const int w = static_cast<int>(bm.width), h = static_cast<int>(bm.rows);
    const int x0 = (centre_x2 + 1 - w) / 2;
    const int y0 = baseline - face->glyph->bitmap_top;
    for (int y = 0; y < h; y++) {
      for (int x = 0; x < w; x++) {
        const int cx = x0 + x, cy = y0 + y;
        if (cx < 0 || cx >= cell_w || cy < 0 || cy >= cell_h) return fail("letter larger than its cell");
        grey[cy * image_w + g * cell_w + cx] = bm.buffer[y * bm.pitch + x];
      }
    }
  }
  FT_Done_Face(face);
  FT_Done_FreeType(lib);

  std::FILE *out = std::fopen(argv[2], "w");
  if (!out) return fail("cannot write the output");
  std::fprintf(out,
               "// Generated at build time by kirjaimet2_gen from DejaVu Sans Bold: the\n"
               "// letters U L V E N R A K, 32x24 each. Do not edit.\n"
               "#include \"effects/effects.h\"\n\n"
               "const uint8_t kirjaimet2[kirjaimet2_size] = {\n"
               "    0, 1, 0, 0, 25, 0, 0, 0, 3, 0, 0, 0,  // width 256, height 25, 3 bytes per pixel\n");
  for (int y = 0; y < image_h; y++) {
    std::fprintf(out, "    // row %d\n", y);
    for (int x = 0; x < image_w; x++) {
      const unsigned v = grey[y * image_w + x];
      std::fprintf(out, "%s%u,%u,%u,%s", x % 8 == 0 ? "    " : "", v, v, v, x % 8 == 7 ? "\n" : " ");
    }
  }
  std::fprintf(out, "};\n");
  return std::fclose(out) == 0 ? 0 : fail("cannot write the output");
}
