// Mosaic: the source pixel behind each output pixel, the reuse of source
// pixels, and the sizes that are refused.
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "effects/effects.h"

namespace {

struct point {
  int x, y;
};

// Source coordinates behind every output pixel, read back through three
// passes over pictures that encode the column's low and high bits and the row.
std::vector<point> sources_of_output() {
  std::vector<uint8_t> src(81920), lo(81920), hi(81920), row(81920);
  for (int i = 0; i < 61440; i++) src[i] = uint8_t(i % 320 & 255);
  mosaic(src.data(), lo.data());
  for (int i = 0; i < 61440; i++) src[i] = uint8_t(i % 320 >> 8);
  mosaic(src.data(), hi.data());
  for (int i = 0; i < 61440; i++) src[i] = uint8_t(i / 320);
  mosaic(src.data(), row.data());
  std::vector<point> p(61440);
  for (int i = 0; i < 61440; i++) p[i] = {lo[i] | hi[i] << 8, row[i]};
  return p;
}

TEST(Mosaic, corner_pixels_copy_the_centre_piece) {
  mosaic_init(40);
  const auto p = sources_of_output();
  struct {
    point out, src;
  } cases[] = {
      {{0, 0}, {80, 48}},       {{39, 39}, {119, 87}}, {{40, 0}, {100, 48}},
      {{319, 191}, {259, 159}}, {{0, 191}, {80, 159}}, {{319, 0}, {259, 48}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << "output " << c.out.x << "," << c.out.y);
    const point s = p[c.out.y * 320 + c.out.x];
    EXPECT_EQ(s.x, c.src.x);
    EXPECT_EQ(s.y, c.src.y);
  }
}

TEST(Mosaic, uses_the_180_by_112_centre_with_four_two_and_one_fold_reuse) {
  mosaic_init(40);
  const auto p = sources_of_output();
  std::map<int, int> uses;  // source index -> output pixels that copy it
  for (const point &s : p) {
    ASSERT_GE(s.x, 80);
    ASSERT_LE(s.x, 259);
    ASSERT_GE(s.y, 48);
    ASSERT_LE(s.y, 159);
    uses[s.y * 320 + s.x]++;
  }
  std::map<int, int> by_count;
  for (const auto &u : uses) by_count[u.second]++;
  EXPECT_EQ(uses.size(), 180u * 112u);
  EXPECT_EQ(by_count[4], 11200);
  EXPECT_EQ(by_count[2], 7680);
  EXPECT_EQ(by_count[1], 1280);
  EXPECT_EQ(by_count.size(), 3u);
}

TEST(Mosaic, leaves_the_rows_past_the_picture_alone) {
  mosaic_init(40);
  std::vector<uint8_t> src(81920, 9), dst(81920, 0x55);
  mosaic(src.data(), dst.data());
  for (int i = 0; i < 61440; i++) ASSERT_EQ(dst[i], 9) << i;
  for (int i = 61440; i < 81920; i++) ASSERT_EQ(dst[i], 0x55) << i;
}

TEST(Mosaic, refuses_sizes_that_never_finish_or_reach_outside_and_keeps_its_map) {
  // Output pixel (79, 0) is column 39 of block 1 with 40 (source 139) and
  // column 79 of block 0 with 80 (source 159).
  struct {
    int size;
    int source_x;  // of output pixel (79, 0) afterwards
  } cases[] = {
      {40, 139},   {0, 139},  // never finishes: refused
      {-40, 139},             // refused
      {200, 139},             // rows of the first block would reach row 239: refused
      {1000, 139},            // refused
      {80, 159},              // fits: taken
      {-1, 159},              // refused, the 80 map stays
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.size);
    mosaic_init(c.size);
    const auto p = sources_of_output();
    EXPECT_EQ(p[79].x, c.source_x);
    EXPECT_EQ(p[79].y, 48);
  }
  mosaic_init(40);
}

}  // namespace
