// Ball screen: the sprites, the letter layers' cycle, the placement and the
// limit of the glyphs, and the random field, with glyph images made in code.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/rng.h"
#include "effects/effects.h"

namespace {

class Pallot : public ::testing::Test {
 protected:
  std::vector<uint8_t> glyphs = std::vector<uint8_t>(kirjaimet2_size, 0);
  std::vector<uint8_t> frame = std::vector<uint8_t>(81920, 0x66);

  void SetUp() override {
    init_pallot();
    pallot_set_glyphs(glyphs.data());
  }
  void TearDown() override { pallot_set_glyphs(nullptr); }
  void set_glyph_pixel(int g, int row, int col, uint8_t v) {
    uint8_t *p = &glyphs[12 + 3 * (256 * row + 32 * g + col)];
    p[0] = p[1] = p[2] = v;
  }
  // Sprite number shown in cell (r, q): the frame's 8x8 block must equal one
  // sprite exactly; -1 if none does.
  int cell(int r, int q) const {
    for (int s = 0; s < 256; s++) {
      const uint8_t *sp = pallot_sprite(s);
      bool same = true;
      for (int y = 0; y < 8 && same; y++)
        same = std::memcmp(&frame[(8 * r + y) * 320 + 8 * q], sp + 8 * y, 8) == 0;
      if (same) return s;
    }
    return -1;
  }
};

TEST_F(Pallot, sprites_are_cones_of_light_with_the_documented_rows) {
  struct {
    int sprite, row;
    uint8_t values[8];
  } cases[] = {
      {0, 4, {0, 0, 0, 0, 0, 0, 0, 0}},
      {1, 4, {0, 0, 0, 0, 35, 0, 0, 0}},
      {1, 3, {0, 0, 0, 0, 0, 0, 0, 0}},
      {8, 4, {0, 0, 25, 153, 255, 153, 25, 0}},
      {15, 4, {16, 144, 255, 255, 255, 255, 255, 144}},
      {15, 0, {0, 0, 0, 0, 16, 0, 0, 0}},
      {255, 0, {255, 255, 255, 255, 255, 255, 255, 255}},
      {255, 7, {255, 255, 255, 255, 255, 255, 255, 255}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << "sprite " << c.sprite << " row " << c.row);
    EXPECT_EQ(0, std::memcmp(pallot_sprite(c.sprite) + 8 * c.row, c.values, 8));
  }
  for (int i = 0; i < 64; i++) {
    EXPECT_EQ(pallot_sprite(0)[i], 0);
    EXPECT_EQ(pallot_sprite(1)[i], i == 36 ? 35 : 0);
    EXPECT_EQ(pallot_sprite(255)[i], 255);
  }
}

TEST_F(Pallot, letter_layers_fade_and_swing_on_their_cycle) {
  struct {
    int t;
    bool leading;
    pallot_layer want;  // glyph, phase, bright, scale
  } cases[] = {
      {0, true, {1, 256, 170, 203}},    {0, false, {0, 0, 0, 200}},
      {500, false, {0, 500, 255, 222}}, {383, false, {0, 383, 255, 0}},  // f = 640: still full
      {382, false, {0, 382, 254, 0}},  // fading in: f = 641 still uses p*256/384
      {1023, false, {0, 0, 0, 200}},   // phase wraps at 1023, glyph not yet
      {1024, false, {1, 1, 0, 0}},     // glyph changes at 1024
      {2046, false, {1, 0, 0, 200}},    {2048, false, {2, 2, 1, 0}},  // one unit later in the next cycle
      {8192, false, {0, 8, 5, 0}},                                    // glyph number wraps after eight
      {767, true, {1, 0, 0, 200}},      {768, true, {2, 1, 0, 0}},    // (768 + 256) / 1024 + 1 = 2
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << "T " << c.t << (c.leading ? " leading" : " trailing"));
    const pallot_layer l = pallot_layer_at(c.t, c.leading);
    EXPECT_EQ(l.glyph, c.want.glyph);
    EXPECT_EQ(l.phase, c.want.phase);
    EXPECT_EQ(l.bright, c.want.bright);
    if (c.want.scale) {
      EXPECT_EQ(l.scale, c.want.scale);
    }
  }
  // The scale swings between 46 and 358 over a cycle.
  int lo = 1000, hi = 0;
  for (int t = 0; t < 1023; t++) {
    const int s = pallot_layer_at(t, false).scale;
    lo = std::min(lo, s), hi = std::max(hi, s);
  }
  EXPECT_EQ(lo, 46);
  EXPECT_EQ(hi, 358);
}

