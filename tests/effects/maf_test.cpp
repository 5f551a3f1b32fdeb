// Box blur: the values at both row ends for the windows in use, the
// rectangle it writes, and windows clamped into range.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "effects/effects.h"

namespace {

class HorizMaf : public ::testing::Test {
 protected:
  void SetUp() override { init_maf(); }
  std::vector<uint8_t> src = std::vector<uint8_t>(81920), dst = std::vector<uint8_t>(81920, 0x33);
};

TEST_F(HorizMaf, uniform_area_darkens_towards_both_row_ends) {
  struct {
    int window, value;
    std::vector<int> first, last;  // first pixels of a row, last pixels of a row
    int middle;
  } cases[] = {
      {0, 200, {0, 0}, {0, 0}, 0},  // entering and leaving terms of row 0 cancel
      {1, 200, {200}, {200}, 200},
      {5, 200, {120, 160, 200}, {200, 160, 120}, 200},
      {10, 255, {150, 175, 200, 225, 250}, {250, 225, 200, 175, 150, 125}, 250},
      {2, 255, {254, 254}, {254, 127}, 254},  // even: x..x+1, short only at the right end
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << "window " << c.window);
    std::fill(src.begin(), src.end(), uint8_t(c.value));
    horiz_maf(src.data(), dst.data(), 0, 0, 0, 0, 320, 192, 320, c.window);
    for (int row : {0, 100, 191}) {
      const uint8_t *d = &dst[row * 320];
      for (size_t i = 0; i < c.first.size(); i++) EXPECT_EQ(d[i], c.first[i]) << "x " << i;
      for (size_t i = 0; i < c.last.size(); i++) {
        const size_t x = 320 - c.last.size() + i;
        EXPECT_EQ(d[x], c.last[i]) << "x " << x;
      }
      EXPECT_EQ(d[160], c.middle);
    }
  }
}

TEST_F(HorizMaf, window_1_copies_every_row_unchanged) {
  for (int i = 0; i < 61440; i++) src[i] = uint8_t(i * 7 + i / 320);
  horiz_maf(src.data(), dst.data(), 0, 0, 0, 0, 320, 192, 320, 1);
  for (int i = 0; i < 61440; i++) ASSERT_EQ(dst[i], src[i]) << i;
}

TEST_F(HorizMaf, odd_window_averages_the_centred_samples) {
  // Window 3 over 30, 60, 90, 120: each sample divided by 3 first.
  src[0] = 30, src[1] = 60, src[2] = 90, src[3] = 120;
  horiz_maf(src.data(), dst.data(), 0, 0, 0, 0, 4, 1, 320, 3);
  EXPECT_EQ(dst[0], 10 + 20);
  EXPECT_EQ(dst[1], 10 + 20 + 30);
  EXPECT_EQ(dst[2], 20 + 30 + 40);
  EXPECT_EQ(dst[3], 30 + 40);
}

TEST_F(HorizMaf, writes_only_the_destination_rectangle) {
  std::fill(src.begin(), src.end(), uint8_t(200));
  horiz_maf(src.data(), dst.data(), 10, 20, 30, 40, 50, 7, 320, 5);
  for (int y = 0; y < 256; y++) {
    for (int x = 0; x < 320; x++) {
      const uint8_t d = dst[y * 320 + x];
      if (y < 40 || y >= 47 || x < 30 || x >= 80) {
        ASSERT_EQ(d, 0x33) << x << "," << y;
      } else {
        const int i = x - 30;
        const int want = i == 0 || i == 49 ? 120 : i == 1 || i == 48 ? 160 : 200;
        ASSERT_EQ(d, want) << x << "," << y;
      }
    }
  }
}

TEST_F(HorizMaf, window_outside_the_row_is_clamped_into_range) {
  std::fill(src.begin(), src.end(), uint8_t(255));
  struct {
    int width, window;
    std::vector<int> row;
  } cases[] = {
      // Clamped to the row width 4: h = 2, each sample 255/4 = 63.
      {4, 9, {189, 252, 189, 126}},
      {4, 700, {189, 252, 189, 126}},
      {4, 4, {189, 252, 189, 126}},
      {3, -5, {0, 0, 0}},  // negative: clamped to 0
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << "width " << c.width << " window " << c.window);
    std::fill(dst.begin(), dst.end(), uint8_t(0x33));
    horiz_maf(src.data(), dst.data(), 0, 0, 0, 0, c.width, 2, 320, c.window);
    for (int y = 0; y < 2; y++)
      for (int x = 0; x < c.width; x++) EXPECT_EQ(dst[y * 320 + x], c.row[x]) << x;
    EXPECT_EQ(dst[c.width], 0x33);
  }
  // The whole buffer with a window past 639: clamped to 320, 255/320 = 0.
  horiz_maf(src.data(), dst.data(), 0, 0, 0, 0, 320, 192, 320, 5000);
  for (int i = 0; i < 61440; i++) ASSERT_EQ(dst[i], 0) << i;
}

}  // namespace

namespace {

// Random rows, widths and windows against the rule pixel by pixel: the
// window of x is the w samples ending h = w/2 right of x, the part of it
// inside the row summed after dividing each sample by w (truncated), and the
// pixel is the sum's low byte; window 0 gives 0.
TEST_F(HorizMaf, every_pixel_is_the_windowed_sum_of_divided_samples) {
  uint32_t seed = 7;
  auto rnd = [&seed](int n) { return int((seed = seed * 1103515245u + 12345u) >> 8) % n; };
  for (int round = 0; round < 200; round++) {
    const int width = 1 + rnd(320), rows = 1 + rnd(4), window = rnd(5) ? rnd(40) : rnd(700) - 20;
    const int sx = rnd(321 - width), sy = rnd(60), dx = rnd(321 - width), dy = 100 + rnd(60);
    for (uint8_t &b : src) b = uint8_t(rnd(256));
    std::fill(dst.begin(), dst.end(), uint8_t(0x33));
    horiz_maf(src.data(), dst.data(), sx, sy, dx, dy, width, rows, 320, window);
    const int w = std::min({std::max(window, 0), 639, width}), h = w / 2;
    for (int r = 0; r < rows; r++)
      for (int x = 0; x < width; x++) {
        int sum = 0;
        for (int k = std::max(0, x + h + 1 - w); k <= std::min(width - 1, x + h); k++)
          sum += src[size_t((sy + r) * 320 + sx + k)] / w;
        ASSERT_EQ(dst[size_t((dy + r) * 320 + dx + x)], w == 0 ? 0 : uint8_t(sum))
            << "round " << round << " width " << width << " window " << window << " x " << x;
      }
  }
}

}  // namespace
