// Plasma: the wave table, the speeds and the cells, against the closed form
// of the cell value.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "effects/effects.h"

namespace {

// The wave table from its definition: 31*(cos(14iK) + sin(17iK)) + 63.
std::vector<int> wave_table() {
  std::vector<int> t(256);
  const double k = 0.01227184630308513;
  for (int i = 0; i < 256; i++)
    t[i] = int(31.0 * (std::cos(double(14 * i) * k) + std::sin(double(17 * i) * k)) + 63.0);
  return t;
}

TEST(Plasma, wave_table_starts_94_99_104_and_stays_within_2_to_124) {
  const auto t = wave_table();
  const int first[] = {94, 99, 104, 108, 109, 110, 108, 104};
  for (int i = 0; i < 8; i++) EXPECT_EQ(t[i], first[i]) << i;
  for (int v : t) {
    EXPECT_GE(v, 2);
    EXPECT_LE(v, 124);
  }
}

TEST(Plasma, first_cells_at_time_0) {
  init_plasma();
  std::vector<uint8_t> frame(81920);
  plasma(frame.data(), 0);
  // Speeds 410, 228, 22: the first cell reads entries 0 and 0, the next 1 and 0.
  EXPECT_EQ(frame[0], 188);
  EXPECT_EQ(frame[2], 193);
}

TEST(Plasma, every_cell_matches_the_closed_form_for_the_speeds_of_its_time) {
  // Cell (r, j) = T[(t + (r*ra + j*ga)/256) mod 256] + T[(2t + 2r + (j*gb)/256) mod 256].
  init_plasma();
  const auto tab = wave_table();
  struct {
    int time, ga, ra, gb;
  } cases[] = {
      {0, 410, 228, 22},
      {1, 418, 239, 23},  // the speeds the documentation gives at time 1
      {77, int((std::sin(77 * 0.02) + 1.0) * 410.0), int((std::sin(77 * 0.05) + 1.0) * 228.0),
       int((std::sin(77 * 0.05) + 1.0) * 22.0)},
      {100000, int((std::sin(100000 * 0.02) + 1.0) * 410.0), int((std::sin(100000 * 0.05) + 1.0) * 228.0),
       int((std::sin(100000 * 0.05) + 1.0) * 22.0)},
  };
  std::vector<uint8_t> frame(81920, 0x5A);
  for (const auto &c : cases) {
    SCOPED_TRACE(c.time);
    plasma(frame.data(), c.time);
    for (int r = 0; r < 96; r++)
      for (int j = 0; j < 160; j++) {
        const int a = (c.time + (r * c.ra + j * c.ga) / 256) % 256;
        const int b = (2 * c.time + 2 * r + (j * c.gb) / 256) % 256;
        const int want = tab[a] + tab[b];
        for (int p : {0, 1, 320, 321})
          ASSERT_EQ(frame[(2 * r) * 320 + 2 * j + p], want) << "cell " << r << "," << j;
      }
    for (int i = 61440; i < 81920; i++) ASSERT_EQ(frame[i], 0x5A) << i;
  }
}

}  // namespace