TEST_F(Pallot, glyph_pixel_12_14_lands_on_cell_12_18) {
  // At T = 0 the leading layer is glyph 1 at bright 170 and scale 203: cell
  // (12, 18) samples glyph pixel (12, 14), and so do (12, 19), (13, 18) and
  // (13, 19) (3072 + 203 = 3275 is still row 12). 170 * 15 >> 8 = 9.
  set_glyph_pixel(1, 12, 14, 255);
  set_glyph_pixel(0, 12, 14, 255);  // the trailing layer's glyph, at bright 0
  pallot(frame.data(), 0, 1, 1, 1, 8);
  for (int r = 0; r < 24; r++)
    for (int q = 0; q < 40; q++) {
      const bool lit = (r == 12 || r == 13) && (q == 18 || q == 19);
      ASSERT_EQ(cell(r, q), lit ? 9 : 0) << r << "," << q;
    }
}

TEST_F(Pallot, letters_raise_random_cells_but_never_past_15) {
  // Glyph 1 white everywhere: at T = 0 the leading layer adds 9 to every cell
  // but column 0, whose x = 3584 - 18 * 203 = -70 is outside the glyph.
  for (int row = 0; row < 24; row++)
    for (int col = 0; col < 32; col++) set_glyph_pixel(1, row, col, 255);
  ulv_srand(77);
  std::vector<int> random(960);
  for (int &v : random) v = ulv_rand() % 8;
  ulv_srand(77);
  pallot(frame.data(), 0, 1, 1, 8, 9);
  for (int r = 0; r < 24; r++)
    for (int q = 0; q < 40; q++) {
      const int v = random[r * 40 + q];
      ASSERT_EQ(cell(r, q), q == 0 ? v : std::min(15, v + 9)) << r << "," << q;
    }
}

TEST_F(Pallot, random_field_fills_whole_blocks_in_row_order) {
  // Blocks of 3 by 5 cells: 13 columns and 4 rows of blocks; column 39 and
  // rows 20 to 23 stay 0. The glyph image is black, so letters add nothing,
  // but every cell inside a glyph's box (at T = 10000 the whole grid) is
  // limited to 15.
  ulv_srand(5);
  std::vector<int> random(13 * 4);
  for (int &v : random) v = ulv_rand() % 200;
  ulv_srand(5);
  pallot(frame.data(), 1000, 3, 5, 200, 10);
  int above_15 = 0;
  for (int v : random) above_15 += v > 15;
  ASSERT_GT(above_15, 0);
  for (int r = 0; r < 24; r++)
    for (int q = 0; q < 40; q++) {
      const int want = r < 20 && q < 39 ? std::min(15, random[(r / 5) * 13 + q / 3]) : 0;
      ASSERT_EQ(cell(r, q), want) << r << "," << q;
    }
  for (int i = 61440; i < 81920; i++) ASSERT_EQ(frame[i], 0x66) << i;
}

TEST_F(Pallot, size_1_leaves_the_field_black_outside_the_glyph_boxes) {
  pallot_set_glyphs(nullptr);  // the built-in letters
  pallot(frame.data(), 0, 1, 1, 1, 8);
  for (int r = 0; r < 24; r++) ASSERT_EQ(cell(r, 0), 0) << r;  // outside both boxes at T = 0
  for (int i = 0; i < 61440; i++) ASSERT_LE(frame[i], 255);
}

}  // namespace
