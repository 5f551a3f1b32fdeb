// The mixers' shared vocabulary (sound/mixing.h): the parts of a 32.32
// position, the interpolation weight, and the clip to 16 bits of mono and
// interleaved stereo sums.
#include "sound/mixing.h"

#include <gtest/gtest.h>

#include <vector>

TEST(Mixing, a_32_32_position_splits_into_its_byte_and_its_weight) {
  struct {
    uint64_t pos;
    uint32_t byte;
    int32_t weight;
  } cases[] = {
      {0, 0, 0},
      {byte_pos(5), 5, 0},
      {byte_pos(5) | 0x80000000u, 5, 128},  // half way: weight 128 of 256
      {byte_pos(7) | 0x00FFFFFFu, 7, 0},    // below 1/256: weight 0 (truncated)
      {byte_pos(7) | 0x01000000u, 7, 1},
      {byte_pos(0xFFFFFFFFu) | 0xFFFFFFFFu, 0xFFFFFFFFu, 255},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.pos);
    EXPECT_EQ(pos_byte(c.pos), c.byte);
    EXPECT_EQ(pos_weight(c.pos), c.weight);
  }
  EXPECT_EQ(byte_pos(1), uint64_t(pos_one));
}

TEST(Mixing, interpolation_gives_8_8_values_between_a_byte_and_the_next) {
  struct {
    int32_t a, b, w, x;
  } cases[] = {
      {10, 20, 0, 10 * 256},              // on the byte
      {10, 20, 128, 15 * 256},            // half way
      {-128, 127, 255, 127 * 256 - 255},  // one 256th of the way (255) short of the next
      {-128, 127, 128, -128},             // half way from -128 to 127: -0.5
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << c.a << " " << c.b << " " << c.w);
    EXPECT_EQ(interpolate(c.a, c.b, c.w), c.x);
  }
}

// Sums around the 16-bit bounds, clipped; every length from 0 to 20 so that
// both the vector passes (where built) and the plain tail run.
TEST(Mixing, mono_and_stereo_sums_clip_to_16_bits_and_the_sums_are_cleared) {
  const int32_t sums[] = {0, 1, -1, 32767, 32768, -32768, -32769, 100000, -100000, 12345, -54321};
  auto clipped = [](int32_t x) { return int16_t(x > 32767 ? 32767 : x < -32768 ? -32768 : x); };
  for (int count = 0; count <= 20; count++) {
    SCOPED_TRACE(count);
    std::vector<int32_t> left(size_t(count) + 1), right(size_t(count) + 1);
    for (int k = 0; k < count; k++) {
      left[size_t(k)] = sums[k % 11];
      right[size_t(k)] = sums[(k * 7 + 3) % 11];
    }
    left[size_t(count)] = right[size_t(count)] = 99;  // past the end: untouched
    const std::vector<int32_t> l0 = left, r0 = right;

    std::vector<int16_t> mono(static_cast<size_t>(count));
    clip16(left.data(), mono.data(), count);
    EXPECT_EQ(left, l0);
    for (int k = 0; k < count; k++) EXPECT_EQ(mono[size_t(k)], clipped(l0[size_t(k)]));

    clip16_and_clear(left.data(), mono.data(), count);
    for (int k = 0; k < count; k++) {
      EXPECT_EQ(mono[size_t(k)], clipped(l0[size_t(k)]));
      EXPECT_EQ(left[size_t(k)], 0);
    }
    EXPECT_EQ(left[size_t(count)], 99);

    left = l0;
    clip16_half_and_clear(left.data(), mono.data(), count);
    for (int k = 0; k < count; k++) {
      EXPECT_EQ(mono[size_t(k)], clipped(l0[size_t(k)] >> 1));  // halved, rounded down, then clipped
      EXPECT_EQ(left[size_t(k)], 0);
    }
    EXPECT_EQ(left[size_t(count)], 99);

    left = l0;
    std::vector<int16_t> stereo(2 * size_t(count));
    clip16_stereo_and_clear(left.data(), right.data(), stereo.data(), count);
    for (int k = 0; k < count; k++) {
      EXPECT_EQ(stereo[2 * size_t(k)], clipped(l0[size_t(k)]));
      EXPECT_EQ(stereo[2 * size_t(k) + 1], clipped(r0[size_t(k)]));
      EXPECT_EQ(left[size_t(k)], 0);
      EXPECT_EQ(right[size_t(k)], 0);
    }
    EXPECT_EQ(left[size_t(count)], 99);
    EXPECT_EQ(right[size_t(count)], 99);
  }
}
