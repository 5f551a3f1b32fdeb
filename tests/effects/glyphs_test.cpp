// The built-in glyph image: its header, grey pixels, and eight distinct soft
// white letters that stay inside their 32x24 cells.
#include <gtest/gtest.h>

#include <cstring>

#include "effects/effects.h"

namespace {

uint8_t glyph_pixel(int g, int row, int col) { return kirjaimet2[12 + 3 * (256 * row + 32 * g + col)]; }

TEST(Kirjaimet2, starts_with_width_256_height_25_and_3_bytes_per_pixel) {
  const uint8_t header[12] = {0, 1, 0, 0, 25, 0, 0, 0, 3, 0, 0, 0};
  EXPECT_EQ(0, std::memcmp(kirjaimet2, header, 12));
  EXPECT_EQ(kirjaimet2_size, 12u + 256u * 25u * 3u);
}

TEST(Kirjaimet2, pixels_are_grey_and_row_24_is_black) {
  for (int i = 0; i < 256 * 25; i++) {
    const uint8_t *p = &kirjaimet2[12 + 3 * i];
    ASSERT_EQ(p[0], p[1]) << i;
    ASSERT_EQ(p[0], p[2]) << i;
    if (i >= 256 * 24) {
      ASSERT_EQ(p[0], 0) << i;
    }
  }
}

TEST(Kirjaimet2, each_glyph_is_a_soft_white_shape_clear_of_its_cell_edges) {
  for (int g = 0; g < 8; g++) {
    SCOPED_TRACE(g);
    int white = 0, soft = 0;
    for (int row = 0; row < 24; row++)
      for (int col = 0; col < 32; col++) {
        const uint8_t v = glyph_pixel(g, row, col);
        white += v >= 250;
        soft += v > 0 && v < 250;
        // A black border keeps neighbouring glyphs apart when magnified.
        if (row < 1 || row > 22 || col < 1 || col > 30) {
          EXPECT_EQ(v, 0) << row << "," << col;
        }
      }
    EXPECT_GT(white, 60);  // a bold letter about 20 rows high
    EXPECT_GT(soft, 10);   // anti-aliased edges
  }
}

TEST(Kirjaimet2, the_eight_glyphs_differ) {
  for (int a = 0; a < 8; a++)
    for (int b = a + 1; b < 8; b++) {
      int differing = 0;
      for (int row = 0; row < 24; row++)
        for (int col = 0; col < 32; col++) differing += glyph_pixel(a, row, col) != glyph_pixel(b, row, col);
      EXPECT_GT(differing, 40) << a << " " << b;
    }
}

TEST(Kirjaimet2, letters_are_centred_near_the_ball_screens_centre_pixel) {
  // The ball screen centres glyph pixel (row 12, column 14); the lit area of
  // each letter is centred within two pixels of it.
  for (int g = 0; g < 8; g++) {
    SCOPED_TRACE(g);
    int top = 99, bottom = -1, left = 99, right = -1;
    for (int row = 0; row < 24; row++)
      for (int col = 0; col < 32; col++)
        if (glyph_pixel(g, row, col) >= 128) {
          top = std::min(top, row), bottom = std::max(bottom, row);
          left = std::min(left, col), right = std::max(right, col);
        }
    EXPECT_NEAR((top + bottom) / 2.0, 12.0, 2.0);
    EXPECT_NEAR((left + right) / 2.0, 14.5, 2.0);
    EXPECT_GE(bottom - top, 17);  // capitals about 20 rows high
  }
}

}  // namespace
