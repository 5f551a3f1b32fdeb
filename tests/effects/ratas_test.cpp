// Gears: the rows of the bounce, the discs drawn, the exact texel sampling at
// turn 0, OR drawing, and fetches that stay inside the texture.
#include <gtest/gtest.h>

#include <vector>

#include "core/data.h"
#include "effects/effects.h"

namespace {

class Ratas : public ::testing::Test {
 protected:
  // The texture sits between guard bytes of 0x80 that no texel holds, so a
  // fetch outside it would show as bit 7 in the frame.
  std::vector<uint8_t> block = std::vector<uint8_t>(3 * 65536, 0x80);
  uint8_t *texture = block.data() + 65536;
  std::vector<uint8_t> frame = std::vector<uint8_t>(81920, 0);
  uint8_t *saved = nullptr;

  void SetUp() override {
    ratas_init();
    std::fill(texture, texture + 65536, uint8_t(1));
    saved = ratas;
    ratas = texture;
  }
  void TearDown() override { ratas = saved; }
  uint8_t at(int row, int col) const { return frame[row * 320 + col]; }
};

TEST_F(Ratas, gears_bounce_into_their_resting_rows) {
  struct {
    int gear, drop, row;
  } cases[] = {
      {0, 0, 396}, {0, 10, 139}, {0, 20, 110},  {0, 31, 96},   {0, 24, 104},     {1, 25, -504},
      {1, 40, 44}, {1, 56, 95},  {6, 150, 696}, {6, 160, 183}, {7, 100000, 210}, {10, 100000, -18},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << "gear " << c.gear + 1 << " drop " << c.drop);
    EXPECT_EQ(ratas_row(c.gear, c.drop), c.row);
  }
}

TEST_F(Ratas, centre_gear_box_spans_64_rows_around_its_row) {
  struct {
    int drop, row;
  } cases[] = {{10, 139}, {20, 110}, {31, 96}, {0, 396}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.drop);
    std::fill(frame.begin(), frame.end(), uint8_t(0));
    ratas_osa(frame.data(), c.drop, 0);
    // Column 160 is the disc's middle column: all 64 box rows are inside it.
    for (int y = 0; y < 192; y++) EXPECT_EQ(at(y, 160), y >= c.row - 32 && y <= c.row + 31 ? 1 : 0) << y;
    for (int i = 61440; i < 81920; i++) ASSERT_EQ(frame[i], 0) << i;
  }
}

TEST_F(Ratas, second_gear_drops_in_beside_the_centre) {
  // At drop time 40 gear 1 is at row 90 and gear 2 at row 44; nothing else is
  // on screen, and both discs lie inside their boxes.
  ratas_osa(frame.data(), 40, 0);
  for (int y = 0; y < 192; y++) {
    EXPECT_EQ(at(y, 160), y >= 58 && y <= 121 ? 1 : 0) << y;
    EXPECT_EQ(at(y, 220), y >= 12 && y <= 75 ? 1 : 0) << y;
    for (int x = 0; x < 320; x++) {
      const bool in1 = y >= 58 && y <= 121 && x >= 128 && x <= 191;
      const bool in2 = y >= 12 && y <= 75 && x >= 188 && x <= 251;
      if (!in1 && !in2) {
        ASSERT_EQ(at(y, x), 0) << x << "," << y;
      }
    }
  }
  // Gear 7 at drop time 160 rests low: row 183, so rows 151 to 191 of its
  // middle column 280 are drawn.
  std::fill(frame.begin(), frame.end(), uint8_t(0));
  ratas_osa(frame.data(), 160, 0);
  for (int y = 0; y < 192; y++) EXPECT_EQ(at(y, 280), y >= 151 ? 1 : 0) << y;
}

TEST_F(Ratas, resting_gears_at_the_bottom_and_top_edge_show_only_part_of_their_box) {
  ratas_osa(frame.data(), 100000, 0);
  for (int y = 178; y < 192; y++) EXPECT_EQ(at(y, 197), 1) << y;  // gear 8, box rows 178..241
  for (int y = 0; y < 14; y++) EXPECT_EQ(at(y, 197), 1) << y;     // gear 11, box rows -50..13
}

TEST_F(Ratas, turn_0_samples_the_texture_on_the_mirrored_turned_square) {
  // Turn 0: corners cu = 308, sv = 128, cu2 = 128, sv2 = -52. Steps along a
  // row du = dv = -180 * 1024 = -184320; down a column eu = -180 * 1023.984375
  // = -184317.1875 -> -184317 and ev = 184317; start (308, 128) in 16.16.
  // At drop time 24 only the centre gear is drawn, at row 104: its box is
  // rows 72..135, columns 128..191.
  for (int v = 0; v < 256; v++)
    for (int u = 0; u < 256; u++) texture[v * 256 + u] = uint8_t(1 + (v * 7 + u * 13) % 127);
  ratas_osa(frame.data(), 24, 0);
  for (int r = 0; r < 64; r++)
    for (int q = 0; q < 64; q++) {
      int want = 0;
      if ((r - 32) * (r - 32) + (q - 32) * (q - 32) <= 1024) {
        const int32_t u = 20185088 - 184317 * r - 184320 * q;
        const int32_t v = 8388608 + 184317 * r - 184320 * q;
        want = texture[(v >> 16) * 256 + (u >> 16)];
      }
      ASSERT_EQ(at(72 + r, 128 + q), want) << "box row " << r << " column " << q;
    }
  EXPECT_EQ(at(104, 160), texture[127 * 256 + 128]);  // the centre samples texel (127, 128)
}

TEST_F(Ratas, gears_are_ored_into_the_frame_and_texels_0_change_nothing) {
  for (int i = 0; i < 65536; i++) texture[i] = uint8_t(i % 3 == 0 ? 0 : 2);
  std::fill(frame.begin(), frame.end(), uint8_t(0x41));
  ratas_osa(frame.data(), 100000, 77);
  int changed = 0;
  for (int i = 0; i < 61440; i++) {
    ASSERT_TRUE(frame[i] == 0x41 || frame[i] == 0x43) << i;
    changed += frame[i] == 0x43;
  }
  EXPECT_GT(changed, 10000);
  std::fill(texture, texture + 65536, uint8_t(0));
  std::fill(frame.begin(), frame.end(), uint8_t(0x41));
  ratas_osa(frame.data(), 100000, 77);
  for (int i = 0; i < 81920; i++) ASSERT_EQ(frame[i], 0x41) << i;
}

TEST_F(Ratas, every_fetch_stays_inside_the_texture) {
  for (int turn = -320; turn <= 320; turn++) {
    std::fill(frame.begin(), frame.begin() + 61440, uint8_t(0));
    ratas_osa(frame.data(), 100000, turn);
    for (int i = 0; i < 61440; i++) ASSERT_EQ(frame[i] & 0x80, 0) << "turn " << turn;
  }
  for (int drop = 0; drop <= 400; drop += 3) {
    std::fill(frame.begin(), frame.begin() + 61440, uint8_t(0));
    ratas_osa(frame.data(), drop, drop * 7 - 1000);
    for (int i = 0; i < 61440; i++) ASSERT_EQ(frame[i] & 0x80, 0) << "drop " << drop;
  }
}

}  // namespace
