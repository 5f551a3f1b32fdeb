// Scrolling strips: slot columns, the band's row, the sliding change and the
// random restart, on a picture sheet made in code.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/data.h"
#include "core/rng.h"
#include "effects/effects.h"

namespace {

class Stripes : public ::testing::Test {
 protected:
  std::vector<uint8_t> sheet = std::vector<uint8_t>(448 * 47);
  std::vector<uint8_t> frame = std::vector<uint8_t>(81920, 0);
  uint8_t *saved = nullptr;

  void SetUp() override {
    // Scrambled bytes, so that any wrong row or picture shows.
    uint32_t x = 12345;
    for (auto &b : sheet) b = uint8_t((x = x * 1103515245u + 12345u) >> 16);
    saved = kooste;
    kooste = sheet.data();
    stripes_reset();
  }
  void TearDown() override {
    kooste = saved;
    stripes_reset();
  }
  const uint8_t *picture_row(int picture, int row) const { return &sheet[row * 448 + picture * 64]; }
  // Checks that frame row `y` holds, from column `x` on (wrapping at 320),
  // the 64 bytes of the given picture row.
  void expect_slot_row(int y, int x, int picture, int row) {
    const uint8_t *want = picture_row(picture, row);
    for (int k = 0; k < 64; k++)
      ASSERT_EQ(frame[y * 320 + (x + k) % 320], want[k])
          << "frame row " << y << " column " << (x + k) % 320 << " picture " << picture << " row " << row;
  }
  void expect_plain_band(int top, int time, const int tiles[5]) {
    for (int i = 0; i < 5; i++)
      for (int j = 0; j < 47; j++) expect_slot_row(top + j, (time + 64 * i) % 320, tiles[i], j);
  }
};

TEST_F(Stripes, first_call_slides_row_46_of_picture_1_over_picture_2_in_slot_1) {
  std::memset(frame.data(), 0x11, frame.size());
  stripes_osa(frame.data(), 0);  // top row 140, slots at 0, 64, 128, 192, 256
  expect_slot_row(140, 64, 1, 46);
  for (int j = 1; j < 47; j++) expect_slot_row(140 + j, 64, 2, j - 1);
  const int tiles[5] = {1, 2, 4, 5, 6};
  for (int i : {0, 2, 3, 4})
    for (int j = 0; j < 47; j++) expect_slot_row(140 + j, 64 * i, tiles[i], j);
  for (int x = 0; x < 320; x++) {
    EXPECT_EQ(frame[139 * 320 + x], 0x11);
    EXPECT_EQ(frame[187 * 320 + x], 0x11);
  }
}

TEST_F(Stripes, slot_4_wraps_to_column_0_at_time_1) {
  std::memset(frame.data(), 0x11, frame.size());
  stripes_osa(frame.data(), 1);  // 140 + 30*sin(0.0157) is still row 140
  expect_slot_row(140, 257, 6, 0);
  EXPECT_EQ(frame[140 * 320 + 0], picture_row(6, 0)[63]);
  EXPECT_EQ(frame[140 * 320 + 1], picture_row(1, 0)[0]);  // slot 0 starts at 1
}

TEST_F(Stripes, band_bobs_between_rows_110_and_170) {
  struct {
    int time, top;
  } cases[] = {
      {0, 140},
      {100, 169},  // sin(1.57075) is just below 1: 169.99.. truncates to 169
      {300, 110},  // 140 - 29.99.. = 110.00..
      {200, 140},  // 140.01..
      {50, 161},   // 140 + 30*sin(0.785375) = 161.21..
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.time);
    stripes_reset();
    for (int k = 0; k < 47; k++) stripes_osa(frame.data(), c.time);  // change complete
    std::memset(frame.data(), 0x11, frame.size());
    stripes_osa(frame.data(), c.time);
    const int done[5] = {1, 1, 4, 5, 6};
    expect_plain_band(c.top, c.time, done);
    for (int x = 0; x < 320; x++) ASSERT_EQ(frame[(c.top - 1) * 320 + x], 0x11);
    for (int x = 0; x < 320; x++) ASSERT_EQ(frame[(c.top + 47) * 320 + x], 0x11);
  }
}

TEST_F(Stripes, slide_moves_one_row_per_call_and_completes_on_call_47) {
  for (int m = 1; m <= 47; m++) {
    stripes_osa(frame.data(), 0);
    if (m == 20 || m == 46) {
      SCOPED_TRACE(m);
      for (int j = 0; j < 47; j++) {
        if (j < m)
          expect_slot_row(140 + j, 64, 1, 47 - m + j);
        else
          expect_slot_row(140 + j, 64, 2, j - m);
      }
    }
  }
  const int tiles[5] = {1, 1, 4, 5, 6};
  expect_plain_band(140, 0, tiles);
}

TEST_F(Stripes, next_change_is_drawn_by_lot_and_starts_when_the_pause_ends) {
  for (int m = 1; m <= 47; m++) stripes_osa(frame.data(), 0);
  // Replay the random numbers that calls 48 onwards will draw.
  ulv_srand(2024);
  const int sel = ulv_rand() % 5;
  const int next = ulv_rand() % 7;
  int restart_call = 0;
  for (int m = 49; m <= 2047 && !restart_call; m++)
    if (ulv_rand() % 2000 + 47 < m) restart_call = m;
  ASSERT_GT(restart_call, 48);

  ulv_srand(2024);
  int tiles[5] = {1, 1, 4, 5, 6};
  for (int m = 48; m < restart_call; m++) stripes_osa(frame.data(), 0);
  expect_plain_band(140, 0, tiles);  // pause: nothing moves
  stripes_osa(frame.data(), 0);      // the restart call: still plain
  expect_plain_band(140, 0, tiles);
  stripes_osa(frame.data(), 0);  // first call of the new change
  expect_slot_row(140, 64 * sel, next, 46);
  for (int j = 1; j < 47; j++) expect_slot_row(140 + j, 64 * sel, tiles[sel], j - 1);
}

}  // namespace
