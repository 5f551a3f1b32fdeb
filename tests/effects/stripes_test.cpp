// Scrolling strips: slot columns, the band's row, the sliding change and the
// random restart, on a picture sheet made in code.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/rng.h"
#include "core/data.h"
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
      {0, 140},   {100, 169},  // sin(1.57075) is just below 1: 169.99.. truncates to 169
      {300, 110},              // 140 - 29.99.. = 110.00..
      {200, 140},              // 140.01..
      {50, 161},               // 140 + 30*sin(0.785375) = 161.21..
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

TEST_F(Stripes, changes_come_by_lot_one_slot_at_a_time_after_pauses_of_at_most_2000_calls) {
  // What a viewer sees at time 0 (band at row 140), call after call: which
  // picture row each slot shows on the band's top row. Plain: row 0; during
  // a change one slot shows rows 46 down to 1 of the incoming picture.
  struct shown {
    int picture, row;
  };
  auto slot_top = [&](int slot) -> shown {
    for (int p = 0; p < 7; p++)
      for (int r = 0; r < 47; r++)
        if (std::memcmp(&frame[140 * 320 + 64 * slot], picture_row(p, r), 64) == 0) return {p, r};
    return {-1, -1};
  };
  int tiles[5] = {1, 2, 4, 5, 6};
  int sliding = -1, incoming = -1, expect_row = 0;  // the change in progress
  int plain_run = 0, longest_pause = 0, shortest_pause = 1 << 30, changes = 0;
  double pause_sum = 0;
  bool slots_changed[5] = {}, pictures_in[7] = {};
  for (int call = 1; call <= 40000; call++) {
    stripes_osa(frame.data(), 0);
    SCOPED_TRACE(testing::Message() << "call " << call);
    int moving = -1;
    for (int i = 0; i < 5; i++) {
      const shown s = slot_top(i);
      ASSERT_GE(s.picture, 0) << "slot " << i << " shows no picture row";
      if (s.row != 0) {
        ASSERT_EQ(moving, -1) << "two slots change at once";
        moving = i;
        if (sliding < 0) {  // a change starts: the incoming picture's row 46
          ASSERT_EQ(s.row, 46);
          if (changes > 0) {
            shortest_pause = std::min(shortest_pause, plain_run);
            longest_pause = std::max(longest_pause, plain_run);
            pause_sum += plain_run;
          }
          sliding = i, incoming = s.picture, expect_row = 46;
        }
        ASSERT_EQ(i, sliding);
        ASSERT_EQ(s.picture, incoming);
        ASSERT_EQ(s.row, expect_row--);  // one row further each call
      } else if (i != sliding) {
        ASSERT_EQ(s.picture, tiles[i]) << "slot " << i << " changed without sliding";
      }
    }
    if (moving < 0 && sliding >= 0) {  // the change completes: the new picture stays
      ASSERT_EQ(expect_row, 0) << "a change ended early";
      ASSERT_EQ(slot_top(sliding).picture, incoming);
      tiles[sliding] = incoming;
      slots_changed[sliding] = true, pictures_in[incoming] = true;
      changes++;
      sliding = -1;
      plain_run = 0;
    }
    if (moving < 0) plain_run++;
  }
  EXPECT_GE(changes, 15);
  EXPECT_GE(shortest_pause, 2);    // the completed picture and the draw of the next change
  EXPECT_LE(longest_pause, 2000);  // the chance of a restart reaches 1 after 2000 calls
  // A restart chance of (m - 47)/2000 that grows by 1/2000 each call gives
  // pauses of about sqrt(pi x 2000 / 2) = 56 calls on average (plus the two
  // calls above); a fixed chance of 1/2000 would give about 2000.
  const double mean_pause = pause_sum / (changes - 1);
  EXPECT_GT(mean_pause, 40);
  EXPECT_LT(mean_pause, 80);
  int slots = 0, pictures = 0;
  for (bool b : slots_changed) slots += b;
  for (bool b : pictures_in) pictures += b;
  EXPECT_GE(slots, 4);
  EXPECT_GE(pictures, 4);
}

}  // namespace
