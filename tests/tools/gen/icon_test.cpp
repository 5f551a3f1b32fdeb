// The icon: the end picture shrunk into a square between black bands.
#include <gtest/gtest.h>

#include "gen.h"

namespace {

constexpr int end_w = 320, end_h = 192;

// A flat end picture of one grey level.
bytes flat(uint8_t grey) { return bytes(size_t(end_w) * end_h, grey); }

uint8_t at(const bytes &rgb, int size, int x, int y) {
  return rgb[(size_t(y) * size_t(size) + size_t(x)) * 3];
}

TEST(Icon, is_grey_rgb_of_the_size_asked) {
  for (int size : {1, 48, 256, 320}) {
    SCOPED_TRACE(size);
    const bytes rgb = make_icon(flat(100), size);
    ASSERT_EQ(rgb.size(), size_t(size) * size_t(size) * 3);
    for (size_t i = 0; i < rgb.size(); i += 3) {
      ASSERT_EQ(rgb[i], rgb[i + 1]);
      ASSERT_EQ(rgb[i], rgb[i + 2]);
    }
  }
}

// The picture fills the width and 192/320 of the height, centred: at 320 the
// square is the picture itself between 64 black rows above and below; at 256
// the band edges fall inside rows 51 and 204 (64 * 0.8 = 51.2, 256 * 0.8 =
// 204.8), which take the picture's share of the pixel.
TEST(Icon, centres_the_picture_between_black_bands) {
  struct row_case {
    int size, row;
    uint8_t grey;
  };
  const row_case cases[] = {
      {320, 0, 0},     {320, 63, 0},  {320, 64, 200}, {320, 255, 200}, {320, 256, 0},
      {320, 319, 0},   {256, 50, 0},  {256, 51, 160}, {256, 52, 200},  {256, 203, 200},
      {256, 204, 160}, {256, 205, 0}, {1, 0, 120},  // 200 * 192 / 320
  };
  for (const row_case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.size << " row " << c.row);
    const bytes rgb = make_icon(flat(200), c.size);
    for (int x : {0, c.size / 2, c.size - 1}) EXPECT_EQ(at(rgb, c.size, x, c.row), c.grey);
  }
}

// Each icon pixel is the mean of the area it covers: at 160 a 2x2 block.
TEST(Icon, averages_the_area_each_pixel_covers) {
  bytes end(size_t(end_w) * end_h);
  for (int y = 0; y < end_h; y++)
    for (int x = 0; x < end_w; x++) end[size_t(y * end_w + x)] = uint8_t((x % 2) * 101 + (y % 2) * 50);
  const bytes rgb = make_icon(end, 160);
  // Rows 32..127 hold the picture; (0 + 101 + 50 + 151) / 4 = 75.5, rounded up.
  EXPECT_EQ(at(rgb, 160, 0, 32), 76);
  EXPECT_EQ(at(rgb, 160, 159, 127), 76);
  EXPECT_EQ(at(rgb, 160, 80, 31), 0);
  EXPECT_EQ(at(rgb, 160, 80, 128), 0);
}

}  // namespace
