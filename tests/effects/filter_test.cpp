// Feedback rotozoom filter: the blend sequences under repeated calls and the
// sampling of the transform, including columns that run into the next row.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "effects/effects.h"

namespace {

class FilterKokko : public ::testing::Test {
 protected:
  void SetUp() override { filter_reset(); }
  void TearDown() override { filter_reset(); }
};

TEST_F(FilterKokko, white_picture_filtered_again_and_again_follows_each_blend) {
  // Every call redraws 255 everywhere; zoom 244 writes every feedback pixel,
  // so the picture stays uniform. Blend 0: 255/5 + p*90/100, limited to 255;
  // blend 1: p/2 + 127; blend 2: 25 + p*90/100.
  struct {
    int blend;
    std::vector<int> values;  // after calls 1, 2, 3, ...
    int settles;              // value after 60 calls
  } cases[] = {
      {0, {51, 96, 137, 174, 207, 237, 255, 255}, 255},
      {1, {127, 190, 222, 238, 246, 250, 252, 253}, 253},
      {2, {25, 47, 67, 85, 101, 115, 128}, 241},
      {7, {25, 47, 67}, 241},  // any other value is blend 2's table
  };
  std::vector<uint8_t> frame(81920);
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << "blend " << c.blend);
    filter_reset();
    for (int call = 0; call < 60; call++) {
      std::memset(frame.data(), 255, 61440);
      filter_kokko(frame.data(), 244, 0, c.blend);
      const int want = call < int(c.values.size()) ? c.values[call] : call == 59 ? c.settles : -1;
      if (want < 0) continue;
      for (int i = 0; i < 61440; i++) ASSERT_EQ(frame[i], want) << "call " << call + 1 << " pixel " << i;
    }
  }
}

TEST_F(FilterKokko, leaves_the_rows_past_the_picture_alone) {
  std::vector<uint8_t> frame(81920, 0x42);
  filter_kokko(frame.data(), 244, 3, 0);
  for (int i = 61440; i < 81920; i++) ASSERT_EQ(frame[i], 0x42) << i;
}

// Linear source index behind every output pixel of rotozoom, read back
// through three passes; -1 where the pixel was not written.
std::vector<int> sampled_index(int zoom, int angle) {
  init_filter();  // rotozoom's row offsets, built at start-up
  std::vector<uint8_t> src(81920), dst(61440);
  std::vector<int> index(61440, 0);
  std::vector<bool> written(61440, true);
  for (int pass = 0; pass < 3; pass++) {
    for (int i = 0; i < 61440; i++) src[i] = uint8_t(pass == 0 ? 1 + i % 255 : pass == 1 ? i / 255 : 0);
    if (pass == 2) {  // which pixels are written at all
      std::fill(src.begin(), src.end(), uint8_t(1));
      std::fill(dst.begin(), dst.end(), uint8_t(0));
    } else {
      std::fill(dst.begin(), dst.end(), uint8_t(0));
    }
    rotozoom(dst.data(), src.data(), 320, 192, zoom, zoom, angle);
    for (int i = 0; i < 61440; i++) {
      if (pass == 0) index[i] = dst[i] - 1;
      if (pass == 1) index[i] += dst[i] * 255;
      if (pass == 2) written[i] = dst[i] == 1;
    }
  }
  for (int i = 0; i < 61440; i++)
    if (!written[i]) index[i] = -1;
  return index;
}

TEST(Rotozoom, zoom_256_copies_rows_1_to_191_and_leaves_row_0) {
  const auto idx = sampled_index(256, 0);
  for (int i = 0; i < 320; i++) ASSERT_EQ(idx[i], -1) << i;  // y = 0 is refused
  for (int i = 320; i < 61440; i++) ASSERT_EQ(idx[i], i) << i;
}

TEST(Rotozoom, zoom_244_writes_everything_from_rows_5_to_187_and_columns_7_to_311) {
  // Steps 244 both ways; start y = 30720 - 120*244 = 1440 (row 5), x = 40960 -
  // 160*244 = 1920 (column 7); last row 1440 + 191*244 = 48044 (187), last
  // column 1920 + 319*244 = 79756 (311).
  const auto idx = sampled_index(244, 0);
  int min_x = 999, max_x = -1, min_y = 999, max_y = -1;
  for (int i = 0; i < 61440; i++) {
    ASSERT_GE(idx[i], 0) << i;
    min_x = std::min(min_x, idx[i] % 320), max_x = std::max(max_x, idx[i] % 320);
    min_y = std::min(min_y, idx[i] / 320), max_y = std::max(max_y, idx[i] / 320);
  }
  EXPECT_EQ(min_x, 7);
  EXPECT_EQ(max_x, 311);
  EXPECT_EQ(min_y, 5);
  EXPECT_EQ(max_y, 187);
  EXPECT_EQ(idx[120 * 320 + 160], 120 * 320 + 160);  // the fixed point
  EXPECT_EQ(idx[0], 5 * 320 + 7);
  EXPECT_EQ(idx[1], 5 * 320 + 8);  // 1920 + 244 = 2164: column 8
}

