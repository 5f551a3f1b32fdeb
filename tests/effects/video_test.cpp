// One-bit frame animations: bit expansion, frame addressing and the
// ping-pong stepping, on small animations made in code.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <vector>

#include "core/data.h"
#include "effects/effects.h"

namespace {

uint8_t **const globals[7] = {&dd, &onnettomuus, &na_eka, &na_toka, &paa, &siunaus, &ukko};
constexpr int frames_of[7] = {80, 80, 40, 40, 40, 40, 40};

// Each animation's frame f holds f in its first byte, so the first eight
// pixels of the drawn picture tell which frame was drawn.
class DrawVideo : public ::testing::Test {
 protected:
  std::vector<uint8_t> blocks[7];
  uint8_t *saved[7];
  std::vector<uint8_t> out = std::vector<uint8_t>(81920, 0x77);

  void SetUp() override {
    for (int a = 0; a < 7; a++) {
      saved[a] = *globals[a];
      blocks[a].assign(size_t(frames_of[a]) * 8000, 0);
      for (int f = 0; f < frames_of[a]; f++) blocks[a][size_t(f) * 8000] = uint8_t(f);
      *globals[a] = blocks[a].data();
    }
    video_reset();
  }
  void TearDown() override {
    for (int a = 0; a < 7; a++) *globals[a] = saved[a];
    video_reset();
  }
  // Frame number shown by the last draw (bit k of the first byte is pixel k).
  int shown() const {
    int f = 0;
    for (int k = 0; k < 8; k++) f |= (out[k] == 255) << k;
    return f;
  }
  int draw(int animation, int mode, int steps) {
    draw_video(out.data(), animation, mode, steps);
    return shown();
  }
};

TEST_F(DrawVideo, expands_each_bit_into_a_pixel_leftmost_bit_first) {
  struct {
    uint8_t byte;
    uint8_t pixels[8];
  } cases[] = {
      {0x01, {255, 0, 0, 0, 0, 0, 0, 0}},
      {0x80, {0, 0, 0, 0, 0, 0, 0, 255}},
      {0xFF, {255, 255, 255, 255, 255, 255, 255, 255}},
      {0x00, {0, 0, 0, 0, 0, 0, 0, 0}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(int(c.byte));
    blocks[2][5 * 40 + 3] = c.byte;  // row 5, byte column 3 of frame 0
    draw(2, 1, 0);
    EXPECT_EQ(0, std::memcmp(&out[5 * 320 + 24], c.pixels, 8));
  }
}

TEST_F(DrawVideo, draws_rows_0_to_191_of_a_frame_and_nothing_past_the_picture) {
  std::memset(&blocks[0][0], 0x00, 7680);
  std::memset(&blocks[0][7680], 0xFF, 320);  // frame 0's rows 192..199: never shown
  blocks[0][8000] = 0x01;                    // frame 1 starts at byte 8000
  draw(0, 0, 0);
  for (int i = 0; i < 61440; i++) ASSERT_EQ(out[i], 0) << i;
  for (int i = 61440; i < 81920; i++) ASSERT_EQ(out[i], 0x77) << i;
  EXPECT_EQ(draw(0, 0, 1), 1);
}

TEST_F(DrawVideo, plays_ping_pong_as_the_worked_steps_say) {
  struct step {
    int mode, steps, frame;
  };
  struct {
    const char *what;
    int animation;
    std::vector<step> steps;
  } cases[] = {
      {"last frame shown once at the end", 2, {{1, 38, 38}, {0, 1, 39}, {0, 1, 38}, {0, 1, 37}}},
      {"first frame shown once at the start", 3, {{1, 1, 1}, {2, 0, 1}, {0, 1, 0}, {0, 1, 1}, {0, 1, 2}}},
      {"a turn undoes the whole move: forward from 38 by 2 ends at 36",
       4,
       {{1, 38, 38}, {0, 2, 36}, {0, 1, 35}}},
      {"backward from 3 by 5 ends at 8 going forward", 5, {{1, 3, 3}, {2, 5, 8}, {0, 1, 9}}},
      {"steps 0 redraws the same frame; mode 2 with steps 0 only flips",
       6,
       {{1, 10, 10}, {0, 0, 10}, {2, 0, 10}, {0, 1, 9}, {2, 0, 9}, {0, 1, 10}}},
      {"mode 1 with steps 3 shows frame 3 moving forward", 2, {{0, 7, 7}, {1, 3, 3}, {0, 1, 4}}},
      {"animations 0 and 1 run through 80 frames", 0, {{0, 79, 79}, {0, 1, 78}}},
      {"animation 1 also 80", 1, {{0, 78, 78}, {0, 1, 79}, {0, 1, 78}}},
      {"the others through 40", 5, {{0, 39, 39}, {0, 1, 38}}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    video_reset();
    for (const step &s : c.steps) EXPECT_EQ(draw(c.animation, s.mode, s.steps), s.frame);
  }
}

TEST_F(DrawVideo, animations_keep_their_own_positions) {
  draw(4, 0, 5);
  draw(6, 0, 9);
  EXPECT_EQ(draw(4, 0, 1), 6);
  EXPECT_EQ(draw(6, 0, 0), 9);
}

TEST_F(DrawVideo, a_long_stall_folds_back_into_the_file_like_a_bouncing_ball) {
  // From 0 forward by 40 over 40 frames: 39 steps reach the last frame, the
  // 40th comes back to 38, moving backward.
  EXPECT_EQ(draw(2, 0, 40), 38);
  EXPECT_EQ(draw(2, 0, 1), 37);
  // From 37 backward by 100: 37 steps to frame 0, 39 up to frame 39, 24 more
  // back down to 15, moving backward.
  EXPECT_EQ(draw(2, 0, 100), 15);
  EXPECT_EQ(draw(2, 0, 1), 14);
}

TEST_F(DrawVideo, position_stays_in_the_file_for_any_step_count) {
  const int steps[] = {40, 41, 79, 80, 81, 159, 160, 1000, 123457, INT_MAX};
  for (int a : {0, 2}) {
    for (int s : steps) {
      SCOPED_TRACE(testing::Message() << "animation " << a << " steps " << s);
      const int f = draw(a, 0, s);
      EXPECT_GE(f, 0);
      EXPECT_LT(f, frames_of[a]);
    }
  }
}

}  // namespace