TEST(Rotozoom, six_degrees_takes_edge_pixels_from_the_neighbouring_row) {
  // Angle 6: cos 0.99452, sin 0.10453, so dxc = dyr = 242, dxr = 25, dyc =
  // -25. Row 0 starts at y = 30720 - 120*242 + 160*25 = 5680 (row 22) and
  // x = 40960 - 120*25 - 160*242 = -760 (column -3): the linear index
  // 22*320 - 3 is column 317 of row 21.
  // Angle -6: dyc = 25, dxr = -25; row 0 starts at y = -2320 (unwritten up
  // to column 92, where y first reaches 1) and its last column has y = -2320
  // + 319*25 = 5655 (row 22), x = 5240 + 319*242 = 82438 (column 322): the
  // index 22*320 + 322 is column 2 of row 23.
  const auto plus = sampled_index(244, 6);
  EXPECT_EQ(plus[0], 21 * 320 + 317);
  const auto minus = sampled_index(244, -6);
  EXPECT_EQ(minus[319], 23 * 320 + 2);
  for (int j = 0; j < 93; j++) EXPECT_EQ(minus[j], -1) << j;
  EXPECT_EQ(minus[93], (5 / 256) * 320 + ((5240 + 93 * 242) >> 8));
}

TEST(Rotozoom, every_timeline_zoom_and_angle_samples_inside_the_source) {
  for (int zoom = 237; zoom <= 244; zoom++)
    for (int angle = -6; angle <= 6; angle++) {
      const auto idx = sampled_index(zoom, angle);
      for (int i = 0; i < 61440; i++) ASSERT_LT(idx[i], 61440) << zoom << " " << angle;
    }
}

TEST(Rotozoom, never_reads_outside_the_source_for_any_zoom_or_angle) {
  // The source sits between guard bytes of 0xEE that no source pixel holds;
  // a read outside it would copy one into the destination.
  init_filter();
  std::vector<uint8_t> block(3 * 61440, 0xEE), dst(61440);
  uint8_t *src = block.data() + 61440;
  std::fill(src, src + 61440, uint8_t(7));
  const int zooms[] = {-1000, -256, 0, 1, 30, 128, 237, 244, 256, 512, 4096, 1 << 20};
  const int angles[] = {-180, -135, -90, -45, -7, 0, 7, 30, 45, 90, 135, 180, 1000};
  for (int z : zooms)
    for (int a : angles) {
      std::fill(dst.begin(), dst.end(), uint8_t(0));
      rotozoom(dst.data(), src, 320, 192, z, z, a);
      for (int i = 0; i < 61440; i++) ASSERT_NE(dst[i], 0xEE) << "zoom " << z << " angle " << a;
    }
}

TEST(Rotozoom, writes_exactly_the_pixels_a_per_pixel_row_test_would_for_any_zoom_and_angle) {
  // Model: every output pixel tests its own 8.8 source row (1..49151) and
  // source index (0..61439), with the steps of the rule in filter.h.
  init_filter();
  std::vector<uint8_t> src(61440), got(61440), want(61440);
  for (int i = 0; i < 61440; i++) src[i] = uint8_t(1 + i % 251);
  uint32_t seed = 99;
  auto rnd = [&seed](int n) { return int((seed = seed * 1103515245u + 12345u) >> 8) % n; };
  for (int round = 0; round < 300; round++) {
    const int zx = rnd(3) ? 200 + rnd(80) : rnd(4000) - 2000;
    const int zy = rnd(2) ? zx : rnd(4000) - 2000;
    const int angle = rnd(4) ? rnd(15) - 7 : rnd(800) - 400;
    SCOPED_TRACE(testing::Message() << "zoom " << zx << "," << zy << " angle " << angle);
    const double half = 0.008726646259971648, theta = 2.0 * angle * half;
    const int64_t dxc = int64_t(zx * std::cos(theta)), dyc = int64_t(zy * std::sin(2.0 * angle * -half));
    const int64_t dxr = int64_t(zx * std::sin(theta)), dyr = int64_t(zy * std::cos(theta));
    std::fill(want.begin(), want.end(), uint8_t(0));
    for (int r = 0; r < 192; r++)
      for (int j = 0; j < 320; j++) {
        const int64_t y = 30720 - 120 * dyr - 160 * dyc + r * dyr + j * dyc;
        const int64_t x = 40960 - 120 * dxr - 160 * dxc + r * dxr + j * dxc;
        if (y < 1 || y > 49151) continue;
        const int64_t i = (y >> 8) * 320 + (x >> 8);
        if (i >= 0 && i < 61440) want[size_t(r) * 320 + size_t(j)] = src[size_t(i)];
      }
    std::fill(got.begin(), got.end(), uint8_t(0));
    rotozoom(got.data(), src.data(), 320, 192, zx, zy, angle);
    ASSERT_EQ(got, want);
  }
}

}  // namespace

namespace {

// Every pair of previous pixel p and new pixel n, for each blend, against the
// rule: blend 0 n/5 + p*90/100 limited to 255, blend 1 p/2 + n/2, any other
// n/10 + p*90/100. The frame is longer than a vector pass and not a multiple
// of one, so that both the vector passes and the plain tail are checked.
TEST(FilterBlend, every_pixel_pair_follows_its_blend) {
  init_filter();
  for (int blend : {0, 1, 2, 7}) {
    std::vector<uint8_t> frame(65536 + 13), previous(65536 + 13);
    for (size_t i = 0; i < frame.size(); i++) {
      previous[i] = uint8_t(i >> 8);
      frame[i] = uint8_t(i);
    }
    filter_blend(frame.data(), previous.data(), int32_t(frame.size()), blend);
    for (size_t i = 0; i < frame.size(); i++) {
      const int p = previous[i], n = uint8_t(i);
      const int want = blend == 0   ? std::min(255, n / 5 + p * 90 / 100)
                       : blend == 1 ? p / 2 + n / 2
                                    : n / 10 + p * 90 / 100;
      ASSERT_EQ(frame[i], want) << "blend " << blend << " p " << p << " n " << n;
    }
  }
}

}  // namespace
